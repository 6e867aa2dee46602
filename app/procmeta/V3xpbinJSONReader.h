#pragma once

#include "procmeta/ProcmetaReader.h"

class RecDataItemIO;

// Converts the metadata block of a legacy cross-power file into a record at construction: the
// site fields, a channel record per MT component, the three recordings rebuilt from the block,
// and a version-1 document marked as converted that replaces the record's document.
class V3xpbinJSONReader : public ProcmetaReader {
public:
    V3xpbinJSONReader(ProcmetaData& data, const QJsonObject& json);

    void parseJson(const QJsonObject& json) override;
    void parseGeneralInfoFromV3xpbin(const QJsonObject& json);
    void parseTimingInfo(const QJsonObject& json);
    void parseRecInfoFromV3xpbin(const QJsonObject& json);
    void constructJson(RecDataItemIO& primary, RecDataItemIO& magnetic, RecDataItemIO& reference);
};
