#pragma once

// Checks of the names a shown map writes beside its markers, as a user reads them: each name
// touches its own marker, stands nearer to it than to any other, lies inside the map's frame and
// covers no other name and no marker of another spot.
#include "maps/Map.h"
#include "maps/VtGraphicItem.h"
#include "maps/VtMapItem.h"

#include <QGraphicsTextItem>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvtest {

struct ShownMapLabel {
    QString id;    // of the marker's record list
    QString text;  // as drawn
    QRectF label;  // on screen
    QRectF marker; // on screen
};

inline double screenGap(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// Every label the map shows, with the marker it belongs to.
inline QVector<ShownMapLabel> shownMapLabels(const Map& map) {
    QVector<ShownMapLabel> out;
    for (auto it = map.getMapItems().cbegin(); it != map.getMapItems().cend(); ++it)
        for (VtMapItem* item : it.value())
            for (QGraphicsTextItem* label : item->shownLabels())
                if (label->isVisible())
                    out.append(
                        {it.key(), label->toPlainText(),
                         label->deviceTransform(map.viewportTransform()).mapRect(label->boundingRect()),
                         map.viewportTransform().mapRect(item->markerSceneRect())});
    return out;
}

inline double screenDistance(const QPointF& p, const QRectF& r) {
    return screenGap(QRectF(p, QSizeF(0, 0)), r);
}

// A marker as the map paints it (a recording's, a receiver icon), in viewport pixels.
struct PaintedMarker {
    const VtMapItem* item;
    QRectF rect;
};

// Every marker the map paints, at the size it is painted.
inline QVector<PaintedMarker> paintedMarkers(const Map& map) {
    const QTransform toView = map.viewportTransform();
    QVector<PaintedMarker> out;
    for (QGraphicsItem* g : map.scene()->items()) {
        const auto* item = dynamic_cast<const VtMapItem*>(g);
        if (!item || !item->isVisible())
            continue;
        QRectF r;
        for (const VtGraphicItem* shape : item->shapes())
            if (shape->isVisible())
                r |= shape->deviceTransform(toView).mapRect(shape->boundingRect());
        out.append({item, r});
    }
    return out;
}

// Names a user would take for another marker's, or finds cut by the map's frame: one line each,
// none when the map reads well. A name is read as the name of the marker nearest it: from the
// middle of its block (a station's name and role), its own marker or one drawn at its spot (each
// one's centre on the other) lies nearer than any other marker the map paints, receiver icons
// and markers without a name included, at the size each is painted.
inline QStringList mapNameFaults(const Map& map) {
    const QTransform toView = map.viewportTransform();
    const QVector<PaintedMarker> painted = paintedMarkers(map);
    const auto atOnePlace = [](const QRectF& a, const QRectF& b) {
        return a.contains(b.center()) && b.contains(a.center());
    };
    const auto box = [](const QRectF& r) {
        return QStringLiteral("(%1,%2 %3x%4)")
            .arg(r.x(), 0, 'f', 0)
            .arg(r.y(), 0, 'f', 0)
            .arg(r.width(), 0, 'f', 0)
            .arg(r.height(), 0, 'f', 0);
    };
    const double border = Map::FRAME_BORDER_WIDTH;
    const QRectF inside =
        QRectF(map.viewport()->rect()).adjusted(border - 1, border - 1, 1 - border, 1 - border);
    QStringList faults;
    for (const PaintedMarker& p : qAsConst(painted)) {
        QRectF block;
        QString text;
        for (const QGraphicsTextItem* label : p.item->shownLabels())
            if (label->isVisible() && !label->toPlainText().isEmpty()) {
                block |= label->deviceTransform(toView).mapRect(label->boundingRect());
                text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + label->toPlainText();
            }
        if (block.isNull() || !block.intersects(QRectF(map.viewport()->rect())))
            continue;
        if (!inside.contains(block))
            faults << QStringLiteral("%1 %2 is cut by the map's frame").arg(text, box(block));
        const QPointF middle = block.center();
        double own = screenDistance(middle, p.rect);
        for (const PaintedMarker& o : qAsConst(painted))
            if (o.item != p.item && atOnePlace(o.rect, p.rect))
                own = std::min(own, screenDistance(middle, o.rect));
        for (const PaintedMarker& o : qAsConst(painted)) {
            if (o.item == p.item || atOnePlace(o.rect, p.rect))
                continue;
            const double other = screenDistance(middle, o.rect);
            if (other <= own)
                faults << QStringLiteral("%1 %2 stands %3 px from the marker of %4 %5, %6 px from its own %7")
                              .arg(text, box(block))
                              .arg(other, 0, 'f', 1)
                              .arg(o.item->getProperties().label.isEmpty() ? QStringLiteral("a receiver")
                                                                           : o.item->getProperties().label,
                                   box(o.rect))
                              .arg(own, 0, 'f', 1)
                              .arg(box(p.rect));
        }
    }
    return faults;
}

// Markers inside the map's frame that bear no name: one line each, none when every marker there
// is named. For a map with room for every name, as the demo's maps at a laptop's sizes.
inline QStringList namelessMarkers(const Map& map) {
    const double border = Map::FRAME_BORDER_WIDTH;
    const QRectF inside = QRectF(map.viewport()->rect()).adjusted(border, border, -border, -border);
    QStringList faults;
    for (const PaintedMarker& p : paintedMarkers(map)) {
        const QString name = p.item->getProperties().label;
        if (name.isEmpty() || !inside.contains(p.rect))
            continue;
        const QList<QGraphicsTextItem*> labels = p.item->shownLabels();
        const bool named = !labels.isEmpty() && std::all_of(labels.begin(), labels.end(), [](const QGraphicsTextItem* l) {
            return l->isVisible();
        });
        if (!named)
            faults << QStringLiteral("%1 has no name beside its marker").arg(name);
    }
    return faults;
}

inline void expectMapLabelsReadable(const Map& map, const char* when) {
    SCOPED_TRACE(when);
    const QVector<ShownMapLabel> shown = shownMapLabels(map);
    ASSERT_FALSE(shown.isEmpty());
    // A station's labels (its name, and on the set-up map its role under it) form one block.
    QMap<QString, QRectF> blocks, markers;
    for (const ShownMapLabel& s : shown)
        blocks[s.id] = blocks.contains(s.id) ? blocks[s.id].united(s.label) : s.label;
    // Every marker shown, named or not.
    for (auto it = map.getMapItems().cbegin(); it != map.getMapItems().cend(); ++it)
        if (!it.value().isEmpty() && it.value().first()->isVisible())
            markers[it.key()] = map.viewportTransform().mapRect(it.value().first()->markerSceneRect());
    // Drawn at one place: each one's centre on the other. A marker merely overlapping another
    // (a selected one is drawn larger) is not at its spot.
    const auto atOnePlace = [](const QRectF& a, const QRectF& b) {
        return a.contains(b.center()) && b.contains(a.center());
    };
    const auto sameSpot = [&](const QString& a, const QString& b) {
        return atOnePlace(markers[a], markers[b]);
    };
    // The markers at a station's spot.
    const auto spot = [&](const QString& id) {
        QRectF r = markers[id];
        for (const QRectF& m : qAsConst(markers))
            if (atOnePlace(m, markers[id]))
                r |= m;
        return r;
    };

    // A block touches its own spot, or continues a column of blocks that starts there: a spot
    // can hold more names than fit around it.
    QSet<QString> attached;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        if (screenGap(it.value(), spot(it.key())) <= 1.0)
            attached.insert(it.key());
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
            if (attached.contains(it.key()))
                continue;
            for (const QString& t : QSet<QString>(attached))
                if (sameSpot(it.key(), t) && screenGap(it.value(), blocks[t]) <= 1.0) {
                    attached.insert(it.key());
                    grew = true;
                    break;
                }
        }
    }
    // Nearer to another marker or cut by the frame: see mapNameFaults.
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
        EXPECT_TRUE(attached.contains(it.key())) << it.key().toStdString() << " is away from its marker";
        // Touching a marker of another spot, the name would be read as that marker's.
        for (auto o = markers.cbegin(); o != markers.cend(); ++o) {
            if (!sameSpot(it.key(), o.key())) {
                EXPECT_GT(screenGap(it.value(), o.value()), 2.0)
                    << it.key().toStdString() << " touches the marker of " << o.key().toStdString();
            }
        }
    }

    const auto overlaps = [](const QRectF& a, const QRectF& b) {
        const QRectF common = a.intersected(b);
        return common.width() >= 1 && common.height() >= 1;
    };
    for (const ShownMapLabel& s : shown)
        for (const ShownMapLabel& o : shown) {
            // Recordings of one station at one spot share their name: one label, written once.
            const bool writtenOnce = sameSpot(s.id, o.id) && s.text == o.text && s.label == o.label;
            if (o.id == s.id || writtenOnce)
                continue;
            EXPECT_FALSE(overlaps(s.label, o.label))
                << s.text.toStdString() << " over " << o.text.toStdString();
        }
    for (const QString& fault : mapNameFaults(map))
        ADD_FAILURE() << fault.toStdString();
    // Not even over a marker of its own spot (a selected one is drawn larger).
    for (const ShownMapLabel& s : shown)
        for (auto m = markers.cbegin(); m != markers.cend(); ++m)
            EXPECT_FALSE(m.key() != s.id && overlaps(s.label, m.value()))
                << s.text.toStdString() << " over the marker of " << m.key().toStdString();
}

} // namespace orvtest
