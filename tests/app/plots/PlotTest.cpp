// The plot base, its axis rects and the single plot: phase handling, selection, read-outs,
// groups, time gates, CSV and PNG export.
#include "PlotTestSupport.h"

#include "plots/SpecialCheckboxLegendItem.h"
#include "plots/VtAxisRect.h"
#include "plots/VtDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtSinglePlot.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A left-button release at `pos`, passed to plottableClicked as the click that selects a point.
QMouseEvent clickAt(QPointF pos) {
    return QMouseEvent(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// The sources hold pointers to the caller's vectors, not copies, so those vectors must live as
// long as the graphs use them. This is why the fixtures keep their data as members.
GraphDataSources sourcesOf(const QVector<double>& keys, const QVector<double>& values,
                           const QVector<double>* errors = nullptr,
                           const QVector<double>* opacities = nullptr) {
    GraphDataSources s;
    s.keys = &keys;
    s.values = &values;
    s.errors = errors;
    s.opacities = opacities;
    return s;
}

// A single plot of Index against amplitude, shown (so laid out) at its minimum size.
struct SinglePlotFixture {
    // Index on x and ohm-metre amplitude on y, with the single graph "A" at keys 10, 20 and 30.
    VtSinglePlot plot{Index, AmplitudeOhmM, true, false};
    QVector<double> keys{10, 20, 30};
    QVector<double> values{5.5, 7, 8};

    SinglePlotFixture() {
        plot.resize(500, 500);
        plot.show();
        plot.addGraph(sourcesOf(keys, values), GraphProperties(QStringLiteral("A"), GraphXY, true), false);
        plot.axisRect->axis(QCPAxis::atBottom)->setRange(0, 40);
        plot.plot->replot();
    }
    // Gives the pixel of `key` on the bottom axis at the rect's vertical centre, which is where
    // the selection tests click.
    QPointF pixelAtKey(double key) const {
        QCPAxisRect* r = plot.axisRect;
        return QPointF(r->axis(QCPAxis::atBottom)->coordToPixel(key), r->center().y());
    }
};

// An MT-style double plot with one YX pair.
struct PhaseFixture {
    // The bottom phase graph carries its own errors and opacities, so the phase tests can check
    // that both are converted or kept.
    VtDblPlot plot{nullptr, false, false, FrequencyDescending, AmplitudeOhmM, Phase};
    QVector<double> freqs{1, 10};
    QVector<double> rho{100, 200};
    QVector<double> phase{-135, 90};
    QVector<double> phaseErr{9, 4.5};
    QVector<double> opacity{0.5, 1.0};
    VtGraph* top = nullptr;
    VtGraph* bottom = nullptr;

    PhaseFixture() {
        GraphProperties yx(QStringLiteral("YX"), GraphYX, true);
        top = plot.addGraph(TopRect, sourcesOf(freqs, rho), yx);
        bottom = plot.addGraph(BottomRect, sourcesOf(freqs, phase, &phaseErr, &opacity), yx);
    }
};
} // namespace

// Looking up LinearY with operator[] inserts an entry with no values, which raises the table from
// 10 to 11 entries.
TEST(PlotDataTypesTest, TableHoldsTenEntriesAndLooksUpOthersByInserting) {
    VtSinglePlot plot(FrequencyDescending, AmplitudeOhmM, false, false);
    // The rect's constructor already looked up its two types, both with entries.
    EXPECT_EQ(plot.dataTypes.size(), 10);
    EXPECT_EQ(plot.dataTypes[FrequencyDescending].rangeStart, 1e5);
    EXPECT_EQ(plot.dataTypes[FrequencyAscending].rangeStart, 1e-6);
    EXPECT_EQ(plot.dataTypes[AmplitudeOhmM].values.size(), 24);
    EXPECT_EQ(plot.dataTypes[AmplitudeMvNt].unit, QStringLiteral("mV/nT"));
    EXPECT_EQ(plot.dataTypes[AmplitudeOhmM].unit, QString::fromUtf8("\u03A9\u00B7m"));
    EXPECT_EQ(plot.dataTypes[NoiseDensity].label, QStringLiteral("nT/sqrt(Hz)"));
    EXPECT_EQ(plot.dataTypes[SignalRatio].values, (QList<double>{1.15, 0}));
    EXPECT_EQ(plot.dataTypes[LinearY].values.size(), 0);
    EXPECT_EQ(plot.dataTypes.size(), 11);
}

TEST(AxisRectPhaseTest, UnitSwitchConvertsPointsErrorBarsRangeAndLabel) {
    PhaseFixture f;
    // Switching to radians converts the phase values and their error bars, and keeps the opacities
    // and the top rect's amplitudes. The phase range becomes ±3.5, shown after the next replot.
    f.plot.setPhaseUnit(Radians, true);
    ASSERT_EQ(f.bottom->dataCount(), 2);
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(0).value, -135 * M_PI / 180);
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(1).value, M_PI / 2);
    EXPECT_EQ(f.bottom->pointAt(0).alpha, 0.5);
    EXPECT_DOUBLE_EQ(f.bottom->errorData->at(1).errorPlus, 4.5 * M_PI / 180);
    EXPECT_DOUBLE_EQ(f.bottom->errorData->at(1).errorMinus, 4.5 * M_PI / 180);
    EXPECT_DOUBLE_EQ(f.top->pointAt(1).value, 200); // amplitudes stay
    EXPECT_EQ(f.plot.dataTypes[Phase].rangeStart, 3.5);
    EXPECT_EQ(f.plot.dataTypes[Phase].rangeEnd, -3.5);
    EXPECT_EQ(f.plot.bottomRect->axis(QCPAxis::atLeft)->label(), QStringLiteral("Phase[RAD]"));
    f.plot.plot->replot();
    EXPECT_EQ(f.plot.bottomRect->axis(QCPAxis::atLeft)->range(), QCPRange(-3.5, 3.5));

    // Switching back gives degrees again, and after a replot the range is ±200.
    f.plot.setPhaseUnit(Degrees, true);
    EXPECT_NEAR(f.bottom->pointAt(1).value, 90, 1e-12);
    EXPECT_NEAR(f.bottom->errorData->at(0).errorPlus, 9, 1e-12);
    EXPECT_EQ(f.plot.bottomRect->axis(QCPAxis::atLeft)->label(), QString::fromUtf8("Phase[\u00B0]"));
    f.plot.plot->replot();
    EXPECT_EQ(f.plot.bottomRect->axis(QCPAxis::atLeft)->range(), QCPRange(-200, 200));
}

// Overlaid phases shift the YX phases by -180 degrees; amplitudes of YX graphs are not phases.
TEST(AxisRectPhaseTest, OverlaidModeShiftsOnlyYxPhases) {
    PhaseFixture f;
    for (VtAxisRect* rect : f.plot.axisRects)
        rect->setPhaseViewMode(Overlayed);
    // Each YX phase moves 180 degrees: -135 becomes 45 and 90 becomes -90. In this mode the point
    // at alpha 0.5 is drawn at 1.0.
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(0).value, 45);
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(1).value, -90);
    EXPECT_EQ(f.bottom->pointAt(0).alpha, 1.0);
    EXPECT_DOUBLE_EQ(f.top->pointAt(0).value, 100);
    EXPECT_DOUBLE_EQ(f.top->pointAt(1).value, 200);

    // Reloading in overlaid mode shifts the fresh data again.
    f.plot.reloadData(false);
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(0).value, 45);
    for (VtAxisRect* rect : f.plot.axisRects)
        rect->setPhaseViewMode(Separate);
    EXPECT_DOUBLE_EQ(f.bottom->pointAt(0).value, -135);
    EXPECT_DOUBLE_EQ(f.top->pointAt(0).value, 100);
}

TEST(AxisRectSelectionTest, ClickBetweenKeysSelectsByAxisDirection) {
    struct Case {
        bool reversed;
        double expected;
    } cases[] = {{false, 20}, {true, 10}};
    for (const Case& c : cases) {
        SinglePlotFixture f;
        f.plot.axisRect->axis(QCPAxis::atBottom)->setRangeReversed(c.reversed);
        f.plot.plot->replot();
        QSignalSpy selected(&f.plot, &VtPlot::newPointSelected);
        // A click at key 12 falls between keys 10 and 20. With a normal axis it selects 20, the
        // next key up; with a reversed axis it selects 10. The selection signal fires once with
        // that key.
        QMouseEvent click = clickAt(f.pixelAtKey(12));
        f.plot.plottableClicked(f.plot.axisRect->graphs.first(), 0, &click);
        EXPECT_EQ(f.plot.getSelectedX(), c.expected) << c.reversed;
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.first().first().toDouble(), c.expected);
        EXPECT_TRUE(f.plot.pointLabel->visible());
    }
}

TEST(AxisRectSelectionTest, ReadOutShowsTheSelectedPointWithUnits) {
    SinglePlotFixture f;
    // 15 selects key 20, the first key at or above it, and the read-out shows both values, the
    // amplitude with its unit.
    ASSERT_TRUE(f.plot.selectPointOnX(15));
    EXPECT_EQ(f.plot.pointLabel->text(), QString::fromUtf8("Index: 20 \nAmplitude: 7 \u03A9\u00B7m"));
    f.plot.setShowUnits(0, false, YAxis);
    EXPECT_EQ(f.plot.axisRect->getSelectionLabelText(YAxis), QStringLiteral("Amplitude: 7 "));
    EXPECT_FALSE(f.plot.selectPointOnX(31)); // no key at or above 31
}

TEST(AxisRectSelectionTest, ArrowKeysMoveTheSelectionInTheirOwnDirection) {
    struct Case {
        AxisOrder order;
        double afterRight, afterLeft;
    } cases[] = {{Ascending, 30, 20}, {Descending, 10, 20}};
    for (const Case& c : cases) {
        SinglePlotFixture f;
        // Ascending order moves Right to the larger key (20 to 30), and descending order moves it
        // to the smaller key (20 to 10). Left then returns to 20. The window must be active for
        // the key clicks to reach the plot.
        f.plot.enableRightLeftShortcutKeys(c.order);
        f.plot.show();
        QApplication::setActiveWindow(&f.plot);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.plot));
        ASSERT_TRUE(f.plot.selectPointOnX(20));
        QTest::keyClick(f.plot.plot, Qt::Key_Right);
        EXPECT_EQ(f.plot.getSelectedX(), c.afterRight) << c.order;
        QTest::keyClick(f.plot.plot, Qt::Key_Left);
        EXPECT_EQ(f.plot.getSelectedX(), c.afterLeft) << c.order;
    }
}

TEST(AxisRectSelectionTest, ShortReleaseOnEmptyAreaClearsTheSelectionADragDoesNot) {
    SinglePlotFixture f;
    VtAxisRect* rect = f.plot.axisRect;
    ASSERT_TRUE(rect->selectGraphByIdx(0));
    QSignalSpy cleared(rect, &VtAxisRect::selectionCleared);
    const QPoint empty =
        QPointF(rect->axis(QCPAxis::atBottom)->coordToPixel(35), rect->axis(QCPAxis::atLeft)->coordToPixel(1))
            .toPoint();
    // A release 3 pixels from the press counts as a drag and keeps the selection. A 1-pixel
    // release counts as a click on empty space: it clears the selection and emits selectionCleared
    // once.
    rect->checkForSelection(empty, empty + QPoint(3, 0));
    EXPECT_EQ(rect->selectedGraph, rect->graphs.first());
    rect->checkForSelection(empty, empty + QPoint(1, 0));
    EXPECT_EQ(rect->selectedGraph, nullptr);
    EXPECT_EQ(cleared.count(), 1);

    MessageCapture capture;
    // Index 5 is past the rect's single graph, so the selection fails with a message.
    EXPECT_FALSE(rect->selectGraphByIdx(5));
    EXPECT_TRUE(capture.contains("Attempting to select a graph with an out of bound index"));
}

TEST(AxisRectTest, LockedRangesComeBackAtTheNextReplot) {
    SinglePlotFixture f;
    QCPAxis* x = f.plot.axisRect->axis(QCPAxis::atBottom);
    // While the range is locked, a range set by hand is undone at the next replot, back to 0 to
    // 40. Once unlocked, the new range stays.
    f.plot.lockPlotRange(true);
    x->setRange(100, 200);
    f.plot.plot->replot();
    EXPECT_EQ(x->range(), QCPRange(0, 40));
    f.plot.lockPlotRange(false);
    x->setRange(100, 200);
    f.plot.plot->replot();
    EXPECT_EQ(x->range(), QCPRange(100, 200));
}

TEST(AxisRectTest, LegendFollowsPositionAndGraphsComeAndGo) {
    SinglePlotFixture f;
    VtAxisRect* rect = f.plot.axisRect;
    f.plot.setLegendPosition(BottomLeft);
    EXPECT_TRUE(rect->legend->visible());
    EXPECT_EQ(rect->insetLayout()->insetAlignment(0), Qt::AlignLeft | Qt::AlignBottom);
    // Position 7 hides the legend. Graphs added later still get legend items but do not make it
    // visible.
    f.plot.setLegendPosition(7);
    EXPECT_FALSE(rect->legend->visible());
    f.plot.addGraph(sourcesOf(f.keys, f.values), GraphProperties(QStringLiteral("B"), GraphYX, true), false);
    EXPECT_FALSE(rect->legend->visible());
    EXPECT_EQ(rect->legend->itemCount(), 2);

    ASSERT_TRUE(rect->removeGraph(rect->graphs.last()));
    EXPECT_EQ(rect->legend->itemCount(), 1);
    EXPECT_TRUE(rect->axis(QCPAxis::atBottom)->tickLabels());
    const int plottables = f.plot.plot->plottableCount();
    ASSERT_TRUE(rect->removeGraph(rect->graphs.first()));
    EXPECT_EQ(rect->legend->itemCount(), 0);
    // Tick labels stay on while a graph is left and are turned off once the rect has none.
    EXPECT_FALSE(rect->axis(QCPAxis::atBottom)->tickLabels());
    // Each graph brings an error-bars plottable, so removing one graph removes two plottables.
    EXPECT_EQ(f.plot.plot->plottableCount(), plottables - 2); // the graph and its error bars

    MessageCapture capture;
    // Empty values mean there is nothing to draw: addGraph returns null and logs a message.
    EXPECT_EQ(rect->addGraph(sourcesOf(f.keys, QVector<double>()), GraphProperties("C", GraphXY, true)),
              nullptr);
    EXPECT_TRUE(capture.contains("No data provided to axis rect"));
}

TEST(PlotBaseTest, GroupKeysAreNeverReusedAndBadKeysAreReported) {
    SinglePlotFixture f;
    EXPECT_EQ(f.plot.addGroup("a", QCPScatterStyle(), 0), 0);
    EXPECT_EQ(f.plot.addGroup("b", QCPScatterStyle(), 0), 1);
    f.plot.removeGroup(0);
    // Group keys keep counting up: after key 0 is removed the next group gets 2, not 0.
    EXPECT_EQ(f.plot.addGroup("c", QCPScatterStyle(), 0), 2);

    MessageCapture capture;
    f.plot.selectGroup(0);
    EXPECT_TRUE(capture.contains("passed when selecting a group"));
    f.plot.removeGroup(1);
    f.plot.removeGroup(2);
    ASSERT_TRUE(f.plot.hasData());
    f.plot.removeGroup(7);
    // Once its groups are removed, asking to remove key 7 reports that there are no groups.
    EXPECT_TRUE(capture.contains("when there are no groups"));
    EXPECT_FALSE(f.plot.hasData());
}

TEST(PlotBaseTest, GroupRenameKeepsTheGroupName) {
    SinglePlotFixture f;
    const int idx = f.plot.addGroup("site 1", QCPScatterStyle(), 0);
    ASSERT_TRUE(
        f.plot.addGraphToGroup(idx, sourcesOf(f.keys, f.values), GraphProperties("XY", GraphXY, true)));
    // Renaming changes the names of the group's graphs, while the group keeps the name it was
    // added with.
    f.plot.setGroupName(idx, "renamed");
    EXPECT_EQ(f.plot.groups[idx]->graphs.first()->name(), QStringLiteral("renamed"));
    EXPECT_EQ(f.plot.groups[idx]->name, QStringLiteral("site 1"));
}

// Sites added while the no-data label shows are marked in the legend as lacking metadata.
TEST(SinglePlotTest, MissingMetadataWarnings) {
    SinglePlotFixture f;
    f.plot.clearGraphs();
    f.plot.setNoDataWarningText(QStringLiteral("Missing loop size\n"));
    f.plot.setNoDataWarningVisible(true);
    for (const char* site : {"s1", "s2"}) {
        const int idx = f.plot.addGroup(site, QCPScatterStyle(), 0);
        ASSERT_TRUE(
            f.plot.addGraphToGroup(idx, sourcesOf(f.keys, f.values), GraphProperties("", GraphXY, true)));
    }
    // Each site added while the no-data warning shows gets a warning legend item, and the label's
    // text becomes the missing-metadata message.
    EXPECT_EQ(f.plot.getWarningLegendItemsCount(), 2);
    EXPECT_EQ(f.plot.noDataLabel->text(), QStringLiteral("Selected sites are missing metadata"));
    EXPECT_TRUE(f.plot.noDataLabel->visible());

    MessageCapture capture;
    EXPECT_FALSE(f.plot.addGraphToGroup(-1, sourcesOf(f.keys, f.values), GraphProperties("", GraphXY, true)));
    EXPECT_FALSE(f.plot.addGraphToGroup(9, sourcesOf(f.keys, f.values), GraphProperties("", GraphXY, true)));
    // Index -1 and index 9, past the last group, are both refused with the same message.
    EXPECT_EQ(capture.messages.count("Trying to add an invalid graph to a group"), 2);
}

// A short graph leaves its fields empty past its end; time keys after 2038 stay whole.
TEST(SinglePlotTest, CsvMatchesTheFixtureByteForByte) {
    VtSinglePlot plot(DateTimeLocal, AmplitudeOhmM, true, false);
    plot.setAxisLabel(XAxis, QStringLiteral("Time"), QStringLiteral("s"));
    plot.addCSVHeader(QStringLiteral("Gain"), 0.000123456789);
    plot.addCSVHeader(QStringLiteral("Count"), 3);
    const QVector<double> keys{2200000100.0, 1600000000.7, 2200000000.2};
    const QVector<double> a{2, 12.5, 1};
    const QVector<double> shortKeys{1, 2};
    const QVector<double> b{3, 4};
    ASSERT_TRUE(
        plot.addGraph(sourcesOf(keys, a), GraphProperties(QStringLiteral("A"), GraphXY, true), false));
    ASSERT_TRUE(plot.addGraph(sourcesOf(shortKeys, b), GraphProperties(QString(), GraphYX, true), false));

    // Header values keep six significant digits (0.000123456789 becomes 0.000123457). Each column
    // name carries its unit, plus the graph name in brackets when the name is not empty. Rows
    // follow the first graph's keys in ascending order and are written as whole numbers:
    // 1600000000.7 becomes 1600000000. 2200000000 is above the largest 32-bit signed integer,
    // 2147483647. The second graph fills rows by position, so its two values take the first two
    // rows and the third field is empty.
    const QByteArray expected =
        QByteArray("Gain;0.000123457\n"
                   "Count;3\n"
                   "Time [s];Amplitude [\xCE\xA9\xC2\xB7m](A);Amplitude [\xCE\xA9\xC2\xB7m]\n"
                   "1600000000;12.5000000000000000;3.0000000000000000\n"
                   "2200000000;1.0000000000000000;4.0000000000000000\n"
                   "2200000100;2.0000000000000000;\n");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.csv"));
    ASSERT_TRUE(plot.writeCsvFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    // A path in a directory that does not exist cannot be written, and the call returns false.
    EXPECT_FALSE(plot.writeCsvFile(dir.filePath(QStringLiteral("missing/stats.csv"))));
}

TEST(PlotExportTest, PngIs1920By1080WhateverTheWidgetSizeAndFailuresAreReported) {
    SinglePlotFixture f;
    f.plot.resize(300, 200);
    f.plot.show();
    // The plot does not shrink below its 500 × 500 minimum, so the smaller window cuts it off.
    EXPECT_EQ(f.plot.plot->size(), QSize(500, 500)); // laid out at the minimum size, cut off
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    ASSERT_TRUE(f.plot.savePngFile(path));
    // The exported image is 1920 × 1080 whatever size the widget has.
    EXPECT_EQ(QImageReader(path).size(), QSize(1920, 1080));
    EXPECT_FALSE(f.plot.savePngFile(dir.filePath(QStringLiteral("missing/plot.png"))));
}

TEST(PlotExportTest, ProposedPngNameComesFromTheTitle) {
    VtSinglePlot untitled(Index, LinearY, false, false);
    // With no title the name is "Plot PNG.png". A titled plot whose title is still empty gives
    // just ".png", and "/" in a title becomes "_".
    EXPECT_EQ(untitled.proposedPngName(), QStringLiteral("Plot PNG.png"));
    VtSinglePlot titled(Index, LinearY, true, false);
    EXPECT_EQ(titled.proposedPngName(), QStringLiteral(".png"));
    titled.setTitle(QStringLiteral("H1/H2"));
    EXPECT_EQ(titled.proposedPngName(), QStringLiteral("H1_H2.png"));
}

TEST(TimeGateTest, GatesStandAboveTheCurveAndToggleTogether) {
    VtSinglePlot plot(LinearX, LinearY, false, false);
    const QVector<double> keys{0, 1, 2, 3};
    const QVector<double> values{-10, 0, 10, 5};
    // The gates at 1, 9 and -1 each take the curve's value at their time. Time 9 lies past the
    // last key and takes the last value, 5; time -1 lies before the first key and takes the first
    // value, -10. Each line runs from value + 1 to value + 3.
    plot.addTimeGates({1.0, 9.0, -1.0}, &keys, &values);
    ASSERT_EQ(plot.timeGateItems.size(), 3);
    auto* atZero = static_cast<QCPItemLine*>(plot.timeGateItems.at(0));
    EXPECT_DOUBLE_EQ(atZero->start->value(), 1);
    EXPECT_DOUBLE_EQ(atZero->end->value(), 3);
    EXPECT_DOUBLE_EQ(static_cast<QCPItemLine*>(plot.timeGateItems.at(1))->end->value(), 5 + 3); // last value
    EXPECT_DOUBLE_EQ(static_cast<QCPItemLine*>(plot.timeGateItems.at(2))->end->value(),
                     -10 + 3); // first value
    // timeGateTop is the highest line end, 5 + 3 = 8.
    EXPECT_DOUBLE_EQ(plot.timeGateTop, 8);
    EXPECT_EQ(plot.axisRects.first()->axis(QCPAxis::atLeft)->range(), QCPRange(-10, 12));

    // A click on the gate legend entry hides every gate line and removes the gate graph's line; a
    // second click shows the lines again.
    plot.legendClicked(plot.plot->legend, plot.timeGateLegendItem, nullptr);
    EXPECT_FALSE(atZero->visible());
    EXPECT_EQ(plot.timeGateGraph->lineStyle(), QCPGraph::lsNone);
    plot.legendClicked(plot.plot->legend, plot.timeGateLegendItem, nullptr);
    EXPECT_TRUE(atZero->visible());

    const int items = plot.plot->itemCount();
    plot.removeTimeGates();
    // Removing the gates deletes the three line items, resets the top to 0 and clears the legend
    // entry.
    EXPECT_EQ(plot.plot->itemCount(), items - 3);
    EXPECT_EQ(plot.timeGateTop, 0);
    EXPECT_EQ(plot.timeGateLegendItem, nullptr);
}

TEST(LegendItemTest, CheckBoxEntryStartsOnReportsTogglesAndSizesItself) {
    VtSinglePlot plot(LinearX, LinearY, false, false);
    auto* item = new SpecialCheckboxLegendItem(plot.plot->legend);
    item->text = QStringLiteral("Time Gates");
    plot.plot->legend->addItem(item);
    EXPECT_TRUE(item->checked);

    QSignalSpy toggled(item, &SpecialCheckboxLegendItem::checkboxToggled);
    // The toggle is reported even though no graph is linked to the entry.
    item->setChecked(false); // no linked graph: still reported
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());

    // Sample 20 + box 16 + two gaps of 6 + 4; with a 13-pixel font the 20-pixel sample is the
    // tallest part.
    const QFont appFont = QApplication::font();
    QFont small = appFont;
    small.setPixelSize(13);
    QApplication::setFont(small);
    const QFontMetrics metrics(QApplication::font());
    EXPECT_LE(metrics.height(), 20);
    const QCPLayoutElement* element = item;
    // The width is the text plus 52 pixels: 20 + 16 + 6 + 6 + 4. The height is 24 because the
    // 20-pixel sample is taller than the 13-pixel font. A hidden item asks for no space.
    EXPECT_EQ(element->minimumOuterSizeHint(), QSize(metrics.horizontalAdvance(item->text) + 52, 24));
    item->setVisible(false);
    EXPECT_EQ(element->minimumOuterSizeHint(), QSize(0, 0));
    // The application font is shared by all tests, so the original is put back at the end.
    QApplication::setFont(appFont);
}
