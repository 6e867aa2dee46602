// The polar diagram: grid, view radius, graphs, and the selector sector's drags and key steps.
#include "PlotTestSupport.h"

#include "plots/PolarSelector.h"
#include "plots/VtOpacityGraph.h"

#include <QKeyEvent>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QChar kDeg(0x00B0);
const QChar kPm(0x00B1);

// Appends the degree sign, the form the widget uses for degree labels.
QString deg(const QString& number) {
    return number + kDeg;
}

QStringList angleLabelTexts(const PolarSelector& w) {
    QStringList texts;
    for (QCPItemText* label : w.angleLabels)
        texts << label->text();
    return texts;
}

// Builds a range for curve 1. The magnitudes are stored values, and start and end are in whatever
// phase unit the caller intends.
MPMaskRange maskRange(double magMin, double magMax, double start, double end) {
    MPMaskRange r;
    r.curve = 1;
    r.magMin = magMin;
    r.magMax = magMax;
    r.phaseStart = start;
    r.phaseEnd = end;
    return r;
}

// A shown selector with the sector 8..64 (radii 2..4 at p = 3) from 30 to 120 degrees.
struct SelectorFixture {
    PolarSelector w;
    // A single point of magnitude 4 at phase 0, so the fixture's data radius is 4.
    QVector<double> magnitudes{4.0};
    QVector<double> phases{0.0};
    // Every range emitted by selectorChanged, in order; the tests read the last entry.
    QList<MPMaskRange> reported;

    explicit SelectorFixture(PhaseUnit unit = PhaseUnit(0)) {
        w.resize(420, 420);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.setPhaseUnit(unit);
        w.curve = CurveType(1);
        w.addGraph({&magnitudes, &phases, nullptr}, GraphProperties("XY", GraphXY, false), false);
        w.drawGrid(false);
        // Unit 1 is radians, so the 30 and 120 degree edges are converted and both units start
        // from the same sector.
        const double toUnit = unit == 1 ? M_PI / 180.0 : 1.0;
        w.setSelectorRange(maskRange(8, 64, 30 * toUnit, 120 * toUnit));
        w.setSelectorVisible(true);
        w.plot->replot();
        // Connected last, so the set-up calls above never appear in reported.
        QObject::connect(&w, &PolarSelector::selectorChanged, [this](MPMaskRange r) { reported.append(r); });
    }

    // Converts a polar point to widget pixels: radius 3 at 90 degrees becomes plot coordinates (0,
    // 3) and then axis pixels.
    QPointF pixelOf(double radius, double degrees) const {
        const double a = degrees * M_PI / 180.0;
        return QPointF(w.plot->xAxis->coordToPixel(radius * std::cos(a)),
                       w.plot->yAxis->coordToPixel(radius * std::sin(a)));
    }

    // Hover on the edge, press, move to the target, release.
    void drag(QPointF from, QPointF to) {
        // The button-free move comes first so the widget can pick the edge under the cursor before
        // the press, as a real hover would.
        QMouseEvent hover(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        w.plotMouseMove(&hover);
        QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        w.plotMouseDown(&press);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        w.plotMouseMove(&move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        w.plotMouseRelease(&release);
    }

    void key(int code, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, mods, text);
        // Sent to the widget itself, so the widget's own key handling runs.
        QCoreApplication::sendEvent(&w, &event);
    }
};
} // namespace

TEST(PolarSelectorTest, GridLabelsInDegreesAndRadians) {
    PolarSelector w;
    // Six divisions give twelve labels 30 degrees apart, listed in pairs of opposite directions: 0
    // with ±180, 30 with -150, and so on.
    w.drawAngleGrid(6);
    const QStringList degrees = {deg("0"),   QString(kPm) + deg("180"),
                                 deg("30"),  deg("-150"),
                                 deg("60"),  deg("-120"),
                                 deg("90"),  deg("-90"),
                                 deg("120"), deg("-60"),
                                 deg("150"), deg("-30")};
    EXPECT_EQ(angleLabelTexts(w), degrees);

    // Changing the unit relabels the existing labels without a redraw; the first four read 0, pi,
    // pi/6 and -5pi/6 to seven significant figures.
    w.setPhaseUnit(PhaseUnit(1));
    QStringList radians = angleLabelTexts(w);
    EXPECT_EQ(radians.mid(0, 4),
              QStringList({"0 RAD", QString(kPm) + "3.141593 RAD", "0.5235988 RAD", "-2.617994 RAD"}));
    // Redrawn in radians, the ±180 label is the short form.
    w.drawAngleGrid(6);
    EXPECT_EQ(angleLabelTexts(w).at(1), QString(kPm) + "3.14 RAD");

    w.setPhaseUnit(PhaseUnit(0));
    EXPECT_EQ(angleLabelTexts(w).mid(0, 4), degrees.mid(0, 4));

    // Zero divisions removes every line and label.
    w.drawAngleGrid(0);
    EXPECT_TRUE(w.angleLines.isEmpty());
    EXPECT_TRUE(w.angleLabels.isEmpty());
}

TEST(PolarSelectorTest, DataRadiusSetsTheCirclesTheirLabelsAndTheFullView) {
    PolarSelector w;
    w.resize(600, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QVector<double> magnitudes{1.0, 4.0, 2.5, 3.0};
    const QVector<double> phases{0.0, 90.0, 180.0, -45.0};
    w.addGraph({&magnitudes, &phases, nullptr}, GraphProperties("XY", GraphXY, false), false);
    // The largest of the four magnitudes, 4, becomes the data radius, and with data present the
    // placard is hidden.
    EXPECT_DOUBLE_EQ(w.dataRadius, 4.0);
    EXPECT_FALSE(w.noDataPlacard->visible());

    w.drawGrid(true);
    // The full view radius is 4 * 1.21 = 4.84.
    EXPECT_DOUBLE_EQ(w.fullViewRadius, 4.0 * 1.21);
    ASSERT_EQ(w.radiusCircles.size(), 6);
    for (int k = 0; k < 6; ++k) {
        // Six circles are spaced evenly out to 4.4, each labelled with its radius cubed to three
        // significant figures; the outermost, 4.4^3 = 85.184, reads 85.2.
        const double r = (k + 1) * 4.4 / 6;
        EXPECT_NEAR(w.radiusCircles[k]->bottomRight->coords().x(), r, 1e-12);
        EXPECT_EQ(w.radiusLabels[k]->text(), QString::number(std::pow(r, 3.0), 'g', 3));
    }
    EXPECT_EQ(w.radiusLabels.last()->text(), "85.2");

    // One unit is as long on both axes; the view radius carries the fit margin.
    const double k = 1.2621 / 1.21;
    // The expected upper bound works out to 4.84 * 1.2621 / 1.21 = 4 * 1.2621 = 5.0484.
    EXPECT_NEAR(w.plot->yAxis->range().upper, 4.84 * k, 1e-9);
    // Equal units per pixel on both axes means a 600 by 400 widget must widen the x range rather
    // than stretch the circles.
    const double xPerPixel = w.plot->xAxis->range().size() / w.axisRect->width();
    const double yPerPixel = w.plot->yAxis->range().size() / w.axisRect->height();
    EXPECT_NEAR(xPerPixel, yPerPixel, 1e-9);

    // Selector view fits the selector's outer circle while it is shown.
    w.setSelectorRange(maskRange(1, 27, 0, 90));
    // With selector view on but the selector hidden, the full view radius of 4.84 still applies.
    w.selectorViewMode = true;
    EXPECT_DOUBLE_EQ(w.currentViewRadius(), 4.84);
    w.setSelectorVisible(true);
    // Once the selector is shown, the view fits its outer edge: magnitude 27 at p = 3 gives radius
    // 3.
    EXPECT_DOUBLE_EQ(w.currentViewRadius(), 3.0);

    w.drawRadiusGrid(0);
    EXPECT_TRUE(w.radiusCircles.isEmpty());
    EXPECT_TRUE(w.radiusLabels.isEmpty());
}

TEST(PolarSelectorTest, NotANumberPointsAreSkipped) {
    PolarSelector w;
    const QVector<double> magnitudes{1.0, 2.0, 3.0, 4.0, 5.0};
    // Only the NaN phase at index 3 is dropped, which leaves four points.
    const QVector<double> phases{0.0, 90.0, 180.0, kNaN, 45.0};
    const QVector<double> opacities{1.0, 0.5, 0.25, 1.0, 0.75};
    // From here on, the warnings addGraph logs are captured.
    MessageCapture capture;
    w.addGraph({&magnitudes, &phases, &opacities}, GraphProperties("XY", GraphXY, false), false);
    ASSERT_EQ(w.graphEntries.size(), 1);
    VtOpacityGraph* graph = w.graphEntries.first().graph;
    EXPECT_EQ(graph->data()->size(), 4);
    EXPECT_TRUE(capture.contains("add g NaN value found at 3 , skipping"))
        << capture.messages.join("|").toStdString();
    // The point of radius 2 at 90 degrees keeps its own opacity.
    bool found = false;
    for (int i = 0; i < graph->data()->size(); ++i) {
        const VtGraphData p = graph->pointAt(i);
        // Radius 2 at 90 degrees lies at x 0, y 2, and its opacity of 0.5 must stay paired with it
        // after the NaN point is removed.
        if (std::abs(p.key) < 1e-12 && std::abs(p.value - 2.0) < 1e-12) {
            EXPECT_DOUBLE_EQ(graph->alphaAt(i), 0.5);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(w.dataRadius, 5.0);

    // Missing or empty sources add nothing.
    const QVector<double> none;
    // An empty magnitude vector and a null one are both rejected, each with its own message, and
    // neither adds an entry.
    w.addGraph({&none, &phases, nullptr}, GraphProperties("YX", GraphYX, false), false);
    w.addGraph({nullptr, &phases, nullptr}, GraphProperties("YX", GraphYX, false), false);
    EXPECT_EQ(w.graphEntries.size(), 1);
    EXPECT_TRUE(capture.contains("add graph to polar selector failed: no data"));
    EXPECT_TRUE(capture.contains("add graph to polar selector failed: empty data pointer"));

    w.clearGraphs(true, true);
    EXPECT_TRUE(w.graphEntries.isEmpty());
    EXPECT_TRUE(w.noDataPlacard->visible());
    // After clearing, the placard shows again and the magnitude limits take these pinned values.
    EXPECT_DOUBLE_EQ(w.minMagnitude, 60.5);
    EXPECT_DOUBLE_EQ(w.maxMagnitude, 121.0);
}

TEST(PolarSelectorTest, DraggingEachEdgeReportsTheRangeInTheWidgetsUnit) {
    struct Case {
        const char* what;
        PhaseUnit unit;
        double fromRadius, fromAngle, toRadius, toAngle;
        double magMin, magMax, start, end; // expected, degrees or radians as the unit
    };
    const double d2r = M_PI / 180.0;
    // Expected magnitudes follow from radius cubed: the outer circle dragged to radius 5 gives
    // 125, and the inner one dragged to 3 gives 27. An outer edge pulled inside the inner one
    // stops at 8, and an inner edge pulled past the outer one stops at 64, so the range never
    // inverts. Dragging the end line from 120 to -170 crosses the ±180 seam and is reported as
    // -170.
    const Case cases[] = {
        {"outer circle out", PhaseUnit(0), 4, 75, 5, 75, 8, 125, 30, 120},
        {"inner circle out", PhaseUnit(0), 2, 75, 3, 75, 27, 64, 30, 120},
        {"end line round", PhaseUnit(0), 3, 120, 3, 150, 8, 64, 30, 150},
        {"start line round", PhaseUnit(0), 3, 30, 3, -10, 8, 64, -10, 120},
        {"end line through 180", PhaseUnit(0), 3, 120, 3, -170, 8, 64, 30, -170},
        {"outer inside inner holds at the minimum", PhaseUnit(0), 4, 75, 1, 75, 8, 8, 30, 120},
        {"inner beyond outer holds at the maximum", PhaseUnit(0), 2, 75, 5, 75, 64, 64, 30, 120},
        {"end line in radians", PhaseUnit(1), 3, 120, 3, 150, 8, 64, 30 * d2r, 150 * d2r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so every drag starts from the 8..64, 30..120 sector.
        SelectorFixture f(c.unit);
        f.drag(f.pixelOf(c.fromRadius, c.fromAngle), f.pixelOf(c.toRadius, c.toAngle));
        ASSERT_FALSE(f.reported.isEmpty());
        const MPMaskRange r = f.reported.last();
        EXPECT_EQ(r.curve, 1);
        EXPECT_LE(r.magMin, r.magMax);
        // One pixel is about 0.03 of a radius unit here.
        EXPECT_NEAR(r.magMin, c.magMin, 0.04 * c.magMin);
        EXPECT_NEAR(r.magMax, c.magMax, 0.04 * c.magMax);
        // Radian cases use the same one-degree tolerance, converted to radians.
        const double angleTolerance = c.unit == 1 ? 1.0 * d2r : 1.0;
        EXPECT_NEAR(r.phaseStart, c.start, angleTolerance);
        EXPECT_NEAR(r.phaseEnd, c.end, angleTolerance);
        // The drag ends with nothing held.
        EXPECT_EQ(f.w.currentControl, SelectorNoControl);
    }
}

TEST(PolarSelectorTest, KeyStepsMoveTheChosenEdgeAndWrapThrough180) {
    SelectorFixture f;
    f.key(Qt::Key_Q, "q"); // the end line
    ASSERT_EQ(f.w.currentControl, SelectorEndLine);
    struct Step {
        int key;
        QString text;
        Qt::KeyboardModifiers mods;
        double end;
    };
    // Unshifted brackets step by 1 degree and shifted braces by 10, so the end goes 120, 121, 131,
    // 130 and back to 120.
    const Step steps[] = {{Qt::Key_BracketLeft, "[", Qt::NoModifier, 121},
                          {Qt::Key_BraceLeft, "{", Qt::ShiftModifier, 131},
                          {Qt::Key_BracketRight, "]", Qt::NoModifier, 130},
                          {Qt::Key_BraceRight, "}", Qt::ShiftModifier, 120}};
    for (const Step& s : steps) {
        f.key(s.key, s.text, s.mods);
        ASSERT_FALSE(f.reported.isEmpty());
        EXPECT_NEAR(f.reported.last().phaseEnd, s.end, 1e-9) << s.text.toStdString();
    }
    // [ and ] act only without modifiers.
    const int before = f.reported.size();
    f.key(Qt::Key_BracketLeft, "[", Qt::ControlModifier);
    EXPECT_EQ(f.reported.size(), before);

    // A whole turn is added or taken away past +-180.
    struct Wrap {
        double from;
        int key;
        QString text;
        double to;
    };
    // 179.5 plus 1 is 180.5 and is reported as -179.5; -179.5 minus 1 wraps to 179.5; 180 plus 1
    // becomes -179.
    const Wrap wraps[] = {{179.5, Qt::Key_BracketLeft, "[", -179.5},
                          {-179.5, Qt::Key_BracketRight, "]", 179.5},
                          {180.0, Qt::Key_BracketLeft, "[", -179.0}};
    for (const Wrap& w : wraps) {
        // Sets only the end line, then selects it again so the next key moves that edge.
        f.w.setSelectorRange(w.from, SelectorEndLine);
        f.w.setCurrentSelectorControl(SelectorEndLine);
        f.key(w.key, w.text);
        EXPECT_NEAR(f.reported.last().phaseEnd, w.to, 1e-9) << w.from;
    }
    // The start line wraps the same way: -179.5 minus 1 becomes 179.5.
    f.w.setSelectorRange(-179.5, SelectorStartLine);
    f.w.setCurrentSelectorControl(SelectorStartLine);
    f.key(Qt::Key_BracketRight, "]");
    EXPECT_NEAR(f.reported.last().phaseStart, 179.5, 1e-9);

    // Magnitude steps never cross the other limit.
    f.key(Qt::Key_W, "w");
    ASSERT_EQ(f.w.currentControl, SelectorOuterCircle);
    // On a magnitude edge a step multiplies the value: 64 * 1.01 = 64.64.
    f.key(Qt::Key_BracketLeft, "[");
    EXPECT_NEAR(f.reported.last().magMax, 64.64, 1e-9);
    f.w.setSelectorRange(maskRange(60, 64, 30, 120));
    f.w.setCurrentSelectorControl(SelectorOuterCircle);
    const int count = f.reported.size();
    f.key(Qt::Key_BraceRight, "}", Qt::ShiftModifier); // 64 * 0.9 would fall below 60
    // A refused step emits nothing and leaves the limit at 64.
    EXPECT_EQ(f.reported.size(), count);
    EXPECT_DOUBLE_EQ(f.w.maxMagnitude, 64.0);
    f.key(Qt::Key_M, "m");
    ASSERT_EQ(f.w.currentControl, SelectorInnerCircle);
    // m selects the inner circle, and 60 * 1.01 = 60.6, which is still below the maximum of 64.
    f.key(Qt::Key_BracketLeft, "[");
    EXPECT_NEAR(f.reported.last().magMin, 60.6, 1e-9);
    EXPECT_LE(f.reported.last().magMin, f.reported.last().magMax);

    // An unknown direction reports the unchanged range.
    MessageCapture capture;
    // Direction 5 is not one the widget handles, so it logs an error instead of moving an edge.
    f.w.moveSelector(static_cast<BumpDirection>(5));
    EXPECT_TRUE(capture.contains("ERROR: unsupported bump direction"));
    EXPECT_NEAR(f.reported.last().magMin, 60.6, 1e-9);
}

TEST(PolarSelectorTest, SectorRunsCounterClockwiseFromStartToEnd) {
    struct Case {
        double start, end, spanDegrees;
    };
    // Equal start and end mean a full turn, not an empty sector; 170 to -170 runs 20 degrees
    // through the seam.
    const Case cases[] = {{30, 120, 90}, {170, -170, 20}, {45, 45, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        PolarSelector w;
        // A magnitude minimum of 0 gives an inner radius of 1e-9 instead of 0, and the maximum of
        // 8 gives an outer radius of 2.
        w.setSelectorRange(maskRange(0, 8, c.start, c.end));
        EXPECT_DOUBLE_EQ(w.innerRadius, 1e-9);
        const auto data = w.sector->data();
        // Point 0 lies on the inner arc and point 40 on the outer arc.
        ASSERT_EQ(data->size(), 82);
        auto angleOf = [&](int i) {
            const auto it = data->at(i);
            return std::atan2(it->value, it->key) * 180.0 / M_PI;
        };
        auto radiusOf = [&](int i) { return std::hypot(data->at(i)->key, data->at(i)->value); };
        EXPECT_NEAR(radiusOf(0), 1e-9, 1e-12);
        EXPECT_NEAR(radiusOf(40), 2.0, 1e-12);
        double swept = 0;
        // Sums the angle steps over the first 40 points. A step below -180 means the arc crossed
        // the seam: 179 to -179 reads -358 and becomes +2.
        for (int i = 1; i < 40; ++i) {
            double step = angleOf(i) - angleOf(i - 1);
            if (step < -180)
                step += 360;
            swept += step;
        }
        EXPECT_NEAR(swept, c.spanDegrees, 1e-6);
    }
}
