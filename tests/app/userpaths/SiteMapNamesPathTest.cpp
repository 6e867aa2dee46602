// The demo imported as the user imports it, on the Processed CSAMT and TDEM Data pages: each page's
// map shows its own sites and the transmitters of its own survey, each named by its station
// beside its own marker and nearer to it than to any other marker, at a laptop's window sizes
// with each site selected from the page's tree.
// ORV_SCREENSHOT_DIR: where a person looking at the maps wants the pictures.
#include "SiteTreeClick.h"
#include "ProcessedPageMap.h"
#include "UserPathFixture.h"

#include "support/MapLabelChecks.h"

#include "maps/ProcSiteMap.h"
#include "maps/VtMapItem.h"
#include "windows/ProjectWindow.h"

#include <QGraphicsTextItem>

namespace userpaths {
namespace {

using SiteMapNamesPath = UserPath;

// The names of the markers the map shows, in order.
QStringList shownMarkers(const Map& map) {
    QStringList names;
    for (const QList<VtMapItem*>& items : map.getMapItems())
        for (const VtMapItem* item : items)
            if (item->isVisible())
                names << item->getProperties().label;
    names.sort();
    return names;
}

TEST_F(SiteMapNamesPath, EachPageNamesItsOwnSitesAndTransmittersBesideTheirMarkers) {
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(newProject("Pages")));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");

    const struct {
        const char* name;
        ProjectWindow::ProjectTabTypes tab;
        QStringList markers; // as the library map and the timeline name the recordings
    } pages[] = {{"CSAMT", ProjectWindow::ProcessedCSAMTTab, {"CS01", "CS02", "TX01"}},
                 {"TDEM", ProjectWindow::ProcessedTDEMTab, {"TD01", "TX02"}}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        const ProcessedPageMap opened = openStackedPage(*page, p.tab);
        QWidget* tab = opened.page;
        ProcSiteMap* map = opened.map;
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(waitUntil([&] { return shownMarkers(*map) == p.markers; }, 30000))
            << shownMarkers(*map).join(", ").toStdString();

        // The sites the user can select: every marker but the transmitters'.
        QStringList sites;
        for (auto it = map->getMapItems().cbegin(); it != map->getMapItems().cend(); ++it)
            if (!it.value().isEmpty() && it.value().first()->getProperties().selectable)
                sites << it.key();
        ASSERT_FALSE(sites.isEmpty());

        const auto check = [&](const QString& when) {
            QTest::qWait(200); // the names are placed once the view rests
            if (!shots.isEmpty())
                map->grab().save(shots + "/" + p.name + "-map-" + when + ".png");
            SCOPED_TRACE(when.toStdString());
            for (const QString& fault : orvtest::mapNameFaults(*map) + orvtest::namelessMarkers(*map))
                ADD_FAILURE() << fault.toStdString();
            orvtest::expectMapLabelsReadable(*map, p.name);
        };
        for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
            main->resize(size);
            QTest::qWait(100);
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // The page opens with a site chosen; each is chosen in turn from the tree.
            for (const QString& id : sites) {
                clickSiteRow(tab, page->processDataModel(), id);
                ASSERT_TRUE(waitUntil([&] { return map->getIdOfSelectedItem() == id; }, 10000));
                check(at + "-" + map->getMapItems().value(id).first()->getProperties().label);
            }
        }
    }
}

} // namespace
} // namespace userpaths
