// The processed-data tree view: fingerprints of the selection, the guard against rapid
// changes, the context menu and the group entries.
#include "sitebrowser/ProcessDataTree.h"

#include "FakeStackedSites.h"
#include "filters/ProcessGroupModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sites/CPProxyModel.h"
#include "support/SyntheticProcessedSites.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
using Fingerprints = QList<SiteFingerprint>;

// Entries of a menu as "text:enabled", submenus by title.
QStringList entries(const QMenu& menu) {
    // Skips separators. A submenu counts as one entry under its title, for example "Add to
    // group:on".
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            out << a->text() + (a->isEnabled() ? ":on" : ":off");
    return out;
}

// Three MT sites are written once. Each test then builds fresh site objects, two fake stacked
// sites, a group model and the tree over them.
class ProcessDataTreeTest : public ::testing::Test {
protected:
    // The files are written once per suite. SetUp reads them again for every test.
    static void SetUpTestSuite() {
        project = new orvtest::ProcessedProject;
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(project->writeMTSite(QString("Site %1").arg(i), orvtest::siteUuid(i), 2, 4));
    }
    static void TearDownTestSuite() {
        delete project;
        project = nullptr;
    }
    // Loads the three MT sites from disk and gives site 1 a second workbench, so it has two
    // workbenches and a current one other than 0.
    void SetUp() override {
        QList<QSharedPointer<MTProcessSite>> mt;
        for (int n = 1; n <= 3; ++n) {
            ProcmetaHandler h;
            h.loadFromProcMetaFile(project->sitePath(orvtest::siteUuid(n)) + "/procmeta.json", "nohash");
            mt << QSharedPointer<MTProcessSite>::create(project->sitePath(orvtest::siteUuid(n)), h);
        }
        mt[0]->getWorkbenchView()->addRow("Second", {});
        model.insertSites(mt);
        // Fake CSAMT site "{c}" named "Line", and fake TDEM site "{t}" named "Station" with
        // recording id "RT". The TDEM site's current workbench is set to 2, which later tests
        // select and expect.
        csamt = sbtest::csamtSite(cd, "{c}", "Line", "RE", "RH", "S");
        tdem = sbtest::tdemSite(td, "{t}", "Station", "RT");
        tdem->model.current = 2;
        model.insertSites(QList<QSharedPointer<StackedProcessSite>>{csamt, tdem});
        // The group file lives in a temporary folder. A group "Old" holding only site 1 is added
        // before the tree is initialized, so menus list it.
        groups = std::make_unique<ProcessGroupModel>(QString::fromStdString(groupDir.file("groups.json")), nullptr);
        groups->insertNewData(GroupData("Old", {orvtest::siteUuid(1)}), true);
        // Shows MT, CSAMT and TDEM, so every kind of row in the context-menu cases is visible.
        proxy.setTechniqueFilter(ProcessDataProxyModel::MT | ProcessDataProxyModel::CSAMT | ProcessDataProxyModel::TDEM);
        // The group model, source model and proxy must all exist before this call. They are all
        // built earlier in SetUp or as earlier members.
        tree.initialize(groups.get(), &model, &proxy);
        tree.resize(900, 400);
        // Lets queued work from initialization finish before the test's first selection.
        settle();
    }
    // Turns a source site row into the proxy row the tree shows. The result is invalid if the
    // proxy hides that site.
    QModelIndex siteRow(const QString& id) const { return proxy.mapFromSource(model.indexOfSite(id)); }
    // Same for one workbench, found by its {site, workbench id} fingerprint.
    QModelIndex wbRow(const SiteFingerprint& f) const { return proxy.mapFromSource(model.indexOfWorkbench(f)); }
    // Sets the current index and adds Rows, so the whole row is selected. The default
    // ClearAndSelect replaces any earlier selection, while Select adds to it.
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect) {
        tree.selectionModel()->setCurrentIndex(index, flags | QItemSelectionModel::Rows);
    }
    // Processes events for 30 ms. Tests call it between selections so the next change falls
    // outside the guard against rapid changes.
    static void settle() { QTest::qWait(30); }

    static orvtest::ProcessedProject* project;
    ProcessDataModel model;
    ProcessDataProxyModel proxy{&model};
    sbtest::StackedSiteData cd, td;
    QSharedPointer<sbtest::FakeStackedSite> csamt, tdem;
    orvtest::TempDir groupDir;
    std::unique_ptr<ProcessGroupModel> groups;
    // Declared last, so it is destroyed first, before the proxy, model and groups it points to.
    ProcessDataTree tree;
};
orvtest::ProcessedProject* ProcessDataTreeTest::project = nullptr;
} // namespace

TEST_F(ProcessDataTreeTest, SelectionGivesFingerprintsAndTheSameDataFlag) {
    QSignalSpy changed(&tree, &ProcessDataTree::sitesSelectionChanged);
    QSignalSpy valid(&tree, &ProcessDataTree::validSelection);
    const QString s1 = orvtest::siteUuid(1);
    // Site 1's current workbench is the one added last.
    const quint32 second = model.index(1, 0, model.indexOfSite(s1)).data(Qt::UserRole).toUInt();
    select(siteRow(s1));
    ASSERT_EQ(changed.count(), 1);
    // The first signal argument lists the fingerprints that became selected. A site row gives its
    // current workbench.
    EXPECT_EQ(changed.at(0).at(0).value<Fingerprints>(), (Fingerprints{{s1, second}}));
    EXPECT_TRUE(tree.hasSameDataSelected());
    settle();
    // Its current workbench is the same fingerprint; another workbench is not.
    select(wbRow({s1, second}), QItemSelectionModel::Select);
    EXPECT_TRUE(tree.hasSameDataSelected());
    settle();
    // Workbench 0 holds different data from the current workbench, so the flag turns false and
    // validSelection reports false.
    select(wbRow({s1, 0}), QItemSelectionModel::Select);
    EXPECT_FALSE(tree.hasSameDataSelected());
    EXPECT_FALSE(valid.last().at(0).toBool());
    // containsSelected matches by site. 77 is no workbench of site 1 and still counts, unlike
    // isSelected, which needs the exact pair.
    EXPECT_TRUE(tree.containsSelected({s1, 77}));
    EXPECT_TRUE(tree.isSelected({s1, 0}));
    settle();

    // Told nothing while the tab itself selects.
    changed.clear();
    // The selection is cleared and set from code. Between the two clears, the test checks that
    // setSiteSelected emits no change signal.
    tree.setNoSelection();
    settle();
    changed.clear();
    tree.setSiteSelected({orvtest::siteUuid(2), 0}, true);
    settle();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(tree.containsSelected({orvtest::siteUuid(2), 0}));
    EXPECT_FALSE(tree.containsSelected({orvtest::siteUuid(3), 0}));
    // An unknown site has no workbenches. Site 1 has its original workbench and the added
    // "Second".
    EXPECT_TRUE(tree.getAvailableWbFingerprintsList("{none}").isEmpty());
    EXPECT_EQ(tree.getAvailableWbFingerprintsList(s1).size(), 2);
}

TEST_F(ProcessDataTreeTest, AChangeInsideTheGuardIsToldWhenItClears) {
    QSignalSpy changed(&tree, &ProcessDataTree::sitesSelectionChanged);
    const QString s2 = orvtest::siteUuid(2), s3 = orvtest::siteUuid(3);
    select(siteRow(s2));
    // The second selection follows the first without settle(), so both fall inside one guard
    // interval and only one signal is seen here.
    select(siteRow(s3));
    EXPECT_EQ(changed.count(), 1);
    settle();
    // What the tab was told adds up to the final selection.
    QList<SiteFingerprint> tabSelection;
    // Replays every signal: the second argument lists removed fingerprints and the first lists
    // added ones. The net result must equal the final selection.
    for (const auto& args : changed) {
        for (const SiteFingerprint& f : args.at(1).value<Fingerprints>())
            tabSelection.removeAll(f);
        tabSelection += args.at(0).value<Fingerprints>();
    }
    EXPECT_EQ(tabSelection, (Fingerprints{{s3, 0}}));

    // A single TDEM site row also selects its current workbench, without telling the tab.
    changed.clear();
    // Selecting the TDEM site row also selects workbench 2, its current one, and still gives only
    // one signal.
    select(siteRow("{t}"));
    settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(tree.selectionModel()->isSelected(wbRow({"{t}", 2})));
}

TEST_F(ProcessDataTreeTest, ContextMenuEntriesByRowKindAndOpenState) {
    const QString s1 = orvtest::siteUuid(1);
    // Each case gives a row, whether its site is marked open, and the expected entries in menu
    // order.
    const struct {
        const char* what;
        QModelIndex row;
        bool open;
        QStringList expected;
    } cases[] = {
        {"MT site", siteRow(s1), false,
         {"Add to group:on", "Export:on", "Edit cross powers:on", "Delete Site:on", "Site info:on", "View coherence:on"}},
        {"MT site, open", siteRow(s1), true,
         {"Add to group:on", "Export:off", "Edit cross powers:off", "Delete Site:off", "Site info:off",
          "View coherence:off"}},
        {"MT workbench 0", wbRow({s1, 0}), false,
         {"Export:on", "Edit cross powers:on", "Delete Workbench:on", "Set active workbench:on", "Site info:on",
          "View coherence:on"}},
        {"CSAMT site", siteRow("{c}"), false, {"Add to group:on", "Export:on", "Edit Site:on"}},
        {"CSAMT workbench 0", wbRow({"{c}", 0}), false,
         {"Export:on", "Edit Site:on", "Delete Workbench:off", "Set active workbench:on"}},
        {"CSAMT workbench 3", wbRow({"{c}", 3}), false,
         {"Export:on", "Edit Site:on", "Delete Workbench:on", "Set active workbench:on"}},
        {"TDEM site", siteRow("{t}"), false, {"Add to group:on", "Export:on", "Edit Site:on", "Go to recording:on"}},
        {"TDEM workbench, open", wbRow({"{t}", 2}), true,
         {"Export:off", "Edit Site:off", "Delete Workbench:off", "Set active workbench:off", "Go to recording:off"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.row.isValid()) << c.what;
        select(c.row);
        settle();
        // The tabs mark a site open through its site row.
        QModelIndex site = proxy.mapToSource(c.row);
        if (site.parent().isValid())
            site = site.parent();
        // Marking the site open disables most entries, as the "open" cases expect.
        model.setData(site, c.open, SiteOpenRole);
        std::unique_ptr<QMenu> menu(tree.buildContextMenu(c.row));
        ASSERT_TRUE(menu) << c.what;
        EXPECT_EQ(entries(*menu), c.expected) << c.what;
        EXPECT_TRUE(menu->isEnabled());
        // Cleared so the next case starts with a closed site.
        model.setData(site, false, SiteOpenRole);
    }
    // An invalid index builds no menu.
    EXPECT_EQ(tree.buildContextMenu(QModelIndex()), nullptr);

    // Two different workbenches: the menu opens disabled.
    select(wbRow({s1, 0}));
    settle();
    // An MT workbench plus a CSAMT site is not the same data, so the whole menu is disabled
    // instead of single entries.
    select(siteRow("{c}"), QItemSelectionModel::Select);
    settle();
    std::unique_ptr<QMenu> menu(tree.buildContextMenu(siteRow("{c}")));
    EXPECT_FALSE(menu->isEnabled());
}

TEST_F(ProcessDataTreeTest, RequestsAndGroups) {
    const QString s2 = orvtest::siteUuid(2);
    QSignalSpy edit(&tree, &ProcessDataTree::editRequested);
    QSignalSpy remove(&tree, &ProcessDataTree::itemDeleteRequested);
    QSignalSpy meta(&tree, &ProcessDataTree::viewMetadataRequested);
    QSignalSpy recording(&tree, &ProcessDataTree::viewRecordingRequested);
    select(siteRow(s2));
    settle();
    // The edit request carries the selected site's fingerprint, {s2, 0}.
    tree.menuEdit();
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).value<SiteFingerprint>(), (SiteFingerprint{s2, 0}));
    tree.menuRemoveItem();
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(remove.at(0).at(0).value<SiteFingerprint>(), (SiteFingerprint{s2, 0}));
    // The metadata request carries only the site uuid.
    tree.requestHandler(ProcessDataTree::ViewMetadata);
    EXPECT_EQ(meta.at(0).at(0).toString(), s2);
    // A row that may not be edited asks for nothing.
    select(siteRow("{c}"));
    settle();
    // The fake CSAMT site refuses editing, so the edit request count stays at 1.
    csamt->model.editable = false;
    tree.menuEdit();
    EXPECT_EQ(edit.count(), 1);

    // "Add to group" adds once; "Add to new group" asks for the name.
    select(siteRow(s2));
    settle();
    // The first pass adds s2 to "Old" while its entry is unchecked. The second pass sees it
    // checked and triggers it again, and the group must still hold s2 only once.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QMenu> menu(tree.buildContextMenu(siteRow(s2)));
        QMenu* sub = menu->actions().first()->menu();
        ASSERT_TRUE(sub);
        QAction* old = sub->actions().first();
        EXPECT_EQ(old->text(), "Old");
        EXPECT_EQ(old->isChecked(), i == 1);
        old->trigger();
    }
    EXPECT_EQ(groups->index(1, 0).data(Qt::UserRole).value<GroupData>().sites,
              (QStringList{orvtest::siteUuid(1), s2}));
    QString asked;
    // Replaces the name dialog. It returns true and writes "Fresh" into name, so no window opens.
    ProcessDataTree::setGroupNamePrompt([&asked](QWidget*, QString& name) {
        asked = "yes";
        name = "Fresh";
        return true;
    });
    std::unique_ptr<QMenu> menu(tree.buildContextMenu(siteRow(s2)));
    // The last entry of the "Add to group" submenu creates a new group from the selected site.
    menu->actions().first()->menu()->actions().last()->trigger();
    // The hook is static, so it is reset here to keep later tests from using it.
    ProcessDataTree::setGroupNamePrompt(nullptr);
    EXPECT_EQ(asked, "yes");
    ASSERT_EQ(groups->rowCount(), 3);
    EXPECT_EQ(groups->index(2, 0).data(Qt::UserRole).value<GroupData>(), GroupData("Fresh", QStringList{s2}));

    select(wbRow({"{t}", 2}));
    settle();
    std::unique_ptr<QMenu> tdemMenu(tree.buildContextMenu(wbRow({"{t}", 2})));
    // The last entry for a TDEM workbench is "Go to recording". It emits the site's recording id
    // "RT".
    tdemMenu->actions().last()->trigger();
    ASSERT_EQ(recording.count(), 1);
    EXPECT_EQ(recording.at(0).at(0).toString(), "RT");
}

TEST_F(ProcessDataTreeTest, MTTabShowsItsSitesWithWholeNames) {
    // A second view over the same model and groups, limited to MT rows, checked once shown on
    // screen.
    ProcessDataProxyModel mtProxy(&model);
    mtProxy.setTechniqueFilter(ProcessDataProxyModel::MT);
    ProcessDataTree view;
    view.initialize(groups.get(), &model, &mtProxy);
    view.resize(1000, 320);
    view.show();
    // Gives layout, expansion and column sizing time to finish after show().
    QTest::qWait(50);
    ASSERT_EQ(mtProxy.rowCount(), 3);
    // Uses the font of a site row's FontRole, which may be bold, so the width check measures the
    // row text as drawn.
    const QFontMetrics bold(mtProxy.index(0, 0).data(Qt::FontRole).value<QFont>());
    for (int r = 0; r < mtProxy.rowCount(); ++r) {
        const QModelIndex site = mtProxy.index(r, 0);
        EXPECT_TRUE(view.isExpanded(site));
        // Column 0 must be wide enough for every whole site name in that font.
        EXPECT_GE(view.columnWidth(0), bold.horizontalAdvance(site.data().toString())) << r;
    }
    EXPECT_EQ(mtProxy.columnCount(), 10); // name, five MT columns, times, processing date
    // Saves a screenshot only when the environment variable is set. Otherwise this step is
    // skipped.
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        view.grab().save(dir + "/sitebrowser_tree.png");
}
