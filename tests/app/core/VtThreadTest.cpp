/*
 * Tests VtThread's identifier-filtered flag slots and its success reporting. OneShot's run only
 * emits finished with its own id. runAndDeliver starts it, waits for both the thread's exit and
 * that signal, then pumps events so the base class's queued reaction, such as success, is
 * delivered before the checks.
 */
#include "core/VtThread.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
class OneShot : public VtThread {
public:
    using VtThread::VtThread;

protected:
    void run() override { emit finished(m_id); }
};

bool runAndDeliver(VtThread& thread) {
    QSignalSpy ended(&thread, qOverload<QString>(&VtThread::finished));
    thread.start();
    // Accepts a finished signal either already recorded or arriving within 5 s after the thread
    // has exited.
    const bool ok = thread.wait(5000) && (ended.size() > 0 || ended.wait(5000));
    QCoreApplication::processEvents(); // the spy records at once; the base's answer comes queued
    return ok;
}
} // namespace

TEST(WorkerThread, FlagSlotsActOnlyOnTheirOwnIdentifier) {
    OneShot thread(VT_THREAD_RECORDING_COPY, "me");
    QSignalSpy cancelled(&thread, &VtThread::cancelled);
    QSignalSpy paused(&thread, &VtThread::paused);
    // Slots given another identifier must change nothing and emit nothing.
    thread.cancel("someone else");
    thread.pause("someone else");
    EXPECT_FALSE(thread.isCancelled());
    EXPECT_FALSE(thread.isPaused());
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_TRUE(paused.isEmpty());

    // Called with no identifier, pause acts on this thread.
    thread.pause();
    EXPECT_TRUE(thread.isPaused());
    thread.resume("me");
    EXPECT_FALSE(thread.isPaused());
    thread.pause("me");
    EXPECT_TRUE(thread.isPaused());
    // Two pauses emit twice; the resume in between adds no paused emission.
    EXPECT_EQ(paused.size(), 2);
}

TEST(WorkerThread, SuccessCarriesTheDestinationUnlessCancelled) {
    OneShot done(VT_THREAD_MT_PROCESSING, "a");
    done.setDestinationDir(QDir("/tmp/result"));
    QSignalSpy startedSpy(&done, qOverload<QString>(&VtThread::started));
    QSignalSpy success(&done, &VtThread::success);
    ASSERT_TRUE(runAndDeliver(done));
    ASSERT_EQ(success.size(), 1);
    // The success signal carries the destination directory set before the start.
    EXPECT_EQ(success[0][0].value<QDir>().path(), "/tmp/result");
    EXPECT_EQ(startedSpy.size(), 1);
    EXPECT_TRUE(done.hasStarted());

    OneShot cancelled(VT_THREAD_MT_PROCESSING, "b");
    QSignalSpy noSuccess(&cancelled, &VtThread::success);
    // Cancelled before it starts, the thread still runs and finishes but must not report success.
    cancelled.cancel();
    ASSERT_TRUE(runAndDeliver(cancelled));
    EXPECT_TRUE(noSuccess.isEmpty());
}
