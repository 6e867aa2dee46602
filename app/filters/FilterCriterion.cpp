/*
 * Decides whether one cell value passes a criterion, and compares two criteria field by field.
 * accepts first lets a null value through when the primary evaluand is null too, then dispatches
 * on evaluatorType. Ordering tests go through VariantOrder::compare. The two text tests are
 * case-insensitive substring checks that pass any non-string value. OneOf is handed to
 * oneOfAccepts. An evaluator outside the enum is logged and passes.
 */
#include "filters/FilterCriterion.h"

#include "filters/VariantOrder.h"

#include <QDebug>

FilterCriterion::FilterCriterion(int version, FilterDataType filterType, int column, EvaluatorTypes evaluatorType,
                                 const QVariant& primaryEvaluand, const QVariant& secondaryEvaluand)
    : version(version), filterType(filterType), column(column), evaluatorType(evaluatorType),
      primaryEvaluand(primaryEvaluand), secondaryEvaluand(secondaryEvaluand) {}

bool FilterCriterion::operator==(const FilterCriterion& other) const {
    return version == other.version && filterType == other.filterType && column == other.column &&
           evaluatorType == other.evaluatorType && primaryEvaluand == other.primaryEvaluand &&
           secondaryEvaluand == other.secondaryEvaluand;
}

bool FilterCriterion::oneOfAccepts(const QVariant& value) const {
    // A string list matches the value's text case-sensitively: with members {"A","b"}, "A" passes
    // and "a" fails. An empty list passes every value.
    if (primaryEvaluand.userType() == QMetaType::QStringList) {
        const QStringList members = primaryEvaluand.toStringList();
        return members.isEmpty() || members.contains(value.toString(), Qt::CaseSensitive);
    }
    if (primaryEvaluand.userType() == QMetaType::QVariantList) {
        const QVariantList members = primaryEvaluand.toList();
        if (members.isEmpty())
            return true;
        for (const QVariant& member : members) {
            if (member == value)
                return true;
        }
        return false;
    }
    // An evaluand that is neither list type passes every value.
    return true;
}

bool FilterCriterion::accepts(const QVariant& value) const {
    // Both null passes for every evaluator, even LessThan, before any comparison runs.
    if (value.isNull() && primaryEvaluand.isNull())
        return true;

    switch (evaluatorType) {
    case LessThan:
        return VariantOrder::compare(value, primaryEvaluand) < 0;
    case LessThanOrEqual:
        return VariantOrder::compare(value, primaryEvaluand) <= 0;
    case EqualTo:
        return value == primaryEvaluand;
    case GreaterThan:
        return VariantOrder::compare(value, primaryEvaluand) > 0;
    case GreaterThanOrEqual:
        return VariantOrder::compare(value, primaryEvaluand) >= 0;
    case Contains:
        // A non-string cell, such as a number, passes Contains unchecked.
        if (value.userType() != QMetaType::QString)
            return true;
        return value.toString().contains(primaryEvaluand.toString(), Qt::CaseInsensitive);
    case ContainedIn:
        if (value.userType() != QMetaType::QString)
            return true;
        return primaryEvaluand.toString().contains(value.toString(), Qt::CaseInsensitive);
    case OneOf:
        return oneOfAccepts(value);
    // With primary 2 and secondary 5, values 2 and 5 pass and 6 fails. Under InRangeExclusive
    // below, 2 and 5 fail and 3 passes.
    case InRangeInclusive:
        if (VariantOrder::compare(value, primaryEvaluand) < 0)
            return false;
        return VariantOrder::compare(value, secondaryEvaluand) <= 0;
    case InRangeExclusive:
        if (VariantOrder::compare(value, primaryEvaluand) <= 0)
            return false;
        return VariantOrder::compare(value, secondaryEvaluand) < 0;
    }
    // Reached only for values outside the enum, such as the default-built -1.
    qWarning() << "Unknown EvaluatorType!";
    return true;
}
