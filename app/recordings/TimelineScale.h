#pragma once

#include "recordings/TimelineItemProperties.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The timeline's arithmetic, free of painting: the axis, time to scene x, the tick level for
// a number of visible days, the receivers' rows, the label text that fits and the zoom rules.
// One scene unit is one second; the axis starts LeftMargin units from the scene's left edge.
namespace TimelineScale {

constexpr double LeftMargin = 70.0;
constexpr double SecondsPerDay = 86400.0;
constexpr double MaxScale = 100000.0;
constexpr double ZoomStep = 1.1;

struct Axis {
    QDateTime start; // 00:00 of the first day
    QDateTime end;   // 00:00 of the day after the last
    int days = 0;    // 0 for a timeline without records
    bool isEmpty() const { return days <= 0; }
};

// Midnight of the earliest start's date to the midnight after the latest stop's date, in the
// zone of the last record walked (UTC when that zone is invalid).
Axis axisFor(const QMap<QString, TimelineItemProperties>& records);
// Scene x of t: the axis stretched so each calendar day spans 86400 units, also across a
// daylight-saving change.
double timeToX(const Axis& axis, const QDateTime& t);

enum class TickLevel { Days = 0, Weeks = 1, Months = 2, Years = 3 };
TickLevel tickLevelForVisibleDays(int visibleDays);
// Whole days in view: the fit scale times the day count over the view's horizontal scale.
int visibleDays(double fitScale, int days, double scale);
// Hours between labelled hour ticks at a horizontal scale (pixels per second): the finest of 1,
// 2, 3, 6 and 12 hours whose ticks stand at least minSpacing pixels apart, so their labels do
// not run into each other; 0 when even 12 hours are closer (then the days are what is read).
int hourStep(double scale, double minSpacing);

// Row of each record (by uuid): receivers numbered from 1 in the key order of the records.
QMap<QString, int> rowsByReceiver(const QMap<QString, TimelineItemProperties>& records);
int rowCount(const QMap<QString, TimelineItemProperties>& records);

// " " and the primary text, then " - " and each secondary text while the whole stays narrower
// than width; the primary text is always there.
QString fitLabelText(const QString& primary, const QStringList& secondary, const QFontMetricsF& metrics,
                     double width);

// A bar as the full view fits it: where it ends, from the left edge of the bars, and how wide it
// is, both in scene units; the width on screen that holds its name inside it, and the width its
// name takes beside it when the bar is shorter than that.
struct NamedBar {
    double reach = 0.0;
    double width = 0.0;
    double nameInside = 0.0;
    double nameBeside = 0.0;
};
// The full view's scale: the bars `span` scene units wide fill `usable` pixels unless a name
// standing beside its bar would then run past `room`, the pixels from the bars' left edge to the
// view's right edge; then the largest smaller scale, down to half, at which every such name
// either fits inside its bar or stands whole in the room. Names that need the bars narrower than
// half the usable width are left to be cut.
double fullViewScale(double usable, double span, double room, const QVector<NamedBar>& bars);

bool zoomInEnabled(double scale);
bool zoomOutEnabled(int scrollMinimum, int scrollMaximum);
// A usable horizontal scale: finite and above 0.
bool isUsableScale(double scale);

// "<model> - <serial>" text of a receiver row; "Unknown" for a type outside the table.
QString receiverModelText(ReceiverTypes type);

} // namespace TimelineScale
