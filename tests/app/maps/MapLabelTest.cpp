// Station names on a shown map: each beside its own marker, none over another name, at one spot
// as well as a few metres apart, after zooming and after a name changes.
#include "maps/MapLabelLayout.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtProcSetupMapItem.h"

#include "MapTestSupport.h"
#include "support/MapLabelChecks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsTextItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using orvtest::record;
using orvtest::TestMap;

namespace {
// A receiver and its transmitter on one spot, with a second recording of the receiver; two
// stations 100 m apart; one 25 km away.
const struct {
    const char* id;
    const char* name;
    QGeoCoordinate where;
} kStations[] = {{"TD01", "TD01", {49.2402, -123.1987}}, {"TX02", "TX02", {49.2402, -123.1987}},
                 {"TD01-b", "TD01", {49.2402, -123.1987}}, {"MT01", "MT01", {49.2611, -123.2531}},
                 {"PNT1", "PNT1", {49.2618, -123.2540}}, {"RR01", "RR01", {49.4120, -123.0105}}};

void show(Map& map) {
    map.resize(900, 600);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    QTest::qWait(20);
}

// ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
void shoot(Map& map, const char* name) {
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        map.grab().save(shots + "/" + name + ".png");
}

QRectF labelOf(const Map& map, const QString& id) {
    for (const orvtest::ShownMapLabel& s : orvtest::shownMapLabels(map))
        if (s.id == id)
            return s.label;
    return {};
}
} // namespace

TEST(MapLabelTest, NamesAtOneSpotAndCloseTogetherStayReadableAtEveryZoom) {
    orvtest::clearMapSettings();
    TestMap map;
    for (const auto& s : kStations)
        map.addNewItem({record(s.id, s.where, s.name)});
    // Six more receivers on a spot of their own: more names than fit around one marker.
    for (int i = 1; i <= 6; ++i)
        map.addNewItem({record(QString("RX%1").arg(i), {49.3300, -123.1200})});
    show(map);
    shoot(map, "map-labels-fitted");
    orvtest::expectMapLabelsReadable(map, "fitted");
    EXPECT_EQ(orvtest::shownMapLabels(map).size(), map.getMapItems().size()) << "every name has room";
    // The station recorded twice is named once: both names lie on one place.
    EXPECT_EQ(labelOf(map, "TD01-b"), labelOf(map, "TD01"));
    map.zoomOut(2.0);
    QTest::qWait(20);
    shoot(map, "map-labels-zoomed-out");
    orvtest::expectMapLabelsReadable(map, "zoomed out");
    map.zoomIn(6.0);
    map.centerOn(map.getMapItems().value("MT01").first()->getCenterPos());
    QTest::qWait(200); // the labels are placed again once the view rests
    orvtest::expectMapLabelsReadable(map, "zoomed in");

    // A longer name takes more room; the others make way.
    QList<MapItemProperties> renamed = map.getItemProperties().value("TX02");
    renamed.first().label = "TX02 transmitter loop";
    map.updateItemMetadata("TX02", renamed);
    QTest::qWait(20);
    orvtest::expectMapLabelsReadable(map, "renamed");
}

// Far more stations on one spot than names fit around it: as many as fit are shown, the rest
// are left out rather than written over each other.
TEST(MapLabelTest, ACrowdedSpotShowsTheNamesThatFit) {
    orvtest::clearMapSettings();
    TestMap map;
    for (int i = 1; i <= 40; ++i)
        map.addNewItem({record(QString("RX%1").arg(i), {49.3300, -123.1200})});
    map.addNewItem({record("RR01", {49.4120, -123.0105})});
    show(map);
    shoot(map, "map-labels-crowded");
    orvtest::expectMapLabelsReadable(map, "crowded");
    const int shown = orvtest::shownMapLabels(map).size();
    EXPECT_GE(shown, 8);
    EXPECT_LE(shown, MapLabelLayout::MAX_AT_SPOT + 1);
}

// The set-up map's stations carry a bold role under their names: the pair stays with its marker.
TEST(MapLabelTest, RolesOfTheSetUpMapStayWithTheirStations) {
    orvtest::clearMapSettings();
    ProcSetupMap map;
    for (const auto& s : kStations)
        map.addNewItem({record(s.id, s.where, s.name)});
    show(map);
    map.setAllItemsEnabled(true);
    for (const char* id : {"MT01", "PNT1", "TD01"})
        qobject_cast<VtProcSetupMapItem*>(map.getMapItems().value(id).first())->setItemStationRole("P:M");
    QTest::qWait(20);
    shoot(map, "setup-map-roles");
    orvtest::expectMapLabelsReadable(map, "with roles");
    EXPECT_EQ(orvtest::shownMapLabels(map).size(), map.getMapItems().size() + 3) << "every name and role has room";
}

namespace {
// Pans the view so the marker of `id` stands at `point` of the viewport, and lets the labels settle.
void moveMarkerTo(Map& map, const QString& id, const QPointF& point) {
    const QPointF now = map.viewportTransform().map(map.getMapItems().value(id).first()->getCenterPos());
    const QPointF centre = QRectF(map.viewport()->rect()).center();
    map.centerOn(map.mapToScene((centre + now - point).toPoint()));
    QTest::qWait(200);
}

// What the map draws over the names, in viewport pixels: the buttons of its tool bar, its
// projection chooser and the tiles' attribution.
struct Overlays {
    QRectF buttons, chooser, attribution;
    QVector<QRectF> all() const { return {buttons, chooser, attribution}; }
};

Overlays overlays(TestMap& map) {
    Overlays out;
    const QPoint offset = map.viewport()->pos();
    for (QWidget* w : map.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QAbstractButton*>(w))
            out.buttons |= QRectF(w->geometry().translated(-offset));
        else if (qobject_cast<QComboBox*>(w))
            out.chooser |= QRectF(w->geometry().translated(-offset));
    }
    if (map.attributionLabel->isVisible())
        out.attribution =
            map.attributionLabel->deviceTransform(map.viewportTransform()).mapRect(map.attributionLabel->boundingRect());
    return out;
}
} // namespace

// A station beside the tool bar or just above the attribution would have its name written where
// they are drawn over it: the name goes to a free side instead. The narrow map lifts the
// attribution into the map, where names are placed.
TEST(MapLabelTest, NamesStayClearOfTheToolBarAndTheAttribution) {
    orvtest::clearMapSettings();
    TestMap map;
    map.addNewItem({record("TD01", {49.2402, -123.1987}, "TD01")});
    map.resize(520, 420);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    QTest::qWait(20);
    const Overlays covered = overlays(map);
    ASSERT_FALSE(covered.buttons.isEmpty());
    ASSERT_FALSE(covered.attribution.isEmpty()) << "the attribution is shown";
    ASSERT_LE(covered.attribution.bottom(), map.viewport()->height() - Map::FRAME_BORDER_WIDTH + 1)
        << "it stands in the map";
    // Each marker where the name's usual place (below right) lies on the overlay.
    const struct {
        const char* what;
        QPointF marker;
    } cases[] = {{"tool-bar", QPointF(covered.buttons.left() - 2, covered.buttons.center().y())},
                 {"attribution", covered.attribution.topLeft() + QPointF(20, -4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moveMarkerTo(map, "TD01", c.marker);
        shoot(map, (std::string("map-label-near-") + c.what).c_str());
        const QRectF label = labelOf(map, "TD01");
        ASSERT_FALSE(label.isNull()) << "the name has room elsewhere";
        for (const QRectF& r : covered.all())
            EXPECT_FALSE(label.adjusted(0.5, 0.5, -0.5, -0.5).intersects(r))
                << "label at " << label.x() << "," << label.y() << " " << label.width() << "x" << label.height();
    }
}

// A name is placed for a marker the user can see: not for one outside the view, whose name
// would point at nothing there; panning it into view names it. A selected marker panned out of
// view stays selected.
TEST(MapLabelTest, AMarkerOutsideTheViewIsNamedOnceAPanBringsItIn) {
    orvtest::clearMapSettings();
    TestMap map;
    for (const char* id : {"TD01", "RR01"})
        for (const auto& s : kStations)
            if (QLatin1String(s.id) == QLatin1String(id))
                map.addNewItem({record(s.id, s.where, s.name)});
    show(map);
    const VtMapItem* rr01 = map.getMapItems().value("RR01").first();
    const QGraphicsTextItem* name = rr01->label();
    ASSERT_TRUE(name->isVisible()) << "named while in view";
    // Just past the left edge, where its name would still fit inside the view.
    moveMarkerTo(map, "RR01", QPointF(-12, map.viewport()->height() / 2));
    EXPECT_FALSE(name->isVisible()) << "named while out of view";
    moveMarkerTo(map, "RR01", QPointF(map.viewport()->width() / 2, map.viewport()->height() / 2));
    EXPECT_TRUE(name->isVisible()) << "not named once panned into view";
    orvtest::expectMapLabelsReadable(map, "panned");

    // Selected with a click, it stays selected while it is out of view and its name hidden.
    QTest::mouseClick(map.viewport(), Qt::LeftButton, Qt::NoModifier, map.mapFromScene(rr01->getCenterPos()));
    ASSERT_TRUE(orvtest::waitUntil([&] { return rr01->isSelected(); }));
    moveMarkerTo(map, "RR01", QPointF(-60, map.viewport()->height() / 2));
    EXPECT_FALSE(name->isVisible()) << "named while out of view";
    EXPECT_TRUE(rr01->isSelected()) << "the selection went with the hidden name";
}

// Which markers show a pixel of their own, as the map draws them: from the greatest depth down,
// the later above the earlier at one depth.
TEST(MapLabelTest, MarkersDrawnOverInFullShowNothingOfTheirOwn) {
    const QRectF view(0, 0, 200, 100);
    const struct {
        const char* what;
        QVector<QRectF> markers;
        QVector<double> depths;
        QVector<bool> seen;
    } cases[] = {
        {"under a later one", {{10, 10, 15, 15}, {8, 8, 20, 20}}, {3, 3}, {false, true}},
        {"under two later ones",
         {{10, 10, 15, 15}, {8, 8, 10, 20}, {17, 8, 10, 20}},
         {3, 3, 3},
         {false, true, true}},
        {"half under a later one", {{10, 10, 15, 15}, {18, 8, 20, 20}}, {3, 3}, {true, true}},
        {"over an earlier one", {{8, 8, 20, 20}, {10, 10, 15, 15}}, {3, 3}, {true, true}},
        {"a later one under a selected one", {{8, 8, 20, 20}, {10, 10, 15, 15}}, {3.5, 3}, {true, false}},
        {"at one place with the top one",
         {{10, 10, 15, 15}, {10, 10, 15, 15}, {10.2, 9.8, 15, 15}},
         {3, 3, 3},
         {true, true, true}},
        {"at one place, both under a later one",
         {{10, 10, 15, 15}, {10, 10, 15, 15}, {5, 5, 30, 30}},
         {3, 3, 3},
         {false, false, true}},
        {"outside the view", {{-30, 10, 15, 15}, {190, 95, 15, 15}}, {3, 3}, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MapLabelLayout::seenMarkers(c.markers, c.depths, view), c.seen);
    }
}

// A name is read as the nearest marker's: with a neighbour a few pixels below the usual place,
// the name goes where its middle lies nearer its own marker; near the view's edge it stays
// inside the view.
TEST(MapLabelTest, ANameStandsNearerItsOwnMarkerThanAnyOtherAndInsideTheView) {
    const QSizeF size(40, 14);
    const QRectF view(0, 0, 400, 300);
    const auto distance = [](const QPointF& p, const QRectF& r) {
        const double dx = std::max({0.0, r.left() - p.x(), p.x() - r.right()});
        const double dy = std::max({0.0, r.top() - p.y(), p.y() - r.bottom()});
        return std::hypot(dx, dy);
    };
    const struct {
        const char* what;
        QRectF own;
        QVector<QRectF> others;
    } cases[] = {
        // Below right of (100,100,10,10) the name would span 110..150 x 110..124, its middle
        // (130,117) 21 px from its marker and 11 px from the neighbour's top at y = 128.
        {"a neighbour below the usual place", {100, 100, 10, 10}, {{130, 128, 10, 10}}},
        // A neighbour above and one below: left of the marker is the only side free.
        {"neighbours above and below", {100, 100, 10, 10}, {{130, 128, 10, 10}, {130, 72, 10, 10}}},
        // At the view's right edge, a name right of the marker would be cut.
        {"at the view's edge", {385, 100, 10, 10}, {}},
        // In the top right corner, with a neighbour left of it: below left.
        {"in the corner", {385, 2, 10, 10}, {{340, 2, 10, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<MapLabelLayout::Label> labels{{c.own, size, "OWN", 1}};
        for (const QRectF& o : c.others)
            labels.append({o, QSizeF(0, 0), QString(), 3});
        const QRectF at = MapLabelLayout::place(labels, view).value(0);
        ASSERT_FALSE(at.isNull()) << "left out";
        EXPECT_TRUE(view.contains(at)) << at.x() << "," << at.y();
        EXPECT_LE(orvtest::screenGap(at, c.own), 0.5) << "away from its marker";
        const double own = distance(at.center(), c.own);
        for (const QRectF& o : c.others)
            EXPECT_LT(own, distance(at.center(), o))
                << "at " << at.x() << "," << at.y() << " nearer the marker at " << o.x() << "," << o.y();
    }
}

// Show/Hide > Station names with a station selected (as the timeline selects it): the names go
// and come back, and the station stays selected, drawn larger, all along.
TEST(MapLabelTest, StationNamesHiddenAndShownFromTheMenuKeepTheSelection) {
    orvtest::clearMapSettings();
    TestMap map;
    for (const auto& s : kStations)
        map.addNewItem({record(s.id, s.where, s.name)});
    show(map);
    map.selectItemById("MT01");
    QTest::qWait(20);
    const VtMapItem* mt01 = map.getMapItems().value("MT01").first();
    ASSERT_TRUE(mt01->isSelected());

    const auto toggleNames = [&] {
        QMenu menu;
        map.buildGeneralMenu(menu);
        QAction* names = nullptr;
        for (QAction* a : menu.actions())
            if (a->menu())
                for (QAction* inner : a->menu()->actions())
                    if (inner->text() == "Station names")
                        names = inner;
        ASSERT_NE(names, nullptr);
        names->trigger();
        QTest::qWait(20);
    };
    toggleNames();
    EXPECT_TRUE(orvtest::shownMapLabels(map).isEmpty()) << "names still shown";
    EXPECT_TRUE(mt01->isSelected()) << "hiding the names dropped the selection";
    EXPECT_EQ(map.getIdOfSelectedItem(), "MT01");
    toggleNames();
    EXPECT_TRUE(mt01->isSelected()) << "showing the names dropped the selection";
    EXPECT_FALSE(labelOf(map, "MT01").isNull()) << "MT01 is not named again";
    orvtest::expectMapLabelsReadable(map, "names shown again");
}
