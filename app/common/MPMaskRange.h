#pragma once

#include <QDebug>
#include <QMap>
#include <QMetaType>
#include <QtGlobal>

#include <cmath>

// A magnitude and phase sector masked out on the polar view of one curve.
struct MPMaskRange {
    quint16 curve = 0;            // 0 the XY curve, any other value the YX curve
    double magMin = 1e-9;         // negative: no lower limit
    double magMax = 1e11;         // negative: no upper limit
    double phaseStart = -M_PI;    // in the holder's unit; the mask model holds radians
    double phaseEnd = M_PI;       // an end below the start wraps around
    bool empty = true;            // no range: every test passes

    // Relative tolerance with which two limits agree.
    static constexpr double equalTolerance = 1e-6;

    // Curve and the four limits; the empty flag is not compared.
    bool operator==(const MPMaskRange& other) const;
    bool operator!=(const MPMaskRange& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(MPMaskRange)

QDebug operator<<(QDebug debug, const MPMaskRange& range);
