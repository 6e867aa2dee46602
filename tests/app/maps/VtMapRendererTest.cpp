/*
 * Renders a map with three markers to an image and checks the picture's size, that its labels are
 * readable, that no tiles were fetched, that the first marker's red fill appears at its centre,
 * and that the frame band is drawn. The tile layer is pointed at a loopback server so any request
 * would show up in the server's path log.
 */
#include "maps/VtMapRenderer.h"
#include "maps/VtStaticMapLayer.h"

#include "MapTestSupport.h"
#include "MapsTestSupport.h"
#include "support/LoopbackTileServer.h"
#include "support/MapLabelChecks.h"
#include "support/TempDir.h"

#include <QNetworkProxy>
#include <gtest/gtest.h>

using orvtest::record;

TEST(VtMapRendererTest, RendersItemsAtTheRequestedSizeWithoutTheNetwork) {
    orvtest::clearMapSettings();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // With no map, `render` returns a null image.
    EXPECT_TRUE(VtMapRenderer(nullptr).render(10, 10).isNull());

    orvtest::LoopbackTileServer server;
    orvtest::TempDir project("orv_render24");
    orvtest::TestMap map;
    map.getMapLayer()->setServiceEndpoint(false, server.basePath());
    map.getMapLayer()->setProbeAddress(server.probeUrl());
    map.setProjectFolder(QString::fromStdString(project.path()));
    MapItemProperties a = record("a", QGeoCoordinate(45, -80));
    a.brush = QBrush(QColor(255, 0, 0));
    map.addNewItem({a});
    map.addNewItem({record("b", QGeoCoordinate(45.002, -80.004))});
    map.addNewItem({record("c", QGeoCoordinate(45.002, -80.004), "Site beside b")});

    VtMapRenderer renderer(&map);
    const QImage image = renderer.render(800, 600);
    ASSERT_EQ(image.size(), QSize(800, 600));
    // The picture is drawn at once: its names are placed by then, not on a later turn of events.
    orvtest::expectMapLabelsReadable(map, "as rendered");
    if (!qEnvironmentVariableIsEmpty("ORV_SAVE_RENDER"))
        image.save(qEnvironmentVariable("ORV_SAVE_RENDER"));
    // The short wait gives any late tile request time to reach the server before its log is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.paths().isEmpty());
    // The marker's scene centre is mapped to view pixels, and a 7 by 7 pixel neighbourhood is
    // searched for red within a tolerance of 30. This allows for rounding and antialiasing at the
    // edge of the fill.
    const QPoint centre = map.mapFromScene(map.getMapItems().value("a").first()->getCenterPos());
    bool red = false;
    for (int dx = -3; dx <= 3 && !red; ++dx)
        for (int dy = -3; dy <= 3 && !red; ++dy)
            red = colourNear(QColor(255, 0, 0), image.pixel(centre + QPoint(dx, dy)), 30);
    EXPECT_TRUE(red);
    // The frame band is drawn around the map.
    EXPECT_TRUE(colourNear(QColor(240, 240, 240), image.pixel(15, 520), 6));
}
