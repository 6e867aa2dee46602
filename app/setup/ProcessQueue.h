#pragma once

#include "common/ProcParams.h"
#include "core/ProcessStatus.h"
#include "core/ProcessTask.h"
#include "vtlib/engine/CrossPowerOut_t.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

class CalibrationModel;
class SensorProxyModel;

using SegmentCrossPowerMap = std::map<double, std::vector<CrossPowerOut_t>>;

// Runs the parallel noise-test set-ups, which have no window of their own: each start makes a
// site folder named by a fresh process id, copies the calibration files into it, announces the
// site and runs one processing task, whose reports it passes on tagged with the id.
class ProcessQueue : public QObject {
    Q_OBJECT
public:
    ProcessQueue(SensorProxyModel* sensorModel, CalibrationModel* calibrationModel, QString projectPath,
                 QObject* parent = nullptr);
    ~ProcessQueue() override;

    void startProcessing(ProcParams params);
    QString createProcessSiteDirectory(const QString& id);
    bool setupProcessTask(const QString& id, const QString& path, ProcParams* params);

    // Tasks set up and not yet ended; the project counts as processing while this is not 0.
    int taskCount() const { return m_tasks.size(); }
    ProcessTask* task(const QString& id) const { return m_tasks.value(id); }

public slots:
    void cancelProcess(QString uuid);

signals:
    void newProcessSite(QString path, ProcParams params);
    void siteFinished(QString processID, ProcParams params, const SegmentCrossPowerMap& cpDump);
    void processingFailed(QString processID);
    void updateStatus(QString processID, ProcessStatus status);
    void updateMTResult(QString processID, MTResultMap out);
    void updateAvgCrosspowers(QString processID, AvgCrossPowerMap out);
    void updateElapsedTime(QString processID, int time);
    void updateProgress(QString processID, int progress);
    void updateRemainingTime(QString processID, int time);
    void updateSecondsProcessed(QString processID, int duration);

private:
    void taskStatusChanged(QString id, ProcessStatus status);

    SensorProxyModel* m_sensorModel;
    CalibrationModel* m_calibrationModel;
    QString m_projectPath;
    QMap<QString, ProcessTask*> m_tasks;
};
