// The demo's pages as a newcomer meets them on a small screen: the library with a recording
// selected, the CSAMT, TDEM and PNT pages with their site selected, and Field QC's layout window
// over a recording, each at the window's first size and at a 1366x768 screen's, show every text
// whole. Pictures go to ORV_SCREENSHOT_DIR when it is set.
#include "PntSteps.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "fieldqc/EvaluateSelectType.h"
#include "maps/Map.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PNTSiteTab.h"
#include "recordings/MapTimelineController.h"
#include "sites/DialogProcessSite.h"
#include "support/PlotFit.h"
#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "windows/EntryWindow.h"

#include <qcustomplot.h>

#include <QGraphicsTextItem>
#include <QTreeWidget>

namespace userpaths {
namespace {

using DemoPagesFit = UserPath;

// The window's first size, then a 1366x768 screen's; every page and the Field QC window are
// checked at both, in this order.
const QSize SCREENS[] = {QSize(1200, 700), QSize(1366, 768)};

// Formats a size for trace messages, e.g. QSize(1366, 768) gives "1366x768".
std::string text(const QSize& s) {
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// One line per control of the map's tool bar that stands outside the map or over another, and
// for the tiles' attribution when it runs out of the map.
QStringList mapOverlaysOutOfPlace(const Map* map) {
    QStringList out;
    const QRect view = map->viewport()->geometry();
    QList<const QWidget*> tools;
    // Only visible push buttons and combo boxes that are direct children of the map count as tool
    // bar controls; widgets nested deeper are ignored.
    for (const QWidget* w : map->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w)))
            tools << w;
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 '%2' at %3,%4")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->toolTip())
            .arg(w->x())
            .arg(w->y());
    };
    // Each pair is compared once, as j starts after i, so one overlap gives one line named from
    // the earlier control.
    for (int i = 0; i < tools.size(); ++i) {
        if (!view.contains(tools[i]->geometry()))
            out << name(tools[i]) + " outside the map";
        for (int j = i + 1; j < tools.size(); ++j)
            if (tools[i]->geometry().intersects(tools[j]->geometry()))
                out << name(tools[i]) + " over " + name(tools[j]);
    }
    // The attribution is found as a visible scene text item containing "OpenStreetMap"; every
    // other item is skipped.
    for (const QGraphicsItem* item : map->scene()->items()) {
        const auto* label = dynamic_cast<const QGraphicsTextItem*>(item);
        if (!label || !label->isVisible() || !label->toPlainText().contains("OpenStreetMap"))
            continue;
        // deviceTransform with the view's transform maps the label's box into viewport pixels, so
        // the check uses where the text is actually drawn.
        const QRectF shown = label->deviceTransform(map->viewportTransform()).mapRect(label->boundingRect());
        // The viewport's own rect starts at 0,0, matching the mapped box; the viewport geometry's
        // width is used only in the message.
        if (!QRectF(map->viewport()->rect()).contains(shown))
            out << QStringLiteral("attribution %1 px wide in a map of %2")
                       .arg(shown.width())
                       .arg(view.width());
    }
    return out;
}

// Imports the CSAMT and TDEM folders with their transmitters, the PNT folder and the calibration
// into a new project, and processes the noise test. It waits for the CSAMT and TDEM sites, then,
// at each screen size, opens four tabs, makes each tab's selection and checks texts, plot axis
// rects and visible maps.
TEST_F(DemoPagesFit, PagesWithTheDemosSiteSelectedShowTheirTextsWhole) {
    const Project project = newProject("Demo pages");
    const QStringList folders{qs(demo().csamt),  qs(demo().csamtTx), qs(demo().tdem),
                              qs(demo().tdemTx), qs(demo().pnt),     qs(demo().calibration)};
    std::unique_ptr<ManageMainWindow> main(importIntoMainWindow(project, folders, 5));
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();

    // The noise test, set up from the layout pane and processed.
    const QString pntId = processNoiseTest(page, QDir(qs(demo().pnt)).dirName());
    ASSERT_FALSE(pntId.isEmpty());
    // Site names are the recording folder's name plus "_E1" or "_H1"; each wait fails the test if
    // its site has not appeared within 30 s.
    const QString csamtSite = QDir(qs(demo().csamt)).dirName() + "_E1";
    const QString tdemSite = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return page->getCSAMTSiteTab()->getSite(csamtSite) != nullptr; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return page->getTDEMSiteTab()->getSite(tdemSite) != nullptr; }, 30000));

    // Each page with its selection as the user's click makes it.
    const QString tdemRecording = QDir(qs(demo().tdem)).dirName();
    const std::pair<ProjectWindow::ProjectTabTypes, std::function<void()>> pages[] = {
        {ProjectWindow::RecordingLibraryTab,
         [&] {
             // A persistent index keeps pointing at the recording's row should the model change
             // before the signal is emitted.
             const QPersistentModelIndex rec(page->recordingModel()->recIndex(tdemRecording));
             page->mapTimelineController()->selectItem(tdemRecording);
             // Emitting itemSelected by hand, after selectItem marks the item, plays the part of
             // the user's click on the timeline.
             emit page->mapTimelineController()->itemSelected(rec);
         }},
        {ProjectWindow::ProcessedCSAMTTab,
         [&] { clickSiteRow(page->getCSAMTSiteTab(), page->processDataModel(), csamtSite); }},
        {ProjectWindow::ProcessedTDEMTab,
         [&] { clickSiteRow(page->getTDEMSiteTab(), page->processDataModel(), tdemSite); }},
        {ProjectWindow::ProcessedPNTTab,
         [&] {
             QTreeWidget* tree = page->getPNTSiteTab()->tree();
             // An ASSERT inside a lambda only returns from the lambda, so an empty tree fails the
             // test, but the loop still runs the checks that follow.
             ASSERT_GT(tree->topLevelItemCount(), 0);
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                               tree->visualItemRect(tree->topLevelItem(0)).center());
         }},
    };
    // The window is made normal before resizing, so each resize sets the size the checks are
    // measured at.
    main->showNormal();
    for (const QSize& screen : SCREENS) {
        main->resize(screen);
        for (const auto& [tab, select] : pages) {
            page->setCurrentTab(tab);
            // The short wait lets the tab switch be handled before the selection; the longer one
            // after lets the selected content lay out before anything is measured.
            QTest::qWait(50);
            select();
            QTest::qWait(500);
            // The trace names the window's actual size, which can stay larger than the requested
            // one if a minimum size holds it.
            SCOPED_TRACE(ProjectWindow::tabTitle(tab).toStdString() + " at " + text(main->size()));
            orvtest::pictureWhenAsked(main.get(), "demo-page-" + QString::number(tab));
            const QStringList cut = orvtest::cutTexts(page->tabWidget()->currentWidget());
            EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
            const QStringList plots = orvtest::axisRectsCut(page->tabWidget()->currentWidget());
            EXPECT_TRUE(plots.isEmpty()) << orvtest::lines(plots);
            // Hidden maps are skipped, since their geometry says nothing about what is on screen.
            for (const Map* map : page->tabWidget()->currentWidget()->findChildren<Map*>()) {
                if (!map->isVisible())
                    continue;
                const QStringList misplaced = mapOverlaysOutOfPlace(map);
                EXPECT_TRUE(misplaced.isEmpty()) << orvtest::lines(misplaced);
            }
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

// Field QC > View data > MT01's folder: the layout window over the recording.
TEST_F(DemoPagesFit, FieldQcLayoutOfARecordingShowsItsTextsWhole) {
    // The queued answer is the folder returned to the file dialog that View data opens, here
    // MT01's recording.
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    ModalDriver driver(30000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  // The first size is taken once, so each pass shrinks from the dialog's opening
                  // size and never grows it. For example, a first size of 1300x800 becomes
                  // 1200x700 and then 1300x768.
                  const QSize first = w->size();
                  for (const QSize& screen : SCREENS) {
                      w->resize(first.boundedTo(screen));
                      QTest::qWait(300);
                      SCOPED_TRACE("Field QC at " + text(w->size()) + " (first " + text(first) + ")");
                      // The minimum size hint must fit the screen; otherwise the window could not
                      // be made small enough to stay whole on it.
                      EXPECT_LE(w->minimumSizeHint().width(), screen.width());
                      EXPECT_LE(w->minimumSizeHint().height(), screen.height());
                      orvtest::pictureWhenAsked(w, "demo-field-qc");
                      const QStringList cut = orvtest::cutTexts(w);
                      EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
                  }
                  // Closing the layout window ends the driver's last step, which driver.done()
                  // then confirms.
                  w->close();
              });
    // Evaluate starts the chain of dialogs the driver answers step by step.
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
