/*
 * Pure functions that turn recordings' (start, stop) pairs into a span counted in whole minutes,
 * and convert between slider values, editor clock times and real moments. commonSpan comes first,
 * and every slider function reads the start, stop and minutes it returns. The corrected functions
 * keep at least MIN_SECONDS between a start and a stop. For one offset in local mode, fromEditor
 * undoes toEditor.
 */
#include "setup/TimeframeRules.h"

#include "common/SolarCalc.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>

namespace TimeframeRules {

Span commonSpan(const QList<QPair<QDateTime, QDateTime>>& recordings) {
    Span span;
    for (const auto& r : recordings) {
        // The first pair sets both ends; after that the start only moves later and the stop only
        // earlier. Example: (10:00, 12:00) and (10:30, 11:45) give 10:30 to 11:45.
        if (!span.start.isValid() || r.first > span.start)
            span.start = r.first;
        if (!span.stop.isValid() || r.second < span.stop)
            span.stop = r.second;
    }
    // The test is strictly more than MIN_SECONDS, so an overlap of exactly 60 seconds is invalid,
    // and so is an empty list. Example: 10:30 to 11:45:30 gives 75 minutes, and the leftover 30
    // seconds are dropped.
    span.valid = span.start.isValid() && span.stop.isValid() && span.start.secsTo(span.stop) > MIN_SECONDS;
    // An empty or too short span offers nothing rather than negative ranges.
    span.minutes = span.valid ? int(span.start.secsTo(span.stop) / 60) : 0;
    return span;
}

QDateTime startAtSlider(const Span& span, int v) {
    return span.start.addSecs(qint64(v) * 60);
}

QDateTime stopAtSlider(const Span& span, int v) {
    // Counting back from the stop makes v == minutes give the stop itself even when the span has
    // leftover seconds. For 10:30 to 11:45:30, v 74 gives 11:44:30.
    return span.stop.addSecs(-qint64(span.minutes - v) * 60);
}

int sliderOf(const Span& span, const QDateTime& t) {
    // Integer division truncates, so for a 10:30 start, 10:45:59 gives 15.
    return int(span.start.secsTo(t) / 60);
}

QDateTime correctedStart(const QDateTime& newStart, const QDateTime& stop) {
    // Example: with a stop of 11:00, a new start of 10:59:30 fails the strict test (11:00:30 is
    // not before 11:00) and becomes 10:59.
    return newStart.addSecs(MIN_SECONDS) < stop ? newStart : stop.addSecs(-MIN_SECONDS);
}

QDateTime correctedStop(const QDateTime& start, const QDateTime& newStop) {
    // The mirror of correctedStart. Example: with a start of 10:00, a new stop of 10:00:40 becomes
    // 10:01.
    return start < newStop.addSecs(-MIN_SECONDS) ? newStop : start.addSecs(MIN_SECONDS);
}

QDateTime fromEditor(const QDateTime& edited, bool local, int utcOffset) {
    // A value that already carries an offset or a zone passes through unchanged. Example: editor
    // 09:00 with offset 19800 becomes 09:00 at +05:30, which is 03:30 UTC.
    if (!local || edited.timeSpec() != Qt::UTC)
        return edited;
    return QDateTime(edited.date(), edited.time(), Qt::OffsetFromUTC, utcOffset);
}

QDateTime toEditor(const QDateTime& moment, bool local, int utcOffset) {
    const QDateTime utc = moment.toUTC();
    if (!local)
        return utc;
    // The moment is shifted by the offset, then its clock time is relabelled UTC, so the editor
    // shows the site's wall clock.
    const QDateTime clock = utc.addSecs(utcOffset);
    return QDateTime(clock.date(), clock.time(), Qt::UTC);
}

int zoneOffsetAt(const QTimeZone& zone, const QDateTime& moment) {
    // Comparing with QTimeZone(0), the UTC offset zone, treats UTC exactly like no zone.
    if (!zone.isValid() || zone == QTimeZone(0))
        return 0;
    return zone.offsetFromUtc(moment);
}

int zoneType(const QTimeZone& zone) {
    return zone.isValid() && zone != QTimeZone(0) ? 1 : 0;
}

QString gpsOffsetText(int utcOffset) {
    // Example: -19800 gives 330 minutes, shown as "(GPS-05:30)". Any seconds under a whole minute
    // are dropped.
    const int minutes = std::abs(utcOffset) / 60;
    return QStringLiteral("(GPS%1%2:%3)")
        .arg(utcOffset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString sunTimesText(double latitude, double longitude, int utcOffset, const QDateTime& dayStart) {
    // The exact offset: whole hours would put zones such as +05:30 half an hour off.
    initSolarCalc(std::chrono::seconds(utcOffset), latitude, longitude);
    // The day start is passed as its epoch seconds shifted by the site offset.
    const time_t local = time_t(dayStart.toSecsSinceEpoch() + utcOffset);
    const qint64 sunset = getSunsetTime(local);
    const qint64 sunrise = getSunriseTime(local);
    // Polar day or night has no sunrise: shown as a dash.
    const auto clock = [](qint64 s) { return QString::fromStdString(solarTimeText(s)); };
    return QCoreApplication::translate("TimeframeSelector", "Sunrise: %1").arg(clock(sunrise)) + QLatin1Char('\t') +
           QCoreApplication::translate("TimeframeSelector", "Sunset: %1").arg(clock(sunset));
}

} // namespace TimeframeRules
