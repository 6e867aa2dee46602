// The PNT site list: entries, progress, selection signals and the context menu.
#include "pnt/PNTProcSiteTree.h"

#include "pnt/PNTSiteTreeItem.h"
#include "sites/PNTProcessSite.h"

#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// The fake site spans 10:00:00 to 12:30:05, so its duration is 2h 30m 5s. It was processed at
// 08:15:40, which the list shows to the minute. The folder path under _process_sites does not
// exist on disk.
QSharedPointer<PNTProcessSite> site(const QString& id, const QString& status = "unapproved", int processType = 1) {
    ProcmetaHandler h;
    ProcmetaData& d = h.getData();
    d.uuid = id;
    d.processedSiteName = "Site " + id;
    d.status = status;
    d.processType = processType;
    d.processStart = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    d.processStop = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5), Qt::UTC);
    d.processDateTime = QDateTime(QDate(2024, 5, 2), QTime(8, 15, 40), Qt::UTC);
    return QSharedPointer<PNTProcessSite>::create("/nowhere/_process_sites/" + id, h);
}
} // namespace

TEST(PNTProcSiteTreeTest, EntriesShowTheSiteColumns) {
    PNTProcSiteTree tree;
    // True adds the site as already processed, shown Finished at 100. False adds it as new, with a
    // progress bar starting at 0.
    tree.addSite(site("a", "Approved", 3), true);
    tree.addSite(site("b", "rejected"), true);
    PNTSiteTreeItem* a = tree.entry("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(PNTSiteTreeItem::Name), "Site a");
    EXPECT_EQ(a->data(PNTSiteTreeItem::Name, Qt::UserRole).toString(), "a");
    EXPECT_EQ(a->text(PNTSiteTreeItem::Status), "Unapproved"); // the stored words are lower case
    EXPECT_EQ(a->background(PNTSiteTreeItem::Status).color(), QColor("#FFE600"));
    EXPECT_EQ(tree.entry("b")->text(PNTSiteTreeItem::Status), "Rejected");
    EXPECT_EQ(a->text(PNTSiteTreeItem::Start), "2024-05-01 10:00:00");
    EXPECT_EQ(a->text(PNTSiteTreeItem::End), "2024-05-01 12:30:05");
    // The seconds of the processed time (08:15:40) are dropped.
    EXPECT_EQ(a->text(PNTSiteTreeItem::Processed), "2024-05-02 08:15");
    // Site a has process type 3 and shows No; site b has the default type 1 and shows Yes.
    EXPECT_EQ(a->text(PNTSiteTreeItem::Cal), "No");
    EXPECT_EQ(tree.entry("b")->text(PNTSiteTreeItem::Cal), "Yes");
    EXPECT_EQ(a->text(PNTSiteTreeItem::Duration), "2h 30m 5s");
    EXPECT_EQ(a->text(PNTSiteTreeItem::Progress), "Finished");
    EXPECT_EQ(tree.getSiteProgress("a"), 100);
    // An id with no entry reports −1, not 0, so callers can tell it apart from a run that has not
    // started.
    EXPECT_EQ(tree.getSiteProgress("zzz"), -1);
    EXPECT_TRUE(a->font(3).bold());

    // Status value 7 is shown as STATUS UNAVAILABLE in capitals.
    tree.setSiteStatus("a", ItemStatus(7));
    EXPECT_EQ(a->text(PNTSiteTreeItem::Status), "STATUS UNAVAILABLE");
    tree.setSiteName("a", "Renamed");
    EXPECT_EQ(a->text(PNTSiteTreeItem::Name), "Renamed");
}

TEST(PNTProcSiteTreeTest, ProgressMovesTheBarUntilFinished) {
    PNTProcSiteTree tree;
    tree.addSite(site("old"), true);
    tree.addSite(site("new"), false);
    PNTSiteTreeItem* item = tree.entry("new");
    ASSERT_TRUE(item->progressBar());
    EXPECT_EQ(tree.getSiteProgress("new"), 0);

    // 40 is accepted. The values 150 and −5 lie outside 0 to 100 and are each ignored, leaving
    // both the bar and the stored progress at 40.
    tree.progressUpdated("new", 40);
    for (int ignored : {150, -5}) {
        tree.progressUpdated("new", ignored);
        EXPECT_EQ(item->progressBar()->value(), 40) << ignored;
        EXPECT_EQ(tree.getSiteProgress("new"), 40) << ignored;
    }
    tree.progressUpdated("old", 30); // an existing site has no bar
    EXPECT_EQ(tree.getSiteProgress("old"), 100);
    // An unknown id is ignored without effect.
    tree.progressUpdated("gone", 30);

    // Reaching 100 removes the bar and writes Finished in its place.
    tree.progressUpdated("new", 100);
    EXPECT_FALSE(item->progressBar());
    EXPECT_EQ(item->text(PNTSiteTreeItem::Progress), "Finished");
    EXPECT_EQ(tree.getSiteProgress("new"), 100);
    tree.progressUpdated("new", 100); // the second is ignored
    EXPECT_EQ(tree.getSiteProgress("new"), 100);
}

TEST(PNTProcSiteTreeTest, SelectionSignalsFollowTheUserOnly) {
    PNTProcSiteTree tree;
    for (const char* id : {"a", "b", "c"})
        tree.addSite(site(id), true);
    QSignalSpy spy(&tree, &PNTProcSiteTree::itemSelectionRequested);

    // Selecting from code emits nothing, and the tree's signals are not left blocked afterwards.
    tree.setSiteSelected("b");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(tree.getSelectedSite(), "b");
    EXPECT_EQ(tree.getSelectedSiteProgress(), 100);
    EXPECT_FALSE(tree.signalsBlocked());

    // Making an item current, as a click would, emits the request once with that entry's id.
    tree.setCurrentItem(tree.entry("c"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "c");

    // Deleting the selected entry emits no selection request. Deleting the same id again does
    // nothing.
    tree.deleteSite("c");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(tree.entry("c"));
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    tree.deleteSite("c");

    // With nothing selected, the selected id is empty and the progress is −1.
    tree.setNoSelection();
    EXPECT_TRUE(tree.getSelectedSite().isEmpty());
    EXPECT_EQ(tree.getSelectedSiteProgress(), -1);
}

TEST(PNTProcSiteTreeTest, MenuOffersActionsByProgress) {
    PNTProcSiteTree tree;
    tree.addSite(site("a"), true);
    QSignalSpy del(&tree, &PNTProcSiteTree::itemDeleteRequested);
    QSignalSpy info(&tree, &PNTProcSiteTree::itemViewSiteInfoRequested);
    QSignalSpy csv(&tree, &PNTProcSiteTree::itemSaveCSVRequested);
    QSignalSpy cancel(&tree, &PNTProcSiteTree::itemCancelProcessRequested);

    QMenu finished;
    // At 100 the menu offers three actions. Triggering each emits its own signal once, carrying
    // the site id.
    tree.fillMenu(&finished, "a", 100);
    QStringList texts;
    for (QAction* a : finished.actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Delete Site", "Site Info", "Save CSV"}));
    for (QAction* a : finished.actions())
        a->trigger();
    EXPECT_EQ(del.count(), 1);
    EXPECT_EQ(del.at(0).at(0).toString(), "a");
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(csv.count(), 1);

    QMenu running;
    // Any progress below 100, 42 here, offers only Cancel Process.
    tree.fillMenu(&running, "a", 42);
    ASSERT_EQ(running.actions().size(), 1);
    EXPECT_EQ(running.actions().at(0)->text(), "Cancel Process");
    running.actions().at(0)->trigger();
    EXPECT_EQ(cancel.count(), 1);

    // Below the entries there is nothing to open a menu for: the call returns at once.
    tree.resize(400, 300);
    // The tree is 300 px tall with a single entry at the top, so y = 290 falls below every entry.
    tree.customContextMenu(QPoint(5, 290));
}
