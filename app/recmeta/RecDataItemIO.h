#pragma once

#include "recmeta/RecDataIO.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <string>

struct ChannelInfo;
class ChannelDataItem;
class RecordingDataItem;
class RecordingTreeItem;

// Maps a recording's metadata document onto the recording library's rows: one recording
// row with one channel row per channel of the channel map, and the rows' edits back into
// the document and the program's own copy. Lives for one task on the caller's thread.
class RecDataItemIO : public RecDataIO {
public:
    RecDataItemIO(const QString& path, bool readOnly);
    // A document stored in processing metadata; `legacy` marks an older format, which is
    // taken as it is (not upgraded).
    RecDataItemIO(const QJsonObject& json, bool legacy);
    // A minimal document rebuilt from a processed site of the oldest format, which kept
    // only the recording id, the receiver id, the stop, the layout and the channel records.
    // Nothing is read from or written to disk.
    RecDataItemIO(const QString& recordingId, int receiverId, const QDateTime& stop, const QJsonObject& layout,
                  const QList<ChannelInfo>& channels);

    // Serial, "_" and the UTC start as "yyyy-MM-dd-HHmmss": the name the receiver gives the
    // recording's folder.
    static QString generateUniqueID(const QString& serial, quint32 startSeconds);

    bool isLegacy() const { return m_legacy; }
    // Why the channel map was refused while loading (the recording then has no channels); empty
    // when it was read.
    const QString& channelMapRefusal() const { return m_channelMapRefusal; }

    // Fills a recording row whose "Recording Type" is set and which has no channel rows yet.
    void loadRecordingData(RecordingDataItem* item);
    // Extensions (with the dot) of the time-series files the recording holds.
    QVector<std::string> getTimeSeriesExtensions(const RecordingDataItem* item) const;
    // Per tag, the channel rows of a loaded recording as processing records; only the tag's
    // row when `tag` is not empty.
    static QMap<QString, ChannelInfo> generateChannelInfos(const RecordingDataItem* item, const QString& tag);

    SaveJsonCode saveData(const RecordingDataItem* item);
    SaveJsonCode saveCsamtData(const RecordingDataItem* item);
    SaveJsonCode saveJexData(const RecordingDataItem* item);
    SaveJsonCode saveTdemData(const RecordingDataItem* item);
    // Stamps the document with the time of a CSV export of recordings, and the row once the
    // document is saved.
    SaveJsonCode updateExportedDate(RecordingDataItem* item);

    // Loaders of loadRecordingData, in its order.
    void loadInstrumentData(RecordingDataItem* item);
    void loadDurationData(RecordingDataItem* item);
    void loadLayoutData(RecordingDataItem* item);
    void loadTimingData(RecordingDataItem* item);
    void loadMotherboardData(RecordingDataItem* item);
    void loadChannelMappingData(RecordingDataItem* item);
    void loadJexData(RecordingDataItem* item);
    void loadGNSSConstellationData(RecordingDataItem* item);
    void loadChannelData(ChannelDataItem* channel, const QJsonObject& entry, int index);
    void loadCustomMembers(RecordingDataItem* item);
    void loadCsamtHSource(RecordingDataItem* item);
    void fixStoptime(RecordingDataItem* item);

    bool parsePSiteV3(const QString& recordingId, int receiverId, const QDateTime& stop, const QJsonObject& layout);
    void parseChannelInfoPartiallyFromPSiteV3(const ChannelInfo& info);

protected:
    RecDataItemIO() = default;

    bool m_legacy = false;
    QString m_channelMapRefusal;

private:
    // Writes the keys shared by every kind and the kind's sub-objects into `layout`.
    void writeCommonLayout(const RecordingDataItem* item, QJsonObject& layout, bool stationName) const;
};
