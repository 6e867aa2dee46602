// The logarithmic band bar, its two-handle slider and the spin boxes that follow them.
#include "plots/FrequencyWidget.h"
#include "plots/DoubleSlider.h"
#include "plots/FrequencyGraphicsWidget.h"

#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Each test gets a widget built with 700 that is given the band 0.001 to 10000 Hz; the tests below
// treat this as seven decades mapped onto slider values 0 to 700. The widget is shown and exposed
// so that its layout and painting take place.
struct Band {
    FrequencyWidget widget{700};
    Band() {
        widget.setMinimumFrequency(0.001);
        widget.setMaximumFrequency(10000);
        widget.resize(600, 120);
        widget.show();
        // An EXPECT is used here, so a window that never becomes exposed is recorded as a failure
        // but the fixture is still built and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

// The slider fills a style option for the chosen handle, and the style returns that handle's
// rectangle. A press at its centre therefore lands on that handle, which the drag test checks
// through lowerPressed and higherPressed.
QPoint knobCentre(DoubleSlider& slider, DoubleSlider::Handle handle) {
    QStyleOptionSlider option;
    slider.initStyleOption(&option, handle);
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
}

// A move event reports NoButton as the button that caused it, and press and release report
// LeftButton. `buttons` is the state held during the event. sendEvent delivers the event at once,
// so the slider's values are already updated when the next check runs.
void send(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// The pixel of the slider that maps back onto the value.
int pixelOf(DoubleSlider& slider, int value) {
    // Scans the pixel columns from the left and returns the first one whose value is exactly
    // `value`, or -1 if none maps to it.
    for (int x = 0; x < slider.width(); ++x)
        if (slider.pixelPosToValue(x) == value)
            return x;
    return -1;
}
} // namespace

TEST(FrequencyWidgetTest, HundredValuesPerDecade) {
    Band b;
    FrequencyGraphicsWidget& bar = *b.widget.bar;
    const std::pair<double, int> cases[] = {
        {0.001, 0},   {0.01, 100},           {1.0, 300}, {10000.0, 700}, {0.0001, 0},
        {20000.0, 0}, {std::sqrt(10.0), 350}};
    for (const auto& c : cases)
        EXPECT_EQ(bar.frequencyToVal(c.first), c.second) << c.first;
    // The inverse is 10^(-3 + v/100). For example 250 gives 10^-0.5 ≈ 0.316, so its log10 is -0.5.
    for (int v : {0, 100, 250, 700})
        EXPECT_NEAR(std::log10(bar.valToFrequency(v)), -3.0 + v / 100.0, 1e-6) << v;
}

// Distance is measured on a log scale. 5 is 4 away from 1 and 5 away from 10 linearly, but log10 5
// ≈ 0.70 is nearer to 1 (log 10) than to 0 (log 1), so 10 wins. An empty list gives -1.
TEST(FrequencyWidgetTest, SnapPoints) {
    const QList<double> points{1, 10, 100};
    const std::pair<double, double> cases[] = {{5, 10}, {500, 100}, {0.5, 1}, {10, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(FrequencyGraphicsWidget::closestSnapPoint(c.first, points), c.second) << c.first;
    EXPECT_EQ(FrequencyGraphicsWidget::closestSnapPoint(5, {}), -1);
}

TEST(FrequencyWidgetTest, HandlesStopAtEachOtherAndAtTheLimits) {
    DoubleSlider slider(0, 100);
    slider.setOrientation(Qt::Horizontal);
    slider.resize(420, 40);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    slider.lower = 20;
    slider.higher = 40;
    QList<int> lowerValues;
    QObject::connect(&slider, &DoubleSlider::lowerChanged, [&](int v) { lowerValues.append(v); });

    // The lower handle dragged past the higher one stops one value below it.
    send(slider, QEvent::MouseButtonPress, knobCentre(slider, DoubleSlider::LowerHandle), Qt::LeftButton);
    ASSERT_EQ(slider.lowerPressed, QStyle::SC_SliderHandle);
    // The drag aims at value 70, but the lower handle stops at higher − 1 = 39, and lowerChanged
    // fires once, with that stopping value.
    send(slider, QEvent::MouseMove, QPoint(pixelOf(slider, 70), 20), Qt::LeftButton);
    EXPECT_EQ(slider.lower, 39);
    EXPECT_EQ(lowerValues, QList<int>({39}));
    send(slider, QEvent::MouseButtonRelease, QPoint(pixelOf(slider, 70), 20), Qt::NoButton);
    EXPECT_EQ(slider.lowerPressed, QStyle::SC_None);

    // A drag beyond the maximum limit is refused.
    slider.maximumLimit = 50;
    send(slider, QEvent::MouseButtonPress, knobCentre(slider, DoubleSlider::HigherHandle), Qt::LeftButton);
    ASSERT_EQ(slider.higherPressed, QStyle::SC_SliderHandle);
    // 70 lies past maximumLimit 50, so the move is dropped entirely: the higher handle stays at 40
    // and is not moved up to 50.
    send(slider, QEvent::MouseMove, QPoint(pixelOf(slider, 70), 20), Qt::LeftButton);
    EXPECT_EQ(slider.higher, 40);
    send(slider, QEvent::MouseMove, QPoint(pixelOf(slider, 45), 20), Qt::LeftButton);
    EXPECT_EQ(slider.higher, 45);
    // ... and the higher handle stops one above the lower one.
    send(slider, QEvent::MouseMove, QPoint(pixelOf(slider, 10), 20), Qt::LeftButton);
    // The lower handle is now at 39, so dragging down to 10 stops at 39 + 1 = 40.
    EXPECT_EQ(slider.higher, 40);
}

TEST(FrequencyWidgetTest, LowPassFrequencyLimitsTheHandles) {
    Band b;
    b.widget.repaint();
    // The start value of the low-pass frequency lies above any range.
    EXPECT_EQ(b.widget.bar->slider->maximumLimit, 0);
    b.widget.bar->setLowPassFilter(100);
    b.widget.repaint();
    // 100 Hz maps to 100 × (log10 100 + 3) = 500, which becomes the higher handle's limit.
    EXPECT_EQ(b.widget.bar->slider->maximumLimit, 500);
}

TEST(FrequencyWidgetTest, SpinBoxesAndHandlesFollowEachOther) {
    Band b;
    // Painted without any zone: nothing to snap to, the handles and boxes keep their values.
    b.widget.repaint();
    EXPECT_GE(b.widget.lowSpinBox->minimum(), 0.001);
    b.widget.lowSpinBox->setValue(1.0);
    // 1 Hz is value 300, and the bar and its slider both take it.
    EXPECT_EQ(b.widget.bar->lowerValue, 300);
    EXPECT_EQ(b.widget.bar->slider->lower, 300);
    EXPECT_DOUBLE_EQ(b.widget.lowSpinBox->value(), 1.0);
    // Each spin box bounds the other: the high box's minimum follows the low value, and the low
    // box's maximum follows the high value.
    EXPECT_DOUBLE_EQ(b.widget.highSpinBox->minimum(), 1.0);

    b.widget.highSpinBox->setValue(100.0);
    EXPECT_EQ(b.widget.bar->upperValue, 500);
    EXPECT_DOUBLE_EQ(b.widget.lowSpinBox->maximum(), 100.0);
}

TEST(FrequencyWidgetTest, ZonesWidenTheRangeAndHandlesSnapToTheGoodBand) {
    Band b;
    // The warn zone reaches below the band's 0.001 minimum. The range and the low box's minimum
    // widen to 0.0001, and the handles and boxes snap to the good zone's edges 0.1 and 1000.
    b.widget.setWarnSensorArea(0.0001, 10000);
    b.widget.setGoodSensorArea(0.1, 1000);
    b.widget.repaint();
    EXPECT_DOUBLE_EQ(b.widget.bar->rangeLow, 0.0001);
    EXPECT_DOUBLE_EQ(b.widget.lowSpinBox->minimum(), 0.0001);
    EXPECT_DOUBLE_EQ(b.widget.bar->snappedHigh, 1000.0);
    EXPECT_DOUBLE_EQ(b.widget.bar->snappedLow, 0.1);
    EXPECT_DOUBLE_EQ(b.widget.highSpinBox->value(), 1000.0);
    EXPECT_DOUBLE_EQ(b.widget.lowSpinBox->value(), 0.1);

    // Only good zones: no common band is drawn, both handles go to one snap point.
    b.widget.bar->cleanup();
    b.widget.setGoodSensorArea(0.1, 1000);
    b.widget.repaint();
    // With good zones only, both snapped values land on the same point.
    EXPECT_EQ(b.widget.bar->snappedHigh, b.widget.bar->snappedLow);
}
