// Stacked curves with their check-box legend and the time gates marked on the curve.
#include "plots/VtMultiStackedAvgPlot.h"
#include "plots/SpecialCheckboxLegendItem.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {
// Builds a left-button press at (1, 1). The position does not matter in these tests because
// legendClicked is handed the legend item directly.
QMouseEvent click() {
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
}

// One stacked-waveform plot plus a three-point curve, 10 to 40 over x = 1..3, for the gates to sit
// on. x and y stay in the fixture because addTimeGates receives them by pointer.
struct Waveform {
    VtMultiStackedAvgPlot plot{"Waveform Bz 4Hz",       "Time [s]",
                               "Stacked Voltage [V]",   QCPAxis::stLinear,
                               PlotTypeStackedWaveform, "4Hz Bz All Stacks"};
    QVector<double> x{1.0, 2.0, 3.0};
    QVector<double> y{10.0, 20.0, 40.0};
};
} // namespace

TEST(VtMultiStackedAvgPlotTest, GatesSitOnTheInterpolatedCurve) {
    Waveform w;
    // The first curve is filled before any gates are added, so its legend entry comes first and
    // the gate entry later becomes the last one.
    w.plot.populateData({10.0, 20.0, 40.0}, w.x);
    const std::vector<double> gates{0.5, 1.25, 2.5, 5.0};
    w.plot.addTimeGates(gates, &w.x, &w.y);

    // Before the first x the first value, after the last x the last one, linear between.
    const double expected[] = {10.0, 12.5, 30.0, 40.0};
    // 40 - 10, the height of the curve; the gate lines are offset by fractions of it.
    const double span = 30.0;
    ASSERT_EQ(w.plot.gateLines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(gates[i]);
        QCPItemLine* line = w.plot.gateLines[i];
        EXPECT_DOUBLE_EQ(line->start->coords().x(), gates[i]);
        // Each line runs from 5% to 15% of the span above the curve. For the gate at 1.25 the
        // curve value is 10 + 0.25 * (20 - 10) = 12.5, so the line goes from 14.0 to 17.0.
        EXPECT_DOUBLE_EQ(line->start->coords().y(), expected[i] + 0.05 * span);
        EXPECT_DOUBLE_EQ(line->end->coords().y(), expected[i] + 0.15 * span);
        EXPECT_EQ(line->layer()->name(), "overlay");
    }
    // The "Time Gates" entry is appended after the curve's entry, so it is the last item.
    SpecialCheckboxLegendItem* gateItem = w.plot.curveItems.last();
    EXPECT_EQ(gateItem->text, "Time Gates");
    ASSERT_NE(gateItem->graph, nullptr);
    EXPECT_EQ(gateItem->graph->data()->size(), 4);
    // Each marker sits at the top end of its line: 12.5 + 4.5 = 17.0 for the second gate.
    EXPECT_DOUBLE_EQ(gateItem->graph->data()->at(1)->value, 12.5 + 0.15 * span);
    // The lower bound stays at the curve minimum, and the upper bound grows by 12% of the span: 40
    // + 3.6.
    EXPECT_EQ(w.plot.panel->yAxis->range(), QCPRange(10.0, 40.0 + 0.12 * span));
}

TEST(VtMultiStackedAvgPlotTest, LegendCheckBoxHidesLinesAndMarkers) {
    Waveform w;
    w.plot.populateData({10.0, 20.0, 40.0}, w.x);
    w.plot.addTimeGates({1.5, 2.5}, &w.x, &w.y);
    SpecialCheckboxLegendItem* gates = w.plot.curveItems.last();
    QMouseEvent event = click();

    // The first click unchecks the gate entry and hides everything that belongs to it: the marker
    // graph's line and discs, and every gate line.
    w.plot.legendClicked(w.plot.panel->legend, gates, &event);
    EXPECT_FALSE(gates->checked);
    EXPECT_EQ(gates->graph->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(gates->graph->scatterStyle().shape(), QCPScatterStyle::ssNone);
    for (QCPItemLine* line : w.plot.gateLines)
        EXPECT_FALSE(line->visible());

    // A second click toggles the entry back and restores line style, disc markers and the gate
    // lines.
    w.plot.legendClicked(w.plot.panel->legend, gates, &event);
    EXPECT_TRUE(gates->checked);
    EXPECT_EQ(gates->graph->lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(gates->graph->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    for (QCPItemLine* line : w.plot.gateLines)
        EXPECT_TRUE(line->visible());

    // The curve's own entry hides its curve and leaves the gates alone.
    SpecialCheckboxLegendItem* curve = w.plot.curveItems.first();
    w.plot.legendClicked(w.plot.panel->legend, curve, &event);
    EXPECT_EQ(curve->graph->lineStyle(), QCPGraph::lsNone);
    EXPECT_TRUE(w.plot.gateLines.first()->visible());

    // A click beside every entry changes nothing.
    w.plot.legendClicked(w.plot.panel->legend, nullptr, &event);
    EXPECT_EQ(curve->graph->lineStyle(), QCPGraph::lsNone);
    EXPECT_TRUE(gates->checked);
}

TEST(VtMultiStackedAvgPlotTest, PopulateReplacesTheLastCurve) {
    Waveform w;
    // A flat curve still gets a non-empty range, one unit either side of its value: 2 gives (1,
    // 3).
    w.plot.populateData({2.0, 2.0, 2.0}, w.x);
    EXPECT_EQ(w.plot.yRange, QCPRange(1.0, 3.0));
    // After this call the edited curve is the last legend item, so it is the curve that the next
    // populateData call acts on.
    w.plot.addToGraphs({1.0, 2.0, 3.0}, w.x, "4Hz Bz Edited", Qt::blue);
    ASSERT_EQ(w.plot.curveItems.size(), 2);

    // Only the last curve is refilled; the first keeps its value of 2 at index 2.
    w.plot.populateData({5.0, 6.0, 7.0}, w.x);
    EXPECT_EQ(w.plot.curveItems.last()->graph->data()->at(2)->value, 7.0);
    EXPECT_EQ(w.plot.curveItems.first()->graph->data()->at(2)->value, 2.0);

    // Empty data hides the last curve's entry rather than removing it, and the earlier curve stays
    // shown.
    w.plot.populateData({}, {});
    EXPECT_FALSE(w.plot.curveItems.last()->visible());
    EXPECT_TRUE(w.plot.curveItems.first()->visible());
    // New data on the same curve makes its entry visible again.
    w.plot.populateData({1.0, 1.5, 2.0}, w.x);
    EXPECT_TRUE(w.plot.curveItems.last()->visible());
}
