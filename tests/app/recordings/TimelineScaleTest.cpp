/*
 * Tests the free functions of TimelineScale. These build a day-aligned axis from recording
 * properties and map times to scene x. They also choose tick levels from visible days, give
 * timeline rows to receivers, fit label text, and decide zoom limits, receiver model names and the
 * full-view scale. record() fills only the id, receiver, start, stop and time zone, which is all
 * the axis and row functions read here.
 */
#include "recordings/TimelineScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>

using namespace TimelineScale;

namespace {

TimelineItemProperties record(const QString& uuid, const QString& receiver, const QDateTime& start,
                              const QDateTime& stop) {
    TimelineItemProperties p;
    p.uuid = uuid;
    p.instrumentId = receiver;
    p.startTime = start;
    p.stopTime = stop;
    // Taken from the start time, so the axis days follow the zone the test's times are given in.
    p.timeZone = start.timeZone();
    return p;
}

} // namespace

TEST(TimelineScale, ARecordingOverMidnightMakesATwoDayAxis) {
    const QDateTime start(QDate(2021, 6, 1), QTime(23, 0), Qt::UTC);
    const QDateTime stop(QDate(2021, 6, 2), QTime(1, 0), Qt::UTC);
    QMap<QString, TimelineItemProperties> records;
    records.insert("100_a", record("100_a", "100", start, stop));
    const Axis axis = axisFor(records);
    // A start at 23:00 on June 1 and a stop at 01:00 on June 2 touch two calendar days, so the
    // axis runs from midnight to midnight over both.
    EXPECT_EQ(axis.days, 2);
    EXPECT_EQ(axis.start, QDateTime(QDate(2021, 6, 1), QTime(0, 0), Qt::UTC));
    // x is 70 plus the seconds since the axis start. For the 23:00 start that is 70 + 23 * 3600 =
    // 82870, and the two-hour bar is 7200 wide, one scene unit per second.
    EXPECT_DOUBLE_EQ(timeToX(axis, start), 82870.0);
    EXPECT_DOUBLE_EQ(timeToX(axis, stop) - timeToX(axis, start), 7200.0);
    EXPECT_DOUBLE_EQ(timeToX(axis, axis.end), 70.0 + 2 * 86400.0);
}

TEST(TimelineScale, DaysSpanFullWidthAcrossADaylightSavingChange) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Clocks go forward at 02:00 on 2021-03-28: that day has 23 hours.
    const QDateTime start(QDate(2021, 3, 27), QTime(10, 0), berlin);
    const QDateTime stop(QDate(2021, 3, 29), QTime(10, 0), berlin);
    QMap<QString, TimelineItemProperties> records;
    records.insert("100_a", record("100_a", "100", start, stop));
    const Axis axis = axisFor(records);
    // A start on the 27th and a stop on the 29th give three days, the middle one only 23 hours
    // long.
    ASSERT_EQ(axis.days, 3);
    EXPECT_DOUBLE_EQ(timeToX(axis, axis.start), 70.0);
    // Despite the short day, the end lands at 70 + 3 * 86400, so each day spans 86400 units
    // whatever its length in hours.
    EXPECT_DOUBLE_EQ(timeToX(axis, axis.end), 70.0 + 3 * 86400.0);
    double previous = -1.0;
    // Stepping in half hours through the change, x must strictly increase, so the skipped hour
    // causes no backward jump or repeat.
    for (QDateTime t = axis.start; t <= axis.end; t = t.addSecs(1800)) {
        const double x = timeToX(axis, t);
        EXPECT_GT(x, previous) << qPrintable(t.toString(Qt::ISODate));
        previous = x;
    }
}

TEST(TimelineScale, AnEmptyTimelineHasNoAxis) {
    const Axis axis = axisFor({});
    EXPECT_TRUE(axis.isEmpty());
    EXPECT_EQ(axis.days, 0);
    EXPECT_EQ(rowCount({}), 0);
    EXPECT_EQ(visibleDays(1.0, 0, 0.0), 0);
    // A NaN scale gives zero visible days rather than an undefined count.
    EXPECT_EQ(visibleDays(1.0, 10, std::nan("")), 0);
}

TEST(TimelineScale, VisibleDaysChooseTheTickLevel) {
    // Boundaries traced by these pairs: below 20 days gives Days, 20 to 59 gives Weeks, 60 to 365
    // gives Months, and 366 or more gives Years.
    const std::vector<std::pair<int, TickLevel>> cases = {
        {0, TickLevel::Days},     {19, TickLevel::Days},    {20, TickLevel::Weeks}, {59, TickLevel::Weeks},
        {60, TickLevel::Months},  {365, TickLevel::Months}, {366, TickLevel::Years}};
    for (const auto& c : cases)
        EXPECT_EQ(tickLevelForVisibleDays(c.first), c.second) << c.first;
    // The results 60 and 15 show the count falling in inverse proportion to the third argument:
    // four times the scale gives a quarter of the days.
    EXPECT_EQ(visibleDays(2.0, 30, 1.0), 60);
    EXPECT_EQ(visibleDays(2.0, 30, 4.0), 15);
}

TEST(TimelineScale, ReceiversTakeRowsInIdOrder) {
    const QDateTime t(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    QMap<QString, TimelineItemProperties> records;
    records.insert("100_b", record("100_b", "100", t, t.addSecs(60)));
    records.insert("300_a", record("300_a", "300", t, t.addSecs(60)));
    records.insert("100_a", record("100_a", "100", t, t.addSecs(60)));
    // Three records on two receivers give two rows. Rows count from 1 in receiver-id order, so
    // receiver 300 takes row 2.
    EXPECT_EQ(rowCount(records), 2);
    EXPECT_EQ(rowsByReceiver(records).value("300_a"), 2);
    // A receiver whose id sorts between the two takes the middle row.
    records.insert("200_a", record("200_a", "200", t, t.addSecs(60)));
    // The map is keyed by record id. Both records of receiver 100 share row 1, and adding 200
    // moves 300 down to row 3.
    const QMap<QString, int> rows = rowsByReceiver(records);
    EXPECT_EQ(rows.value("100_a"), 1);
    EXPECT_EQ(rows.value("100_b"), 1);
    EXPECT_EQ(rows.value("200_a"), 2);
    EXPECT_EQ(rows.value("300_a"), 3);
}

TEST(TimelineScale, LabelTakesTheStartTimeOnlyWhenItFits) {
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString whole = " ST-01 - 2021-06-01 23:00:00";
    const double needed = metrics.horizontalAdvance(whole);
    ASSERT_LT(needed, 400.0);
    // Secondary texts follow the name after " - ", behind a leading space. The whole text is
    // chosen only when its width is strictly below the room, so needed + 0.5 fits, while exactly
    // needed falls back to the name alone.
    EXPECT_EQ(fitLabelText("ST-01", {"2021-06-01 23:00:00"}, metrics, needed + 0.5), whole);
    EXPECT_EQ(fitLabelText("ST-01", {"2021-06-01 23:00:00"}, metrics, needed), " ST-01");
    // A name wider than the room is still returned whole; only the secondary texts are dropped.
    EXPECT_EQ(fitLabelText("A much longer station name", {"x"}, metrics, 5.0), " A much longer station name");
    // Several secondary texts are each joined with " - ".
    EXPECT_EQ(fitLabelText("S", {"one", "two"}, metrics, 1000.0), " S - one - two");
}

TEST(TimelineScale, ZoomRulesAndReceiverNames) {
    EXPECT_TRUE(zoomInEnabled(99999.0));
    // Zoom-in is allowed below a scale of 100000 and refused from 100000 on.
    EXPECT_FALSE(zoomInEnabled(100000.0));
    EXPECT_TRUE(zoomOutEnabled(0, 10));
    EXPECT_FALSE(zoomOutEnabled(0, 0));
    // Only positive, finite scales are usable: negative, zero and NaN are rejected.
    EXPECT_FALSE(isUsableScale(-1.0));
    EXPECT_FALSE(isUsableScale(0.0));
    EXPECT_FALSE(isUsableScale(std::nan("")));
    EXPECT_TRUE(isUsableScale(0.001));
    EXPECT_EQ(receiverModelText(RECEIVER_KVR4M_DATA_SHARE), "KVR-4M<sup> DS</sup>");
    EXPECT_EQ(receiverModelText(RECEIVER_UNKNOWN), "Unknown");
    // An enum value outside the named receivers also falls back to "Unknown".
    EXPECT_EQ(receiverModelText(static_cast<ReceiverTypes>(13)), "Unknown");
    // Receivers without a special text take their name from receiverArray's commercialName.
    EXPECT_EQ(receiverModelText(RECEIVER_KVR4M), QString::fromLatin1(receiverArray[RECEIVER_KVR4M].commercialName));
}

// Bars of an hour and a minute, both ending at the right: 854 pixels for the hour unless the
// minute's name, 58 pixels beside it, would run past the room.
TEST(TimelineScale, FullViewShrinksOnlyForANameBesideItsBar) {
    const NamedBar hour{3600.0, 3600.0, 50.0, 48.0};
    const NamedBar minute{3600.0, 60.0, 60.0, 58.0};
    const struct {
        double room;
        QVector<NamedBar> bars;
        double scale;
    } cases[] = {
        {1000.0, {hour}, 854.0 / 3600.0},         // the name inside its long bar counts for nothing
        {1000.0, {hour, minute}, 854.0 / 3600.0}, // 854 + 58 pixels fit the room
        {900.0, {hour, minute}, 842.0 / 3600.0},  // they do not: the minute's end at 900 - 58
        {40.0, {hour, minute}, 854.0 / 3600.0},   // a name wider than any room is left to be cut
        {480.0, {hour, minute}, 854.0 / 3600.0},  // room for the name only with the bars under half
    };
    // Each case compares against 854/3600, which is 854 pixels for 3600 seconds, unless the minute
    // bar's name beside it would pass the room. The tolerance allows for the ratios not being
    // exact in binary.
    for (const auto& c : cases)
        EXPECT_NEAR(fullViewScale(854.0, 3600.0, c.room, c.bars), c.scale, 1e-12) << c.room;
}
