// Station names on a shown map: each beside its own marker, none over another name, at one spot
// as well as a few metres apart, after zooming and after a name changes.
#include "maps/ProcSetupMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtProcSetupMapItem.h"

#include "MapTestSupport.h"
#include "support/MapLabelChecks.h"

#include <gtest/gtest.h>

using orvtest::record;
using orvtest::TestMap;

namespace {
// A receiver and its transmitter on one spot, two stations 100 m apart, one 25 km away.
const struct {
    const char* id;
    QGeoCoordinate where;
} kStations[] = {{"TD01", {49.2402, -123.1987}}, {"TX02", {49.2402, -123.1987}}, {"MT01", {49.2611, -123.2531}},
                 {"PNT1", {49.2618, -123.2540}}, {"RR01", {49.4120, -123.0105}}};

void show(Map& map) {
    map.resize(900, 600);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    QTest::qWait(20);
}
} // namespace

TEST(MapLabelTest, NamesAtOneSpotAndCloseTogetherStayReadableAtEveryZoom) {
    orvtest::clearMapSettings();
    TestMap map;
    for (const auto& s : kStations)
        map.addNewItem({record(s.id, s.where)});
    show(map);
    orvtest::expectMapLabelsReadable(map, "fitted");
    map.zoomOut(2.0);
    QTest::qWait(20);
    orvtest::expectMapLabelsReadable(map, "zoomed out");
    map.zoomIn(6.0);
    QTest::qWait(20);
    orvtest::expectMapLabelsReadable(map, "zoomed in");

    // A longer name takes more room; the others make way.
    QList<MapItemProperties> renamed = map.getItemProperties().value("TX02");
    renamed.first().label = "TX02 transmitter loop";
    map.updateItemMetadata("TX02", renamed);
    QTest::qWait(20);
    orvtest::expectMapLabelsReadable(map, "renamed");
}

// The set-up map's stations carry a bold role under their names: the pair stays with its marker.
TEST(MapLabelTest, RolesOfTheSetUpMapStayWithTheirStations) {
    orvtest::clearMapSettings();
    ProcSetupMap map;
    for (const auto& s : kStations)
        map.addNewItem({record(s.id, s.where)});
    show(map);
    map.setAllItemsEnabled(true);
    for (const char* id : {"MT01", "PNT1", "TD01"})
        qobject_cast<VtProcSetupMapItem*>(map.getMapItems().value(id).first())->setItemStationRole("P:M");
    QTest::qWait(20);
    orvtest::expectMapLabelsReadable(map, "with roles");
}
