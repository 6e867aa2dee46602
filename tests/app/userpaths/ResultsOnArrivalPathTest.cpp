// A results page opened for the first time arrives with its site drawn: the Processed CSAMT and
// TDEM Data pages of a project that holds a site select it and plot it without a click (the MT
// page's arrival is part of the MT path, after its run).
#include "UserPathFixture.h"

#include "app/procmeta/WarningLog.h"

#include "csamt/CSAMTDataTab.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtSinglePlot.h"
#include "tdem/TDEMDataTab.h"
#include "windows/ProjectWindow.h"

#include <QComboBox>

namespace userpaths {
namespace {

using ResultsOnArrival = UserPath;

// The CSAMT page also asks its site's output for the parameter the chooser shows, never for none.
TEST_F(ResultsOnArrival, TheCsamtPageDrawsItsSiteAsResistivityWhenItFirstShows) {
    const auto window = importIntoNewProject("Survey arrival CSAMT", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    CSAMTDataTab* tab = window->getCSAMTSiteTab();
    const QString siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << siteId.toStdString();

    WarningLog warnings;
    window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    ASSERT_TRUE(waitUntil([&] { return tab->plotGroups().contains(SiteFingerprint{siteId, 0}); }, 30000))
        << "the page opened empty";
    EXPECT_EQ(tab->plotGroups().size(), 1);
    EXPECT_TRUE(tab->plot()->hasData());
    EXPECT_EQ(tab->plot()->geoModeCombo->currentText(), "Resistivity");
    EXPECT_TRUE(warnings.messages.filter("unsupported mode").isEmpty()) << warnings.messages.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(ResultsOnArrival, TheTdemPageDrawsItsSiteWhenItFirstShows) {
    const auto window = importIntoNewProject("Survey arrival TDEM", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << siteId.toStdString();

    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().size() == 1; }, 30000)) << "the page opened empty";
    EXPECT_EQ(tab->plottedSites().firstKey().siteId, siteId);
    EXPECT_TRUE(tab->decayPlot()->hasData());
    EXPECT_TRUE(tab->rhoPlot()->hasData());
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
