// Recording folders dragged from a file manager onto the recording library: the timeline, which
// imports nothing, refuses them, and the map beside it takes and imports them.
#include "UserPathFixture.h"

#include "maps/RecLibraryMap.h"
#include "recordings/Timeline.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace userpaths {
namespace {

using TimelineDropPath = UserPath;

// What the window system sends while folders are dragged over `view` and let go there: whether
// the drag was shown as accepted on entering and on moving, and whether the drop was taken.
struct DropSeen {
    bool entered = false, moved = false, dropped = false;
};

DropSeen dragAndDrop(QWidget* view, const QStringList& folders) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& folder : folders)
        urls << QUrl::fromLocalFile(folder);
    data.setUrls(urls);
    const QPoint at = view->rect().center();
    DropSeen seen;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    seen.entered = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    seen.moved = move.isAccepted();
    // A drag refused on entering is never dropped there.
    if (seen.entered) {
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        seen.dropped = drop.isAccepted();
    }
    return seen;
}

TEST_F(TimelineDropPath, FoldersDraggedOntoTheTimelineAreRefusedAndTheMapImportsThem) {
    const Project project = newProject("Dropped folders");
    auto main = std::make_unique<ManageMainWindow>(project);
    main->resize(1200, 700);
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    const QStringList folders{qs(demo().mtLocal), qs(demo().pnt)};

    const DropSeen onTimeline = dragAndDrop(page->timeline()->viewport(), folders);
    EXPECT_FALSE(onTimeline.entered) << "the timeline shows the folders as accepted";
    EXPECT_FALSE(onTimeline.moved) << "the timeline shows the folders as accepted";
    ASSERT_TRUE(waitForCopies());
    QTest::qWait(300);
    EXPECT_EQ(page->recordingModel()->rowCount(), 0);

    const DropSeen onMap = dragAndDrop(page->libraryMap()->viewport(), folders);
    EXPECT_TRUE(onMap.entered && onMap.moved && onMap.dropped);
    EXPECT_TRUE(waitForCopies() &&
                waitUntil([&] { return page->recordingModel()->rowCount() == folders.size(); }))
        << page->recordingModel()->rowCount() << " recordings";
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
