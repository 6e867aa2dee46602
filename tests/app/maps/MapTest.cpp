/*
 * Tests of the map widget: how it fits its view to its items, how far zoom can go, which UTM zone
 * it picks, its table of records and items, selection and hover by id, and the tile service it
 * reads from settings and fetches from. Each test builds a TestMap, adds records with addNewItem,
 * shows it, and then reads the transform, buttons, signals or log. The fixture clears the stored
 * map settings before and after each test, so one test's choice of provider cannot reach the next.
 * It also resets the message-box presenter that LocalMapTakesTheZoneOfItsItems installs.
 */
#include "maps/Map.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtMapGrid.h"
#include "maps/VtMapItem.h"
#include "maps/VtStaticMapLayer.h"
#include "maps/VtWatermark.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include "MapTestSupport.h"
#include "MapsTestSupport.h"
#include "support/LoopbackTileServer.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using orvtest::record;
using orvtest::TestMap;

namespace {
// Answers every box without a user and remembers what was shown.
class RecordingPresenter : public MessageBoxPresenter {
public:
    // Appends the title and text in call order instead of opening a box, so a test can run without
    // a user and then check that no warning came up.
    void showWarning(QWidget*, const QString& title, const QString& text) override {
        titles.append(title);
        texts.append(text);
    }
    QStringList titles;
    QStringList texts;
};

// Fixture shared by every TEST_F here: it handles settings, proxy and presenter, and provides a
// show helper and a viewport test.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::clearMapSettings();
        // Sets the proxy for the whole application, so requests to the loopback tile server go
        // straight to it and never pass through a system proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }
    void TearDown() override {
        orvtest::clearMapSettings();
        // The RecordingPresenter a test installs is a local of that test. Clearing it here keeps
        // later tests from reaching it once it has been destroyed.
        VtExceptionHandler::setPresenter(nullptr);
    }
    // Shows the map and lets its first paint build it.
    static void show(Map& map, int w = 800, int h = 600) {
        map.resize(w, h);
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        // A non-null full extent means the first paint has built the map. Callers that need the
        // view to rest after that wait longer themselves.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    }
    static bool inView(const Map& map, const QPointF& scenePoint) {
        // Maps the scene point to viewport pixels and checks that the viewport rectangle contains
        // it.
        return map.viewport()->rect().contains(map.mapFromScene(scenePoint));
    }
};
} // namespace

TEST_F(MapTest, EmptyMapShowsTheSquareAroundTheDefaultPlaceAndTheWatermark) {
    TestMap map;
    QSignalSpy updated(&map, &Map::mapUpdated);
    show(map);
    // Showing the map must announce exactly one rebuild.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_TRUE(map.watermark->isVisible());
    // With no items, the scene rectangle is the projection's whole valid area.
    EXPECT_EQ(map.sceneRect(), map.getProjection().getValidMappingArea());
    const VtMapCoordinate c = map.getProjection().toMapCoord(VtMapProjection::VELTROP_COORD);
    EXPECT_TRUE(map.getFullExtent().contains(QPointF(c.x, c.y)));
    // The first paint zooms to the visible items, of which there are none: the plane origin.
    EXPECT_TRUE(inView(map, QPointF(0, 0)));
    EXPECT_FALSE(map.zoomOutButton->isEnabled());
}

TEST_F(MapTest, OneItemFillsTheDoubledThousandMetreSquare) {
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    show(map);
    ASSERT_EQ(map.getMapItems().value("a").size(), 1);
    const QPointF centre = map.getMapItems().value("a").first()->getCenterPos();
    EXPECT_TRUE(inView(map, centre));
    EXPECT_FALSE(map.watermark->isVisible());
    // The 1000-m square fitted, then doubled: at least 2000 m show in both directions.
    const QPointF topLeft = map.mapToScene(QPoint(0, 0));
    const QPointF bottomRight = map.mapToScene(QPoint(map.viewport()->width(), map.viewport()->height()));
    // 1980 rather than 2000 leaves about 1% for pixel rounding. Y is compared top minus bottom
    // because the view flips y (the negative m22 of fromScale(20, -20) below), so scene y grows
    // upward.
    EXPECT_GE(bottomRight.x() - topLeft.x(), 1980);
    EXPECT_GE(topLeft.y() - bottomRight.y(), 1980);
    EXPECT_DOUBLE_EQ(map.getFullExtent().width(), map.getFullExtent().height());
    EXPECT_TRUE(map.getFullExtent().contains(centre));
}

// A project's maps are built inside their window while it is still hidden, at a size they never
// show with: a single site must still come up a few kilometres across, in the middle, and stay
// so while the window is resized until the user zooms.
TEST_F(MapTest, SingleSiteBuiltBeforeTheWindowShowsIsAFewKilometresAcross) {
    // Two kinds of map, each created as a child of a window that has not been shown yet. The
    // window owns the map and deletes it when the loop iteration ends.
    const std::function<Map*(QWidget*)> kinds[] = {[](QWidget* w) { return new TestMap(true, 0, w); },
                                                   [](QWidget* w) { return new ProcSetupMap(w); }};
    for (const auto& make : kinds) {
        QWidget window;
        Map& map = *make(&window);
        const QString kind = map.inherits("ProcSetupMap") ? "setup" : "library";
        SCOPED_TRACE(kind.toStdString());
        (new QVBoxLayout(&window))->addWidget(&map);
        map.addNewItem({record("a", QGeoCoordinate(49.26, -123.25), "MT01")});
        // The rebuild runs while the window is hidden, at a size the map never shows with. This is
        // the case the fit must survive.
        map.reconstructMap(); // as the library's controller does when the project opens
        const auto across = [&] {
            return map.mapToScene(QPoint(map.viewport()->width(), 0)).x() - map.mapToScene(QPoint(0, 0)).x();
        };
        const auto expectFitted = [&](const char* when) {
            SCOPED_TRACE(when);
            const QPoint centre = map.mapFromScene(map.getMapItems().value("a").first()->getCenterPos());
            // The item must sit within 4 px (Manhattan distance) of the viewport's centre.
            EXPECT_LE((centre - map.viewport()->rect().center()).manhattanLength(), 4);
            EXPECT_GE(across(), 1000.0);
            EXPECT_LE(across(), 10000.0);
        };
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        expectFitted("shown");
        const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            map.grab().save(shots + "/map-single-site-" + kind + ".png");
        window.resize(1300, 700);
        QTest::qWait(20);
        expectFitted("enlarged");

        // Once the user zoomed, a resize keeps the user's scale.
        map.zoomIn(1.0);
        // m11 is the horizontal scale. An exact equality after the resize shows that no refit took
        // place.
        const double scale = map.transform().m11();
        window.resize(900, 600);
        QTest::qWait(20);
        EXPECT_DOUBLE_EQ(map.transform().m11(), scale);
    }
}

TEST_F(MapTest, RecordsWithoutALocationNeitherBlankTheMapNorCountAsAZone) {
    for (ProjectionType type : {WebMercator, UTM}) {
        SCOPED_TRACE(type);
        TestMap map;
        map.addNewItem({record("good", QGeoCoordinate(50, 8))});
        // A default-constructed QGeoCoordinate is invalid: a record with no location.
        map.addNewItem({record("nowhere", QGeoCoordinate())});
        show(map);
        if (type == UTM)
            map.setProjection(VtMapProjection(UTM, QGeoCoordinate(50, 8)));
        map.zoomFullExtent();
        // A record with no location must not make the extent or scale NaN or infinite.
        EXPECT_TRUE(std::isfinite(map.getFullExtent().width()));
        EXPECT_TRUE(std::isfinite(map.transform().m11()));
        EXPECT_GT(map.transform().m11(), 0);
        EXPECT_TRUE(inView(map, map.getMapItems().value("good").first()->getCenterPos()));
        // Only the located record counts, so there is one zone and no warning.
        EXPECT_FALSE(map.zoneWarningIcon->isVisible());
        if (type == UTM) {
            EXPECT_EQ(map.getProjection().zone(), 32);
        }
    }
}

TEST_F(MapTest, UtmZoneGoesToTheMajorityAndATieToTheLowerZone) {
    const struct {
        std::vector<double> longitudes;
        int zone;
    } cases[] = {{{-80.5, -79.5, -74.5}, 17}, {{-74.5, -80.5}, 17}, {{-74.5, -73.5, -80.5}, 18}};
    for (const auto& c : cases) {
        TestMap map;
        int n = 0;
        for (double lon : c.longitudes)
            map.addNewItem({record(QString("id%1").arg(n++), QGeoCoordinate(44, lon))});
        show(map);
        // The projection is handed a fixed coordinate, yet each expected zone comes only from the
        // items' longitudes.
        map.setProjection(VtMapProjection(UTM, VtMapProjection::VELTROP_COORD));
        EXPECT_EQ(map.getProjection().zone(), c.zone);
        // The items span two zones, so the warning shows, and its tooltip names the chosen zone.
        EXPECT_TRUE(map.zoneWarningIcon->isVisible());
        EXPECT_EQ(map.zoneWarningIcon->toolTip(),
                  QString("The coordinates of the sites in other zones are transposed to zone %1N. You may get (0,0) "
                          "points when transposing is not possible.")
                      .arg(c.zone));
        EXPECT_EQ(map.sceneRect(), map.getFullExtent());
        // Index 1 of the chooser is UTM. LocalMapTakesTheZoneOfItsItems selects UTM the same way.
        EXPECT_EQ(map.projectionCombo->currentIndex(), 1);
    }
}

TEST_F(MapTest, ReconstructionKeepsTheZoomedAreaAndAnnouncesTheScale) {
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.addNewItem({record("b", QGeoCoordinate(45.01, -80.01))});
    show(map);
    map.zoomIn(2.0);
    const QPointF before = map.mapToScene(map.viewport()->rect().center());
    const double scale = map.transform().m11();
    QSignalSpy spy(&map, &Map::scaleChanged);
    map.reconstructMap();
    // A rebuild announces its scale exactly once, even though the scale hardly changes (within
    // 2%).
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NEAR(map.transform().m11(), scale, scale * 0.02);
    const QPointF after = map.mapToScene(map.viewport()->rect().center());
    // Within a few pixels: the fit leaves a margin.
    EXPECT_NEAR(after.x(), before.x(), 4 / scale);
    EXPECT_NEAR(after.y(), before.y(), 4 / scale);
}

TEST_F(MapTest, FirstItemsInAShownEmptyMapAreFittedAndLaterOnesKeepTheView) {
    TestMap map;
    // Watermark text for the screenshot of the empty map.
    map.watermark->m_text = "Drag and drop recordings or calibrations here";
    show(map, 620, 380);
    // ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        map.grab().save(shots + "/map-empty.png");
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.addNewItem({record("b", QGeoCoordinate(45.02, -80.03))});
    QSignalSpy spy(&map, &Map::scaleChanged);
    map.reconstructMap();
    EXPECT_GE(spy.count(), 1);
    for (const QString id : {"a", "b"})
        EXPECT_TRUE(inView(map, map.getMapItems().value(id).first()->getCenterPos())) << id.toStdString();
    // Local scale: a few kilometres across, not the whole valid area.
    const double across = map.mapToScene(QPoint(map.viewport()->width(), 0)).x() - map.mapToScene(QPoint(0, 0)).x();
    // Under 50000 scene units across means the fit zoomed to the items rather than showing the
    // valid area.
    EXPECT_LT(across, 50000);
    EXPECT_FALSE(map.watermark->isVisible());
    if (!shots.isEmpty())
        map.grab().save(shots + "/map-first-items.png");

    // Items arriving while nobody moved the fitted view (an import adds its recordings one by one)
    // are fitted in too.
    map.addNewItem({record("c", QGeoCoordinate(45.3, -79.6))});
    map.reconstructMap();
    for (const QString id : {"a", "b", "c"})
        EXPECT_TRUE(inView(map, map.getMapItems().value(id).first()->getCenterPos())) << id.toStdString();

    // Once the user zoomed, a rebuild with more items keeps what the user looks at.
    map.zoomIn(1.0);
    const double scale = map.transform().m11();
    map.addNewItem({record("d", QGeoCoordinate(46, -79))});
    map.reconstructMap();
    EXPECT_NEAR(map.transform().m11(), scale, scale * 0.02);
    // Record d lies about 100 km away. After the user's zoom, the rebuild keeps the view, so d
    // stays out of it.
    EXPECT_FALSE(inView(map, map.getMapItems().value("d").first()->getCenterPos()));
}

TEST_F(MapTest, AttributionNeverCoversTheEastingTitle) {
    // Three widths, down to one narrow enough to crowd the attribution against the grid's easting
    // title.
    for (const QSize size : {QSize(1000, 600), QSize(520, 400), QSize(380, 300)}) {
        SCOPED_TRACE(size.width());
        TestMap map;
        map.addNewItem({record("a", QGeoCoordinate(45, -80))});
        show(map, size.width(), size.height());
        // Fetching the background is what shows the attribution, as the next assertion requires.
        map.fetchBackground(true);
        ASSERT_TRUE(map.attributionLabel->isVisible());
        // repaint paints at once, unlike update, so the positions read next are those of a
        // finished paint.
        map.viewport()->repaint();
        const auto onScreen = [&](const QGraphicsItem* item) {
            // The item's scene position is mapped to viewport pixels, and the rectangle takes the
            // item's bounding size without scaling.
            return QRect(map.mapFromScene(item->scenePos()), item->boundingRect().size().toSize());
        };
        const QRect attribution = onScreen(map.attributionLabel);
        const QRect title = onScreen(map.getGrid()->eastingTitle());
        EXPECT_FALSE(attribution.intersects(title));
        EXPECT_TRUE(map.viewport()->rect().contains(attribution));
    }
}

TEST_F(MapTest, ZoomStopsExactlyAtItsLimits) {
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    show(map);
    // A step that would pass the limit lands on it and disables "Zoom In".
    map.setTransform(QTransform::fromScale(20, -20));
    // A step of 1.0 doubles the scale, as 12.5 to 25 shows below. Any step of 0.5 up from 20 would
    // overshoot 25, so the zoom lands on the maximum instead.
    map.zoomIn(0.5);
    EXPECT_DOUBLE_EQ(map.transform().m11(), map.getMaxScale());
    EXPECT_FALSE(map.zoomInButton->isEnabled());
    EXPECT_TRUE(map.zoomOutButton->isEnabled());
    QSignalSpy spy(&map, &Map::scaleChanged);
    map.zoomIn(0.5);
    // At the limit, a further step changes nothing and emits no scaleChanged.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_DOUBLE_EQ(map.transform().m11(), 25.0);
    // A step landing exactly on 25 also disables it.
    map.setTransform(QTransform::fromScale(12.5, -12.5));
    // Re-enabled by hand, so the later check shows that this step disabled it again.
    map.zoomInButton->setEnabled(true);
    map.zoomIn(1.0);
    EXPECT_DOUBLE_EQ(map.transform().m11(), 25.0);
    EXPECT_FALSE(map.zoomInButton->isEnabled());
    // Zooming out stops at the scale that shows the whole scene rectangle.
    map.setTransform(QTransform::fromScale(map.getMinScale() * 1.05, -map.getMinScale() * 1.05));
    map.zoomOut(0.5);
    EXPECT_DOUBLE_EQ(map.transform().m11(), map.getMinScale());
    EXPECT_FALSE(map.zoomOutButton->isEnabled());
}

TEST_F(MapTest, RecordTableOperations) {
    // Collects logged messages so the checks below can look for the map's diagnostics.
    MessageCapture log;
    TestMap map;
    // An empty list adds nothing to the table.
    map.addNewItem({});
    EXPECT_TRUE(map.getItemProperties().isEmpty());
    // Two records under one id become two items for that id.
    map.addNewItem({record("a", QGeoCoordinate(45, -80), "first"), record("a", QGeoCoordinate(45, -80))});
    map.addNewItem({record("b", QGeoCoordinate(45.001, -80))});
    show(map);
    EXPECT_EQ(map.getMapItems().value("a").size(), 2);
    // A list of an existing id replaces it; the items follow only at the next construction.
    map.addNewItem({record("a", QGeoCoordinate(45, -80), "replaced")});
    EXPECT_EQ(map.getMapItems().value("a").size(), 2);
    map.reconstructMap();
    ASSERT_EQ(map.getMapItems().value("a").size(), 1);

    // Two records for an id that has one item: rejected with a size-mismatch message.
    QList<MapItemProperties> wrong{record("b", QGeoCoordinate(1, 1), "x"), record("b", QGeoCoordinate(1, 1), "y")};
    map.updateItemMetadata("b", wrong);
    EXPECT_TRUE(log.contains("mismatch of size of number of map items and property items"));
    QList<MapItemProperties> empty;
    // An unknown id is only logged.
    map.updateItemMetadata("zzz", empty);
    EXPECT_TRUE(log.contains("Invalid idx in Map::updateItemMetadata: "));
    QList<MapItemProperties> renamed{record("b", QGeoCoordinate(1, 1), "renamed")};
    map.updateItemMetadata("b", renamed);
    EXPECT_EQ(map.getMapItems().value("b").first()->getProperties().label, "renamed");

    VtMapItem* b = map.getMapItems().value("b").first();
    map.selectItemById("b");
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(map.getIdOfSelectedItem(), "b");
    // Hiding an item also drops its selection and marks its stored record invisible.
    map.setItemVisible("b", false);
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(map.getItemProperties().value("b").first().visible);
    map.setItemVisible("nope", true);
    EXPECT_TRUE(log.contains("Wrong idx passed in Map::setItemVisible "));
    EXPECT_EQ(map.getIdOfSelectedItem(), "");
    // Empties the record table but leaves the drawn items in place.
    map.clearItemListProp();
    EXPECT_TRUE(map.getItemProperties().isEmpty());
    EXPECT_FALSE(map.getMapItems().isEmpty());
}

TEST_F(MapTest, SelectionByIdEmitsNothing) {
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.addNewItem({record("b", QGeoCoordinate(45.001, -80))});
    show(map);
    QSignalSpy one(&map, &Map::mapItemSelected);
    QSignalSpy cleared(&map, &Map::selectionCleared);
    map.selectItemById("a");
    map.selectItemById("b");
    // An unknown id is ignored. Selecting or clearing by id emits neither selection signal.
    map.setItemSelected("unknown", true);
    map.clearItemSelection();
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(cleared.count(), 0);
    EXPECT_EQ(map.getIdOfSelectedItem(), "");
}

TEST_F(MapTest, OneIdIsHoveredAtATime) {
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.addNewItem({record("b", QGeoCoordinate(45.001, -80))});
    show(map);
    VtMapItem* a = map.getMapItems().value("a").first();
    VtMapItem* b = map.getMapItems().value("b").first();
    map.setItemHovered("a", true);
    // Hovering b takes the hover from a: at most one id is hovered.
    map.setItemHovered("b", true);
    EXPECT_FALSE(a->isHovered());
    EXPECT_TRUE(b->isHovered());
    EXPECT_EQ(map.getHoveredId(), "b");
    // Un-hovering an id that is not hovered leaves b as it was.
    map.setItemHovered("a", false);
    EXPECT_TRUE(b->isHovered());
    map.setItemHovered("b", false);
    EXPECT_FALSE(b->isHovered());
    EXPECT_EQ(map.getHoveredId(), "");
    // An unknown id changes nothing.
    map.setItemHovered("ghost", true);
    EXPECT_EQ(map.getHoveredId(), "");
}

TEST_F(MapTest, DistanceAndAzimuthIsOnTheGroundInEitherProjection) {
    TestMap map;
    const QGeoCoordinate from(60, 10);
    for (const VtMapProjection& p : {VtMapProjection(WebMercator), VtMapProjection(UTM, from)}) {
        map.setProjection(p);
        // 100 m due east. distanceTo and azimuthTo measure on the ground, so each projection must
        // give the same 100 m and 90° within 1 cm and 0.01°.
        const QGeoCoordinate to = map.atDistanceAndAzimuth(from, 100, 90);
        EXPECT_NEAR(from.distanceTo(to), 100, 0.01);
        EXPECT_NEAR(from.azimuthTo(to), 90, 0.01);
    }
}

TEST_F(MapTest, ServiceSettingChoosesTheTileServiceAndUnknownValuesFallBack) {
    MessageCapture log;
    const struct {
        QVariant stored;
        MapServiceType expected;
        bool warns;
    } cases[] = {{QVariant(), ThunderforestCycleMap, false},
                 {1, OpenTopoMap, false},
                 {0, OpenCycleMap, false},
                 {7, ThunderforestCycleMap, true},
                 {-1, ThunderforestCycleMap, true},
                 {"topo", ThunderforestCycleMap, true}};
    // Absent → ThunderforestCycleMap, 0 → OpenCycleMap, 1 → OpenTopoMap. An out-of-range number or
    // a string falls back to ThunderforestCycleMap and logs "Unknown map service".
    for (const auto& c : cases) {
        orvtest::clearMapSettings();
        if (c.stored.isValid()) {
            QSettings settings;
            settings.setValue("map/provider", c.stored);
        }
        // Cleared for each case, so a warning from an earlier case is not counted again.
        log.messages.clear();
        TestMap map;
        EXPECT_EQ(map.getServiceType(), c.expected) << c.stored.toString().toStdString();
        // Even a fallback leaves the layer with a valid service.
        EXPECT_TRUE(map.getMapLayer()->service().isValid());
        EXPECT_EQ(log.contains("Unknown map service"), c.warns);
    }
}

TEST_F(MapTest, StoredOpenTopoMapFetchesItsTilesFromTheServer) {
    orvtest::LoopbackTileServer server;
    orvtest::TempDir project("orv_map24");
    {
        QSettings settings;
        settings.setValue("map/provider", 1);
    }
    TestMap map;
    // Points the tile layer and its probe at the loopback server, so no request leaves the
    // machine.
    map.getMapLayer()->setServiceEndpoint(false, server.basePath());
    map.getMapLayer()->setProbeAddress(server.probeUrl());
    map.getMapLayer()->setTransferTimeout(10000);
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.setProjectFolder(QString::fromStdString(project.path()));
    show(map);
    map.fetchBackground(false);
    // More than two tile requests answered, with up to 20 s allowed.
    ASSERT_TRUE(orvtest::waitUntil([&] { return server.answered() > 2; }, 20000));
    EXPECT_EQ(map.getMapLayer()->service().getName(), "Open Topo Map");
    EXPECT_TRUE(map.backgroundRequested);
    EXPECT_TRUE(map.attributionLabel->isVisible());
    // Tiles are cached under the project's map_cache/<service name>. QDir's default filter counts
    // "." and "..", so more than 2 means at least one cached entry.
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return QDir(QString::fromStdString(project.path()) + "/map_cache/Open Topo Map").count() > 2; }, 20000));
}

TEST_F(MapTest, FetchingAServiceUnderUtmNeitherStoresNorDownloads) {
    orvtest::LoopbackTileServer server;
    TestMap map;
    map.getMapLayer()->setServiceEndpoint(false, server.basePath());
    map.getMapLayer()->setProbeAddress(server.probeUrl());
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    show(map);
    map.setProjection(VtMapProjection(UTM, QGeoCoordinate(45, -80)));
    map.fetchBackground(OpenTopoMap);
    // Leaves 100 ms for any request to reach the server before checking that none did.
    QTest::qWait(100);
    EXPECT_FALSE(QSettings().contains("map/provider"));
    EXPECT_TRUE(server.paths().isEmpty());
    EXPECT_EQ(map.getServiceType(), ThunderforestCycleMap);
}

// The refusal while a project grid lies at the origin is the project window's check (its tests).
TEST_F(MapTest, LocalMapTakesTheZoneOfItsItems) {
    RecordingPresenter boxes;
    // Records any warning box instead of showing it. TearDown removes it again.
    VtExceptionHandler::setPresenter(&boxes);
    orvtest::TempDir project("orv_map24grid");
    TestMap map;
    map.addNewItem({record("a", QGeoCoordinate(45, -80))});
    map.setProjectFolder(QString::fromStdString(project.path()));
    show(map);
    // Selecting UTM takes the zone of the item at longitude -80: floor(100 / 6) + 1 = 17.
    map.projectionCombo->setCurrentIndex(1);
    EXPECT_EQ(map.getProjection().type(), UTM);
    EXPECT_EQ(map.getProjection().zone(), 17);
    // Under UTM no tiles are drawn, so the attribution is hidden.
    EXPECT_FALSE(map.attributionLabel->isVisible());
    map.projectionCombo->setCurrentIndex(0);
    EXPECT_EQ(map.getProjection().type(), WebMercator);
    // Switching projections back and forth showed no warning box.
    EXPECT_TRUE(boxes.titles.isEmpty());
}
