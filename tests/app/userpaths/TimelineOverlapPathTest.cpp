// The library's and the processing wizard's timelines on a small screen, with the demo imported:
// the receivers' row labels, the bars with their names, the hour and date labels and the zoom
// buttons each stand on their own spot, at first and with any recording selected.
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

// Where an item is drawn in the view's viewport, and what it says.
struct Drawn {
    QString what;
    QRectF rect;
};

QRectF onScreen(const Timeline& t, const QGraphicsItem* item) {
    QRectF local = item->boundingRect();
    // A text item's box holds a blank margin around its text.
    if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
        const double margin = rich->document()->documentMargin();
        local.adjust(margin, margin, -margin, -margin);
    }
    return item->deviceTransform(t.viewportTransform()).mapRect(local);
}

QString textOf(const QGraphicsItem* item) {
    if (auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
        return simple->text();
    if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
        return rich->toPlainText();
    return {};
}

QString describe(const Drawn& d) {
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(d.what)
        .arg(d.rect.x())
        .arg(d.rect.y())
        .arg(d.rect.width())
        .arg(d.rect.height());
}

// The hour and date labels shown along the top.
QList<Drawn> timeLabelsIn(const Timeline& t) {
    QList<Drawn> ticks;
    const QRegularExpression tick(QStringLiteral("^(\\d\\d:00|\\w{3} \\d\\d \\d{4}|\\d{4})$"));
    for (QGraphicsItem* item : t.scene()->items()) {
        const QString text = textOf(item);
        if (item->isVisible() && tick.match(text).hasMatch() && item->parentItem() &&
            !dynamic_cast<TimelineItem*>(item->parentItem()))
            ticks << Drawn{"time label '" + text + "'", onScreen(t, item)};
    }
    return ticks;
}

// One line per thing drawn over another in the timeline's viewport, as the user sees it: a bar's
// colour inside a row label or its calibration icon; an hour or date label over a bar's name, a
// row label or a zoom button; a bar's name under a zoom button.
QStringList overlapsIn(Timeline& t) {
    QApplication::processEvents();
    const QImage seen = t.viewport()->grab().toImage();
    const QRectF port = t.viewport()->rect();
    QList<Drawn> rows, names, ticks, buttons;
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems()) {
            if (!textOf(label).isEmpty())
                rows << Drawn{"row label '" + textOf(label) + "'", onScreen(t, label)};
            else if (dynamic_cast<QGraphicsPixmapItem*>(label))
                rows << Drawn{"calibration icon", onScreen(t, label)};
        }
    QSet<QRgb> barColours;
    for (const QString& id : t.records().keys()) {
        TimelineItem* bar = t.bar(id);
        if (!bar || !bar->isVisible())
            continue;
        barColours << t.records().value(id).brush.color().rgb();
        for (QGraphicsItem* child : bar->childItems())
            names << Drawn{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)};
    }
    ticks << timeLabelsIn(t);
    for (QPushButton* b : {t.zoomInButton(), t.zoomOutButton(), t.fullViewButton()})
        buttons << Drawn{"button '" + b->toolTip() + "'", QRectF(b->geometry())};

    QStringList found;
    for (const Drawn& row : rows) {
        const QRect inside = row.rect.toAlignedRect().intersected(seen.rect());
        int coloured = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                coloured += barColours.contains(seen.pixel(x, y) | 0xff000000u);
        if (coloured > 0)
            found << describe(row) + QStringLiteral(" shows %1 pixels of a bar").arg(coloured);
    }
    const auto check = [&](const QList<Drawn>& a, const QList<Drawn>& b) {
        for (const Drawn& x : a)
            for (const Drawn& y : b) {
                const QRectF common = x.rect.intersected(y.rect).intersected(port);
                // A pixel's touch is not an overlap.
                if (common.width() > 1.0 && common.height() > 1.0)
                    found << describe(x) + " overlaps " + describe(y);
            }
    };
    check(ticks, names);
    check(ticks, rows);
    check(ticks, buttons);
    check(names, buttons);
    return found;
}

// The right edge of the row labels' column (labels and calibration icons) in the viewport.
double labelColumnRight(Timeline& t) {
    double right = 0.0;
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems())
            if (!textOf(label).isEmpty() || dynamic_cast<QGraphicsPixmapItem*>(label))
                right = std::max(right, onScreen(t, label).right());
    return right;
}

// One line per shown bar that does not lie whole between the row labels' column and the
// viewport's right edge.
QStringList barsNotClear(Timeline& t) {
    QApplication::processEvents();
    const double column = labelColumnRight(t);
    QStringList found;
    for (const QString& id : t.records().keys()) {
        TimelineItem* bar = t.bar(id);
        if (!bar || !bar->isVisible())
            continue;
        const Drawn drawn{"bar '" + t.records().value(id).primaryText + "'",
                          t.viewportTransform().mapRect(bar->sceneBoundingRect())};
        if (drawn.rect.left() < column || drawn.rect.right() > t.viewport()->width())
            found << describe(drawn) + QStringLiteral(", the row labels end at %1, the view at %2")
                                           .arg(column)
                                           .arg(t.viewport()->width());
    }
    return found;
}

// One line per bar's name that the viewport's right edge cuts.
QStringList namesCut(Timeline& t) {
    QApplication::processEvents();
    QStringList found;
    for (const QString& id : t.records().keys())
        if (TimelineItem* bar = t.bar(id); bar && bar->isVisible())
            for (QGraphicsItem* child : bar->childItems()) {
                const Drawn name{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)};
                if (name.rect.right() > t.viewport()->width())
                    found << describe(name) +
                                 QStringLiteral(", the view ends at %1").arg(t.viewport()->width());
            }
    return found;
}

// One line per hour or date label that a bar's name or a row label is drawn into, as the user
// sees it: where their boxes meet, the picture changes when that name is left out.
QStringList namesInTimeLabels(Timeline& t) {
    QApplication::processEvents();
    const QList<Drawn> ticks = timeLabelsIn(t);
    QList<QPair<Drawn, QGraphicsItem*>> names;
    for (const QString& id : t.records().keys())
        if (TimelineItem* bar = t.bar(id); bar && bar->isVisible())
            for (QGraphicsItem* child : bar->childItems())
                names << qMakePair(
                    Drawn{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)}, child);
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems())
            if (!textOf(label).isEmpty())
                names << qMakePair(Drawn{"row label '" + textOf(label) + "'", onScreen(t, label)}, label);
    QStringList found;
    const QRect port = t.viewport()->rect();
    for (const Drawn& time : ticks)
        for (const auto& name : names) {
            const QRect common = time.rect.intersected(name.first.rect).toAlignedRect().intersected(port);
            if (common.width() <= 1 || common.height() <= 1)
                continue;
            const QImage with = t.viewport()->grab().toImage();
            name.second->setVisible(false);
            QApplication::processEvents();
            const QImage without = t.viewport()->grab().toImage();
            name.second->setVisible(true);
            QApplication::processEvents();
            if (with.copy(common) != without.copy(common))
                found << describe(name.first) + " is drawn into " + describe(time);
        }
    return found;
}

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
