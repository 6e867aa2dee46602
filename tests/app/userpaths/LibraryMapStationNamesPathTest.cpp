// The demo imported as the user imports it, on the recording library's map, each recording chosen
// from the timeline with a click on its bar: every station keeps its name, and each name stands
// nearer its own marker (or the markers at its spot) than any other marker, at a laptop's sizes.
// ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "support/MapLabelChecks.h"

#include "maps/RecLibraryMap.h"
#include "recordings/Timeline.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

using LibraryMapStationNamesPath = UserPath;

TEST_F(LibraryMapStationNamesPath, EveryStationIsNamedBesideItsOwnMarkerWhicheverIsSelected) {
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(newProject("Station names")));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    RecLibraryMap* map = page->libraryMap();
    const int rows = int(demo().recordings().size());
    ASSERT_TRUE(waitUntil([&] { return map->getMapItems().size() == rows; }, 30000));
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");

    const auto check = [&](const QString& when) {
        QTest::qWait(300); // the names are placed once the view rests
        if (!shots.isEmpty())
            map->grab().save(shots + "/library-names-" + when + ".png");
        const QStringList faults = orvtest::mapNameFaults(*map) + orvtest::namelessMarkers(*map);
        EXPECT_TRUE(faults.isEmpty()) << when.toStdString() << ":\n" << faults.join("\n").toStdString();
    };
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(100);
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        page->timeline()->clearSelection();
        map->clearItemSelection();
        check(at);
        for (const QString& id : page->timeline()->records().keys()) {
            clickBar(page, id);
            ASSERT_TRUE(waitUntil([&] { return map->getIdOfSelectedItem() == id; })) << id.toStdString();
            check(at + "-" + map->getMapItems().value(id).first()->getProperties().label);
        }
    }
}

} // namespace
} // namespace userpaths
