/*
 * Holds the defaults and the JSON form of a saved processed-site filter. One table of keys and
 * kinds, indexed by FilterColumns, drives the default constructor, toJson and fromJson alike. An
 * entry's key, stored type and default therefore stay in step only through that table's order.
 * Date bounds are written as UTC minute text and read back by a field-by-field parse into UTC
 * QDateTimes. doCheck reads two flags of such a map.
 */
#include "filters/FilterData.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The kind decides how an entry is defaulted, written to JSON and read back.
enum class EntryKind { Text, Flag, Number, Date };

struct Entry {
    const char* key;
    EntryKind kind;
};

// In FilterColumns order.
const Entry ENTRIES[static_cast<int>(FilterColumns::Count)] = {
    {"filter_name", EntryKind::Text},
    {"approved", EntryKind::Flag},
    {"unapproved", EntryKind::Flag},
    {"rejected", EntryKind::Flag},
    {"elec_ref", EntryKind::Flag},
    {"mag_ref", EntryKind::Flag},
    {"remote_ref", EntryKind::Flag},
    {"local_ref", EntryKind::Flag},
    {"tipper_available", EntryKind::Flag},
    {"tipper_not_available", EntryKind::Flag},
    {"process_duration_checked", EntryKind::Flag},
    {"duration_type", EntryKind::Number},
    {"duration", EntryKind::Number},
    {"proc_start_range", EntryKind::Flag},
    {"proc_start_range_type", EntryKind::Number},
    {"proc_start_date", EntryKind::Date},
    {"proc_end_range", EntryKind::Flag},
    {"proc_end_range_type", EntryKind::Number},
    {"proc_end_date", EntryKind::Date},
    {"start_range", EntryKind::Flag},
    {"start_range_type", EntryKind::Number},
    {"start_date", EntryKind::Date},
    {"end_range_checked", EntryKind::Flag},
    {"end_range_type", EntryKind::Number},
    {"end_date", EntryKind::Date},
    {"status_filter_checked", EntryKind::Flag},
};

// Switches and their entries start off; the flags of the three pairs and of the status start on.
bool defaultFlag(FilterColumns column) {
    // Consulted only for Flag entries. For example, Approved starts true and ProcStartRange starts
    // false.
    switch (column) {
    case FilterColumns::ProcessDurationChecked:
    case FilterColumns::ProcStartRange:
    case FilterColumns::ProcEndRange:
    case FilterColumns::StartRange:
    case FilterColumns::EndRangeChecked:
    case FilterColumns::StatusFilterChecked:
        return false;
    default:
        return true;
    }
}

} // namespace

FilterData::FilterData() {
    // Read once, so every date entry gets the same day even if the loop ran across midnight. These
    // entries hold a QDate, while fromJson stores a QDateTime; dateToText accepts both.
    const QDate today = QDate::currentDate();
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const auto column = static_cast<FilterColumns>(i);
        switch (ENTRIES[i].kind) {
        case EntryKind::Text:
            insert(column, QString());
            break;
        case EntryKind::Flag:
            insert(column, defaultFlag(column));
            break;
        case EntryKind::Number:
            insert(column, 0);
            break;
        case EntryKind::Date:
            insert(column, today);
            break;
        }
    }
}

const char* FilterData::jsonKey(FilterColumns column) {
    const int i = static_cast<int>(column);
    // A column outside 0 to 25, such as FilterColumns::Count itself, gives an empty key.
    return i >= 0 && i < static_cast<int>(FilterColumns::Count) ? ENTRIES[i].key : "";
}

QString FilterData::dateToText(const QVariant& value) {
    QDateTime when;
    // A plain QDate counts as midnight UTC. A QDateTime is converted: 10:30 in a UTC+2 zone is
    // written as 08:30.
    if (value.userType() == QMetaType::QDate)
        when = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    else
        when = value.toDateTime().toUTC();
    // A null or invalid value is written as empty text, which dateFromText turns back into an
    // invalid QDateTime.
    return when.isValid() ? when.toString(QLatin1String(DATE_FORMAT)) : QString();
}

QDateTime FilterData::dateFromText(const QString& text) {
    // Parsed field by field so no local-time rule (such as a daylight-saving gap) applies.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})\\.(\\d{2})\\.(\\d{2})\\.(\\d{2})\\.(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // The text must be exactly five dot-separated, zero-padded fields. Text with seconds or
    // another separator gives an invalid QDateTime.
    if (!match.hasMatch())
        return QDateTime();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    // The pattern admits month 13 or hour 24; they are rejected here and give an invalid
    // QDateTime.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QJsonObject FilterData::toJson() const {
    QJsonObject object;
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const QVariant value = this->value(static_cast<FilterColumns>(i));
        switch (ENTRIES[i].kind) {
        case EntryKind::Text:
            // Each kind is stored as a plain JSON type: string, bool, integer, or date text.
            object.insert(ENTRIES[i].key, value.toString());
            break;
        case EntryKind::Flag:
            object.insert(ENTRIES[i].key, value.toBool());
            break;
        case EntryKind::Number:
            object.insert(ENTRIES[i].key, value.toInt());
            break;
        case EntryKind::Date:
            object.insert(ENTRIES[i].key, dateToText(value));
            break;
        }
    }
    return object;
}

FilterData FilterData::fromJson(const QJsonObject& object) {
    // Every entry is overwritten below, so none of the constructor's defaults survive. A missing
    // "approved" key gives false even though a default-built value holds true.
    FilterData data;
    for (int i = 0; i < static_cast<int>(FilterColumns::Count); ++i) {
        const auto column = static_cast<FilterColumns>(i);
        const QJsonValue value = object.value(ENTRIES[i].key);
        switch (ENTRIES[i].kind) {
        case EntryKind::Text:
            data.insert(column, value.toString());
            break;
        case EntryKind::Flag:
            data.insert(column, value.toBool(false));
            break;
        case EntryKind::Number:
            // A missing key, or a number that is not whole such as 2.5, gives 0.
            data.insert(column, value.toInt(0));
            break;
        case EntryKind::Date:
            data.insert(column, dateFromText(value.toString()));
            break;
        }
    }
    return data;
}

bool doCheck(const FilterData& data, FilterColumns first, FilterColumns second) {
    // Approved true with Unapproved false puts the pair in force. Both true, as in a default-built
    // value, leaves it not in force.
    return data.value(first).toBool() != data.value(second).toBool();
}
