#pragma once

#include <QMetaType>

// The comparison of a criterion between the tested cell (value) and its evaluands.
enum EvaluatorTypes : int {
    LessThan = 0,
    LessThanOrEqual = 1,
    EqualTo = 2,
    GreaterThan = 3,
    GreaterThanOrEqual = 4,
    Contains = 5,         // value text contains the evaluand text, any case
    ContainedIn = 6,      // evaluand text contains the value text, any case
    OneOf = 7,            // value is one of the evaluand's list
    InRangeInclusive = 8, // primary <= value <= secondary
    InRangeExclusive = 9, // primary < value < secondary
};
Q_DECLARE_METATYPE(EvaluatorTypes)
