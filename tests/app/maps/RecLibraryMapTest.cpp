/*
 * Exercises the recording-library map against a real RecordingModel, a RecordingFilterModel kept
 * in a temporary folder and a group proxy over it. Each test starts from four recordings, one of
 * them with no stored location. It fills the map with one ellipse for the MT recording and three
 * dipole items for each CSAMT recording, selects items, and then drives the map through key
 * events, its item menu and its receiver-icon methods. The checks cover the ids in a delete
 * request, which menu entries appear, how group membership grows and is written to the filter
 * file, and how receiver icons and their lines are added, removed and kept in step after a
 * rebuild.
 */
#include "LibraryMapsTestSupport.h"

#include "common/RecordingDataCol.h"
#include "filters/FilterCriterion.h"
#include "filters/FilterMetaTypes.h"
#include "filters/FilterModel.h"
#include "filters/RecFilterFileHandler.h"
#include "filters/RecordingFilterModel.h"
#include "filters/RecordingFilterProxyModel.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtLineItem.h"
#include "maps/VtMapGrid.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QFile>
#include <QGraphicsTextItem>
#include <QInputDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Counts the key presses that reach the map's scene.
class KeyCounter : public QObject {
public:
    int presses = 0;
    // Returning false lets every event go on to the scene, so counting never changes what the map
    // receives.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

// Members are built in declaration order, so dir exists before filters is built on its path.
// groups is bound to filters only in SetUp, after the recordings are inserted.
class RecLibraryMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared here and again in TearDown, so map settings left by one test do not carry into
        // the next.
        clearMapSettings();
        // Needed before FilterCriterion values are read out of a QVariant, as members() does.
        registerFilterMetaTypes();
        addRecording("mt1", QGeoCoordinate(45.0, 7.0));
        addRecording("cs1", QGeoCoordinate(45.004, 7.004));
        addRecording("cs2", QGeoCoordinate(45.008, 7.0));
        // An invalid QGeoCoordinate: the receiver-icon tests rely on cs3 having no usable
        // location.
        addRecording("cs3", QGeoCoordinate()); // no location stored
        groups.setSourceModel(&filters);
    }
    void TearDown() override { clearMapSettings(); }

    // A failed insert aborts only this helper, but gtest still marks the running test as failed.
    void addRecording(const QString& id, const QGeoCoordinate& where) {
        auto* item = new RecordingDataItem();
        item->setData(RecordingDataCol::UniqueID, id);
        item->setData(RecordingDataCol::Location, QVariant::fromValue(where));
        ASSERT_TRUE(recordings.insertRec(item));
    }
    // Builds the properties of one map item for a recording, and ties the item to the recording's
    // model row through a persistent index. Delete requests are read back through that index in
    // the tests.
    MapItemProperties rec(const QString& id, const QGeoCoordinate& where, Item_Type type) {
        MapItemProperties p = record(id, where);
        p.type = type;
        p.index = QPersistentModelIndex(recordings.recIndex(id));
        return p;
    }
    // The MT recording and three dipoles for each CSAMT one, eastwards of a start point.
    void fill(TestRecLibraryMap& map, double shift = 0.0) {
        // mt1 gets a single ellipse at the same point as its stored location.
        map.addNewItem({rec("mt1", QGeoCoordinate(45.0, 7.0), EllipseItem)});
        const struct {
            const char* id;
            double lat;
        } lines[] = {{"cs1", 45.003}, {"cs2", 45.006}, {"cs3", 45.009}};
        // Example: cs1's dipoles sit at latitude 45.003 and longitudes 7.001, 7.002 and 7.003,
        // plus shift. cs3 gets dipoles too, because map positions come from these properties and
        // not from the stored location.
        for (const auto& l : lines) {
            QList<MapItemProperties> dipoles;
            for (int i = 0; i < 3; ++i)
                dipoles << rec(l.id, QGeoCoordinate(l.lat, 7.001 + 0.001 * i + shift), DipoleItem);
            map.addNewItem(dipoles);
        }
        // Scene items exist only after this. The tests index getMapItems() by id, and then by the
        // order the items were added, so [0] is the westmost dipole and [2] the eastmost.
        map.reconstructMap();
    }
    QString groupsFile() const { return filters.fileHandler()->getFilterFilePath(); }
    // Reads the id list held by the first criterion of the group at this proxy row.
    QStringList members(int row) const {
        return groups.index(row, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>().primaryEvaluand
            .toStringList();
    }
    // The check state is decided when the menu is built, so each check needs a freshly built menu.
    QAction* rxAction(TestRecLibraryMap& map, QMenu& menu) {
        map.buildItemMenu(menu);
        return findAction(menu, "Show Receiver Icon");
    }

    TempDir dir;
    RecordingModel recordings;
    RecordingFilterModel filters{QString::fromStdString(dir.path()), nullptr};
    RecordingFilterProxyModel groups{GroupFilter, nullptr};
    BridgeGuard bridge;
};

} // namespace

TEST_F(RecLibraryMapTest, DeleteKeyAsksOnceForEachSelectedRecordingAndAlwaysReachesTheView) {
    TestRecLibraryMap map;
    showMap(map);
    KeyCounter keys;
    map.scene()->installEventFilter(&keys);
    QSignalSpy deletes(&map, &Map::deleteRequested);

    // With an empty map, Delete emits no request, yet the key still reaches the scene.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&map, &press);
    EXPECT_EQ(deletes.count(), 0);
    EXPECT_EQ(keys.presses, 1);

    fill(map);
    const auto& items = map.getMapItems();
    // Two items of cs1 plus mt1 give one request holding each id once.
    selectOnly(map, {items["cs1"][0], items["cs1"][2], items["mt1"][0]});
    QApplication::sendEvent(&map, &press);
    ASSERT_EQ(deletes.count(), 1);
    const auto indices = deletes.at(0).at(0).value<QList<QPersistentModelIndex>>();
    QStringList ids;
    for (const QPersistentModelIndex& i : indices)
        ids << i.data().toString();
    // Sorted because the test does not rely on the order of the indices.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"cs1", "mt1"}));
    // The key is passed on to the scene even when a delete request is emitted.
    EXPECT_EQ(keys.presses, 2);

    // An item without an id is left out, with a warning.
    MapItemProperties nameless = rec("", QGeoCoordinate(45.01, 7.01), EllipseItem);
    // The index points at a real row, but the item is still dropped because its map id is empty.
    nameless.index = QPersistentModelIndex(recordings.recIndex("cs2"));
    map.addNewItem({nameless});
    map.reconstructMap();
    selectOnly(map, {map.getMapItems()[""][0]});
    MessageCapture log;
    QApplication::sendEvent(&map, &press);
    // A request is still emitted, with an empty list.
    ASSERT_EQ(deletes.count(), 2);
    EXPECT_TRUE(deletes.at(1).at(0).value<QList<QPersistentModelIndex>>().isEmpty());
    EXPECT_TRUE(log.contains("empty uuid at map row"));
}

TEST_F(RecLibraryMapTest, ItemMenuHoldsOnlyTheWidgetsEntriesWithoutGroupsOrSelection) {
    TestRecLibraryMap map;
    showMap(map);
    fill(map);
    {
        // Without a group model, neither the group submenu nor the receiver entry is offered.
        selectOnly(map, {map.getMapItems()["mt1"][0]});
        QMenu menu;
        map.buildItemMenu(menu);
        EXPECT_EQ(menuEntries(menu), QStringList{"Export Selected"});
    }
    map.setGroupModel(&groups);
    // With groups set but nothing selected, not even Export Selected is offered.
    map.scene()->clearSelection();
    QMenu menu;
    map.buildItemMenu(menu);
    EXPECT_TRUE(menuEntries(menu).isEmpty());
}

TEST_F(RecLibraryMapTest, GroupsAreOfferedCheckedOnlyWhenTheyHoldEverySelectedRecordingAndOnlyGrow) {
    // Line A holds cs1 and an id with no recording, while All holds mt1, cs1 and cs2. The
    // selection below reduces to the ids {cs1, mt1}.
    ASSERT_TRUE(groups.createFilterLayer("Line A", {FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"cs1", "x"})},
                                         true));
    ASSERT_TRUE(groups.createFilterLayer(
        "All", {FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"mt1", "cs1", "cs2"})}, true));
    TestRecLibraryMap map;
    map.setGroupModel(&groups);
    showMap(map);
    fill(map);
    const auto& items = map.getMapItems();
    selectOnly(map, {items["cs1"][0], items["cs1"][1], items["mt1"][0]});

    QMenu menu;
    map.buildItemMenu(menu);
    // Line A lacks mt1, so it is offered unchecked. All holds both ids, so it is offered checked.
    // "  --" is the separator inside the submenu.
    EXPECT_EQ(menuEntries(menu), (QStringList{"Add to group", "  Line A", "  All", "  --", "  Add to new group",
                                              "Show Receiver Icon", "Export Selected"}));
    QAction* lineA = findAction(menu, "Line A");
    QAction* all = findAction(menu, "All");
    EXPECT_FALSE(lineA->isChecked());
    EXPECT_TRUE(all->isCheckable() && all->isChecked());

    // Empty if the file does not exist yet, so the comparison after the trigger still works.
    const QByteArray before = [&] {
        QFile f(groupsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Rows 1 and 2 of the proxy are the two groups made above, in the order they were created.
    lineA->trigger();
    QStringList grown = members(1);
    grown.sort();
    // mt1 is added, and the unknown id x is kept rather than pruned.
    EXPECT_EQ(grown, (QStringList{"cs1", "mt1", "x"}));
    QFile f(groupsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains("mt1"));
    // Triggering one group leaves the other untouched, with its order as created.
    EXPECT_EQ(members(2), (QStringList{"mt1", "cs1", "cs2"}));
}

TEST_F(RecLibraryMapTest, AddToNewGroupAsksForANameAndSavesTheSelectedIds) {
    TestRecLibraryMap map;
    map.setGroupModel(&groups);
    showMap(map);
    fill(map);
    const auto& items = map.getMapItems();
    selectOnly(map, {items["cs2"][0], items["mt1"][0]});
    QMenu menu;
    map.buildItemMenu(menu);
    // Sorted form of the ids that were selected when the menu was built.
    const QStringList asked = QStringList{"cs2", "mt1"};

    // Cancelled: nothing made.
    {
        // Answers the modal dialog once it opens. Rejecting it must create no group, so the row
        // count stays at 1.
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                    [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        findAction(menu, "Add to new group")->trigger();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(groups.rowCount(), 1);

    // The selection changes while the prompt is open; the ids of the menu's moment are saved.
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* d = static_cast<QInputDialog*>(w);
                    EXPECT_EQ(d->windowTitle(), "Create group");
                    EXPECT_EQ(d->labelText(), "Group name:");
                    // The selection is cleared while the prompt is open. The saved ids must still
                    // be the ones captured when the menu was built.
                    map.scene()->clearSelection();
                    // The surrounding spaces are trimmed, giving the name "North".
                    d->setTextValue("  North  ");
                    d->accept();
                });
    findAction(menu, "Add to new group")->trigger();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(groups.rowCount(), 2);
    EXPECT_EQ(groups.index(1, 0).data().toString(), "North");
    QStringList saved = members(1);
    saved.sort();
    EXPECT_EQ(saved, asked);
    // The new group matches by UniqueID with OneOf, the same criterion shape that members() reads.
    const FilterCriterion c = groups.index(1, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
    EXPECT_EQ(c.column, RecordingDataCol::UniqueID);
    EXPECT_EQ(c.evaluatorType, OneOf);
    EXPECT_EQ(c.filterType, RecordingData);
    EXPECT_TRUE(QFile::exists(groupsFile()));
}

TEST_F(RecLibraryMapTest, ReceiverIconTogglesWithLinesToTheFirstAndLastChannelItem) {
    TestRecLibraryMap map;
    map.setGroupModel(&groups);
    showMap(map);
    fill(map);
    const auto& items = map.getMapItems();
    QSignalSpy sites(&map, &RecLibraryMap::setCsamtSites);

    // Two channel items of cs1 and the MT recording.
    selectOnly(map, {items["cs1"][0], items["cs1"][1], items["mt1"][0]});
    // Taken before any icon exists, so removal can be checked against it.
    const int sceneItems = map.scene()->items().size();
    {
        QMenu menu;
        QAction* action = rxAction(map, menu);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isChecked());
        // Only cs1 gets an icon. mt1 has no dipole items, and the check below allows the single
        // key cs1.
        action->trigger();
    }
    ASSERT_EQ(map.getRxItems().keys(), QStringList{"cs1"});
    VtMapItem* icon = map.getRxItems().value("cs1");
    EXPECT_EQ(icon->getProperties().type, StarItem);
    EXPECT_FALSE(icon->getProperties().selectable);
    EXPECT_EQ(icon->getProperties().brush.color(), QColor(0, 0, 255, 127));
    // The icon sits at cs1's stored location (45.004, 7.004), not at any of its dipoles.
    const VtMapCoordinate at = map.getProjection().toMapCoord(QGeoCoordinate(45.004, 7.004));
    EXPECT_NEAR(icon->shapes().first()->scenePos().x(), at.x, 1e-3);
    EXPECT_NEAR(icon->shapes().first()->scenePos().y(), at.y, 1e-3);
    const QList<VtLineItem*> lines = map.getRxLines().value("cs1");
    // One line goes to the first channel item and one to the last, although item [2] was not
    // selected.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->startPoint(), QPointF(at.x, at.y));
    EXPECT_EQ(lines[1]->startPoint(), QPointF(at.x, at.y));
    EXPECT_EQ(lines[0]->endPoint(), items["cs1"][0]->getCenterPos());
    EXPECT_EQ(lines[1]->endPoint(), items["cs1"][2]->getCenterPos());
    EXPECT_EQ(lines[0]->scene(), map.scene());
    // The signal carries every id that has an icon after the change.
    ASSERT_EQ(sites.count(), 1);
    EXPECT_EQ(sites.at(0).at(0).value<QList<QString>>(), QList<QString>{"cs1"});

    // The same selection again: checked, and triggering takes icon and lines away.
    {
        QMenu menu;
        QAction* action = rxAction(map, menu);
        EXPECT_TRUE(action->isChecked());
        action->trigger();
        // Removal leaves exactly as many scene items as before the icon was added.
        EXPECT_EQ(map.scene()->items().size(), sceneItems);
    }
    EXPECT_TRUE(map.getRxItems().isEmpty());
    EXPECT_TRUE(map.getRxLines().isEmpty());
    ASSERT_EQ(sites.count(), 2);
    EXPECT_TRUE(sites.at(1).at(0).value<QList<QString>>().isEmpty());
}

TEST_F(RecLibraryMapTest, MixedSelectionShowsUncheckedAndAddsOnlyTheMissingIcon) {
    TestRecLibraryMap map;
    map.setGroupModel(&groups);
    showMap(map);
    fill(map);
    const auto& items = map.getMapItems();
    selectOnly(map, {items["cs1"][1]});
    // A single middle item is enough to give cs1 its icon.
    map.addRxMapItem();
    VtMapItem* first = map.getRxItems().value("cs1");
    ASSERT_NE(first, nullptr);

    // cs1 has an icon and cs2 has none. The entry shows unchecked in either selection order.
    for (const auto& order : {QList<VtMapItem*>{items["cs1"][0], items["cs2"][0]},
                              QList<VtMapItem*>{items["cs2"][0], items["cs1"][0]}}) {
        selectOnly(map, order);
        QMenu menu;
        EXPECT_FALSE(rxAction(map, menu)->isChecked());
    }
    QSignalSpy sites(&map, &RecLibraryMap::setCsamtSites);
    QMenu menu;
    // Adds only cs2's icon and lines. The check below expects the same cs1 icon object as before.
    rxAction(map, menu)->trigger();
    QStringList now = sites.at(0).at(0).value<QList<QString>>();
    now.sort();
    EXPECT_EQ(now, (QStringList{"cs1", "cs2"}));
    EXPECT_EQ(map.getRxItems().value("cs1"), first);
    EXPECT_EQ(map.getRxLines().value("cs2").size(), 2);

    // removeRxMapItem ignores ids without an icon.
    EXPECT_EQ(map.removeRxMapItem({"cs2", "mt1", "nope"}), QList<QString>{"cs1"});
}

TEST_F(RecLibraryMapTest, RecordingWithoutLocationGetsNoIconAndTheOthersStillToggle) {
    TestRecLibraryMap map;
    map.setGroupModel(&groups);
    showMap(map);
    fill(map);
    const auto& items = map.getMapItems();
    // cs3 is on the map but has no stored location.
    selectOnly(map, {items["cs1"][0], items["cs3"][0]});
    MessageCapture log;
    // The returned ids are those that got an icon. cs3 is skipped, and the log names it.
    EXPECT_EQ(map.addRxMapItem(), QList<QString>{"cs1"});
    EXPECT_TRUE(log.contains("cs3"));
    EXPECT_FALSE(map.getRxItems().contains("cs3"));
    {
        QMenu menu;
        // Checked, although cs3 has no icon.
        EXPECT_TRUE(rxAction(map, menu)->isChecked());
    }
    // A second call with the same selection takes cs1's icon away, reports no ids, and leaves no
    // lines.
    EXPECT_TRUE(map.addRxMapItem().isEmpty());
    EXPECT_TRUE(map.getRxLines().isEmpty());
}

TEST_F(RecLibraryMapTest, SiteLinesFollowRebuiltChannelItems) {
    TestRecLibraryMap map;
    showMap(map);
    fill(map);
    selectOnly(map, {map.getMapItems()["cs2"][0]});
    // Works without a group model set.
    map.addRxMapItem();
    const QPointF start = map.getRxLines().value("cs2").first()->startPoint();

    // The dipoles are rebuilt 0.002 degrees further east.
    fill(map, 0.002); // the controller rebuilt the map with moved dipoles
    // Re-aims the line ends at the new first and last items. The start stays at the recording's
    // stored location.
    map.updateCsamtSiteLines();
    const auto& moved = map.getMapItems()["cs2"];
    const QList<VtLineItem*> lines = map.getRxLines().value("cs2");
    EXPECT_EQ(lines[0]->endPoint(), moved.first()->getCenterPos());
    EXPECT_EQ(lines[1]->endPoint(), moved.last()->getCenterPos());
    EXPECT_EQ(lines[0]->startPoint(), start);
}

// The library map at the size it has in the project window on a 1366x768 screen, and filling such
// a screen: the demo's stations (two of them on one spot), their names and both scale labels show
// whole. ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
TEST_F(RecLibraryMapTest, DemoStationsAndScaleLabelsShowWholeOnASmallScreen) {
    const struct {
        const char* id;
        double lat, lon;
    } stations[] = {{"MT01", 49.2611, -123.2531}, {"RR01", 49.4120, -123.0105}, {"PNT1", 49.2618, -123.2540},
                    {"CS01", 49.3005, -123.1502}, {"TX01", 49.3502, -123.1507}, {"TD01", 49.2402, -123.1987},
                    {"TX02", 49.2402, -123.1987}};
    // When empty, no pictures are saved and only the checks run.
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    for (const QSize size : {QSize(730, 370), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        TestRecLibraryMap map;
        showMap(map, size.width(), size.height());
        const QString name = QStringLiteral("/library-map-%1x%2").arg(size.width()).arg(size.height());
        if (!shots.isEmpty())
            map.grab().save(shots + name + "-empty.png");
        // The logo is drawn no larger than it was made (a blown-up picture is blurred).
        const QPixmap& logo = map.watermark->m_picture;
        ASSERT_FALSE(logo.isNull());
        // Scaling the logo to fit this room, keeping its aspect ratio, must not make it wider than
        // its own pixels.
        const QSizeF room = map.watermark->boundingRect().size() - QSizeF(20, 20);
        EXPECT_LE(logo.size().scaled(room.toSize(), Qt::KeepAspectRatio).width(), logo.width());
        for (const auto& s : stations)
            map.addNewItem({record(s.id, QGeoCoordinate(s.lat, s.lon))});
        map.reconstructMap();
        // Construction finishes asynchronously, so the positions are read only once nothing is
        // pending.
        ASSERT_TRUE(waitUntil([&] { return !map.isConstructionPending(); }));
        QTest::qWait(20); // the names are placed once the map is drawn at its scale
        map.viewport()->repaint();
        if (!shots.isEmpty())
            map.grab().save(shots + name + ".png");

        const QRect view = map.viewport()->rect();
        // Takes the bounding size as pixels, which fits items drawn at screen size.
        const auto onScreen = [&map](const QGraphicsItem* item) {
            return QRect(map.mapFromScene(item->scenePos()), item->boundingRect().size().toSize());
        };
        for (const auto& s : stations) {
            // value(0) gives null for a missing id, so the assert names the station instead of
            // crashing.
            const VtMapItem* item = map.getMapItems().value(s.id).value(0);
            ASSERT_NE(item, nullptr) << s.id;
            EXPECT_TRUE(view.contains(map.mapFromScene(item->getCenterPos()))) << s.id;
        }
        const VtMapGrid* grid = map.getGrid();
        ASSERT_TRUE(grid->isDrawn());
        for (const QGraphicsTextItem* label : {grid->horizontalScaleLabel(), grid->verticalScaleLabel()})
            EXPECT_TRUE(view.contains(onScreen(label))) << label->toPlainText().toStdString();
    }
}
