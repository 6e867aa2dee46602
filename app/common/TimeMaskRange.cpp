/*
 * Registers TimeMaskRange and its list with Qt's meta-type system during static initialisation,
 * and prints a range for qDebug.
 */
#include "common/TimeMaskRange.h"

#include <QDateTime>

namespace {
// The lambda runs once, before main, so queued connections and QVariant can carry these types.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<TimeMaskRange>("TimeMaskRange");
    qRegisterMetaType<QList<TimeMaskRange>>("QList<TimeMaskRange>");
    return 0;
}();
} // namespace

QDebug operator<<(QDebug debug, const TimeMaskRange& range) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "TimeMaskRange(" << (range.curve == 0 ? "XY" : "YX") << ", "
                    << QDateTime::fromSecsSinceEpoch(static_cast<quint32>(range.startTime)) << ", "
                    << QDateTime::fromSecsSinceEpoch(static_cast<quint32>(range.endTime)) << ")";
    return debug;
}
