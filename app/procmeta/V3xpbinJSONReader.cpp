#include "procmeta/V3xpbinJSONReader.h"

#include "procmeta/MetadataReader.h"
#include "procmeta/ProcmetaData.h"

V3xpbinJSONReader::V3xpbinJSONReader(ProcmetaData& data, const QJsonObject& json) {
    MetadataReader::readSiteKeys(data, json);
    QJsonObject converted = json;
    converted.insert("version", 1);
    converted.insert("fromLegacyFormat", true);
    data.jsonObj = converted;
    data.fromLegacyFormat = true;
    data.loadFailed = false;
}
