#pragma once

#include "vtlib/base/ProcessingComponents.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariant>

struct ProcmetaData;
class RecordingDataItem;

// Base of the processing-metadata readers: binds the record being filled and offers the steps
// every document version shares. A reader does all its work in its constructor.
class ProcmetaReader {
public:
    explicit ProcmetaReader(ProcmetaData& data);
    virtual ~ProcmetaReader();
    ProcmetaReader(const ProcmetaReader&) = delete;
    ProcmetaReader& operator=(const ProcmetaReader&) = delete;

    virtual void parseJson(const QJsonObject& document) = 0;

    // "comb_filter": 50 or 60, anything else none (-1, "None").
    void parseCombFilterInfo(const QJsonObject& document);
    // Only the exact text "magnetic" is a magnetic reference; the text is kept, capitalised.
    void parseReferenceInfo(const QString& key, const QJsonObject& document);
    void parseRobustInfo(const QJsonObject& document);
    // "start" and "stop" and the duration between them. A time outside the unsigned 32-bit
    // seconds the program writes reads as unknown (an invalid time), and its duration as 0.
    void parseProcessTimes(const QJsonObject& document);
    // Seconds since 1970 (UTC) as stored; invalid when outside the unsigned 32-bit range.
    static QDateTime storedTime(const QJsonValue& value);
    // Keeps one row per recording ID: the record adopts `row` when it has none under the ID,
    // otherwise `row` is deleted. Returns the row the record holds under the ID.
    RecordingDataItem* addRecording(const QString& recordingId, RecordingDataItem* row, const QJsonObject& document);
    // Makes the recording of a component known, building its row once per recording.
    void loadRecordingFromJson(ProcessingComponents component, const QJsonObject& recording);

    // A new MT recording row filled from a recording's metadata document.
    static RecordingDataItem* newRecordingRow(const QJsonObject& recording, bool legacy);
    // The unique ID a recording row gets from its document ("instid", "start").
    static QString uniqueIdOf(const QJsonObject& recording);
    // The name of a row of the built-in sensor table; rows outside it read row 0, "Unknown".
    static QString sensorTableName(int type);

protected:
    // The row of the component's own recording while the record is being filled. The record's
    // queries would substitute another component's recording for one whose channel record is
    // not written yet; without an own recording this falls back to those queries.
    RecordingDataItem* recordingOf(ProcessingComponents component) const;
    QVariant recordingData(ProcessingComponents component, int column, int role) const;

    ProcmetaData& m_data;
};
