/*
 * Runs one MT processing job from the GUI thread. The constructor picks or takes the processing
 * layer, gives it the channels and the time span, and works out the job's frequency range.
 * startProcessing hands the layer to a ProcessThread and starts a one-second timer. The thread
 * reports statuses and seconds processed back through queued signals, and each tick of
 * checkAndEmit turns the status and the layer's progress into signals for the queue table and the
 * result views.
 */
#include "core/ProcessTask.h"

#include "core/MTK712DecimatedProcessLayer.h"
#include "core/MTK712RawProcessingLayer.h"
#include "core/ProcessThread.h"
#include "vtlib/base/SensorType.h"

#include <QDir>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {
ProcessTask::ParallelRangeCalculator& parallelRangeCalculator() {
    // One calculator is shared by all tasks; until one is set, the parallel kinds keep a frequency
    // range of 0.
    static ProcessTask::ParallelRangeCalculator calculator;
    return calculator;
}
} // namespace

void ProcessTask::setParallelRangeCalculator(ParallelRangeCalculator calculator) {
    parallelRangeCalculator() = std::move(calculator);
}

ProcessTask::ProcessTask(QString siteFolder, ProcParams params, SensorProxyModel* sensorModel,
                         CalibrationModel* calibrationModel, QObject* parent, ProcessLayer* layer)
    : QObject(parent), m_processId(params.uuid), m_siteFolder(std::move(siteFolder)),
      m_params(std::move(params)), m_sensorModel(sensorModel), m_calibrationModel(calibrationModel),
      m_timer(this) {
    // These types are registered so they can pass through the queued signals between the
    // processing thread and the GUI.
    qRegisterMetaType<ProcessStatus>("ProcessStatus");
    qRegisterMetaType<MTResultMap>("MTResultMap");
    qRegisterMetaType<AvgCrossPowerMap>("AvgCrossPowerMap");
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ProcessTask::checkAndEmit);
    m_layer = layer;
    setupProcessLayer();
    calculateFrequencyRange();
}

ProcessTask::~ProcessTask() {
    if (isRunning())
        stopRun();
    // Stopping also releases a Save/Cancel question the thread may be waiting on, so this wait ends.
    if (m_thread && m_thread->isRunning())
        m_thread->wait();
    if (m_layer)
        m_layer->deleteLater();
    // A job that goes without a result (its project closed while it ran, or it was cancelled or
    // failed) leaves no empty site folder behind; a finished one's folder is its site's.
    if (m_status != PROCESS_DONE && m_status != PROCESS_DONE_PARTIALLY && !m_siteFolder.isEmpty())
        QDir().rmdir(m_siteFolder);
}

void ProcessTask::setupProcessLayer() {
    // A layer passed to the constructor is kept; otherwise the decimated flag chooses the kind of
    // layer.
    if (!m_layer) {
        if (m_params.decimated)
            m_layer = new MTK712DecimatedProcessLayer(m_params.decimationScheme, m_params.toMTParams(), nullptr);
        else
            m_layer = new MTK712RawProcessingLayer(m_params.toMTParams(), nullptr);
    }
    m_layer->startTime = m_params.startTime;
    m_layer->stopTime = m_params.stopTime;
    for (auto it = m_params.channels.cbegin(); it != m_params.channels.cend(); ++it)
        m_layer->addChannel(it.key(), it.value());
}

void ProcessTask::calculateFrequencyRange() {
    switch (m_params.processType) {
    case PROCESS_WHITE_NOISE:
        // A white-noise job without channels gets a fixed range; one with channels takes the
        // orthogonal path.
        if (m_params.channels.empty()) {
            m_upperFrequency = 12500;
            m_lowerFrequency = 0.00005;
            return;
        }
        [[fallthrough]];
    case PROCESS_ORTHOGONAL:
        for (const ChanParams& channel : m_params.channels) {
            if (channel.channelType == CHANNEL_TYPE_ELECTRIC)
                continue;
            const int row = int(channel.sensorType);
            // Sensor types outside the sensor table are skipped instead of being used as an index.
            if (row < 0 || row >= int(SENSOR_TYPE_COUNT))
                continue;
            const SensorInfo_S& sensor = sensorArray[row];
            if (m_lowerFrequency >= 0)
                m_lowerFrequency = sensor.lowFreqRangeHz;
            if (m_upperFrequency <= 0)
                m_upperFrequency = sensor.highFreqRangeHz;
        }
        return;
    case PROCESS_PARALLEL:
    case PROCESS_PARALLEL_WHITE_NOISE: {
        if (!parallelRangeCalculator())
            return;
        std::map<ProcessingComponents, ChanParams> filled;
        // Only filled channels go to the calculator, which returns the upper limit first.
        for (auto it = m_params.channels.cbegin(); it != m_params.channels.cend(); ++it)
            if (!it.value().empty)
                filled.emplace(it.key(), it.value());
        const auto range = parallelRangeCalculator()(filled, m_params.decimationScheme);
        m_upperFrequency = range.first;
        m_lowerFrequency = range.second;
        return;
    }
    default:
        return;
    }
}

void ProcessTask::startProcessing() {
    // The thread has no parent because it deletes itself when it finishes, and the QPointer then
    // reads null.
    m_thread = new ProcessThread(m_processId, m_layer, m_siteFolder, nullptr);
    m_thread->setObjectName("MT_SiteProc");
    connect(m_thread, &ProcessThread::statusUpdated, this, &ProcessTask::setStatus);
    connect(m_thread, &ProcessThread::setSecondsProcessed, this, &ProcessTask::updateProcessDuration);
    // Deleted once run has returned: its own finished(QString) comes a moment before that, and a
    // QThread deleted while its run is still on the way out takes the program down.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start(QThread::InheritPriority);
    // This is set synchronously after start, so Queued comes before the thread's Processing, which
    // reaches the GUI thread only through the event loop.
    setStatus(PROCESS_QUEUED);
    m_clock.start();
    m_timer.start(1000);
}

bool ProcessTask::isRunning() const {
    return m_status == PROCESS_QUEUED || m_status == PROCESS_PROCESSING || m_status == PROCESS_RUNNING_ROBUST;
}

void ProcessTask::stopRun() {
    // The status is set without a signal, which cancelProcessing adds. Because the timer is
    // stopped, any later tick does nothing.
    m_status = PROCESS_CANCELING;
    m_timer.stop();
    if (m_thread)
        m_thread->stop();
}

void ProcessTask::cancelProcessing() {
    stopRun();
    emit updateStatus(m_processId, m_status);
}

void ProcessTask::setStatus(ProcessStatus newStatus) {
    // A cancel stays a cancel: the thread's last word then is Cancelled.
    if (m_status == PROCESS_CANCELING && newStatus != PROCESS_CANCELLED && newStatus != PROCESS_ERROR &&
        newStatus != PROCESS_DONE && newStatus != PROCESS_DONE_PARTIALLY)
        return;
    m_status = newStatus;
    if (newStatus == PROCESS_DONE || newStatus == PROCESS_DONE_PARTIALLY) {
        // The final tick runs here while the timer is still active, so the row shows its end state
        // at once. After a cancel the timer is already stopped, and this call does nothing.
        checkAndEmit();
        if (newStatus == PROCESS_DONE_PARTIALLY)
            m_params.stopTime = m_layer->startTime + m_layer->secondsProcessed();
    }
    emit updateStatus(m_processId, newStatus);
}

void ProcessTask::updateProcessDuration(int duration) {
    emit updateSecondsProcessed(m_processId, duration);
}

double ProcessTask::progressFraction(unsigned processed, unsigned span) {
    if (span == 0)
        return 0.0;
    return double(processed) / double(span);
}

int ProcessTask::remainingSeconds(int elapsed, double fraction) {
    // At most 5 % done returns -1, which the table shows as Estimating.
    if (fraction <= 0.05)
        return -1;
    // Total time is elapsed / fraction, and what remains is that total minus elapsed, rounded. For
    // example, 100 s at 0.23 gives 434.8 - 100 = 334.8, which rounds to 335 and is cut to whole
    // minutes, 300.
    int remaining = int(std::floor(double(elapsed) / fraction - double(elapsed) + 0.5));
    if (remaining >= 300)
        remaining = remaining / 60 * 60;
    return remaining;
}

void ProcessTask::emitResults() {
    if (emitMTResults)
        emit updateMTResult(m_processId, m_layer->procOutput());
    if (emitAvgCrossPowers)
        emit updateAvgCrosspowers(m_processId, m_layer->avgCrossPowersWithoutRobust());
}

void ProcessTask::checkAndEmit() {
    // Once stopRun or a final status has stopped the timer, every emission here stops too,
    // including the call from setStatus.
    if (!m_timer.isActive())
        return;
    switch (m_status) {
    case PROCESS_PROCESSING: {
        m_params.timeElapsed += 1;
        emit updateElapsedTime(m_processId, int(m_params.timeElapsed));
        // A stop time that is not after the start gives a span of 0, hence 0 % and a remaining
        // time of -1.
        const unsigned span =
            m_params.stopTime > m_params.startTime ? m_params.stopTime - m_params.startTime : 0;
        const double f = progressFraction(m_layer->secondsProcessed(), span);
        emit updateProgress(m_processId, int(std::floor(100.0 * f + 0.5)));
        emit updateRemainingTime(m_processId, remainingSeconds(int(m_params.timeElapsed), f));
        emitResults();
        break;
    }
    case PROCESS_RUNNING_ROBUST:
        m_params.timeElapsed += 1;
        emit updateElapsedTime(m_processId, int(m_params.timeElapsed));
        // The robust stage reports no progress, so the bar holds at 99 and the remaining cell is
        // blanked with -2.
        emit updateProgress(m_processId, 99);
        emit updateRemainingTime(m_processId, -2);
        break;
    case PROCESS_DONE:
    case PROCESS_DONE_PARTIALLY:
        // The run's whole time stays on its row, counted in started seconds.
        if (m_clock.isValid())
            m_params.timeElapsed = std::max(m_params.timeElapsed, quint32((m_clock.elapsed() + 999) / 1000));
        emit updateElapsedTime(m_processId, int(m_params.timeElapsed));
        emit updateProgress(m_processId, 100);
        emit updateRemainingTime(m_processId, 0);
        emitResults();
        m_timer.stop();
        break;
    case PROCESS_ERROR:
        m_timer.stop();
        break;
    case PROCESS_QUEUED:
        // Waiting for the thread's first report.
        break;
    default:
        // Any other status only logs a warning and leaves the timer running.
        qWarning() << "ProcessTask reached unknown type of status" << int(m_status);
        break;
    }
}
