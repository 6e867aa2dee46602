#pragma once

// Checks of the names a shown map writes beside its markers, as a user reads them: each name
// touches its own marker, covers no other name and no marker of another spot.
#include "maps/Map.h"
#include "maps/VtMapItem.h"

#include <QGraphicsTextItem>
#include <QRectF>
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
                out.append({it.key(), label->toPlainText(),
                            map.viewportTransform().mapRect(label->mapRectToScene(label->boundingRect())),
                            map.viewportTransform().mapRect(item->markerSceneRect())});
    return out;
}

inline void expectMapLabelsReadable(const Map& map, const char* when) {
    SCOPED_TRACE(when);
    const QVector<ShownMapLabel> shown = shownMapLabels(map);
    ASSERT_FALSE(shown.isEmpty());
    const auto overlaps = [](const QRectF& a, const QRectF& b) {
        const QRectF common = a.intersected(b);
        return common.width() >= 1 && common.height() >= 1;
    };
    for (const ShownMapLabel& s : shown) {
        // A station's labels (its name, and on the set-up map its role under it) form one block.
        QRectF block = s.label;
        for (const ShownMapLabel& o : shown)
            if (o.id == s.id)
                block = block.united(o.label);
        EXPECT_LE(screenGap(block, s.marker), 1.0) << s.text.toStdString() << " is away from its marker";
        for (const ShownMapLabel& o : shown) {
            if (o.id == s.id)
                continue;
            EXPECT_FALSE(overlaps(s.label, o.label)) << s.text.toStdString() << " over " << o.text.toStdString();
            EXPECT_FALSE(!s.marker.intersects(o.marker) && overlaps(s.label, o.marker))
                << s.text.toStdString() << " over the marker of " << o.id.toStdString();
        }
    }
}

} // namespace orvtest
