#pragma once

#include <QJsonObject>

struct ProcmetaData;

// Reads a version-1 or unversioned processing-metadata object into a record at construction.
class ProcmetaVer1Reader {
public:
    ProcmetaVer1Reader(ProcmetaData& data, const QJsonObject& json);
};
