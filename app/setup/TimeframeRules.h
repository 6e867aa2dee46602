#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimeZone>

// The rules of choosing a processing time frame inside the common span of some recordings,
// shared by every set-up page that lets the user narrow the frame.
namespace TimeframeRules {

// Shortest frame a user may choose, and the slider step.
constexpr qint64 MIN_SECONDS = 60;

struct Span {
    QDateTime start; // latest start of the recordings
    QDateTime stop;  // earliest stop
    int minutes = 0; // whole minutes, the sliders' maximum
    // False when the recordings share one minute or less: nothing can be chosen.
    bool valid = false;
};

// Latest start and earliest stop of (start, stop) pairs.
Span commonSpan(const QList<QPair<QDateTime, QDateTime>>& recordings);

// Start slider value v: the span start plus v minutes.
QDateTime startAtSlider(const Span& span, int v);
// Stop slider value v: the span stop less (minutes - v) minutes, so the last step is the exact stop.
QDateTime stopAtSlider(const Span& span, int v);
// Slider value of a time, in whole minutes counted from the span start.
int sliderOf(const Span& span, const QDateTime& t);

// A new start that would leave less than a minute before the stop becomes one minute before it.
QDateTime correctedStart(const QDateTime& newStart, const QDateTime& stop);
// A new stop that would leave less than a minute after the start becomes one minute after it.
QDateTime correctedStop(const QDateTime& start, const QDateTime& newStop);

// An editor holds clock time marked UTC; in local mode that clock is the site's, so the value is
// relabelled with the site offset (not converted).
QDateTime fromEditor(const QDateTime& edited, bool local, int utcOffset);
// The clock an editor shows for a moment: UTC-marked clock time of the site in local mode.
QDateTime toEditor(const QDateTime& moment, bool local, int utcOffset);

// Offset of the site zone at a moment, 0 for the UTC zone or no zone.
int zoneOffsetAt(const QTimeZone& zone, const QDateTime& moment);
// 0 for the UTC zone (or none), 1 for a site zone.
int zoneType(const QTimeZone& zone);

// "(GPS+05:30)"-style offset text used beside zone names.
QString gpsOffsetText(int utcOffset);
// "Sunrise: HH:mm<TAB>Sunset: HH:mm" on the site clock for the day of `dayStart`.
QString sunTimesText(double latitude, double longitude, int utcOffset, const QDateTime& dayStart);

} // namespace TimeframeRules
