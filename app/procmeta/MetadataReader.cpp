#include "procmeta/MetadataReader.h"

#include "procmeta/ProcmetaData.h"

MetadataReader::MetadataReader(ProcmetaData& data, const QJsonObject& json) {
    readSiteKeys(data, json);
    data.jsonObj = json;
    data.loadFailed = false;
}

void MetadataReader::readSiteKeys(ProcmetaData& data, const QJsonObject& json) {
    data.uuid = json.value("uuid").toString();
    data.processedSiteName = json.value("processed_site_name").toString();
    data.notes = json.value("notes").toString();
    data.status = json.value("status").toString("Unapproved");
    data.processType = json.value("process_type").toInt(0);
}
