#pragma once

#include <QJsonObject>

struct ProcParams;

// Builds the current (version 3) processing-metadata document of a new site.
class MetadataBuilder {
public:
    explicit MetadataBuilder(const ProcParams& params);
    const QJsonObject& getJson() const { return m_json; }

private:
    QJsonObject m_json;
};
