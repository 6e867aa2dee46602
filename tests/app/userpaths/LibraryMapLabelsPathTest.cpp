// The demo on the recording library's map, as a user reads it: every station's name beside its own
// marker and over no other marker, at a laptop's window sizes and maximised, with each recording
// selected in turn from the timeline (a selected marker is drawn larger).
// ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
#include "UserPathFixture.h"

#include "maps/RecLibraryMap.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtMapItem.h"
#include "recordings/Timeline.h"
#include "windows/ProjectWindow.h"

#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace userpaths {
namespace {

using LibraryMapLabelsPath = UserPath;

struct Drawn {
    const VtMapItem* item;
    QRectF rect; // viewport pixels, as painted
};

double gapBetween(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// Every marker the map draws (recordings and receiver icons), at the size it is drawn.
QVector<Drawn> drawnMarkers(const Map& map) {
    QVector<Drawn> out;
    const QTransform view = map.viewportTransform();
    for (QGraphicsItem* g : map.scene()->items()) {
        const auto* item = dynamic_cast<const VtMapItem*>(g);
        if (!item || !item->isVisible())
            continue;
        QRectF r;
        for (const VtGraphicItem* shape : item->shapes())
            r |= shape->deviceTransform(view).mapRect(shape->boundingRect());
        out.append({item, r});
    }
    return out;
}

// Every name the map paints inside its view.
QVector<Drawn> drawnLabels(const Map& map) {
    QVector<Drawn> out;
    const QTransform view = map.viewportTransform();
    const QRectF shown(map.viewport()->rect());
    for (const Drawn& m : drawnMarkers(map)) {
        const QGraphicsTextItem* label = m.item->label();
        if (!label->isVisible() || label->toPlainText().isEmpty())
            continue;
        const QRectF r = label->deviceTransform(view).mapRect(label->boundingRect());
        if (r.intersects(shown))
            out.append({m.item, r});
    }
    return out;
}

// Less than a pixel in common is rounding, not a cover.
bool covers(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.width() >= 1 && common.height() >= 1;
}

// Names that cover another marker or stand away from their own: one line each, empty when the
// map reads well. A marker drawn over another (at one spot, or grown when selected) takes the
// other's sides: a name touching it is beside its own. Where a crowded spot leaves a name no side
// free, it may stand on the name of a marker at its spot that is beside it: one row out, no more.
QStringList labelFaults(const Map& map) {
    QStringList faults;
    const QVector<Drawn> markers = drawnMarkers(map);
    const QVector<Drawn> labels = drawnLabels(map);
    const auto name = [](const VtMapItem* item) { return item->getProperties().label; };
    const auto box = [](const QRectF& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const auto spotOf = [&](const VtMapItem* item) {
        QRectF spot;
        for (const Drawn& m : markers)
            if (m.item == item)
                spot = m.rect;
        for (const Drawn& m : markers)
            if (m.item != item && covers(m.rect, spot))
                spot |= m.rect;
        return spot;
    };
    for (const Drawn& l : labels) {
        for (const Drawn& m : markers)
            if (m.item != l.item && covers(l.rect, m.rect))
                faults << name(l.item) + " label " + box(l.rect) + " covers the marker of " + name(m.item) +
                              " " + box(m.rect);
        const QRectF spot = spotOf(l.item);
        const bool onANeighbour = std::any_of(labels.begin(), labels.end(), [&](const Drawn& o) {
            return o.item != l.item && covers(spotOf(o.item), spot) &&
                   gapBetween(o.rect, spotOf(o.item)) <= 2.0 && gapBetween(l.rect, o.rect) <= 1.0;
        });
        const double gap = gapBetween(l.rect, spot);
        if (gap > 2.0 && !(onANeighbour && gap <= l.rect.height() + 2.0))
            faults << name(l.item) + " label " + box(l.rect) + " is " + QString::number(gap, 'f', 0) +
                          " px from its marker " + box(spot);
    }
    return faults;
}

TEST_F(LibraryMapLabelsPath, NamesStayBesideTheirMarkersAndOffOthersAtEverySizeAndSelection) {
    const Project project = newProject("Labels");
    QStringList folders;
    for (const std::string& folder : demo().recordings())
        folders << qs(folder);
    const int rows = int(demo().recordings().size());
    std::unique_ptr<ManageMainWindow> main(importIntoMainWindow(project, folders, rows));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    RecLibraryMap* map = page->libraryMap();
    ASSERT_TRUE(waitUntil([&] { return map->getMapItems().size() == rows; }));
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");

    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(20);
        }
    };
    const auto check = [&](const QString& when) {
        settle();
        if (!shots.isEmpty())
            map->grab().save(shots + "/library-map-" + when + ".png");
        const QStringList faults = labelFaults(*map);
        EXPECT_TRUE(faults.isEmpty()) << when.toStdString() << ":\n" << faults.join("\n").toStdString();
    };

    const QSize sizes[] = {{1200, 700}, {1366, 768}, {1920, 1080}}; // the last: maximised on a desktop
    for (const QSize& size : sizes) {
        main->resize(size);
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        check(at);
        // Each recording in turn, as the arrow keys walk the timeline.
        page->timeline()->clearSelection();
        for (const QString& id : page->timeline()->records().keys()) {
            QTest::keyClick(page->timeline(), Qt::Key_Right);
            ASSERT_EQ(map->getIdOfSelectedItem(), id);
            check(at + "-" + map->getMapItems().value(id).first()->getProperties().label);
        }
    }

    // A rubber band drawn around one marker selects it on the map itself.
    QPushButton* band = nullptr;
    for (QPushButton* b : map->findChildren<QPushButton*>())
        if (b->toolTip() == "Rubberband Selection")
            band = b;
    ASSERT_NE(band, nullptr);
    band->click();
    const VtMapItem* cs01 = map->getMapItems().value(QDir(qs(demo().csamt)).dirName()).value(0);
    ASSERT_NE(cs01, nullptr);
    const QPoint centre = map->mapFromScene(cs01->getCenterPos());
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, map->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(map->viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, centre - QPoint(16, 16), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, centre + QPoint(16, 16), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cs01->isSelected(); }));
    mouse(QEvent::MouseButtonRelease, centre + QPoint(16, 16), Qt::LeftButton, Qt::NoButton);
    check("1920x1080-banded-CS01");
}

} // namespace
} // namespace userpaths
