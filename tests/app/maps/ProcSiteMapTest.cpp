/*
 * Tests ProcSiteMap against a hand-built processed-data model: makeSite builds ProcessSite objects
 * from processing metadata, SiteRows lays them out as top-level rows, and SiteFilter sits between
 * them as the tab's proxy. Each fixture fills seven sites of several types and statuses, among
 * them two JEX sites that carry recording techniques, and attaches the proxy before any map is
 * made. The tests check which sites become map records under each technique filter, how records
 * follow the filter and row inserts and removals, metadata edits and selection, the report map fed
 * by addSite, and the group menu writing to a ProcessGroupModel file.
 */
#include "LibraryMapsTestSupport.h"

#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "filters/FilterMetaTypes.h"
#include "filters/GroupData.h"
#include "filters/ProcessGroupModel.h"
#include "recordings/RecordingDataItem.h"
#include "sites/ProcessSite.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QFile>
#include <QInputDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// A processed site as the site loader makes it, from its processing metadata.
QSharedPointer<ProcessSite> makeSite(const QString& id, PSiteType type, const QGeoCoordinate& where,
                                     const QString& status = "approved", int recordingTechnique = 0) {
    // The subclass only sets siteType after construction; the base gets an empty first argument
    // and the filled handler.
    struct Site : ProcessSite {
        Site(const ProcmetaHandler& h, PSiteType t) : ProcessSite(QString(), h) { siteType = t; }
    };
    ProcmetaHandler handler;
    ProcmetaData& d = handler.getData();
    // With loadFailed cleared, the metadata counts as loaded; the other fields give each site its
    // own name, notes and a 7200-second processing window.
    d.loadFailed = false;
    d.uuid = id;
    d.processedSiteName = "Site " + id;
    d.notes = "notes of " + id;
    d.status = status;
    d.location = where;
    d.processStart = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
    d.processStop = d.processStart.addSecs(7200);
    // Only a non-zero technique attaches a recording, keyed "rec-" plus the site id, whose
    // technique column holds that value; the fixture gives jex 2 and tx4 4.
    if (recordingTechnique) {
        auto* rec = new RecordingDataItem();
        rec->setData(RecordingDataCol::UniqueID, "rec-" + id);
        rec->setData(RecordingDataCol::SurveyTechniqueCol, recordingTechnique);
        d.recordingItems.insert("rec-" + id, rec);
    }
    return QSharedPointer<ProcessSite>(new Site(handler, type));
}

// The processed-data model's rows as the map reads them: top-level site nodes with the site id in
// column 0, the node type under Qt::UserRole + 1 and the site in column 18.
class SiteRows : public QStandardItemModel {
public:
    // Nineteen columns, so that column 18 exists to hold the site pointer.
    SiteRows() : QStandardItemModel(0, 19) {}
    void add(const QSharedPointer<ProcessSite>& site, int nodeType) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 19; ++c)
            row << new QStandardItem();
        // The id sits under Qt::UserRole of column 0, where rowOf and SiteFilter read it back.
        row[0]->setData(site->getUuid(), Qt::UserRole);
        row[0]->setData(nodeType, ProcSiteMap::NODE_TYPE_ROLE);
        row[0]->setData(site->getName(), Qt::DisplayRole);
        row[18]->setData(QVariant::fromValue(site), Qt::UserRole);
        appendRow(row);
    }
    // Linear scan over the top-level rows; yields −1 when no row carries the id.
    int rowOf(const QString& id) const {
        for (int r = 0; r < rowCount(); ++r)
            if (index(r, 0).data(Qt::UserRole).toString() == id)
                return r;
        return -1;
    }
};

// The tab's filter: hides the named sites and announces each change.
class SiteFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Replaces the whole hidden set, so hide({}) shows every site again, and re-runs the filter
    // before the signal so that listeners see the new rows.
    void hide(const QSet<QString>& ids) {
        hidden = ids;
        invalidateFilter();
        emit filterChangeFinished();
    }
signals:
    void filterChangeFinished();

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        return !hidden.contains(sourceModel()->index(row, 0, parent).data(Qt::UserRole).toString());
    }

private:
    QSet<QString> hidden;
};

class ProcSiteMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearMapSettings();
        registerFilterMetaTypes();
        // mt1, mt2 (rejected) and pnt have node type 1, cs1 (unapproved) 3, td1 5, and the two JEX
        // sites 7; the technique values of jex and tx4 match the filters under which each appears.
        rows.add(makeSite("mt1", PSITE_MT, {46.0, 8.0}), 1);
        rows.add(makeSite("mt2", PSITE_MT, {46.002, 8.0}, "rejected"), 1);
        rows.add(makeSite("pnt", PSITE_PNT, {46.004, 8.0}), 1);
        rows.add(makeSite("cs1", PSITE_CSAMT, {46.0, 8.004}, "unapproved"), 3);
        rows.add(makeSite("td1", PSITE_TDEM, {46.0, 8.006}), 5);
        rows.add(makeSite("jex", PSITE_JEX, {46.006, 8.006}, "approved", 2), 7);
        rows.add(makeSite("tx4", PSITE_JEX, {46.0, 8.006}, "approved", 4), 7);
        // The proxy is attached once the rows exist, so every map built in a test reads all seven
        // sites through it.
        proxy.setSourceModel(&rows);
    }
    // Clears the settings again, so this suite leaves nothing stored for later tests.
    void TearDown() override { clearMapSettings(); }

    // These ids are compared against lists written in ascending order.
    QStringList recordIds(const Map& map) const { return map.getItemProperties().keys(); }
    // Checks the stored record's flag, as distinct from the scene item's isVisible() checked
    // elsewhere.
    bool recordVisible(const Map& map, const QString& id) const {
        return map.getItemProperties().value(id).value(0).visible;
    }

    SiteRows rows;
    SiteFilter proxy;
    BridgeGuard bridge;
};

} // namespace

// Each transmitter shows on the map of its own survey only: the CSAMT transmitter "jex" on the
// CSAMT map, the TDEM transmitter "tx4" on the TDEM map.
TEST_F(ProcSiteMapTest, RecordsFollowTheTechniqueOfTheTabAndPntSitesNeverShow) {
    // Filters 1, 2 and 4 each pick one survey's sites, and 7, their sum, picks all six; pnt
    // appears under none, and only the MT-only map allows export.
    const struct {
        unsigned int filter;
        QStringList ids;
        bool exportEnabled;
    } cases[] = {
        {1, {"mt1", "mt2"}, true},
        {2, {"cs1", "jex"}, false},
        {4, {"td1", "tx4"}, false},
        {7, {"cs1", "jex", "mt1", "mt2", "td1", "tx4"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // A fresh map per case, so no records carry over; the filter is always set before the
        // proxy is attached.
        TestProcSiteMap map;
        map.setTechniqueFilter(c.filter);
        map.setDataProxyModel(&proxy);
        EXPECT_EQ(recordIds(map), c.ids);
        EXPECT_EQ(map.exportEnabled, c.exportEnabled);
        for (const char* tx : {"jex", "tx4"}) {
            if (!c.ids.contains(tx))
                continue;
            // Each transmitter on the map is visible, drawn as a rectangle and not selectable.
            const MapItemProperties jex = map.getItemProperties().value(tx).first();
            EXPECT_TRUE(jex.visible);
            EXPECT_EQ(jex.type, RectItem);
            EXPECT_FALSE(jex.selectable);
        }
        // Each record's index must be the source model's column-18 index for that site's row, as
        // found by rowOf.
        for (const QString& id : c.ids)
            EXPECT_EQ(map.getItemProperties().value(id).first().index, QPersistentModelIndex(rows.index(rows.rowOf(id), 18)));
    }
}

TEST_F(ProcSiteMapTest, SiteRecordCarriesTheSitesValues) {
    const QSharedPointer<ProcessSite> site = makeSite("x", PSITE_MT, {46.5, 8.5}, "rejected");
    MapSiteInfo info;
    ASSERT_TRUE(MapModelBridge::instance()->readSite(QVariant::fromValue(site), info));
    // With false as the second argument the record is built hidden, and with no row behind info
    // its index is invalid.
    const MapItemProperties p = ProcSiteMap::populateItemProperties(info, false);
    EXPECT_EQ(p.id, "x");
    EXPECT_EQ(p.label, "Site x");
    EXPECT_EQ(p.notes, "notes of x");
    EXPECT_EQ(p.source, site->getSourceProgram());
    EXPECT_EQ(p.toolTip, site->getTooltip());
    EXPECT_EQ(p.startTime, site->getStartTime(Qt::UTC));
    EXPECT_EQ(p.stopTime, site->getStopTime(Qt::UTC));
    EXPECT_EQ(p.coordinate, QGeoCoordinate(46.5, 8.5));
    // The "rejected" status string gives the same brush as ITEM_REJECTED.
    EXPECT_EQ(p.brush, VeltropUtil::getBrushFromStatus(ITEM_REJECTED));
    EXPECT_EQ(p.type, SiteItem);
    EXPECT_TRUE(p.selectable);
    EXPECT_FALSE(p.visible);
    EXPECT_FALSE(p.index.isValid());
}

TEST_F(ProcSiteMapTest, VisibilityFollowsTheFilterExceptForJexSites) {
    TestProcSiteMap map;
    map.setTechniqueFilter(4);
    map.setDataProxyModel(&proxy);
    showMap(map);
    EXPECT_TRUE(recordVisible(map, "tx4"));
    // With filter 4 the map holds td1 and tx4; hiding both hides td1's record and item, while tx4
    // stays shown.
    proxy.hide({"td1", "tx4"});
    EXPECT_TRUE(recordVisible(map, "tx4"));
    EXPECT_FALSE(recordVisible(map, "td1"));
    EXPECT_FALSE(map.getMapItems().value("td1").first()->isVisible());
    EXPECT_TRUE(map.getMapItems().value("tx4").first()->isVisible());

    // A rebuild keeps the tab's filter.
    map.reconstructMap();
    EXPECT_FALSE(recordVisible(map, "td1"));
    EXPECT_FALSE(map.getMapItems().value("td1").first()->isVisible());

    // An empty hidden set shows td1's item again.
    proxy.hide({});
    EXPECT_TRUE(map.getMapItems().value("td1").first()->isVisible());
}

TEST_F(ProcSiteMapTest, RowsInsertedAndRemovedKeepTheRecordsInStep) {
    TestProcSiteMap map;
    map.setDataProxyModel(&proxy);
    showMap(map);
    // A QPointer becomes null when its item is deleted, which reveals whether the map was rebuilt.
    QPointer<VtMapItem> mt1 = map.getMapItems().value("mt1").first();

    // Rows without records go without a rebuild.
    rows.removeRow(rows.rowOf("pnt"));
    rows.removeRow(rows.rowOf("cs1"));
    EXPECT_FALSE(mt1.isNull());

    // Removing a row with a record rebuilds the items, so the old mt1 item is deleted.
    rows.removeRow(rows.rowOf("mt2"));
    EXPECT_EQ(recordIds(map), QStringList{"mt1"});
    EXPECT_FALSE(map.getMapItems().contains("mt2"));
    EXPECT_TRUE(mt1.isNull()); // rebuilt

    rows.add(makeSite("mt3", PSITE_MT, {46.01, 8.01}), 1);
    // pnt2 is a PNT site and adds no record, so only mt3 joins.
    rows.add(makeSite("pnt2", PSITE_PNT, {46.01, 8.02}), 1);
    EXPECT_EQ(recordIds(map), (QStringList{"mt1", "mt3"}));
    ASSERT_EQ(map.getMapItems().value("mt3").size(), 1);

    // A null site is skipped with a warning.
    MessageCapture log;
    // A row with nothing in column 18 reads as a null site.
    QList<QStandardItem*> empty;
    for (int c = 0; c < 19; ++c)
        empty << new QStandardItem();
    rows.appendRow(empty);
    EXPECT_TRUE(log.contains("Attempting to populate the map with a null process site"));
    EXPECT_EQ(recordIds(map), (QStringList{"mt1", "mt3"}));
}

TEST_F(ProcSiteMapTest, MetadataChangesReachTheShownItem) {
    TestProcSiteMap map;
    map.setDataProxyModel(&proxy);
    showMap(map);
    map.itemMetadataChanged("mt1", ITEM_REJECTED, "Renamed", "new notes");
    // An unknown id is ignored and creates no record.
    map.itemMetadataChanged("unknown", ITEM_REJECTED, "x", "y");
    const MapItemProperties& shown = map.getMapItems().value("mt1").first()->getProperties();
    EXPECT_EQ(shown.label, "Renamed");
    EXPECT_EQ(shown.notes, "new notes");
    EXPECT_EQ(shown.brush, VeltropUtil::getBrushFromStatus(ITEM_REJECTED));
    EXPECT_EQ(map.getItemProperties().value("mt1").first().label, "Renamed");
    EXPECT_FALSE(map.getItemProperties().contains("unknown"));
}

TEST_F(ProcSiteMapTest, SelectionAnnouncesTheSiteRows) {
    TestProcSiteMap map;
    map.setDataProxyModel(&proxy);
    showMap(map);
    QSignalSpy selected(&map, &Map::itemSelectionChanged);
    QSignalSpy cleared(&map, &Map::selectionCleared);
    // The signal carries source-model indices, so the row is compared against mt2's source row.
    selectOnly(map, {map.getMapItems().value("mt2").first()});
    ASSERT_GE(selected.count(), 1);
    const auto indices = selected.last().at(0).value<QList<QPersistentModelIndex>>();
    ASSERT_EQ(indices.size(), 1);
    EXPECT_EQ(indices.first().row(), rows.rowOf("mt2"));
    EXPECT_EQ(map.getSelectedItemsByID(), QStringList{"mt2"});
    map.scene()->clearSelection();
    EXPECT_GE(cleared.count(), 1);
}

TEST_F(ProcSiteMapTest, ReportMapWithoutModelKeepsItsSites) {
    TestProcSiteMap map;
    // Sites go in directly with no data model; the null third site is dropped, leaving two records
    // and two items after the rebuild.
    map.addSite(QVariant::fromValue(makeSite("a", PSITE_MT, {46.0, 8.0})));
    map.addSite(QVariant::fromValue(makeSite("b", PSITE_MT, {46.01, 8.0})));
    map.addSite(QVariant::fromValue(QSharedPointer<ProcessSite>()));
    map.reconstructMap();
    EXPECT_EQ(recordIds(map), (QStringList{"a", "b"}));
    EXPECT_EQ(map.getMapItems().size(), 2);
}

TEST_F(ProcSiteMapTest, GroupMenuOffersGroupsSharingASiteCheckedAndAddsTheRest) {
    TempDir dir;
    const QString file = QString::fromStdString(dir.file("groups"));
    ProcessGroupModel groups(file, nullptr);
    TestProcSiteMap map;
    map.setDataProxyModel(&proxy);
    map.setGroupModel(&groups);
    showMap(map);
    const auto& items = map.getMapItems();
    // With no groups yet, the submenu holds only the separator and the new-group entry.
    selectOnly(map, {items["mt1"].first(), items["mt2"].first()});
    {
        QMenu menu;
        map.buildItemMenu(menu);
        EXPECT_EQ(menuEntries(menu), (QStringList{"Add to group", "  --", "  Add to new group", "Export Selected"}));
    }

    // North shares mt2 with the later selection and holds an id that is not on the map; South
    // shares nothing.
    groups.insertNewData(GroupData("North", {"mt2", "gone"}), true);
    groups.insertNewData(GroupData("South", {"zz"}), true);
    rows.add(makeSite("mt3", PSITE_MT, {46.01, 8.01}), 1);
    map.scene()->clearSelection();
    const auto& now = map.getMapItems();
    selectOnly(map, {now["mt1"].first(), now["mt2"].first(), now["mt3"].first()});
    QMenu menu;
    map.buildItemMenu(menu);
    EXPECT_EQ(menuEntries(menu),
              (QStringList{"Add to group", "  North", "  South", "  --", "  Add to new group", "Export Selected"}));
    // Every group is listed, but only North, which holds a selected site, is checkable, and it is
    // checked.
    EXPECT_TRUE(findAction(menu, "North")->isChecked());
    EXPECT_FALSE(findAction(menu, "South")->isCheckable());
    // Triggering North appends the selected ids it lacks after its existing ones; mt2 is not added
    // twice, so four ids remain.
    findAction(menu, "North")->trigger();
    QStringList sites = groups.index(1).data(Qt::UserRole).value<GroupData>().sites;
    EXPECT_EQ(sites.mid(0, 2), (QStringList{"mt2", "gone"}));
    sites.sort();
    EXPECT_EQ(sites, (QStringList{"gone", "mt1", "mt2", "mt3"}));
    EXPECT_EQ(groups.index(1).data().toString(), "North");
    // The change is written to the groups file, which now mentions mt3.
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("mt3"));

    // A new group takes the sites selected when the prompt is answered.
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                [&](QWidget* w) {
                    selectOnly(map, {map.getMapItems()["mt3"].first()});
                    auto* d = static_cast<QInputDialog*>(w);
                    // "North" is already taken, so the new group is stored under "North (1)".
                    d->setTextValue("North");
                    d->accept();
                });
    findAction(menu, "Add to new group")->trigger();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(groups.rowCount(), 4);
    const GroupData made = groups.index(3).data(Qt::UserRole).value<GroupData>();
    EXPECT_EQ(made.name, "North (1)");
    EXPECT_EQ(made.sites, QStringList{"mt3"});
}

#include "ProcSiteMapTest.moc"
