#pragma once

// Opening a recording selector as a user sees it and reading its list, map and timeline.

#include "common/RecordingDataCol.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtStaticMapLayer.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace receditorstest {

// Shows the dialog offscreen, its map on a closed loopback port, and waits for the map's first paint.
template <typename Dialog>
void showUntilMapPainted(Dialog& d) {
    auto* map = d.template findChild<ProcSetupMap*>("map");
    map->getMapLayer()->setServiceEndpoint(false, "127.0.0.1:1/tiles/");
    QSignalSpy painted(map, &Map::mapUpdated);
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (int i = 0; i < 100 && painted.isEmpty(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(painted.isEmpty());
}

// Unique ids of the recordings in the dialog's list, in order.
inline QStringList listedIds(const QWidget& d) {
    QStringList ids;
    const QAbstractItemModel* m = d.findChild<QComboBox*>("recsComboBox")->model();
    for (int r = 0; r < m->rowCount(); ++r)
        ids << m->index(r, RecordingDataCol::UniqueID).data().toString();
    return ids;
}

// The recording's timeline bar and map items are all enabled.
template <typename Dialog>
bool enabledOnMapAndTimeline(const Dialog& d, const QString& id) {
    TimelineItem* bar = d.timeline()->bar(id);
    EXPECT_NE(bar, nullptr) << id.toStdString();
    bool on = bar && bar->isEnabled();
    for (VtMapItem* item : d.template findChild<ProcSetupMap*>("map")->getMapItems().value(id))
        on = on && item->isEnabled();
    return on;
}

} // namespace receditorstest
