#pragma once

#include <QJsonObject>

struct ProcmetaData;

// Converts the metadata block of a legacy cross-power file into a record at construction; the
// record's document becomes a version-1 document marked as converted.
class V3xpbinJSONReader {
public:
    V3xpbinJSONReader(ProcmetaData& data, const QJsonObject& json);
};
