#pragma once

#include "filters/FilterColumns.h"

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QVariant>

// A saved filter of processed sites: the 26 entries of FilterColumns. A default-built value
// holds every entry with its default (flags of the pairs true, switches false, numbers 0, an
// empty name, today's date for the date bounds).
class FilterData : public QMap<FilterColumns, QVariant> {
public:
    FilterData();

    // The file form: 26 keys; date bounds as UTC text "yyyy.MM.dd.hh.mm" (a date alone counts
    // as midnight), so a stored bound means the same minute in every time zone.
    QJsonObject toJson() const;
    // Every entry is overwritten: a missing or mistyped key gives false, 0, an empty name or an
    // invalid date.
    static FilterData fromJson(const QJsonObject& object);

    static const char* jsonKey(FilterColumns column);
    static QString dateToText(const QVariant& value);
    static QDateTime dateFromText(const QString& text);

    static constexpr const char* DATE_FORMAT = "yyyy.MM.dd.hh.mm";
};
Q_DECLARE_METATYPE(FilterData)

// True when the two flags differ: the pair (first, second) is in force.
bool doCheck(const FilterData& data, FilterColumns first, FilterColumns second);
