// A site archive dragged from the file manager onto the map of each processed-data page: the MT
// page takes it and imports the site; the CSAMT and TDEM pages, which import no archives, refuse
// the drag and do not ask for archives.
#include "ProcessedPageMap.h"
#include "UserPathFixture.h"

#include "app/exports/ExportFixtures.h"
#include "exports/VtCompressor.h"
#include "maps/ProcSiteMap.h"
#include "maps/VtWatermark.h"
#include "sitebrowser/ProcessSiteTab.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QMimeData>
#include <QUrl>

namespace userpaths {
namespace {

using SiteMapDropPath = UserPath;

// What the map's drag handling answered to each step of one drag.
struct DragAnswer {
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

// A drag of the files carried over the map's middle and let go there, as the window system sends it.
DragAnswer dragFiles(ProcSiteMap& map, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at = map.viewport()->rect().center();
    DragAnswer answer;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(map.viewport(), &enter);
    answer.entered = enter.isAccepted();
    QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(map.viewport(), &move);
    answer.moved = move.isAccepted();
    QDropEvent drop(at + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(map.viewport(), &drop);
    answer.dropped = drop.isAccepted();
    return answer;
}

// The text the map shows while it has no sites, asking for what it takes.
QString watermarkText(const ProcSiteMap& map) {
    for (QGraphicsItem* item : map.scene()->items())
        if (auto* mark = dynamic_cast<VtWatermark*>(item))
            return mark->m_text;
    return QStringLiteral("<no watermark>");
}

TEST_F(SiteMapDropPath, OnlyTheMtPageTakesSiteArchivesDraggedOntoItsMap) {
    // A real MT site archive, packed as the program packs a site.
    const QString uuid = "{ad000000-0000-4000-8000-00000000d209}";
    exporttest::Project source;
    source.site(uuid, "Dragged", exporttest::halfSpace({1.0, 4.0, 16.0}, 4));
    const QString archive = home("dragged.vtzip");
    {
        VtCompressor packer;
        packer.compressDir({source.sitesFolder() + "/" + uuid}, archive, true);
    }
    ASSERT_TRUE(QFileInfo::exists(archive));

    std::unique_ptr<ManageMainWindow> main(new ManageMainWindow(newProject("Drops")));
    main->resize(1200, 700);
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);

    const struct {
        const char* name;
        ProjectWindow::ProjectTabTypes tab;
        unsigned filter;
    } pages[] = {{"CSAMT", ProjectWindow::ProcessedCSAMTTab, ProcSiteMap::TECHNIQUE_CSAMT},
                 {"TDEM", ProjectWindow::ProcessedTDEMTab, ProcSiteMap::TECHNIQUE_TDEM}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        const ProcessedPageMap opened = openStackedPage(*page, p.tab);
        ProcSiteMap* map = opened.map;
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getTechniqueFilter(), p.filter);
        ASSERT_EQ(map->getTechniqueFilter(), p.filter);
        QTest::qWait(50);
        EXPECT_FALSE(watermarkText(*map).contains("vtzip", Qt::CaseInsensitive)) << watermarkText(*map).toStdString();

        const DragAnswer answer = dragFiles(*map, {archive});
        EXPECT_FALSE(answer.entered) << "the drag is taken";
        EXPECT_FALSE(answer.moved) << "the drag is taken over the map";
        EXPECT_FALSE(answer.dropped) << "the drop is taken";
        QTest::qWait(300);
        EXPECT_TRUE(page->getAvailableMTSites().isEmpty());
        EXPECT_TRUE(boxes.noneShown());
    }

    // The MT page asks for archives, takes the drag and imports the site.
    page->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ASSERT_NE(page->getMTSiteTab(), nullptr);
    ProcSiteMap* mtMap = nullptr;
    for (ProcSiteMap* m : page->getMTSiteTab()->findChildren<ProcSiteMap*>())
        if (m->getTechniqueFilter() == ProcSiteMap::TECHNIQUE_MT)
            mtMap = m;
    ASSERT_NE(mtMap, nullptr);
    EXPECT_EQ(watermarkText(*mtMap), "Drag and drop vtzips here");
    const DragAnswer answer = dragFiles(*mtMap, {archive});
    EXPECT_TRUE(answer.entered);
    EXPECT_TRUE(answer.moved);
    EXPECT_TRUE(answer.dropped);
    EXPECT_TRUE(waitUntil([&] { return page->getAvailableMTSites().size() == 1; }, 30000))
        << boxes.tray.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
