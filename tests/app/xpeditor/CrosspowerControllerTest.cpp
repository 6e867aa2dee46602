// The editor's keyboard: steps throttled by the editor's redraw time, spin boxes keep their
// cursor keys, copy shortcuts win over a focused spin box.
#include "xpeditor/CrosspowerController.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// Records the key presses a widget receives after the controller has seen them.
struct KeyLog : QObject {
    // Counts only KeyPress events and returns false, so every key it sees still reaches the spin
    // box; a key the controller consumes earlier never arrives here.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
    int presses = 0;
};

// A window holding a focusable plain widget and a spin box set to 12.50, with the controller
// filtering all three; the controller's clock reads the mutable now field.
struct Editor {
    Editor() : controller(&window) {
        auto* layout = new QVBoxLayout(&window);
        plain = new QWidget(&window);
        plain->setFocusPolicy(Qt::StrongFocus);
        spin = new QDoubleSpinBox(&window);
        spin->setDecimals(2);
        spin->setValue(12.5);
        layout->addWidget(plain);
        layout->addWidget(spin);
        // This log is installed before the controller's filter, and Qt runs the most recently
        // installed filter first, so on the spin box the controller sees each key before the log
        // does.
        spin->installEventFilter(&log);
        for (QWidget* w : {static_cast<QWidget*>(&window), plain, static_cast<QWidget*>(spin)})
            w->installEventFilter(&controller);
        // Every timestamp the controller takes comes from now, so tests add milliseconds to it
        // instead of sleeping; it starts at 1000.
        controller.setClock([this] { return now; });
    }
    QWidget window;
    CrosspowerController controller;
    QWidget* plain;
    QDoubleSpinBox* spin;
    KeyLog log;
    qint64 now = 1000;
};
} // namespace

TEST(CrosspowerControllerTest, StepsWaitUntilTheEditorHasCaughtUp) {
    // Times are measured from the first step. The interval becomes redraw + 5 ms, and a key steps
    // only once that much time has passed. With a 20 ms redraw the interval is 25 ms, so a key at
    // 24 ms is refused and one at 25 ms steps; with a 0 ms redraw the interval is 5 ms.
    struct Case {
        int redrawMs;  // time from the step to the editor's report
        int elapsedMs; // time from the step to the next key
        Qt::Key key;
        bool steps;
    } cases[] = {
        {20, 10, Qt::Key_Right, false}, {20, 24, Qt::Key_Left, false}, {20, 25, Qt::Key_Right, true},
        {20, 60, Qt::Key_Left, true},   {0, 4, Qt::Key_Right, false},  {0, 5, Qt::Key_Left, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.redrawMs << " ms redraw, key after " << c.elapsedMs << " ms");
        Editor e;
        QSignalSpy next(&e.controller, &CrosspowerController::nextFreqRequested);
        QSignalSpy prev(&e.controller, &CrosspowerController::prevFreqRequested);
        QTest::keyClick(e.plain, Qt::Key_Right); // the first step is always taken
        ASSERT_EQ(next.size(), 1);
        // The editor's report arrives redrawMs after the step.
        e.now += c.redrawMs;
        e.controller.frequencyUpdated();
        EXPECT_EQ(e.controller.blockInterval(), c.redrawMs + 5);
        // This brings the total time since the step to elapsedMs before the second key.
        e.now += c.elapsedMs - c.redrawMs;
        QTest::keyClick(e.plain, c.key);
        EXPECT_EQ(next.size() + prev.size(), c.steps ? 2 : 1);
        // A refused key emits neither signal; an accepted Left emits only prevFreqRequested.
        EXPECT_EQ(prev.size(), c.steps && c.key == Qt::Key_Left ? 1 : 0);
    }
}

TEST(CrosspowerControllerTest, CopiesAreThrottledLikeSteps) {
    Editor e;
    QSignalSpy copies(&e.controller, &CrosspowerController::copyTimeFreqMaskToAdjacent);
    e.controller.copyTimeFreqMaskToPrev(); // before any step: accepted
    QTest::keyClick(e.plain, Qt::Key_Right);
    // The step is at 1000 and the report comes 30 ms later, which sets a 35 ms interval for the
    // copy at 40 ms.
    e.now += 30;
    e.controller.frequencyUpdated(); // 35 ms
    e.now += 10;
    e.controller.copyTimeFreqMaskToNext(); // 40 ms after the step: accepted, interval 45 ms
    e.now += 3;
    e.controller.copyTimeFreqMaskToNext(); // 43 ms: dropped
    ASSERT_EQ(copies.size(), 2);
    // The first signal argument carries the direction, in the order the copies were accepted.
    EXPECT_EQ(copies.at(0).at(0).value<CopyDirection>(), CopyPrevious);
    EXPECT_EQ(copies.at(1).at(0).value<CopyDirection>(), CopyNext);
    // 45 equals the 40 ms from the step to the accepted copy plus 5.
    EXPECT_EQ(e.controller.blockInterval(), 45);
}

TEST(CrosspowerControllerTest, ASpinBoxKeepsItsCursorKeysUntilTheCursorIsAtTheEnd) {
    Editor e;
    QSignalSpy next(&e.controller, &CrosspowerController::nextFreqRequested);
    QLineEdit* edit = e.spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // In "12.50", position 2 lies inside the text, so Right only moves the cursor to 3 and no step
    // is taken.
    edit->setCursorPosition(2);
    QTest::keyClick(e.spin, Qt::Key_Right);
    EXPECT_EQ(next.size(), 0);
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_EQ(e.log.presses, 1);

    // At the end of the text the cursor cannot move further right, so the controller steps to the
    // next frequency but still lets the spin box have the key.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClick(e.spin, Qt::Key_Right);
    EXPECT_EQ(next.size(), 1);
    EXPECT_EQ(e.log.presses, 2) << "the spin box still receives the key";
}

TEST(CrosspowerControllerTest, CtrlRightInAFocusedSpinBoxCopiesTheMagnitudePhaseMasks) {
    Editor e;
    // The window is shown and made active because a widget only holds keyboard focus in an active
    // window, and these shortcuts are checked against the focused spin box.
    e.window.show();
    QApplication::setActiveWindow(&e.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    e.spin->setFocus();
    QSignalSpy mp(&e.controller, &CrosspowerController::copyMpFreqMaskToAdjacent);
    QSignalSpy all(&e.controller, &CrosspowerController::copyAllFreqMaskToAdjacent);
    const double before = e.spin->value();
    QTest::keyClick(e.spin, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(mp.size(), 1);
    EXPECT_EQ(mp.first().at(0).value<CopyDirection>(), CopyNext);
    // Adding Shift selects the copy of all masks, and Left aims it at the previous frequency.
    QTest::keyClick(e.spin, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().at(0).value<CopyDirection>(), CopyPrevious);
    // Neither shortcut changes the spin box's value.
    EXPECT_EQ(e.spin->value(), before);
}
