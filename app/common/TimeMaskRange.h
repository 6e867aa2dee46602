#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QtGlobal>

// A span of recording time masked out on one curve.
struct TimeMaskRange {
    quint16 curve;     // 0 the XY curve, any other value the YX curve
    quint64 startTime; // first masked second, seconds since 1970 (UTC)
    quint64 endTime;   // last masked second

    // Equal spans are equal whatever their curve.
    bool operator==(const TimeMaskRange& other) const {
        return startTime == other.startTime && endTime == other.endTime;
    }
    bool operator!=(const TimeMaskRange& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(TimeMaskRange)

QDebug operator<<(QDebug debug, const TimeMaskRange& range);
