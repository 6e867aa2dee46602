// The timeline's Full View in the library and in the processing wizard, on recordings that span
// most of the axis (a station and its remote over one night; one recording alone) and on the
// demo: one scale every time at one width, the bars across most of the view, names and time
// labels whole, also after a selection, a reopened project and a second opening of the wizard.
// And a reopened timeline keeps where the user moved it when it is resized.
#include "TimelineChecks.h"
#include "TimelineClick.h"
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "support/SyntheticRecording.h"
#include "support/WidgetFit.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <functional>

namespace userpaths {
namespace {

// 2024-06-12 19:00 UTC; the remote starts with the station and both record through the night.
constexpr uint32_t NightStart = 1718218800u;
constexpr uint32_t NightSeconds = 12 * 3600;
// 2024-06-20 00:30 UTC, for 23 hours.
constexpr uint32_t DayStart = 1718843400u;
constexpr uint32_t DaySeconds = 23 * 3600;

struct Rec {
    const char* serial;
    const char* station;
    uint32_t start;
    uint32_t seconds;
};

class TimelineFullViewPath : public UserPath {
protected:
    // Recordings as a receiver's card holds them; their data is short, their metadata gives the
    // whole span recorded.
    QStringList write(const QString& card, const QList<Rec>& recs) {
        QDir().mkpath(home(card));
        QStringList folders;
        for (const Rec& r : recs) {
            orvtest::SyntheticRecording rec(home(card).toStdString());
            rec.instrumentId = r.serial;
            rec.stationName = r.station;
            rec.start = r.start;
            rec.durationSeconds = 60;
            rec.stop = r.start + r.seconds;
            rec.addStandardMTChannels();
            folders << qs(rec.write());
        }
        return folders;
    }

    // The room right of the row labels' column, where the bars stand.
    static double room(Timeline& t) { return t.viewport()->width() - labelColumnRight(t); }

    // Full View clicked twice: one scale, the bars across most of the room, names whole.
    static double fullViewTwice(Timeline& t, const std::string& at) {
        t.fullViewButton()->click();
        QTest::qWait(50);
        const double first = t.horizontalScale();
        t.fullViewButton()->click();
        QTest::qWait(50);
        EXPECT_DOUBLE_EQ(t.horizontalScale(), first) << at;
        EXPECT_GT(barsSpan(t), room(t) / 2) << "at Full View, " << at;
        EXPECT_EQ(namesNotWhole(t).join("\n").toStdString(), "") << "at Full View, " << at;
        return first;
    }
};

// In the library at both laptop sizes and in the wizard at the sizes it opens with: Full View gives
// one scale, fills the view with the bars, and picking a recording does not shrink them.
TEST_F(TimelineFullViewPath, FullViewFillsTheViewWithTheRecordingsOnce) {
    const struct {
        const char* name;
        QList<Rec> recs;
    } projects[] = {
        {"Night pair", {{"10150", "NT01", NightStart, NightSeconds}, {"10151", "NR01", NightStart, NightSeconds}}},
        {"One alone", {{"10152", "AL01", DayStart, DaySeconds}}},
    };
    for (const auto& p : projects) {
        SCOPED_TRACE(p.name);
        const QStringList folders = write(QString("card-") + p.name, p.recs);
        const Project project = newProject(p.name);
        std::unique_ptr<ManageMainWindow> main(importIntoMainWindow(project, folders, folders.size()));
        ASSERT_NE(main, nullptr);
        ProjectWindow* page = main->activePrjWindow();
        Timeline* timeline = page->timeline();
        ASSERT_TRUE(waitUntil([&] { return timeline->records().size() == folders.size(); }));
        const QString first = timeline->records().firstKey();
        for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
            main->resize(size);
            QTest::qWait(300);
            const std::string at = "library " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            fullViewTwice(*timeline, at);
            orvtest::pictureWhenAsked(main.get(), QString("fullview-library-%1").arg(p.name));
            clickBar(page, first);
            EXPECT_GT(barsSpan(*timeline), room(*timeline) / 2) << "picked, " << at;
            EXPECT_EQ(namesNotWhole(*timeline).join("\n").toStdString(), "") << "picked, " << at;
        }
        // The sizes the wizard opens with on a 1366x768 and a 1200x700 screen.
        for (const QSize& size : {QSize(1008, 720), QSize(1008, 652)}) {
            const int opening = size.height() == 720 ? 1 : 2;
            inWizard(*page, first, size, [&](DialogProcessSetupWizard& wizard) {
                auto* t = wizard.findChild<Timeline*>("timeline");
                ASSERT_NE(t, nullptr);
                const std::string at = "wizard opening " + std::to_string(opening);
                // As it opens, a scale stored by an earlier opening included.
                EXPECT_GT(barsSpan(*t), room(*t) / 2) << "as opened, " << at;
                fullViewTwice(*t, at);
                orvtest::pictureWhenAsked(&wizard, QString("fullview-wizard-%1").arg(p.name));
                for (const QString& id : t->records().keys()) {
                    clickWizardBar(wizard, id);
                    EXPECT_GT(barsSpan(*t), room(*t) / 2) << id.toStdString() << " picked, " << at;
                }
            });
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The demo in the wizard opened twice at its own size, and in the library after the project is
// closed and opened again: every bar clear of the row labels, every name whole, and no time label
// cut by the view's edges or standing over the row labels.
TEST_F(TimelineFullViewPath, TheDemoReopenedShowsItsBarsNamesAndHoursWhole) {
    const Project project = newProject("Demo reopened");
    ManageMainWindow* main = importDemoIntoMainWindow(project);
    ASSERT_NE(main, nullptr);
    main->resize(1200, 700);
    QTest::qWait(300);
    ProjectWindow* page = main->activePrjWindow();
    const QString local = QDir(qs(demo().mtLocal)).dirName();
    for (const QSize& size : {QSize(1008, 720), QSize(1008, 652)}) {
        const int opening = size.height() == 720 ? 1 : 2;
        inWizard(*page, local, size, [&](DialogProcessSetupWizard& wizard) {
            auto* t = wizard.findChild<Timeline*>("timeline");
            ASSERT_NE(t, nullptr);
            const std::string at = "wizard opening " + std::to_string(opening);
            orvtest::pictureWhenAsked(&wizard, QString("demo-wizard-%1").arg(opening));
            EXPECT_EQ(barsNotClear(*t).join("\n").toStdString(), "") << at;
            EXPECT_EQ(namesNotWhole(*t).join("\n").toStdString(), "") << at;
            EXPECT_EQ(timeLabelsCut(*t).join("\n").toStdString(), "") << at;
        });
    }

    ASSERT_TRUE(closePage(main, project));
    page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    main->show();
    const int recordings = int(demo().recordings().size());
    ASSERT_TRUE(waitUntil([&] { return page->timeline()->records().size() == recordings; }, 10000));
    Timeline* timeline = page->timeline();
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(300);
        const std::string at = "reopened, " + std::to_string(size.width()) + "x" + std::to_string(size.height());
        orvtest::pictureWhenAsked(main, "demo-reopened");
        EXPECT_EQ(barsNotClear(*timeline).join("\n").toStdString(), "") << at;
        EXPECT_EQ(namesNotWhole(*timeline).join("\n").toStdString(), "") << at;
        EXPECT_EQ(timeLabelsCut(*timeline).join("\n").toStdString(), "") << at;
        // Zoomed in to the hours, scrolled across the day: the hour labels stay whole.
        for (int i = 0; i < 6; ++i)
            timeline->zoomInButton()->click();
        QScrollBar* across = timeline->horizontalScrollBar();
        for (int value = across->minimum(); value <= across->maximum(); value += 37) {
            across->setValue(value);
            EXPECT_EQ(timeLabelsCut(*timeline).join("\n").toStdString(), "") << "scrolled to " << value << ", "
                                                                              << at;
        }
        timeline->fullViewButton()->click();
    }
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

// Where a part of the scroll bar is drawn.
QRect partOf(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The project closed zoomed in and opened again at 1200x700, the view moved by one of the user's
// means, the window resized: the scene under the view's left edge stays where the user moved it.
TEST_F(TimelineFullViewPath, AReopenedTimelineKeepsWhereTheUserMovedItOnResize) {
    const Project project = newProject("Moved view");
    ManageMainWindow* main = importDemoIntoMainWindow(project);
    ASSERT_NE(main, nullptr);
    main->resize(1200, 700);
    QTest::qWait(300);
    const int recordings = int(demo().recordings().size());
    const struct {
        const char* means;
        std::function<void(ProjectWindow*, Timeline*)> move;
    } means[] = {
        {"the scroll bar's right arrow",
         [](ProjectWindow*, Timeline* t) {
             QScrollBar* bar = t->horizontalScrollBar();
             for (int i = 0; i < 5; ++i)
                 QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                   partOf(bar, QStyle::SC_ScrollBarAddLine).center());
         }},
        {"the scroll bar's slider dragged",
         [](ProjectWindow*, Timeline* t) {
             QScrollBar* bar = t->horizontalScrollBar();
             const QPoint handle = partOf(bar, QStyle::SC_ScrollBarSlider).center();
             drag(bar, handle, handle + QPoint(40, 0));
         }},
        {"the right arrow key",
         [](ProjectWindow*, Timeline* t) {
             t->setFocus();
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(t, Qt::Key_Right);
         }},
        {"the view dragged by hand",
         [](ProjectWindow*, Timeline* t) {
             const QPoint at(t->viewport()->width() / 2, t->viewport()->height() - 4);
             drag(t->viewport(), at, at - QPoint(120, 0));
         }},
        {"a bar picked with a click where it shows at the view's edge",
         [](ProjectWindow*, Timeline* t) {
             const QRectF port(labelColumnRight(*t), 0, t->viewport()->width() - labelColumnRight(*t),
                               t->viewport()->height());
             for (const QString& id : t->records().keys()) {
                 const QRectF at = t->viewportTransform().mapRect(t->bar(id)->sceneBoundingRect());
                 const QRectF shown = at.intersected(port);
                 if (shown.width() > 4 && shown.width() < at.width() - 4) {
                     QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, shown.center().toPoint());
                     QTest::qWait(200);
                     ASSERT_EQ(t->getSelectedItemsByID(), QStringList{id});
                     return;
                 }
             }
             FAIL() << "no bar shows in part";
         }},
    };
    for (const auto& m : means) {
        SCOPED_TRACE(m.means);
        // Closed zoomed in: the bars reach past the view's edges when the project opens again.
        for (int i = 0; i < 6; ++i)
            main->activePrjWindow()->timeline()->zoomInButton()->click();
        ASSERT_TRUE(closePage(main, project));
        ProjectWindow* page = reopen(main, project);
        ASSERT_NE(page, nullptr);
        main->show();
        main->resize(1200, 700);
        ASSERT_TRUE(waitUntil([&] { return page->timeline()->records().size() == recordings; }, 10000));
        Timeline* t = page->timeline();
        QTest::qWait(300);
        const double placed = t->mapToScene(QPoint(0, 0)).x();
        m.move(page, t);
        const double moved = t->mapToScene(QPoint(0, 0)).x();
        ASSERT_NE(moved, placed) << "the view did not move";
        for (const QSize& size : {QSize(1366, 768), QSize(1280, 720)}) {
            main->resize(size);
            QTest::qWait(200);
            EXPECT_NEAR(t->mapToScene(QPoint(0, 0)).x(), moved, 2.0 / t->horizontalScale())
                << "resized to " << size.width() << "x" << size.height();
        }
    }
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

} // namespace
} // namespace userpaths
