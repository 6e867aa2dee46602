#include "WindowsTestSupport.h"

#include "windows/DialogOpenProject.h"
#include "windows/EntryWindow.h"

#include "configeditor/DialogConfigPreSettings.h"
#include "support/ModalDriver.h"

#include "core/ThreadQueueManager.h"
#include "core/VtCopyThread.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The entry window with the modifiers held at Exit chosen by the test.
class TestEntryWindow : public EntryWindow {
public:
    Qt::KeyboardModifiers held = Qt::NoModifier;
    QPushButton* button(const char* name) const { return findChild<QPushButton*>(name); }

protected:
    Qt::KeyboardModifiers heldModifiers() const override { return held; }
};

// A copy that runs until the test lets it finish.
class GatedCopy : public VtCopyThread {
public:
    explicit GatedCopy(const QString& id) : VtCopyThread(id, "/proj", id, VT_THREAD_RECORDING_COPY) {}
    void release() { m_gate.release(); }

protected:
    void run() override {
        while (m_keepRunning && !m_gate.tryAcquire(1, 5)) {
        }
        emit finished(m_id);
    }

private:
    QSemaphore m_gate;
};

bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QTest::qWait(5);
    return condition();
}

class EntryWindowExit : public IsolatedRegistry {};

} // namespace

TEST_F(EntryWindowExit, ClosesAtOnceOrWhenTheCopyQueueHasEmptied) {
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    ASSERT_EQ(queue->getNumTasks(), 0);
    {
        TestEntryWindow w;
        w.show();
        w.button("pushButtonExit")->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.isWaitingToQuit());
    }

    auto* copy = new GatedCopy("/rec/A");
    queue->addThread(copy, "Waiting to Copy /rec/A");
    queue->startQueue();
    TestEntryWindow w;
    w.show();
    w.button("pushButtonExit")->click();
    EXPECT_TRUE(w.isWaitingToQuit());
    QTest::qWait(3 * EntryWindow::EXIT_POLL_MS);
    EXPECT_TRUE(w.isVisible());

    copy->release();
    ASSERT_TRUE(waitUntil([&] { return queue->getNumTasks() == 0; }));
    QElapsedTimer sinceEmpty;
    sinceEmpty.start();
    ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    // One poll period after the queue empties; the slack is for a loaded machine.
    EXPECT_LE(sinceEmpty.elapsed(), 10 * EntryWindow::EXIT_POLL_MS);
    EXPECT_FALSE(w.isWaitingToQuit());
}

TEST_F(EntryWindowExit, ControlAltAndExitFiveTimesResetsTheSettings) {
    ProjectManager::setProjectList({{"Kept", "/s/kept", "{k}", false}});
    {
        TestEntryWindow w;
        w.show();
        w.held = Qt::ControlModifier | Qt::AltModifier;
        for (int i = 1; i < EntryWindow::RESET_PRESSES; ++i) {
            if (i % 2)
                w.button("pushButtonExit")->click();
            else
                QTest::keyClick(&w, Qt::Key_0);
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(prompts.boxes.empty());
        EXPECT_EQ(ProjectManager::getProjectList().size(), 1);

        w.button("pushButtonExit")->click();
        EXPECT_FALSE(w.isVisible());
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_EQ(prompts.boxes[0].title, "Factory Reset");
        EXPECT_EQ(prompts.boxes[0].text, "Orvanta was reset to factory settings.");
        EXPECT_TRUE(ProjectManager::getProjectList().isEmpty());
        EXPECT_TRUE(QSettings().allKeys().isEmpty());
    }

    // One of the two modifiers alone, the key 0 and Alt+X quit at once; Alt+Shift+X does not.
    struct Case {
        const char* name;
        Qt::KeyboardModifiers held;
        Qt::Key key; // Qt::Key_unknown: the Exit button
        Qt::KeyboardModifiers keyModifiers;
        bool quits;
    };
    const Case cases[] = {
        {"Control alone", Qt::ControlModifier, Qt::Key_unknown, Qt::NoModifier, true},
        {"Alt alone", Qt::AltModifier, Qt::Key_unknown, Qt::NoModifier, true},
        {"key 0", Qt::NoModifier, Qt::Key_0, Qt::NoModifier, true},
        {"Alt+X", Qt::AltModifier, Qt::Key_X, Qt::AltModifier, true},
        {"Alt+Shift+X", Qt::AltModifier | Qt::ShiftModifier, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEntryWindow w;
        w.show();
        w.held = c.held;
        if (c.key == Qt::Key_unknown)
            w.button("pushButtonExit")->click();
        else
            QTest::keyClick(&w, c.key, c.keyModifiers);
        EXPECT_EQ(!w.isVisible(), c.quits);
        EXPECT_EQ(w.resetCountdown(), EntryWindow::RESET_PRESSES);
    }
}

TEST_F(EntryWindowExit, ManageHandsOnTheProjectChosenInTheDialog) {
    const Project a = makeProject("a", "Alpha", "{a}");
    const Project b = makeProject("b", "Beta", "{b}");
    ProjectManager::setProjectList({a, b});
    QSettings().setValue("Global/lastOpenProject", b.path);

    TestEntryWindow w;
    EXPECT_TRUE(w.button("pushButtonPrepare")->isEnabled());
    EXPECT_TRUE(w.button("pushButtonEvaluate")->isEnabled());
    QSignalSpy chosen(&w, &EntryWindow::projectChosen);
    bool dialogSeen = false;
    int attempts = 0;
    // Opens the current item, the last project opened, once the dialog is up.
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<DialogOpenProject*>(QApplication::activeModalWidget());
        if (!d) {
            if (++attempts < 500)
                QTimer::singleShot(10, answer);
            else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject(); // never left waiting on an unexpected dialog
            return;
        }
        dialogSeen = true;
        d->findChild<QPushButton*>("openButton")->click();
    };
    QTimer::singleShot(0, answer);
    w.button("pushButtonManage")->click();
    ASSERT_TRUE(dialogSeen);
    ASSERT_EQ(chosen.size(), 1);
    const Project p = chosen[0][0].value<Project>();
    EXPECT_EQ(p.path, b.path);
    EXPECT_EQ(p.identifier, "{b}");
    EXPECT_TRUE(p.opened);
}

TEST_F(EntryWindowExit, PrepareOpensTheNewConfigurationDialogWindowModally) {
    TestEntryWindow w;
    w.show();
    Qt::WindowModality modality = Qt::NonModal;
    ModalDriver driver;
    driver.then([](QWidget* m) { return qobject_cast<DialogConfigPreSettings*>(m) != nullptr; },
                [&](QWidget* m) {
                    modality = m->windowModality();
                    static_cast<QDialog*>(m)->reject();
                });
    w.button("pushButtonPrepare")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(modality, Qt::WindowModal);
}
