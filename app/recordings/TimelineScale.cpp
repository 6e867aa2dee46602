/*
 * Implements the timeline's arithmetic as free functions over the uuid-keyed record map, with no
 * state of their own. axisFor derives the whole-day axis that timeToX then maps times onto, so an
 * Axis is only as current as the records it was built from. The tick-level, visible-day and
 * hour-step helpers read the view's scale, while rowsByReceiver and rowCount place receivers in
 * rows. fullViewScale picks the fit scale from bars already measured by the caller.
 */
#include "recordings/TimelineScale.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace TimelineScale {

Axis axisFor(const QMap<QString, TimelineItemProperties>& records) {
    Axis axis;
    if (records.isEmpty())
        return axis;
    // Sentinels: any valid start before year 3000 replaces earliest and any valid stop after 1980
    // replaces latest, while invalid times are skipped.
    QDateTime earliest(QDate(3000, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime latest(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC);
    QTimeZone zone;
    for (const TimelineItemProperties& p : records) {
        if (p.startTime.isValid() && p.startTime < earliest)
            earliest = p.startTime;
        if (p.stopTime.isValid() && p.stopTime > latest)
            latest = p.stopTime;
        // Each record overwrites zone, so the last one in key order decides it, whether or not its
        // own times were valid.
        zone = p.timeZone;
    }
    // Still crossed when nothing moved a sentinel, or for example when only starts later than 1980
    // were valid; days then stays 0 and the axis is empty.
    if (earliest > latest)
        return axis; // no valid times at all
    // The midnights are built from the dates in UTC and then moved into the records' zone, keeping
    // 00:00 on the wall clock of that zone.
    axis.start = QDateTime(earliest.date(), QTime(0, 0), Qt::UTC);
    axis.end = QDateTime(latest.date(), QTime(0, 0), Qt::UTC);
    if (zone.isValid()) {
        axis.start.setTimeZone(zone);
        axis.end.setTimeZone(zone);
    }
    // One day past the latest stop's date: a record from 1 March to 15:00 on 3 March gives an end
    // at 00:00 on 4 March and days equal to 3.
    axis.end = axis.end.addDays(1);
    axis.days = static_cast<int>(axis.start.daysTo(axis.end));
    return axis;
}

double timeToX(const Axis& axis, const QDateTime& t) {
    if (axis.isEmpty())
        return LeftMargin;
    const double s = static_cast<double>(axis.start.toSecsSinceEpoch());
    const double span = static_cast<double>(axis.end.toSecsSinceEpoch()) - s;
    const double x = static_cast<double>(t.toSecsSinceEpoch()) - s;
    // Uniform stretch of the real span: a 2-day axis holding a 23-hour day spans 169200 seconds
    // and is stretched to 172800 units, so 84600 seconds in lands at 86400 plus LeftMargin.
    return axis.days * SecondsPerDay * x / span + LeftMargin;
}

// For example, 19 visible days give Days, 20 give Weeks, 365 give Months and 366 give Years.
TickLevel tickLevelForVisibleDays(int d) {
    if (d <= 19)
        return TickLevel::Days;
    if (d <= 59)
        return TickLevel::Weeks;
    if (d <= 365)
        return TickLevel::Months;
    return TickLevel::Years;
}

// The result is truncated: a fit scale of 0.002 with 30 days at scale 0.004 gives 15. A NaN,
// infinite or non-positive scale gives 0.
int visibleDays(double fitScale, int days, double scale) {
    if (!isUsableScale(scale) || !std::isfinite(fitScale))
        return 0;
    return static_cast<int>(fitScale * days / scale);
}

// At 0.01 pixels per second with minSpacing 60, one hour is 36 pixels and two hours are 72, so 2
// is returned.
int hourStep(double scale, double minSpacing) {
    if (!isUsableScale(scale))
        return 0;
    for (int hours : {1, 2, 3, 6, 12})
        if (hours * 3600.0 * scale >= minSpacing)
            return hours;
    return 0;
}

// The same instrumentId always gets the same row, and an empty instrumentId counts as a receiver
// of its own.
QMap<QString, int> rowsByReceiver(const QMap<QString, TimelineItemProperties>& records) {
    QMap<QString, int> rows;
    QHash<QString, int> receivers;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        auto r = receivers.find(it->instrumentId);
        if (r == receivers.end())
            r = receivers.insert(it->instrumentId, receivers.size() + 1);
        rows.insert(it.key(), r.value());
    }
    return rows;
}

// Counts distinct instrumentIds, which equals the highest row rowsByReceiver hands out for the
// same records.
int rowCount(const QMap<QString, TimelineItemProperties>& records) {
    QSet<QString> receivers;
    for (const TimelineItemProperties& p : records)
        receivers.insert(p.instrumentId);
    return receivers.size();
}

// Stops at the first secondary text that would reach width, so a shorter text later in the list is
// never tried.
QString fitLabelText(const QString& primary, const QStringList& secondary, const QFontMetricsF& metrics,
                     double width) {
    QString text = QStringLiteral(" ") + primary;
    for (const QString& s : secondary) {
        const QString candidate = text + QStringLiteral(" - ") + s;
        if (width > metrics.horizontalAdvance(candidate))
            text = candidate;
        else
            break;
    }
    return text;
}

double fullViewScale(double usable, double span, double room, const QVector<NamedBar>& bars) {
    // Returns 0 when there are no pixels or no span to fill, and NaN inputs fail these tests too.
    if (!(usable > 0.0) || !(span > 0.0))
        return 0.0;
    const double widest = usable / span;
    // A bar is ignored when it has no reach, already holds its name inside at this scale (within
    // 1e-9), or has a name too wide for the room alone. Otherwise its end plus the name must stay
    // within room.
    const auto fits = [&](double scale) {
        for (const NamedBar& b : bars) {
            if (b.reach <= 0.0 || b.width * scale >= b.nameInside - 1e-9 || room - b.nameBeside <= 0.0)
                continue;
            if (b.reach * scale + b.nameBeside > room)
                return false;
        }
        return true;
    };
    if (fits(widest))
        return widest;
    // Narrower bars hold their names inside no better, so the answer is where some name beside
    // its bar just reaches the room's end: the largest such scale that suits every bar. The bars
    // keep at least half the width for that; a name that needs more is left to be cut, as is
    // one in a view too narrow for bars and names together.
    const double narrowest = widest / 2.0;
    // Each candidate is the scale at which that bar's name beside it ends exactly at room: room
    // 800, nameBeside 100 and reach 70000 give 0.01.
    QVector<double> steps;
    for (const NamedBar& b : bars) {
        if (b.reach > 0.0 && room - b.nameBeside > 0.0)
            steps << (room - b.nameBeside) / b.reach;
    }
    // Sorted largest first, so the first candidate in [narrowest, widest) that passes fits is the
    // largest such scale.
    std::sort(steps.begin(), steps.end(), std::greater<double>());
    for (double scale : qAsConst(steps))
        if (scale >= narrowest && scale < widest && fits(scale))
            return scale;
    return widest;
}

bool zoomInEnabled(double scale) { return scale < MaxScale; }

// Zoom out stays possible while the scroll range is not collapsed, that is, while part of the
// scene lies outside the view.
bool zoomOutEnabled(int scrollMinimum, int scrollMaximum) { return scrollMinimum < scrollMaximum; }

bool isUsableScale(double scale) { return std::isfinite(scale) && scale > 0.0; }

QString receiverModelText(ReceiverTypes type) {
    if (type == RECEIVER_KVR4M_DATA_SHARE)
        return QStringLiteral("KVR-4M<sup> DS</sup>");
    // The unsigned cast also puts negative types outside the table, and the name is read for at
    // most 24 bytes.
    if (static_cast<uint32_t>(type) < static_cast<uint32_t>(RECEIVER_TYPE_COUNT))
        return QString::fromLatin1(receiverArray[type].commercialName,
                                   static_cast<int>(qstrnlen(receiverArray[type].commercialName, 24)));
    return QStringLiteral("Unknown");
}

} // namespace TimelineScale
