#include "procmeta/MetadataBuilder.h"

#include "common/ProcParams.h"

MetadataBuilder::MetadataBuilder(const ProcParams& params) {
    m_json.insert("version", 3);
    m_json.insert("uuid", params.uuid);
    m_json.insert("processed_site_name", params.processedSiteName);
    m_json.insert("process_type", params.processType);
    m_json.insert("notes", QString());
    m_json.insert("status", QString("Unapproved"));
}
