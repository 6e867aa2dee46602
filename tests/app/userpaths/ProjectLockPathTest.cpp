// Paths of a project's lock while its page closes, a second project being open: the page's last
// writes come before the lock goes, and a project whose page is still closing is told as such,
// and opens again as soon as the page could go.
#include "EntryWindowSteps.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "configeditor/DialogConfigPreSettings.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "vtlib/base/VtException.h"
#include "windows/EntryWindow.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QAction>
#include <QMenu>

#include <sys/inotify.h>
#include <unistd.h>

namespace userpaths {
namespace {

using ProjectLockPath = UserPath;

// The files written (closed after writing or moved in) and removed in some folders, in the order
// the system saw them, each as "written <path>" or "removed <path>".
class WriteOrder {
public:
    explicit WriteOrder(const QStringList& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const QString& folder : folders)
            if (m_fd >= 0) {
                const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
                if (wd >= 0)
                    m_folders.insert(wd, folder);
            }
    }
    ~WriteOrder() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching(int folders) const { return m_folders.size() == folders; }
    QStringList events() {
        QStringList seen;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return seen;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString path =
                    m_folders.value(event->wd) + "/" + QString::fromLocal8Bit(event->len ? event->name : "");
                seen << ((event->mask & IN_DELETE) ? "removed " : "written ") + path;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    QMap<int, QString> m_folders;
};

// The first project's CSAMT site is in its stack editor with a rejected stack when the user closes
// that project's page ("Close" to the question): the editor closes and writes its mask before the
// project's lock file goes, so no other instance can take the project while it still writes.
TEST_F(ProjectLockPath, AStackEditorOpenAtThePagesCloseWritesItsMaskBeforeTheLockGoes) {
    const Project project = newProject("Survey lock order");
    ManageMainWindow* main =
        importIntoMainWindow(project, {qs(demo().csamt), qs(demo().csamtTx), qs(demo().calibration)}, 2);
    ASSERT_NE(main, nullptr);
    std::unique_ptr<ManageMainWindow> owner(main);
    const Project other = newProject("Survey beside");
    main->openProject(other);
    main->openProject(project);
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_EQ(page->getPath(), project.path);
    page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    auto* editor = openEditedStackEditor<StackRejectionDialog>(
        page->getCSAMTSiteTab(), page->processDataModel(), QDir(qs(demo().csamt)).dirName() + "_E1");
    ASSERT_NE(editor, nullptr);
    const QString mask = editor->model()->maskFilePath();
    QFile::remove(mask); // the editor writes it when it closes
    const QString lock = project.path + "/.opened";
    WriteOrder order({QFileInfo(mask).path(), project.path});
    ASSERT_TRUE(order.watching(2));

    {
        ButtonAnswer close(boxes, "Close");
        ManageMainWindow* window = main;
        ASSERT_TRUE(closePage(window, project));
    }
    const QStringList events = order.events();
    const int written = events.lastIndexOf("written " + mask);
    const int unlocked = events.indexOf("removed " + lock);
    ASSERT_GE(written, 0) << "the mask was not written: " << events.join(", ").toStdString();
    ASSERT_GE(unlocked, 0) << "the lock file was not removed: " << events.join(", ").toStdString();
    EXPECT_LT(written, unlocked) << "the lock went before the page's last write: "
                                 << events.join(", ").toStdString();
    ASSERT_EQ(main->getAllProjectWindows().size(), 1);
    EXPECT_EQ(main->activePrjWindow()->getPath(), other.path);
    boxes.forget("Confirm Closing");
    EXPECT_TRUE(boxes.noneShown());
}

// With the entry window's Prepare dialog open, the user closes the first project's page in the main
// window ("Close" to the question) and at once asks for the project again from Recent Projects: it
// is still closing, and is told so, not as held by another instance. Once the dialog is closed the
// user opens it with Manage, and it opens.
TEST_F(ProjectLockPath, AProjectClosedWhileADialogIsOpenIsToldAsClosingAndOpensOnceTheDialogClosed) {
    const Project first = newProject("Survey reopened");
    const Project second = newProject("Survey kept open");
    EntryWindow entry;
    entry.show();
    manage(entry, first.path);
    QPointer<ManageMainWindow> main = entry.mainWindow();
    ASSERT_TRUE(main);
    std::unique_ptr<ManageMainWindow> owner(main.data());
    manage(entry, second.path);
    manage(entry, first.path);
    ASSERT_EQ(main->getAllProjectWindows().size(), 2);
    QPointer<ProjectWindow> closing = main->activePrjWindow();
    ASSERT_EQ(closing->getPath(), first.path);

    QString refusal;
    bool openedInside = false;
    ModalDriver driver(30000);
    driver.then([](QWidget* w) { return qobject_cast<DialogConfigPreSettings*>(w) != nullptr; },
                [&](QWidget* w) {
                    {
                        ButtonAnswer close(boxes, "Close");
                        for (QAction* action : main->fileMenu()->actions())
                            if (action->text() == "&Close Current Project")
                                action->trigger();
                    }
                    for (QAction* action : main->recentProjectsMenu()->actions())
                        if (action->text().endsWith(" " + first.path)) {
                            try {
                                action->trigger();
                                openedInside = true;
                            } catch (const VtException& e) {
                                refusal = QString::fromStdString(e.what());
                            }
                        }
                    static_cast<QDialog*>(w)->reject();
                });
    entry.findChild<QPushButton*>("pushButtonPrepare")->click();
    ASSERT_TRUE(driver.done());
    EXPECT_FALSE(openedInside);
    EXPECT_TRUE(refusal.startsWith("This project is still closing")) << refusal.toStdString();
    ASSERT_EQ(main->getAllProjectWindows().size(), 1);

    try {
        manage(entry, first.path);
    } catch (const VtException& e) {
        ADD_FAILURE() << "refused once the dialog was closed: " << e.what();
    }
    EXPECT_FALSE(closing);
    ASSERT_EQ(main->getAllProjectWindows().size(), 2);
    EXPECT_EQ(main->activePrjWindow()->getPath(), first.path);
    EXPECT_TRUE(main->activePrjWindow()->holdsLock());
    boxes.forget("Confirm Closing");
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
