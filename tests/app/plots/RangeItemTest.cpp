// Range rectangles: hover distances, edge drags and the wrapped phase band.
#include "PlotTestSupport.h"

#include "plots/VtCustomItemRect.h"
#include "plots/VtRectItem.h"

#include <memory>

namespace {
// A plot with keys 0..100 and values -300..300, laid out at 400 x 300.
struct ItemFixture {
    std::unique_ptr<QCustomPlot> plot = std::make_unique<QCustomPlot>();
    QCPAxisRect* rect = plot->axisRect();

    ItemFixture() {
        plot->resize(400, 300);
        plot->xAxis->setRange(0, 100);
        plot->yAxis->setRange(-300, 300);
        plot->replot();
    }
    QPointF at(double key, double value = 0) const {
        return QPointF(plot->xAxis->coordToPixel(key), plot->yAxis->coordToPixel(value));
    }
    QMouseEvent event(QEvent::Type type, double key) const {
        return QMouseEvent(type, at(key).toPoint(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    }
};
} // namespace

// 5 pixels from an edge is outside the hover tolerance but inside the one-edge test's.
TEST(RangeItemTest, HoverToleranceIsExclusiveOneEdgeTestInclusive) {
    ItemFixture f;
    auto* item = new VtRectItem(f.rect, CurveRangeSelection, PhaseRangeType, 20, 60, f.plot.get(), false);
    const QPointF fivePastEnd = f.at(60) + QPointF(5, 0);
    EXPECT_FALSE(item->isItemWithinHoverTolerance(fivePastEnd));
    EXPECT_EQ(item->hoveredSide, ItemRectNone);
    EXPECT_TRUE(item->isItemWithinHoverTolerance(fivePastEnd, ItemRectEnd));
    EXPECT_EQ(item->movingSide, ItemRectEnd);
    EXPECT_TRUE(item->isItemWithinHoverTolerance(f.at(20) + QPointF(-4, 0)));
    EXPECT_EQ(item->hoveredSide, ItemRectStart);

    // Exactly halfway, on the top edge: the plain test picks the start, the one-edge test
    // accepts either edge.
    const QPointF middleOfTop = f.at(40, 200);
    EXPECT_TRUE(item->isItemWithinHoverTolerance(middleOfTop));
    EXPECT_EQ(item->hoveredSide, ItemRectStart);
    EXPECT_TRUE(item->isItemWithinHoverTolerance(middleOfTop, ItemRectEnd));
    EXPECT_TRUE(item->isItemWithinHoverTolerance(middleOfTop, ItemRectStart));
}

TEST(RangeItemTest, DraggedEdgesNeverPassEachOther) {
    struct Case {
        VTItemRectControl side;
        AxisOrder order;
        double k;
        double start, end;
    } cases[] = {
        {ItemRectStart, Ascending, 70, 60, 60}, // collapses at the end
        {ItemRectStart, Ascending, 40, 40, 60},
        {ItemRectStart, Descending, 50, 60, 60}, // below the end on a descending axis
        {ItemRectEnd, Ascending, 10, 20, 20},    // cannot pass the start
        {ItemRectEnd, Descending, 90, 20, 20},
        {ItemRectNone, Ascending, 90, 20, 60},
    };
    for (const Case& c : cases) {
        const QPair<double, double> keys = VtRectItem::movedKeys(20, 60, c.k, c.side, c.order);
        EXPECT_EQ(keys.first, c.start) << c.side << " " << c.order << " " << c.k;
        EXPECT_EQ(keys.second, c.end) << c.side << " " << c.order << " " << c.k;
    }
}

// Drawn by the mouse: a press starts the rectangle, a drag spans it; a later drag of the start
// edge past the end is refused and the plot's own dragging is back after the release.
TEST(RangeItemTest, MouseDrawsAndRefusesAnEdgeDragPastTheOtherEdge) {
    ItemFixture f;
    auto* item = new VtRectItem(f.rect, CurveXY, PhaseRangeType, f.plot.get(), true);
    QMouseEvent press = f.event(QEvent::MouseButtonPress, 30);
    QMouseEvent drag = f.event(QEvent::MouseMove, 50);
    QMouseEvent release = f.event(QEvent::MouseButtonRelease, 50);
    item->mousePressEvent(&press);
    EXPECT_FALSE(f.plot->interactions().testFlag(QCP::iRangeDrag));
    item->mouseMoveEvent(&drag);
    item->mouseReleaseEvent(&release);
    const double start = item->getItemRectStart();
    EXPECT_NEAR(start, 30, 0.5);
    EXPECT_NEAR(item->getItemRectEnd(), 50, 0.5);

    QMouseEvent hover(QEvent::MouseMove, f.at(start).toPoint() + QPoint(2, 0), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    item->mouseMoveEvent(&hover);
    ASSERT_EQ(item->hoveredSide, ItemRectStart);
    QMouseEvent grab(QEvent::MouseButtonPress, hover.pos(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    item->mousePressEvent(&grab);
    QMouseEvent pastEnd = f.event(QEvent::MouseMove, 70);
    item->mouseMoveEvent(&pastEnd);
    EXPECT_NEAR(item->getItemRectStart(), start, 1e-9);
    QMouseEvent inside = f.event(QEvent::MouseMove, 40);
    item->mouseMoveEvent(&inside);
    EXPECT_NEAR(item->getItemRectStart(), 40, 0.5);
    // Released outside the axis rect: the drag still ends.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    item->mouseReleaseEvent(&outside);
    EXPECT_TRUE(f.plot->interactions().testFlag(QCP::iRangeDrag));
    EXPECT_FALSE(item->mouseDown);
}

TEST(RangeItemTest, BumpsThatWouldReachTheOtherEdgeAreIgnored) {
    ItemFixture f;
    auto* item = new VtRectItem(f.rect, CurveRangeSelection, PhaseRangeType, 20, 60, f.plot.get(), false);
    item->bumpItemStart(40, BumpIncrease);
    EXPECT_EQ(item->getItemRectStart(), 20);
    item->bumpItemStart(5, BumpIncrease);
    EXPECT_EQ(item->getItemRectStart(), 25);
    item->bumpItemEnd(35, BumpDecrease);
    EXPECT_EQ(item->getItemRectEnd(), 60);
    item->bumpItemEnd(10, BumpIncrease);
    EXPECT_EQ(item->getItemRectEnd(), 70);

    auto* time = new VtRectItem(f.rect, 100, 3700, -1, 1, f.plot.get(), CurveRangeSelection);
    time->drawItem(QPointF(100.0, 1), QPointF(3700.7, -1));
    const TimeMaskRange range = time->getTimeSelectionParameters();
    EXPECT_EQ(range.startTime, 100u);
    EXPECT_EQ(range.endTime, 3700u);
    EXPECT_EQ(range.curve, CurveRangeSelection);
}

// A phase range through +-180 is drawn as two bands; the extra band follows the visibility.
TEST(RangeItemTest, WrappedPhaseRangeIsSplitInTwo) {
    ItemFixture f;
    VtCustomItemRect ranges(f.plot.get(), f.rect, f.rect, CurveYX);
    ranges.firstKey = 0;
    ranges.lastKey = 100;

    ranges.drawPolarRangesItem(MPMaskRange{1, 10, 100, 170, -170});
    ASSERT_NE(ranges.getExtraItem(), nullptr);
    VtRectItem* extra = ranges.extraItem;
    EXPECT_EQ(extra->topLeft->value(), 180);
    EXPECT_EQ(extra->bottomRight->value(), 170);
    EXPECT_EQ(ranges.phaseItem->topLeft->value(), -170);
    EXPECT_EQ(ranges.phaseItem->bottomRight->value(), -180);
    EXPECT_EQ(ranges.amplitudeItem->topLeft->value(), 100);
    EXPECT_EQ(ranges.amplitudeItem->bottomRight->value(), 10);
    EXPECT_TRUE(extra->visible());

    ranges.setItemsVisible(false);
    EXPECT_FALSE(extra->visible());
    ranges.setItemsVisible(true);
    EXPECT_TRUE(extra->visible());

    ranges.drawPolarRangesItem(MPMaskRange{1, 10, 100, -170, 170});
    EXPECT_EQ(ranges.getExtraItem(), nullptr);
    EXPECT_FALSE(extra->visible());
    EXPECT_EQ(ranges.phaseItem->topLeft->value(), 170);
    EXPECT_EQ(ranges.phaseItem->bottomRight->value(), -170);
    ranges.setItemsVisible(true);
    EXPECT_FALSE(extra->visible());
}
