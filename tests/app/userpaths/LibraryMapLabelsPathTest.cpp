// The demo on the recording library's map, as a user reads it: every station's name beside its own
// marker and over no other marker, at a laptop's window sizes and maximised, with each recording
// selected in turn from the timeline (a selected marker is drawn larger).
// ORV_SCREENSHOT_DIR: where a person looking at the map wants the pictures.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "support/MapLabelChecks.h"

#include "maps/RecLibraryMap.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtMapItem.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "windows/ProjectWindow.h"

#include <QGraphicsTextItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace userpaths {
namespace {

class LibraryMapLabelsPath : public UserPath {
protected:
    // A main window on a new project with the demo imported, its library map holding every
    // recording; null (and a failure) otherwise.
    ManageMainWindow* demoLibrary(const QString& name) { return demoLibrary(newProject(name)); }
    ManageMainWindow* demoLibrary(const Project& project) {
        QStringList folders;
        for (const std::string& folder : demo().recordings())
            folders << qs(folder);
        ManageMainWindow* main = importIntoMainWindow(project, folders, rows());
        if (main && !mapFull(*main->activePrjWindow())) {
            delete main;
            return nullptr;
        }
        return main;
    }
    int rows() const { return int(demo().recordings().size()); }
    // Whether the page's library map holds every recording (a failure otherwise).
    bool mapFull(ProjectWindow& page) const {
        if (waitUntil([&] { return page.libraryMap()->getMapItems().size() == rows(); }))
            return true;
        ADD_FAILURE() << "the map lacks recordings";
        return false;
    }
};

using Drawn = orvtest::PaintedMarker;

double gapBetween(const QRectF& a, const QRectF& b) {
    return orvtest::screenGap(a, b);
}

// Every marker the map draws (recordings and receiver icons), at the size it is drawn.
QVector<Drawn> drawnMarkers(const Map& map) {
    return orvtest::paintedMarkers(map);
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

// Each recording selected in turn, as the arrow keys walk the timeline: `selected` called with
// the name of each once its marker is selected on the map.
void walkTheTimeline(ProjectWindow& page, const std::function<void(const QString&)>& selected) {
    const Map* map = page.libraryMap();
    for (const QString& id : page.timeline()->records().keys()) {
        QTest::keyClick(page.timeline(), Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return map->getIdOfSelectedItem() == id; })) << id.toStdString();
        selected(map->getMapItems().value(id).first()->getProperties().label);
    }
}

// Less than a pixel in common is rounding, not a cover.
bool covers(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.width() >= 1 && common.height() >= 1;
}

// Names that cover another marker or stand away from their own: one line each, empty when the
// map reads well. Markers drawn at one place (each one's centre on the other) share their sides:
// a name touching them is beside its own. A selected marker grown over a neighbour does not: a
// name beside it reads as the selected station's. Where a crowded spot leaves a name no side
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
        const QRectF own = spot;
        for (const Drawn& m : markers)
            if (m.item != item && m.rect.contains(own.center()) && own.contains(m.rect.center()))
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
    std::unique_ptr<ManageMainWindow> main(demoLibrary("Labels"));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    RecLibraryMap* map = page->libraryMap();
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
        page->timeline()->clearSelection();
        walkTheTimeline(*page, [&](const QString& name) { check(at + "-" + name); });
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

// Each name read as the name of the marker nearest it, and inside the map's frame: the demo
// reopened, at a laptop's window sizes, with nothing and each recording selected, fitted and
// zoomed out with the wheel.
TEST_F(LibraryMapLabelsPath, EachNameStandsNearestItsOwnMarkerAfterAReopenAndZoomedOut) {
    const Project project = newProject("Nearest");
    ManageMainWindow* opened = demoLibrary(project);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(closePage(opened, project));
    ProjectWindow* page = reopen(opened, project);
    std::unique_ptr<ManageMainWindow> main(opened);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(mapFull(*page));
    RecLibraryMap* map = page->libraryMap();
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");

    const auto check = [&](const QString& when) {
        QTest::qWait(300); // the names are placed again once the view rests
        if (!shots.isEmpty())
            map->grab().save(shots + "/library-map-reopened-" + when + ".png");
        const QStringList faults = labelFaults(*map) + orvtest::mapNameFaults(*map);
        EXPECT_TRUE(faults.isEmpty()) << when.toStdString() << ":\n" << faults.join("\n").toStdString();
    };
    // Nothing selected, then each recording in turn, as the arrow keys walk the timeline.
    const auto everySelection = [&](const QString& when) {
        page->timeline()->clearSelection();
        map->clearItemSelection();
        check(when);
        walkTheTimeline(*page, [&](const QString& name) { check(when + "-" + name); });
    };
    QPushButton* fullView = nullptr;
    for (QPushButton* b : map->findChildren<QPushButton*>())
        if (b->toolTip() == "Full View")
            fullView = b;
    ASSERT_NE(fullView, nullptr);

    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(100);
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        fullView->click();
        everySelection(at);
        // The wheel turned back over the middle of the map, a few notches at a time.
        page->timeline()->clearSelection();
        map->clearItemSelection();
        int out = 0;
        for (int notches : {3, 3, 4}) {
            out += notches;
            const QPoint middle = map->viewport()->rect().center();
            for (int n = 0; n < notches; ++n) {
                QWheelEvent wheel(middle, map->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(map->viewport(), &wheel);
            }
            check(at + QStringLiteral("-out%1").arg(out));
        }
        everySelection(at + "-out");
    }
}

// MT01 and PNT1 stand side by side, a few kilometres from TD01 and its transmitter TX02. Selected,
// either grows over its neighbours on the map: the names of the markers it covers stay beside
// their own markers or give way while the selection lasts, chosen from the timeline or the map.
TEST_F(LibraryMapLabelsPath, ASelectedStationDrawsNoOtherNameBesideIt) {
    std::unique_ptr<ManageMainWindow> main(demoLibrary("Selected"));
    ASSERT_TRUE(main);
    ProjectWindow* page = main->activePrjWindow();
    RecLibraryMap* map = page->libraryMap();
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    const QString mt01 = QDir(qs(demo().mtLocal)).dirName();
    const QString pnt1 = QDir(qs(demo().pnt)).dirName();
    const QString tx02 = QDir(qs(demo().tdemTx)).dirName();

    const auto check = [&](const QString& id, const QString& when) {
        ASSERT_TRUE(waitUntil([&] { return map->getIdOfSelectedItem() == id; })) << when.toStdString();
        QTest::qWait(100); // the names are placed once the selection's events are handled
        if (!shots.isEmpty())
            map->grab().save(shots + "/library-map-selected-" + when + ".png");
        const QStringList faults = labelFaults(*map);
        EXPECT_TRUE(faults.isEmpty()) << when.toStdString() << ":\n" << faults.join("\n").toStdString();
    };
    // A click on the marker; where markers overlap, the map asks which one is meant.
    const auto clickMarker = [&](const QString& id) {
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->data().toString() == id) {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                    return;
                }
            menu->close();
        });
        answer.start();
        const VtMapItem* item = map->getMapItems().value(id).value(0);
        ASSERT_NE(item, nullptr);
        const QPoint at = map->mapFromScene(item->getCenterPos());
        QTest::mouseMove(map->viewport(), at);
        QTest::qWait(50);
        QTest::mouseClick(map->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The pointer leaves the map, as it does on the way to the timeline: a marker under it
        // is drawn larger.
        QTest::mouseMove(page->timeline()->viewport(), QPoint(5, 5));
    };

    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(100);
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Each selection another station than the one before.
        clickBar(page, mt01);
        check(mt01, at + "-timeline-MT01");
        clickMarker(pnt1);
        check(pnt1, at + "-map-PNT1");
        clickBar(page, pnt1);
        check(pnt1, at + "-timeline-PNT1");
        clickMarker(mt01);
        check(mt01, at + "-map-MT01");
    }
    // Once the selection ends, TX02 is named again.
    map->clearItemSelection();
    QTest::qWait(100);
    EXPECT_TRUE(map->getMapItems().value(tx02).first()->label()->isVisible())
        << "TX02 is named with nothing selected";
}

} // namespace
} // namespace userpaths
