/*
 * Lets the user choose the name, start and stop of one scheduled recording and shows at once
 * whether that choice can be accepted. Each constructor first sets `start` and `stop`. It then
 * reads the schedule type from the model, fills the page of widgets for that type, and only after
 * that connects the widgets. Every widget slot changes `start` or `stop` and then calls
 * toggleDateTimeTicks. That method checks the span with isValid, then checks it against every
 * other scheduled row through the static overlaps. It enables the add button only when both checks
 * pass.
 */
#include "configeditor/DialogAddSchedule.h"
#include "ui_DialogAddSchedule.h"

#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>

namespace {

// Lengths of the daily and weekly circles in seconds; all overlap arithmetic below works in whole
// seconds.
constexpr qint64 kDay = 86400;
constexpr qint64 kWeek = 7 * kDay;

// setTimeSpec keeps the wall time 00:00 and marks it as UTC, so the result is midnight UTC of
// `date` and not local midnight.
QDateTime utcMidnight(const QDate& date) {
    QDateTime dt(date, QTime(0, 0));
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

// Place of an instant on the period's circle, in seconds: time of day, or Sunday-based
// weekday and time of day.
qint64 circlePosition(const QDateTime& dt, qint64 period) {
    // Worked example for a weekly period: a Monday at 06:30 gives (1 % 7) * 86400 + 23400 =
    // 109800. A Sunday gives 7 % 7 = 0, so Sunday begins the week.
    const qint64 ofDay = dt.time().msecsSinceStartOfDay() / 1000;
    return period == kDay ? ofDay : (dt.date().dayOfWeek() % 7) * kDay + ofDay;
}

// C++ `%` keeps the sign of the dividend, hence the second modulo. wrapped(-3600, 86400) = (-3600
// + 86400) % 86400 = 82800.
qint64 wrapped(qint64 value, qint64 period) {
    return ((value % period) + period) % period;
}

} // namespace

// Stays null unless set from outside, so today() falls back to the machine's date.
QDate DialogAddSchedule::fixedToday;

QDate DialogAddSchedule::today() {
    return fixedToday.isNull() ? QDate::currentDate() : fixedToday;
}

// New schedule: start and stop are both today's UTC midnight, so every timed type fails isValid
// and the add button stays disabled until the user moves one of them.
DialogAddSchedule::DialogAddSchedule(ConfigTreeModel* model, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogAddSchedule), model(model) {
    ui->setupUi(this);
    start = utcMidnight(today());
    stop = start;
    readScheduleType();
    initFields();
    // The default name counts the rows under schedule index 0, including row 0, which
    // intersectsWithOtherScheduledItems skips.
    const int rows = model->rowCount(model->getScheduleIndex(0));
    ui->scheduleNameEntry->setText(tr("Schedule %1").arg(rows));
    ui->scheduleNameEntry->selectAll();
    const QString zone = model->data(model->getMetaIndex(ConfigMetaItem::TimeZoneName)).toString();
    for (QLabel* label : {ui->tz_label_singleshot, ui->tz_label_daily, ui->tz_label_weekly})
        label->setText(zone);
    initConnections();
    toggleDateTimeTicks();
}

// Editing `row`: a stored start before today's UTC midnight resets both ends to that midnight, so
// the span starts out empty.
DialogAddSchedule::DialogAddSchedule(ConfigTreeModel* model, unsigned int row, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogAddSchedule), model(model) {
    ui->setupUi(this);
    const int r = static_cast<int>(row);
    start = model->data(model->getScheduledItemIndex(r, ScheduleDataItem::Start)).toDateTime();
    stop = model->data(model->getScheduledItemIndex(r, ScheduleDataItem::Stop)).toDateTime();
    const QDateTime midnight = utcMidnight(today());
    if (start < midnight) {
        start = midnight;
        stop = midnight;
    }
    // The type must be read before initFields, which switches on it.
    readScheduleType();
    initFields();
    ui->scheduleNameEntry->setText(model->data(model->getScheduledItemIndex(r, ScheduleDataItem::Name)).toString());
    ui->scheduleNameEntry->selectAll();
    initConnections();
    toggleDateTimeTicks();
}

DialogAddSchedule::~DialogAddSchedule() {
    delete ui;
}

// A value that does not convert becomes NotSet, which makes initFields reject the dialog.
void DialogAddSchedule::readScheduleType() {
    bool ok = false;
    const int type = configValueToInt(model->data(model->getScheduleIndex(ScheduleTypeItem::ScheduleType)), &ok);
    scheduleType = ok ? type : NotSet;
}

QString DialogAddSchedule::getScheduleTitle() const {
    return ui->scheduleNameEntry->text();
}

// Shows the stacked page for the type (0 single, 1 daily, 2 weekly) and loads it from `start` and
// `stop`. Worked example for weekly: a Wednesday (3) moves ahead 4 days to Sunday, whose index 7 %
// 7 = 0 picks the first selector entry.
void DialogAddSchedule::initFields() {
    switch (scheduleType) {
    case Single:
        ui->startStopSelectionStackedWidget->setCurrentIndex(0);
        ui->singleShotStartDate->setDate(start.date());
        ui->singleShotStartTime->setTime(start.time());
        ui->singleShotStopDate->setDate(stop.date());
        ui->singleShotStopTime->setTime(stop.time());
        break;
    case Daily:
        ui->startStopSelectionStackedWidget->setCurrentIndex(1);
        ui->dailyStartTime->setTime(start.time());
        ui->dailyStopTime->setTime(stop.time());
        break;
    case Weekly: {
        ui->startStopSelectionStackedWidget->setCurrentIndex(2);
        // Move both to the next Sunday (a Sunday stays), so the selectors start on "Sunday".
        start = start.addDays(7 - start.date().dayOfWeek());
        stop = stop.addDays(7 - stop.date().dayOfWeek());
        ui->weeklyStartDay->setCurrentIndex(start.date().dayOfWeek() % 7);
        ui->weeklyStopDay->setCurrentIndex(stop.date().dayOfWeek() % 7);
        ui->weeklyStartTime->setTime(start.time());
        ui->weeklyStopTime->setTime(stop.time());
        break;
    }
    default:
        // Only timed schedules are picked here; exec() ends at once.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    setWindowTitle(tr("Edit a scheduled recording"));
}

// Connected after initFields on purpose. Otherwise, filling the weekly day selectors would call
// setWeeklyStartDay and replace the date that was just loaded with the next matching weekday.
void DialogAddSchedule::initConnections() {
    connect(ui->singleShotStartDate, &QDateEdit::dateChanged, this, &DialogAddSchedule::setSingleShotStartDate);
    connect(ui->singleShotStopDate, &QDateEdit::dateChanged, this, &DialogAddSchedule::setSingleShotStopDate);
    connect(ui->singleShotStartTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setSingleShotStartTime);
    connect(ui->singleShotStopTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setSingleShotStopTime);
    connect(ui->dailyStartTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setDailyStartTime);
    connect(ui->dailyStopTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setDailyStopTime);
    connect(ui->weeklyStartTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setWeeklyStartTime);
    connect(ui->weeklyStopTime, &QTimeEdit::timeChanged, this, &DialogAddSchedule::setWeeklyStopTime);
    connect(ui->weeklyStartDay, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogAddSchedule::setWeeklyStartDay);
    connect(ui->weeklyStopDay, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogAddSchedule::setWeeklyStopDay);
    connect(ui->addScheduleBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Every setter changes one part of `start` or `stop`, then re-checks the whole span.
void DialogAddSchedule::setSingleShotStartDate(const QDate& date) {
    start.setDate(date);
    toggleDateTimeTicks();
}

void DialogAddSchedule::setSingleShotStopDate(const QDate& date) {
    stop.setDate(date);
    toggleDateTimeTicks();
}

void DialogAddSchedule::setSingleShotStartTime(const QTime& time) {
    start.setTime(time);
    toggleDateTimeTicks();
}

void DialogAddSchedule::setSingleShotStopTime(const QTime& time) {
    stop.setTime(time);
    toggleDateTimeTicks();
}

// Daily and weekly pages edit the same `start` and `stop` times as the single-shot page, so they
// reuse its setters.
void DialogAddSchedule::setDailyStartTime(const QTime& time) {
    setSingleShotStartTime(time);
}

void DialogAddSchedule::setDailyStopTime(const QTime& time) {
    setSingleShotStopTime(time);
}

void DialogAddSchedule::setWeeklyStartTime(const QTime& time) {
    setSingleShotStartTime(time);
}

void DialogAddSchedule::setWeeklyStopTime(const QTime& time) {
    setSingleShotStopTime(time);
}

// Selector index 0 is Sunday; it maps to ISO day 7. Worked example: today Wednesday (3) and index
// 1 give Monday two days back, which is earlier than today, so one week is added. Today's own
// weekday returns today.
QDate DialogAddSchedule::nextWeekday(int dayIndex) {
    const int d = dayIndex == 0 ? 7 : dayIndex;
    const QDate now = today();
    QDate date = now.addDays(d - now.dayOfWeek());
    if (date < now)
        date = date.addDays(7);
    return date;
}

// Only the date changes; the time chosen on the time selector is kept.
void DialogAddSchedule::setWeeklyStartDay(int dayIndex) {
    start.setDate(nextWeekday(dayIndex));
    toggleDateTimeTicks();
}

void DialogAddSchedule::setWeeklyStopDay(int dayIndex) {
    stop.setDate(nextWeekday(dayIndex));
    toggleDateTimeTicks();
}

// Single needs stop strictly after start. Daily only needs different times, because a stop earlier
// than start runs past midnight. Weekly accepts any two distinct instants.
bool DialogAddSchedule::isValid() const {
    switch (scheduleType) {
    case Single:
        return start < stop;
    case Daily:
        return start.time() != stop.time();
    case Weekly:
        return start != stop;
    default:
        return true;
    }
}

void DialogAddSchedule::setPixmapToLabels(const QList<QLabel*>& labels, const QPixmap& picture) {
    for (QLabel* label : labels)
        if (label)
            label->setPixmap(picture);
}

// Chooses the result label and the tick labels of the current page. Validity is checked before
// overlap, so an empty span reports its own message. Only a span that passes both checks enables
// the button and shows the model's duration text.
void DialogAddSchedule::toggleDateTimeTicks() {
    QLabel* verdict = nullptr;
    QList<QLabel*> marks;
    QString invalidText;
    switch (scheduleType) {
    case Single:
        verdict = ui->singleShotDuration;
        marks = {ui->singleStartDateCheck, ui->singleStartTimeCheck, ui->singleStopDateCheck, ui->singleStopTimeCheck};
        invalidText = tr("Invalid selection: stop must be later than start");
        break;
    case Daily:
        verdict = ui->dailyDuration;
        marks = {ui->dailyStartTimeCheck, ui->dailyStopTimeCheck};
        invalidText = tr("Invalid selection: start time can not be the same as the stop time");
        break;
    case Weekly:
        verdict = ui->weeklyDuration;
        marks = {ui->weeklyStartTimeCheck, ui->weeklyStopTimeCheck};
        invalidText = tr("Invalid selection: start day and time can not be the same as the stop day and time");
        break;
    default:
        return;
    }
    const QPixmap cross(QStringLiteral(":/icons/fugue/cross.png"));
    if (!isValid()) {
        ui->addScheduleBtn->setEnabled(false);
        verdict->setText(invalidText);
        setPixmapToLabels(marks, cross);
        return;
    }
    if (intersectsWithOtherScheduledItems()) {
        ui->addScheduleBtn->setEnabled(false);
        verdict->setText(tr("Invalid selection: times overlap another scheduled event"));
        setPixmapToLabels(marks, cross);
        return;
    }
    ui->addScheduleBtn->setEnabled(true);
    verdict->setText(model->getScheduleDuration(start, stop));
    setPixmapToLabels(marks, QPixmap(QStringLiteral(":/icons/fugue/tick.png")));
}

// Types other than the three timed ones count as overlapping, which keeps the button off. Row 0 is
// skipped; the span stored in every row from 1 onward is compared.
bool DialogAddSchedule::intersectsWithOtherScheduledItems() const {
    if (scheduleType != Single && scheduleType != Daily && scheduleType != Weekly) {
        qDebug() << "Not allowed to add a schedule that is not of Single shot, Daily, or Weekly type";
        return true;
    }
    const int rows = model->rowCount(model->getScheduleIndex(0));
    QList<Span> existing;
    for (int row = 1; row < rows; ++row)
        existing.append({model->data(model->getScheduledItemIndex(row, ScheduleDataItem::Start)).toDateTime(),
                         model->data(model->getScheduledItemIndex(row, ScheduleDataItem::Stop)).toDateTime()});
    return overlaps(static_cast<ScheduleTypes>(scheduleType), existing, {start, stop});
}

// Widens b by `margin` on both sides and tests it against a. Worked example with a = [1000, 2000]
// and margin 180: b = [2100, 2500] gives w0 = 1920, inside a, so they overlap. b = [2200, 2500]
// gives w0 = 2020, and all four tests fail.
bool DialogAddSchedule::isSingleShotOverlap(qint64 a0, qint64 a1, qint64 b0, qint64 b1, qint64 margin) {
    const qint64 w0 = b0 - margin;
    const qint64 w1 = b1 + margin;
    return (a0 <= w0 && w0 < a1) || (a0 <= w1 && w1 <= a1) || (w0 <= a0 && a1 <= w1) || (a0 <= w0 && w1 <= a1);
}

bool DialogAddSchedule::overlaps(ScheduleTypes type, const QList<Span>& existing, const Span& candidate,
                                 qint64 margin) {
    // Single shots compare absolute epoch seconds. Spans with an invalid start or stop are
    // skipped.
    if (type == Single) {
        for (const Span& a : existing) {
            if (!a.first.isValid() || !a.second.isValid())
                continue;
            if (isSingleShotOverlap(a.first.toSecsSinceEpoch(), a.second.toSecsSinceEpoch(),
                                    candidate.first.toSecsSinceEpoch(), candidate.second.toSecsSinceEpoch(), margin))
                return true;
        }
        return false;
    }
    if (type != Daily && type != Weekly)
        return true;
    // Dates of periodic schedules are only the days they were made on: compare their places
    // in the period, taking the existing one a period earlier, as is and a period later.
    const qint64 period = type == Daily ? kDay : kWeek;
    // end = begin + the forward distance to the stop, which always lies in [begin, begin +
    // period). Daily example: 22:00 to 02:00 gives 79200 and 79200 + wrapped(-72000) = 93600, so
    // the span crosses midnight.
    auto place = [period](const Span& s, qint64* begin, qint64* end) {
        *begin = circlePosition(s.first, period);
        *end = *begin + wrapped(circlePosition(s.second, period) - *begin, period);
    };
    qint64 b0 = 0, b1 = 0;
    place(candidate, &b0, &b1);
    for (const Span& a : existing) {
        if (!a.first.isValid() || !a.second.isValid())
            continue;
        qint64 a0 = 0, a1 = 0;
        place(a, &a0, &a1);
        // The shifts catch spans that wrap. An existing 23:00–01:00 span (82800..90000) shifted by
        // -86400 becomes -3600..3600, which overlaps a candidate at 00:30–01:30 (1800..5400).
        for (qint64 shift : {-period, qint64(0), period})
            if (isSingleShotOverlap(a0 + shift, a1 + shift, b0, b1, margin))
                return true;
    }
    return false;
}
