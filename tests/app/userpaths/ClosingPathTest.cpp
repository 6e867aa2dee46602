// Path of closing: a project with imported recordings closed from the main window releases its
// lock; opened again it shows the same library. A close while a processing run goes asks first.
#include "UserPathFixture.h"

#include "recordings/RecordingModel.h"
#include "sites/MTProcessSite.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QMenu>
#include <QPointer>

namespace userpaths {
namespace {

class ClosingPath : public UserPath {
protected:
    // Closes the main window's page (the lock must go) and opens the project again, in the same
    // main window or, if the close took the window, in a new one; the reopened page or null.
    ProjectWindow* closeAndReopen(ManageMainWindow*& main, const Project& project) {
        const QString lock = project.path + "/.opened";
        QPointer<ManageMainWindow> alive(main);
        main->closeActiveProjectWindow();
        const bool closed = waitUntil([&] { return !alive || main->getAllProjectWindows().isEmpty(); }, 10000);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(QFileInfo::exists(lock));
        if (!closed)
            return nullptr;
        if (!alive)
            main = new ManageMainWindow(project);
        else
            main->openProject(project);
        return main->activePrjWindow();
    }
};

TEST_F(ClosingPath, ClosedProjectReleasesItsLockAndReopensWithTheSameLibrary) {
    const Project project = newProject("Survey C");
    const QString lock = project.path + "/.opened";
    auto* main = new ManageMainWindow(project);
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

    page = closeAndReopen(main, project);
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

// The close asks while the run goes; the default answer (Wait) keeps the project open and the run
// finishes. The next close releases the lock and the reopened project has the same library and
// the same site folder (results and masks) file for file.
TEST_F(ClosingPath, CloseDuringARunAsksAndTheFinishedSiteSurvivesAReopen) {
    const Project project = newProject("Survey D");
    const QString lock = project.path + "/.opened";
    auto* main = new ManageMainWindow(project);
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    dialogAnswers << QStringList{qs(demo().mtLocal), qs(demo().mtRemote), qs(demo().calibration)};
    main->addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == 2; }));
    startMtRun(*page, "MT01 closing");
    if (HasFatalFailure()) {
        delete main;
        return;
    }
    ASSERT_TRUE(page->isProcessing());
    main->closeActiveProjectWindow();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Operations still in progress.");
    EXPECT_TRUE(boxes.boxes[0].details.contains(project.name)) << boxes.boxes[0].details.toStdString();
    boxes.boxes.clear();
    ASSERT_EQ(main->getAllProjectWindows().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(lock));

    ASSERT_TRUE(waitUntil([&] { return !page->isProcessing() && page->getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QString siteFolder = page->getAvailableMTSites().first()->getFolderPath();
    const QMap<QString, QByteArray> siteFiles = checksums(siteFolder);
    EXPECT_FALSE(siteFiles.isEmpty());
    auto library = [&] {
        QMap<QString, QMap<QString, QByteArray>> out;
        for (int r = 0; r < page->recordingModel()->rowCount(); ++r) {
            const QString id = page->recordingModel()->index(r, 0).data().toString();
            out.insert(id, checksums(QDir(project.path).absoluteFilePath(id)));
        }
        return out;
    };
    const auto recordings = library();
    EXPECT_EQ(recordings.size(), 2);

    page = closeAndReopen(main, project);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == 2 && page->getAvailableMTSites().size() == 1; },
                          10000));
    const QSharedPointer<MTProcessSite> site = page->getAvailableMTSites().first();
    EXPECT_EQ(site->getName(), "MT01 closing");
    EXPECT_EQ(site->getFolderPath(), siteFolder);
    EXPECT_EQ(checksums(siteFolder), siteFiles);
    EXPECT_EQ(library(), recordings);
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
    delete main;
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace
} // namespace userpaths
