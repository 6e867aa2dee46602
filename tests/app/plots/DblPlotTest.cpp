// Double plots: the shared x axis, graph pairs and groups, the MT output modes and the
// calibration plot.
#include "PlotTestSupport.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCalPlot.h"
#include "plots/VtDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"

#include <QSignalSpy>
#include <limits>

namespace {
// Frequencies run downwards, 100, 10, 1, and every impedance, resistivity and phase series is 1,
// 2, 3, so graphs differ only by component.
SiteGraphData makeSite(bool blankTipper = false) {
    SiteGraphData d;
    d.frequencies = {100, 10, 1};
    const QVector<double> three{1, 2, 3};
    for (QVector<double>* s :
         {&d.rhoXX,      &d.rhoXY,      &d.rhoYX,      &d.rhoYY,      &d.rhoErrXX, &d.rhoErrXY,
          &d.rhoErrYX,   &d.rhoErrYY,   &d.phaseXX,    &d.phaseXY,    &d.phaseYX,  &d.phaseYY,
          &d.phaseErrXX, &d.phaseErrXY, &d.phaseErrYX, &d.phaseErrYY, &d.impXX,    &d.impXY,
          &d.impYX,      &d.impYY,      &d.impErrXX,   &d.impErrXY,   &d.impErrYX, &d.impErrYY})
        *s = three;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A blanked site gets NaN in all six tipper series and the blanked flag set.
    const QVector<double> tipper = blankTipper ? QVector<double>(3, nan) : three;
    for (QVector<double>* s : {&d.tzxMag, &d.tzxPhase, &d.tzyMag, &d.tzyPhase, &d.tipperMag, &d.tipperPhase})
        *s = tipper;
    d.tipperBlanked = blankTipper;
    return d;
}

// Names come in the order the rect holds its graphs, so the expectations also check the order of
// adding.
QStringList namesOf(const VtAxisRect* rect) {
    QStringList names;
    for (const VtGraph* g : rect->graphs)
        names.append(g->properties.name);
    return names;
}

struct MtPlot {
    // The third constructor flag is false here, so the rects start at layout row 0, as the row
    // test below checks.
    VtDblPlot plot{nullptr, false, false, FrequencyDescending, AmplitudeOhmM, Phase};
};
} // namespace

TEST(MtDblPlotTest, OutputModesChooseComponentsAndTopLabel) {
    // The label is built from UTF-8 escapes for the ohm sign and middle dot, so the comparison
    // does not depend on the source file's encoding.
    const QString ohm = QString::fromUtf8("Amplitude [\u03A9\u00B7m]");
    struct Case {
        OutputMode mode;
        bool xxyy;
        QStringList names;
        QString label;
        bool errorBars;
    } cases[] = {
        {OutputResistivity, false, {"XY", "YX"}, ohm, true},
        {OutputResistivity, true, {"XY", "YX", "XX", "YY"}, ohm, true},
        {OutputImpedance, true, {"XY", "YX", "XX", "YY"}, "Amplitude", true},
        {OutputTipper, true, {"Tzx", "Tzy", "Tmag/phase"}, "Magnitude", false},
        {OutputMode(3), true, {}, "Amplitude", false},
    };
    // OutputMode(3) lies past the named modes: the call still succeeds but adds no graphs, and the
    // top label falls back to "Amplitude".
    for (const Case& c : cases) {
        MtPlot f;
        SiteGraphData site = makeSite();
        EXPECT_TRUE(
            f.plot.addMultiDblGraphs(site, c.mode, QCPScatterStyle(QCPScatterStyle::ssDisc, 6), c.xxyy));
        EXPECT_EQ(namesOf(f.plot.topRect), c.names) << c.mode;
        EXPECT_EQ(namesOf(f.plot.bottomRect), c.names) << c.mode;
        EXPECT_EQ(f.plot.topRect->axis(QCPAxis::atLeft)->label(), c.label) << c.mode;
        if (!c.names.isEmpty()) {
            const VtGraph* first = f.plot.topRect->graphs.first();
            // Error bars are judged by whether errorData holds anything; tipper graphs are
            // expected to have none.
            EXPECT_EQ(!first->errorData->isEmpty(), c.errorBars) << c.mode;
            EXPECT_EQ(first->pen().color(), QColor(Qt::red)) << c.mode;
        }
    }
}

// A site without tipper gets its three tipper pairs (all NaN) but no legend entry.
TEST(MtDblPlotTest, BlankTipperSiteInAGroupHasNoLegendEntry) {
    MtPlot f;
    SiteGraphData site = makeSite(true);
    const int idx = f.plot.addGroup(QStringLiteral("site"), QCPScatterStyle(), 0);
    ASSERT_TRUE(f.plot.addMultiDblGraphsToGroup(site, idx, true, OutputTipper, QCPScatterStyle(), false));
    // Three tipper components, each a top and a bottom graph, make six.
    EXPECT_EQ(f.plot.groups[idx]->graphs.size(), 6);
    // The total tipper keeps its entry request but the group already has a top graph by then.
    EXPECT_EQ(f.plot.topRect->legend->itemCount(), 0);
    // The group's first top graph carries the group name, which is what the legend entry shows.
    EXPECT_EQ(f.plot.topRect->graphs.first()->name(), QStringLiteral("site"));
}

TEST(MtDblPlotTest, GroupPairWithARefusedHalfLeavesTheGroupAsItWas) {
    MtPlot f;
    SiteGraphData site = makeSite();
    const int idx = f.plot.addGroup(QStringLiteral("site"), QCPScatterStyle(), 0);
    ASSERT_TRUE(
        f.plot.addMultiDblGraphsToGroup(site, idx, false, OutputResistivity, QCPScatterStyle(), false));
    // The XY and YX pairs, each a top and a bottom graph, make four.
    ASSERT_EQ(f.plot.groups[idx]->graphs.size(), 4);
    EXPECT_EQ(f.plot.topRect->legend->itemCount(), 1); // one entry per group

    const QVector<double> empty;
    // A pair whose bottom values are empty, so the bottom half is refused.
    DblGraphDataSources pair;
    pair.topSources = {&site.frequencies, &site.rhoXY, nullptr, nullptr};
    pair.bottomSources = {&site.frequencies, &empty, nullptr, nullptr};
    MessageCapture capture;
    EXPECT_FALSE(f.plot.addDblGraphToGroup(idx, pair, GraphProperties("XY", GraphXY, true)));
    // The group and the top rect keep their counts, so the accepted top half of the refused pair
    // is not left behind.
    EXPECT_EQ(f.plot.groups[idx]->graphs.size(), 4);
    EXPECT_EQ(f.plot.topRect->graphs.size(), 2);
    EXPECT_TRUE(capture.contains("No data provided to plot"));
    // Index 5 is past the only group, index 0.
    EXPECT_FALSE(f.plot.addDblGraphToGroup(5, pair, GraphProperties("XY", GraphXY, true)));
    EXPECT_TRUE(capture.contains("passed when adding a Dbl Graph to a group"));
}

TEST(MtDblPlotTest, OverlayLegendListsEachComponentOnceFirstSelected) {
    MtPlot f;
    // Overlaying is switched on before the group is added.
    f.plot.enableOverlaying(true);
    SiteGraphData site = makeSite();
    const int idx = f.plot.addGroup(QStringLiteral("site"), QCPScatterStyle(), 0);
    ASSERT_TRUE(
        f.plot.addMultiDblGraphsToGroup(site, idx, true, OutputResistivity, QCPScatterStyle(), false));
    f.plot.selectGroup(idx);
    // The group holds only the XY and YX pairs, as in the refused-pair test, so the overlay legend
    // has two entries.
    ASSERT_EQ(f.plot.overlayLegend->itemCount(), 2);
    EXPECT_TRUE(f.plot.overlayLegend->item(0)->selected());
    EXPECT_FALSE(f.plot.overlayLegend->item(1)->selected());
    EXPECT_EQ(f.plot.topRect->selectedGraph->properties.name, QStringLiteral("YX"));
    EXPECT_EQ(f.plot.bottomRect->selectedGraph->properties.name, QStringLiteral("YX"));
}

// The overlay legend (XY, YX of the chosen site) and the rect's legend of the sites never cover
// each other nor the curves, on a narrow plot with a long site name too.
TEST(MtDblPlotTest, OverlayLegendStandsClearOfTheSiteLegendAndTheCurves) {
    MtPlot f;
    f.plot.enableOverlaying(true);
    SiteGraphData site = makeSite();
    // A long group name makes the site legend wide enough to compete for space with the overlay
    // legend.
    const int idx = f.plot.addGroup(QStringLiteral("MT01 remote reference - a long workbench name"),
                                    QCPScatterStyle(), 0);
    ASSERT_TRUE(f.plot.addMultiDblGraphsToGroup(site, idx, true, OutputResistivity, QCPScatterStyle(), false));
    f.plot.setGroupIdxHighlighted(idx, true);
    // Showing the plot gives the layout real geometry, so the legend rects read after the replot
    // are true pixel positions.
    f.plot.show();
    for (int width : {520, 800}) {
        f.plot.resize(width, 520);
        // Replotting after each resize lays out the legends again before their rects are compared.
        f.plot.plot->replot();
        ASSERT_GT(f.plot.overlayLegend->itemCount(), 0);
        ASSERT_TRUE(f.plot.topRect->legend->visible());
        const QRect overlay = f.plot.overlayLegend->outerRect();
        EXPECT_FALSE(overlay.intersects(f.plot.topRect->legend->outerRect())) << width;
        EXPECT_FALSE(overlay.intersects(f.plot.topRect->rect())) << width;
    }
}

// Full view leaves every point off the frame, also points exactly on a decade (100 ohm-m, 1 Hz)
// or on a round linear value, and fits the phase to the curves instead of the whole circle.
TEST(DblPlotTest, FullViewKeepsDataOnRoundValuesOffTheFrame) {
    MtPlot f;
    // A sized, shown plot gives the axes pixel extents, which coordToPixel needs.
    f.plot.resize(600, 500);
    f.plot.show();
    QVector<double> freqs{1000, 100, 10, 1};
    QVector<double> rho{100, 300, 1000, 100};
    QVector<double> phase{0, 45, 90, 45};
    GraphProperties xy(QStringLiteral("XY"), GraphXY, true);
    f.plot.addGraph(TopRect, {&freqs, &rho, nullptr, nullptr}, xy);
    f.plot.addGraph(BottomRect, {&freqs, &phase, nullptr, nullptr}, xy);
    f.plot.zoomToFullView();
    f.plot.plot->replot();

    // A point must lie at least 3 px inside the frame on every side; the first point that does not
    // ends the check with its coordinates.
    const auto inside = [](const VtAxisRect* rect, const QVector<double>& keys, const QVector<double>& values) {
        const QRect frame = rect->rect();
        for (int i = 0; i < keys.size(); ++i) {
            const double x = rect->axis(QCPAxis::atBottom)->coordToPixel(keys.at(i));
            const double y = rect->axis(QCPAxis::atLeft)->coordToPixel(values.at(i));
            if (x < frame.left() + 3 || x > frame.right() - 3 || y < frame.top() + 3 || y > frame.bottom() - 3)
                return ::testing::AssertionFailure() << keys.at(i) << ", " << values.at(i) << " at " << x << ", "
                                                     << y << " on or outside " << frame.left() << ".."
                                                     << frame.right() << " x " << frame.top() << ".."
                                                     << frame.bottom();
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(inside(f.plot.topRect, freqs, rho));
    EXPECT_TRUE(inside(f.plot.bottomRect, freqs, phase));
    // 0..90 degrees fill most of the rect's height, not a quarter of a -200..200 strip (the ends
    // stand on ticks, 30 degrees apart at this height).
    EXPECT_LE(f.plot.bottomRect->axis(QCPAxis::atLeft)->range().size(), 150);

    // Overlaid, the YX phases move by -180 degrees and the axis follows them.
    GraphProperties yx(QStringLiteral("YX"), GraphYX, true);
    // The YX phase reuses the same phase data as XY, so only the overlay mode separates the two
    // curves.
    VtGraph* yxPhase = f.plot.addGraph(BottomRect, {&freqs, &phase, nullptr, nullptr}, yx);
    f.plot.zoomToFullView();
    // Full view is taken before switching to overlay, so after the replot the axis has to follow
    // the shifted YX values.
    f.plot.bottomRect->setPhaseViewMode(Overlayed);
    f.plot.plot->replot();
    QVector<double> shifted;
    for (int i = 0; i < yxPhase->dataCount(); ++i)
        shifted.append(yxPhase->pointAt(i).value);
    QVector<double> keys;
    for (int i = 0; i < yxPhase->dataCount(); ++i)
        keys.append(yxPhase->pointAt(i).key);
    EXPECT_TRUE(inside(f.plot.bottomRect, keys, shifted));
}

// A flat curve is drawn flat: a phase from 45.000 to 45.017 degrees gets a few degrees and a
// flat resistivity decades, each axis labelled at both ends.
TEST(DblPlotTest, FullViewOfFlatCurvesKeepsALeastSpanLabelledAtBothEnds) {
    MtPlot f;
    f.plot.resize(600, 500);
    f.plot.show();
    QVector<double> freqs{1000, 100, 10, 1};
    QVector<double> rho{100, 100.01, 100.02, 100};
    QVector<double> phase{45.0, 45.017, 45.01, 45.002};
    GraphProperties xy(QStringLiteral("XY"), GraphXY, true);
    f.plot.addGraph(TopRect, {&freqs, &rho, nullptr, nullptr}, xy);
    f.plot.addGraph(BottomRect, {&freqs, &phase, nullptr, nullptr}, xy);
    f.plot.zoomToFullView();
    f.plot.plot->replot();
    f.plot.plot->replot();

    struct Axis {
        const char* what;
        QCPAxis* axis;
        double leastSpan; // decades on the logarithmic axis
    } axes[] = {{"phase", f.plot.bottomRect->axis(QCPAxis::atLeft), 5.0},
                {"resistivity", f.plot.topRect->axis(QCPAxis::atLeft), 1.0}};
    for (const Axis& a : axes) {
        const bool log = a.axis->scaleType() == QCPAxis::stLogarithmic;
        // On a logarithmic axis spans and tick positions are compared as log10, so the resistivity
        // least span of 1.0 means one decade.
        const auto at = [log](double v) { return log ? std::log10(v) : v; };
        const QCPRange r = a.axis->range();
        EXPECT_GE(at(r.upper) - at(r.lower), a.leastSpan) << a.what;
        const QVector<double> ticks = a.axis->tickVector();
        ASSERT_GE(ticks.size(), 2) << a.what;
        // The first and last ticks must sit on the range ends, so both ends carry a label.
        EXPECT_NEAR(at(ticks.first()), at(r.lower), 1e-9) << a.what;
        EXPECT_NEAR(at(ticks.last()), at(r.upper), 1e-9) << a.what;
    }
}

// An empty top rect does not stop the bottom rect from reloading.
TEST(DblPlotTest, ReloadSkipsAnEmptyRect) {
    MtPlot f;
    QVector<double> keys{1, 10};
    QVector<double> values{30, 60};
    GraphDataSources sources;
    sources.keys = &keys;
    sources.values = &values;
    // Only the bottom rect gets a graph; the top rect stays empty.
    VtGraph* bottom = f.plot.addGraph(BottomRect, sources, GraphProperties("XY", GraphXY, false));
    ASSERT_NE(bottom, nullptr);
    // The graph reads through the pointer to values, so changing the vector and calling reloadData
    // picks up 35 and 65.
    values = {35, 65};
    f.plot.reloadData(true);
    EXPECT_EQ(bottom->pointAt(0).value, 35);
    EXPECT_EQ(bottom->pointAt(1).value, 65);
}

TEST(DblPlotTest, RectsShareTheXRangeAndStackBelowTheTitles) {
    VtDblPlot titled(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase);
    // With titles the rects move down to rows 2 and 3, and the next free row is 4.
    EXPECT_EQ(titled.topRow, 2);
    EXPECT_EQ(titled.bottomRow, 3);
    EXPECT_EQ(titled.nextLayoutRow, 4);

    MtPlot f;
    EXPECT_EQ(f.plot.topRow, 0);
    QSignalSpy announced(&f.plot, &VtPlot::plotRangeChanged);
    // Setting the bottom rect's x range must carry over to the top rect.
    f.plot.bottomRect->axis(QCPAxis::atBottom)->setRange(1, 1000);
    EXPECT_EQ(f.plot.topRect->axis(QCPAxis::atBottom)->range(), QCPRange(1, 1000));
    // The count is checked exactly, so an extra or a missing range announcement fails here.
    EXPECT_EQ(announced.count(), 2);

    QVector<double> keys{1, 10};
    GraphDataSources sources;
    sources.keys = &keys;
    sources.values = &keys;
    // An AxisRect value outside the named ones still adds a graph, expected on axisId 1.
    EXPECT_EQ(f.plot.addGraph(AxisRect(5), sources, GraphProperties("XY", GraphXY, false))->properties.axisId,
              1);

    MessageCapture capture;
    // setAxisLabel, unlike addGraph, rejects an unknown rect and reports it.
    f.plot.setAxisLabel(AxisRect(2), YAxis, QStringLiteral("x"), QString());
    EXPECT_TRUE(capture.contains("Invalid axis rect passed in setAxisLabel in VtDblPlot"));
}

TEST(DblPlotTest, OnlyTheLowestVisibleRectShowsItsXAxis) {
    MtPlot f;
    QCPAxis* topX = f.plot.topRect->axis(QCPAxis::atBottom);
    QCPAxis* bottomX = f.plot.bottomRect->axis(QCPAxis::atBottom);
    // With the bottom rect hidden the top rect must show the x axis, and once the bottom rect is
    // back only the bottom rect shows it.
    f.plot.setPlotVisibility(BottomRect, false);
    EXPECT_TRUE(topX->visible());
    f.plot.setPlotVisibility(BottomRect, true);
    EXPECT_FALSE(topX->visible());
    EXPECT_TRUE(bottomX->visible());

    // Hidden and shown again, the top rect comes back above the bottom rect.
    f.plot.setPlotVisibility(TopRect, false);
    f.plot.setPlotVisibility(TopRect, true);
    QCPLayoutGrid* grid = f.plot.plot->plotLayout();
    // After hiding and showing again there are still exactly two rows, the top rect above the
    // bottom one.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->element(0, 0), f.plot.topRect);
    EXPECT_EQ(grid->element(1, 0), f.plot.bottomRect);
}

TEST(CalPlotTest, PaletteAndPhaseAxisPlacement) {
    VtCalPlot plot(nullptr, FrequencyDescending, NormalizedToOne, Phase);
    // The palette holds 14 colours; two of them are checked by position.
    ASSERT_EQ(plot.palette.size(), 14);
    EXPECT_EQ(plot.palette.at(7), QColor(QStringLiteral("#FFA500")));
    EXPECT_EQ(plot.palette.at(13), QColor(Qt::darkGray));
    plot.setPhaseUpperValue(60);
    // The test expects the upper bound 20 above the given value and a span of 400: 60 gives 80,
    // and 80 - 400 = -320.
    EXPECT_EQ(plot.bottomRect->axis(QCPAxis::atLeft)->range(), QCPRange(-320, 80));
    EXPECT_EQ(plot.dataTypes[Phase].rangeStart, 80);
}

TEST(CalPlotTest, GroupPairsShareOneLegendEntryAndSelectByGroup) {
    VtCalPlot plot(nullptr, FrequencyDescending, AmplitudeMvNt, Phase);
    QVector<double> freqs{1, 10}, amp{1, 2}, phase{10, 20};
    DblGraphDataSources pair;
    pair.topSources = {&freqs, &amp, nullptr, nullptr};
    pair.bottomSources = {&freqs, &phase, nullptr, nullptr};
    const int idx = plot.addGroup(QStringLiteral("sensor 17"), QCPScatterStyle(), 0);
    ASSERT_TRUE(plot.addGraphToGroup(idx, pair, GraphProperties("Hx", GraphCalibration, true)));
    ASSERT_TRUE(plot.addGraphToGroup(idx, pair, GraphProperties("Hy", GraphCalibration, true)));
    const VtGraphGroup* group = plot.groups[idx];
    ASSERT_EQ(group->graphs.size(), 4);
    // Within the group the graphs alternate between the top rect, axisId 0, and the bottom rect,
    // axisId 1, one pair per added graph.
    EXPECT_EQ(group->graphs.at(0)->properties.axisId, 0);
    EXPECT_EQ(group->graphs.at(1)->properties.axisId, 1);
    EXPECT_EQ(group->graphs.at(2)->properties.axisId, 0);
    EXPECT_EQ(group->graphs.at(0)->name(), QStringLiteral("sensor 17"));
    EXPECT_EQ(plot.topRect->legend->itemCount(), 1);

    // Selecting the bottom graph of the second pair selects its whole group, and in both rects the
    // graph of that pair.
    plot.checkForGraphSelection(group->graphs.at(3), 1);
    EXPECT_EQ(plot.selectedGroup, group);
    EXPECT_EQ(plot.topRect->selectedGraph, plot.topRect->graphs.at(1));
    EXPECT_EQ(plot.bottomRect->selectedGraph, plot.bottomRect->graphs.at(1));

    MessageCapture capture;
    // Index 7 does not name a group, so the call fails and reports the index.
    EXPECT_FALSE(plot.addGraphToGroup(7, pair, GraphProperties("Hz", GraphCalibration, true)));
    EXPECT_TRUE(capture.contains("Invalid group index ( 7 ) passed when adding a Graph to a group"));
}
