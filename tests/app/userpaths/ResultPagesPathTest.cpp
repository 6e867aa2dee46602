// The results pages of a project that holds processed sites, as the user opens it: the MT page's
// plot follows every resize of the window, and the PNT page shows its site drawn, in the site's
// own unit, without a click.
#include "PntSteps.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtPntPlot.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PNTSiteTab.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/PNTProcessSite.h"
#include "support/PlotFit.h"
#include "support/SyntheticProcessedSites.h"
#include "support/WidgetFit.h"

namespace userpaths {
namespace {

using ResultPagesPath = UserPath;

// The project folder as the program knows it after a run: marker written, listed.
Project known(const orvtest::ProcessedProject& folder, const QString& name) {
    Project p{name, folder.path(), "{" + name + "}", false};
    EXPECT_TRUE(ProjectManager::writeMarker(p.path, p));
    return p;
}

// Grown from its first size (a maximise) and back: every panel of the MT plot stays whole,
// frequency axis included.
TEST_F(ResultPagesPath, MtPlotFollowsTheWindowWhenItGrowsAndShrinks) {
    orvtest::ProcessedProject folder;
    ASSERT_TRUE(folder.writeMTSite("Alpha", orvtest::siteUuid(1)));
    ManageMainWindow main(known(folder, "MT resize"));
    main.showNormal();
    main.resize(1200, 700);
    ProjectWindow* page = main.activePrjWindow();
    ASSERT_NE(page, nullptr);
    page->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = page->getMTSiteTab();
    ASSERT_TRUE(waitUntil([&] { return tab->getSite(orvtest::siteUuid(1)) != nullptr; }, 30000));
    clickSiteRow(tab, page->processDataModel(), orvtest::siteUuid(1));
    ASSERT_TRUE(waitUntil([&] { return !tab->plottedEntries().isEmpty(); }, 10000));
    for (const QSize& size :
         {QSize(1200, 700), QSize(1366, 768), QSize(1920, 1080), QSize(1366, 768), QSize(1200, 700)}) {
        main.resize(size);
        QTest::qWait(300);
        SCOPED_TRACE("window " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        orvtest::pictureWhenAsked(&main, "mt-resize");
        const QStringList cut = orvtest::axisRectsCut(tab);
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        EXPECT_TRUE(tab->plot()->bottomRect->axis(QCPAxis::atBottom)->visible());
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The demo's noise test processed, the project closed and opened again: its PNT page draws the site
// at once, with the pair's own unit on the noise axis rather than the empty plot's.
TEST_F(ResultPagesPath, PntPageOfAReopenedProjectShowsItsSiteDrawn) {
    const Project project = newProject("PNT reopen");
    ManageMainWindow* main = importIntoMainWindow(project, {qs(demo().pnt), qs(demo().calibration)}, 1);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    const QString id = processNoiseTest(page, QDir(qs(demo().pnt)).dirName());
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(closePage(main, project));
    page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    main->showNormal();
    main->resize(1200, 700);
    page->setCurrentTab(ProjectWindow::ProcessedPNTTab);
    PNTSiteTab* tab = page->getPNTSiteTab();
    EXPECT_TRUE(waitUntil([&] { return tab->plot()->hasData(); }, 5000)) << "the plot stays empty";
    EXPECT_EQ(tab->currentSiteId(), id);
    const QSharedPointer<PNTProcessSite> site = tab->site(id);
    ASSERT_TRUE(site);
    const QString units = site->output
                              .getPairData(tab->plot()->channel1Combo->currentData().toInt(),
                                           tab->plot()->channel2Combo->currentData().toInt())
                              .units;
    EXPECT_FALSE(units.isEmpty());
    EXPECT_TRUE(tab->plot()->topRect->axis(QCPAxis::atLeft)->label().contains(units))
        << tab->plot()->topRect->axis(QCPAxis::atLeft)->label().toStdString() << " for data in "
        << units.toStdString();
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

} // namespace
} // namespace userpaths
