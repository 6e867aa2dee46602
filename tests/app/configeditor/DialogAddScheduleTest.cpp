// Picking a scheduled recording: validity, overlap with the recordings already planned, and
// the weekday and duration texts, on fixed dates.
#include "configeditor/DialogAddSchedule.h"

#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include <QComboBox>
#include <QImage>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Pinned as the dialog's today in SetUp; its dayOfWeek() is 3, which the weekday test treats as
// zero days ahead.
const QDate kToday(2026, 12, 16); // a Wednesday

// Builds a UTC date-time at whole minutes, the form the dialog's getStart and getStop are compared
// against.
QDateTime at(const QDate& date, int h, int m) {
    QDateTime dt(date, QTime(h, m));
    dt.setTimeSpec(Qt::UTC);
    return dt;
}

class DialogAddScheduleTest : public ::testing::Test {
public:
    // fixedToday pins the dialog's idea of today so computed dates are reproducible; TearDown
    // resets it to a null QDate.
    void SetUp() override {
        DialogAddSchedule::fixedToday = kToday;
        model.saveOnDestroy = false;
    }
    void TearDown() override { DialogAddSchedule::fixedToday = QDate(); }
    // Writes the model's schedule type, which picks the page and rules of any dialog built after
    // it.
    void setType(ScheduleTypes type) {
        model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), static_cast<int>(type));
    }
    // Adds a planned recording under an invalid parent index; these are the entries the dialog
    // checks candidates against.
    void add(const QDateTime& start, const QDateTime& stop) {
        model.addScheduledItem("existing", start, stop, true, QModelIndex());
    }
    // Finds a child widget by object name and records a test failure naming it when it is absent.
    template <class T> static T* w(DialogAddSchedule& d, const char* name) {
        T* widget = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ConfigTreeModel model;
};

// Each timed type opens on its own stacked page (0 single, 1 daily, 2 weekly), invalid, with the
// add button off and its own rejection text in the duration label. The default title is "Schedule
// 1" with nothing planned yet.
TEST_F(DialogAddScheduleTest, NewDialogsOpenInvalidWithTheirOwnMessage) {
    struct Case {
        ScheduleTypes type;
        const char* verdict;
        const char* message;
        int page;
    };
    for (const Case& c :
         {Case{Single, "singleShotDuration", "Invalid selection: stop must be later than start", 0},
          Case{Daily, "dailyDuration", "Invalid selection: start time can not be the same as the stop time", 1},
          Case{Weekly, "weeklyDuration",
               "Invalid selection: start day and time can not be the same as the stop day and time", 2}}) {
        setType(c.type);
        DialogAddSchedule dialog(&model);
        EXPECT_FALSE(dialog.isValid());
        EXPECT_FALSE(w<QPushButton>(dialog, "addScheduleBtn")->isEnabled());
        EXPECT_EQ(w<QLabel>(dialog, c.verdict)->text(), c.message);
        EXPECT_EQ(dialog.findChild<QStackedWidget*>("startStopSelectionStackedWidget")->currentIndex(), c.page);
        EXPECT_EQ(dialog.windowTitle(), "Edit a scheduled recording");
        EXPECT_EQ(dialog.getScheduleTitle(), "Schedule 1");
    }
}

// A daily span may wrap midnight: 22:00 to 02:00 is accepted as 4 hours, and with nothing else
// planned no overlap can refuse it.
TEST_F(DialogAddScheduleTest, FirstTimedScheduleIsAlwaysAcceptedAndTheNameMayBeEmptied) {
    setType(Daily);
    DialogAddSchedule dialog(&model);
    w<QTimeEdit>(dialog, "dailyStartTime")->setTime(QTime(22, 0));
    w<QTimeEdit>(dialog, "dailyStopTime")->setTime(QTime(2, 0));
    EXPECT_TRUE(w<QPushButton>(dialog, "addScheduleBtn")->isEnabled());
    EXPECT_EQ(w<QLabel>(dialog, "dailyDuration")->text(), "4.00 hours");
    // An empty name is allowed: clearing it leaves the title empty and the button on.
    w<QLineEdit>(dialog, "scheduleNameEntry")->clear();
    EXPECT_EQ(dialog.getScheduleTitle(), "");
    EXPECT_TRUE(w<QPushButton>(dialog, "addScheduleBtn")->isEnabled());
    // Both ends keep today's date even though the stop time is earlier than the start; the wrap
    // shows only in the duration, not in the stop date.
    EXPECT_EQ(dialog.getStart(), at(kToday, 22, 0));
    EXPECT_EQ(dialog.getStop(), at(kToday, 2, 0));
}

TEST_F(DialogAddScheduleTest, OverlapRules) {
    // Dec 19 and 20 are the Saturday and Sunday after kToday; Dec 27 is the Sunday a week later.
    const QDate d = kToday, yesterday = kToday.addDays(-1);
    const QDate sat(2026, 12, 19), sun(2026, 12, 20), nextSun(2026, 12, 27);
    struct Case {
        const char* name;
        ScheduleTypes type;
        DialogAddSchedule::Span existing, candidate;
        bool overlap;
    };
    // Single boundaries as tested: a candidate starting 3 minutes after an existing stop is clear,
    // and 2 minutes after overlaps; one ending 3 minutes before an existing start overlaps, and 4
    // minutes before is clear. Daily compares times of day whatever the creation date, so 1-3
    // meets 22-2 across midnight and 20:00-23:58 meets 00:00. Weekly compares weekday and time, so
    // a Sunday a week later still collides.
    const Case cases[] = {
        {"single 11:03 after 10-11", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 11, 3), at(d, 12, 0)}, false},
        {"single 11:02 after 10-11", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 11, 2), at(d, 12, 0)}, true},
        {"single to 09:57 before 10-11", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 8, 0), at(d, 9, 57)}, true},
        {"single to 09:56 before 10-11", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 8, 0), at(d, 9, 56)}, false},
        {"single inside", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 10, 20), at(d, 10, 40)}, true},
        {"single next day", Single, {at(d, 10, 0), at(d, 11, 0)}, {at(d.addDays(1), 10, 0), at(d.addDays(1), 11, 0)}, false},
        {"daily 1-3 against 22-2", Daily, {at(d, 22, 0), at(d, 2, 0)}, {at(d, 1, 0), at(d, 3, 0)}, true},
        {"daily 22-2 against 1-3", Daily, {at(d, 1, 0), at(d, 3, 0)}, {at(d, 22, 0), at(d, 2, 0)}, true},
        {"daily made yesterday", Daily, {at(yesterday, 10, 0), at(yesterday, 11, 0)}, {at(d, 10, 30), at(d, 11, 30)}, true},
        {"daily 11:03 after 10-11", Daily, {at(d, 10, 0), at(d, 11, 0)}, {at(d, 11, 3), at(d, 12, 0)}, false},
        {"daily 23:58 margin to 00:00", Daily, {at(d, 0, 0), at(d, 1, 0)}, {at(d, 20, 0), at(d, 23, 58)}, true},
        {"daily 23:56 clear of 00:00", Daily, {at(d, 0, 0), at(d, 1, 0)}, {at(d, 20, 0), at(d, 23, 56)}, false},
        {"weekly across the week end", Weekly, {at(sat, 23, 0), at(sun, 1, 0)}, {at(sun, 0, 30), at(sun, 2, 0)}, true},
        {"weekly later week same slot", Weekly, {at(sat, 23, 0), at(sun, 1, 0)}, {at(nextSun, 0, 30), at(nextSun, 2, 0)}, true},
        {"weekly other day", Weekly, {at(sat, 23, 0), at(sun, 1, 0)}, {at(d, 0, 30), at(d, 2, 0)}, false},
    };
    // overlaps is static, so the rules run without building a dialog; each case passes one
    // existing span.
    for (const Case& c : cases)
        EXPECT_EQ(DialogAddSchedule::overlaps(c.type, {c.existing}, c.candidate), c.overlap) << c.name;
    // The base recording, without start and stop, never counts.
    EXPECT_FALSE(DialogAddSchedule::overlaps(Single, {{QDateTime(), QDateTime()}}, {at(d, 1, 0), at(d, 2, 0)}));
}

// Two daily recordings made on earlier days, 22:00-02:00 and 12:00-13:00, still bind today's
// times, and the default name advances to "Schedule 3".
TEST_F(DialogAddScheduleTest, DialogRefusesAnOverlapWithAnyPlannedRecording) {
    setType(Daily);
    add(at(kToday.addDays(-3), 22, 0), at(kToday.addDays(-3), 2, 0));
    add(at(kToday.addDays(-1), 12, 0), at(kToday.addDays(-1), 13, 0));
    DialogAddSchedule dialog(&model);
    EXPECT_EQ(dialog.getScheduleTitle(), "Schedule 3");
    auto* ok = w<QPushButton>(dialog, "addScheduleBtn");
    w<QTimeEdit>(dialog, "dailyStartTime")->setTime(QTime(1, 0));
    w<QTimeEdit>(dialog, "dailyStopTime")->setTime(QTime(3, 0));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(w<QLabel>(dialog, "dailyDuration")->text(), "Invalid selection: times overlap another scheduled event");
    // With the stop still at 03:00, 12:30 to 03:00 wraps midnight and so covers both existing
    // spans.
    w<QTimeEdit>(dialog, "dailyStartTime")->setTime(QTime(12, 30));
    EXPECT_FALSE(ok->isEnabled());
    w<QTimeEdit>(dialog, "dailyStartTime")->setTime(QTime(2, 2));
    EXPECT_FALSE(ok->isEnabled()); // within 3 minutes of 02:00
    w<QTimeEdit>(dialog, "dailyStartTime")->setTime(QTime(2, 3));
    // 02:03 to 11:00 is 537 minutes, and 537/60 = 8.95 hours; it ends an hour before the 12:00
    // recording.
    w<QTimeEdit>(dialog, "dailyStopTime")->setTime(QTime(11, 0));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(w<QLabel>(dialog, "dailyDuration")->text(), "8.95 hours");
}

// The start date is today when the chosen weekday is today's, and otherwise 1 to 6 days ahead.
// Combo index i matches dayOfWeek() % 7, so 0 is Sunday, and kToday's 3 gives 0 days.
TEST_F(DialogAddScheduleTest, WeekdayChoiceGivesTheNextSuchDate) {
    setType(Weekly);
    DialogAddSchedule dialog(&model);
    EXPECT_EQ(w<QComboBox>(dialog, "weeklyStartDay")->currentIndex(), 0);
    EXPECT_EQ(dialog.getStart().date(), QDate(2026, 12, 20)); // moved to the Sunday
    for (int day = 0; day < 7; ++day) {
        dialog.setWeeklyStartDay(day);
        const qint64 ahead = kToday.daysTo(dialog.getStart().date());
        EXPECT_EQ(dialog.getStart().date().dayOfWeek() % 7, day);
        if (day == 3)
            EXPECT_EQ(ahead, 0);
        else
            EXPECT_TRUE(ahead >= 1 && ahead <= 6) << day << " " << ahead;
    }
    // Saturday 23:00 to Sunday 01:00 crosses the end of the week and still counts as 2 hours.
    w<QComboBox>(dialog, "weeklyStartDay")->setCurrentIndex(6);
    w<QTimeEdit>(dialog, "weeklyStartTime")->setTime(QTime(23, 0));
    w<QComboBox>(dialog, "weeklyStopDay")->setCurrentIndex(0);
    w<QTimeEdit>(dialog, "weeklyStopTime")->setTime(QTime(1, 0));
    EXPECT_TRUE(w<QPushButton>(dialog, "addScheduleBtn")->isEnabled());
    EXPECT_EQ(w<QLabel>(dialog, "weeklyDuration")->text(), "2.00 hours");
}

// NoSchedule gets no timed page: the title stays "Dialog", and exec must return Rejected without
// user input for the test to finish.
TEST_F(DialogAddScheduleTest, UntimedScheduleTypesAreNotServed) {
    setType(NoSchedule);
    DialogAddSchedule dialog(&model);
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(w<QPushButton>(dialog, "addScheduleBtn")->isEnabled());
}

} // namespace

namespace {

TEST_F(DialogAddScheduleTest, RendersEachPage) {
    for (auto [type, name] : {std::pair<ScheduleTypes, const char*>{Single, "schedule-single.png"},
                              {Daily, "schedule-daily.png"},
                              {Weekly, "schedule-weekly.png"}}) {
        setType(type);
        DialogAddSchedule dialog(&model);
        dialog.resize(dialog.sizeHint());
        // grab renders the dialog into a pixmap. The image is saved only when ORV_SCREENSHOT_DIR
        // names a folder; otherwise the test only checks that it is non-null.
        const QImage image = dialog.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(dir + "/" + name);
    }
}

} // namespace
