#include "ManageMainWindowTestSupport.h"

#include "windows/DialogOpenProject.h"

#include "fieldqc/DialogLayout.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingModel.h"
#include "sites/SiteMapBridge.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// A 1366x768 screen less a window frame and a taskbar.
const QSize LAPTOP(1340, 720);

class MainWindowFit : public MainWindowTest {
protected:
    // The main window at its first size over a project folder holding one CSAMT recording.
    ProjectWindow* openWithOneRecording(const QString& name) {
        const QString path = folder(name);
        writeCsamtStackRecording(path.toStdString(), "10231", 1600000000u);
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

} // namespace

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
