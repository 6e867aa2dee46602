// The processed-data model: inserting sites, following their workbench lists, the open flag,
// headers and removal.
#include "sitebrowser/ProcessDataModel.h"

#include "FakeStackedSites.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "support/SyntheticProcessedSites.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Several small MT sites of one project, written once for the whole file.
class ProcessDataModelTest : public ::testing::Test {
protected:
    // Writes the five MT sites once per suite, site i named "Site i" with uuid siteUuid(i); every
    // test reopens them through open().
    static void SetUpTestSuite() {
        project = new orvtest::ProcessedProject;
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(project->writeMTSite(QString("Site %1").arg(i), orvtest::siteUuid(i), 3, 4));
    }
    // Deletes the shared project after the last test of the suite.
    static void TearDownTestSuite() {
        delete project;
        project = nullptr;
    }
    // Fresh site objects over the written folders.
    static QList<QSharedPointer<MTProcessSite>> open(std::initializer_list<int> numbers) {
        // Each call loads a fresh handler from the site's procmeta.json and builds new site
        // objects, so tests share folders but not site state.
        QList<QSharedPointer<MTProcessSite>> sites;
        for (int n : numbers) {
            ProcmetaHandler h;
            h.loadFromProcMetaFile(project->sitePath(orvtest::siteUuid(n)) + "/procmeta.json", "nohash");
            sites << QSharedPointer<MTProcessSite>::create(project->sitePath(orvtest::siteUuid(n)), h);
        }
        return sites;
    }
    // Created in SetUpTestSuite and owned through this raw pointer until TearDownTestSuite.
    static orvtest::ProcessedProject* project;
};
orvtest::ProcessedProject* ProcessDataModelTest::project = nullptr;
} // namespace

TEST_F(ProcessDataModelTest, InsertsAppendInOneAnnouncement) {
    ProcessDataModel model;
    // The fatal tester checks the model's consistency on every change it announces.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // An empty list must emit nothing, not an empty insert.
    model.insertSites(QList<QSharedPointer<MTProcessSite>>{});
    EXPECT_EQ(inserted.count(), 0);
    model.insertSites(open({1, 2}));
    // The first call fills rows 0-1, so this one appends rows 2 to 4 under the invalid root in a
    // single rowsInserted, which the next checks read as first 2 and last 4.
    model.insertSites(open({3, 4, 5}));
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_FALSE(inserted.at(1).at(0).toModelIndex().isValid());
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(1).at(2).toInt(), 4);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 19);
    const QModelIndex site = model.indexOfSite(orvtest::siteUuid(4));
    EXPECT_EQ(site.row(), 3);
    EXPECT_EQ(model.columnCount(site), 10);
    // The site row's column-1 sibling has no rows; only column 0 carries the workbench children.
    EXPECT_EQ(model.rowCount(site.sibling(3, 1)), 0);
    EXPECT_GT(model.rowCount(site), 0);
    EXPECT_FALSE(model.indexOfSite("{none}").isValid());
    // A site that exists but has no workbench 77 still gives an invalid index.
    EXPECT_FALSE(model.indexOfWorkbench({orvtest::siteUuid(4), 77}).isValid());
    EXPECT_EQ(model.indexOfWorkbench({orvtest::siteUuid(4), 0}).parent(), site);

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Site / Workbench Name");
    EXPECT_EQ(model.headerData(16, Qt::Horizontal).toString(), "Date Processed (UTC)");
    EXPECT_EQ(model.headerData(17, Qt::Horizontal).toString(), "Placeholder header");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // getSites filters by site type, so asking for other types gives empty lists.
    const auto mt = model.getSites<MTProcessSite>(PSITE_MT);
    ASSERT_EQ(mt.size(), 5);
    EXPECT_EQ(mt[2]->getUuid(), orvtest::siteUuid(3));
    EXPECT_TRUE(model.getSites<MTProcessSite>(PSITE_PNT).isEmpty());
    EXPECT_TRUE(model.getSites<StackedProcessSite>(PSITE_CSAMT).isEmpty());
    EXPECT_EQ(model.getSites(PSITE_MT).at(0).name, "Site 1");
}

TEST_F(ProcessDataModelTest, WorkbenchRowsFollowTheSitesAndTheOpenFlag) {
    ProcessDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto sites = open({1, 2});
    model.insertSites(sites);
    sbtest::StackedSiteData d;
    auto csamt = sbtest::csamtSite(d, "{c}", "Line", "RE", "RH", "S1");
    // The fake CSAMT site joins through the stacked overload and so takes root row 2.
    model.insertSites(QList<QSharedPointer<StackedProcessSite>>{csamt});

    const QModelIndex site = model.indexOfSite(orvtest::siteUuid(2));
    const int before = model.rowCount(site);
    // Adding a row to the site's own workbench view reaches the model with no call on the model,
    // and the new row is appended at the old count.
    ASSERT_TRUE(sites[1]->getWorkbenchView()->addRow("Second look", {}));
    ASSERT_EQ(model.rowCount(site), before + 1);
    const QModelIndex added = model.index(before, 0, site);
    EXPECT_EQ(added.data().toString(), "Second look");
    // The workbench id is read from UserRole and must look up the same row.
    const quint32 id = added.data(Qt::UserRole).toUInt();
    EXPECT_EQ(model.indexOfWorkbench({orvtest::siteUuid(2), id}), added);

    // Stacked workbenches come and go by id.
    const QModelIndex c = model.indexOfSite("{c}");
    // Id 8 appears as the last child of the CSAMT row.
    csamt->model.add(8, "RHH1 more");
    EXPECT_EQ(model.index(model.rowCount(c) - 1, 0, c).data(Qt::UserRole).toUInt(), 8u);
    // Removes the "RHH1 edit" row, so its id no longer resolves.
    csamt->model.remove(3);
    EXPECT_FALSE(model.indexOfWorkbench({"{c}", 3}).isValid());

    // Marking a workbench open marks its site; the signal names the given index.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Setting SiteOpenRole on a workbench row also marks its site row, yet exactly one dataChanged
    // is emitted, naming the workbench index.
    EXPECT_TRUE(model.setData(added, true, SiteOpenRole));
    EXPECT_TRUE(site.data(SiteOpenRole).toBool());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), added);
    // No other role is accepted, and a site row is selectable and enabled but not editable.
    EXPECT_FALSE(model.setData(site, "x", Qt::EditRole));
    EXPECT_EQ(model.flags(site), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(ProcessDataModelTest, RemovedSiteRowsStopFollowingTheirSites) {
    orvtest::ProcessedProject own;
    auto doomed = own.writeMTSite("Doomed", orvtest::siteUuid(9), 3, 4);
    ASSERT_TRUE(doomed);
    ProcessDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.insertSites(open({1}));
    model.insertSites(QList<QSharedPointer<MTProcessSite>>{doomed});
    // A range past the end (rows 0 to 2 of 2) and a negative start are both refused without
    // removing anything.
    EXPECT_FALSE(model.removeRows(0, 3));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_EQ(model.rowCount(), 2);

    // Removing the site row also deletes the site's folder on disk.
    ASSERT_TRUE(model.removeRows(1, 1));
    EXPECT_FALSE(QFileInfo::exists(own.sitePath(orvtest::siteUuid(9))));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The site object lives on (the tab may hold it); its workbench list no longer reaches the model.
    doomed->getWorkbenchView()->addRow("Late", {});
    // Changes named by the removed site's uuid, or by an unknown id (99) of a present site, insert
    // or remove no rows.
    model.addWorkbench({orvtest::siteUuid(9), 1});
    model.removeWorkbench({orvtest::siteUuid(9), 0});
    model.removeWorkbench({orvtest::siteUuid(1), 99});
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.rowCount(), 1);
}
