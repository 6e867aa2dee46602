/*
 * Tests how the main window closes through Close Current Project, Exit, window->close() and the
 * Window-menu context menu, checking which boxes appear, their titles, texts and details, and what
 * stays open afterwards. Each test opens pages through the MainWindowTest fixture, queues answers
 * on a ModalDriver, then triggers a command; boxes are answered in the order they arrive and
 * recorded as SeenBox entries. Background work (a GatedCopy held in the real copy queue,
 * processing runs, CSAMT computations) is started before the close so the close path sees it.
 * Where the window survives, that work is released and the queue drained before the test ends.
 */
#include "ManageMainWindowTestSupport.h"

#include "common/VtFileDialog.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "pnt/PNTSiteTab.h"
#include "setup/ProcessQueue.h"
#include "setup/ProcessSiteFolder.h"
#include "sites/SiteFingerprint.h"

#include "app/setup/QueueFixtures.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticXpSite.h"

#include <QFileInfo>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

// Adds page-opening, window-gone and gated-import helpers to the MainWindowTest fixture.
class MainWindowClosing : public MainWindowTest {
protected:
    // Opens one page per name, in order; the first page is current afterwards.
    void openPages(const QStringList& names) {
        // Each page gets its own key "p0", "p1", … while its display name comes from names, so
        // repeated names still give separate projects.
        for (int i = 0; i < names.size(); ++i) {
            const Project p = known(QString("p%1").arg(i), names[i]);
            // The first page goes through the fixture's open(); later ones are added with the
            // window's openProject.
            if (i == 0)
                open(p);
            else
                window->openProject(p);
        }
        // Opening later pages moves the current page along, so the first is selected again;
        // value(0) gives a null pointer rather than failing if names was empty.
        window->setActiveSubWindow(window->getAllProjectWindows().value(0));
    }
    bool windowGone() {
        // A close may only schedule deletion, so pending deferred deletes are run before the
        // guarded pointer is checked; otherwise a closed window would still look alive.
        flushDeletes();
        return window.isNull();
    }
    // A copy into `page`'s folder in the real copy queue, running until the test releases it.
    static GatedCopy* startSlowImport(ProjectWindow* page, const QString& id) {
        // The copy targets the page's own folder, which is what makes that page report
        // isImporting.
        auto* copy = new GatedCopy(id, page->getPath());
        // The copy stays a running task until release(), so it is still there while the closing
        // questions are asked.
        ThreadQueueManager::getInstance()->addThread(copy, "Waiting to Copy " + id);
        ThreadQueueManager::getInstance()->startQueue();
        return copy;
    }
};

} // namespace

TEST_F(MainWindowClosing, TheOnlyPageWithNothingRunningClosesTheWindowUnasked) {
    const Project a = known("a", "Alpha");
    open(a);
    // The .opened marker exists while the project is open and must be gone once the window closes.
    ASSERT_TRUE(QFileInfo::exists(a.path + "/.opened"));
    entry("&File", "&Close Current Project")->trigger();
    EXPECT_TRUE(windowGone());
    EXPECT_FALSE(QFileInfo::exists(a.path + "/.opened"));
    // Closing the last page records its path as the last open project.
    EXPECT_EQ(QSettings().value("Global/lastOpenProject").toString(), a.path);
}

TEST_F(MainWindowClosing, ConfirmClosingNamesTheProjectsAndDoNotCloseKeepsThemAll) {
    struct Case {
        const char* name;
        QStringList pages;
        bool wholeWindow; // Exit, else Close Current Project
        QString text;
        QStringList left;
    };
    // Closing one of two pages names only the current one, A, and leaves B; Exit lists every page,
    // and only the plural text ends with a newline after the last name.
    const Case cases[] = {
        {"one of two pages", {"A", "B"}, false, "Do you want to close the following project:\nA", {"B"}},
        {"exit with three pages", {"A", "B", "C"}, true,
         "Do you want to close the following projects:\nA\nB\nC\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared so one case's saved state cannot shape the next.
        QSettings().clear();
        openPages(c.pages);
        QAction* command = c.wholeWindow ? entry("&File", "E&xit") : entry("&File", "&Close Current Project");
        // "Do not close" comes first and must leave every page; then "Close" answers the same
        // question and carries the command out.
        for (const char* answer : {"Do not close", "Close"}) {
            std::vector<SeenBox> seen;
            ModalDriver driver;
            answerBox(driver, answer, &seen);
            command->trigger();
            EXPECT_TRUE(driver.done());
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].title, "Confirm Closing");
            EXPECT_EQ(seen[0].text, c.text);
            if (QString(answer) == "Do not close") {
                ASSERT_FALSE(windowGone());
                EXPECT_EQ(pageNames(), c.pages);
            }
        }
        // An empty left list means the whole window must be gone; otherwise the remaining first
        // page is active and the title reads "name (path)".
        if (c.left.isEmpty()) {
            EXPECT_TRUE(windowGone());
        } else {
            ASSERT_FALSE(windowGone());
            EXPECT_EQ(pageNames(), c.left);
            EXPECT_EQ(window->windowTitle(), c.left[0] + " (" + window->activePrjWindow()->getPath() + ")");
            // The surviving window is deleted here so it does not carry into the next case.
            delete window.data();
        }
    }
}

TEST_F(MainWindowClosing, AnImportAsksWithTheOperationsBoxAndWaitKeepsEverythingRunning) {
    openPages({"A", "B"});
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    // The queue starts empty, so the single task counted after Wait is the slow copy alone.
    ASSERT_EQ(queue->getNumTasks(), 0);
    // The import goes to the second page, B, so the detail should name B alone as receiving data.
    GatedCopy* copy = startSlowImport(window->getAllProjectWindows()[1], "/rec/slow");
    ASSERT_TRUE(window->getAllProjectWindows()[1]->isImporting());

    std::vector<SeenBox> seen;
    {
        ModalDriver driver;
        answerBox(driver, "&Wait", &seen);
        entry("&File", "E&xit")->trigger();
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Operations still in progress.");
    EXPECT_EQ(seen[0].text, "Exiting Orvanta now will cancel all active operations for all projects.\n\nExit anyway?");
    // The detail names every project being closed, then only the importing ones; the space before
    // the period is part of the expected text.
    EXPECT_EQ(seen[0].detail,
              "Closing the projects A, B .\n\nData is being added to the following projects:\nB");
    ASSERT_FALSE(windowGone());
    EXPECT_EQ(pageNames(), (QStringList{"A", "B"}));
    EXPECT_TRUE(window->getAllProjectWindows()[1]->isImporting());
    // Wait cancels the exit: the copy is still the one queued task and B still imports.
    EXPECT_EQ(queue->getNumTasks(), 1);
    // The pages still switch and the title follows.
    window->setActiveSubWindow(window->getAllProjectWindows()[1]);
    EXPECT_EQ(window->windowTitle(), "B (" + window->getAllProjectWindows()[1]->getPath() + ")");

    // The copy is released and the queue drained before the window is deleted.
    copy->release();
    ASSERT_TRUE(waitUntil([&] { return queue->getNumTasks() == 0; }));
    delete window.data();
}

TEST_F(MainWindowClosing, TheWarningListsProcessingThenImportingThenExporting) {
    openPages({"Solo"});
    // The arguments come as importing, processing, exporting, but the sections come out as
    // processing, importing, exporting, separated by blank lines.
    EXPECT_EQ(window->buildExitWarningMessage({"I"}, {"P1", "P2"}, {"E"}),
              "Data processing is still in progress for the following projects:\nP1\nP2\n\n"
              "Data is being added to the following projects:\nI\n\n"
              "Time series are being exported in the following projects:\nE");
    // Empty lists leave out their sections entirely, with no leading blank lines.
    EXPECT_EQ(window->buildExitWarningMessage({}, {}, {"E"}),
              "Time series are being exported in the following projects:\nE");

    // A running recording export asks; Exit closes the window anyway.
    window->activePrjWindow()->exportingTimeSeries = true;
    std::vector<SeenBox> seen;
    ModalDriver driver;
    // Exit on the operations box lets the close proceed despite the export.
    answerBox(driver, "E&xit", &seen);
    window->close();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].detail, "Time series are being exported in the following projects:\nSolo");
    EXPECT_TRUE(windowGone());
}

// Two open projects may share a name: each Window-menu entry acts on its own page.
TEST_F(MainWindowClosing, TheContextMenuActsOnTheEntrysPageWhenTwoProjectsShareAName) {
    // Pages 0 and 1 are both named Survey; page 2 is Other.
    openPages({"Survey", "Survey", "Other"});
    const QList<ProjectWindow*> pages = window->getAllProjectWindows();

    std::vector<SeenBox> seen;
    {
        ModalDriver driver;
        answerBox(driver, "Close", &seen);
        // Context menu 2 belongs to the second Survey page, as the remaining pages checked below
        // show.
        QMenu* menu = contextMenuOf(2);
        ASSERT_NE(menu, nullptr);
        // The chosen name alone cannot tell the two Survey pages apart, so the close has to act on
        // the entry's page.
        EXPECT_EQ(window->chosenProjectName(), "Survey");
        contextEntry(menu, "Close Project")->trigger();
        EXPECT_TRUE(driver.done());
    }
    // Only the second Survey page was closed; the first and Other keep their places.
    ASSERT_EQ(window->getAllProjectWindows().size(), 2);
    EXPECT_EQ(window->getAllProjectWindows()[0], pages[0]);
    EXPECT_EQ(window->getAllProjectWindows()[1], pages[2]);

    // Add Data on the first entry hands the folders to that page's own loader.
    window->openProject(known("again", "Survey"));
    const QList<ProjectWindow*> now = window->getAllProjectWindows();
    ASSERT_EQ(now.size(), 3);
    ASSERT_EQ(now[2]->getName(), "Survey");
    // The new page is made current so the check below shows the data does not go to the current
    // page.
    window->setActiveSubWindow(now[2]);
    // A 60-second recording with two channels is written to a folder, and the file dialog answerer
    // returns that folder instead of showing a dialog.
    orvtest::SyntheticRecording rec(folder("card").toStdString());
    rec.durationSeconds = 60;
    rec.addChannel(0, "E1");
    rec.addChannel(2, "H1");
    const QString recFolder = QString::fromStdString(rec.write());
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{recFolder}; });
    QMenu* menu = contextMenuOf(1);
    ASSERT_NE(menu, nullptr);
    contextEntry(menu, "Add Data to Project")->trigger();
    // The answerer is cleared so later dialogs are not answered with this folder.
    VtFileDialog::setAnswerer(nullptr);
    // The recording lands in the first page, whose entry was used, even though the third page is
    // current.
    ASSERT_TRUE(waitUntil([&] { return now[0]->recordingModel()->rowCount() == 1; }));
    EXPECT_TRUE(QDir(now[0]->getPath() + "/" + QFileInfo(recFolder).fileName()).exists());
    EXPECT_EQ(now[2]->recordingModel()->rowCount(), 0);
    EXPECT_FALSE(QDir(now[2]->getPath() + "/" + QFileInfo(recFolder).fileName()).exists());
}

// An open cross-power editor is asked about first; "Continue editing " ends the whole close there.
TEST_F(MainWindowClosing, AnOpenCrossPowerEditorAsksFirstAndContinueEditingStopsTheClose) {
    orvtest::SyntheticXpSite siteA;
    orvtest::SyntheticXpSite siteB;
    ASSERT_TRUE(siteA.written && siteB.written);
    // Both projects are opened from the synthetic site folders rather than fresh project folders.
    open(knownAt(QString::fromStdString(siteA.dir.path()), "A"));
    window->openProject(knownAt(QString::fromStdString(siteB.dir.path()), "B"));
    const QList<ProjectWindow*> pages = window->getAllProjectWindows();
    ASSERT_EQ(pages.size(), 2);
    QList<QPointer<QWidget>> editors;
    for (ProjectWindow* page : pages) {
        // Each page starts editing siteA.uuid on workbench 0, giving one open editor per page.
        page->getMTSiteTab()->startEditing(SiteFingerprint{siteA.uuid, 0});
        // A QPointer turns null when its editor is destroyed, so the list shows which editors a
        // close removed.
        editors << page->getMTSiteTab()->editorWindow(siteA.uuid);
        ASSERT_TRUE(editors.last()) << "a real cross-power editor window";
        EXPECT_EQ(page->getXPeditorsOpenList(), QStringList{siteA.uuid});
    }

    struct Case {
        const char* name;
        QStringList answers;   // in the order the boxes come
        QStringList titles;    // the boxes seen
        bool editorAOpen;
        bool editorBOpen;
    };
    // Editor questions come page by page, A then B, before any closing question; the second case
    // runs after the first left both editors open.
    const Case cases[] = {
        // B's editor is never looked at, and no later box comes.
        {"continue on A", {"Continue editing "}, {"Confirm Closing: A"}, true, true},
        {"save A, continue on B", {"Save and close", "Continue editing "},
         {"Confirm Closing: A", "Confirm Closing: B"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SeenBox> seen;
        {
            ModalDriver driver;
            for (const QString& answer : c.answers)
                answerBox(driver, answer, &seen);
            entry("&File", "E&xit")->trigger();
            EXPECT_TRUE(driver.done());
        }
        // Closed editors may be deleted later, so deferred deletes run before the QPointers are
        // checked.
        flushDeletes();
        ASSERT_EQ(seen.size(), size_t(c.titles.size()));
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.titles[int(i)]);
            EXPECT_TRUE(seen[i].text.startsWith(
                "Do you want to close the cross power editor for the following sites?\nSite X"))
                << seen[i].text.toStdString();
        }
        ASSERT_FALSE(windowGone());
        // Stopping at an editor stops the whole close: no page is removed.
        EXPECT_EQ(window->getAllProjectWindows(), pages);
        EXPECT_EQ(!editors[0].isNull(), c.editorAOpen);
        EXPECT_EQ(!editors[1].isNull(), c.editorBOpen);
        EXPECT_EQ(pages[0]->getXPeditorsOpenList().isEmpty(), !c.editorAOpen);
        EXPECT_EQ(pages[1]->getXPeditorsOpenList().isEmpty(), !c.editorBOpen);
    }
    // Saving B's editor too leaves only the closing question.
    std::vector<SeenBox> seen;
    ModalDriver driver;
    answerBox(driver, "Save and close", &seen);
    answerBox(driver, "Close", &seen);
    entry("&File", "E&xit")->trigger();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Confirm Closing");
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(editors[1].isNull());
}

// "&Wait" after the closing questions leaves the CSAMT page working: selecting its site again
// computes the site's result.
TEST_F(MainWindowClosing, AfterWaitTheCsamtSiteStillComputesItsResult) {
    const Project a = known("a", "A");
    // Project A holds a CSAMT recording whose site results are not yet computed, as checked below.
    writeCsamtStackRecording(a.path.toStdString(), "10231", 1600000000u);
    open(a);
    window->openProject(known("b", "B"));
    ProjectWindow* csamtPage = window->getAllProjectWindows()[0];
    window->setActiveSubWindow(csamtPage);
    const auto sites = csamtPage->processDataModel()->getSites<CSAMTProcessSite>(PSITE_CSAMT);
    ASSERT_EQ(sites.size(), 1);
    // The fingerprint pairs the site's uuid with its E mask's current workbench id, the key the
    // results are checked by.
    const SiteFingerprint fp{sites[0]->getUuid(), sites[0]->getMaskModel(CsamtE)->getCurrentWBID()};
    ASSERT_FALSE(sites[0]->areResultsUpToDate(fp.workbenchId));

    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    // A gated import on page B makes Exit show the operations box.
    GatedCopy* copy = startSlowImport(window->getAllProjectWindows()[1], "/rec/slow");
    {
        std::vector<SeenBox> seen;
        ModalDriver driver;
        answerBox(driver, "&Wait", &seen);
        entry("&File", "E&xit")->trigger();
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Operations still in progress.");
    }
    ASSERT_FALSE(windowGone());

    CSAMTDataTab* tab = csamtPage->getCSAMTSiteTab();
    csamtPage->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    // Selecting the site again must start the computation; its plot group appearing for fp shows a
    // result was produced.
    tab->selectionChanged({fp}, {});
    // The computation may take up to 30 seconds here.
    ASSERT_TRUE(waitUntil([&] { return tab->plotGroups().contains(fp); }, 30000)) << "nothing was computed";
    EXPECT_TRUE(sites[0]->areResultsUpToDate(fp.workbenchId));
    EXPECT_TRUE(tab->isEnabled());

    copy->release();
    ASSERT_TRUE(waitUntil([&] { return queue->getNumTasks() == 0; }));
}

// A close that goes ahead still stops a CSAMT computation the page waits for: the wait ends at once
// rather than when the computation would have finished.
TEST_F(MainWindowClosing, ClosingWhileTheCsamtPageWaitsEndsItsWait) {
    const Project a = known("a", "A");
    writeCsamtStackRecording(a.path.toStdString(), "10231", 1600000000u);
    open(a);
    ProjectWindow* page = window->activePrjWindow();
    const auto sites = page->processDataModel()->getSites<CSAMTProcessSite>(PSITE_CSAMT);
    ASSERT_EQ(sites.size(), 1);
    const SiteFingerprint fp{sites[0]->getUuid(), sites[0]->getMaskModel(CsamtE)->getCurrentWBID()};

    // Every pool thread busy: the site's computation stays queued until released.
    std::atomic<bool> release{false};
    // One spinning task per pool thread leaves no thread free for the site's computation.
    for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
        QThreadPool::globalInstance()->start([&release] {
            while (!release)
                QThread::msleep(2);
        });
    // Even if nothing else releases them, the spinners stop after 10 seconds.
    QTimer::singleShot(10000, [&release] { release = true; }); // never a hang
    QElapsedTimer clock;
    // This timer can only fire while selectionChanged is waiting if that wait handles events; the
    // clock starts at the Exit, so elapsed time measures from Exit to the wait's return.
    QTimer::singleShot(100, [&] {
        clock.start();
        entry("&File", "E&xit")->trigger(); // one page, nothing running: no question
    });
    page->getCSAMTSiteTab()->selectionChanged({fp}, {});
    const qint64 waited = clock.elapsed();
    release = true;
    // The 5-second limit sits well below the 10-second safety release, so a wait that ended only
    // when the pool freed up fails here.
    EXPECT_LT(waited, 5000) << "the wait ended only when the computation could run";
    // The window goes once the wait has returned into the page, not under it.
    EXPECT_TRUE(waitUntil([&] { return windowGone(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(a.path + "/.opened"));
    // The spinners are joined before the test ends so they cannot hold pool threads for later
    // tests.
    QThreadPool::globalInstance()->waitForDone();
}

// The exit warning with a run really going: its section names the project, the user is shown
// where it runs, and "&Wait" lets it finish.
TEST_F(MainWindowClosing, ARunningProcessingRunIsNamedShownAndKeptByWait) {
    struct Case {
        const char* name;
        bool noiseTest; // else an MT run of the Processing Queue window
    };
    for (const Case& c : {Case{"MT run", false}, Case{"noise-test run", true}}) {
        SCOPED_TRACE(c.name);
        // HalfSpaceProject supplies a project folder and named processing parameters for the runs.
        queuetest::HalfSpaceProject data;
        open(knownAt(data.projectPath, "Runs"));
        ProjectWindow* page = window->activePrjWindow();
        ASSERT_NE(page, nullptr);
        page->setCurrentTab(ProjectWindow::RecordingLibraryTab);
        QString pntId;
        // The slot records the uuid of the site the queue creates; using page as context
        // disconnects it when the page is destroyed.
        QObject::connect(page->getProcessQueue(), &ProcessQueue::newProcessSite, page,
                         [&pntId](QString, ProcParams params) { pntId = params.uuid; });
        if (c.noiseTest) {
            ProcParams p = data.params("Noise pair");
            // The same parameters become a noise-test run by switching the process type, started
            // through startProcessing rather than startProcess.
            p.processType = PROCESS_PARALLEL_WHITE_NOISE;
            ASSERT_TRUE(page->startProcessing(p));
            ASSERT_TRUE(page->isPNTProcessing());
        } else {
            ASSERT_TRUE(page->startProcess(data.params("Halfspace A")));
            ASSERT_TRUE(page->isMTProcessing());
        }
        // Starting a run shows the queue; the user has put it away since.
        page->getProcessWindow()->hide();

        std::vector<SeenBox> seen;
        bool queueShown = false;
        int tabShown = -1;
        {
            ModalDriver driver;
            // A custom handler replaces answerBox so it can record, while the box is showing,
            // whether the queue window is visible and which tab is current.
            driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                        [&](QWidget* m) {
                            auto* box = static_cast<QMessageBox*>(m);
                            seen.push_back({box->windowTitle(), box->text(), box->detailedText()});
                            queueShown = page->getProcessWindow()->isVisible();
                            tabShown = page->tabWidget()->currentIndex();
                            for (QAbstractButton* b : box->buttons())
                                if (b->text() == "&Wait")
                                    b->click();
                        });
            window->close();
            EXPECT_TRUE(driver.done());
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Operations still in progress.");
        EXPECT_EQ(seen[0].detail, "Data processing is still in progress for the following projects:\nRuns");
        EXPECT_EQ(queueShown, !c.noiseTest) << "the Processing Queue window is shown for an MT run";
        // A noise-test run switches the page to its processed PNT tab; an MT run leaves the
        // recording library tab current.
        EXPECT_EQ(tabShown, c.noiseTest ? int(ProjectWindow::ProcessedPNTTab) : int(ProjectWindow::RecordingLibraryTab));
        ASSERT_FALSE(windowGone());
        // The run was left alone: it ends with its site.
        ASSERT_TRUE(waitUntil([&] { return !page->isProcessing(); }, 120000));
        if (c.noiseTest) {
            // The noise-test run's new site is found in the PNT tab and its folder exists on disk.
            ASSERT_FALSE(pntId.isEmpty());
            EXPECT_TRUE(page->getPNTSiteTab()->site(pntId));
            EXPECT_TRUE(QFileInfo::exists(ProcessSiteFolder::sitePath(page->getPath(), pntId)));
        } else {
            EXPECT_EQ(page->getAvailableMTSites().size(), 1);
        }
        // The queue window is hidden and the window deleted so the next case starts with neither.
        page->getProcessWindow()->hide();
        delete window.data();
        flushDeletes();
    }
}

// Pictures for a person to look at, under a real display: ORV_SCREENSHOT_DIR names their folder.
TEST_F(MainWindowClosing, ScreenshotsOfTheWindowMenuAndTheOperationsBox) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    // Grabbing the screen needs a real display, so the offscreen platform is skipped too.
    if (dir.isEmpty() || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "set ORV_SCREENSHOT_DIR and run under a display";
    const auto shoot = [&](const QString& name) {
        // The pause lets pending painting finish before grabWindow(0) captures the whole screen.
        QTest::qWait(400);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name + ".png");
    };
    openPages({"North Ridge", "South Basin"});
    window->showNormal();
    window->resize(1200, 800);
    window->move(0, 0);
    QTest::qWait(300);
    shoot("main-window");

    // The Window menu's project entries are filled in before the menu is shown.
    window->updateOpenedPrjMenu();
    QAction* windowEntry = nullptr;
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() == window->windowMenu())
            windowEntry = a;
    // The menu pops up just under the menu bar's Window entry, where a click would open it.
    window->windowMenu()->popup(window->menuBar()->mapToGlobal(window->menuBar()->actionGeometry(windowEntry).bottomLeft()));
    shoot("window-menu");
    QList<QAction*> entries = window->windowMenu()->actions();
    // The last entry is hovered and made active, then its project submenu is opened at its centre
    // as a right-click there would.
    emit window->windowMenu()->hovered(entries.last());
    window->windowMenu()->setActiveAction(entries.last());
    window->showProjectWindowSubMenu(window->windowMenu()->actionGeometry(entries.last()).center());
    shoot("window-menu-context");
    // The context menu may not exist, so it is closed only if present.
    if (window->projectContextMenu())
        window->projectContextMenu()->close();
    window->windowMenu()->close();

    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    GatedCopy* copy = startSlowImport(window->getAllProjectWindows()[1], "/rec/shot");
    ModalDriver driver;
    driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                [&](QWidget* m) {
                    auto* box = static_cast<QMessageBox*>(m);
                    // The ActionRole button is the details toggle, clicked so the picture shows
                    // the expanded detail text.
                    for (QAbstractButton* b : box->buttons())
                        if (box->buttonRole(b) == QMessageBox::ActionRole)
                            b->click(); // Show Details...
                    shoot("operations-box");
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == "&Wait")
                            b->click();
                });
    window->close();
    EXPECT_TRUE(driver.done());
    // After Wait keeps the window, the copy is released and the queue drained.
    copy->release();
    ASSERT_TRUE(waitUntil([&] { return queue->getNumTasks() == 0; }));
    // The queue widget shown for the copy is hidden if it was created.
    if (ThreadQueueManager::widget)
        ThreadQueueManager::widget->hide();
}
