/*
 * Drives a ManageMainWindow over real project folders registered through ProjectManager, checking
 * its pages, title, the Global/lastOpenProject setting, the Window and Recent Projects menus,
 * stored geometry and refusals of locked or invalid folders. Dialog answers come from the
 * fixture's prompts queues, and message boxes are answered by a ModalDriver. MenuCommands adds
 * run(), which swaps in answerers for file dialogs and recording export, triggers one menu action
 * and reduces what happened to one string. The helpers all read window, so open() must come before
 * them, and TearDown deletes whatever window is left.
 */
#include "ManageMainWindowTestSupport.h"

#include "windows/EntryWindow.h"

#include "common/VtFileDialog.h"
#include "vtlib/base/VtException.h"

#include <QLockFile>
#include <QScreen>
#include <QSettings>

namespace {

class MainWindowPages : public MainWindowTest {};

} // namespace

// Opening a project that already has a page switches to that page instead of adding one, so the
// count stays at two and the order stays the order of opening.
TEST_F(MainWindowPages, OpeningAnOpenProjectShowsItsPageAndTheTitleNamesTheCurrentPage) {
    const Project a = known("a", "Alpha");
    const Project b = known("b", "Beta");
    open(a);
    window->openProject(b);
    EXPECT_EQ(window->windowTitle(), "Beta (" + b.path + ")");
    EXPECT_EQ(QSettings().value("Global/lastOpenProject").toString(), b.path);

    window->openProject(a);
    EXPECT_EQ(pageNames(), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(window->pageStack()->count(), 2);
    EXPECT_EQ(window->activePrjWindow()->getPath(), a.path);
    EXPECT_EQ(window->windowTitle(), "Alpha (" + a.path + ")");
    EXPECT_EQ(QSettings().value("Global/lastOpenProject").toString(), a.path);

    // The Window menu lists the pages and checks the current one; choosing one switches the page.
    window->updateOpenedPrjMenu();
    // actions() keeps the separator that texts() drops, so indices 2 and 3 are the Alpha and Beta
    // entries.
    EXPECT_EQ(texts(window->windowMenu()), (QStringList{"Program &Entry", "&1 Alpha", "&2 Beta"}));
    EXPECT_TRUE(window->windowMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(window->windowMenu()->actions()[3]->isChecked());
    window->windowMenu()->actions()[3]->trigger();
    EXPECT_EQ(window->activePrjWindow()->getName(), "Beta");
    EXPECT_EQ(window->windowTitle(), "Beta (" + b.path + ")");
}

// Twelve listed projects and no page: the Recent Projects menu shows every path, numbered from 1,
// with no cap at ten.
TEST_F(MainWindowPages, RecentProjectsListsEveryKnownProjectAndIsRebuiltAfterCreating) {
    QList<Project> list;
    for (int i = 0; i < 12; ++i)
        list << Project{QString("P%1").arg(i), folder(QString("p%1").arg(i)), QString("{%1}").arg(i), false};
    ProjectManager::setProjectList(list);
    // An empty Project opens the window with no page.
    open(Project{});
    EXPECT_TRUE(window->getAllProjectWindows().isEmpty());
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString("&%1 ").arg(i + 1) + list[i].path;
    EXPECT_EQ(texts(window->recentProjectsMenu()), expected);

    const QString created = folder("new") + "/Fresh";
    // Queued answer for the new-folder question; askedKeys records the key that question was asked
    // under.
    prompts.newFolders.push_back(created);
    entry("&File", "Create &New Project")->trigger();
    EXPECT_EQ(prompts.askedKeys.value(0), "ManageMainWindowNewProj");
    ASSERT_EQ(pageNames(), QStringList{"Fresh"});
    const QStringList after = texts(window->recentProjectsMenu());
    // The 12 earlier entries plus the created one make 13, and the new project comes first, so P11
    // moves from "&12" to "&13".
    ASSERT_EQ(after.size(), 13);
    EXPECT_EQ(after[0], "&1 " + created);
    EXPECT_EQ(after[12], "&13 " + list[11].path);

    // An entry opens its project; the list is rebuilt from within the entry's own signal.
    const Project p3 = makeProject("p3", "P3", "{3}");
    window->updateRecentProjectsList();
    // A QPointer, so the test can see the action deleted without holding a dangling pointer.
    QPointer<QAction> chosen;
    for (QAction* a : window->recentProjectsMenu()->actions())
        if (a->text().endsWith(p3.path))
            chosen = a;
    ASSERT_FALSE(chosen.isNull());
    chosen->trigger();
    EXPECT_EQ(pageNames(), (QStringList{"Fresh", "P3"}));
    EXPECT_EQ(texts(window->recentProjectsMenu()).size(), 13);
    // The menu is rebuilt while the chosen action is still delivering its own triggered signal, so
    // the old action is only scheduled for deletion; it is gone once flushDeletes runs the
    // deferred deletes.
    EXPECT_FALSE(window->recentProjectsMenu()->actions().contains(chosen.data()));
    flushDeletes();
    EXPECT_TRUE(chosen.isNull());
}

// Page numbers go past one digit, and hovering picks out the right page for the context menu.
TEST_F(MainWindowPages, ElevenPagesAreNumberedOnAndTheContextMenuFindsTheRightOne) {
    Project first;
    for (int i = 1; i <= 11; ++i) {
        const Project p = known(QString("p%1").arg(i), QString("P%1").arg(i));
        if (i == 1)
            open(p);
        else
            window->openProject(p);
    }
    window->updateOpenedPrjMenu();
    const QStringList entries = texts(window->windowMenu());
    // "Program &Entry" plus 11 pages makes 12 entries.
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[10], "&10 P10");
    EXPECT_EQ(entries[11], "&11 P11");

    // Entry 10 is the tenth page, P10, because entry 0 is "Program &Entry".
    QMenu* menu = contextMenuOf(10);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window->chosenProjectName(), "P10");
    std::vector<SeenBox> seen;
    // The driver answers the confirmation box with "Close" and records its title and text; done()
    // then shows that the box did appear.
    ModalDriver driver;
    answerBox(driver, "Close", &seen);
    contextEntry(menu, "Close Project")->trigger();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Confirm Closing");
    EXPECT_EQ(seen[0].text, "Do you want to close the following project:\nP10");
    // 11 pages minus P10 leaves 10.
    EXPECT_EQ(pageNames().size(), 10);
    EXPECT_FALSE(pageNames().contains("P10"));
    EXPECT_TRUE(pageNames().contains("P11"));
}

// The Program Entry row is still recorded as hovered, but it offers no context menu.
TEST_F(MainWindowPages, HoveringProgramEntryGivesNoContextMenu) {
    open(known("a", "Alpha"));
    EXPECT_EQ(contextMenuOf(0), nullptr);
    EXPECT_EQ(window->chosenProjectName(), "Program &Entry");
    ASSERT_NE(contextMenuOf(1), nullptr);
    EXPECT_EQ(window->chosenProjectName(), "Alpha");
}

TEST_F(MainWindowPages, StoredGeometryIsAppliedOnlyWhenCompleteAndOnAScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        bool complete;
        QPoint position;
        bool expectMaximized;
        bool expectMoved;
    };
    const Case cases[] = {
        {"nothing stored", false, QPoint(), true, false},
        {"one key missing", false, QPoint(20, 30), true, false},
        {"position outside every screen", true, screen.bottomRight() + QPoint(5000, 5000), false, false},
        {"position on a screen", true, screen.topLeft() + QPoint(20, 30), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window writes these keys on construction, so the group is cleared to keep one case
        // from feeding the next.
        QSettings().remove("MainWindow");
        // Keys are written for every case except "nothing stored"; only the complete cases also
        // get fullscreen.
        if (c.complete || !c.position.isNull()) {
            QSettings s;
            s.beginGroup("MainWindow");
            s.setValue("size", QSize(640, 420));
            s.setValue("position", c.position);
            s.setValue("maximized", false);
            if (c.complete)
                s.setValue("fullscreen", false);
        }
        ManageMainWindow w{Project{}};
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.isMaximized(), c.expectMaximized);
        if (!c.expectMaximized) {
            EXPECT_EQ(w.size(), QSize(640, 420));
            // Compared as a bool, so the off-screen case only requires that the window did not
            // land on the stored point.
            EXPECT_EQ(w.pos() == c.position, c.expectMoved);
        }
        // Construction stores what it shows, so a second start finds all four keys.
        EXPECT_TRUE(QSettings().contains("MainWindow/fullscreen"));
    }
}

// The folder is named "Renamed" but its marker names the project "Original".
TEST_F(MainWindowPages, ARenamedProjectFolderFoundWithOpenExistingTakesTheFolderName) {
    const Project old = known("Renamed", "Original");
    open(Project{});
    prompts.folders.push_back(old.path);
    entry("&File", "&Open Existing Project")->trigger();
    EXPECT_EQ(prompts.askedKeys.value(0), "DialogOpenProject");
    ASSERT_EQ(pageNames(), QStringList{"Renamed"});
    // The marker holds name, path and identifier, one per line; after opening, the name in it is
    // the folder's name.
    EXPECT_EQ(readFile(old.path + "/.project"), ("Renamed\n" + old.path + "\n{Renamed}\n").toUtf8());
    // Still one entry: the registered project is updated in place, not added a second time.
    const QList<Project> list = ProjectManager::getProjectList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "Renamed");
    EXPECT_EQ(window->windowTitle(), "Renamed (" + old.path + ")");
}

TEST_F(MainWindowPages, FoldersThatCannotBeProjectsAddNoPage) {
    open(Project{});
    // A new folder named with a non-ASCII letter is refused and not left behind.
    const QString accented = folder("x") + QString::fromUtf8("/Gr\xc3\xbcn");
    prompts.newFolders.push_back(accented);
    entry("&File", "Create &New Project")->trigger();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Error");
    EXPECT_EQ(prompts.boxes[0].text, "Orvanta does not support non-ASCII characters in project path");
    // The folder made for the refused name is removed again.
    EXPECT_FALSE(QDir(accented).exists());

    // A folder without a marker: the "not a valid project" error, nothing listed.
    prompts.folders.push_back(folder("plain"));
    try {
        // Called directly, so the VtException reaches the test.
        window->browseProject();
        ADD_FAILURE() << "no error";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
        EXPECT_EQ(QString::fromStdString(e.what()), "This folder is not a valid Orvanta project");
    }
    EXPECT_TRUE(window->getAllProjectWindows().isEmpty());
    EXPECT_TRUE(ProjectManager::getProjectList().isEmpty());
}

TEST_F(MainWindowPages, AProjectLockedByAnotherInstanceAddsNoPageAndChangesNothing) {
    const Project a = known("a", "Alpha");
    const Project b = known("b", "Beta");
    // The test holds the project's .opened lock, as another running instance would; tryLock(0)
    // takes it without waiting.
    QLockFile held(b.path + "/.opened");
    ASSERT_TRUE(held.tryLock(0));

    open(a);
    const QString title = window->windowTitle();
    // The failed open must leave the page, title and last-open setting as they were.
    EXPECT_THROW(window->openProject(b), VtException);
    EXPECT_EQ(pageNames(), QStringList{"Alpha"});
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->activePrjWindow()->getPath(), a.path);
    EXPECT_EQ(QSettings().value("Global/lastOpenProject").toString(), a.path);
    // Deleted so that construction itself can be tried with the locked project.
    delete window.data();

    // While the window is being built: no main window comes into being.
    EXPECT_THROW(open(b), VtException);
    // Runs pending deferred deletes first, so a half-built window cannot linger among the
    // top-level widgets.
    flushDeletes();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<ManageMainWindow*>(w), nullptr);
}

namespace {

// What a menu command did, in one word: the modal dialog it ran (and its parent), the file
// question it asked, the box it showed, or what it showed otherwise; empty when nothing.
class MenuCommands : public MainWindowTest {
protected:
    QString run(QAction* action, bool expectModal) {
        QString seen;
        // Returns no paths, so a command that asks for files stops after asking, and seen records
        // which question it asked and under which key.
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request& r) {
            seen = "file:" + r.function + ":" + r.key;
            return QStringList();
        });
        ProjectWindow::setRecordingExportRunner(
            [&](const QList<RecordingDataItem*>&, const QString& name, ExpRecEntryType entry, QWidget*) {
                seen = QString("export:%1:%2").arg(name).arg(int(entry));
            });
        // Counts the boxes first, so that only a box shown by this action is reported.
        const size_t boxesBefore = prompts.boxes.size();
        {
            std::unique_ptr<ModalDriver> driver;
            if (expectModal) {
                driver = std::make_unique<ModalDriver>();
                // Matches the first modal widget of any kind, records its class and whether its
                // parent is none, the main window, the current page or other, then rejects a
                // dialog or closes any other widget.
                driver->then([](QWidget*) { return true; },
                             [&](QWidget* m) {
                                 QWidget* parent = m->parentWidget();
                                 const QString owner = !parent                           ? "none"
                                                       : parent == window.data()         ? "main"
                                                       : parent == window->activePrjWindow() ? "page"
                                                                                         : "other";
                                 seen = QString("modal:%1@%2").arg(m->metaObject()->className(), owner);
                                 if (auto* d = qobject_cast<QDialog*>(m))
                                     d->reject();
                                 else
                                     m->close();
                             });
            }
            action->trigger();
        }
        // Both answerers capture seen by reference, so they are removed before this function
        // returns.
        VtFileDialog::setAnswerer(nullptr);
        ProjectWindow::setRecordingExportRunner(nullptr);
        if (prompts.boxes.size() > boxesBefore)
            seen = "box:" + prompts.boxes.back().title + ":" + prompts.boxes.back().text;
        if (ProjectWindow* page = window->activePrjWindow()) {
            if (page->getProcessWindow() && page->getProcessWindow()->isVisible()) {
                seen = "shown:processing queue";
                // Hidden again, so the next row begins with the queue hidden.
                page->getProcessWindow()->hide();
            }
        }
        if (entryStandIn.isVisible()) {
            seen = "shown:entry window";
            entryStandIn.hide();
        }
        return seen;
    }

    // Given the object name "EntryWindow" in the test below; the Program Entry command shows it.
    QWidget entryStandIn;
};

} // namespace

// Each row gives the expected result of run() with page Alpha open and with no page; an empty
// string means the command did nothing visible.
TEST_F(MenuCommands, EachEntryHasItsShortcutAndActsOnTheCurrentPageOrDoesNothingWithout) {
    entryStandIn.setObjectName("EntryWindow");
    struct Row {
        const char* menu;
        const char* entry;
        const char* shortcut;
        const char* withPage;
        const char* withoutPage;
    };
    const Row rows[] = {
        {"&File", "&Import Recordings", "Ctrl+I", "file:getExistingDirectories:ManageMainWindow", ""},
        {"&File", "Import Ca&libration Files", "Ctrl+L", "file:getFileNames:ProjectWindow", ""},
        {"&File", "Import &Processed Data", "Ctrl+R", "file:getFileNames:ManageMainWindow", ""},
        {"&File", "&Export All Recordings", "Ctrl+E", "export:Alpha:3", ""},
        {"&Tools", "&Calibration Viewer", "Ctrl+M", "modal:DialogCalibration@page", ""},
        {"&Tools", "EDI Mer&ger", "Ctrl+G", "modal:MTMergingTool@page", "modal:MTMergingTool@none"},
        {"&Tools", "Multi-Site &PNT", "Ctrl+T", "modal:MultiSitePNT@none", ""},
        {"&Tools", "Multi-Rec &Edit", "Shift+E", "modal:QMessageBox@page", ""},
        {"&Tools", "&Remote Control Client", "Shift+R", "modal:VtRemoteControlDialog@none",
         "modal:VtRemoteControlDialog@none"},
        {"&Tools", "Multi-Instrument Data Viewer", "Shift+L", "modal:MultiChannelSelector@page", ""},
        {"&View", "&Processing Queue", "Ctrl+U", "shown:processing queue", ""},
        {"&View", "Cop&y Queue", "Ctrl+Y", "box:Copy Queue:No operations in progress",
         "box:Copy Queue:No operations in progress"},
        {"&Settings", "&Robust Template", "", "modal:ProjectSettingsDlg@none", ""},
        {"&Settings", "&Grid Settings", "", "modal:ProjectSettingsDlg@none", ""},
        {"&Window", "Program &Entry", "Alt+E", "shown:entry window", "shown:entry window"},
        {"&Help", "&About", "", "modal:DialogAbout@main", "modal:DialogAbout@main"},
    };
    open(known("a", "Alpha"));
    window->updateOpenedPrjMenu();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        QAction* action = entry(r.menu, r.entry);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        EXPECT_EQ(action->shortcut(), QKeySequence(r.shortcut));
        // A ModalDriver is armed only when the row expects a modal dialog.
        EXPECT_EQ(run(action, QString(r.withPage).startsWith("modal:")), r.withPage);
    }

    // Repeats the table on a window with no page, where most project commands must do nothing.
    delete window.data();
    open(Project{});
    window->updateOpenedPrjMenu();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("no page: ") + r.entry);
        EXPECT_EQ(run(entry(r.menu, r.entry), QString(r.withoutPage).startsWith("modal:")), r.withoutPage);
    }
    // The project commands without a shortcut in the table above.
    for (const char* name : {"Export All &MT Processed Sites", "Export All C&SAMT Processed Sites",
                             "Export All &TDEM Processed Sites", "&Close Current Project"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(entry("&File", name), false), "");
    }
    // Closing the current project when there is none must not take the main window down.
    EXPECT_FALSE(window.isNull());
}

TEST_F(MenuCommands, TheMenuBarHoldsTheMenusAndFileEntriesInOrder) {
    open(Project{});
    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Tools", "&View", "&Settings", "&Window", "&Help"}));
    // texts() drops separators, so this list holds only the named entries, the Recent Projects
    // submenu among them.
    EXPECT_EQ(texts(window->fileMenu()),
              (QStringList{"Create &New Project", "&Open Existing Project", "&Recent Projects...",
                           "&Import Recordings", "Import Ca&libration Files", "Import &Processed Data",
                           "&Export All Recordings", "Export All &MT Processed Sites",
                           "Export All C&SAMT Processed Sites", "Export All &TDEM Processed Sites",
                           "&Close Current Project", "E&xit"}));
    EXPECT_EQ(entry("&File", "Create &New Project")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(entry("&File", "&Open Existing Project")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(entry("&File", "&Close Current Project")->shortcut(), QKeySequence("Ctrl+W"));
    EXPECT_EQ(entry("&File", "E&xit")->shortcut(), QKeySequence("Alt+F4"));
}
