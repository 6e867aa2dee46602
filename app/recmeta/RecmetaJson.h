#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading conventions of recording metadata documents. A null value counts as absent
// everywhere. "As integer" and the others convert the way QVariant does (numeric text is
// parsed; null and absent give 0, 0.0, the empty text, false); "strict integer" takes only
// an integral JSON number. Reads never add keys to a document.
class RecmetaJson {
public:
    static bool has(const QJsonObject& object, const QString& key);
    static int asInt(const QJsonValue& value);
    static double asDouble(const QJsonValue& value);
    static QString asString(const QJsonValue& value);
    static bool asBool(const QJsonValue& value);
    static int strictInt(const QJsonValue& value);

    // Top-level "version" as an integer (anything that is no number counts as 0).
    static int version(const QJsonObject& document);

    // The survey technique as the bit flag 1 MT, 2 CSAMT, 4 TDEM (or 0): version 12 and
    // later store the bit's position counted from 1, older documents the flag itself.
    // An absent "surveyTechnique" is MT.
    static int surveyTechniqueFlag(const QJsonObject& document);
};
