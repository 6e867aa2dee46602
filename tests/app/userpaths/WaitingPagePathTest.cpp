// Paths on which a project page is closed while its CSAMT page waits for a result, a second
// project being open: the wait started by a click on a workbench's row or by Delete Workbench in
// the site tree's menu, the page closed by itself, with the main window, or by Exit on the entry
// window while the program runs its own event loop. The tree, its menu and the tab that started
// the wait run on when it returns; the page goes after that, saving and unlocking its project.
#include "EntryWindowSteps.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "sitebrowser/ProcessDataTree.h"
#include "windows/EntryWindow.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QAbstractProxyModel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace userpaths {
namespace {

class WaitingPagePath : public UserPath {
protected:
    // The first project holds the demo's CSAMT site with workbenches 1 and 2, 2 current, and is
    // opened again (with Manage on the entry window) beside a second project: of the site only
    // what the page draws first (its current workbench) is computed.
    void SetUp() override {
        UserPath::SetUp();
        first = newProject("Survey CSAMT wait");
        second = newProject("Survey other");
        entry = std::make_unique<EntryWindow>();
        entry->show();
        manage(*entry, first.path);
        main = entry->mainWindow();
        ASSERT_NE(main, nullptr);
        page = main->activePrjWindow();
        dialogAnswers << QStringList{qs(demo().csamt), qs(demo().csamtTx), qs(demo().calibration)};
        main->addDataProject();
        ASSERT_TRUE(waitForCopies() && waitUntil([&] { return page->recordingModel()->rowCount() == 2; }));
        siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
        page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        tab = page->getCSAMTSiteTab();
        ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000));
        clickEdit(tab, page->processDataModel(), siteId);
        QPointer<StackRejectionDialog> editor = tab->openEditor(siteId);
        ASSERT_TRUE(editor);
        addWorkbench(editor.data());
        addWorkbench(editor.data());
        ASSERT_EQ(editor->model()->getCurrentWBID(), 2u);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(editor);

        manage(*entry, second.path);
        main->openProject(first);
        {
            ButtonAnswer close(boxes, "Close");
            ManageMainWindow* window = main;
            ASSERT_TRUE(closePage(window, first));
        }
        manage(*entry, first.path);
        ASSERT_EQ(main->getAllProjectWindows().size(), 2);
        page = main->activePrjWindow();
        ASSERT_EQ(page->getPath(), first.path);
        page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        tab = page->getCSAMTSiteTab();
        ASSERT_TRUE(waitUntil([&] { return tab->plotGroups().contains({siteId, 2}); }, 30000))
            << "the page did not draw the current workbench";
        boxes.boxes.clear();
    }
    void TearDown() override {
        delete main.data();
        entry.reset();
        UserPath::TearDown();
    }

    ProcessDataTree* tree() const { return tab->findChild<ProcessDataTree*>("dataTree"); }

    // The visible rectangle of a workbench's row in the site tree.
    QRect workbenchRow(unsigned workbenchId) {
        auto* proxy = qobject_cast<QAbstractProxyModel*>(tree()->model());
        const QModelIndex row = proxy->mapFromSource(page->processDataModel()->indexOfWorkbench({siteId, workbenchId}));
        EXPECT_TRUE(row.isValid()) << "no row for workbench " << workbenchId;
        tree()->expand(row.parent());
        tree()->scrollTo(row);
        return tree()->visualRect(row);
    }

    // Runs the user's step; whenever the page waits for a result (it is disabled then), the user
    // does `act`, answering the closing question with "Close". True when that happened.
    bool whileWaiting(const std::function<void()>& step, const std::function<void()>& act) {
        QPointer<CSAMTDataTab> waiting(tab);
        bool acted = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (acted || !waiting || waiting->isEnabled())
                return;
            acted = true;
            watch.stop();
            ButtonAnswer close(boxes, "Close");
            act();
        });
        watch.start();
        step();
        watch.stop();
        return acted;
    }
    // The user chooses an entry of the main window's File menu.
    void chooseInFileMenu(const QString& text) {
        for (QAction* action : main->fileMenu()->actions())
            if (action->text() == text)
                action->trigger();
    }
    // While the page waits, the user chooses Close Current Project in the File menu and confirms.
    bool closeWhileWaiting(const std::function<void()>& step) {
        return whileWaiting(step, [&] { chooseInFileMenu("&Close Current Project"); });
    }

    // What the user's click watches, and which of it was still there when the click returned.
    struct Alive {
        QPointer<ProjectWindow> page;
        QPointer<ProcessDataTree> tree;
        QPointer<CSAMTDataTab> tab;
        QPointer<QMenu> menu;
    };
    struct Found {
        bool page = false, tree = false, tab = false, menu = false;
    };
    static Found found(const Alive& alive) {
        return {bool(alive.page), bool(alive.tree), bool(alive.tab), bool(alive.menu)};
    }
    // For EXPECT_TRUE right after the click or the menu returned: what of it was gone.
    static ::testing::AssertionResult stillThere(const Found& at, bool withMenu) {
        QStringList gone;
        if (!at.page)
            gone << "the page";
        if (!at.tree)
            gone << "its site tree";
        if (!at.tab)
            gone << "its CSAMT tab";
        if (withMenu && !at.menu)
            gone << "the tree's menu";
        if (gone.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << gone.join(", ").toStdString() << " went while the code that waited still ran";
    }
    Alive watched() { return {page, tree(), tab, nullptr}; }

    // Runs the program's own event loop, as its start does, with the user's click on workbench
    // 1's row; while the page waits, the user does `act`, which ends the program. `atReturn` is
    // what the click found when it returned. True when the program ended by itself.
    bool clickAndEndTheProgramWhileWaiting(const std::function<void()>& act, Found& atReturn) {
        const QRect row = workbenchRow(1);
        EXPECT_TRUE(row.isValid());
        bool acted = false;
        QTimer::singleShot(0, [&] {
            Alive alive = watched();
            acted = whileWaiting(
                [&] {
                    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
                    atReturn = found(alive);
                },
                act);
        });
        bool ended = true;
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [&] {
            ended = false;
            QCoreApplication::quit();
        });
        stuck.start(60000);
        QApplication::exec();
        EXPECT_TRUE(acted) << "the page never waited for a result";
        return ended;
    }

    // The program has ended: the main window and both pages went before, each page saving its
    // settings and unlocking its project.
    void expectEverythingClosedAtTheEnd(const QPointer<ProjectWindow>& closed) {
        EXPECT_FALSE(main) << "the main window outlived the program";
        EXPECT_FALSE(closed) << "the page that waited outlived the program";
        for (const Project& project : {first, second})
            EXPECT_FALSE(QFileInfo::exists(project.path + "/.opened")) << project.name.toStdString();
        EXPECT_TRUE(QSettings().contains(first.name + "/timeline_split"))
            << "the page did not save its settings";
        boxes.forget("Confirm Closing");
        EXPECT_TRUE(boxes.noneShown());
    }

    // The closed page is deleted once what waited has returned, with the project's lock; the
    // other project's page is the one shown, and no box but the closing question came.
    void expectTheClosedPageGoneAndTheOtherKept() {
        QPointer<ProjectWindow> closed(page);
        EXPECT_TRUE(waitUntil([&] { return !closed; }, 10000)) << "the closed page was never deleted";
        EXPECT_FALSE(QFileInfo::exists(first.path + "/.opened"));
        ASSERT_EQ(main->getAllProjectWindows().size(), 1);
        EXPECT_EQ(main->activePrjWindow()->getPath(), second.path);
        EXPECT_TRUE(main->activePrjWindow()->isVisible());
        boxes.forget("Confirm Closing");
        EXPECT_TRUE(boxes.noneShown());
    }

    // Opened again, the site no longer has workbench 2 and falls back to "Unedited".
    void expectTheRemovalInTheMaskFile() {
        manage(*entry, first.path);
        page = main->activePrjWindow();
        ASSERT_EQ(page->getPath(), first.path);
        QSharedPointer<CSAMTProcessSite> site;
        ASSERT_TRUE(waitUntil([&] { return bool(site = page->getCSAMTSiteTab()->getSite(siteId)); }, 30000));
        EXPECT_FALSE(site->getMaskModel(CsamtE)->indexByID(2, 0).isValid())
            << "the removal did not reach the mask file";
        EXPECT_EQ(site->getMaskModel(CsamtE)->getCurrentWBID(), 0u);
    }

    Project first;
    Project second;
    std::unique_ptr<EntryWindow> entry;
    QPointer<ManageMainWindow> main;
    ProjectWindow* page = nullptr;
    CSAMTDataTab* tab = nullptr;
    QString siteId;
};

// The user clicks the row of workbench 1, whose result the page then waits for.
TEST_F(WaitingPagePath, APageClosedWhileAClickedRowWaitsGoesOnceTheClickReturned) {
    const QRect row = workbenchRow(1);
    ASSERT_TRUE(row.isValid());
    const Alive alive = watched();
    Found atReturn;
    ASSERT_TRUE(closeWhileWaiting([&] {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        atReturn = found(alive);
    })) << "the page never waited for a result";
    EXPECT_TRUE(stillThere(atReturn, false));
    expectTheClosedPageGoneAndTheOtherKept();
}

// The user deletes the current workbench 2 from the site tree's menu: the site falls back to
// "Unedited", whose result the page then waits for. The removal still reaches the mask file.
TEST_F(WaitingPagePath, APageClosedWhileADeletionFromTheTreeMenuWaitsGoesOnceTheMenuReturned) {
    const QRect row = workbenchRow(2);
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_TRUE(waitUntil([&] { return tab->isEnabled(); }, 30000));
    // The menu's entry is clicked as the user clicks it, from the menu's own loop.
    QStringList entries;
    QTimer menuWatch;
    menuWatch.setInterval(5);
    Alive alive = watched();
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        menuWatch.stop();
        alive.menu = menu;
        QAction* remove = nullptr;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            if (action->text() == "Delete Workbench" && action->isEnabled())
                remove = action;
        }
        if (remove)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
        else
            menu->close();
    });
    menuWatch.start();
    ModalDriver driver(30000);
    driver.answerBox(); // "Delete": Yes
    Found atReturn;
    ASSERT_TRUE(closeWhileWaiting([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), tree()->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(tree()->viewport(), &event);
        atReturn = found(alive);
    })) << "the page never waited for a result; menu: " << entries.join(", ").toStdString();
    EXPECT_TRUE(stillThere(atReturn, true));
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Delete");
    expectTheClosedPageGoneAndTheOtherKept();
    expectTheRemovalInTheMaskFile();
}

// The same deletion asked of the page directly: the tab that waited goes with its page.
TEST_F(WaitingPagePath, ACsamtPageClosedWhileItWaitsForAResultGoesCleanly) {
    QPointer<CSAMTDataTab> alive(tab);
    ModalDriver driver;
    driver.answerBox(); // "Delete": Yes
    ASSERT_TRUE(closeWhileWaiting([&] { tab->deleteWorkbench({siteId, 2}); })) << "the tab never waited for a result";
    EXPECT_TRUE(driver.done());
    expectTheClosedPageGoneAndTheOtherKept();
    EXPECT_FALSE(alive);
    expectTheRemovalInTheMaskFile();
}

// The user closes the entry window and then the main window (File > Exit, "Close" to the question)
// while the page waits: the main window was the program's last window, so the program ends. Before
// it does, both pages go, the waiting one once the click returned, each saving its settings and
// unlocking its project.
TEST_F(WaitingPagePath, TheMainWindowClosedLastWhileItsPageWaitsClosesItsPagesBeforeTheProgramEnds) {
    QSettings().remove(first.name);
    entry->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        ASSERT_TRUE(w == main || !w->isVisible() || w->parentWidget() ||
                    !w->testAttribute(Qt::WA_QuitOnClose))
            << "another window keeps the program open: " << w->metaObject()->className();

    QPointer<ProjectWindow> closed(page);
    Found atReturn;
    EXPECT_TRUE(clickAndEndTheProgramWhileWaiting([&] { chooseInFileMenu("E&xit"); }, atReturn))
        << "the program did not end";
    EXPECT_TRUE(stillThere(atReturn, false));
    expectEverythingClosedAtTheEnd(closed);
}

// The user presses Exit on the entry window while the page waits ("Close" to the question): the
// main window closes inside the wait and the program ends; the main window and its pages go once
// the click returned, and before the program ends.
TEST_F(WaitingPagePath, ExitOnTheEntryWindowWhileAPageWaitsEndsTheProgramOnceTheClickReturned) {
    QSettings().remove(first.name);
    QPointer<ProjectWindow> closed(page);
    Found atReturn;
    EXPECT_TRUE(clickAndEndTheProgramWhileWaiting(
        [&] { entry->findChild<QPushButton*>("pushButtonExit")->click(); }, atReturn))
        << "the program did not end";
    EXPECT_TRUE(stillThere(atReturn, false));
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(entry->mainWindow(), nullptr);
    expectEverythingClosedAtTheEnd(closed);
}

} // namespace
} // namespace userpaths
