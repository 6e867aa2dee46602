/*
 * Creates ProcessTask objects keyed by a fresh process id and forwards their reports.
 * startProcessing checks electric dipole lengths, creates the site folder, builds and connects the
 * task, copies calibration files, announces the site and starts the run, in that order.
 * taskStatusChanged turns end states into siteFinished or processingFailed and drops ended tasks
 * from the map that taskCount reports. The constructor installs the static range calculator that
 * tasks use.
 */
#include "setup/ProcessQueue.h"

#include "core/ProcessLayer.h"
#include "receiverconfig/SensorRangeCalculator.h"
#include "setup/ProcessSiteFolder.h"
#include "vtlib/engine/MTProcessing.h"

#include <QtDebug>

namespace {
// Falls back to a static empty map when the task has no layer or driver, so the signal always gets
// a valid reference; a driver's map lives only as long as its task.
const SegmentCrossPowerMap& segmentsOf(const ProcessTask* task) {
    static const SegmentCrossPowerMap none;
    const MTProcessing* driver = task->layer() ? task->layer()->driver() : nullptr;
    return driver ? driver->crossPowerSegments : none;
}
} // namespace

ProcessQueue::ProcessQueue(SensorProxyModel* sensorModel, CalibrationModel* calibrationModel,
                           QString projectPath, QObject* parent)
    : QObject(parent), m_sensorModel(sensorModel), m_calibrationModel(calibrationModel),
      m_projectPath(std::move(projectPath)) {
    // The parallel kinds take their band from the sensors and the scheme; the task asks this.
    ProcessTask::setParallelRangeCalculator(
        [](const std::map<ProcessingComponents, ChanParams>& channels, const decimationScheme& scheme) {
            SensorRangeCalculator calculator;
            for (const auto& channel : channels)
                calculator.addChannelInfo(channel.second, scheme);
            const FreqRangeStruct range = calculator.getFrequencyRangeForAllChannels();
            // The pair holds upper first, then lower.
            return std::make_pair(range.upper, range.lower);
        });
}

ProcessQueue::~ProcessQueue() {
    // Each task's destructor cancels its run and waits for the worker.
    qDeleteAll(m_tasks);
}

void ProcessQueue::startProcessing(ProcParams params) {
    for (const ChanParams& channel : params.channels) {
        // The negated test also rejects NaN. The first bad electric channel aborts the start
        // before any folder exists.
        if (channel.channelType == CHANNEL_TYPE_ELECTRIC && !(channel.dipoleLength > 0)) {
            ProcessSiteFolder::showDipoleError(nullptr);
            return;
        }
    }
    const QString id = ProcessSiteFolder::newProcessId();
    const QString path = createProcessSiteDirectory(id);
    // Empty means the folder already existed or could not be made; the message shows the path that
    // was intended.
    if (path.isEmpty()) {
        ProcessSiteFolder::showFolderError(nullptr, ProcessSiteFolder::sitePath(m_projectPath, id));
        return;
    }
    // Writes the id into params.uuid, so the copies that are emitted and stored carry it.
    if (!setupProcessTask(id, path, &params)) {
        qWarning() << "ProcessTask creating failed in ProcessQueue::startProcessing";
        return;
    }
    ProcessSiteFolder::copyCalibrationFiles(params, path);
    emit newProcessSite(path, params);
    ProcessTask* task = m_tasks.value(id);
    // Set before starting: averaged cross powers are reported, MT results are not.
    task->emitAvgCrossPowers = true;
    task->emitMTResults = false;
    task->startProcessing();
}

QString ProcessQueue::createProcessSiteDirectory(const QString& id) {
    return ProcessSiteFolder::create(m_projectPath, id);
}

bool ProcessQueue::setupProcessTask(const QString& id, const QString& path, ProcParams* params) {
    params->uuid = id;
    auto* task = new ProcessTask(path, *params, m_sensorModel, m_calibrationModel, nullptr);
    // A task that reports an error right after construction is discarded and never enters the map.
    if (task->status() == PROCESS_ERROR) {
        delete task;
        return false;
    }
    connect(task, &ProcessTask::updateMTResult, this, &ProcessQueue::updateMTResult);
    connect(task, &ProcessTask::updateAvgCrosspowers, this, &ProcessQueue::updateAvgCrosspowers);
    connect(task, &ProcessTask::updateElapsedTime, this, &ProcessQueue::updateElapsedTime);
    connect(task, &ProcessTask::updateProgress, this, &ProcessQueue::updateProgress);
    connect(task, &ProcessTask::updateRemainingTime, this, &ProcessQueue::updateRemainingTime);
    connect(task, &ProcessTask::updateSecondsProcessed, this, &ProcessQueue::updateSecondsProcessed);
    connect(task, &ProcessTask::updateStatus, this, &ProcessQueue::taskStatusChanged);
    // The map owns the tasks: they are deleted on ending in taskStatusChanged, or in the
    // destructor.
    m_tasks.insert(id, task);
    return true;
}

void ProcessQueue::cancelProcess(QString uuid) {
    // Unknown ids find nullptr and are ignored.
    if (ProcessTask* task = m_tasks.value(uuid))
        task->cancelProcessing();
}

void ProcessQueue::taskStatusChanged(QString id, ProcessStatus status) {
    // The status is forwarded even for ids no longer in the map.
    emit updateStatus(id, status);
    ProcessTask* task = m_tasks.value(id);
    if (!task)
        return;
    // Both done states emit siteFinished; cancellation emits only the status.
    if (status == PROCESS_DONE || status == PROCESS_DONE_PARTIALLY)
        emit siteFinished(id, task->params(), segmentsOf(task));
    else if (status == PROCESS_ERROR)
        emit processingFailed(id);
    if (status == PROCESS_DONE || status == PROCESS_DONE_PARTIALLY || status == PROCESS_ERROR ||
        status == PROCESS_CANCELLED) {
        // This runs inside the task's own signal: it goes once control is back in the event loop.
        m_tasks.remove(id);
        task->deleteLater();
    }
}
