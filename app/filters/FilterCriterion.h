#pragma once

#include "filters/EvaluatorTypes.h"
#include "filters/FilterDataType.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One test on one cell of the recording tree. Values travel in QVariants under the meta type
// "FilterCriterion"; lists of them under "QList<FilterCriterion>".
class FilterCriterion {
public:
    FilterCriterion() = default;
    FilterCriterion(int version, FilterDataType filterType, int column, EvaluatorTypes evaluatorType,
                    const QVariant& primaryEvaluand, const QVariant& secondaryEvaluand = QVariant());

    int version = 1; // stored and read back, never interpreted
    FilterDataType filterType = static_cast<FilterDataType>(-1);
    int column = -1;
    EvaluatorTypes evaluatorType = static_cast<EvaluatorTypes>(-1);
    QVariant primaryEvaluand;
    QVariant secondaryEvaluand;

    // Decides the criterion for one cell value (the user-role data of the tested cell).
    bool accepts(const QVariant& value) const;

    bool operator==(const FilterCriterion& other) const;
    bool operator!=(const FilterCriterion& other) const { return !(*this == other); }

private:
    bool oneOfAccepts(const QVariant& value) const;
};
Q_DECLARE_METATYPE(FilterCriterion)
Q_DECLARE_METATYPE(QList<FilterCriterion>)
