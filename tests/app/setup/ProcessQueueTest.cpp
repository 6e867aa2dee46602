#include "QueueFixtures.h"

#include "core/ProcessTask.h"
#include "setup/ProcessQueue.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace queuetest;

namespace {
QString sitesOf(const HalfSpaceProject& p) {
    return p.projectPath + "/_process_sites";
}
} // namespace

// Only an electric channel without a dipole length stops a start; the box comes through the
// presenter and nothing is made on disk.
TEST(ProcessQueueTest, DipoleCheckStopsOnlyElectricChannels) {
    struct Case {
        ProcessingComponents component;
        bool starts;
    } cases[] = {{Ex, false}, {Ey, false}, {Hx, true}};
    for (const Case& c : cases) {
        HalfSpaceProject project(false);
        BoxRecorder boxes;
        ProcessQueue queue(nullptr, nullptr, project.projectPath);
        int announced = 0;
        QString id;
        QObject::connect(&queue, &ProcessQueue::newProcessSite, [&](QString, ProcParams p) {
            ++announced;
            id = p.uuid;
        });
        ProcParams p = project.params();
        p.channels[c.component].dipoleLength = 0;
        queue.startProcessing(p);
        if (c.starts) {
            EXPECT_TRUE(boxes.boxes.isEmpty()) << c.component;
            EXPECT_EQ(announced, 1);
            queue.cancelProcess(id);
            EXPECT_TRUE(waitUntil([&] { return queue.taskCount() == 0; }));
        } else {
            EXPECT_EQ(boxes.boxes, QStringList{"Dipole length invalid|Dipole lengths are not specified. Please "
                                               "review layout."})
                << c.component;
            EXPECT_EQ(announced, 0);
            EXPECT_FALSE(QDir(sitesOf(project)).exists());
        }
    }
}

// A whole run: the site is announced first with its id, every report carries that id, the end
// hands over the segment cross-powers and the table is empty once the event loop has turned.
// The receiver file named by every channel, and the sensor file of both magnetic channels, are
// copied once each before the run starts.
TEST(ProcessQueueTest, RunIsAnnouncedFirstAndEndsWithTheSegmentDump) {
    HalfSpaceProject project;
    BoxRecorder boxes;
    ProcessQueue queue(nullptr, nullptr, project.projectPath);
    QStringList events;
    QString announcedPath;
    QString announcedId;
    QStringList filesAtAnnouncement;
    size_t segmentFrequencies = 0;
    QPointer<ProcessTask> finishedTask;
    QObject::connect(&queue, &ProcessQueue::newProcessSite, [&](QString path, ProcParams p) {
        events << "new";
        announcedPath = path;
        announcedId = p.uuid;
        filesAtAnnouncement = entries(path);
    });
    QObject::connect(&queue, &ProcessQueue::updateStatus, [&](QString id, ProcessStatus s) {
        events << (id == announcedId ? "status" : "status of another id");
        if (s == PROCESS_DONE)
            finishedTask = queue.task(id);
    });
    QObject::connect(&queue, &ProcessQueue::updateAvgCrosspowers,
                     [&](QString id, AvgCrossPowerMap) { events << (id == announcedId ? "avg" : "avg of another id"); });
    QObject::connect(&queue, &ProcessQueue::updateMTResult, [&](QString, MTResultMap) { events << "mt"; });
    QObject::connect(&queue, &ProcessQueue::siteFinished,
                     [&](QString id, ProcParams p, const SegmentCrossPowerMap& dump) {
                         events << "finished";
                         EXPECT_EQ(id, announcedId);
                         EXPECT_EQ(p.uuid, id);
                         segmentFrequencies = dump.size();
                         EXPECT_NE(queue.task(id), nullptr) << "the task lives while listeners read the dump";
                     });
    queue.startProcessing(project.params());

    ASSERT_EQ(events.value(0), "new");
    EXPECT_EQ(announcedId.size(), 38);
    EXPECT_EQ(announcedId, announcedId.toLower());
    EXPECT_TRUE(announcedId.startsWith('{') && announcedId.endsWith('}'));
    EXPECT_EQ(announcedPath, sitesOf(project) + "/" + announcedId);
    EXPECT_EQ(filesAtAnnouncement, (QStringList{"10128.rxcal", "coil.scal"}));
    EXPECT_EQ(queue.taskCount(), 1);

    ASSERT_TRUE(waitUntil([&] { return events.contains("finished"); }));
    EXPECT_GT(segmentFrequencies, 0u);
    EXPECT_FALSE(events.contains("mt")) << "the queue asks for averaged cross-powers only";
    EXPECT_TRUE(events.contains("avg"));
    EXPECT_FALSE(events.join(',').contains("another id"));
    EXPECT_EQ(queue.taskCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return finishedTask.isNull(); }, 5000)) << "the task is deleted afterwards";
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Cancelled and failed runs leave the table and keep their folders (the copied calibration files
// stay); cancelling an id the queue does not know does nothing.
TEST(ProcessQueueTest, CancelledAndFailedRunsLeaveTheTableAndKeepTheirFolders) {
    HalfSpaceProject project;
    BoxRecorder boxes;
    ProcessQueue queue(nullptr, nullptr, project.projectPath);
    QString id;
    QObject::connect(&queue, &ProcessQueue::newProcessSite, [&](QString, ProcParams p) { id = p.uuid; });
    QStringList failed;
    QObject::connect(&queue, &ProcessQueue::processingFailed, [&](QString i) { failed << i; });
    QList<ProcessStatus> statuses;
    QObject::connect(&queue, &ProcessQueue::updateStatus, [&](QString, ProcessStatus s) { statuses << s; });

    queue.cancelProcess("{00000000-0000-0000-0000-000000000000}");
    queue.startProcessing(project.params());
    queue.cancelProcess("{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(queue.taskCount(), 1);
    QPointer<ProcessTask> task = queue.task(id);
    queue.cancelProcess(id);
    ASSERT_TRUE(waitUntil([&] { return statuses.contains(PROCESS_CANCELLED); }));
    EXPECT_EQ(queue.taskCount(), 0);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return task.isNull(); }, 5000));
    EXPECT_EQ(entries(sitesOf(project) + "/" + id), (QStringList{"10128.rxcal", "coil.scal"}));
    queue.cancelProcess(id); // ended already: nothing

    ProcParams broken = project.params();
    broken.channels[Ex].tsPath = project.dir.path() + "/missing/0/10128_0_0_";
    statuses.clear();
    queue.startProcessing(broken);
    const QString failedId = id;
    ASSERT_EQ(queue.taskCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty() || statuses.contains(PROCESS_DONE); }));
    EXPECT_EQ(failed, QStringList{failedId});
    EXPECT_EQ(queue.taskCount(), 0);
    EXPECT_TRUE(QDir(sitesOf(project) + "/" + failedId).exists());
}

// The parallel kinds get their band from the sensor range calculator, which the queue installs.
TEST(ProcessQueueTest, ParallelTaskHasAFrequencyRange) {
    HalfSpaceProject project(false);
    ProcessQueue queue(nullptr, nullptr, project.projectPath);
    for (ProcessType type : {PROCESS_PARALLEL, PROCESS_PARALLEL_WHITE_NOISE}) {
        ProcParams p = project.params();
        p.processType = type;
        ProcessTask task("/nowhere", p, nullptr, nullptr);
        EXPECT_GT(task.upperFrequency(), task.lowerFrequency()) << type;
        EXPECT_GT(task.upperFrequency(), 0.0) << type;
    }
}
