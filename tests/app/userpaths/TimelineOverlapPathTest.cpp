// The library's and the processing wizard's timelines on a small screen, with the demo imported:
// the receivers' row labels, the bars with their names, the hour and date labels and the zoom
// buttons each stand on their own spot, at first and with any recording selected.
#include "TimelineChecks.h"
#include "TimelineClick.h"
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/SyntheticRecording.h"
#include "support/WidgetFit.h"

#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>

namespace userpaths {
namespace {

using TimelineOverlapPath = UserPath;

TEST_F(TimelineOverlapPath, TheDemosRowLabelsBarsHoursAndButtonsStandApart) {
    const Project project = newProject("Survey timeline");
    QStringList folders;
    for (const std::string& folder : demo().recordings())
        folders << qs(folder);
    std::unique_ptr<ManageMainWindow> main(importIntoMainWindow(project, folders, folders.size()));
    ASSERT_NE(main, nullptr);
    main->showNormal();
    ProjectWindow* page = main->activePrjWindow();
    Timeline* timeline = page->timeline();
    ASSERT_TRUE(waitUntil([&] { return timeline->records().size() == folders.size(); }));
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(300);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        orvtest::pictureWhenAsked(main.get(), "timeline");
        EXPECT_EQ(overlapsIn(*timeline).join("\n").toStdString(), "") << "at first, " << at;
        for (int zoom = 0; zoom < 12; zoom += 4) {
            for (int i = 0; i < zoom; ++i)
                timeline->zoomInButton()->click();
            for (const QString& id : timeline->records().keys()) {
                timeline->setItemSelected(id, true);
                QTest::qWait(50);
                const QString name = timeline->records().value(id).primaryText;
                orvtest::pictureWhenAsked(main.get(), QString("timeline-%1-%2").arg(zoom).arg(name));
                EXPECT_EQ(overlapsIn(*timeline).join("\n").toStdString(), "")
                    << name.toStdString() << " selected, " << zoom << " zoom steps, " << at;
            }
            timeline->fullViewButton()->click();
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The wizard opened from the library on the demo's local station, at the sizes it opens with on a
// 1366x768 and a 1200x700 screen: its timeline, as shown and with each station picked on it; every
// station's bar clear of the row labels as opened and at Full View; made low by the user and
// scrolled down through its rows, its time labels clear of the stations' names.
TEST_F(TimelineOverlapPath, TheWizardsTimelineKeepsItsBarsAndLabelsApart) {
    const Project project = newProject("Wizard timeline");
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    for (const QSize& size : {QSize(1008, 720), QSize(1008, 652)}) {
        inWizard(*page, QDir(qs(demo().mtLocal)).dirName(), size, [&](DialogProcessSetupWizard& wizard) {
            auto* timeline = wizard.findChild<Timeline*>("timeline");
            ASSERT_NE(timeline, nullptr);
            const std::string at = std::to_string(size.height());
            orvtest::pictureWhenAsked(&wizard, "wizard-timeline");
            EXPECT_EQ(overlapsIn(*timeline).join("\n").toStdString(), "") << "as opened, " << at;
            EXPECT_EQ(barsNotClear(*timeline).join("\n").toStdString(), "") << "as opened, " << at;
            EXPECT_EQ(namesCut(*timeline).join("\n").toStdString(), "") << "as opened, " << at;
            for (const QString& id : timeline->records().keys()) {
                clickWizardBar(wizard, id);
                EXPECT_EQ(overlapsIn(*timeline).join("\n").toStdString(), "")
                    << timeline->records().value(id).primaryText.toStdString() << " picked, " << at;
            }
            timeline->fullViewButton()->click();
            EXPECT_EQ(barsNotClear(*timeline).join("\n").toStdString(), "") << "at Full View, " << at;
            EXPECT_EQ(namesCut(*timeline).join("\n").toStdString(), "") << "at Full View, " << at;
            // The station being processed picked where Full View shows it, as the wizard itself
            // picks it when it opens: the other stations' bars stay in sight.
            const QString local = QDir(qs(demo().mtLocal)).dirName();
            QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                              timeline->mapFromScene(timeline->bar(local)->sceneBoundingRect().center()));
            QTest::qWait(200);
            ASSERT_EQ(timeline->getSelectedItemsByID(), QStringList{local});
            EXPECT_EQ(barsNotClear(*timeline).join("\n").toStdString(), "")
                << "at Full View, MT01 picked, " << at;

            // The user makes the timeline low to see more of the map.
            const int lower = timeline->height() / 2;
            dragDivider(wizard.findChild<QSplitter*>("splitter"), -lower);
            QScrollBar* down = timeline->verticalScrollBar();
            ASSERT_GT(down->maximum(), 0) << "the wizard's timeline shows all its rows at " << at;
            for (int value = 0; value <= down->maximum(); value += 3) {
                down->setValue(value);
                EXPECT_EQ(namesInTimeLabels(*timeline).join("\n").toStdString(), "")
                    << "scrolled by " << value << ", " << at;
            }
            orvtest::pictureWhenAsked(&wizard, "wizard-timeline-scrolled");
            // Back as it was, so the next opening starts from the wizard's own split.
            dragDivider(wizard.findChild<QSplitter*>("splitter"), lower);
        });
    }
    EXPECT_TRUE(boxes.noneShown());
}

// Two receivers' recordings, the first starting half a minute after midnight, at the left end of
// the timeline's axis: at Full View and whenever a bar is picked with the arrow keys, every bar
// lies clear of the row labels.
TEST_F(TimelineOverlapPath, AtFullViewABarAtTheAxisStartLiesRightOfTheRowLabels) {
    const QString card = home("card");
    QDir().mkpath(card);
    QStringList folders;
    // 2024-06-12 00:00:30 and 00:20:00 UTC.
    for (const auto& [serial, start] : {std::pair<const char*, uint32_t>{"10260", 1718150430u},
                                        std::pair<const char*, uint32_t>{"10261", 1718151600u}}) {
        orvtest::SyntheticRecording rec(card.toStdString());
        rec.instrumentId = serial;
        rec.start = start;
        rec.durationSeconds = 60;
        rec.addStandardMTChannels();
        folders << qs(rec.write());
    }
    const Project project = newProject("Midnight timeline");
    std::unique_ptr<ManageMainWindow> main(importIntoMainWindow(project, folders, folders.size()));
    ASSERT_NE(main, nullptr);
    main->showNormal();
    Timeline* timeline = main->activePrjWindow()->timeline();
    ASSERT_TRUE(waitUntil([&] { return timeline->records().size() == folders.size(); }));
    const TimelineItemProperties first = timeline->records().first();
    ASSERT_LE(timeline->axis().start.secsTo(first.startTime), 60) << "the first bar does not start the axis";
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(300);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        timeline->fullViewButton()->click();
        orvtest::pictureWhenAsked(main.get(), "timeline-midnight");
        EXPECT_EQ(barsNotClear(*timeline).join("\n").toStdString(), "") << "at Full View, " << at;
        for (int i = 0; i < 8; ++i)
            timeline->zoomInButton()->click();
        timeline->setFocus();
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
            QTest::keyClick(timeline, key);
            QTest::qWait(50);
            ASSERT_EQ(timeline->getSelectedItemsByID().size(), 1);
            const QString picked = timeline->getSelectedItemsByID().first();
            const QRectF bar =
                timeline->viewportTransform().mapRect(timeline->bar(picked)->sceneBoundingRect());
            EXPECT_GE(bar.left(), labelColumnRight(*timeline))
                << picked.toStdString() << " picked, zoomed in, " << at;
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The library's timeline made low by a drag of the divider and scrolled down through its rows:
// the time labels keep clear of the receivers' labels and the bars' names.
TEST_F(TimelineOverlapPath, TheLibrarysTimeLabelsStayClearOfNamesScrolledDown) {
    const Project project = newProject("Library scrolled");
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(project));
    ASSERT_NE(main, nullptr);
    main->showNormal();
    ProjectWindow* page = main->activePrjWindow();
    Timeline* timeline = page->timeline();
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(300);
        clickBar(page, QDir(qs(demo().mtLocal)).dirName());
        dragDivider(page->timelineSplitter(), -(timeline->height() / 2));
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        QScrollBar* down = timeline->verticalScrollBar();
        ASSERT_GT(down->maximum(), 0) << "the timeline shows all its rows at " << at;
        for (int value = 0; value <= down->maximum(); value += 3) {
            down->setValue(value);
            EXPECT_EQ(namesInTimeLabels(*timeline).join("\n").toStdString(), "")
                << "scrolled by " << value << ", " << at;
        }
        orvtest::pictureWhenAsked(main.get(), "timeline-scrolled");
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
