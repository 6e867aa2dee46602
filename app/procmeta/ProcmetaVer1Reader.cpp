#include "procmeta/ProcmetaVer1Reader.h"

#include "procmeta/MetadataReader.h"
#include "procmeta/ProcmetaData.h"

ProcmetaVer1Reader::ProcmetaVer1Reader(ProcmetaData& data, const QJsonObject& json) {
    MetadataReader::readSiteKeys(data, json);
    data.fromLegacyFormat = json.value("fromLegacyFormat").toBool(false);
    data.jsonObj = json;
    data.loadFailed = false;
}
