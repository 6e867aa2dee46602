// Path of closing: a project with imported recordings closed from the main window releases its
// lock; opened again it shows the same library.
#include "UserPathFixture.h"

#include "recordings/RecordingModel.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QMenu>
#include <QPointer>

namespace userpaths {
namespace {

using ClosingPath = UserPath;

TEST_F(ClosingPath, ClosedProjectReleasesItsLockAndReopensWithTheSameLibrary) {
    const Project project = newProject("Survey C");
    const QString lock = project.path + "/.opened";
    auto* main = new ManageMainWindow(project);
    QPointer<ManageMainWindow> alive(main);
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QFileInfo::exists(lock));
    dialogAnswers << QStringList{qs(demo().mtLocal), qs(demo().pnt)};
    main->addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == 2; }));
    QStringList ids;
    for (int r = 0; r < page->recordingModel()->rowCount(); ++r)
        ids << page->recordingModel()->index(r, 0).data().toString();
    ids.sort();

    main->closeActiveProjectWindow();
    ASSERT_TRUE(waitUntil([&] { return !alive || main->getAllProjectWindows().isEmpty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(lock));

    if (!alive) {
        main = new ManageMainWindow(project);
        alive = main;
    } else {
        main->openProject(project);
    }
    page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QFileInfo::exists(lock));
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == 2; }, 10000));
    QStringList reopened;
    for (int r = 0; r < page->recordingModel()->rowCount(); ++r)
        reopened << page->recordingModel()->index(r, 0).data().toString();
    reopened.sort();
    EXPECT_EQ(reopened, ids);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
    delete main;
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace
} // namespace userpaths
