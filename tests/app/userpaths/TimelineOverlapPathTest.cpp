// The library's and the processing wizard's timelines on a small screen, with the demo imported:
// the receivers' row labels, the bars with their names, the hour and date labels and the zoom
// buttons each stand on their own spot, at first and with any recording selected.
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/WidgetFit.h"

#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QRegularExpression>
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
    const QRegularExpression tick(QStringLiteral("^(\\d\\d:00|\\w{3} \\d\\d \\d{4}|\\d{4})$"));
    for (QGraphicsItem* item : t.scene()->items()) {
        const QString text = textOf(item);
        if (item->isVisible() && tick.match(text).hasMatch() && item->parentItem() &&
            !dynamic_cast<TimelineItem*>(item->parentItem()))
            ticks << Drawn{"time label '" + text + "'", onScreen(t, item)};
    }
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
// 1366x768 and a 1200x700 screen: its timeline, as shown and with each station picked on it.
TEST_F(TimelineOverlapPath, TheWizardsTimelineKeepsItsRowLabelsClearOfTheBars) {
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
            for (const QString& id : timeline->records().keys()) {
                clickWizardBar(wizard, id);
                EXPECT_EQ(overlapsIn(*timeline).join("\n").toStdString(), "")
                    << timeline->records().value(id).primaryText.toStdString() << " picked, " << at;
            }
        });
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
