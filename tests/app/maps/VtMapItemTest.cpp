/*
 * Checks how a map marker builds its drawing from a properties record and how it reacts to
 * enabling, selection, hover, visibility and view zoom. Each test adds a `VtMapItem` or
 * `VtProcSetupMapItem` to the fixture's scene and reads back its first shape, label, flags, z
 * value and transform. State changes are driven directly through the item's setters, not through
 * mouse events. The emitted `itemSelectionChanged` signal is read with a `QSignalSpy`.
 */
#include "maps/VtEllipseGraphicItem.h"
#include "maps/VtMapItem.h"
#include "maps/VtProcSetupMapItem.h"
#include "maps/VtRoundedRectGraphicItem.h"
#include "maps/VtStarGraphicItem.h"
#include "maps/VtTriangleGraphicItem.h"

#include "MapTestSupport.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QSignalSpy>
#include <gtest/gtest.h>

using orvtest::record;

namespace {
// Each test gets a fresh scene, so items left from one test never affect z values or selection in
// another.
class MapItemTest : public ::testing::Test {
protected:
    // Adds a marker built from `p` at scene point `at` and returns it. The scene takes ownership
    // through `addItem`, so tests never delete what they add.
    VtMapItem* add(const MapItemProperties& p, QPointF at = QPointF(100, 100)) {
        auto* item = new VtMapItem(at, p);
        scene.addItem(item);
        return item;
    }
    QGraphicsScene scene;
};
} // namespace

// Type 17 matches no listed item type, so it shows the fallback: an ellipse, the same shape as
// `EllipseItem` and `SiteItem`.
TEST_F(MapItemTest, TypeChoosesTheShapeAndUnknownTypesDrawAnEllipse) {
    const struct {
        int type;
        bool (*isKind)(VtGraphicItem*);
    } cases[] = {
        {EllipseItem, [](VtGraphicItem* s) { return dynamic_cast<VtEllipseGraphicItem*>(s) != nullptr; }},
        {StarItem, [](VtGraphicItem* s) { return dynamic_cast<VtStarGraphicItem*>(s) != nullptr; }},
        {DipoleItem, [](VtGraphicItem* s) { return dynamic_cast<VtRoundedRectGraphicItem*>(s) != nullptr; }},
        {SiteItem, [](VtGraphicItem* s) { return dynamic_cast<VtEllipseGraphicItem*>(s) != nullptr; }},
        {TriangleItem, [](VtGraphicItem* s) { return dynamic_cast<VtTriangleGraphicItem*>(s) != nullptr; }},
        {17, [](VtGraphicItem* s) { return dynamic_cast<VtEllipseGraphicItem*>(s) != nullptr; }},
    };
    // Each case builds its own item, so one type's shape never leaks into the next check.
    for (const auto& c : cases) {
        MapItemProperties p = record("a", QGeoCoordinate(1, 1));
        p.type = Item_Type(c.type);
        VtMapItem* item = add(p);
        // `data(0)` must keep the raw type number, including the unknown 17, even though the
        // drawing falls back to an ellipse.
        EXPECT_TRUE(c.isKind(item->shapes().first())) << c.type;
        EXPECT_EQ(item->data(0).toInt(), c.type);
    }
}

// Z steps traced here: enabled 3.0, disabled 2.5, selected 3.5, selected and hovered 4.5. Hover
// adds 1.0 on top of selection, and leaving hover removes exactly that.
TEST_F(MapItemTest, ZValuesFollowEnableSelectAndHover) {
    VtMapItem* item = add(record("a", QGeoCoordinate(1, 1)));
    EXPECT_DOUBLE_EQ(item->zValue(), 3.0);
    item->setItemEnabled(false);
    // Disabling lowers the marker below enabled ones and greys its fill. Re-enabling must restore
    // the fill the record gave it, not leave it grey.
    EXPECT_DOUBLE_EQ(item->zValue(), 2.5);
    EXPECT_EQ(item->shapes().first()->brush().color(), QColor(Qt::gray));
    item->setItemEnabled(true);
    EXPECT_EQ(item->shapes().first()->brush().color(), QColor("#9ACD32"));
    item->setSelected(true);
    EXPECT_DOUBLE_EQ(item->zValue(), 3.5);
    // Selection scales the shape by 2.3 on the x axis. This is read from the transform's `m11`.
    EXPECT_DOUBLE_EQ(item->shapes().first()->transform().m11(), 2.3);
    item->setHovered(true);
    EXPECT_DOUBLE_EQ(item->zValue(), 4.5);
    item->setHovered(false);
    EXPECT_DOUBLE_EQ(item->zValue(), 3.5);
    // Still enlarged: a selected item stays big after the pointer leaves.
    EXPECT_DOUBLE_EQ(item->shapes().first()->transform().m11(), 2.3);
    item->setSelected(false);
    EXPECT_DOUBLE_EQ(item->zValue(), 3.0);
    // Deselecting must return the shape to an identity transform, with no leftover scale.
    EXPECT_TRUE(item->shapes().first()->transform().isIdentity());
}

// Both showing and hiding a selected item deselect it. The last signal carries the item's name "a"
// and `false`.
TEST_F(MapItemTest, ShowingOrHidingASelectedItemDeselectsItAndSaysSo) {
    for (bool visible : {true, false}) {
        VtMapItem* item = add(record("a", QGeoCoordinate(1, 1)));
        item->setSelected(true);
        ASSERT_TRUE(item->isSelected());
        QSignalSpy spy(item, &VtMapItem::itemSelectionChanged);
        item->setVisible(visible);
        EXPECT_FALSE(item->isSelected());
        // At least one emission is required; only the last one is checked, because more than one
        // may be sent.
        ASSERT_GE(spy.count(), 1);
        EXPECT_EQ(spy.last().at(0).toString(), "a");
        EXPECT_FALSE(spy.last().at(1).toBool());
        EXPECT_EQ(item->isVisible(), visible);
    }
}

// A disabled item still reacts to `selectChangeEvent`: its pen widens to 5 and its z rises to 3.5,
// but its shape is not scaled. Exactly one signal is sent, with `true`.
TEST_F(MapItemTest, SelectingADisabledItemWidensAndLiftsButDoesNotEnlarge) {
    VtMapItem* item = add(record("a", QGeoCoordinate(1, 1)));
    item->setItemEnabled(false);
    QSignalSpy spy(item, &VtMapItem::itemSelectionChanged);
    item->selectChangeEvent(true);
    EXPECT_DOUBLE_EQ(item->shapes().first()->pen().widthF(), 5.0);
    EXPECT_DOUBLE_EQ(item->zValue(), 3.5);
    EXPECT_TRUE(item->shapes().first()->transform().isIdentity());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.first().at(1).toBool());
}

// `updateItemState` replaces the label, fill and tool tip. The shape and the dashed outline chosen
// at construction stay, even though the new record says triangle and clears the warning flags.
TEST_F(MapItemTest, UpdateItemStateKeepsShapeAndOutlineButTakesLabelFillAndTip) {
    MapItemProperties p = record("a", QGeoCoordinate(1, 1), "Station 1");
    p.warningFlags = MapItemProperties::DASHED_OUTLINE_WARNING;
    VtMapItem* item = add(p);
    EXPECT_EQ(item->shapes().first()->pen().style(), Qt::DashLine);
    MapItemProperties q = p;
    q.type = TriangleItem;
    q.warningFlags = 0;
    q.label = "Station <b>2</b> & co";
    q.brush = QBrush(Qt::red);
    q.toolTip = "<b>tip</b>";
    item->updateItemState(q);
    EXPECT_NE(dynamic_cast<VtEllipseGraphicItem*>(item->shapes().first()), nullptr);
    EXPECT_EQ(item->shapes().first()->pen().style(), Qt::DashLine);
    // The markup-looking label must come back unchanged from `toPlainText`, so it is set as plain
    // text and not parsed as rich text.
    EXPECT_EQ(item->label()->toPlainText(), "Station <b>2</b> & co"); // a name, not markup
    EXPECT_EQ(item->shapes().first()->brush().color(), QColor(Qt::red));
    EXPECT_EQ(item->shapes().first()->toolTip(), "<b>tip</b>");
}

// Asking to show the name while the item is hidden leaves the label hidden. The label only appears
// once the item itself is shown again.
TEST_F(MapItemTest, NameShownOnAHiddenItemOnlyWhenItIsShownAgain) {
    VtMapItem* item = add(record("a", QGeoCoordinate(1, 1)));
    item->setSiteNameVisibility(false);
    EXPECT_FALSE(item->label()->isVisible());
    item->setVisible(false);
    item->setSiteNameVisibility(true);
    EXPECT_FALSE(item->label()->isVisible());
    item->setVisible(true);
    EXPECT_TRUE(item->label()->isVisible());
}

// `selectable = false` has to clear the flag on both the group and its shape. It also turns off
// hover on the shape.
TEST_F(MapItemTest, AnUnselectableItemIsNeitherSelectableNorHoverable) {
    MapItemProperties p = record("a", QGeoCoordinate(1, 1));
    p.selectable = false;
    VtMapItem* item = add(p);
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(item->shapes().first()->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(item->shapes().first()->acceptHoverEvents());
}

// The marker is placed at (1000, 2000) and its centre is 7.5 units in on each axis, half of the
// 15-unit box. For scales 0.01, 1 and 25, with y flipped, `parentScaleChanged` must counter-scale
// so the box maps back to 15 by 15 on screen.
TEST_F(MapItemTest, MarkerIsFifteenPixelsWideAtAnyZoomAndItsCentreStaysPut) {
    QGraphicsView view(&scene);
    view.resize(400, 400);
    VtMapItem* item = add(record("a", QGeoCoordinate(1, 1)), QPointF(1000, 2000));
    const QPointF centre = item->getCenterPos();
    EXPECT_EQ(centre, QPointF(1007.5, 2007.5));
    for (double m11 : {0.01, 1.0, 25.0}) {
        SCOPED_TRACE(m11);
        const QTransform t = QTransform::fromScale(m11, -m11);
        view.setTransform(t);
        item->parentScaleChanged(t);
        // The shape records the view's x scale as its `horizontalScaleFactor`. For example, at 25
        // the 15-unit box would be 375 px wide without the counter-scale.
        EXPECT_DOUBLE_EQ(item->shapes().first()->horizontalScaleFactor(), m11);
        // The ellipse's own 15-unit box on screen.
        const QRectF box(QPointF(1000, 2000), QSizeF(15, 15));
        const QRectF onScreen = view.transform().mapRect(item->sceneTransform().mapRect(box));
        EXPECT_NEAR(onScreen.width(), 15.0, 1e-6);
        EXPECT_NEAR(onScreen.height(), 15.0, 1e-6);
        // The counter-scale is about the marker's centre, so the centre keeps its scene position
        // (1007.5, 2007.5) at every zoom.
        const QPointF c = item->sceneTransform().map(centre);
        EXPECT_NEAR(c.x(), 1007.5, 1e-6);
        EXPECT_NEAR(c.y(), 2007.5, 1e-6);
    }
}

TEST_F(MapItemTest, AStarStaysOnItsPlaceAtAnyZoom) {
    // The star is placed by its position, not by its drawing; scaling the group about another
    // point would carry a receiver icon away from its recording.
    MapItemProperties p = record("rx", QGeoCoordinate(1, 1));
    p.type = StarItem;
    VtMapItem* item = add(p, QPointF(5000, -3000));
    // Unlike the ellipse, the star's centre is the point it was placed at, with no 7.5 offset.
    EXPECT_EQ(item->getCenterPos(), QPointF(5000, -3000));
    for (double m11 : {0.01, 1.0, 25.0}) {
        SCOPED_TRACE(m11);
        item->parentScaleChanged(QTransform::fromScale(m11, -m11));
        const QPointF at = item->shapes().first()->scenePos();
        EXPECT_NEAR(at.x(), 5000, 1e-6);
        EXPECT_NEAR(at.y(), -3000, 1e-6);
    }
}

// The expected values show the rule. A role of at least two characters loses its last two and
// gains the letter plus ")", so "R(E)" with H gives "R(H)". Shorter roles keep all their
// characters: "P" gives "PH)" and "" gives "E)".
TEST_F(MapItemTest, ReferenceLetterReplacesTheLastTwoCharacters) {
    const struct {
        const char* role;
        QChar letter;
        const char* expected;
    } cases[] = {{"R(E)", 'H', "R(H)"}, {"R(H)", 'E', "R(E)"}, {"P", 'H', "PH)"}, {"", 'E', "E)"}};
    for (const auto& c : cases) {
        auto* item = new VtProcSetupMapItem(QPointF(0, 0), record("s", QGeoCoordinate(1, 1)));
        scene.addItem(item);
        item->setItemStationRole(c.role);
        // `isRoleEmpty` follows the role text before the update. After the update the role is
        // never empty.
        EXPECT_EQ(item->isRoleEmpty(), QString(c.role).isEmpty());
        item->updateReferenceLabel(c.letter);
        EXPECT_EQ(item->roleText(), c.expected) << c.role;
        EXPECT_FALSE(item->isRoleEmpty());
    }
}

// The role label sits at (20, -20) from the station. It is only scaled (by 1.3) with the station
// once it has text; with no role, `transformItems(true)` leaves it unscaled.
TEST_F(MapItemTest, RoleLabelIsBoldAndEnlargedWithTheStationOnlyWhenItHasText) {
    auto* item = new VtProcSetupMapItem(QPointF(0, 0), record("s", QGeoCoordinate(1, 1)));
    scene.addItem(item);
    EXPECT_EQ(item->roleLabel()->pos(), QPointF(20, -20));
    item->transformItems(true);
    EXPECT_TRUE(item->roleLabel()->transform().isIdentity());
    item->transformItems(false);
    item->setItemStationRole("P");
    EXPECT_TRUE(item->roleLabel()->font().bold());
    // A non-empty role also makes the label bold and 3 points larger than the default font.
    EXPECT_EQ(item->roleLabel()->font().pointSizeF(), QFont().pointSizeF() + 3);
    item->transformItems(true);
    EXPECT_DOUBLE_EQ(item->roleLabel()->transform().m11(), 1.3);
}
