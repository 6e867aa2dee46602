#pragma once

#include "procmeta/ProcmetaReader.h"

#include <QMap>

struct ChannelInfo;
struct ChannelProcessInfo;

// Reads a version-1 (or unversioned) processing metadata document into a record at
// construction: the older layout with "primary", "magnetic" and "reference" recordings.
class ProcmetaVer1Reader : public ProcmetaReader {
public:
    ProcmetaVer1Reader(ProcmetaData& data, const QJsonObject& json);

    void parseJson(const QJsonObject& json) override;
    void parseGeneralInfoFromJson(const QJsonObject& json);
    void parseChannelInfoFromJson(const QJsonObject& json, const QMap<QString, ChannelInfo>& primaryInfos,
                                  const QMap<QString, ChannelInfo>& magneticInfos,
                                  const QMap<QString, ChannelInfo>& referenceInfos);
    // The channel row named `tag` of `recording`; `info` is left alone without a recording.
    static void setChanItem(ChannelProcessInfo& info, RecordingDataItem* recording, const QString& tag);

private:
    QString uniqueIdOfRecording(ProcessingComponents component) const;
};
