/*
 * Turns raw JSON values into the defaults and types the metadata readers expect, and brings both
 * stored forms of the survey technique to one bit flag, so callers need not know the document's
 * version.
 */
#include "recmeta/RecmetaJson.h"

#include <QVariant>

bool RecmetaJson::has(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    return it != object.constEnd() && !it.value().isNull();
}

int RecmetaJson::asInt(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return 0;
    return value.toVariant().toInt();
}

double RecmetaJson::asDouble(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return 0.0;
    return value.toVariant().toDouble();
}

QString RecmetaJson::asString(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    // Arrays and objects give the empty text rather than whatever QVariant would make of them.
    if (value.isNull() || value.isUndefined() || value.isArray() || value.isObject())
        return QString();
    return value.toVariant().toString();
}

bool RecmetaJson::asBool(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return false;
    return value.toVariant().toBool();
}

int RecmetaJson::strictInt(const QJsonValue& value) {
    return value.toInt(0);
}

int RecmetaJson::version(const QJsonObject& document) {
    return asInt(document.value(QStringLiteral("version")));
}

int RecmetaJson::surveyTechniqueFlag(const QJsonObject& document) {
    if (!has(document, QStringLiteral("surveyTechnique")))
        return 1;
    const int technique = asInt(document.value(QStringLiteral("surveyTechnique")));
    // Older documents already store the flag, so it passes through unchecked.
    if (version(document) < 12)
        return technique;
    if (technique <= 0)
        return 0;
    // Version 12 and later: 1 gives 1, 2 gives 2, 3 gives 4; positions past 31 give 0, so the
    // shift never overflows an int.
    return technique > 31 ? 0 : 1 << (technique - 1);
}
