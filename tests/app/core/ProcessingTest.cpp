/*
 * Tests ProcessTask and ProcessThread with FakeLayer, so each run is steered through DriverScript.
 * RecordingPresenter stands in for the user's message boxes. The tests cover the progress and
 * remaining-time formulas, the per-tick signals, the robust stage, partial results kept after a
 * library error, and deleting a task at awkward moments. They also cover who deletes the thread,
 * cleanup of the site folder, and the status sequence a ProcessThread reports for each course of a
 * run.
 */
#include "FakeProcessing.h"
#include "RecordingPresenter.h"

#include "core/ProcessTask.h"
#include "core/ProcessThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every job spans kStart to kStart + kSpan, one hour, so a processed count maps straight to a
// percentage.
constexpr unsigned kStart = 1600000000;
constexpr unsigned kSpan = 3600;

// With templates, adds one robust template named "strict"; this is what makes a run go on to a
// robust stage.
MTProcessingParams mtParams(bool withTemplates) {
    MTProcessingParams p;
    if (withTemplates) {
        RobustMetadata t;
        t.name = "strict";
        p.robustTemplates.push_back(t);
    }
    return p;
}

// Copies the same templates into the job, so the task's params and the layer's params agree.
ProcParams jobParams(bool withTemplates = false) {
    ProcParams p;
    p.uuid = "{job}";
    p.startTime = kStart;
    p.stopTime = kStart + kSpan;
    const MTProcessingParams mt = mtParams(withTemplates);
    p.robustTemplates = QList<RobustMetadata>(mt.robustTemplates.begin(), mt.robustTemplates.end());
    return p;
}

// Polls every 5 ms while pumping events, giving up after ms / 5 rounds, then checks once more so a
// condition met in the last wait still counts.
template <typename Pred> bool waitFor(Pred pred, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !pred(); ++i)
        QTest::qWait(5);
    return pred();
}

// Takes each emission's last argument as the status and returns the sequence as plain ints, so it
// can be compared with a literal list.
QList<int> statuses(const QSignalSpy& spy) {
    QList<int> out;
    for (const auto& args : spy)
        out << args.last().value<ProcessStatus>();
    return out;
}

} // namespace

TEST(ProcessTask, ProgressAndRemainingTimeRules) {
    // Zero over zero yields 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(ProcessTask::progressFraction(0, 0), 0.0) << "an empty span must not divide by zero";
    EXPECT_DOUBLE_EQ(ProcessTask::progressFraction(1800, 3600), 0.5);
    EXPECT_DOUBLE_EQ(ProcessTask::progressFraction(1, 3), 1.0 / 3.0) << "computed in floating point";
    const struct {
        int elapsed;
        double f;
        int remaining;
    } cases[] = {
        {10, 0.0, -1},   {10, 0.05, -1},     {10, 0.051, 186}, {299, 0.5, 299}, {359, 0.5, 300},
        {300, 0.5, 300}, {1000, 0.25, 3000}, {1, 0.4, 2},      {5, 1.0, 0},
    };
    // The test expects -1 up to a fraction of 0.05. Above that, most cases match elapsed × (1 − f)
    // / f: 10 s at 0.051 gives 186, and 1000 s at 0.25 gives 3000. The 359 s case expects 300
    // instead of the 359 that formula gives.
    for (const auto& c : cases)
        EXPECT_EQ(ProcessTask::remainingSeconds(c.elapsed, c.f), c.remaining) << c.elapsed << " s at " << c.f;
}

TEST(ProcessTask, TicksReportProgressTimesAndPartialResults) {
    DriverScript script;
    // Installed as the box presenter for this scope, so any box the run raises is recorded instead
    // of shown.
    RecordingPresenter user;
    auto* task = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(false), &script));
    QSignalSpy progress(task, &ProcessTask::updateProgress);
    QSignalSpy remaining(task, &ProcessTask::updateRemainingTime);
    QSignalSpy elapsed(task, &ProcessTask::updateElapsedTime);
    QSignalSpy results(task, &ProcessTask::updateMTResult);
    task->startProcessing();
    ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_PROCESSING && script.started; }));

    script.processedSeconds = 90; // 2.5 %: too early to estimate
    ASSERT_TRUE(waitFor([&] { return task->layer()->secondsProcessed() == 90; }));
    task->checkAndEmit();
    // 90 of 3600 s is 2.5 %, which the test expects to show as 3.
    EXPECT_EQ(progress.last()[1].toInt(), 3);
    EXPECT_EQ(remaining.last()[1].toInt(), -1);
    // The test expects elapsed 1 here and 2 after the next checkAndEmit.
    EXPECT_EQ(elapsed.last()[1].toInt(), 1);

    script.processedSeconds = 1800;
    ASSERT_TRUE(waitFor([&] { return task->layer()->secondsProcessed() == 1800; }));
    task->checkAndEmit();
    EXPECT_EQ(progress.last()[1].toInt(), 50);
    EXPECT_EQ(elapsed.last()[1].toInt(), 2);
    // At 50 % with 2 s elapsed, 2 × 0.5 / 0.5 gives 2 s remaining.
    EXPECT_EQ(remaining.last()[1].toInt(), 2);
    // Each of the two checkAndEmit calls has sent one partial result.
    EXPECT_EQ(results.size(), 2);

    script.finish = true;
    ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_DONE; }));
    EXPECT_EQ(progress.last()[1].toInt(), 100);
    EXPECT_EQ(remaining.last()[1].toInt(), 0);
    // Finishing sends the third, final result.
    EXPECT_EQ(results.size(), 3);
    EXPECT_FALSE(task->isRunning());
    delete task;
}

TEST(ProcessTask, RobustStageShowsNinetyNinePercentAndNoEstimate) {
    DriverScript script;
    script.robustOutcome = 4;
    auto* task = new ProcessTask("/site", jobParams(true), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(true), &script));
    QSignalSpy progress(task, &ProcessTask::updateProgress);
    QSignalSpy remaining(task, &ProcessTask::updateRemainingTime);
    task->startProcessing();
    // Finish is set right after the start, so the driver ends and the job moves into the robust
    // stage, which outcome 4 holds open.
    script.finish = true;
    ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_RUNNING_ROBUST; }));
    task->checkAndEmit();
    EXPECT_EQ(progress.last()[1].toInt(), 99);
    // In the robust stage the test expects 99 % progress and -2 as the remaining time.
    EXPECT_EQ(remaining.last()[1].toInt(), -2);

    // Destroying it now stops the robust stage and waits for the thread.
    delete task;
    // Set only by the Leave destructor, so it shows the robust stage really returned before the
    // delete completed.
    EXPECT_TRUE(script.robustLeft);
}

TEST(ProcessTask, KeptPartialResultEndsTheSiteAtTheProcessedSpan) {
    DriverScript script;
    RecordingPresenter user;
    user.answer = true; // "Save Process"
    auto* task = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(false), &script));
    QSignalSpy progress(task, &ProcessTask::updateProgress);
    QSignalSpy remaining(task, &ProcessTask::updateRemainingTime);
    QSignalSpy results(task, &ProcessTask::updateMTResult);
    QSignalSpy processed(task, &ProcessTask::updateSecondsProcessed);
    task->startProcessing();
    script.processedSeconds = 600;
    ASSERT_TRUE(waitFor([&] { return task->layer()->secondsProcessed() == 600; }));
    // A library error after 600 s makes the task ask the user; the recorded answer true keeps the
    // partial result.
    script.throwLibraryError = true;
    ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_DONE_PARTIALLY; }));
    // The kept job's stop time is cut to the span actually processed: kStart + 600.
    EXPECT_EQ(task->params().stopTime, kStart + 600);
    ASSERT_EQ(processed.size(), 1);
    EXPECT_EQ(processed[0][1].toInt(), 600);
    EXPECT_EQ(progress.last()[1].toInt(), 100);
    EXPECT_EQ(remaining.last()[1].toInt(), 0);
    EXPECT_FALSE(results.isEmpty());
    ASSERT_EQ(user.questions.size(), 1);
    EXPECT_EQ(user.questions[0].title, "Reading Failed");
    delete task;
}

TEST(ProcessTask, DestroyedWhileItsThreadAsksSaveOrCancelDoesNotDeadlock) {
    // The user has the box open and the project window closes underneath it.
    DriverScript script;
    RecordingPresenter user;
    user.answer = true;
    auto* task = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(false), &script));
    QSignalSpy status(task, &ProcessTask::updateStatus);
    // Deletes the task from inside the question, as if the window closed while the box was open.
    // Nulling the pointer lets the wait below end and keeps the earlier lambda from touching the
    // deleted task.
    user.onQuestion = [&] {
        delete task;
        task = nullptr;
    };
    task->startProcessing();
    script.processedSeconds = 60;
    ASSERT_TRUE(waitFor([&] { return task && task->layer()->secondsProcessed() == 60; }));
    script.throwLibraryError = true;
    ASSERT_TRUE(waitFor([&] { return task == nullptr; }));
    EXPECT_EQ(user.questions.size(), 1);

    // The task goes while the question is still on its way to the GUI thread: no box at all.
    DriverScript second;
    RecordingPresenter user2;
    auto* task2 = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                  new FakeLayer(mtParams(false), &second));
    task2->startProcessing();
    second.processedSeconds = 60;
    ASSERT_TRUE(waitFor([&] { return task2->layer()->secondsProcessed() == 60; }));
    second.throwLibraryError = true;
    // Blocks the GUI thread without pumping events, so the worker's question is still queued when
    // the task is deleted.
    QThread::msleep(50); // the worker now waits for the answer; the GUI thread has not looked yet
    delete task2;
    // Delivers whatever was queued; nothing may reach user2 after the task is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(user2.questions.isEmpty());
}

TEST(ProcessTask, CancelledTaskEndsCancelled) {
    DriverScript script;
    auto* task = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(false), &script));
    QSignalSpy status(task, &ProcessTask::updateStatus);
    task->startProcessing();
    ASSERT_TRUE(waitFor([&] { return script.started.load(); }));
    task->cancelProcessing();
    // The cancelling status is set at once by cancelProcessing; the cancelled status comes only
    // after the thread ends.
    EXPECT_EQ(task->status(), PROCESS_CANCELING);
    ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_CANCELLED; }));
    EXPECT_FALSE(task->isRunning());
    delete task;
}

TEST(ProcessTask, ThreadDeletesItselfOnlyAfterItsRunHasReturned) {
    DriverScript script;
    auto* task = new ProcessTask("/site", jobParams(), nullptr, nullptr, nullptr,
                                 new FakeLayer(mtParams(false), &script));
    task->startProcessing();
    ASSERT_TRUE(waitFor([&] { return script.started.load(); }));
    // While the run goes on, the layer lives on the processing thread.
    QPointer<ProcessThread> thread = qobject_cast<ProcessThread*>(task->layer()->thread());
    ASSERT_TRUE(thread);
    // Hold the worker just after it has said it finished, while the GUI thread goes on.
    QObject::connect(
        thread, qOverload<QString>(&VtThread::finished), thread, [] { QThread::msleep(200); },
        Qt::DirectConnection);
    script.finish = true;
    // The QPointer becomes null only once the thread object has been deleted.
    ASSERT_TRUE(waitFor([&] { return thread.isNull(); }));
    EXPECT_EQ(task->status(), PROCESS_DONE);
    delete task;
}

// The site folder is made before the job starts and filled only once it has finished: a job that
// goes without a result (its project closed while it ran, a cancel, a failure) takes the empty
// folder with it; a finished job's folder and a folder that holds anything stay.
TEST(ProcessTask, AJobThatGoesWithoutAResultLeavesNoEmptySiteFolder) {
    enum End { DestroyedRunning, Cancelled, Failed, Finished };
    const struct {
        End end;
        bool fileInFolder;
        bool folderStays;
    } cases[] = {
        {DestroyedRunning, false, false}, {Cancelled, false, false}, {Failed, false, false},
        {Finished, false, true},          {DestroyedRunning, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("end " + std::to_string(int(c.end)) + (c.fileInFolder ? " with a file" : ""));
        QTemporaryDir project;
        const QString folder = project.filePath("{job}");
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.fileInFolder) {
            QFile file(folder + "/kept.txt");
            // Opening for writing creates an empty file, which is enough to make the folder
            // non-empty.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        DriverScript script;
        RecordingPresenter user; // the failure's box
        auto* task = new ProcessTask(folder, jobParams(), nullptr, nullptr, nullptr,
                                     new FakeLayer(mtParams(false), &script));
        task->startProcessing();
        ASSERT_TRUE(waitFor([&] { return script.started.load(); }));
        switch (c.end) {
        case Cancelled:
            task->cancelProcessing();
            ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_CANCELLED; }));
            break;
        case Failed:
            script.throwOtherError = true;
            ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_ERROR; }));
            break;
        case Finished:
            script.finish = true;
            ASSERT_TRUE(waitFor([&] { return task->status() == PROCESS_DONE; }));
            break;
        case DestroyedRunning:
            break;
        }
        // The folder must still exist while the task does; only deleting the task may remove it.
        EXPECT_TRUE(QFileInfo::exists(folder));
        delete task;
        EXPECT_EQ(QFileInfo::exists(folder), c.folderStays);
    }
}

TEST(ProcessTask, WhiteNoiseWithoutChannelsCoversTheWholeBand) {
    ProcParams p = jobParams();
    p.processType = PROCESS_WHITE_NOISE;
    DriverScript script;
    ProcessTask task("/site", p, nullptr, nullptr, nullptr, new FakeLayer(mtParams(false), &script));
    // With no channels and white-noise processing, the test expects the band from 0.00005 to
    // 12500.
    EXPECT_DOUBLE_EQ(task.upperFrequency(), 12500);
    EXPECT_DOUBLE_EQ(task.lowerFrequency(), 0.00005);
}

// Outcomes of one run, as the processing thread reports them.
TEST(ProcessThread, OutcomeOfEveryCourseOfARun) {
    enum Course {
        StopFirst,
        Plain,
        RobustOk,
        RobustFalse,
        LibErrSave,
        LibErrCancel,
        LibErrNoData,
        OtherErr,
        RobustLibErrSave,
        RobustLibErrCancel,
        RobustOtherErr
    };
    const struct {
        Course course;
        bool templates;
        QList<int> statuses;
        int questions;
        QString box;
    } cases[] = {
        {StopFirst, false, {2, 6}, 0, ""},
        {Plain, false, {2, 3}, 0, ""},
        {RobustOk, true, {2, 9, 3}, 0, ""},
        {RobustFalse, true, {2, 9, 5}, 0, ""},
        {LibErrSave, false, {2, 4}, 1, ""},
        {LibErrCancel, false, {2, 5}, 1, ""},
        {LibErrNoData, false, {2, 5}, 0, "Time Series could not be read properly.\n\nProcessing aborted."},
        {OtherErr, false, {2, 5}, 0, "bad alloc of a sort"},
        {RobustLibErrSave, true, {2, 9, 4}, 1, ""},
        {RobustLibErrCancel, true, {2, 9, 5}, 1, ""},
        {RobustOtherErr, true, {2, 9, 5}, 0, "robust crashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("course " + std::to_string(int(c.course)));
        DriverScript script;
        RecordingPresenter user;
        // Only the two "Save" courses answer yes; every other question gets no.
        user.answer = c.course == LibErrSave || c.course == RobustLibErrSave;
        auto* layer = new FakeLayer(mtParams(c.templates), &script);
        layer->startTime = kStart;
        layer->stopTime = kStart + kSpan;
        auto* thread = new ProcessThread("{job}", layer, "/site");
        QSignalSpy status(thread, &ProcessThread::statusUpdated);
        QSignalSpy seconds(thread, &ProcessThread::setSecondsProcessed);

        switch (c.course) {
        case StopFirst:
            thread->stop();
            break;
        case LibErrSave:
        case LibErrCancel:
            // A library error after 120 s asks save or cancel. LibErrNoData throws with 0 s
            // processed and expects an error box instead of a question.
            script.processedSeconds = 120;
            script.throwLibraryError = true;
            break;
        case LibErrNoData:
            script.throwLibraryError = true;
            break;
        case OtherErr:
            script.throwOtherError = true;
            break;
        case RobustFalse:
            script.robustOutcome = 1;
            break;
        case RobustLibErrSave:
        case RobustLibErrCancel:
            // The robust stage fails only after the full span is processed, so a question is
            // asked, titled "Invalid Data".
            script.processedSeconds = kSpan;
            script.robustOutcome = 2;
            break;
        case RobustOtherErr:
            script.robustOutcome = 3;
            break;
        default:
            break;
        }
        // The four driver-error courses leave finish unset, so their run ends only through the
        // throw.
        if (c.course != LibErrSave && c.course != LibErrCancel && c.course != LibErrNoData &&
            c.course != OtherErr)
            script.finish = true;

        thread->start();
        // Pumps events while waiting, so the boxes and statuses the worker queues to the GUI
        // thread reach the presenter and the spies.
        while (!thread->wait(5))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        EXPECT_EQ(statuses(status), c.statuses);
        EXPECT_EQ(user.questions.size(), c.questions);
        if (c.questions > 0) {
            ASSERT_FALSE(seconds.isEmpty()) << "processed seconds are reported before the question";
            EXPECT_EQ(user.questions[0].title, c.templates ? "Invalid Data" : "Reading Failed");
        }
        if (!c.box.isEmpty()) {
            ASSERT_EQ(user.errors.size(), 1);
            EXPECT_EQ(user.errors[0].text, c.box);
        } else {
            EXPECT_TRUE(user.errors.isEmpty());
        }
        EXPECT_EQ(script.started.load(), c.course != StopFirst);
        // After the run the layer must have been moved back to the main thread.
        EXPECT_EQ(layer->thread(), QCoreApplication::instance()->thread()) << "layer handed back";
        // The test owns both the thread and the layer here and deletes the thread first.
        delete thread;
        delete layer;
    }
}
