// The real-time MT viewer fed with batches directly; the socket side is covered by the extractor
// tests and, for the multicast join, by the namespace test.
#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtSinglePlot.h"
#include "viewers/RTMTViewer.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using Batch = QMap<int, QList<RTMT_DATA>>;

// Builds a record with only the four fields these tests vary: receiver id, frequency and the XY
// and YX impedance magnitudes.
RTMT_DATA record(int id, double f, double zxy, double zyx) {
    RTMT_DATA r;
    r.rxid = id;
    r.f_Hz = f;
    r.Zxy = zxy;
    r.Zyx = zyx;
    return r;
}

// Lists the drawn graphs' names in axis-rect order, so a test can check which receiver is drawn
// and that no extra XY/YX pair was added.
QStringList graphNames(const RTMTViewer& viewer) {
    QStringList names;
    for (const VtGraph* graph : viewer.plot()->axisRect->graphs)
        names.append(graph->name());
    return names;
}

int pointCount(const RTMTViewer& viewer, int graph) {
    return viewer.plot()->axisRect->graphs.at(graph)->data()->size();
}
} // namespace

TEST(RTMTViewer, ApparentResistivityInFieldUnits) {
    // 0.2 / f |Z|^2: 8 Hz and 10 (mV/km)/nT; a 100 Ohm.m half-space at 1 Hz has |Z| = sqrt(500).
    EXPECT_DOUBLE_EQ(RTMTViewer::apparentResistivity(8.0, 10.0), 2.5);
    // 22.3607 is sqrt(500) rounded, so the result comes within only 1e-3 of 100, while the exact
    // root in the next check holds to 1e-12.
    EXPECT_NEAR(RTMTViewer::apparentResistivity(1.0, 22.3607), 100.0, 1e-3);
    EXPECT_NEAR(RTMTViewer::apparentResistivity(1.0, std::sqrt(500.0)), 100.0, 1e-12);
}

TEST(RTMTViewer, BuiltWaitingWithTheConnectButton) {
    RTMTViewer viewer(10231, false);
    EXPECT_EQ(viewer.windowTitle(), "Real Time MT Viewer");
    EXPECT_EQ(viewer.statusText(), "Waiting for connection...");
    EXPECT_FALSE(viewer.connectButton()->isHidden());
    EXPECT_EQ(viewer.extractor(), nullptr);
    EXPECT_FALSE(viewer.plot()->hasData());
}

TEST(RTMTViewer, CurvesGrowAndLaterValuesReplaceEarlierOnes) {
    RTMTViewer viewer(10231, false);
    // Two frequencies for one receiver give one XY and one YX graph of two points each; at 8 Hz,
    // XY 10 gives 0.2 / 8 * 100 = 2.5 and YX 20 gives 0.2 / 8 * 400 = 10.
    viewer.update(Batch{{10231, {record(10231, 8, 10, 20), record(10231, 4, 1, 2)}}});
    ASSERT_EQ(graphNames(viewer), (QStringList{"XY - 10231", "YX - 10231"}));
    EXPECT_EQ(pointCount(viewer, 0), 2);
    // The checks below read this reference after further updates, so they rely on the entry
    // staying in place across them.
    const RTMT_PLOT_DATA& series = viewer.series().at(10231);
    EXPECT_EQ(series.frequencies, (QVector<double>{8, 4}));
    EXPECT_DOUBLE_EQ(series.xyResistivities[0], 2.5);
    EXPECT_DOUBLE_EQ(series.yxResistivities[0], 10.0);

    // A second 8 Hz record replaces the first instead of adding a point: sqrt(500) * sqrt(8) gives
    // 0.2 / 8 * 4000 = 100, and Zyx 0 gives exactly 0.
    viewer.update(Batch{{10231, {record(10231, 8, std::sqrt(500.0) * std::sqrt(8.0), 0)}}});
    EXPECT_EQ(series.frequencies.size(), 2);
    EXPECT_NEAR(series.xyResistivities[0], 100.0, 1e-9);
    EXPECT_EQ(series.yxResistivities[0], 0.0);

    // The new 2 Hz frequency is appended after 8 and 4, not sorted in, and both graphs grow to
    // three points without new graphs.
    viewer.update(Batch{{10231, {record(10231, 2, 1, 1)}}});
    EXPECT_EQ(series.frequencies, (QVector<double>{8, 4, 2}));
    EXPECT_EQ(pointCount(viewer, 0), 3);
    EXPECT_EQ(pointCount(viewer, 1), 3);
    EXPECT_EQ(graphNames(viewer).size(), 2);
    EXPECT_EQ(viewer.statusText(), "Connected");
}

TEST(RTMTViewer, OnlyTheLowestReceiverIsDrawn) {
    RTMTViewer viewer(QList<int>{20, 10}, false);
    // Both receivers keep a series, but only receiver 10, the lowest id, gets graphs, although the
    // constructor listed 20 first.
    viewer.update(Batch{{20, {record(20, 1, 1, 1)}}, {10, {record(10, 1, 1, 1), record(10, 2, 1, 1)}}});
    EXPECT_EQ(viewer.series().size(), 2u);
    EXPECT_EQ(graphNames(viewer), (QStringList{"XY - 10", "YX - 10"}));
    EXPECT_EQ(pointCount(viewer, 0), 2);
}

TEST(RTMTViewer, RecordsWithoutAUsableFrequencyOrImpedanceAreDropped) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RTMTViewer viewer(1, false);
    // Dropped: zero, negative, NaN and infinite frequencies, a NaN XY and an infinite YX
    // impedance, and 1e-300 Hz with 1e200, where 0.2 / 1e-300 * 1e400 overflows; only 4 Hz stays.
    viewer.update(Batch{{1,
                         {record(1, 0, 1, 1), record(1, -2, 1, 1), record(1, nan, 1, 1), record(1, inf, 1, 1),
                          record(1, 1, nan, 1), record(1, 1, 1, inf), record(1, 1e-300, 1e200, 1),
                          record(1, 4, 1, 1)}}});
    const RTMT_PLOT_DATA& series = viewer.series().at(1);
    EXPECT_EQ(series.frequencies, QVector<double>{4});
    // The + joins the two vectors, so every resistivity of both modes is checked.
    for (double rho : series.xyResistivities + series.yxResistivities)
        EXPECT_TRUE(std::isfinite(rho));

    // Only bad records: no series at all, so the drawn receiver is the first with a real point.
    RTMTViewer empty(QList<int>{1, 2}, false);
    empty.update(Batch{{1, {record(1, 0, 1, 1)}}, {2, {record(2, 1, 1, 1)}}});
    EXPECT_EQ(graphNames(empty), (QStringList{"XY - 2", "YX - 2"}));
}

TEST(RTMTViewer, EveryBatchRestartsTheStalenessTimer) {
    constexpr int interval = 1000;
    RTMTViewer viewer(1, false);
    viewer.setStalenessInterval(interval);
    // An empty batch still counts as contact: the status becomes connected, though nothing is
    // plotted.
    viewer.update(Batch{});
    EXPECT_EQ(viewer.statusText(), "Connected");
    EXPECT_FALSE(viewer.plot()->hasData());
    QTest::qWait(interval * 6 / 10);
    // The status is set to lost by hand, so only the next empty batch can bring back the connected
    // one.
    viewer.pushStatus("Connection Lost");
    EXPECT_EQ(viewer.statusText(), "Connection Lost");
    viewer.update(Batch{});
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    QTest::qWait(interval * 6 / 10);
    // Checked only if the second wait ended within 900 ms of the restart; a later wake-up could
    // let the timer fire and change the status.
    if (sinceRestart.elapsed() < interval - 100) {
        EXPECT_EQ(viewer.statusText(), "Connected") << "the empty batch did not restart the timer";
    }
    // A full further interval with no batch passes the timer's end, whichever batch restarted it,
    // so the stale message must show.
    QTest::qWait(interval);
    EXPECT_EQ(viewer.statusText(), "Information out of date. Check connection.");
}

TEST(RTMTViewer, AnEmptyReceiverListListensToNothing) {
    // An empty list with the second argument true hides the connect button and creates no
    // extractor.
    RTMTViewer viewer(QList<int>{}, true);
    EXPECT_TRUE(viewer.connectButton()->isHidden());
    EXPECT_EQ(viewer.extractor(), nullptr);
    EXPECT_EQ(viewer.statusText(), "Waiting for connection...");
}

TEST(RTMTViewer, HoldsOnlyItsReceiversAndABoundedNumberOfFrequencies) {
    // Opened for receiver 7 only; the flood holds 3 * MAX_FREQUENCIES distinct frequencies 1, 2, 3
    // and so on, in rising order.
    RTMTViewer viewer(QList<int>{7}, false);
    QList<RTMT_DATA> flood;
    for (int k = 0; k < 3 * RTMTViewer::MAX_FREQUENCIES; ++k)
        flood.append(record(7, 1.0 + k, 1, 1));
    viewer.update(Batch{{7, flood}, {8, {record(8, 1, 1, 1)}}});
    EXPECT_EQ(viewer.series().count(8), 0u) << "a receiver the viewer was not opened for";
    const RTMT_PLOT_DATA& series = viewer.series().at(7);
    ASSERT_EQ(series.frequencies.size(), RTMTViewer::MAX_FREQUENCIES);
    // The first MAX_FREQUENCIES frequencies to arrive are kept, so the last one held is
    // MAX_FREQUENCIES itself, not the highest sent.
    EXPECT_EQ(series.frequencies.last(), double(RTMTViewer::MAX_FREQUENCIES));
    EXPECT_EQ(series.xyResistivities.size(), series.frequencies.size());
    EXPECT_EQ(series.yxResistivities.size(), series.frequencies.size());

    // The frequencies it holds still take their latest values; new ones stay out.
    viewer.update(Batch{{7, {record(7, 1, 10, 10), record(7, 1000, 1, 1)}}});
    EXPECT_EQ(series.frequencies.size(), RTMTViewer::MAX_FREQUENCIES);
    // Frequency 1 is already held, so its XY value is replaced: 0.2 / 1 * 10^2 = 20.
    EXPECT_DOUBLE_EQ(series.xyResistivities.first(), 20.0);
    EXPECT_EQ(pointCount(viewer, 0), RTMTViewer::MAX_FREQUENCIES);
}

TEST(RTMTViewer, WithoutTheReceiversAddressNothingIsListenedTo) {
    // A single receiver id with the second argument true reports that there is no address and
    // creates no extractor.
    RTMTViewer viewer(10231, true);
    EXPECT_EQ(viewer.extractor(), nullptr);
    EXPECT_EQ(viewer.statusText(), "No receiver address: nothing is listened to.");
}
