#pragma once

#include "maps/Map.h"
#include "maps/VtMapItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <functional>

namespace orvtest {

// A map that builds plain map items, as the library and site maps do.
class TestMap : public Map {
public:
    explicit TestMap(bool toolButtons = true, int kind = 0, QWidget* parent = nullptr) : Map(toolButtons, true, parent) {
        mapKind = kind;
    }

    using Map::anyItemUnderMouse;
    using Map::buildGeneralMenu;
    using Map::buildItemMenu;
    using Map::cursorLabel;
    using Map::exportEnabled;
    using Map::panButton;
    using Map::projectionCombo;
    using Map::rubberBand;
    using Map::rubberBandButton;
    using Map::ruler;
    using Map::rulerButton;
    using Map::lineButton;
    using Map::selectionLine;
    using Map::zoneWarningIcon;
    using Map::zoomInButton;
    using Map::zoomOutButton;
    using Map::watermark;
    using Map::backgroundRequested;
    using Map::attributionLabel;

    QList<VtMapItem*> createItem(QList<MapItemProperties>& properties) override { return createMapItems(properties); }
};

inline MapItemProperties record(const QString& id, const QGeoCoordinate& where, const QString& label = QString(),
                                int seconds = 3600) {
    MapItemProperties p;
    p.id = id;
    p.label = label.isEmpty() ? id : label;
    p.coordinate = where;
    p.type = EllipseItem;
    p.visible = true;
    p.brush = QBrush(QColor("#9ACD32"));
    p.startTime = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    p.stopTime = p.startTime.addSecs(seconds);
    return p;
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Acts on the next popup menu that opens, from a timer, so the test never blocks in exec().
// The action gets the open menu; it must close it (trigger an entry or close()).
inline void onNextMenu(std::function<void(QMenu*)> act, int timeoutMs = 3000) {
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && clock->elapsed() < 3000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (menu)
            act(menu);
    });
    Q_UNUSED(timeoutMs);
    timer->start();
}

// Resets the stored tile service for a test.
inline void clearMapSettings() {
    QSettings settings;
    settings.remove(Map::SETTINGS_GROUP);
}

} // namespace orvtest
