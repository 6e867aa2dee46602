#pragma once

// The user's click on a recording's bar in the library's timeline, which selects the recording
// in the layout pane; a drag with the mouse, the divider's under the timeline among others;
// pictures of the library at both laptop sizes.

#include "common/RecordingDataCol.h"
#include "fieldqc/DialogLayout.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/WidgetFit.h"
#include "windows/ProjectWindow.h"

#include "app/setup/QueueFixtures.h"

#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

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

// The user's press, moves and release of the left button on `w`, as the window system delivers them.
inline void drag(QWidget* w, const QPoint& from, const QPoint& to) {
    const auto send = [w](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(w, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QTest::qWait(50);
}

// The user's drag of the splitter's first handle by `dy` pixels.
inline void dragDivider(QSplitter* split, int dy) {
    QSplitterHandle* handle = split->handle(1);
    const QPoint from = handle->rect().center();
    drag(handle, from, from + QPoint(0, dy));
    QTest::qWait(50);
}

// For a person to look at (ORV_SCREENSHOT_DIR): the window at 1200x700, then left at 1366x768.
inline void pictures(QWidget* window, const QString& name) {
    for (const QSize& screen : {QSize(1200, 700), QSize(1366, 768)}) {
        window->resize(screen);
        QTest::qWait(100);
        orvtest::pictureWhenAsked(window, name);
    }
}

} // namespace userpaths
