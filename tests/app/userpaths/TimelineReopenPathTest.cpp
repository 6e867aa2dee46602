// Path of a project's timeline: after the demo's import and again after the project is closed and
// opened anew, the library's timeline shows the recordings' bars and labels the hours between them.
#include "UserPathFixture.h"

#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QRegularExpression>
#include <QScrollBar>

namespace userpaths {
namespace {

class TimelineReopenPath : public UserPath {
protected:
    // What the timeline shows in its viewport: bars and hour labels, for a failure's message.
    struct InView {
        QStringList bars;
        QStringList hours;
        std::string describe(const Timeline& t) const {
            return "bars in view: " + bars.join(", ").toStdString() + "; hour labels: " +
                   hours.join(", ").toStdString() + "; scale " + std::to_string(t.horizontalScale()) + ", scroll " +
                   std::to_string(t.horizontalScrollBar()->value());
        }
    };

    static InView inView(Timeline& t) {
        QApplication::processEvents();
        InView seen;
        const QRect port = t.viewport()->rect();
        for (const QString& id : t.records().keys()) {
            TimelineItem* bar = t.bar(id);
            if (bar && bar->isVisible() && port.intersects(t.mapFromScene(bar->sceneBoundingRect()).boundingRect()))
                seen.bars << t.records().value(id).primaryText;
        }
        const QRegularExpression hour(QStringLiteral("^\\d\\d:00$"));
        for (QGraphicsItem* item : t.scene()->items()) {
            auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item);
            if (label && label->isVisible() && hour.match(label->text()).hasMatch() &&
                port.contains(t.mapFromScene(label->scenePos())))
                seen.hours << label->text();
        }
        seen.hours.sort();
        return seen;
    }
};

TEST_F(TimelineReopenPath, ReopenedProjectShowsItsRecordingsWithHourTicks) {
    const Project project = newProject("Survey T");
    QStringList folders;
    for (const std::string& folder : demo().recordings())
        folders << qs(folder);
    const int recordings = folders.size();
    ManageMainWindow* main = importIntoMainWindow(project, folders, recordings);
    ASSERT_NE(main, nullptr);
    main->resize(1200, 700);
    Timeline* timeline = main->activePrjWindow()->timeline();
    ASSERT_TRUE(waitUntil([&] { return timeline->records().size() == recordings; }));
    const InView imported = inView(*timeline);
    // The demo records between 16:00 and 21:00 of one day: all of it in view, hour by hour.
    EXPECT_EQ(imported.bars.size(), recordings) << imported.describe(*timeline);
    EXPECT_GE(imported.hours.size(), 3) << imported.describe(*timeline);

    ASSERT_TRUE(closePage(main, project));

    ProjectWindow* page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    main->show();
    main->resize(1200, 700);
    ASSERT_TRUE(waitUntil([&] { return page->recordingModel()->rowCount() == recordings; }, 10000));
    timeline = page->timeline();
    ASSERT_TRUE(waitUntil([&] { return timeline->records().size() == recordings; }));
    QTest::qWait(100);
    const InView reopened = inView(*timeline);
    EXPECT_EQ(reopened.bars.join(", "), imported.bars.join(", ")) << reopened.describe(*timeline);
    EXPECT_GE(reopened.hours.size(), 3) << reopened.describe(*timeline);
    EXPECT_TRUE(boxes.noneShown());
    delete main;
}

} // namespace
} // namespace userpaths
