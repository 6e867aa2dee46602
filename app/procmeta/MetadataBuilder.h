#pragma once

#include "procmeta/ProcmetaData.h"

struct ProcParams;

// Builds the current (version 3) processing metadata document of a new site from its
// processing parameters; the document is left in jsonObj.
class MetadataBuilder : public ProcmetaData {
public:
    explicit MetadataBuilder(const ProcParams& params);

    void constructJson(const ProcParams& params);
    const QJsonObject& getJson() const { return jsonObj; }
};
