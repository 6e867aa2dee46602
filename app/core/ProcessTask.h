#pragma once

#include "common/ProcParams.h"
#include "core/ProcessStatus.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MatrixMT.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <utility>

class CalibrationModel;
class ProcessLayer;
class ProcessThread;
class SensorProxyModel;

using MTResultMap = std::map<double, CrossPowerAvgOut>;
using AvgCrossPowerMap = std::map<double, MatrixMT>;
Q_DECLARE_METATYPE(MTResultMap)
Q_DECLARE_METATYPE(AvgCrossPowerMap)

// One MT processing job: its parameters, the processing layer that drives the library, the thread
// that runs it, and a one-second tick that turns the job's state into status, progress, elapsed and
// remaining time and partial results for the user interface. Lives on the GUI thread.
class ProcessTask : public QObject {
    Q_OBJECT

public:
    // Upper and lower frequency limit (Hz) of the parallel kinds, from the channels and the scheme.
    using ParallelRangeCalculator = std::function<std::pair<double, double>(
        const std::map<ProcessingComponents, ChanParams>&, const decimationScheme&)>;
    static void setParallelRangeCalculator(ParallelRangeCalculator calculator);

    // `layer` replaces the layer that the parameters would choose (the task owns it either way).
    ProcessTask(QString siteFolder, ProcParams params, SensorProxyModel* sensorModel,
                CalibrationModel* calibrationModel, QObject* parent = nullptr, ProcessLayer* layer = nullptr);
    ~ProcessTask() override;

    void startProcessing();
    bool isRunning() const;

    ProcessStatus status() const { return m_status; }
    const ProcParams& params() const { return m_params; }
    QString processId() const { return m_processId; }
    QString siteFolder() const { return m_siteFolder; }
    ProcessLayer* layer() const { return m_layer; }
    SensorProxyModel* sensorModel() const { return m_sensorModel; }
    CalibrationModel* calibrationModel() const { return m_calibrationModel; }
    double upperFrequency() const { return m_upperFrequency; }
    double lowerFrequency() const { return m_lowerFrequency; }

    // Progress of `processed` seconds of a job of `span` seconds, 0 to 1; 0 for an empty span.
    static double progressFraction(unsigned processed, unsigned span);
    // Seconds still to go after `elapsed` seconds at fraction f; -1 while f <= 5 %; whole minutes
    // from 300 s on.
    static int remainingSeconds(int elapsed, double fraction);

    bool emitMTResults = true;
    bool emitAvgCrossPowers = false;

signals:
    void updateMTResult(QString processID, MTResultMap out);
    void updateAvgCrosspowers(QString processID, AvgCrossPowerMap out);
    void updateStatus(QString processID, ProcessStatus status);
    void updateElapsedTime(QString processID, int time);
    void updateProgress(QString processID, int progress);
    void updateRemainingTime(QString processID, int time);
    void updateSecondsProcessed(QString processID, int duration);

public slots:
    void cancelProcessing();
    void setStatus(ProcessStatus newStatus);
    void checkAndEmit();
    void updateProcessDuration(int duration);

private:
    void setupProcessLayer();
    // Marks the job as being cancelled and stops its tick and its thread.
    void stopRun();
    void calculateFrequencyRange();
    void emitResults();

    QString m_processId;
    QString m_siteFolder;
    ProcParams m_params;
    SensorProxyModel* m_sensorModel;
    CalibrationModel* m_calibrationModel;
    double m_upperFrequency = 0;
    double m_lowerFrequency = 0;
    ProcessLayer* m_layer = nullptr;
    QPointer<ProcessThread> m_thread;
    QTimer m_timer;
    // Wall time since the start: the one-second ticks miss a run shorter than a tick.
    QElapsedTimer m_clock;
    ProcessStatus m_status = PROCESS_INITIALIZING;
};
