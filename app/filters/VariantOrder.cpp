/*
 * Gives a three-way order for two variants. Numeric pairs go by value, other pairs are first
 * brought to a shared type, and then they compare chronologically or by text.
 */
#include "filters/VariantOrder.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {
// Only operator< is needed, so any type with it, including the date and time types, can be used.
template <typename T> int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
} // namespace

bool VariantOrder::isNumeric(int type) {
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A float or double on either side makes both sides doubles, so int 3 against double 2.5 gives 1.
// Two unsigned sides compare as unsigned long long, which keeps values above the long long range
// in order. Every other mix, bool included as 0 or 1, compares as long long.
int VariantOrder::compareNumbers(const QVariant& left, const QVariant& right) {
    const auto isFloat = [](int t) { return t == QMetaType::Float || t == QMetaType::Double; };
    const auto isUnsigned = [](int t) {
        return t == QMetaType::UInt || t == QMetaType::ULong || t == QMetaType::ULongLong;
    };
    const int lt = left.userType();
    const int rt = right.userType();
    if (isFloat(lt) || isFloat(rt)) {
        return threeWay(left.toDouble(), right.toDouble());
    }
    if (isUnsigned(lt) && isUnsigned(rt)) {
        return threeWay(left.toULongLong(), right.toULongLong());
    }
    return threeWay(left.toLongLong(), right.toLongLong());
}

int VariantOrder::compare(const QVariant& left, const QVariant& right) {
    if (isNumeric(left.userType()) && isNumeric(right.userType()))
        return compareNumbers(left, right);
    // This check comes after the numeric path, so numbers of different types never reach it.
    if (left == right)
        return 0;

    QVariant l = left;
    QVariant r = right;
    if (l.userType() != r.userType()) {
        // The right side is converted to the left's type first, and the left is converted only if
        // that fails. Each attempt is judged by the type it actually ends up with.
        QVariant converted = r;
        if (converted.canConvert(l.userType()) && converted.convert(l.userType()))
            r = converted;
        if (l.userType() != r.userType()) {
            converted = l;
            if (converted.canConvert(r.userType()) && converted.convert(r.userType()))
                l = converted;
        }
        // For example, a cell int 10 against the text "9" converts to 9 and gives 1, where text
        // order would have put "10" first.
        if (l.userType() == r.userType() && isNumeric(l.userType()))
            return compareNumbers(l, r);
    }
    if (l.userType() == r.userType()) {
        switch (l.userType()) {
        case QMetaType::QDate:
            return threeWay(l.toDate(), r.toDate());
        case QMetaType::QTime:
            return threeWay(l.toTime(), r.toTime());
        case QMetaType::QDateTime:
            return threeWay(l.toDateTime(), r.toDateTime());
        default:
            break;
        }
    }
    // Anything still unmatched is compared through toString, ignoring case.
    const int byText = l.toString().compare(r.toString(), Qt::CaseInsensitive);
    if (byText != 0)
        return byText;
    // Unequal although the texts match without case: the cell value is the greater.
    return 1;
}
