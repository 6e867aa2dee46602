#pragma once

#include <QList>
#include <QString>

class RecordingDataItem;

// The recording report: one semicolon-separated line per recording (type, station, start,
// instrument, sensor serials, dipoles, azimuths, declination, duration, position, operator).
// Runs on the GUI thread. Reported recordings are marked exported in their metadata.
class RecCSVExporter {
public:
    explicit RecCSVExporter(QList<RecordingDataItem*> recordings);

    // The whole export; false when the user cancelled the file question. Throws VtException
    // (type 24) when the file cannot be written; nothing is marked then.
    bool createCSV();
    // The header pass: fixes the column counts and flags and returns the header line.
    QString generateCSVHeader();
    // Every line of the report, header first.
    QString generateCSV();

private:
    QString row(const RecordingDataItem* recording) const;

    QList<RecordingDataItem*> m_recordings;
    int m_electricCount = 0;
    int m_magneticCount = 0;
    int m_currentCount = 0;
    bool m_tdemOnly = false;
    bool m_csamtOnly = false;
};
