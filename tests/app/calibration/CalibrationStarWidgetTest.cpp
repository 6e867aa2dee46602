/*
 * Checks how CalibrationStarWidget maps a rating byte to five stars and back. With the default
 * marker taken off, the filled count is the rating plus one, capped at five. A click on star n
 * emits n, plus the marker when the byte had one.
 */
#include "calibration/CalibrationStar.h"
#include "calibration/CalibrationStarWidget.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Registers uint8_t so QSignalSpy can record userRatingChanged's argument; the assertion below
// only reads the result.
const int kUint8Registered = qRegisterMetaType<uint8_t>("uint8_t");

// Renders the stars in widget order, '*' for filled and '.' for empty.
QString filled(const CalibrationStarWidget& w) {
    QString s;
    for (CalibrationStar* star : w.stars())
        s += star->isFilled() ? '*' : '.';
    return s;
}

TEST(CalibrationStarWidget, ShowsTheRatingWithAndWithoutTheDefaultMarker) {
    const struct {
        uint8_t value;
        const char* stars;
    } cases[] = {{0, "*...."}, {2, "***.."}, {4, "*****"}, {5, "*****"}, {127, "*...."}, {130, "****."}, {255, "*****"}};
    for (const auto& c : cases) {
        CalibrationStarWidget w(c.value);
        EXPECT_EQ(filled(w), c.stars) << int(c.value);
    }
}

TEST(CalibrationStarWidget, AClickReportsTheStarKeepingTheMarker) {
    const struct {
        uint8_t value;
        int star;
        uint8_t emitted;
        const char* after;
    } cases[] = {{0, 2, 2, "***.."}, {255, 0, 127, "*...."}, {130, 4, 131, "*****"}, {2, 2, 2, "***.."},
                 {127, 3, 130, "****."}};
    for (const auto& c : cases) {
        CalibrationStarWidget w(c.value);
        w.show();
        ASSERT_GT(kUint8Registered, 0);
        QSignalSpy spy(&w, &CalibrationStarWidget::userRatingChanged);
        QTest::mouseClick(w.stars().at(c.star), Qt::LeftButton);
        ASSERT_EQ(spy.count(), 1) << int(c.value);
        EXPECT_EQ(spy.at(0).at(0).value<uint8_t>(), c.emitted) << int(c.value);
        EXPECT_EQ(w.value(), c.emitted);
        EXPECT_EQ(filled(w), c.after) << int(c.value);
    }
}

TEST(CalibrationStarWidget, ADisabledRowIgnoresClicks) {
    CalibrationStarWidget w(1);
    w.show();
    w.setEnabled(false);
    QSignalSpy spy(&w, &CalibrationStarWidget::userRatingChanged);
    QTest::mouseClick(w.stars().at(3), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(filled(w), "**...");
}

} // namespace
