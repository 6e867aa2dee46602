#include "ManageMainWindowTestSupport.h"

#include "windows/DialogAbout.h"
#include "windows/DialogOpenProject.h"
#include "windows/EntryWindow.h"

#include "configeditor/CSAMTPrompt.h"
#include "configeditor/DialogConfigPreSettings.h"
#include "configeditor/TDEMPrompt.h"
#include "exports/ExportCSAMTSitesDlg.h"
#include "exports/ExportTDEMSitesDlg.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "fieldqc/EvaluateSelectType.h"
#include "fieldqc/InstrumentSelfCheck.h"
#include "filters/DialogAdvFilters.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "receditors/DialogRecordingDetails.h"
#include "recordings/MultiRecEditorPrompt.h"
#include "recordings/RecordingProxyModel.h"
#include "setup/DialogExEyChannelSelection.h"
#include "writers/MTMergingTool.h"

#include "fieldqc/DialogLayout.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingModel.h"
#include "sites/DialogProcessSite.h"
#include "sites/SiteMapBridge.h"

#include "app/tdem/TdemFixtures.h"
#include "common/RecordingDataCol.h"
#include "support/SyntheticProcessedSites.h"
#include "support/SyntheticStats.h"
#include "support/WidgetFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

// A 1366x768 screen less a window frame and a taskbar.
const QSize LAPTOP(1340, 720);
// The main window's own size on its first start.
const QSize FIRST(1200, 700);

class MainWindowFit : public MainWindowTest {
protected:
    // The main window at its first size over a project folder holding one CSAMT recording.
    ProjectWindow* openWithOneRecording(const QString& name, const std::string& timezone = "UTC") {
        const QString path = folder(name);
        writeCsamtStackRecording(path.toStdString(), "10231", 1600000000u, timezone);
        open(knownAt(path, name));
        window->showNormal();
        ProjectWindow* page = window->activePrjWindow();
        EXPECT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() > 0; }));
        return page;
    }
    // Selects the library's first recording as a click on its bar does: the layout pane shows it.
    static void selectFirstRecording(ProjectWindow* page) {
        const QPersistentModelIndex rec = page->recordingModel()->index(0, 0);
        page->mapTimelineController()->selectItem(rec.data().toString());
        emit page->mapTimelineController()->itemSelected(rec);
    }
};

std::string text(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// The smallest size the widget's parent layout can give it.
QSize smallest(const QWidget* w) { return w->minimumSizeHint().expandedTo(w->minimumSize()); }

// Each visible child's smallest size, for a failure's message: what holds the page up.
void describe(const QWidget* w, int depth, std::string& out) {
    out += std::string(depth * 2, ' ') + w->metaObject()->className() + " '" + w->objectName().toStdString() + "' " +
           text(smallest(w)) + "\n";
    if (depth < 6)
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o))
                if (!c->isWindow() && !c->isHidden())
                    describe(c, depth + 1, out);
}

// A TDEM recording in `dir`, so the project builds its TDEM site.
void writeTdemRecording(const std::string& dir, uint32_t start) {
    orvtest::SyntheticRecording rec(dir);
    rec.instrumentId = "20001";
    rec.start = start;
    rec.durationSeconds = 600;
    rec.surveyTechnique = 3;
    rec.writeRaw = false;
    rec.writeDecimated = false;
    auto& h1 = rec.addChannel(0, "H1");
    h1.boardName = "KBX03-A";
    h1.stacks = tdemtest::stacks(6, start + 1, tdemtest::halfSpace(100, 1000));
    rec.write();
}

// One line per visible button under `root` that a scroll area holds partly out of its view:
// a control the user has to scroll to.
QStringList buttonsScrolledAway(const QWidget* root) {
    QStringList away;
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        for (const QWidget* a = b->parentWidget(); a && a != root; a = a->parentWidget()) {
            const auto* area = qobject_cast<const QScrollArea*>(a);
            if (!area)
                continue;
            const QRect inView(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            if (!area->viewport()->rect().contains(inView))
                away << QStringLiteral("%1 '%2' at %3,%4 in a view of %5x%6")
                            .arg(QString::fromLatin1(b->metaObject()->className()), b->text())
                            .arg(inView.x())
                            .arg(inView.y())
                            .arg(area->viewport()->width())
                            .arg(area->viewport()->height());
        }
    }
    return away;
}

// Selects the first row of the page's first site list as a click does, so its site panel shows.
// False when the page lists no site.
bool selectFirstSite(QWidget* shown) {
    for (QTreeView* tree : shown->findChildren<QTreeView*>()) {
        if (!tree->isVisible() || !tree->model() || tree->model()->rowCount() == 0 || !tree->selectionModel())
            continue;
        QTest::qWait(20); // the site trees hold back changes that follow one another closely
        tree->selectionModel()->select(tree->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->setCurrentIndex(tree->model()->index(0, 0));
        return true;
    }
    return false;
}

// The texts the site panel cuts when the divider beside it is dragged as far toward it as it goes:
// the pane stops at its least width, which a desktop's smaller font may leave it at anyway.
QStringList cutAtLeastWidth(QWidget* panel) {
    if (!panel)
        return {"no site panel"};
    QWidget* pane = panel;
    while (pane->parentWidget() && !qobject_cast<QSplitter*>(pane->parentWidget()))
        pane = pane->parentWidget();
    auto* splitter = qobject_cast<QSplitter*>(pane->parentWidget());
    if (!splitter || splitter->orientation() != Qt::Horizontal)
        return {};
    const QList<int> before = splitter->sizes();
    QList<int> squeezed;
    for (int i = 0; i < splitter->count(); ++i)
        squeezed << (splitter->widget(i) == pane ? 1 : splitter->width());
    splitter->setSizes(squeezed);
    QTest::qWait(50);
    const QStringList cut = orvtest::cutTexts(panel);
    splitter->setSizes(before);
    return cut;
}

} // namespace

// Each page, with its first site or recording selected, shows its texts whole at the window's
// first size and on a laptop's screen: no button, choice, label, combo box or column title cut,
// no site panel button that has to be scrolled to, and no status choice cut when the site panel
// is at its least width.
TEST_F(MainWindowFit, EveryProjectPageShowsItsTextsWhole) {
    orvtest::ProcessedProject project;
    ASSERT_TRUE(project.writeMTSite("Alpha", orvtest::siteUuid(1)));
    ASSERT_TRUE(project.writePNTSite("Bravo", orvtest::siteUuid(2)));
    writeCsamtStackRecording(project.path().toStdString(), "10231", 1600000000u, "America/Los_Angeles");
    writeTdemRecording(project.path().toStdString(), 1600003600u);
    open(knownAt(project.path(), "Texts"));
    window->showNormal();
    ProjectWindow* page = window->activePrjWindow();
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() > 0; }));
    selectFirstRecording(page);
    const ProjectWindow::ProjectTabTypes tabs[] = {
        ProjectWindow::RecordingLibraryTab, ProjectWindow::ProcessedMTTab, ProjectWindow::ProcessedCSAMTTab,
        ProjectWindow::ProcessedTDEMTab, ProjectWindow::ProcessedPNTTab};
    for (const QSize& size : {FIRST, LAPTOP}) {
        window->resize(size);
        for (const auto tab : tabs) {
            page->setCurrentTab(tab);
            QWidget* shown = page->tabWidget()->currentWidget();
            if (tab != ProjectWindow::RecordingLibraryTab) {
                ASSERT_TRUE(selectFirstSite(shown)) << ProjectWindow::tabTitle(tab).toStdString();
            }
            SCOPED_TRACE(ProjectWindow::tabTitle(tab).toStdString() + " in a window of " +
                         text(window->size()));
            // The page lays itself out over several turns of the event loop, more of them on a
            // slow machine: judged once it shows everything whole, or as it stands at the timeout.
            QStringList cut, away, narrow;
            (void)QTest::qWaitFor(
                [&] {
                    cut = orvtest::cutTexts(shown);
                    // The library's layout pane scrolls through a long recording's details on purpose.
                    if (tab != ProjectWindow::RecordingLibraryTab) {
                        away = buttonsScrolledAway(shown);
                        narrow = cutAtLeastWidth(shown->findChild<DialogProcessSite*>());
                    }
                    return cut.isEmpty() && away.isEmpty() && narrow.isEmpty();
                },
                5000);
            orvtest::pictureWhenAsked(window, "page-" + QString::number(tab));
            EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
            EXPECT_TRUE(away.isEmpty()) << orvtest::lines(away);
            EXPECT_TRUE(narrow.isEmpty()) << orvtest::lines(narrow);
        }
    }
}

// Each dialog, over the project's one recording where it shows one, shows its texts whole at its
// first size and at a laptop's (its first size, made no larger than 1340x720).
TEST_F(MainWindowFit, EveryDialogShowsItsTextsWhole) {
    // Local times show their zone's name and offset: the longest times a recording has.
    ProjectWindow* page = openWithOneRecording("Dialogs", "America/Los_Angeles");
    ASSERT_TRUE(page && page->recordingModel()->rowCount() > 0);
    const QPersistentModelIndex rec = page->recordingView()->index(0, 0);
    // The receiver's statistics, as every recording has them: positions and channel levels shown.
    orvtest::SyntheticStats stats;
    stats.intervals.resize(2);
    for (orvtest::StatsInterval& i : stats.intervals) {
        i.status.latitude = 49.25f;
        i.status.longitude = -123.25f;
        i.status.altitude = 80.f;
        i.status.satellites = 9;
        i.channels = {{0, -1.f, 1.f, 0.5f, 0, 0}, {1, -2.f, 2.f, 0.7f, 0, 0}};
    }
    stats.write(rec.sibling(rec.row(), RecordingDataCol::FilePath).data().toString().toStdString() + "/stats");
    Project none;
    using Make = std::function<QWidget*()>;
    const std::pair<const char*, Make> dialogs[] = {
        {"entry window", [] { return new EntryWindow; }},
        {"about", [] { return new DialogAbout; }},
        {"open project", [&] { return new DialogOpenProject(&none); }},
        {"robust templates",
         [&] { return new ProjectSettingsDlg(ProjectSettingsDlg::RobustTemplatesPage, page->getPath()); }},
        {"grids", [&] { return new ProjectSettingsDlg(ProjectSettingsDlg::GridsPage, page->getPath()); }},
        {"new configuration", [] { return new DialogConfigPreSettings; }},
        {"CSAMT configuration", [] { return new CSAMTPrompt(24000); }},
        {"TDEM configuration", [] { return new TDEMPrompt(24000); }},
        {"evaluate", [] { return new EvaluateSelectType; }},
        {"self check", [] { return new InstrumentSelfCheck; }},
        {"filters", [] { return new DialogAdvFilters(nullptr); }},
        {"merging", [] { return new MTMergingTool; }},
        {"Ex Ey channels", [] { return new DialogExEyChannelSelection; }},
        {"several recordings", [] { return new MultiRecEditorPrompt; }},
        {"CSAMT export",
         [] {
             return new ExportCSAMTSitesDlg({"Alpha", "Bravo"});
         }},
        {"TDEM export",
         [] {
             return new ExportTDEMSitesDlg({"Alpha", "Bravo"});
         }},
        {"recording details",
         [&] { return new DialogRecordingDetails(page->recordingView(), rec, LayoutProjectLibrary); }},
        {"CSAMT field view", [&] { return new DialogFieldCSAMT(page->recordingView(), rec); }},
    };
    for (const auto& d : dialogs) {
        std::unique_ptr<QWidget> dialog(d.second());
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QTest::qWait(50);
        const QSize first = dialog->size();
        EXPECT_LE(dialog->minimumSizeHint().width(), LAPTOP.width()) << d.first;
        EXPECT_LE(dialog->minimumSizeHint().height(), LAPTOP.height()) << d.first;
        for (const QSize& size : {first, first.boundedTo(LAPTOP)}) {
            dialog->resize(size);
            QTest::qWait(30);
            SCOPED_TRACE(std::string(d.first) + " at " + text(dialog->size()));
            orvtest::pictureWhenAsked(dialog.get(), d.first);
            const QStringList cut = orvtest::cutTexts(dialog.get());
            EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        }
    }
}

// With a project open, each of its pages fits a 1366x768 screen: the whole window's smallest
// size, and each page's own with the window's menu bar and tab bar around it. A page holding
// a selected recording in the library's layout pane counts too.
TEST_F(MainWindowFit, EveryProjectPageFitsALaptopScreen) {
    ProjectWindow* page = openWithOneRecording("Fit");
    ASSERT_TRUE(page && page->recordingModel()->rowCount() > 0);
    selectFirstRecording(page);

    struct Case {
        ProjectWindow::ProjectTabTypes tab;
    };
    const Case cases[] = {
        {ProjectWindow::RecordingLibraryTab}, {ProjectWindow::ProcessedMTTab}, {ProjectWindow::ProcessedCSAMTTab},
        {ProjectWindow::ProcessedTDEMTab},    {ProjectWindow::ProcessedPNTTab},
    };
    // Pages size themselves once shown: show each before measuring any.
    for (const Case& c : cases) {
        page->setCurrentTab(c.tab);
        QTest::qWait(20);
    }
    auto* stack = page->tabWidget()->findChild<QStackedWidget*>();
    ASSERT_TRUE(stack);
    // What the window adds around the page stack: menu bar, tab bar, frames.
    const QSize chrome = window->minimumSizeHint() - smallest(stack);
    EXPECT_LE(window->minimumSizeHint().height(), LAPTOP.height()) << text(window->minimumSizeHint());
    for (const Case& c : cases) {
        page->setCurrentTab(c.tab);
        QTest::qWait(20);
        QWidget* shown = page->tabWidget()->currentWidget();
        const QSize need = smallest(shown) + chrome;
        std::string tree;
        describe(shown, 0, tree);
        SCOPED_TRACE(ProjectWindow::tabTitle(c.tab).toStdString() + " needs " + text(need) + "\n" + tree);
        EXPECT_LE(need.height(), LAPTOP.height());
        EXPECT_LE(need.width(), LAPTOP.width());
    }
}

// With no stored layout the library's layout pane starts at half the page's width, so a selected
// recording's information (times with their zone, channel table) needs little sideways scrolling;
// the proportion holds when the window grows.
TEST_F(MainWindowFit, LayoutPaneStartsAtHalfTheLibraryWidth) {
    ProjectWindow* page = openWithOneRecording("Pane");
    ASSERT_TRUE(page && page->recordingModel()->rowCount() > 0);
    selectFirstRecording(page);
    auto* info = page->layoutPanel()->findChild<QScrollArea*>("scrollArea");
    ASSERT_TRUE(info);
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 740)}) {
        window->resize(size);
        QTest::qWait(50);
        const QList<int> sizes = page->mapSplitter()->sizes();
        ASSERT_EQ(sizes.size(), 2);
        SCOPED_TRACE("window " + text(window->size()) + ", map " + std::to_string(sizes[0]) + ", pane " +
                     std::to_string(sizes[1]) + ", information " + text(info->widget()->sizeHint()));
        EXPECT_NEAR(sizes[1], sizes[0], 2);
    }
}

// Pictures for a person to look at under a 1366x768 display: the window at its first size over
// the project folder ORV_DEMO_PROJECT (a copy: its marker is rewritten), each page, a recording
// selected in the library, and the open-project dialog; ORV_SCREENSHOT_DIR names their folder.
TEST_F(MainWindowFit, ScreenshotsOfAProjectOnEachPage) {
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("ORV_DEMO_PROJECT");
    if (dir.isEmpty() || demo.isEmpty() || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "set ORV_SCREENSHOT_DIR and ORV_DEMO_PROJECT and run under a display";
    const auto shoot = [&](const QString& name) {
        QTest::qWait(600);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name + ".png");
    };
    SiteMapBridge::install(); // as the program's start does: the site maps read the sites
    open(knownAt(demo, "project"));
    window->show();
    window->move(0, 0);
    ProjectWindow* page = window->activePrjWindow();
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() > 0; }));
    shoot("main-window");
    for (int tab = 1; tab < 5; ++tab) {
        page->setCurrentTab(tab);
        shoot(QString("page-%1").arg(tab));
    }
    page->setCurrentTab(ProjectWindow::RecordingLibraryTab);
    selectFirstRecording(page);
    shoot("page-0-selected");
    emit page->mapTimelineController()->itemsSelected(
        {page->recordingModel()->index(0, 0), page->recordingModel()->index(1, 0), page->recordingModel()->index(2, 0)});
    shoot("page-0-three-selected");
    std::cout << "window " << text(window->size()) << " smallest " << text(window->minimumSizeHint()) << "\n";

    Project chosen;
    DialogOpenProject manage(&chosen);
    manage.show();
    manage.move(0, 0);
    shoot("manage-dialog");
}
