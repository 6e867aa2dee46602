// The polar mask editor over a site's real mask model: limits, units, curve buttons, row 0.
#include "plots/PolarSelector.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/VTMask.h"
#include "support/TempDir.h"
#include "xpeditor/PolarSelectorView.h"

#include <QAbstractItemModelTester>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {
// Builds a range the tests treat as set (empty is false), with curve 0 unless given; magnitudes
// and phases are passed as plain numbers, and the tests read view-side ranges in degrees.
MPMaskRange range(double magMin, double magMax, double start, double end, quint16 curve = 0) {
    MPMaskRange r;
    r.curve = curve;
    r.magMin = magMin;
    r.magMax = magMax;
    r.phaseStart = start;
    r.phaseEnd = end;
    r.empty = false;
    return r;
}

// Builds a real mask file in a temporary directory with two proxies over one source model: view
// type 0 for workbenches and view type 2 for masks. A workbench row is added before the view
// exists, and the view gets one graph and the frequency 8 with its default limits per curve.
struct Fixture {
    // Members are built in declaration order, so dir exists before mask asks it for a file name,
    // and mask exists before mapper takes its address.
    Fixture() : mask(QString::fromStdString(dir.file("mask")), "{site}"), mapper(&mask) {
        workbenches = new CPProxyModel(&mapper, CPViewType(0), &mapper);
        workbenches->setSourceModel(mask.model());
        masks = new CPProxyModel(&mapper, CPViewType(2), &mapper);
        masks->setSourceModel(mask.model());
        // Fatal mode makes any inconsistent model signal on the mask proxy abort the test at once.
        new QAbstractItemModelTester(masks, QAbstractItemModelTester::FailureReportingMode::Fatal, &mapper);
        // The keys 258, 259 and 261 are the same ones Site::addWorkbench in the workbench manager
        // test fills with angle, output mode and type; here all three are zero.
        workbenches->addRow("Edited", {{258, 0.0}, {259, QVariant::fromValue(OutputMode(0))}, {261, 0}});
        view = new PolarSelectorView(masks);
        // The graph gets the addresses of mags and phases, two points at magnitudes 10 and 20 and
        // phases 40 and 50.
        view->polarPlot()->addGraph({&mags, &phases, nullptr}, GraphProperties("XY", GraphXY, false), false);
        // With nothing stored yet, these limits are what the view shows: XY magnitude 1 to 500 and
        // phase -170 to 170, YX 2 to 400 and -160 to 160.
        view->selectedFrequencyChanged(freq, xyLimits, yxLimits);
    }
    // Only the view is deleted by hand; both proxies and the tester have mapper as parent, and the
    // body runs before the vectors it was given are destroyed.
    ~Fixture() { delete view; }
    void selectMask() {
        // A fatal assertion here returns only from selectMask, so callers that go on after a
        // failed add would test row 0.
        ASSERT_TRUE(masks->addRow("Mask", {}));
        view->maskSelectionChanged(masks->getSelectedIndex(), QModelIndex());
    }
    // findChild returns null for an unknown object name, so a renamed widget shows up as a crash
    // in the test.
    QPushButton* button(const char* name) { return view->findChild<QPushButton*>(name); }
    QDoubleSpinBox* box(const char* name) { return view->findChild<QDoubleSpinBox*>(name); }

    orvtest::TempDir dir;
    VTMask mask;
    CPModelMapper mapper;
    CPProxyModel* workbenches;
    CPProxyModel* masks;
    // mags and phases must live as long as the view, because their addresses go to addGraph.
    QVector<double> mags{10, 20}, phases{40, 50};
    double freq = 8.0;
    MPMaskRange xyLimits = range(1, 500, -170, 170, 0);
    MPMaskRange yxLimits = range(2, 400, -160, 160, 1);
    PolarSelectorView* view;
};
} // namespace

// Checks the static clamp in place against magnitudes 1 to 100 and phases -100 to 100:
// out-of-range values are cut to the limits, a magnitude minimum at or above the maximum becomes
// 0.001 below it (5,5 gives 4.999; 50,20 gives 19.999), equal phases open by 0.0001, and a start
// above the end is kept as a wrap-around.
TEST(PolarSelectorViewTest, LimitRule) {
    const MPMaskRange limits = range(1, 100, -100, 100);
    struct Case {
        MPMaskRange in, out;
    } cases[] = {
        {range(0.5, 200, -10, 10), range(1, 100, -10, 10)},
        {range(5, 5, -10, 10), range(4.999, 5, -10, 10)},
        {range(50, 20, -10, 10), range(19.999, 20, -10, 10)},
        {range(5, 50, 30, 30), range(5, 50, 30, 30.0001)},
        {range(5, 50, -180, 180), range(5, 50, -100, 100)},
        {range(5, 50, 135, -45), range(5, 50, 135, -45)}, // wraps through 180
    };
    // The 1-based case number is streamed into each failure so the failing row can be found.
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        MPMaskRange r = c.in;
        PolarSelectorView::ensureRangeLimits(r, limits);
        EXPECT_NEAR(r.magMin, c.out.magMin, 1e-12) << row;
        EXPECT_NEAR(r.magMax, c.out.magMax, 1e-12) << row;
        EXPECT_NEAR(r.phaseStart, c.out.phaseStart, 1e-12) << row;
        EXPECT_NEAR(r.phaseEnd, c.out.phaseEnd, 1e-12) << row;
    }
}

TEST(PolarSelectorViewTest, SectorEditsAreStoredInRadiansAndAnnouncedInDegrees) {
    Fixture f;
    f.selectMask();
    ASSERT_TRUE(f.view->isEditable());
    // Nothing stored yet: the curve shows its frequency's defaults.
    EXPECT_EQ(f.view->xyRange(), f.xyLimits);
    EXPECT_EQ(f.view->yxRange(), f.yxLimits);

    // Collects every announcement with its curve; the signal's third argument is ignored.
    std::vector<std::pair<MPMaskRange, CurveType>> announced;
    QObject::connect(f.view, &PolarSelectorView::updatePolarItemInTimePlot,
                     [&](MPMaskRange r, CurveType c, bool) { announced.emplace_back(r, c); });
    QSignalSpy xyClicked(f.view, &PolarSelectorView::xyClicked);
    QTest::mouseClick(f.button("xyBtn"), Qt::LeftButton);
    ASSERT_EQ(xyClicked.count(), 1);
    // Argument 1 of xyClicked is the checked state, true after the first click.
    EXPECT_TRUE(xyClicked.first().at(1).toBool());
    EXPECT_TRUE(f.box("minPhaseBox")->isEnabled());
    // The box shows the XY default -170 because no sector is stored yet.
    EXPECT_DOUBLE_EQ(f.box("minPhaseBox")->value(), -170);
    EXPECT_TRUE(f.view->polarPlot()->selectorVisible);

    // The selector reports degrees; -45 to 45 is stored as -π/4 to π/4, which is about
    // ±0.7853981633974483 rad.
    emit f.view->polarPlot()->selectorChanged(range(5, 50, -45, 45));
    const MPMaskRange stored = f.masks->getMaskData(CurveXY, f.freq).value<MPMaskRange>();
    EXPECT_DOUBLE_EQ(stored.phaseStart, -0.7853981633974483);
    EXPECT_DOUBLE_EQ(stored.phaseEnd, 0.7853981633974483);
    EXPECT_DOUBLE_EQ(stored.magMax, 50);
    // Editing the XY sector leaves the YX entry for the same frequency unset.
    EXPECT_FALSE(f.masks->getMaskData(CurveYX, f.freq).isValid());
    ASSERT_EQ(announced.size(), 1u);
    // The time plot is told in degrees, not radians.
    EXPECT_DOUBLE_EQ(announced[0].first.phaseStart, -45);
    EXPECT_EQ(announced[0].second, CurveXY);
    EXPECT_DOUBLE_EQ(f.box("maxMagnitudeBox")->value(), 50);

    // A typed phase start above the end is stored as a wrap-around range; a typed magnitude
    // minimum above the maximum snaps to the maximum.
    f.box("minPhaseBox")->setValue(135);
    // setValue does not emit editingFinished, so the test emits it to commit the typed value.
    emit f.box("minPhaseBox")->editingFinished();
    f.box("minMagnitudeBox")->setValue(80);
    emit f.box("minMagnitudeBox")->editingFinished();
    // Start 135 above end 45 stays a wrap-around; a magnitude minimum of 80 above the maximum 50
    // becomes exactly 50, not 49.999 as in the static clamp.
    const MPMaskRange typed = f.masks->getMaskData(CurveXY, f.freq).value<MPMaskRange>();
    EXPECT_NEAR(typed.phaseStart, 135 * M_PI / 180, 1e-12);
    EXPECT_NEAR(typed.phaseEnd, M_PI / 4, 1e-12);
    EXPECT_DOUBLE_EQ(typed.magMin, 50);
    EXPECT_DOUBLE_EQ(f.box("minMagnitudeBox")->value(), 50);

    // Loading the frequency again reads the stored radians back as degrees.
    f.view->selectedFrequencyChanged(f.freq, f.xyLimits, f.yxLimits);
    // A round trip through radians only matches to about 1e-9, so exact equality is not used.
    EXPECT_NEAR(f.view->xyRange().phaseStart, 135, 1e-9);
    EXPECT_NEAR(f.view->getCurrentRangesInRad(CurveXY).phaseEnd, M_PI / 4, 1e-12);
}

// The XY and YX buttons act as an exclusive pair that can also both be off.
TEST(PolarSelectorViewTest, CurveButtonsToggleExclusively) {
    Fixture f;
    f.selectMask();
    QSignalSpy xy(f.view, &PolarSelectorView::xyClicked);
    QSignalSpy yx(f.view, &PolarSelectorView::yxClicked);
    QTest::mouseClick(f.button("xyBtn"), Qt::LeftButton);
    // Turning YX on turns XY off without a second xyClicked, as the final count of 1 shows.
    QTest::mouseClick(f.button("yxBtn"), Qt::LeftButton);
    EXPECT_FALSE(f.button("xyBtn")->isChecked());
    EXPECT_EQ(f.view->getCurrentCurveType(), CurveYX);
    // The boxes now show YX defaults, whose magnitude maximum is 400.
    EXPECT_DOUBLE_EQ(f.box("maxMagnitudeBox")->value(), 400);
    emit f.view->polarPlot()->selectorChanged(range(5, 50, -45, 45, 1));
    EXPECT_TRUE(f.masks->getMaskData(CurveYX, f.freq).isValid());
    EXPECT_FALSE(f.masks->getMaskData(CurveXY, f.freq).isValid());

    // Clicking the button that is on switches both off and empties the boxes.
    QTest::mouseClick(f.button("yxBtn"), Qt::LeftButton);
    EXPECT_EQ(f.view->getCurrentCurveType(), CurveNone);
    // The yx spy saw two signals: on, then off.
    ASSERT_EQ(yx.count(), 2);
    EXPECT_FALSE(yx.last().at(1).toBool());
    EXPECT_FALSE(f.box("maxMagnitudeBox")->isEnabled());
    // Emptied boxes read 0 and are disabled.
    EXPECT_EQ(f.box("maxMagnitudeBox")->value(), 0);
    EXPECT_FALSE(f.view->polarPlot()->selectorVisible);
    EXPECT_EQ(xy.count(), 1);
}

// Each block uses a fresh fixture, so neither case sees data left by the other.
TEST(PolarSelectorViewTest, RowZeroAndAClearedFrequencyWriteNothing) {
    {
        Fixture f;
        f.selectMask();
        QTest::mouseClick(f.button("xyBtn"), Qt::LeftButton);
        ASSERT_TRUE(f.view->polarPlot()->selectorVisible);
        // Row 0 of the mask list is not editable, so selecting it hides the selector and disables
        // the buttons and boxes.
        f.masks->select(f.masks->index(0, 0));
        f.view->maskSelectionChanged(f.masks->index(0, 0), QModelIndex());
        EXPECT_FALSE(f.view->polarPlot()->selectorVisible);
        EXPECT_FALSE(f.button("xyBtn")->isEnabled());
        EXPECT_FALSE(f.box("minPhaseBox")->isEnabled());
        emit f.view->polarPlot()->selectorChanged(range(5, 50, -45, 45));
        // Going back to row 1 is needed to read what the added mask holds; the selector change
        // made on row 0 must not have reached it.
        f.masks->select(f.masks->index(1, 0));
        EXPECT_FALSE(f.masks->getMaskData(CurveXY, f.freq).isValid());
    }
    {
        Fixture f;
        f.selectMask();
        QTest::mouseClick(f.button("xyBtn"), Qt::LeftButton);
        // The spy is on the mask itself, so a write through any proxy would be counted.
        QSignalSpy changed(&f.mask, &VTMask::maskDataChanged);
        f.view->frequencySelectionCleared();
        EXPECT_FALSE(f.view->polarPlot()->selectorVisible);
        // A cleared frequency is held as infinity.
        EXPECT_TRUE(std::isinf(f.view->frequency()));
        emit f.view->polarPlot()->selectorChanged(range(5, 50, -45, 45));
        EXPECT_EQ(changed.count(), 0);
        // Neither the infinity key nor the old frequency may receive the sector drawn after
        // clearing.
        EXPECT_FALSE(f.masks->getMaskData(CurveXY, std::numeric_limits<double>::infinity()).isValid());
        EXPECT_FALSE(f.masks->getMaskData(CurveXY, f.freq).isValid());
    }
}
