#pragma once

#include "common/RecordingType.h"
#include "exports/ExpRecEntryType.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class ExportRecordingDlg;
}
class RecordingDataItem;

// Exports recordings of the library as time-series JSON files, a metadata report, a KML file of
// their positions or one field-information CSV per recording. Recordings the chosen format
// cannot take are listed in red and skipped.
class ExportRecordingDlg : public QDialog {
    Q_OBJECT
public:
    ExportRecordingDlg(const QList<RecordingDataItem*>& recordings, QString projectName, ExpRecEntryType entry,
                       QWidget* parent = nullptr);
    ~ExportRecordingDlg() override;

    // True when the folder holds a time-series file of the recording ("<ID>_<rate>.ts.json").
    static bool checkTSDuplicate(QString recordingId, QString folder);
    // Whether a recording ID may become part of a file name.
    static bool usableAsFileName(const QString& recordingId);
    // The field-information file of one recording beside the chosen file.
    static QString fieldInfoPath(const QString& chosenPath, const QString& recordingId);

    int exportableCount() const { return m_exportableCount; }
    const QList<RecordingDataItem*>& recordings() const { return m_recordings; }

public slots:
    void updateUI();
    void exportAccepted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Why the selected format skips a recording: skipped with an empty tooltip for a type no
    // format knows.
    bool skipped(const RecordingDataItem* recording, QString* tooltip) const;
    void exportMetaCsv();
    void exportKml();
    void exportTimeSeries();
    void exportFieldInfo();

    Ui::ExportRecordingDlg* ui;
    QString m_projectName;
    QList<RecordingDataItem*> m_recordings;
    int m_exportableCount = 0;
    QList<RecordingType> m_tsTypes;
    bool m_sized = false;
};
