// The recording library's timeline and map-timeline controller on a large library: 2000
// recordings of 50 receivers over one year, and a 30-year axis of two recordings.
//   Prints milliseconds of: the timeline rebuild (floor 500 ms on one core), one full-view
//   repaint offscreen (100 ms), a proxy re-filter with a search layer (50 ms), a controller
//   rebuild through rowsRemoved (1 s), and the 30-year rebuild (1 s); the library proxy's
//   re-filter is also timed with the map and timeline rebuilt once at its end.
#include "common/RecordingDataCol.h"
#include "filters/RecordingFilterLayer.h"
#include "maps/Map.h"
#include "maps/VtMapItem.h"
#include "recordings/MapTimelineController.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QSettings>
#include <QTimeZone>
#include <cstdio>
#include <functional>

namespace RC = RecordingDataCol;

namespace {

class ItemsMap : public Map {
public:
    ItemsMap() : Map(false, false) {}
    // The items keep the order of the properties, each placed at the point the map's own
    // projection gives for its coordinate; an empty list gives an empty result.
    QList<VtMapItem*> createItem(QList<MapItemProperties>& properties) override {
        QList<VtMapItem*> items;
        for (const MapItemProperties& p : qAsConst(properties)) {
            const VtMapCoordinate c = projection.toMapCoord(p.coordinate);
            items.append(new VtMapItem(QPointF(c.x, c.y), p));
        }
        return items;
    }
};

// Builds one MT recording of a receiver: the serial is 1000 plus the receiver, so receiver 7 gives
// "1007", and the unique ID appends the start time to the second, so a receiver's recordings
// differ by start. Stop is start plus hours times 3600 s; latitude steps 0.01 degree per receiver
// and longitude cycles over 40 positions by i % 40.
RecordingDataItem* recording(int receiver, const QDateTime& start, int hours, int i) {
    auto* rec = new MtRecordingDataItem();
    const QString serial = QString::number(1000 + receiver);
    rec->setData(RC::UniqueID, serial + "_" + start.toString("yyyy-MM-dd-HHmmss"));
    rec->setData(RC::InstrumentID, serial);
    rec->setData(RC::StationName, QString("ST-%1").arg(i));
    rec->setData(RC::StartDateTime, start);
    rec->setData(RC::StopDateTime, start.addSecs(hours * 3600));
    rec->setData(RC::Timezone, QVariant::fromValue(QTimeZone::utc()));
    rec->setData(RC::RxType, 1);
    rec->setData(RC::SiteStatus, 0);
    rec->setData(RC::Location, QVariant::fromValue(QGeoCoordinate(45 + receiver * 0.01, 10 + (i % 40) * 0.01)));
    return rec;
}

// Wall-clock time of one call, converted from nanoseconds to milliseconds.
double ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The model feeds the proxy, and the controller ties proxy, map and timeline together. The
// controller is created last, after the proxy has its source and the widgets their size. As the
// last member it is destroyed first, before the objects it points to.
struct Library {
    RecordingModel model;
    RecordingProxyModel proxy;
    ItemsMap map;
    Timeline timeline{nullptr, QString(), nullptr};
    std::unique_ptr<MapTimelineController> controller;

    explicit Library(QList<RecordingDataItem*> items) {
        // Rows go into the model before the proxy gets it as its source.
        model.insertRecs(items);
        proxy.setSourceModel(&model);
        timeline.resize(1200, 600);
        map.resize(800, 600);
        controller = std::make_unique<MapTimelineController>(&map, &timeline, &proxy, MapTimelineController::Library,
                                                             nullptr);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName("orvanta-bench");

    const QDateTime year(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    QList<RecordingDataItem*> items;
    // Receiver i % 50 gets slot i / 50 (0 to 39), slots nine days apart plus one hour per
    // receiver. So i = 57 starts 9 days 7 hours after the year begins and lasts 4 + 57 % 25 = 11
    // hours, and slot 39 starts on day 351.
    for (int i = 0; i < 2000; ++i) {
        const int receiver = i % 50;
        // Each receiver records 40 times over the year, 4 to 28 hours each.
        items << recording(receiver, year.addSecs(static_cast<qint64>(i / 50) * 9 * 86400 + receiver * 3600),
                           4 + i % 25, i);
    }
    Library lib(items);
    // Showing the timeline and running its events first keeps the first layout and paint out of
    // the timed rebuild.
    lib.timeline.show();
    app.processEvents();

    const double rebuild = ms([&] { lib.timeline.reconstructTimeline(); });
    // The view is fitted and its events run before the repaint is timed.
    lib.timeline.fullView();
    app.processEvents();
    // repaint() paints during the call instead of queuing an update, so the span covers the
    // drawing.
    const double repaint = ms([&] { lib.timeline.viewport()->repaint(); });
    RecordingFilterLayer search("search");
    search.useType = SearchFilter;
    search.criteria << FilterCriterion(1, RecordingData, RC::StationName, Contains, QString("ST-1"));
    // A second proxy with updateVisibility off, sorted before the clock starts, times the filter
    // alone. The library proxy below then times the same filter with map and timeline following
    // it.
    RecordingProxyModel alone;
    alone.updateVisibility = false;
    alone.setSourceModel(&lib.model);
    alone.sort(RC::UniqueID);
    const double refilterAlone = ms([&] { alone.setFilter(&search); });
    const double refilter = ms([&] { lib.proxy.setFilter(&search); });
    // A call with an empty parent and row 0 drives the controller's rebuild without removing any
    // row from the model.
    const double controllerRebuild = ms([&] { lib.controller->rowsRemoved(QModelIndex(), 0, 0); });

    // Two 10-hour recordings about thirty years apart, so the axis spans far more days than it has
    // rows.
    Library wide({recording(1, QDateTime(QDate(1995, 3, 1), QTime(0, 0), Qt::UTC), 10, 0),
                  recording(2, QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC), 10, 1)});
    wide.timeline.show();
    app.processEvents();
    // The fit and the events it posts are inside the timed span.
    const double wideRebuild = ms([&] {
        wide.timeline.reconstructTimeline();
        wide.timeline.fullView();
        app.processEvents();
    });

    std::printf("timeline rebuild, 2000 recordings, 50 receivers, one year: %.1f ms (floor 500)\n", rebuild);
    std::printf("full-view repaint offscreen: %.1f ms (floor 100)\n", repaint);
    std::printf("proxy re-filter with a search layer: %.1f ms (floor 50), %d shown\n", refilterAlone, alone.rowCount());
    std::printf("the same with the library's map and timeline following it: %.1f ms\n", refilter);
    std::printf("controller rebuild through rowsRemoved: %.1f ms (floor 1000)\n", controllerRebuild);
    std::printf("30-year axis rebuild and fit: %.1f ms (floor 1000), %d days\n", wideRebuild, wide.timeline.dayCount());
    return 0;
}
