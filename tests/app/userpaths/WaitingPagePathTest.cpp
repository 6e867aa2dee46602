// Paths on which a project page is closed while its CSAMT page waits for a result, a second
// project being open: the wait started by a click on a workbench's row or by Delete Workbench in
// the site tree's menu. The tree, its menu and the tab that started the wait run on when it
// returns; the page goes after that, the other one stays.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "sitebrowser/ProcessDataTree.h"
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
    // opened again beside a second project: of the site only what the page draws first (its
    // current workbench) is computed.
    void SetUp() override {
        UserPath::SetUp();
        first = newProject("Survey CSAMT wait");
        main = importIntoMainWindow(first, {qs(demo().csamt), qs(demo().csamtTx), qs(demo().calibration)}, 2);
        ASSERT_NE(main, nullptr);
        siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
        page = main->activePrjWindow();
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

        ASSERT_TRUE(closePage(main, first));
        page = reopen(main, first);
        ASSERT_NE(page, nullptr);
        second = newProject("Survey other");
        main->openProject(second);
        main->openProject(first);
        ASSERT_EQ(main->getAllProjectWindows().size(), 2);
        ASSERT_EQ(main->activePrjWindow(), page);
        page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        tab = page->getCSAMTSiteTab();
        ASSERT_TRUE(waitUntil([&] { return tab->plotGroups().contains({siteId, 2}); }, 30000))
            << "the page did not draw the current workbench";
        boxes.boxes.clear();
    }
    void TearDown() override {
        delete main;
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
    // chooses Close Current Project in the File menu and confirms. True when that happened.
    bool closeWhileWaiting(const std::function<void()>& step) {
        QPointer<CSAMTDataTab> waiting(tab);
        bool closed = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed || !waiting || waiting->isEnabled())
                return;
            closed = true;
            watch.stop();
            ButtonAnswer close(boxes, "Close");
            for (QAction* action : main->fileMenu()->actions())
                if (action->text() == "&Close Current Project")
                    action->trigger();
        });
        watch.start();
        step();
        watch.stop();
        return closed;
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
        page = reopen(main, first);
        ASSERT_NE(page, nullptr);
        QSharedPointer<CSAMTProcessSite> site;
        ASSERT_TRUE(waitUntil([&] { return bool(site = page->getCSAMTSiteTab()->getSite(siteId)); }, 30000));
        EXPECT_FALSE(site->getMaskModel(CsamtE)->indexByID(2, 0).isValid())
            << "the removal did not reach the mask file";
        EXPECT_EQ(site->getMaskModel(CsamtE)->getCurrentWBID(), 0u);
    }

    Project first;
    Project second;
    ManageMainWindow* main = nullptr;
    ProjectWindow* page = nullptr;
    CSAMTDataTab* tab = nullptr;
    QString siteId;
};

// The user clicks the row of workbench 1, whose result the page then waits for.
TEST_F(WaitingPagePath, APageClosedWhileAClickedRowWaitsGoesOnceTheClickReturned) {
    const QRect row = workbenchRow(1);
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(closeWhileWaiting(
        [&] { QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center()); }))
        << "the page never waited for a result";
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
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        menuWatch.stop();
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
    ASSERT_TRUE(closeWhileWaiting([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), tree()->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(tree()->viewport(), &event);
    })) << "the page never waited for a result; menu: " << entries.join(", ").toStdString();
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

} // namespace
} // namespace userpaths
