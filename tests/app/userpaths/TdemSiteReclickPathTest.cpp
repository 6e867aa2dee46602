// The demo imported as the user imports it, on the Processed TDEM Data page: clicking the row of
// the site already chosen, or of its workbench, leaves it chosen on the map and drawn on the plot;
// a Ctrl+click on the chosen row still takes it off.
#include "ProcessedPageMap.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "maps/ProcSiteMap.h"
#include "maps/VtMapItem.h"
#include "sitebrowser/ProcessDataModel.h"
#include "tdem/TDEMDataTab.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

using TdemSiteReclickPath = UserPath;

TEST_F(TdemSiteReclickPath, ClickingTheChosenSiteAgainKeepsItChosen) {
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(newProject("Reclick")));
    ASSERT_TRUE(main);
    main->resize(1200, 700); // a laptop's window
    ProjectWindow* page = main->activePrjWindow();
    const ProcessedPageMap opened = openStackedPage(*page, ProjectWindow::ProcessedTDEMTab);
    auto* tab = qobject_cast<TDEMDataTab*>(opened.page);
    ASSERT_NE(tab, nullptr);
    ProcSiteMap* map = opened.map;
    ASSERT_NE(map, nullptr);

    QString id;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto it = map->getMapItems().cbegin(); it != map->getMapItems().cend(); ++it)
                if (!it.value().isEmpty() && it.value().first()->getProperties().selectable && tab->getSite(it.key()))
                    id = it.key();
            return !id.isEmpty();
        },
        30000));
    ProcessDataModel* sites = page->processDataModel();
    const auto chosen = [&] {
        for (const SiteFingerprint& fp : tab->plottedSites().keys())
            if (fp.siteId == id)
                return map->getIdOfSelectedItem() == id;
        return false;
    };

    // The page may open with the site chosen; else the user chooses it.
    if (!waitUntil(chosen, 3000))
        clickSiteRow(tab, sites, id);
    ASSERT_TRUE(waitUntil(chosen, 10000));
    QTest::qWait(1000); // the tree has unfolded; the user clicks a moment later

    const SiteFingerprint fp = tab->plottedSites().firstKey();
    const struct {
        const char* row;
        QModelIndex source;
    } clicks[] = {{"site", sites->indexOfSite(id)},
                  {"workbench", sites->indexOfWorkbench(fp)},
                  {"site after its workbench", sites->indexOfSite(id)}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.row);
        clickTreeRow(tab, c.source);
        QTest::qWait(300);
        EXPECT_EQ(map->getIdOfSelectedItem(), id);
        EXPECT_EQ(tab->plottedSites().keys(), QList<SiteFingerprint>{fp});
    }

    clickSiteRow(tab, sites, id, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return tab->plottedSites().isEmpty() && map->getIdOfSelectedItem().isEmpty(); }, 5000))
        << "a Ctrl+click takes the chosen site off";
}

} // namespace
} // namespace userpaths
