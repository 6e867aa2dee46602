/*
 * Tests the tile layer that draws map tiles into a scene. It covers the pure geometry first (tile
 * boxes, area limits, window size from the view), then downloading against a loopback tile server.
 * For a window set by `setMapArea`, `update` probes the service, draws cached or no-data tiles,
 * and queues downloads that run two at a time. Finished tiles are cached under the project folder.
 * The fixture points the layer at the loopback server and its probe before every test.
 */
#include "maps/VtStaticMapLayer.h"

#include "MapsTestSupport.h"
#include "support/LoopbackTileServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using orvtest::LoopbackTileServer;

namespace {
// Keeps running the event loop in 20 ms steps until `done` holds, returning false once `timeoutMs`
// is passed. Running events is what lets network replies and layer timers progress.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A loopback port nothing listens on: "no internet".
QUrl closedPort() {
    // Listening on port 0 gets a free port from the system. Closing it at once leaves a port where
    // connections are refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return QUrl(QString("http://127.0.0.1:%1/").arg(port));
}

struct TileKey {
    int z;
    int x;
    int y;
};

// Parses an ID such as "15/9108/11784.png": the part before the first '.' is split on '/' into
// zoom, x and y.
TileKey keyOf(const QString& id) {
    const QStringList p = id.section('.', 0, 0).split('/');
    return {p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt()};
}

// A tile is treated as no-data when its pixel at (10, 10) is fully transparent.
bool isNoDataTile(const QGraphicsPixmapItem* item) { return qAlpha(item->pixmap().toImage().pixel(10, 10)) == 0; }

class LayerTest : public ::testing::Test {
protected:
    // Every test starts from the loopback server, its probe and a 3000 ms transfer timeout. The
    // layer must be bound to the scene and have a cache folder before any update.
    void SetUp() override {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(server.isListening());
        layer.setServiceEndpoint(false, server.basePath());
        layer.setProbeAddress(server.probeUrl());
        layer.setTransferTimeout(3000);
        ASSERT_TRUE(layer.renderTo(&scene));
        ASSERT_TRUE(layer.cache().setFolder(QString::fromStdString(project.path())));
    }

    // Tile x, y of a coordinate at a zoom, as the layer's window centre.
    static void tileOf(const QGeoCoordinate& c, int zoom, int64_t& x, int64_t& y) {
        // This is the standard web map tile formula. At zoom 15, longitude -79.9 gives (100.1 /
        // 360) × 32768 = 9111.4, so x = 9111. Latitude 45 gives (1 - 0.8814 / π) × 16384 =
        // 11787.5, so y = 11787.
        const double n = std::pow(2.0, zoom);
        const double phi = c.latitude() * M_PI / 180;
        x = int64_t((c.longitude() + 180) / 360 * n);
        y = int64_t((1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) * n * 0.5);
    }

    LoopbackTileServer server;
    orvtest::TempDir project{"orv_maps"};
    QGraphicsScene scene;
    VtStaticMapLayer layer{VtMapServiceProvider(WikimediaMap), 1.0};
};
} // namespace

// At zoom 2 the world is 4 × 4 tiles, each 10018754 m wide. Tile (1, 1) therefore spans x from
// -10018754 to 0 and y from 10018754 down to 0. Zoom 1, below the minimum, and x outside 0..3 give
// an empty box.
TEST(VtStaticMapLayerMaths, TileBoxesAndRefusedAreas) {
    VtStaticMapLayer layer(VtMapServiceProvider(WikimediaMap), 1.0);
    EXPECT_EQ(layer.getTileBBoxOnMap(2, 1, 1), QRectF(-10018754, 10018754, 10018754, -10018754));
    EXPECT_EQ(layer.getTileBBoxOnMap(1, 1, 1), QRectF(0, 0, 0, 0)) << "below the minimum zoom";
    EXPECT_EQ(layer.getTileBBoxOnMap(2, -1, 1), QRectF(0, 0, 0, 0));
    EXPECT_EQ(layer.getTileBBoxOnMap(2, 5, 1), QRectF(0, 0, 0, 0));

    // Span 11 and zoom 19 are both refused, and the layer keeps zoom 15 and span 5 unchanged.
    for (const auto& bad : {std::make_pair(15, 11), std::make_pair(19, 5)}) {
        MessageCapture capture;
        layer.setMapArea(QGeoCoordinate(10, 10), bad.first, bad.second);
        EXPECT_TRUE(capture.contains("Invalid input for VtStaticMapLayer::setMapArea, no setting applied"));
        EXPECT_EQ(layer.zoom(), 15);
        EXPECT_EQ(layer.span(), 5);
    }
}

TEST(VtStaticMapLayerMaths, CurrentViewSetsZoomAndTilesAcross) {
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    // The view scale is fixed, so each width yields zoom 12. Only the span changes with the view
    // width.
    view.setTransform(QTransform::fromScale(1.0 / 20, -1.0 / 20));
    VtStaticMapLayer layer(VtMapServiceProvider(WikimediaMap), 1.0);
    ASSERT_TRUE(layer.renderTo(&scene));
    const struct {
        int width;
        int span;
        int zoom;
    } cases[] = {{3000, 9, 12}, {2600, 9, 12}, {1000, 3, 12}, {300, 1, 12}};
    // 2600 px would be 10 tiles across, made odd 11: more than a window spans, so 9.
    for (const auto& c : cases) {
        view.resize(c.width, 400);
        MessageCapture capture;
        layer.setCurrentViewAsMapArea();
        EXPECT_FALSE(capture.contains("Invalid input")) << c.width;
        EXPECT_EQ(layer.span(), c.span) << c.width;
        EXPECT_EQ(layer.zoom(), c.zoom) << c.width;
    }
    MessageCapture capture;
    VtStaticMapLayer unbound(VtMapServiceProvider(WikimediaMap), 1.0);
    // A layer never bound to a scene has no view to measure, so it logs and applies nothing.
    unbound.setCurrentViewAsMapArea();
    EXPECT_TRUE(capture.contains("scene not initialized, setCurrentViewAsMapArea failed."));
}

// With the probe refused, the layer reports the service as down and requests no tiles. It still
// fills the window with transparent no-data tiles at z 1.0.
TEST_F(LayerTest, WithoutInternetTheWholeWindowIsNoDataAndNothingIsRequested) {
    layer.setProbeAddress(closedPort());
    layer.setMapArea(QGeoCoordinate(45, -79.9), 15, 5);
    layer.update(false, false);
    EXPECT_FALSE(layer.isServiceAvailable());
    EXPECT_EQ(layer.serviceErrorMsg(), "Your internet connection not working");
    EXPECT_TRUE(server.paths().isEmpty());
    // Span 5 draws a 6 × 6 window from the centre tile minus 3 to plus 2. With centre x 9111 and y
    // 11787, that is x 9108..9113 and y 11784..11789.
    ASSERT_EQ(layer.drawnTiles().size(), 36);
    int minX = 1 << 30, maxX = 0, minY = 1 << 30, maxY = 0;
    for (auto it = layer.drawnTiles().cbegin(); it != layer.drawnTiles().cend(); ++it) {
        const TileKey k = keyOf(it.key());
        minX = std::min(minX, k.x), maxX = std::max(maxX, k.x);
        minY = std::min(minY, k.y), maxY = std::max(maxY, k.y);
        EXPECT_TRUE(isNoDataTile(it.value()));
        EXPECT_EQ(it.value()->zValue(), 1.0);
    }
    EXPECT_EQ(minX, 9108);
    EXPECT_EQ(maxX, 9113);
    EXPECT_EQ(minY, 11784);
    EXPECT_EQ(maxY, 11789);
    EXPECT_EQ(layer.activeDownloads(), 0);

    // Zoom 2 clips the window to the 4 x 4 tiles of the world.
    layer.setMapArea(QGeoCoordinate(45, -79.9), 2, 4);
    layer.update(false, false);
    EXPECT_EQ(layer.drawnTiles().size(), 16);
    for (const QString& id : layer.drawnTiles().keys()) {
        const TileKey k = keyOf(id);
        EXPECT_TRUE(k.x >= 0 && k.x <= 3 && k.y >= 0 && k.y <= 3) << id.toStdString();
    }
}

// A red tile is saved in the cache for the centre tile. A cached-only update must draw that tile
// alone and send no request.
TEST_F(LayerTest, CachedOnlyUpdateDrawsCachedTilesAndSkipsTheRest) {
    int64_t xc, yc;
    tileOf(QGeoCoordinate(45, -79.9), 15, xc, yc);
    QPixmap cached(256, 256);
    cached.fill(Qt::red);
    const QString id = layer.service().getTileID(15, xc, yc);
    ASSERT_TRUE(layer.cache().save(layer.service(), id, cached));
    layer.setMapArea(QGeoCoordinate(45, -79.9), 15, 5);
    layer.update(true, false);
    QTest::qWait(50);
    EXPECT_TRUE(server.paths().isEmpty());
    ASSERT_EQ(layer.drawnTiles().keys(), QStringList{id});
    EXPECT_TRUE(colourNear(Qt::red, layer.drawnTiles().value(id)->pixmap().toImage().pixel(5, 5)));
}

// The 150 ms server delay keeps downloads running long enough to be counted. Span 3 gives 16
// tiles: 2 running and 14 queued.
TEST_F(LayerTest, DownloadsRunTwoAtATimeFirstInFirstOutAndAreCached) {
    server.setDelayMs(150);
    layer.setMapArea(QGeoCoordinate(45, -79.9), 15, 3);
    layer.update(false, false);
    EXPECT_TRUE(layer.isServiceAvailable());
    EXPECT_EQ(layer.serviceErrorMsg(), "Service Online");
    EXPECT_EQ(layer.activeDownloads(), 2);
    EXPECT_EQ(layer.pendingRequests(), 14);
    // Up to 15 s is allowed for all tiles to arrive. The server must never have seen more than two
    // requests at once.
    ASSERT_TRUE(waitFor([&] { return layer.drawnTiles().size() == 16 && layer.activeDownloads() == 0; }, 15000));
    EXPECT_LE(server.maxConcurrent(), 2);
    EXPECT_EQ(layer.pendingRequests(), 0);

    // Column by column, west to east, north to south within a column.
    int64_t xc, yc;
    tileOf(QGeoCoordinate(45, -79.9), 15, xc, yc);
    QStringList expected;
    // Tiles run from the centre minus 2 to plus 1 on both axes: outer loop x, inner loop y.
    for (int64_t x = xc - 2; x <= xc + 1; ++x)
        for (int64_t y = yc - 2; y <= yc + 1; ++y)
            expected << QString("/tiles/15/%1/%2.png").arg(x).arg(y);
    QStringList tiles = server.paths().filter(QRegularExpression("^/tiles/15/"));
    // The two running downloads may be answered in either order; the queue itself is FIFO.
    for (int i = 0; i + 1 < tiles.size(); i += 2)
        if (tiles[i] == expected.value(i + 1) && tiles[i + 1] == expected.value(i))
            std::swap(tiles[i], tiles[i + 1]);
    EXPECT_EQ(tiles, expected);
    for (const QByteArray& agent : server.userAgents())
        EXPECT_EQ(agent, "Orvanta/1.0 (Veltrop Geophysics Ltd.)");
    // Every request, including the probe, carries the same user agent.
    EXPECT_EQ(server.userAgents().size(), server.paths().size());

    for (auto it = layer.drawnTiles().cbegin(); it != layer.drawnTiles().cend(); ++it) {
        const TileKey k = keyOf(it.key());
        EXPECT_TRUE(colourNear(LoopbackTileServer::tileColour(k.z, k.x, k.y), it.value()->pixmap().toImage().pixel(10, 10)));
        // Each drawn tile has the colour the server derives from its zoom, x and y, and is saved
        // in the cache.
        EXPECT_TRUE(QFileInfo::exists(layer.cache().getCacheFilePath(layer.service(), it.key()))) << it.key().toStdString();
    }
    const QRectF box = layer.getTileBBoxOnMap(15, xc, yc);
    const QGraphicsPixmapItem* centre = layer.drawnTiles().value(layer.service().getTileID(15, xc, yc));
    // A tile item is placed at the top-left corner of its map box.
    EXPECT_EQ(centre->pos(), box.topLeft());
}

// Span 1 gives 4 tiles, 2 running and 2 queued. The second window moves one tile west, since 360 /
// 32768 degrees is one tile width at zoom 15.
TEST_F(LayerTest, APanWhileTilesLoadFetchesEveryTileOfTheNewWindow) {
    server.setDelayMs(300);
    const QGeoCoordinate first(45, -79.9);
    layer.setMapArea(first, 15, 1);
    layer.update(false, false);
    ASSERT_EQ(layer.activeDownloads(), 2);
    ASSERT_EQ(layer.pendingRequests(), 2);

    // One tile west: the new window shares the tiles that are downloading.
    const QGeoCoordinate second(45, -79.9 - 360.0 / 32768);
    layer.setMapArea(second, 15, 1);
    layer.update(false, false);
    // Once everything has drained, all 4 tiles of the second window must hold real server images.
    // None may be left as a no-data tile from the superseded requests.
    ASSERT_TRUE(waitFor([&] { return layer.activeDownloads() == 0 && layer.pendingRequests() == 0; }, 15000));
    QTest::qWait(700); // late answers of the first window, if any
    EXPECT_LE(server.maxConcurrent(), 2);
    EXPECT_EQ(layer.activeDownloads(), 0);
    int64_t xc, yc;
    tileOf(second, 15, xc, yc);
    ASSERT_EQ(layer.drawnTiles().size(), 4);
    for (int64_t x = xc - 1; x <= xc; ++x)
        for (int64_t y = yc - 1; y <= yc; ++y) {
            const QGraphicsPixmapItem* item = layer.drawnTiles().value(layer.service().getTileID(15, x, y));
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(isNoDataTile(item)) << x << "/" << y;
            EXPECT_TRUE(colourNear(LoopbackTileServer::tileColour(15, int(x), int(y)), item->pixmap().toImage().pixel(10, 10)));
        }
}

TEST_F(LayerTest, FailedAndHungDownloadsBecomeNoDataTiles) {
    // Each mode is tried in turn: a non-image body, 404, and no answer. The mode is switched after
    // `update`, so the probe succeeds but the delayed tile replies fail in that mode.
    for (auto mode : {LoopbackTileServer::Mode::NotImage, LoopbackTileServer::Mode::NotFound, LoopbackTileServer::Mode::Silent}) {
        server.setMode(LoopbackTileServer::Mode::Tiles);
        server.setDelayMs(100);
        layer.setTransferTimeout(2000); // generous on a loaded machine; the hung download waits it out
        layer.setMapArea(QGeoCoordinate(45, -79.9), 15, 1);
        layer.update(false, false);
        ASSERT_TRUE(layer.isServiceAvailable());
        server.setMode(mode); // the delayed tile answers see the new mode
        // The silent case only finishes when the 2000 ms transfer timeout ends the request. The 10
        // s wait covers that.
        ASSERT_TRUE(waitFor([&] { return layer.activeDownloads() == 0 && layer.drawnTiles().size() == 4; }, 10000));
        for (const QGraphicsPixmapItem* item : layer.drawnTiles())
            EXPECT_TRUE(isNoDataTile(item));
        EXPECT_EQ(layer.pendingRequests(), 0);
    }
    // A failed tile must not be cached: the service's cache folder holds no files.
    EXPECT_TRUE(QDir(QString::fromStdString(project.path()) + "/map_cache/Wikimedia Map").entryList(QDir::Files).isEmpty());
}

// With a 500 ms timeout, a check must fail well under 3 s. A silent probe counts as no internet. A
// probe that answers while tiles stay silent counts as the map server being unavailable.
TEST_F(LayerTest, ServiceCheckEndsWithinItsBound) {
    layer.setTransferTimeout(500);
    const struct {
        bool probeSilent;
        const char* message;
    } cases[] = {{true, "Your internet connection not working"},
                 {false, "The requested map server is unavailable at the moment"}};
    server.setMode(LoopbackTileServer::Mode::Silent);
    for (const auto& c : cases) {
        server.setProbeSilent(c.probeSilent);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(layer.checkService());
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(layer.serviceErrorMsg(), c.message);
        EXPECT_FALSE(layer.isServiceAvailable());
    }
    // With normal tiles and a responsive probe, the same layer recovers and reports "Service
    // Online".
    server.setMode(LoopbackTileServer::Mode::Tiles);
    server.setProbeSilent(false);
    EXPECT_TRUE(layer.checkService());
    EXPECT_EQ(layer.serviceErrorMsg(), "Service Online");
}

// The key is saved before the provider switch so the keyed service's URLs carry it. Both the
// refused service check and the refused tile downloads log errors, and no captured message may
// contain the key.
TEST_F(LayerTest, TheAccountKeyNeverReachesALog) {
    const QString key = "0123456789abcdef0123456789abcdef";
    {
        QSettings settings;
        settings.setValue(QString("map/") + VtMapServiceProvider::API_KEY_SETTING, key);
    }
    layer.setMapProvider(ThunderforestCycleMap);
    ASSERT_TRUE(layer.service().getTileURL(3, 1, 1).startsWith("http://127.0.0.1:"));
    ASSERT_TRUE(layer.service().getTileURL(3, 1, 1).endsWith("?apikey=" + key));
    MessageCapture capture;
    server.setMode(LoopbackTileServer::Mode::Forbidden);
    EXPECT_FALSE(layer.checkService());
    server.setMode(LoopbackTileServer::Mode::Tiles);
    server.setDelayMs(200);
    layer.setMapArea(QGeoCoordinate(45, -79.9), 15, 1);
    layer.update(false, false);
    ASSERT_TRUE(layer.isServiceAvailable());
    server.setMode(LoopbackTileServer::Mode::Forbidden);
    ASSERT_TRUE(waitFor([&] { return layer.activeDownloads() == 0 && layer.drawnTiles().size() == 4; }, 10000));
    EXPECT_TRUE(capture.contains("drawTile from Internet error"));
    EXPECT_TRUE(capture.contains("Showing no data tile"));
    for (const QString& m : capture.messages)
        EXPECT_FALSE(m.contains(key)) << m.toStdString();
    // The key is removed so later tests see no account key.
    QSettings().remove(QString("map/") + VtMapServiceProvider::API_KEY_SETTING);
}
