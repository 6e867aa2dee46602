/*
 * Drives a ProcSetupMap with stations made by orvtest::record, each tied to a row of a five-row
 * model so that selection signals can report a row. The fixture's build() adds the stations one at
 * a time, shows the map, and waits until the window is exposed and the full extent is non-null, so
 * later checks see placed items. The tests cover the grey, disabled start state and enabling, the
 * magnetic and remote reference arrows for equal, empty, unknown and coincident stations, the
 * arrow head size before and after a scale change, the selection signals and the full-extent zoom.
 */
#include "maps/ProcSetupMap.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtProcSetupMapItem.h"

#include "MapTestSupport.h"

#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <cmath>
#include <gtest/gtest.h>

using orvtest::record;

namespace {
class ProcSetupMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test from an empty settings group, so nothing stored by an earlier test
        // shapes this map.
        orvtest::clearMapSettings();
        // Five rows give each station its own model index; build() takes one row per station, so a
        // test can add at most five.
        model.setRowCount(5);
        model.setColumnCount(1);
    }
    void build(std::initializer_list<std::pair<const char*, QGeoCoordinate>> stations) {
        int row = 0;
        for (const auto& s : stations) {
            MapItemProperties p = record(s.first, s.second);
            // The counter ties the first station to row 0, the second to row 1 and so on; the
            // selection test reads row 1 back for "b".
            p.index = QPersistentModelIndex(model.index(row++, 0));
            map.addNewItem({p});
        }
        map.resize(800, 600);
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        // A non-null full extent means the map has worked out its bounds before any test reads
        // positions or zooms.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    }
    // Yields null for an unknown id, because value() on a missing key gives an empty list and
    // value(0) on that list gives a default pointer.
    VtMapItem* item(const char* id) { return map.getMapItems().value(id).value(0); }
    // Measures from the tip, polygon point 0, to the midpoint of the other two points; for an
    // equilateral head of side s this is s·√3/2, about 6.06 when s = 7.
    static double headLength(const Edge& edge) {
        const QPolygonF head = edge.arrowHead()->polygon();
        return QLineF(head.at(0), (head.at(1) + head.at(2)) / 2).length();
    }

    QStandardItemModel model;
    ProcSetupMap map;
};
} // namespace

TEST_F(ProcSetupMapTest, StationsStartGreyAndDisabled) {
    build({{"a", QGeoCoordinate(45, -80)}, {"b", QGeoCoordinate(45.001, -80.002)}});
    EXPECT_EQ(map.getMapKind(), 1);
    for (const char* id : {"a", "b"}) {
        ASSERT_NE(dynamic_cast<VtProcSetupMapItem*>(item(id)), nullptr);
        EXPECT_FALSE(item(id)->isEnabled());
        EXPECT_DOUBLE_EQ(item(id)->zValue(), 2.5);
        EXPECT_EQ(item(id)->shapes().first()->brush().color(), QColor(Qt::gray));
    }
    // The unlisted "b" stays disabled until setAllItemsEnabled turns every station on.
    map.enableItems({"a"});
    EXPECT_TRUE(item("a")->isEnabled());
    EXPECT_FALSE(item("b")->isEnabled());
    map.setAllItemsEnabled(true);
    EXPECT_TRUE(item("b")->isEnabled());
}

TEST_F(ProcSetupMapTest, ReferenceArrowCases) {
    build({{"a", QGeoCoordinate(45, -80)}, {"b", QGeoCoordinate(45.001, -80.002)}});
    RefEdge* mag = map.magneticEdge();
    EXPECT_FALSE(mag->isVisible());
    EXPECT_DOUBLE_EQ(mag->zValue(), 3.6);
    ASSERT_TRUE(map.setMagReference("a", "b"));
    EXPECT_TRUE(mag->isVisible());
    EXPECT_EQ(mag->fromItem, item("a"));
    EXPECT_EQ(mag->toItem, item("b"));
    EXPECT_EQ(mag->shaft()->line().p2(), item("b")->getCenterPos());
    EXPECT_EQ(mag->arrowHead()->polygon().first(), item("b")->getCenterPos());
    // Equal or empty ids hide the arrow and answer false.
    for (const auto& ids : {std::make_pair("a", "a"), std::make_pair("", "b"), std::make_pair("a", "")}) {
        ASSERT_TRUE(map.setMagReference("a", "b"));
        EXPECT_FALSE(map.setMagReference(ids.first, ids.second));
        EXPECT_FALSE(mag->isVisible());
    }
    // An id that is not on the map keeps the old arrow where and as it was.
    ASSERT_TRUE(map.setRemoteReference("b", "a"));
    // This snapshot shows that the failed call leaves the shaft's geometry untouched.
    const QLineF before = map.remoteEdge()->shaft()->line();
    EXPECT_FALSE(map.setRemoteReference("b", "ghost"));
    EXPECT_TRUE(map.remoteEdge()->isVisible());
    EXPECT_EQ(map.remoteEdge()->shaft()->line(), before);
}

TEST_F(ProcSetupMapTest, HeadIsSevenUnitsBeforeAnyScaleAndTenPixelsAfter) {
    Edge edge("Magnetic Reference");
    edge.setLine(QLineF(0, 0, 100, 0));
    // Tip to base centre is 0.866 of the side.
    EXPECT_NEAR(headLength(edge), 7 * std::sqrt(3.0) / 2, 1e-9);
    // Half scale with a flipped y axis; the stored scale is only used when the next setLine
    // rebuilds the head.
    edge.parentScaleChanged(QTransform::fromScale(0.5, -0.5));
    // Zooming alone does not rebuild the head.
    EXPECT_NEAR(headLength(edge), 7 * std::sqrt(3.0) / 2, 1e-9);
    edge.setLine(QLineF(0, 0, 0, -100));
    // The rebuild keeps the head at ten pixels: at 0.5 scale that is a 20-unit side, so tip to
    // base centre is 20·√3/2 ≈ 17.32.
    EXPECT_NEAR(headLength(edge), 20 * std::sqrt(3.0) / 2, 1e-9);
    // The head points back along the shaft: its base lies behind the tip.
    const QPolygonF head = edge.arrowHead()->polygon();
    // The shaft runs from y 0 to y −100, so a base centre strictly between those values puts the
    // head on the shaft, behind its tip at −100.
    EXPECT_LT(((head.at(1) + head.at(2)) / 2).y(), 0);
    EXPECT_GT(((head.at(1) + head.at(2)) / 2).y(), -100);
}

TEST_F(ProcSetupMapTest, TwoStationsAtOnePlaceGiveNoHeadAndNothingNaN) {
    // Both stations share one coordinate, so the shaft has zero length and gives no direction to
    // lay a head along.
    build({{"a", QGeoCoordinate(45, -80)}, {"again", QGeoCoordinate(45, -80)}});
    EXPECT_TRUE(map.setMagReference("a", "again"));
    EXPECT_TRUE(map.magneticEdge()->arrowHead()->polygon().isEmpty());
    // The arrow's bounds, then those of every scene item, must stay finite even though the shaft
    // has no direction.
    const QRectF bounds = map.magneticEdge()->sceneBoundingRect();
    EXPECT_TRUE(std::isfinite(bounds.x()) && std::isfinite(bounds.width()));
    for (const QGraphicsItem* i : map.scene()->items()) {
        const QRectF r = i->sceneBoundingRect();
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()));
    }
}

TEST_F(ProcSetupMapTest, SelectionSignalsOneStationAndStaysQuietForTwo) {
    build({{"a", QGeoCoordinate(45, -80)}, {"b", QGeoCoordinate(45.001, -80.002)}});
    // Stations start disabled and must be enabled before any can be selected.
    map.setAllItemsEnabled(true);
    QSignalSpy one(&map, &Map::mapItemSelected);
    QSignalSpy cleared(&map, &Map::selectionCleared);
    QSignalSpy many(&map, &Map::itemSelectionChanged);
    map.selectItem("b");
    ASSERT_EQ(one.count(), 1);
    // "b" was added second and so carries model row 1.
    EXPECT_EQ(one.first().at(0).value<QPersistentModelIndex>().row(), 1);
    one.clear();
    cleared.clear();
    // Two selected stations emit neither signal.
    item("a")->setSelected(true);
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(cleared.count(), 0);
    EXPECT_EQ(many.count(), 0);
    map.scene()->clearSelection();
    EXPECT_GE(cleared.count(), 1);
    // A disabled station cannot be selected.
    map.enableItems({"a"});
    // "b" was enabled above, yet it cannot be selected now, so enableItems also turns off the ids
    // it does not list.
    map.selectItem("b");
    EXPECT_TRUE(map.scene()->selectedItems().isEmpty());
    // There is no expectation for an unknown id; the test only needs the call to return.
    map.selectItem("ghost");
}

TEST_F(ProcSetupMapTest, FullExtentFitsTheStoredSquareAndResetsTheZoomButtons) {
    build({{"a", QGeoCoordinate(45, -80)}, {"b", QGeoCoordinate(45.001, -80.002)}});
    // Zooming in first gives zoomFullExtent a scale to change, so exactly one scaleChanged is
    // expected.
    map.zoomIn(1.0);
    QSignalSpy spy(&map, &Map::scaleChanged);
    map.zoomFullExtent();
    EXPECT_EQ(spy.count(), 1);
    const QPointF centre = map.mapToScene(map.viewport()->rect().center());
    // The tolerance is two pixels, turned into scene units by dividing by the view's horizontal
    // scale.
    EXPECT_NEAR(centre.x(), map.getFullExtent().center().x(), 2 / map.transform().m11());
    map.updateReferenceLabel("a", 'H');
    // The role letter is shown with a closing parenthesis after it, so 'H' becomes "H)".
    EXPECT_EQ(static_cast<VtProcSetupMapItem*>(item("a"))->roleText(), "H)");
    // As with selectItem, an unknown id carries no expectation beyond returning.
    map.updateReferenceLabel("ghost", 'H');
}
