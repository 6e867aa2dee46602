// The MT result plot's tool bar: defaults and mode switches.
#include "plots/VtCustomDblPlot.h"
#include "plots/VtAxisRect.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
// Builds the plot with its tool bar and counts every geoModeChanged emission.
struct Toolbar {
    VtCustomDblPlot plot{nullptr, true, FrequencyDescending, AmplitudeOhmM, Phase};
    int geoModeSignals = 0;

    // Print/CSV and the xxYY box are on by default; passing false for either leaves that part off
    // the tool bar.
    explicit Toolbar(bool printAndCsv = true, bool xxyy = true) {
        plot.setupPredefinedToolbar(printAndCsv, xxyy);
        QObject::connect(&plot, &VtCustomDblPlot::geoModeChanged, [this] { ++geoModeSignals; });
    }
    // The tool bar's widgets of a kind in tool-bar order, over every row it takes.
    template <class W> QList<W*> shown() const {
        QList<W*> out;
        // The main tool bar comes first and the extra rows follow, so the order matches the order
        // on screen.
        for (QToolBar* bar : QList<QToolBar*>{plot.toolbar} + plot.toolbarRows)
            for (QAction* a : bar->actions())
                if (auto* w = qobject_cast<W*>(bar->widgetForAction(a)))
                    out << w;
        return out;
    }
    // The radio buttons in tool-bar order: Ampl Log, Linear, Freq Log, Linear, Deg, Rad, Separate, Overlayed.
    QList<QRadioButton*> radios() const { return shown<QRadioButton>(); }
    // Relies on the legend combo being the last combo box in tool-bar order.
    QComboBox* legendCombo() const { return shown<QComboBox>().last(); }
    // Matches the full action text, including the ampersand mnemonic. Returns nullptr if no row
    // holds the action.
    QAction* action(const QString& text) const {
        for (QToolBar* bar : QList<QToolBar*>{plot.toolbar} + plot.toolbarRows)
            for (QAction* a : bar->actions())
                if (a->text() == text)
                    return a;
        return nullptr;
    }
    QCPAxis::ScaleType scale(VtAxisRect* rect, QCPAxis::AxisType type) const {
        return rect->axis(type)->scaleType();
    }
};
} // namespace

TEST(VtCustomDblPlotTest, DefaultsAfterSetUp) {
    Toolbar t;
    EXPECT_EQ(t.plot.getCurrentGeoMode(), OutputNone);
    EXPECT_EQ(t.plot.geoModeCombo->count(), 3);
    EXPECT_EQ(t.scale(t.plot.topRect, QCPAxis::atBottom), QCPAxis::stLogarithmic);
    EXPECT_EQ(t.scale(t.plot.bottomRect, QCPAxis::atBottom), QCPAxis::stLogarithmic);
    EXPECT_EQ(t.scale(t.plot.topRect, QCPAxis::atLeft), QCPAxis::stLogarithmic);
    EXPECT_EQ(t.plot.phaseUnit, 0);
    EXPECT_EQ(t.plot.bottomRect->phaseMode, Separate);
    EXPECT_EQ(t.legendCombo()->currentIndex(), static_cast<int>(TopRight));
    EXPECT_EQ(t.legendCombo()->currentText(), "Top Right");
    EXPECT_FALSE(t.plot.showXXYY);
    ASSERT_NE(t.plot.xxYYBox, nullptr);
    EXPECT_FALSE(t.plot.xxYYBox->isChecked());
    EXPECT_FALSE(t.plot.tipperWarningAction->isVisible());
    EXPECT_NE(t.action("&Print"), nullptr);
    EXPECT_NE(t.action("&Save CSV"), nullptr);
    // The eight radios are indexed 0 to 7 in the order listed in the comment above radios().
    ASSERT_EQ(t.radios().size(), 8);

    Toolbar bare(false, false);
    EXPECT_EQ(bare.action("&Print"), nullptr);
    EXPECT_EQ(bare.action("&Save CSV"), nullptr);
    // Without the xxYY option the box is never created, so the pointer stays null.
    EXPECT_EQ(bare.plot.xxYYBox, nullptr);
}

TEST(VtCustomDblPlotTest, GeoModeSelection) {
    Toolbar t;
    t.plot.setGeoModeCmbIdx(OutputTipper, true);
    EXPECT_EQ(t.plot.getCurrentGeoMode(), OutputTipper);
    EXPECT_EQ(t.geoModeSignals, 0);
    // The combo's signals are unblocked afterwards, so later user changes still emit.
    EXPECT_FALSE(t.plot.geoModeCombo->signalsBlocked());

    // The index is already OutputTipper, and QComboBox emits nothing for an unchanged index, so
    // this call cannot produce a signal with either flag.
    t.plot.setGeoModeCmbIdx(OutputTipper, false);
    EXPECT_EQ(t.geoModeSignals, 0);

    struct Case {
        OutputMode mode;
        bool unitsShown, xxyyEnabled;
    };
    const Case cases[] = {
        {OutputImpedance, false, true}, {OutputTipper, true, false}, {OutputResistivity, true, true}};
    int expectedSignals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each direct index change emits exactly once. In tipper mode the Y unit is shown and the
        // xxYY box is disabled, while impedance mode hides the unit.
        t.plot.geoModeCombo->setCurrentIndex(c.mode);
        EXPECT_EQ(t.geoModeSignals, ++expectedSignals);
        EXPECT_EQ(t.plot.topRect->showYUnit, c.unitsShown);
        EXPECT_EQ(t.plot.xxYYBox->isEnabled(), c.xxyyEnabled);
    }
    t.plot.setGeoModeCmbIdx(OutputNone, true);
    EXPECT_EQ(t.plot.getCurrentGeoMode(), OutputNone);

    // Disabling the tipper keeps its entry in the model but greys it out.
    t.plot.setTipperEnabled(false);
    auto* model = qobject_cast<QStandardItemModel*>(t.plot.geoModeCombo->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(OutputTipper)->isEnabled());
}

TEST(VtCustomDblPlotTest, ScaleUnitAndLayoutSwitches) {
    Toolbar t;
    const QList<QRadioButton*> r = t.radios();
    r[1]->setChecked(true); // Ampl: Linear
    EXPECT_EQ(t.scale(t.plot.topRect, QCPAxis::atLeft), QCPAxis::stLinear);
    EXPECT_EQ(t.scale(t.plot.topRect, QCPAxis::atBottom), QCPAxis::stLogarithmic);
    r[3]->setChecked(true); // Freq: Linear
    EXPECT_EQ(t.scale(t.plot.topRect, QCPAxis::atBottom), QCPAxis::stLinear);
    EXPECT_EQ(t.scale(t.plot.bottomRect, QCPAxis::atBottom), QCPAxis::stLinear);
    r[5]->setChecked(true); // Rad
    // Radians are stored as unit 1 and degrees as 0, and the plot passes the unit on to the bottom
    // rect.
    EXPECT_EQ(t.plot.phaseUnit, 1);
    EXPECT_EQ(t.plot.bottomRect->phaseUnit, 1);
    r[4]->setChecked(true); // Deg
    EXPECT_EQ(t.plot.phaseUnit, 0);
    r[7]->setChecked(true); // Overlayed
    EXPECT_EQ(t.plot.bottomRect->phaseMode, Overlayed);

    int xxyySignals = 0;
    QObject::connect(&t.plot, &VtCustomDblPlot::xxYYShowHideChanged, [&] { ++xxyySignals; });
    // One toggle gives exactly one xxYYShowHideChanged.
    t.plot.xxYYBox->setChecked(true);
    EXPECT_TRUE(t.plot.showXXYY);
    EXPECT_EQ(xxyySignals, 1);

    QAction* lock = t.action("&Lock plot scale");
    ASSERT_NE(lock, nullptr);
    // Each trigger flips the lock state, and the tooltip names the next action.
    lock->trigger();
    EXPECT_EQ(lock->toolTip(), "Unlock plot scale");
    lock->trigger();
    EXPECT_EQ(lock->toolTip(), "Lock plot scale");
}

TEST(VtCustomDblPlotTest, WithoutToolbarNothingIsAdded) {
    // Without a tool bar the setup adds nothing, the combo stays null and setting the mode does
    // nothing. addMultiDblGraphs still returns true but adds no data.
    VtCustomDblPlot plot(nullptr, false, FrequencyDescending, AmplitudeOhmM, Phase);
    plot.setupPredefinedToolbar(true, true);
    EXPECT_EQ(plot.geoModeCombo, nullptr);
    EXPECT_EQ(plot.getCurrentGeoMode(), OutputNone);
    plot.setGeoModeCmbIdx(OutputResistivity, false);
    SiteGraphData data;
    data.frequencies = {1.0, 10.0};
    data.rhoXY = data.rhoYX = data.phaseXY = data.phaseYX = {1.0, 2.0};
    EXPECT_TRUE(plot.addMultiDblGraphs(data, QCPScatterStyle(QCPScatterStyle::ssDisc, 6), false));
    EXPECT_FALSE(plot.hasData());
}

// Phase tick labels keep a label's height apart however low the plot is, and a tall plot keeps
// the finer 60 degree (1 rad) step.
TEST(VtCustomDblPlotTest, PhaseTickLabelsNeverTouch) {
    Toolbar t;
    QCPAxis* phase = t.plot.bottomRect->axis(QCPAxis::atLeft);
    const int labelHeight = QFontMetrics(phase->tickLabelFont()).height();
    t.plot.show();
    // The window must be exposed so the layout gives the axis rect its real height.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.plot));
    bool sawLow = false, sawTall = false;
    for (bool radians : {false, true}) {
        t.radios()[radians ? 5 : 4]->setChecked(true);
        for (int height : {200, 260, 320, 400, 500, 700, 1000}) {
            t.plot.resize(600, height);
            // Waits for the relayout and replot after the resize before reading the tick step.
            QTest::qWait(80);
            const int axisHeight = t.plot.bottomRect->rect().height();
            // Relies on the phase axis using a fixed-step ticker.
            const double step = qSharedPointerDynamicCast<QCPAxisTickerFixed>(phase->ticker())->tickStep();
            // Pixel y grows downward, so value 0 sits below one step up and the difference is
            // positive.
            const double apart = phase->coordToPixel(0) - phase->coordToPixel(step);
            EXPECT_GE(apart, labelHeight) << "plot " << height << " px, axis " << axisHeight << " px";
            const double finest = radians ? 1 : 60;
            // The finest step is required only when the axis is at least ten label heights tall.
            // For example, with 15 px labels the axis must be 150 px or taller.
            if (axisHeight >= 10 * labelHeight) {
                EXPECT_EQ(step, finest) << "axis " << axisHeight << " px";
            }
            (step == finest ? sawTall : sawLow) = true;
        }
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawTall);
}
