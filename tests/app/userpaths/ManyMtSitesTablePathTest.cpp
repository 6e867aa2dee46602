// A project of many processed MT sites opened, its Processed MT Data page shown and its table
// sorted by the Tipper column with a click on the header: the table tells each site's tipper
// without reading any site's results, and raises no box while it is drawn. Only the site the
// page draws on arrival has its results read.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticProcessedSites.h"
#include "support/WidgetFit.h"

#include <QHeaderView>
#include <QScrollBar>

namespace userpaths {
namespace {

using ManyMtSitesTablePath = UserPath;

constexpr int kSites = 100;

// Site n: every third declares no vertical channel; of those that declare one, half recorded a
// vertical field and half recorded nothing.
bool declaresHz(int n) {
    return n % 3 != 0;
}
bool recordsHz(int n) {
    return n % 3 == 1;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ManyMtSitesTablePath, SortingByTipperReadsNoResultsAndRaisesNoBox) {
    const Project project = newProject("Many sites");
    const QString sitesFolder = project.path + "/_process_sites";
    QMap<QString, QString> expected; // tipper text by site id
    {
        orvtest::ProcessedProject writer;
        for (int n = 0; n < kSites; ++n) {
            const QString uuid = orvtest::siteUuid(n);
            ProcParams p = writer.params(QString("Site %1").arg(n, 3, 10, QLatin1Char('0')), uuid);
            if (declaresHz(n))
                p.hzType = HZ_PRIMARY_STATION;
            const auto segments =
                orvtest::ProcessedProject::segments(4, 8, recordsHz(n) ? std::complex<double>(0.3, -0.1) : 0.0);
            QDir().mkpath(sitesFolder + "/" + uuid);
            MTProcessSite site(sitesFolder + "/" + uuid, p);
            ASSERT_TRUE(site.finishAndSave(orvtest::ProcessedProject::averages(segments), segments, {})) << n;
            expected[uuid] = declaresHz(n) && recordsHz(n) ? "Yes" : "No";
        }
    }
    // A stored result that no longer reads: told when the user opens that site, not while the table draws.
    const QString damaged = MTProcessSite::getPlotCacheFileName(sitesFolder + "/" + orvtest::siteUuid(52), 0);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(300, '\x7f'));
    }
    QMap<QString, QByteArray> caches;
    for (int n = 0; n < kSites; ++n) {
        const QString uuid = orvtest::siteUuid(n);
        caches[uuid] = readAll(MTProcessSite::getPlotCacheFileName(sitesFolder + "/" + uuid, 0));
    }

    std::unique_ptr<ManageMainWindow> main(new ManageMainWindow(project));
    main->resize(1366, 768);
    main->show();
    ProjectWindow* window = main->activePrjWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->getAvailableMTSites().size(), kSites);
    window->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = window->getMTSiteTab();
    ASSERT_NE(tab, nullptr);
    // The page arrives with its first site drawn, as the user sees it.
    ASSERT_TRUE(waitUntil([&] { return !tab->plottedEntries().isEmpty(); }, 30000)) << "the page opened empty";
    const QString drawn = tab->plottedEntries().firstKey().siteId;

    ProcessDataTree* tree = siteTree(tab);
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* table = tree->model();
    int tipperColumn = -1;
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->headerData(c, Qt::Horizontal).toString() == "Tipper")
            tipperColumn = c;
    ASSERT_GE(tipperColumn, 0);
    QHeaderView* header = tree->header();
    tree->scrollTo(table->index(0, tipperColumn));
    QTest::qWait(50);
    const int x = header->sectionViewportPosition(tipperColumn) + header->sectionSize(tipperColumn) / 2;
    ASSERT_GT(x, 0);
    ASSERT_LT(x, header->viewport()->width());
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
        QTest::qWait(50);
        ASSERT_EQ(header->sortIndicatorSection(), tipperColumn);
        // The table scrolled through to its end, every row drawn.
        for (int step = 0; step <= 20; ++step) {
            QScrollBar* bar = tree->verticalScrollBar();
            bar->setValue(bar->maximum() * step / 20);
            tree->viewport()->repaint();
        }

        // Sorted by what each row says, and each says what the site holds.
        ASSERT_EQ(table->rowCount(), kSites);
        QStringList column;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QModelIndex row = table->index(r, 0);
            const QString id = row.data(Qt::UserRole).toString();
            const QString tipper = table->index(r, tipperColumn).data().toString();
            EXPECT_EQ(tipper.toStdString(), expected.value(id).toStdString()) << id.toStdString();
            column << tipper;
        }
        QStringList sorted = column;
        std::sort(sorted.begin(), sorted.end());
        if (header->sortIndicatorOrder() == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(column, sorted) << "click " << click;
    }

    // No site but the drawn one read its results, and no stored result was written again.
    for (const auto& site : window->getAvailableMTSites())
        EXPECT_EQ(site->areOutputsLoaded(), site->getUuid() == drawn) << site->getName().toStdString();
    for (auto it = caches.cbegin(); it != caches.cend(); ++it)
        EXPECT_EQ(readAll(MTProcessSite::getPlotCacheFileName(sitesFolder + "/" + it.key(), 0)), it.value())
            << it.key().toStdString();
    EXPECT_NE(drawn, orvtest::siteUuid(52));
    EXPECT_TRUE(boxes.noneShown());
    for (const QSize size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(200);
        orvtest::pictureWhenAsked(main.get(), "many-mt-sites");
    }
}

} // namespace
} // namespace userpaths
