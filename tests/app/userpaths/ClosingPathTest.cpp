// Path of closing: a project with imported recordings closed from the main window releases its
// lock; opened again it shows the same library. A close while a processing run goes asks first.
#include "UserPathFixture.h"

#include "app/core/CopyFixtures.h"

#include "recordings/RecordingModel.h"
#include "sites/MTProcessSite.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QMenu>
#include <QPointer>

namespace userpaths {
namespace {

// Every folder below a folder, by path relative to it: an empty folder left behind shows here.
QStringList folders(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

class ClosingPath : public UserPath {
protected:
    // The project's site folders by name.
    static QStringList siteFolders(const Project& project) {
        return QDir(project.path + "/_process_sites").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The reopened page or null.
    ProjectWindow* closeAndReopen(ManageMainWindow*& main, const Project& project) {
        return closePage(main, project) ? reopen(main, project) : nullptr;
    }
    // A main window on the project with the MT recording, its remote and the calibrations
    // imported; null (and a failure) when the library does not get both recordings.
    ManageMainWindow* openWithMtRecordings(const Project& project) {
        return importIntoMainWindow(project, {qs(demo().mtLocal), qs(demo().mtRemote), qs(demo().calibration)}, 2);
    }
    // Starts an MT run and closes the page with Exit while it goes: one question, the page and
    // the main window go, the lock with them.
    void exitDuringARun(ManageMainWindow*& main, const Project& project, const QString& name) {
        ProjectWindow* page = main->activePrjWindow();
        startMtRun(*page, name);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(page->isProcessing());
        {
            ButtonAnswer exit(boxes, "E&xit");
            ASSERT_TRUE(closePage(main, project));
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Operations still in progress.");
        boxes.boxes.clear();
    }
    // Every file of the project but its lock, which is there only while it is open.
    static QMap<QString, QByteArray> projectFiles(const Project& project) {
        QMap<QString, QByteArray> sums = checksums(project.path);
        sums.remove(".opened");
        return sums;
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
    EXPECT_TRUE(boxes.noneShown());
    delete main;
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// The close asks while the run goes; the default answer (Wait) keeps the project open and the run
// finishes. The next close releases the lock and the reopened project has the same library and
// the same site folder (results and masks) file for file.
TEST_F(ClosingPath, CloseDuringARunAsksAndTheFinishedSiteSurvivesAReopen) {
    const Project project = newProject("Survey D");
    const QString lock = project.path + "/.opened";
    ManageMainWindow* main = openWithMtRecordings(project);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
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
    EXPECT_TRUE(boxes.noneShown());
    delete main;
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// The other answer: Exit closes the project while the run goes and cancels the run. Nothing of
// the run stays half-written in the project (no site folder, no temporary file, every other file
// as it was) and the reopened project has the same library and no site.
TEST_F(ClosingPath, ExitDuringARunCancelsItAndLeavesTheProjectAsItWas) {
    const Project project = newProject("Survey E");
    ManageMainWindow* main = openWithMtRecordings(project);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_TRUE(page->getAvailableMTSites().isEmpty());
    const QMap<QString, QByteArray> before = projectFiles(project);
    const QStringList foldersBefore = folders(project.path);

    exitDuringARun(main, project, "MT01 exit");
    if (HasFatalFailure()) {
        delete main;
        return;
    }
    // On a loaded machine the run may already be writing its result when Exit reaches it; then
    // that result must be whole: one new site folder, listed as a site after the reopen.
    const QMap<QString, QByteArray> after = projectFiles(project);
    QStringList extraFolders = folders(project.path);
    for (const QString& f : foldersBefore)
        extraFolders.removeOne(f);
    QString siteFolder;
    for (const QString& f : extraFolders)
        if (f.count('/') == 1 && f.startsWith("_process_sites/"))
            siteFolder = f;
    QMap<QString, QByteArray> whole = before;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!siteFolder.isEmpty() && it.key().startsWith(siteFolder + "/"))
            whole.insert(it.key(), it.value());
    EXPECT_EQ(copytest::sumsDiffer(after, whole), "");
    for (const QString& f : extraFolders)
        EXPECT_TRUE(!siteFolder.isEmpty() && (f == siteFolder || f.startsWith(siteFolder + "/"))) << f.toStdString();

    page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == 2; }, 10000));
    QTest::qWait(200); // the site loader reports on the event loop
    if (siteFolder.isEmpty()) {
        EXPECT_TRUE(page->getAvailableMTSites().isEmpty());
    } else {
        ASSERT_EQ(page->getAvailableMTSites().size(), 1);
        EXPECT_EQ(QDir(project.path).relativeFilePath(page->getAvailableMTSites().first()->getFolderPath()), siteFolder);
    }
    EXPECT_EQ(copytest::sumsDiffer(projectFiles(project), after), "");
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

// After the Exit the same set-up runs through in the reopened project, under the same name. The
// reopened library holds its recordings out of id order, which the wizard must not confuse.
TEST_F(ClosingPath, AfterAnExitTheReopenedProjectRunsTheSameSetUp) {
    const Project project = newProject("Survey F");
    ManageMainWindow* main = openWithMtRecordings(project);
    ASSERT_NE(main, nullptr);
    exitDuringARun(main, project, "MT01 again");
    if (HasFatalFailure()) {
        delete main;
        return;
    }
    // On a loaded machine the first run may have finished its result before Exit reached it;
    // that site is listed after the reopen and the new run adds its own.
    const int kept = siteFolders(project).size();
    ProjectWindow* page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return page->recordingModel()->rowCount() == 2 && page->getAvailableMTSites().size() == kept;
    }, 60000));
    const QStringList before = siteFolders(project);
    startMtRun(*page, "MT01 again");
    if (HasFatalFailure()) {
        delete main;
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return !page->isProcessing() && page->getAvailableMTSites().size() == kept + 1; },
                          300000))
        << boxes.tray.join("\n").toStdString();
    QSharedPointer<MTProcessSite> site;
    for (const QSharedPointer<MTProcessSite>& s : page->getAvailableMTSites())
        if (!before.contains(QFileInfo(s->getFolderPath()).fileName()))
            site = s;
    ASSERT_TRUE(site);
    EXPECT_EQ(site->getName(), "MT01 again");
    EXPECT_FALSE(checksums(site->getFolderPath()).isEmpty());
    EXPECT_TRUE(boxes.noneShown());
    delete main;
    EXPECT_FALSE(QFileInfo::exists(project.path + "/.opened"));
}

} // namespace
} // namespace userpaths
