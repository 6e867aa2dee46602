// The recording library's layout pane on a small screen: with a recording selected, its buttons
// show without scrolling and the timeline above keeps no blank room, also under a split stored
// by an earlier session; the wheel over one of its boxes scrolls the pane.
#include "TimelineClick.h"
#include "UserPathFixture.h"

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
#include <QSplitterHandle>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace userpaths {
namespace {

const QSize SCREENS[] = {QSize(1200, 700), QSize(1366, 768)};

class LibraryPaneFit : public UserPath {
protected:
    // The main window over every demo recording, shown at its first size.
    std::unique_ptr<ManageMainWindow> demoLibrary(const Project& project) {
        QStringList folders;
        for (const std::string& folder : demo().recordings())
            folders << qs(folder);
        std::unique_ptr<ManageMainWindow> main(
            importIntoMainWindow(project, folders, int(demo().recordings().size())));
        if (main)
            main->showNormal();
        return main;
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
    ProjectWindow* page = reopen(window, project);
    main.reset(window);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return page->recordingModel()->rowCount() == int(demo().recordings().size()); }));
    main->showNormal();
    main->resize(SCREENS[0]);
    for (const std::string& folder : {demo().mtLocal, demo().csamt}) {
        const QString id = QDir(qs(folder)).dirName();
        SCOPED_TRACE(id.toStdString() + " under the stored split");
        const QStringList faults = paneFaults(page, id);
        EXPECT_TRUE(faults.isEmpty()) << orvtest::lines(faults);
    }
}

// The user's drag of the splitter's first handle by `dy` pixels: press, move and release of the
// left button on the handle, as the window system delivers them.
void dragDivider(QSplitter* split, int dy) {
    QSplitterHandle* handle = split->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(0, dy);
    const auto send = [handle](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(handle, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QTest::qWait(100);
}

// The MT recording selected at 1200x700, the user drags the divider up to see more of the pane:
// the recordings selected next keep the split the user chose.
TEST_F(LibraryPaneFit, ADividerTheUserDraggedStaysOnTheNextSelection) {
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
}

// One step of the wheel, pulled towards the user, as the window system delivers it: to the widget
// under the pointer, spontaneous, so that the focus rules apply and the event travels to the
// parents (one sent with sendEvent does neither).
void turnWheelOver(QWidget* editor) {
    const QPoint centre = editor->rect().center();
    QWidget* under = editor->childAt(centre) ? editor->childAt(centre) : editor;
    const QPoint at = under->mapFrom(editor, centre);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QTest::qWait(50);
}

QString shownValue(const QWidget* editor) {
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    return static_cast<const QAbstractSpinBox*>(editor)->text();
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
