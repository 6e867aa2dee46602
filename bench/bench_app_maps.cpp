// Map conversions and the city list.
//   (a) 100 000 conversions each way in UTM and Web Mercator: conversions per second
//       (floor: 100 000 per second on one core);
//   (b) a generated list of 47 000 cities: load time (floor 1 s), nearest-city query time
//       (floor 10 ms) and the resident memory the list adds;
//   (c) a set-up map of 5 000 recordings: first construction (floor 2 s), one wheel zoom step
//       (floor 100 ms), one rubber-band evaluation over all items (floor 100 ms) and an offscreen
//       render at 1920 x 1080 (floor 500 ms), with the resident memory;
//   (d) the library map with 20 000 recordings in view, spread at random and on a 200 x 100 survey
//       grid: placing the names once shown, then again for each of a run of selections and resize
//       steps, as a click on a recording or a splitter drag places them (median and worst; floor
//       50 ms per selection).
#include "maps/GeonamesCity.h"
#include "maps/ProcSetupMap.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtMapProjection.h"
#include "maps/VtMapRenderer.h"
#include "maps/VtRubberBandItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsTextItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kConversions = 100000;
constexpr int kCities = 47000;
constexpr int kQueries = 200;

double residentMB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void conversions(const char* name, const VtMapProjection& p, double lat0, double lon0) {
    std::vector<QGeoCoordinate> points;
    points.reserve(kConversions);
    QRandomGenerator random(17);
    for (int i = 0; i < kConversions; ++i)
        points.emplace_back(lat0 + random.bounded(2.0), lon0 + random.bounded(2.0));
    std::vector<VtMapCoordinate> plane(kConversions);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kConversions; ++i)
        plane[i] = p.toMapCoord(points[i]);
    const double forward = clock.nsecsElapsed() / 1e9;
    clock.restart();
    double check = 0;
    for (int i = 0; i < kConversions; ++i)
        check += p.toGeoCoord(plane[i]).latitude();
    const double inverse = clock.nsecsElapsed() / 1e9;
    std::printf("%-14s toMapCoord %10.0f /s   toGeoCoord %10.0f /s   (mean latitude %.3f)\n", name,
                kConversions / forward, kConversions / inverse, check / kConversions);
}
// Opens the map's tool slots to the benchmark: the band is placed as a drag would place it.
class BenchSetupMap : public ProcSetupMap {
public:
    void placeBand(const QPointF& from, const QPointF& to) {
        rubberBand = new VtRubberBandItem(from);
        scene()->addItem(rubberBand);
        rubberBand->drawTo(to);
    }
    void wheel() {
        QWheelEvent e(QPointF(width() / 2, height() / 2), mapToGlobal(QPoint(width() / 2, height() / 2)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheelEvent(&e);
    }
};

void setupMap() {
    constexpr int kRecords = 5000;
    const double before = residentMB();
    BenchSetupMap map;
    map.resize(1280, 800);
    QRandomGenerator random(3);
    for (int i = 0; i < kRecords; ++i) {
        MapItemProperties p;
        p.id = QString("rec%1").arg(i, 5, 10, QChar('0'));
        p.label = QString("S%1").arg(i);
        p.coordinate = QGeoCoordinate(45 + random.bounded(0.5), -80 + random.bounded(0.5));
        p.type = Item_Type(i % 6);
        p.brush = QBrush(QColor("#9ACD32"));
        map.addNewItem({p});
    }
    QElapsedTimer clock;
    clock.start();
    map.reconstructMap();
    map.zoomFullExtent();
    const double buildMs = clock.nsecsElapsed() / 1e6;
    map.setAllItemsEnabled(true);
    clock.restart();
    map.wheel();
    const double zoomMs = clock.nsecsElapsed() / 1e6;
    const QRectF extent = map.getFullExtent();
    map.placeBand(extent.center() - QPointF(extent.width() / 8, extent.height() / 8),
                  extent.center() + QPointF(extent.width() / 8, extent.height() / 8));
    clock.restart();
    map.selectTimeout();
    const double selectMs = clock.nsecsElapsed() / 1e6;
    int selected = 0;
    for (const QList<VtMapItem*>& items : map.getMapItems())
        selected += items.first()->isSelected() ? 1 : 0;
    VtMapRenderer renderer(&map);
    clock.restart();
    const QImage image = renderer.render(1920, 1080);
    const double renderMs = clock.nsecsElapsed() / 1e6;
    std::printf("set-up map     %d records: construction %.0f ms, wheel zoom step %.1f ms, rubber band over all "
                "%.1f ms (%d selected), render %dx%d %.0f ms, %.1f MB resident for the map\n",
                kRecords, buildMs, zoomMs, selectMs, selected, image.width(), image.height(), renderMs,
                residentMB() - before);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Names the library map places for the recordings at `places`, all in view.
void libraryMapLabels(const char* what, const std::vector<QGeoCoordinate>& places) {
    constexpr int kSteps = 15;
    RecLibraryMap map;
    map.resize(1280, 800);
    map.show();
    for (int i = 0; i < int(places.size()); ++i) {
        MapItemProperties p;
        p.id = QString("rec%1").arg(i, 5, 10, QChar('0'));
        p.label = QString("S%1").arg(i);
        p.coordinate = places[i];
        p.type = EllipseItem;
        p.visible = true;
        p.brush = QBrush(QColor("#9ACD32"));
        map.addNewItem({p});
    }
    map.reconstructMap();
    map.zoomFullExtent();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    map.layoutLabels();
    const double firstMs = clock.nsecsElapsed() / 1e6;

    const QStringList ids = map.getMapItems().keys();
    std::vector<double> selections, resizes;
    QRandomGenerator random(11);
    for (int k = 0; k < kSteps; ++k) {
        map.selectItemById(ids.at(int(random.bounded(ids.size()))));
        clock.restart();
        map.layoutLabels();
        selections.push_back(clock.nsecsElapsed() / 1e6);
    }
    for (int k = 0; k < kSteps; ++k) {
        map.resize(1280 - 8 * (k + 1), 800);
        QApplication::processEvents(); // the resize itself, with the fit it makes
        clock.restart();
        map.layoutLabels();
        resizes.push_back(clock.nsecsElapsed() / 1e6);
    }
    int named = 0;
    for (const QList<VtMapItem*>& items : map.getMapItems())
        for (const QGraphicsTextItem* label : items.first()->shownLabels())
            named += label->isVisible() ? 1 : 0;
    std::printf("library map    %d recordings %s: names placed %.1f ms, per selection %.1f ms median "
                "(worst %.1f), per resize step %.1f ms median (worst %.1f), %d names shown\n",
                int(places.size()), what, firstMs, median(selections),
                *std::max_element(selections.begin(), selections.end()), median(resizes),
                *std::max_element(resizes.begin(), resizes.end()), named);
}

void libraryMaps() {
    std::vector<QGeoCoordinate> spread;
    QRandomGenerator random(21);
    for (int i = 0; i < 20000; ++i)
        spread.emplace_back(45 + random.bounded(0.5), -80 + random.bounded(0.7));
    libraryMapLabels("spread", spread);
    // Stations 100 m apart along and across the lines.
    std::vector<QGeoCoordinate> grid;
    const QGeoCoordinate origin(45, -80);
    for (int line = 0; line < 100; ++line)
        for (int station = 0; station < 200; ++station)
            grid.push_back(
                origin.atDistanceAndAzimuth(100.0 * line, 0).atDistanceAndAzimuth(100.0 * station, 90));
    libraryMapLabels("on a 200 x 100 grid", grid);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    conversions("UTM Zone 17N", VtMapProjection(UTM, QGeoCoordinate(45, -79.9)), 44, -80.5);
    conversions("Web Mercator", VtMapProjection(WebMercator), 44, -80.5);

    QTemporaryDir dir;
    const QString path = dir.filePath("cities.txt");
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QTextStream s(&out);
        s.setCodec("UTF-8");
        QRandomGenerator random(5);
        for (int i = 1; i <= kCities; ++i)
            s << i << "\tCity " << i << "\tCity " << i << "\t\t" << QString::number(random.bounded(170.0) - 85, 'f', 5)
              << "\t" << QString::number(random.bounded(360.0) - 180, 'f', 5)
              << "\tP\tPPL\tCA\t\t\t\t\t\t12345\t210\t\tAmerica/Toronto\t2024-01-02\n";
    }
    const double before = residentMB();
    QFile file(path);
    QElapsedTimer clock;
    clock.start();
    const bool loaded = GeonamesCity::instance()->loadGeonamesCityFile(file);
    const double loadSeconds = clock.nsecsElapsed() / 1e9;
    const double after = residentMB();
    clock.restart();
    int64_t ids = 0;
    QRandomGenerator random(9);
    for (int i = 0; i < kQueries; ++i)
        ids += GeonamesCity::instance()->getNearestCity({random.bounded(360.0) - 180, random.bounded(170.0) - 85}).id;
    const double queryMs = clock.nsecsElapsed() / 1e6 / kQueries;
    std::printf("city list      %d cities loaded %s in %.3f s, %.2f ms per nearest-city query, "
                "%.1f MB resident for the list (%.1f MB in all; id sum %lld)\n",
                int(GeonamesCity::instance()->cities().size()), loaded ? "" : "(FAILED)", loadSeconds, queryMs,
                after - before, after, (long long)ids);
    setupMap();
    libraryMaps();
    return 0;
}
