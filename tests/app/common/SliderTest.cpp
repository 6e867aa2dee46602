/*
 * Tests the custom slider widgets and the information group box by driving them with synthetic
 * mouse and wheel events and by reading their pixels. TimerSingleSlider jumps straight to the
 * pressed position, emits mouseWheelStoppedScrolling once after a quiet period that follows the
 * last wheel event, and shows its handle tooltip only when tooltips are enabled.
 * Custom96kRangeSlider paints cells in two colours. SpecialInfoGroupBox uses its check indicator
 * as an information icon, whose clicks show the tooltip and never change the checked state.
 */
#include "QtPrinters.h"
#include "common/Custom96kRangeSlider.h"
#include "common/SingleSliderTooltip.h"
#include "common/SpecialInfoGroupBox.h"
#include "common/TimerSingleSlider.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {
// Sends one wheel notch (120 units of vertical angle delta) at local point (5, 5) straight to the
// widget, without going through the window system.
void wheel(QWidget* w) {
    QWheelEvent event(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

TEST(Slider, ClickJumpsToThePressedPlace) {
    // The second constructor argument sets the quiet period for the wheel-stop signal: with 300,
    // the signal came no sooner than about 280 ms after the last wheel event.
    TimerSingleSlider slider(Qt::Horizontal, 600);
    slider.setRange(0, 100);
    slider.setValue(100);
    // Widening the slider by the handle width leaves exactly 200 pixels over which the handle can
    // travel.
    slider.resize(200 + slider.handleRect().width(), 24);
    slider.show();
    const int span = slider.width() - slider.handleRect().width();
    ASSERT_EQ(span, 200);

    // Pressed at the middle of the span (the handle sits at the far right).
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(span / 2, 12));
    // x = 100 of a 200-pixel span in the range 0..100 maps to 50, instead of stepping by a page
    // toward the press.
    EXPECT_EQ(slider.value(), 50);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(span / 2, 12));

    // Positions are clamped: x = -5 gives 0, x = span / 4 = 50 gives 25, and anything at or past
    // the span gives 100.
    const std::vector<std::pair<int, int>> jumps = {
        {-5, 0}, {0, 0}, {span / 4, 25}, {span, 100}, {span + 30, 100}};
    for (const auto& [x, value] : jumps)
        EXPECT_EQ(slider.valueForPosition(x), value) << "x " << x;
}

TEST(Slider, WheelStopIsSignalledOnceAfterTheLastEvent) {
    TimerSingleSlider slider(Qt::Horizontal, 300);
    slider.setRange(0, 1000);
    QSignalSpy stopped(&slider, &TimerSingleSlider::mouseWheelStoppedScrolling);
    QElapsedTimer sinceLast;
    // Four events 60 ms apart each restart the quiet period, so no signal may come while they
    // arrive.
    for (int i = 0; i < 4; ++i) {
        wheel(&slider);
        sinceLast.start();
        QTest::qWait(60);
    }
    EXPECT_EQ(stopped.count(), 0);
    ASSERT_TRUE(stopped.wait(2000));
    // 280 rather than 300 allows for timer slack.
    EXPECT_GE(sinceLast.elapsed(), 280);
    QTest::qWait(400);
    // Waiting a further 400 ms shows the signal was emitted exactly once.
    EXPECT_EQ(stopped.count(), 1);

    // Nothing while the slider is held down.
    slider.setSliderDown(true);
    wheel(&slider);
    QTest::qWait(500);
    EXPECT_EQ(stopped.count(), 1);
}

TEST(Slider, HandleTooltipOnlyWhenEnabled) {
    TimerSingleSlider slider(Qt::Horizontal, 200);
    slider.setRange(0, 10);
    slider.resize(200, 24);
    slider.show();
    SingleSliderTooltip* tip = slider.handleTooltip();

    // Tooltips are off by default, so this text is not stored, and neither the press nor the wheel
    // shows the tip.
    slider.updateHandleTooltip("5 Hz");
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(190, 12));
    wheel(&slider);
    EXPECT_EQ(tip->text(), "");
    EXPECT_FALSE(tip->isVisible());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(190, 12));

    // Once enabled, updateHandleTooltip sets the text, a press shows the tip and a release hides
    // it.
    slider.SetEnableToolTip(true);
    slider.setValue(0);
    slider.updateHandleTooltip("0 Hz");
    EXPECT_EQ(tip->text(), "0 Hz");
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_TRUE(tip->isVisible());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_FALSE(tip->isVisible());
}

TEST(Slider, RangeSliderPaints) {
    Custom96kRangeSlider slider(Qt::Horizontal, 600);
    slider.setRange(0, 8);
    // With the range 0..8, setHighRangeCount(3) leaves both low and high cells to paint.
    slider.setHighRangeCount(3);
    slider.resize(200, 30);
    // grab() renders the widget into a pixmap without showing it.
    const QImage image = slider.grab().toImage();
    // Cells of both colours are drawn.
    bool low = false, high = false;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Exact colour matches; scanning every pixel finds each cell colour wherever the cells
            // fall.
            low |= c == QColor(153, 255, 204);
            high |= c == QColor(153, 204, 255);
        }
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(InfoGroupBox, IconStylesAndClicksThatNeverToggle) {
    SpecialInfoGroupBox box;
    EXPECT_TRUE(box.isCheckable());
    // The default style sheet shifts the title and draws the information icon in place of the
    // check indicator.
    EXPECT_EQ(box.styleSheet(), "QGroupBox::title {left: 6px;}QGroupBox::indicator {margin-top: 1px;image: "
                                "url(:/icons/fugue/information-white.png);}");
    box.setIcon("star.png");
    EXPECT_TRUE(box.styleSheet().contains("url(:/icons/fugue/star.png)"));
    // The pressed state takes the same icon with a "depressed--" prefix.
    EXPECT_TRUE(box.getStatusIconStylesheet(SpecialInfoGroupBox::Pressed)
                    .contains("url(:/icons/fugue/depressed--star.png)"));

    box.setTitle("Robust settings");
    box.setToolTip("How the robust filter works");
    box.resize(240, 120);
    box.show();
    // The option is filled the way the group box fills its own, so the style returns the
    // indicator's actual rectangle.
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.features |= QStyleOptionFrame::None;
    const QRect indicator =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
    ASSERT_TRUE(indicator.isValid());
    const bool checked = box.isChecked();
    // Three clicks, an odd number, so a click that toggled would leave the state changed.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(&box, Qt::LeftButton, {}, indicator.center());
    EXPECT_EQ(box.isChecked(), checked);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "How the robust filter works");
    QToolTip::hideText();

    // Turning the icon off makes the box non-checkable and removes the image from the indicator
    // rule.
    box.enableIconDisplay(false);
    EXPECT_FALSE(box.isCheckable());
    EXPECT_EQ(box.styleSheet(), "QGroupBox::title {left: 6px;}QGroupBox::indicator {margin-top: 1px;}");
}
