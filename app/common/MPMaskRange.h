#pragma once

#include <QDebug>
#include <QMap>
#include <QMetaType>
#include <QtGlobal>

// A magnitude and phase sector masked out on the polar view of one curve.
struct MPMaskRange {
    quint16 curve;     // 0 the XY curve, any other value the YX curve
    double magMin;     // negative: no lower limit
    double magMax;     // negative: no upper limit
    double phaseStart; // degrees
    double phaseEnd;   // degrees; an end below the start wraps around

    // Relative tolerance with which two limits agree.
    static constexpr double equalTolerance = 1e-6;

    bool operator==(const MPMaskRange& other) const;
    bool operator!=(const MPMaskRange& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(MPMaskRange)

QDebug operator<<(QDebug debug, const MPMaskRange& range);
