// The demo imported as the user imports it: on every page's map, with a site or recording chosen
// and the mouse moved over the map, the coordinate read-out stands whole inside the map and covers
// none of the map's other texts (the projection's name, the scale, the grid's values and titles,
// the attribution), its scale bar or its controls, at a laptop's window sizes.
// ORV_SCREENSHOT_DIR: where a person looking at the maps wants the pictures.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "maps/Map.h"
#include "maps/VtMapGrid.h"
#include "maps/VtMapItem.h"
#include "recordings/Timeline.h"
#include "windows/ProjectWindow.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QMouseEvent>

namespace userpaths {
namespace {

using MapReadoutPath = UserPath;

QRectF onScreen(const Map& map, const QGraphicsItem* item) {
    return item->deviceTransform(map.viewportTransform()).mapRect(item->boundingRect());
}

bool belongsToMarker(const QGraphicsItem* item) {
    for (const QGraphicsItem* up = item; up; up = up->parentItem())
        if (dynamic_cast<const VtMapItem*>(up))
            return true;
    return false;
}

// What the read-out covers of the map's own texts and controls, one line each.
QStringList readoutFaults(Map& map) {
    QStringList faults;
    const QString text = map.cursorText();
    if (text.isEmpty())
        return {"no read-out after the mouse moved over the map"};
    const QGraphicsTextItem* readout = nullptr;
    for (const QGraphicsItem* item : map.scene()->items())
        if (const auto* t = dynamic_cast<const QGraphicsTextItem*>(item))
            if (t->isVisible() && t->toPlainText() == text)
                readout = t;
    if (!readout)
        return {"the read-out \"" + text + "\" is not drawn"};
    // The text's own extent, without the item's margin.
    const QRectF inked = onScreen(map, readout).adjusted(4, 4, -4, -4);
    const QRectF view(QPointF(0, 0), QSizeF(map.viewport()->size()));
    if (!view.contains(inked))
        faults << QStringLiteral("\"%1\" is cut by the map's edge").arg(text);

    QVector<QPair<QString, QRectF>> others;
    for (const QGraphicsItem* item : map.scene()->items()) {
        if (item == readout || !item->isVisible() || belongsToMarker(item))
            continue;
        if (const auto* t = dynamic_cast<const QGraphicsTextItem*>(item)) {
            if (!t->toPlainText().trimmed().isEmpty())
                others.append({t->toPlainText(), onScreen(map, t).adjusted(3, 3, -3, -3)});
        } else if (const auto* s = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) {
            others.append({s->text(), onScreen(map, s)});
        }
    }
    if (const QGraphicsPixmapItem* bar = map.getGrid()->horizontalScaleBar(); bar && bar->isVisible())
        others.append({"the scale bar", onScreen(map, bar)});
    for (const QWidget* control : map.viewport()->findChildren<QWidget*>())
        if (control->isVisible())
            others.append({control->metaObject()->className(), QRectF(control->geometry())});
    for (const auto& [name, rect] : others)
        if (rect.intersects(inked))
            faults << QStringLiteral("\"%1\" covers %2").arg(text, name);
    return faults;
}

TEST_F(MapReadoutPath, TheReadoutCoversNothingElseOnAnyPagesMap) {
    std::unique_ptr<ManageMainWindow> main(importDemoIntoMainWindow(newProject("Read-out")));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");

    const struct {
        const char* name;
        ProjectWindow::ProjectTabTypes tab;
        bool markers; // the demo's MT site is processed by the user later, so its map is empty
    } pages[] = {{"library", ProjectWindow::RecordingLibraryTab, true},
                 {"MT", ProjectWindow::ProcessedMTTab, false},
                 {"CSAMT", ProjectWindow::ProcessedCSAMTTab, true},
                 {"TDEM", ProjectWindow::ProcessedTDEMTab, true}};
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        for (const auto& p : pages) {
            page->setCurrentTab(p.tab);
            QTest::qWait(300);
            Map* map = nullptr;
            for (Map* m : page->findChildren<Map*>())
                if (m->isVisible())
                    map = m;
            const QString at = QStringLiteral("%1-%2x%3").arg(p.name).arg(size.width()).arg(size.height());
            SCOPED_TRACE(at.toStdString());
            ASSERT_NE(map, nullptr);
            if (p.markers)
                ASSERT_TRUE(waitUntil([&] { return !map->getMapItems().isEmpty(); }, 30000));
            // The processed pages open with a site chosen; in the library the user picks a recording.
            if (p.tab == ProjectWindow::RecordingLibraryTab && map->getIdOfSelectedItem().isEmpty()) {
                const QString first = page->timeline()->records().firstKey();
                clickBar(page, first);
                ASSERT_TRUE(waitUntil([&] { return map->getIdOfSelectedItem() == first; }));
            }
            QWidget* view = map->viewport();
            const int w = view->width(), h = view->height();
            // Across the map, and to its far corners where the values are longest.
            for (const QPoint& point : {QPoint(w / 2, h / 2), QPoint(60, 60), QPoint(w - 60, h - 60),
                                      QPoint(w / 3, 60), QPoint(60, h - 60)}) {
                if (view->childAt(point))
                    continue; // a control of the map's own
                // As the window system delivers a move with no button held.
                QMouseEvent move(QEvent::MouseMove, point, view->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(view, &move);
                QTest::qWait(50);
                for (const QString& fault : readoutFaults(*map))
                    ADD_FAILURE() << fault.toStdString() << " (mouse at " << point.x() << "," << point.y() << " of "
                                  << w << "x" << h << ")";
            }
            if (!shots.isEmpty())
                map->grab().save(shots + "/readout-" + at + ".png");
        }
    }
}

} // namespace
} // namespace userpaths
