// The recording library's layout pane on a small screen: with a recording selected, its buttons
// show without scrolling and the timeline above keeps no blank room, also under a split stored
// by an earlier session; the wheel over one of its boxes scrolls the pane.
#include "TimelineClick.h"
#include "UserPathFixture.h"
#include "WheelSteps.h"

#include "common/RecordingDataCol.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/WidgetFit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QWheelEvent>

namespace userpaths {
namespace {

const QSize SCREENS[] = {QSize(1200, 700), QSize(1366, 768)};

class LibraryPaneFit : public UserPath {
protected:
    // The main window over every demo recording, shown at its first size.
    std::unique_ptr<ManageMainWindow> demoLibrary(const Project& project) {
        std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
        if (main)
            main->showNormal();
        return main;
    }
    // The project opened anew in the main window once all its recordings are back, shown at
    // 1200x700; null when the page did not open.
    ProjectWindow* reopenDemo(std::unique_ptr<ManageMainWindow>& main, const Project& project) {
        ManageMainWindow* window = main.release();
        ProjectWindow* page = reopen(window, project);
        main.reset(window);
        if (!page ||
            !waitUntil([&] { return page->recordingModel()->rowCount() == int(demo().recordings().size()); }))
            return nullptr;
        main->showNormal();
        main->resize(SCREENS[0]);
        return page;
    }
};

// Whether every pixel of `w` is on show: no ancestor up to the window (a scroll area's viewport,
// a splitter's pane) cuts any of it off.
bool shownWhole(const QWidget* w) {
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (!a->rect().contains(QRect(w->mapTo(a, QPoint(0, 0)), w->size())))
            return false;
        if (a->isWindow())
            break;
    }
    return true;
}

// What the library page shows badly with the recording `id` selected: buttons of the layout pane
// that need scrolling, blank room under the timeline's rows while the pane scrolls, rows hidden
// though the timeline has less than half the page.
QStringList paneFaults(ProjectWindow* page, const QString& id) {
    clickBar(page, id);
    QStringList faults;
    DialogLayout* pane = page->layoutPanel();
    auto* area = pane->findChild<QScrollArea*>("scrollArea");
    area->verticalScrollBar()->setValue(0);
    QStringList buttons{"statusIndicatorsButton", "attachmentBtn", "exportTSBtn", "advancedBtn"};
    for (const QString& name : buttons) {
        auto* button = pane->findChild<QPushButton*>(name);
        if (button && button->isVisible() && !shownWhole(button))
            faults << QStringLiteral("%1 needs scrolling (at %2 in a view %3 high)")
                          .arg(name)
                          .arg(button->mapTo(area->viewport(), QPoint(0, 0)).y())
                          .arg(area->viewport()->height());
    }
    Timeline* timeline = page->timeline();
    const int rows = timeline->mapFromScene(timeline->sceneRect()).boundingRect().height();
    const int blank = timeline->viewport()->height() - rows;
    if (blank > 6 && area->verticalScrollBar()->maximum() > 0)
        faults << QStringLiteral("the timeline keeps %1 px blank under its rows while the pane scrolls")
                      .arg(blank);
    const QList<int> split = page->timelineSplitter()->sizes();
    if (blank < 0 && split[0] < split[1])
        faults
            << QStringLiteral("the timeline hides %1 px of its rows in less than half the page").arg(-blank);
    orvtest::pictureWhenAsked(page->window(), "library-pane-" + id);
    return faults;
}

TEST_F(LibraryPaneFit, TheSelectedRecordingsButtonsShowWithoutScrolling) {
    const Project project = newProject("Pane fit");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    for (const QSize& screen : SCREENS) {
        main->resize(screen);
        for (const std::string& folder : {demo().mtLocal, demo().csamt, demo().tdem}) {
            const QString id = QDir(qs(folder)).dirName();
            SCOPED_TRACE(id.toStdString() + " at " + std::to_string(screen.width()));
            const QStringList faults = paneFaults(main->activePrjWindow(), id);
            EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
        }
    }

    // A split stored by an earlier session that gave the timeline most of the page.
    const QString group = main->activePrjWindow()->getName();
    ManageMainWindow* window = main.release();
    ASSERT_TRUE(closePage(window, project));
    {
        QSplitter earlier(Qt::Vertical);
        earlier.addWidget(new QWidget);
        earlier.addWidget(new QWidget);
        earlier.setSizes({450, 180});
        QSettings settings;
        settings.beginGroup(group);
        settings.setValue("timeline_split", earlier.saveState());
    }
    main.reset(window);
    ProjectWindow* page = reopenDemo(main, project);
    ASSERT_NE(page, nullptr);
    for (const std::string& folder : {demo().mtLocal, demo().csamt}) {
        const QString id = QDir(qs(folder)).dirName();
        SCOPED_TRACE(id.toStdString() + " under the stored split");
        const QStringList faults = paneFaults(page, id);
        EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
    }
}

// The MT recording selected at 1200x700, the user drags the divider up to see more of the pane:
// the recordings selected next keep the split the user chose, and so do the recordings of each
// type selected after the project is closed and opened again.
TEST_F(LibraryPaneFit, ADividerTheUserDraggedStaysOnTheNextSelectionAndAfterAReopen) {
    const Project project = newProject("Pane split");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    main->resize(SCREENS[0]);
    ProjectWindow* page = main->activePrjWindow();
    clickBar(page, QDir(qs(demo().mtLocal)).dirName());
    QSplitter* split = page->timelineSplitter();
    const QList<int> fitted = split->sizes();
    dragDivider(split, -120);
    const QList<int> chosen = split->sizes();
    ASSERT_LE(chosen[0], fitted[0] - 100) << "the drag did not move the divider";
    for (const std::string& folder : {demo().csamt, demo().tdem, demo().mtLocal}) {
        const QString id = QDir(qs(folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        clickBar(page, id);
        EXPECT_EQ(split->sizes(), chosen);
    }

    ManageMainWindow* window = main.release();
    ASSERT_TRUE(closePage(window, project));
    main.reset(window);
    page = reopenDemo(main, project);
    ASSERT_NE(page, nullptr);
    QTest::qWait(200);
    EXPECT_EQ(page->timelineSplitter()->sizes(), chosen) << "as reopened";
    for (const std::string& folder :
         {demo().mtLocal, demo().csamt, demo().csamtTx, demo().tdem, demo().pnt}) {
        const QString id = QDir(qs(folder)).dirName();
        SCOPED_TRACE(id.toStdString() + " after the reopen");
        clickBar(page, id);
        EXPECT_EQ(page->timelineSplitter()->sizes(), chosen);
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The MT recording selected at 1200x700, the focus on a tool button: the wheel over a box of the
// pane that does not have the focus scrolls the pane, and the box keeps its value and no focus.
TEST_F(LibraryPaneFit, TheWheelOverAnUnfocusedBoxScrollsThePane) {
    const Project project = newProject("Pane wheel");
    std::unique_ptr<ManageMainWindow> main = demoLibrary(project);
    ASSERT_NE(main, nullptr);
    main->resize(SCREENS[0]);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    ProjectWindow* page = main->activePrjWindow();
    clickBar(page, QDir(qs(demo().mtLocal)).dirName());
    DialogLayout* pane = page->layoutPanel();
    auto* area = pane->findChild<QScrollArea*>("scrollArea");
    QScrollBar* bar = area->verticalScrollBar();
    QWidget* boxes[] = {pane->findChild<QWidget*>("declinationSpinBox"),
                        pane->findChild<QWidget*>("comboLayoutType"),
                        pane->findChild<QWidget*>("elecWidget")->findChild<QAbstractSpinBox*>()};
    for (QWidget* box : boxes) {
        ASSERT_NE(box, nullptr);
        SCOPED_TRACE(box->objectName().toStdString() + " " + box->metaObject()->className());
        area->ensureWidgetVisible(box);
        ASSERT_TRUE(box->isVisible());
        ASSERT_LT(bar->value(), bar->maximum()) << "no room to scroll on";
        QWidget* tool = pane->findChild<QWidget*>("buttonTs");
        tool->setFocus();
        ASSERT_TRUE(tool->hasFocus());
        const QString value = shownValue(box);
        const int scrolled = bar->value();
        turnWheelOver(box);
        EXPECT_EQ(shownValue(box), value);
        EXPECT_TRUE(tool->hasFocus())
            << "the focus went to " << QApplication::focusWidget()->metaObject()->className();
        EXPECT_GT(bar->value(), scrolled) << "the pane did not scroll";
    }
}

} // namespace
} // namespace userpaths
