/*
 * Drives the entry window's Exit, Manage and Prepare buttons through a subclass that lets each
 * test choose the keyboard modifiers Exit sees. Exit quits at once when the copy queue is empty,
 * and otherwise waits, polling, until the queue empties; Control and Alt held over a run of
 * presses reset the settings instead. Manage opens projects through the open-project dialog as
 * pages of one main window, which the entry window keeps until that window closes. Each modal
 * dialog is answered by ModalDriver steps queued before the click that opens it.
 */
#include "ManageMainWindowTestSupport.h"

#include "windows/DialogOpenProject.h"
#include "windows/EntryWindow.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include "configeditor/DialogConfigPreSettings.h"
#include "support/ModalDriver.h"

#include "core/ThreadQueueManager.h"
#include "core/VtCopyThread.h"
#include "vtlib/base/VtException.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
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
    // Read by heldModifiers(), so a test sets it before a click or key press instead of holding
    // real keys.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    QPushButton* button(const char* name) const { return findChild<QPushButton*>(name); }

protected:
    // Returns the test's chosen modifiers in place of the base class's own answer.
    Qt::KeyboardModifiers heldModifiers() const override { return held; }
};

// Every test here uses IsolatedRegistry; the reset test reads its prompts member for the boxes
// that were shown.
class EntryWindowExit : public IsolatedRegistry {};

} // namespace

TEST_F(EntryWindowExit, ClosesAtOnceOrWhenTheCopyQueueHasEmptied) {
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    // The queue is a singleton shared by all tests, so it must start empty or the first Exit would
    // wait.
    ASSERT_EQ(queue->getNumTasks(), 0);
    {
        TestEntryWindow w;
        w.show();
        // With nothing queued, Exit hides the window at once and never enters the waiting state.
        w.button("pushButtonExit")->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.isWaitingToQuit());
    }

    // This copy task keeps running until release(), so the queue holds one task while Exit waits.
    auto* copy = new GatedCopy("/rec/A");
    queue->addThread(copy, "Waiting to Copy /rec/A");
    queue->startQueue();
    TestEntryWindow w;
    w.show();
    w.button("pushButtonExit")->click();
    EXPECT_TRUE(w.isWaitingToQuit());
    // After three poll periods the window must still show, so the wait neither gives up nor quits
    // early.
    QTest::qWait(3 * EntryWindow::EXIT_POLL_MS);
    EXPECT_TRUE(w.isVisible());

    copy->release();
    ASSERT_TRUE(waitUntil([&] { return queue->getNumTasks() == 0; }));
    // Timing starts once the queue is seen empty, which bounds how late the next poll notices it.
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
        // Makes RESET_PRESSES - 1 presses, Exit clicks at odd i and the 0 key at even i, with
        // Control and Alt held; the window must still show and nothing may be reset yet.
        for (int i = 1; i < EntryWindow::RESET_PRESSES; ++i) {
            if (i % 2)
                w.button("pushButtonExit")->click();
            else
                QTest::keyClick(&w, Qt::Key_0);
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(prompts.boxes.empty());
        EXPECT_EQ(ProjectManager::getProjectList().size(), 1);

        // The final Exit click with both modifiers still held completes the run: the window
        // closes, one box reports the reset, and the project list and every settings key are gone.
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
    // Each case uses a fresh window, so a single press is judged on its own.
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
        // None of these single presses starts the countdown, so it stays at its full
        // RESET_PRESSES.
        EXPECT_EQ(w.resetCountdown(), EntryWindow::RESET_PRESSES);
    }
}

// Opens the project `path` with Manage: the open-project dialog preselects the last project opened.
static void chooseInOpenDialog(TestEntryWindow& w, const QString& path) {
    // The dialog preselects this path, so clicking openButton opens exactly this project.
    QSettings().setValue("Global/lastOpenProject", path);
    ModalDriver driver;
    driver.then([](QWidget* m) { return qobject_cast<DialogOpenProject*>(m) != nullptr; },
                [](QWidget* m) { m->findChild<QPushButton*>("openButton")->click(); });
    w.button("pushButtonManage")->click();
    EXPECT_TRUE(driver.done());
}

TEST_F(EntryWindowExit, ManageOpensProjectsAsPagesOfOneMainWindowAndForgetsItWhenItCloses) {
    const Project a = makeProject("a", "Alpha", "{a}");
    const Project b = makeProject("b", "Beta", "{b}");
    ProjectManager::setProjectList({a, b});
    QSettings().setValue("Global/lastOpenProject", a.path);

    TestEntryWindow w;
    w.show();
    chooseInOpenDialog(w, a.path);
    // The QPointer turns null once the main window is deleted, and the later checks rely on that.
    QPointer<ManageMainWindow> main = w.mainWindow();
    ASSERT_FALSE(main.isNull());
    ASSERT_EQ(main->getAllProjectWindows().size(), 1);
    EXPECT_EQ(main->getAllProjectWindows()[0]->getPath(), a.path);

    chooseInOpenDialog(w, b.path);
    // A second Manage adds a page to the same main window instead of creating another, and makes
    // the new page the active one.
    EXPECT_EQ(w.mainWindow(), main.data());
    ASSERT_EQ(main->getAllProjectWindows().size(), 2);
    EXPECT_EQ(main->activePrjWindow()->getPath(), b.path);

    // Refused: the program goes on, the main window stays and no wait for copies starts.
    ModalDriver refuse;
    // Exit with a main window open asks first; answering Do not close cancels the whole exit.
    refuse.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                [](QWidget* m) {
                    for (QAbstractButton* b : static_cast<QMessageBox*>(m)->buttons())
                        if (b->text() == "Do not close")
                            b->click();
                });
    w.button("pushButtonExit")->click();
    EXPECT_TRUE(refuse.done());
    // Runs pending deleteLater deletions now, so a main window scheduled for deletion would
    // already read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isWaitingToQuit());
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(w.mainWindow(), main.data());
    EXPECT_EQ(main->getAllProjectWindows().size(), 2);

    // Closed by its user: the entry window forgets it and stays.
    ModalDriver accept;
    accept.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                [](QWidget* m) {
                    for (QAbstractButton* b : static_cast<QMessageBox*>(m)->buttons())
                        if (b->text() == "Close")
                            b->click();
                });
    // Closing the main window itself, answered with Close, deletes it and clears the entry
    // window's pointer, and the entry window stays open.
    main->close();
    EXPECT_TRUE(accept.done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(w.mainWindow(), nullptr);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(EntryWindowExit, ExitClosesTheMainWindowFirstAndAProjectThatCannotOpenLeavesNone) {
    const Project a = makeProject("a", "Alpha", "{a}");
    ProjectManager::setProjectList({a});
    QSettings().setValue("Global/lastOpenProject", a.path);
    {
        // While this lock on the project's .opened file is held, opening the project throws
        // VtException and no main window is kept.
        QLockFile held(a.path + "/.opened");
        ASSERT_TRUE(held.tryLock(0));
        TestEntryWindow w;
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<DialogOpenProject*>(m) != nullptr; },
                    [](QWidget* m) { m->findChild<QPushButton*>("openButton")->click(); });
        EXPECT_THROW(w.openManageWindow(), VtException);
        EXPECT_EQ(w.mainWindow(), nullptr);
    }

    TestEntryWindow w;
    w.show();
    chooseInOpenDialog(w, a.path);
    QPointer<ManageMainWindow> main = w.mainWindow();
    ASSERT_FALSE(main.isNull());
    // One page with nothing running: no question, the main window goes, then every window closes.
    w.button("pushButtonExit")->click();
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(w.mainWindow(), nullptr);
    EXPECT_FALSE(w.isVisible());
    // Closing the page removed the project's .opened file.
    EXPECT_FALSE(QFileInfo::exists(a.path + "/.opened"));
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
    // Window-modal: the dialog blocks only the entry window, not the whole application.
    EXPECT_EQ(modality, Qt::WindowModal);
}
