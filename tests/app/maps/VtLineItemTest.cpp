#include "maps/VtLineItem.h"
#include "maps/VtMapProjection.h"
#include "maps/VtRubberBandItem.h"

#include "MapTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

TEST(VtLineItemTest, GroundLengthIsTruncatedOnQtsSphereAndZeroWithoutProjection) {
    VtMapProjection mercator(WebMercator);
    // Plane metres on the equator are 6 371 007.2 / 6 378 137 ground metres on Qt's sphere.
    const struct {
        double planeLength;
        int metres;
    } cases[] = {{1000, 998}, {100, 99}, {0, 0}};
    for (const auto& c : cases) {
        VtLineItem ruler(QPointF(0, 0), mercator);
        ruler.drawTo(QPointF(c.planeLength, 0));
        EXPECT_EQ(ruler.getLineDistance(), c.metres) << c.planeLength;
    }
    VtLineItem plain(QPointF(0, 0), false);
    plain.drawTo(QPointF(5000, 0));
    EXPECT_EQ(plain.getLineDistance(), 0);
    EXPECT_EQ(plain.timer(), nullptr);
    EXPECT_DOUBLE_EQ(plain.zValue(), 1000);
    EXPECT_EQ(plain.line(), QLineF(QPointF(0, 0), QPointF(5000, 0)));
    EXPECT_EQ(plain.pos(), QPointF(0, 0));
}

TEST(VtLineItemTest, LineTimerPacesTimeoutsWhileThePointerRests) {
    VtLineItem line(QPointF(10, 10), true);
    QSignalSpy spy(&line, &VtLineItem::timeout);
    QTest::qWait(60);
    EXPECT_EQ(spy.count(), 0); // nothing before the first move
    line.drawTo(QPointF(20, 20));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(orvtest::waitUntil([&] { return spy.count() >= 5; }, 2000));
    // Five timeouts take about 100 ms of resting; generous on a loaded machine.
    EXPECT_GE(clock.elapsed(), 80);
}

TEST(VtLineItemTest, RubberBandRestartsItsTimerOnEveryMoveAndTheLineDoesNot) {
    VtRubberBandItem band(QPointF(0, 0));
    VtLineItem line(QPointF(0, 0), true);
    QSignalSpy bandSpy(&band, &VtRubberBandItem::timeout);
    band.drawTo(QPointF(5, 5));
    line.drawTo(QPointF(5, 5));
    // No events are handled while sleeping, so neither timer can fire in between.
    QThread::msleep(14);
    band.drawTo(QPointF(6, 6));
    line.drawTo(QPointF(6, 6));
    EXPECT_GT(band.timer()->remainingTime(), 14);
    EXPECT_LE(line.timer()->remainingTime(), 6);
    ASSERT_TRUE(orvtest::waitUntil([&] { return bandSpy.count() >= 2; }, 2000));
    // The rectangle is not normalised: dragging left and down gives negative sides.
    band.drawTo(QPointF(-30, -40));
    EXPECT_EQ(band.boundingRect(), QRectF(0, 0, -30, -40));
    EXPECT_EQ(band.shape().boundingRect(), QRectF(-30, -40, 30, 40));
    EXPECT_DOUBLE_EQ(band.zValue(), 1000);
}
