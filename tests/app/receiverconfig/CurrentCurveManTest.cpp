// The transmitter current curve: constant or decaying above a corner frequency.
#include "receiverconfig/CurrentCurveMan.h"

#include "plots/VtSinglePlot.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QImage>
#include <QRadioButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds one schedule record per frequency, in the given order, and sets only the frequency field
// of each record.
std::vector<txScheduleRecord_t> schedule(std::initializer_list<float> frequencies) {
    std::vector<txScheduleRecord_t> records;
    for (float f : frequencies) {
        txScheduleRecord_t r;
        r.frequency = f;
        records.push_back(r);
    }
    return records;
}

// Finds the spin box by its object name, so the tests depend on the names used in the widget's
// form.
void setSpin(CurrentCurveMan& w, const char* name, double value) {
    w.findChild<QDoubleSpinBox*>(name)->setValue(value);
}

} // namespace

// Each case traces the curve: up to the corner the current stays at i0, and above it the current
// drops by the slope for every decade. For example, 10000 Hz is one decade above 1000, so 10 − 2 =
// 8. 3162.28 Hz is half a decade above, so the current is 9. 1e6 Hz is three decades above, so it
// is 4. With i0 = 1 the result is 0.5, not 1 − 2.
TEST(CurrentCurveManTest, ControlledCurrentFallsPerDecade) {
    const struct {
        double f, i0, corner, slope, current;
    } cases[] = {
        {100, 10, 1000, 2, 10},   {1000, 10, 1000, 2, 10}, {10000, 10, 1000, 2, 8},
        {3162.28, 10, 1000, 2, 9}, {10000, 1, 1000, 2, 0.5}, {1e6, 10, 1000, 2, 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CurrentCurveMan::controlledCurrent(c.f, c.i0, c.corner, c.slope), c.current, 1e-5) << c.f;
}

TEST(CurrentCurveManTest, CurrentsFollowTheRecordsAndTheMode) {
    CurrentCurveMan widget;
    // The widget starts with no records, so it has no currents, and frame_2 is disabled in the
    // starting mode.
    EXPECT_TRUE(widget.getCurrents().isEmpty());
    auto* frame2 = widget.findChild<QFrame*>("frame_2");
    EXPECT_FALSE(frame2->isEnabled());

    widget.setRecords(schedule({10000, 100, 3162.28f, 1000, 20000}));
    setSpin(widget, "reqCurrentSpin", 12.5);
    // In constant mode, each of the five records gets the requested 12.5.
    EXPECT_EQ(widget.getCurrents(), QVector<double>(5, 12.5));

    widget.findChild<QRadioButton*>("controlledCurrentRadio")->setChecked(true);
    EXPECT_TRUE(frame2->isEnabled());
    // With the corner at 1000, the controlled values start from 10, not from the 12.5 typed above.
    // 100 and 1000 stay at 10. 10000 is one decade up, so it gives 8. 20000 gives 10 −
    // 2·log10(20), about 7.4.
    setSpin(widget, "ampRolloffThreshold", 1000);
    const QVector<double> currents = widget.getCurrents();
    ASSERT_EQ(currents.size(), 5);
    EXPECT_NEAR(currents[0], 8, 1e-9);
    EXPECT_NEAR(currents[1], 10, 1e-9);
    EXPECT_NEAR(currents[2], 9, 1e-5);
    EXPECT_NEAR(currents[3], 10, 1e-9);
    EXPECT_NEAR(currents[4], 10 - 2 * std::log10(20.0), 1e-9);

    // Going back to constant mode disables frame_2 again and brings back the requested current for
    // every record.
    widget.findChild<QRadioButton*>("constCurrentRadio")->setChecked(true);
    EXPECT_FALSE(frame2->isEnabled());
    EXPECT_EQ(widget.getCurrents(), QVector<double>(5, 12.5));

    // Out-of-range entries are corrected to the nearest valid value.
    setSpin(widget, "reqCurrentSpin", 100);
    // 100 is above the spin box's range and is corrected to 40.
    EXPECT_EQ(widget.getCurrents().front(), 40.0);

    // Clearing the records also clears the currents, whatever the mode.
    widget.setRecords({});
    EXPECT_TRUE(widget.getCurrents().isEmpty());
}

TEST(CurrentCurveManTest, PlotRendersTheCurve) {
    CurrentCurveMan widget;
    widget.resize(341, 420);
    widget.findChild<QRadioButton*>("controlledCurrentRadio")->setChecked(true);
    // The powers of four from 1 to 4096, plus 9216, give eight points for the plot's single graph.
    widget.setRecords(schedule({1, 4, 16, 64, 256, 1024, 4096, 9216}));
    widget.plotWidget()->plot->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_EQ(widget.plotWidget()->plot->graphCount(), 1);
    EXPECT_EQ(widget.plotWidget()->plot->graph(0)->dataCount(), 8);
    EXPECT_EQ(widget.plotWidget()->minLayoutSize, QSize(200, 200));

    // The test samples every third pixel of a 300×300 rendering. Finding more than three colours,
    // and one pixel that is strongly blue with little red and green, shows that the curve was
    // drawn.
    const QImage image = widget.plotWidget()->plot->toPixmap(300, 300).toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    bool blue = false;
    for (QRgb c : colours)
        blue = blue || (qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80);
    EXPECT_TRUE(blue);
}
