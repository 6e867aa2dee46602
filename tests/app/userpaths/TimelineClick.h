#pragma once

// The user's click on a recording's bar in the library's timeline, which selects the recording
// in the layout pane.

#include "common/RecordingDataCol.h"
#include "fieldqc/DialogLayout.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "windows/ProjectWindow.h"

#include "app/setup/QueueFixtures.h"

#include <QTest>

#include <gtest/gtest.h>

namespace userpaths {

inline void clickBar(ProjectWindow* page, const QString& id) {
    Timeline* timeline = page->timeline();
    ASSERT_TRUE(queuetest::waitUntil([&] { return timeline->bar(id) != nullptr; }));
    timeline->ensureVisible(timeline->bar(id));
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                      timeline->mapFromScene(timeline->bar(id)->sceneBoundingRect().center()));
    QTest::qWait(300);
    const QModelIndex shown = page->layoutPanel()->getCurrentIndex();
    ASSERT_EQ(shown.siblingAtColumn(RecordingDataCol::UniqueID).data().toString(), id);
}

} // namespace userpaths
