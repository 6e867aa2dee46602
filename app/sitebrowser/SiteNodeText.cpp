/*
 * Builds the start, stop and duration cells of a site row. Under the display role it gives minute
 * text, or a formatted duration. Under Qt::UserRole it gives whole seconds as uint.
 */
#include "sitebrowser/SiteNodeText.h"

#include "common/VeltropUtil.h"
#include "sitebrowser/ProcessDataRoles.h"

namespace SiteNodeText {
QVariant timeCell(const QDateTime& start, const QDateTime& stop, int column, int role) {
    const bool raw = role == Qt::UserRole;
    switch (column) {
    case StartColumn:
        return raw ? QVariant(uint(start.toSecsSinceEpoch())) : QVariant(minuteText(start));
    case StopColumn:
        return raw ? QVariant(uint(stop.toSecsSinceEpoch())) : QVariant(minuteText(stop));
    case DurationColumn: {
        // Seconds from start to stop: a start at 09:00 and a stop at 10:30 give 5400, shown
        // through getDurationStr and returned raw as 5400.
        const qint64 seconds = start.secsTo(stop);
        return raw ? QVariant(uint(seconds)) : QVariant(VeltropUtil::getDurationStr(seconds, false));
    }
    default:
        return {};
    }
}
} // namespace SiteNodeText
