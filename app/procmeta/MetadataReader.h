#pragma once

#include "procmeta/ProcmetaReader.h"

struct ChannelInfo;

// Reads a version-2 or version-3 processing metadata document (the versions written today)
// into a record at construction, with a recording row per embedded recording.
class MetadataReader : public ProcmetaReader {
public:
    MetadataReader(ProcmetaData& data, const QJsonObject& document);

    void parseJson(const QJsonObject& document) override;

    // The channel `tag` of the recording the document embeds under `recordingId`.
    static ChannelInfo parseChannelInfo(const QJsonObject& document, const QString& recordingId, const QString& tag);
    // One entry of a recording's channel list.
    static ChannelInfo parseChannelInfo(const QJsonObject& recording, const QJsonObject& channel, int index);
};
