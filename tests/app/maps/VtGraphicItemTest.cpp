/*
 * Checks the five map marker shapes. For each one it covers the bounds at a given position, the
 * selectable and hover flags, and a cosmetic pen that widens on selection. It also checks the 2.3×
 * enlargement about the bounding-box centre and that reset returns to identity. Further tests look
 * at the star's corners, the triangle's hit shape, and how the rounded rectangle and a plain
 * rectangle paint a translucent brush.
 */
#include "maps/VtEllipseGraphicItem.h"
#include "maps/VtRectGraphicItem.h"
#include "maps/VtRoundedRectGraphicItem.h"
#include "maps/VtStarGraphicItem.h"
#include "maps/VtTriangleGraphicItem.h"

#include "MapsTestSupport.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
using Factory = std::function<VtGraphicItem*(QPointF)>;

// One shape per case: a name for the trace, a maker taking the position, and the expected bounding
// rectangle.
struct ShapeCase {
    const char* name;
    Factory make;
    QRectF expectedBounds; // at position (100, 200)
};

// Bounds are in item coordinates. The ellipse made at (100, 200) spans 97.5 to 117.5, so its
// centre is (107.5, 207.5), not the given point. The star's bounds stay around its own origin
// because it is placed by position, as the star test shows.
std::vector<ShapeCase> shapeCases() {
    return {
        {"ellipse", [](QPointF p) { return new VtEllipseGraphicItem(p); }, QRectF(97.5, 197.5, 20, 20)},
        {"rect", [](QPointF p) { return new VtRectGraphicItem(p); }, QRectF(97.5, 197.5, 20, 20)},
        {"triangle", [](QPointF p) { return new VtTriangleGraphicItem(p); }, QRectF(87.5, 187.5, 25, 25)},
        {"star", [](QPointF p) { return new VtStarGraphicItem(p); }, QRectF(-10, -10, 20, 20)},
        {"rounded", [](QPointF p) { return new VtRoundedRectGraphicItem(p); }, QRectF(95, 195, 20, 25)},
    };
}
} // namespace

TEST(VtGraphicItemTest, EveryShapeHasItsBoundsPenAndEnlargementAboutItsCentre) {
    for (const ShapeCase& c : shapeCases()) {
        SCOPED_TRACE(c.name);
        // Owned here, because the shape is never added to a scene.
        std::unique_ptr<VtGraphicItem> shape(c.make(QPointF(100, 200)));
        EXPECT_EQ(shape->boundingRect(), c.expectedBounds);
        EXPECT_TRUE(shape->flags() & QGraphicsItem::ItemIsSelectable);
        EXPECT_TRUE(shape->acceptHoverEvents());
        // A cosmetic pen keeps its width in pixels whatever the view's scale.
        EXPECT_TRUE(shape->pen().isCosmetic());

        // Deselecting always returns to 1.5, selecting widens to 5.
        EXPECT_DOUBLE_EQ(shape->pen().widthF(), 1.5);
        shape->setSelected(true);
        EXPECT_DOUBLE_EQ(shape->pen().widthF(), 5.0);
        shape->setSelected(false);
        EXPECT_DOUBLE_EQ(shape->pen().widthF(), 1.5);

        // Taken before enlarging, because the enlargement must keep this point fixed.
        const QPointF centre = shape->boundingRect().center();
        shape->transformItem(true);
        EXPECT_DOUBLE_EQ(shape->transform().m11(), 2.3);
        EXPECT_DOUBLE_EQ(shape->transform().m22(), 2.3);
        // The centre is the fixed point of the enlargement; a corner moves 2.3 times as far from it.
        const QPointF mappedCentre = shape->transform().map(centre);
        EXPECT_NEAR(mappedCentre.x(), centre.x(), 1e-9);
        EXPECT_NEAR(mappedCentre.y(), centre.y(), 1e-9);
        const QPointF corner = shape->boundingRect().topLeft();
        const QPointF moved = shape->transform().map(corner);
        // Example for the ellipse: its corner x of 97.5 lies 10 left of the centre 107.5, so it
        // maps to 84.5, which is 23 left of the centre.
        EXPECT_NEAR(moved.x() - centre.x(), 2.3 * (corner.x() - centre.x()), 1e-9);
        // A second enlargement replaces the first instead of compounding it.
        shape->transformItem(true);
        EXPECT_DOUBLE_EQ(shape->transform().m11(), 2.3);
        shape->transformItem(false);
        EXPECT_TRUE(shape->transform().isIdentity());
        // Reset leaves the transform origin at the centre.
        EXPECT_EQ(shape->transformOriginPoint(), centre);
    }
}

TEST(VtGraphicItemTest, ResetOnANeverEnlargedShapeStillMovesTheOriginToTheCentre) {
    VtEllipseGraphicItem shape(QPointF(10, 10));
    // The ellipse at (10, 10) spans 7.5 to 27.5, so its centre is (17.5, 17.5).
    shape.transformItem(false);
    EXPECT_TRUE(shape.transform().isIdentity());
    EXPECT_EQ(shape.transformOriginPoint(), QPointF(17.5, 17.5));
}

TEST(VtGraphicItemTest, StarHasTenCornersStartingStraightUpAndIgnoresTheViewFlip) {
    VtStarGraphicItem star(QPointF(300, 400));
    EXPECT_EQ(star.pos(), QPointF(300, 400));
    EXPECT_TRUE(star.flags() & QGraphicsItem::ItemIgnoresTransformations);
    // Corners alternate between outer radius 10 and inner radius 5. Index 0 at y = -10 points up
    // on screen, and ignoring transformations keeps the map's flipped y axis from turning it over.
    const QVector<QPointF> corners = star.corners();
    ASSERT_EQ(corners.size(), 10);
    EXPECT_NEAR(corners[0].x(), 0, 1e-12);
    EXPECT_NEAR(corners[0].y(), -10, 1e-12);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(std::hypot(corners[i].x(), corners[i].y()), i % 2 == 0 ? 10.0 : 5.0, 1e-12) << i;
    EXPECT_EQ(star.boundingRect().center(), QPointF(0, 0));
}

TEST(VtGraphicItemTest, TriangleIsCentredOnItsPositionWithTheApexAtTheSmallerY) {
    VtTriangleGraphicItem triangle(QPointF(0, 0));
    // The hit shape is 15 wide, smaller than the 25-wide bounding rectangle in the shape list.
    const QRectF r = triangle.shape().boundingRect();
    EXPECT_EQ(r, QRectF(-7.5, -7.5, 15, 15));
    // (0, -6) lies near the apex on the axis and is inside. (-6, -6) is at the same height but off
    // to the side, where the triangle is narrow.
    EXPECT_TRUE(triangle.shape().contains(QPointF(0, -6)));
    EXPECT_FALSE(triangle.shape().contains(QPointF(-6, -6)));
}

TEST(VtGraphicItemTest, RoundedRectangleDrawsWhiteUnderATranslucentBrush) {
    QImage image(40, 40, QImage::Format_ARGB32);
    // A black background shows whether white was painted under the brush.
    image.fill(Qt::black);
    VtRoundedRectGraphicItem dipole(QPointF(10, 10));
    dipole.setBrush(QBrush(QColor(255, 0, 0, 128)));
    {
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        dipole.paint(&painter, &option);
    }
    // Half-transparent red over white, not over the black background.
    EXPECT_TRUE(colourNear(QColor(255, 127, 127), image.pixel(15, 17), 4));
    // Outside the clip of the bounding rectangle nothing is drawn.
    EXPECT_TRUE(colourNear(QColor(0, 0, 0), image.pixel(2, 2)));
    // The plain shapes draw their brush directly.
    QImage plain(40, 40, QImage::Format_ARGB32);
    plain.fill(Qt::black);
    VtRectGraphicItem rect(QPointF(10, 10));
    rect.setBrush(QBrush(QColor(255, 0, 0, 128)));
    {
        QPainter painter(&plain);
        QStyleOptionGraphicsItem option;
        rect.paint(&painter, &option);
    }
    // Red at alpha 128 over black gives about (128, 0, 0).
    EXPECT_TRUE(colourNear(QColor(128, 0, 0), plain.pixel(17, 17), 4));
}
