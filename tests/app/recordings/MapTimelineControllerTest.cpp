/*
 * Tests MapTimelineController, which keeps a Map and a Timeline in step with a RecordingProxyModel
 * over a RecordingModel. The fixture fills the model with two MT recordings, one TDEM and one
 * CSAMT, all at one location with staggered start hours. The controller then gives each recording
 * one timeline bar, plus map items per recording, enabled sensor or dipole. The tests drive
 * selection, hover and visibility from either view and from the model, and insert, remove, update
 * and filter rows. They check that each view mirrors the other without the mirrored view emitting
 * its own signal.
 */
#include "recordings/MapTimelineController.h"

#include "support/TempDir.h"
#include "common/VeltropUtil.h"
#include <QThreadPool>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include "RowFixtures.h"
#include "filters/RecordingFilterLayer.h"
#include "maps/Map.h"
#include "maps/VtMapItem.h"
#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/TdemRxRecordingDataItem.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QTest>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// A map that builds plain items, as the recording library's map does.
class ItemsMap : public Map {
public:
    ItemsMap() : Map(false, false) {}
    // One plain VtMapItem is made per property, in order, placed at the projected map coordinate.
    QList<VtMapItem*> createItem(QList<MapItemProperties>& properties) override {
        QList<VtMapItem*> items;
        for (const MapItemProperties& p : qAsConst(properties)) {
            const VtMapCoordinate c = projection.toMapCoord(p.coordinate);
            items.append(new VtMapItem(QPointF(c.x, c.y), p));
        }
        return items;
    }
};

// The project window: only its signal matters to the controller.
class ProjectWindowStandIn : public QObject {
    Q_OBJECT
signals:
    void setCsamtSites(QList<QString> uuids);
};

// Every recording sits here, so sensor and dipole positions are measured from this point.
const QGeoCoordinate Here(45.0, 10.0);
const QDateTime T0(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC);

// Each recording stops two hours after it starts, so recordings at hours 0 and 1 overlap. The
// instrument id is the first three characters of the id, so "100_a" gives "100".
void fillCommon(RecordingDataItem* rec, const QString& id, int hour) {
    rec->setData(RC::UniqueID, id);
    rec->setData(RC::InstrumentID, id.left(3));
    rec->setData(RC::StationName, "ST " + id);
    rec->setData(RC::StartDateTime, T0.addSecs(hour * 3600));
    rec->setData(RC::StopDateTime, T0.addSecs((hour + 2) * 3600));
    rec->setData(RC::Timezone, QVariant::fromValue(QTimeZone::utc()));
    rec->setData(RC::RxType, 1);
    rec->setData(RC::Location, QVariant::fromValue(Here));
    rec->setData(RC::SiteStatus, 0);
}

RecordingDataItem* mt(const QString& id, int hour) {
    auto* rec = new MtRecordingDataItem();
    fillCommon(rec, id, hour);
    rowtest::addChannel(*rec, "E1");
    return rec;
}

// H1 100 m east, H2 50 m north, H3 off; H1 named by its station.
RecordingDataItem* tdem(const QString& id, int hour, double h1Distance = 100.0) {
    auto* rec = new TdemRxRecordingDataItem();
    fillCommon(rec, id, hour);
    struct S {
        const char* tag;
        bool on;
        double distance, azimuth;
        const char* station;
    };
    // H3 is off, so it gets no map item and no sensor position. Only H1 has a station name, which
    // becomes its label; H2 is labelled by its tag.
    for (const S& s : {S{"H1", true, h1Distance, 90, "S-1"}, S{"H2", true, 50, 0, ""}, S{"H3", false, 10, 180, ""}}) {
        ChannelDataItem* c = rowtest::addChannel(*rec, s.tag, s.on);
        c->setData(CC::ChanSensorDistance, s.distance);
        c->setData(CC::ChanSensorAzimuth, s.azimuth);
        c->setData(CC::ChanStationName, QString::fromLatin1(s.station));
    }
    return rec;
}

RecordingDataItem* csamt(const QString& id, int hour) {
    auto* rec = new CsamtRxRecordingDataItem();
    fillCommon(rec, id, hour);
    // Dipoles are placed relative to the receiver location, so no project grid is needed to
    // position them.
    rec->setData(RC::DipoleLocationRef, QVariant::fromValue(ReceiverLocation));
    for (int i = 1; i <= 4; ++i) {
        ChannelDataItem* c = rowtest::addChannel(*rec, QString("E%1").arg(i));
        c->setData(CC::ChanDipoleName, QString("D%1").arg(i));
        c->setData(CC::ChanNegElectrodeLPos, 0.0);
        c->setData(CC::ChanPosElectrodeLPos, 0.0);
        // Dipole i runs from S = 100(i-1) to 100i, so D1 spans 0 to 100 and D4 spans 300 to 400.
        c->setData(CC::ChanNegElectrodeSPos, 100.0 * (i - 1));
        c->setData(CC::ChanPosElectrodeSPos, 100.0 * i);
    }
    // H1 is not a dipole, so the CSAMT recording still gets four map items.
    rowtest::addChannel(*rec, "H1");
    return rec;
}

class MapTimelineControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing saved timeline settings keeps state left by an earlier test from changing this
        // one's layout.
        QSettings().remove("Timeline");
        ASSERT_TRUE(model.insertRecs({mt("100_a", 0), mt("100_b", 4), tdem("200_a", 1), csamt("300_a", 2)}));
        // The source is set after inserting, so the proxy starts with all four rows.
        proxy.setSourceModel(&model);
        timeline.resize(800, 200);
        map.resize(400, 400);
    }
    // A recording id with no map items gives 0.
    int mapItems(const QString& id) const { return map.getMapItems().value(id).size(); }

    RecordingModel model;
    RecordingProxyModel proxy;
    ItemsMap map;
    Timeline timeline{nullptr, "P1RecordingLibrary", nullptr};
    ProjectWindowStandIn window;
};

} // namespace

TEST_F(MapTimelineControllerTest, BuildsOneBarPerRecordingAndItemsPerSensorOrDipole) {
    MapTimelineController controller(&map, &timeline, &proxy, MapTimelineController::Library, &window);
    map.reconstructMap();
    EXPECT_EQ(timeline.records().size(), 4);
    EXPECT_NE(timeline.bar("200_a"), nullptr);
    EXPECT_EQ(mapItems("100_a"), 1);
    EXPECT_EQ(mapItems("300_a"), 4);

    // TDEM: one item per enabled magnetic sensor, at its distance and azimuth from the recording.
    const QList<MapItemProperties> sensors = map.getItemProperties().value("200_a");
    ASSERT_EQ(sensors.size(), 2);
    EXPECT_EQ(sensors[0].label, "S-1");
    EXPECT_EQ(sensors[1].label, "H2");
    EXPECT_EQ(sensors[0].type, TriangleItem);
    EXPECT_NEAR(Here.distanceTo(sensors[0].coordinate), 100.0, 0.5);
    EXPECT_NEAR(Here.azimuthTo(sensors[0].coordinate), 90.0, 0.5);
    EXPECT_NEAR(Here.distanceTo(sensors[1].coordinate), 50.0, 0.5);
    const QModelIndex tdemRec = model.recIndex("200_a");
    // The coordinate written to each channel's ChanSensorPosition is the one its map item uses,
    // and the off channel H3 has none.
    EXPECT_EQ(model.index(0, CC::ChanSensorPosition, tdemRec).data(Qt::UserRole).value<QGeoCoordinate>(),
              sensors[0].coordinate);
    EXPECT_EQ(model.index(1, CC::ChanSensorPosition, tdemRec).data(Qt::UserRole).value<QGeoCoordinate>(),
              sensors[1].coordinate);
    EXPECT_FALSE(model.index(2, CC::ChanSensorPosition, tdemRec).data(Qt::UserRole).isValid());

    // CSAMT: one item per enabled electric dipole at its centre, cross-hatched off the grid.
    const QList<MapItemProperties> dipoles = map.getItemProperties().value("300_a");
    const QModelIndex csamtRec = model.recIndex("300_a");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dipoles[i].label, QString("D%1").arg(i + 1));
        EXPECT_EQ(dipoles[i].type, DipoleItem);
        EXPECT_EQ(dipoles[i].coordinate,
                  model.index(i, CC::ChanDipolePosition, csamtRec).data(Qt::UserRole).value<QGeoCoordinate>());
        // Cross-hatching marks dipoles not placed on a project grid. Here the reference is the
        // receiver location; after the switch to GridOrigin, the grid is still not in the project.
        EXPECT_EQ(dipoles[i].brush.style(), Qt::DiagCrossPattern);
    }
    model.setData(model.recIndex("300_a", RC::DipoleLocationRef), QVariant::fromValue(GridOrigin));
    EXPECT_EQ(controller.getBrush(proxy.recIndex("300_a").row()).style(), Qt::DiagCrossPattern); // grid not in the project
    EXPECT_EQ(controller.getBrush(proxy.recIndex("100_a").row()).style(), Qt::SolidPattern);
    EXPECT_EQ(timeline.records().value("300_a").recordingType, REC_TYPE_CSAMT);
    EXPECT_EQ(timeline.records().value("100_a").instrumentId, "100");
}

TEST_F(MapTimelineControllerTest, SelectionAndHoverAreMirroredOnce) {
    MapTimelineController controller(&map, &timeline, &proxy, MapTimelineController::Library, &window);
    map.reconstructMap();
    QSignalSpy selected(&controller, &MapTimelineController::itemSelected);
    QSignalSpy cleared(&controller, &MapTimelineController::selectionCleared);
    QSignalSpy timelineSelected(&timeline, &Timeline::itemSelected);
    QSignalSpy mapSelected(&map, &Map::mapItemSelected);

    // On the map: the timeline follows silently.
    map.getMapItems().value("100_b").first()->setSelected(true);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().value<QPersistentModelIndex>(), QPersistentModelIndex(model.recIndex("100_b")));
    EXPECT_EQ(timeline.getSelectedItemsByID(), QStringList{"100_b"});
    EXPECT_EQ(timelineSelected.count(), 0);

    // On the timeline: the map follows silently.
    selected.clear();
    mapSelected.clear();
    // Selecting one bar and then deselecting another may emit more than once, so only the last
    // emission is checked.
    timeline.bar("100_a")->setSelected(true);
    timeline.bar("100_b")->setSelected(false);
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.last().first().value<QPersistentModelIndex>(), QPersistentModelIndex(model.recIndex("100_a")));
    EXPECT_EQ(map.getIdOfSelectedItem(), "100_a");
    EXPECT_EQ(mapSelected.count(), 0);

    // Clearing on either side clears the other.
    cleared.clear();
    // Clearing the timeline empties the map's scene selection and leaves the controller counting
    // none selected.
    timeline.clearSelection();
    EXPECT_TRUE(map.scene()->selectedItems().isEmpty());
    EXPECT_GE(cleared.count(), 1);
    EXPECT_EQ(controller.getNumSelected(), 0);

    // Hover and visibility follow.
    QSignalSpy timelineHovered(&timeline, &Timeline::itemHovered);
    // Map hover reaches the timeline without firing its itemHovered signal, and timeline hover
    // reaches the map.
    emit map.itemHovered("100_a", true);
    EXPECT_EQ(timeline.hoveredItem(), timeline.bar("100_a"));
    EXPECT_EQ(timelineHovered.count(), 0);
    timeline.hoverEvent(true, timeline.bar("100_b"));
    EXPECT_EQ(map.getHoveredId(), "100_b");
    // Setting Visible with role Qt::UserRole + 1 hides the recording in both views.
    model.setData(model.recIndex("100_b", RC::Visible), false, Qt::UserRole + 1);
    EXPECT_FALSE(timeline.bar("100_b")->isVisible());
    EXPECT_FALSE(map.getMapItems().value("100_b").first()->isVisible());

    // Selecting from the owner changes both views without their signals.
    controller.clearAndSelect("200_a");
    EXPECT_EQ(timeline.getSelectedItemsByID(), QStringList{"200_a"});
    EXPECT_EQ(map.getIdOfSelectedItem(), "200_a");
}

TEST_F(MapTimelineControllerTest, FollowsTheProxyThroughInsertsRemovalsAndUpdates) {
    MapTimelineController controller(&map, &timeline, &proxy, MapTimelineController::Library, &window);
    QSignalSpy deletes(&controller, &MapTimelineController::deleteRequested);
    // Delete requests from either view are passed on as the controller's deleteRequested, even
    // with an empty list.
    emit timeline.deleteRequested({QPersistentModelIndex(model.recIndex("100_a"))});
    emit map.deleteRequested({});
    EXPECT_EQ(deletes.count(), 2);

    // A row inserted after the controller exists still gets a bar and a map item.
    ASSERT_TRUE(model.insertRecs({mt("400_a", 3)}));
    EXPECT_NE(timeline.bar("400_a"), nullptr);
    EXPECT_EQ(mapItems("400_a"), 1);

    // One row's change updates its bar in place; an empty id refreshes every bar.
    model.setData(model.recIndex("100_a", RC::StationName), "Renamed");
    EXPECT_EQ(timeline.records().value("100_a").primaryText, "Renamed");
    // Changing the item directly bypasses the model's change signals, so the bar updates only when
    // refreshTimelineMetadata("") refreshes every bar.
    auto* rec = static_cast<RecordingDataItem*>(model.getParentItem(model.recIndex("100_b")));
    ASSERT_NE(rec, nullptr);
    rec->setData(RC::StationName, QString("Quietly renamed"));
    controller.refreshTimelineMetadata("");
    EXPECT_EQ(timeline.records().value("100_b").primaryText, "Quietly renamed");

    // Channel rows replaced under a recording count as that recording's change: no warning,
    // the sensors' items move to their new places.
    QList<QString> warnings;
    // The pointer is static because a capturing lambda cannot convert to a QtMessageHandler
    // function pointer.
    static QList<QString>* sink = nullptr;
    sink = &warnings;
    auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && sink)
            sink->append(text);
    });
    RecordingTreeItem* h1 = model.getParentItem(model.recIndex("200_a"))->child(0);
    ASSERT_NE(h1, nullptr);
    h1->setData(CC::ChanSensorDistance, 300.0);
    const QModelIndex tdemRec = proxy.recIndex("200_a");
    // This replays the proxy removing and re-inserting all three channel rows of the TDEM
    // recording; the controller rebuilds its items, so H1 moves to 300 m.
    controller.rowsRemoved(tdemRec, 0, 2);
    controller.recsInserted(tdemRec, 0, 2);
    // The previous handler goes back before the checks, so their output is logged normally.
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_TRUE(warnings.filter("UNEXPTECTED").isEmpty()) << qPrintable(warnings.join('\n'));
    const QList<MapItemProperties> sensors = map.getItemProperties().value("200_a");
    ASSERT_EQ(sensors.size(), 2);
    EXPECT_NEAR(Here.distanceTo(sensors[0].coordinate), 300.0, 0.5);

    // A filter pass that hides recordings range by range leaves the views holding the rest.
    RecordingFilterLayer group("G");
    group.useType = GroupFilter;
    // The group filter keeps only the three listed ids, hiding 100_a and 200_a from both views.
    group.criteria << FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"100_b", "300_a", "400_a"});
    proxy.setFilter(&group);
    EXPECT_EQ(timeline.records().keys(), (QList<QString>{"100_b", "300_a", "400_a"}));
    EXPECT_EQ(mapItems("100_a"), 0);
    EXPECT_EQ(mapItems("300_a"), 4);
    RecordingFilterLayer all("all");
    all.useType = GroupFilter;
    // A group filter with no criteria shows all five recordings again.
    proxy.setFilter(&all);
    EXPECT_EQ(timeline.records().size(), 5);

    // Removal rebuilds both views from the list; the row's folder lies in a project, so it goes.
    orvtest::TempDir projectDir("orv_mtc_remove");
    const QString projectPath = QString::fromStdString(projectDir.path());
    // The folder is placed under a directory holding the project marker, so it counts as lying in
    // a project.
    const QString folder = projectPath + "/10128_2020-09-13-122640";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile marker(projectPath + "/" + VeltropUtil::PROJECT_MARKER_NAME);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(model.setData(model.recIndex("400_a", RC::FilePath), folder, Qt::EditRole));
    ASSERT_TRUE(model.removeRows(model.recIndex("400_a").row(), 1));
    // Removal completes through the global thread pool and queued events, and both are drained
    // before the views are checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(timeline.bar("400_a"), nullptr);
    EXPECT_EQ(mapItems("400_a"), 0);
    EXPECT_EQ(timeline.records().size(), 4);
}

TEST_F(MapTimelineControllerTest, TheProjectWindowsCsamtSitesReachTheTimeline) {
    QObject child(&window);
    // The controller's parent is a child of the window, yet the window's setCsamtSites still
    // reaches the timeline.
    MapTimelineController controller(&map, &timeline, &proxy, MapTimelineController::Library, &child);
    emit window.setCsamtSites({"300_a"});
    EXPECT_EQ(timeline.csamtSites(), QList<QString>{"300_a"});
    QSignalSpy icon(&controller, &MapTimelineController::showReceiverIcon);
    // The controller passes the timeline's showReceiverIcon on as its own signal.
    emit timeline.showReceiverIcon();
    EXPECT_EQ(icon.count(), 1);
}

TEST_F(MapTimelineControllerTest, LibraryViewsShowOngoingWarnedAndSelectedRecordings) {
    // 100_c starts 30 hours after T0, and marking it in progress makes its record ongoing.
    ASSERT_TRUE(model.insertRecs({mt("100_c", 30)}));
    model.setData(model.recIndex("100_c", RC::InProgress), true);
    // Missing frames on 100_b draw its bar with a dashed outline.
    model.setData(model.recIndex("100_b", RC::MissingFrames), 3);
    QWidget window;
    window.resize(1000, 600);
    // The views are laid out inside a shown window, so the timeline has real geometry for its
    // rows.
    auto* libraryTimeline = new Timeline(&window, "P1RecordingLibrary", nullptr);
    auto* libraryMap = new ItemsMap;
    libraryMap->setParent(&window);
    libraryTimeline->setGeometry(0, 400, 1000, 200);
    libraryMap->setGeometry(0, 0, 1000, 400);
    MapTimelineController controller(libraryMap, libraryTimeline, &proxy, MapTimelineController::Library, &window);
    libraryMap->reconstructMap();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controller.selectItem("200_a");
    libraryTimeline->fullView();
    QApplication::processEvents();
    Timeline& timeline = *libraryTimeline;
    EXPECT_TRUE(timeline.records().value("100_c").ongoing);
    EXPECT_EQ(timeline.bar("100_b")->outlineStyle(), Qt::DashLine);
    EXPECT_TRUE(timeline.bar("200_a")->isSelected());
    // The five recordings share three instrument ids, 100, 200 and 300, and three rows are shown.
    EXPECT_EQ(timeline.rowCountShown(), 3);
    // ORV_SCREENSHOT_DIR: where a person looking at the views wants the picture.
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(window.grab().save(shots + "/recording-library-views.png"));
    }
}

#include "MapTimelineControllerTest.moc"
