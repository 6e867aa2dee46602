#pragma once

#include <QJsonObject>

struct ProcmetaData;

// Reads a version-2 or version-3 processing-metadata object into a record at construction.
class MetadataReader {
public:
    MetadataReader(ProcmetaData& data, const QJsonObject& json);

    // The site-level keys every version shares.
    static void readSiteKeys(ProcmetaData& data, const QJsonObject& json);
};
