#pragma once

#include "core/ProcessStatus.h"
#include "core/VtThread.h"

#include <atomic>

class ProcessLayer;

// Runs one processing layer on its own thread: the main MT processing, then the robust stage when
// the job has robust templates, and turns the outcome into the job's final status. A library error
// after data was processed lets the user keep the processed part ("Save Process").
class ProcessThread : public VtThread {
    Q_OBJECT

public:
    ProcessThread(QString id, ProcessLayer* layer, QString siteFolder, QObject* parent = nullptr);

    // Asks the run to end; also answers a pending Save/Cancel question with Cancel.
    void stop();
    ProcessStatus status() const { return m_status; }

signals:
    void statusUpdated(ProcessStatus status);
    void setSecondsProcessed(int duration);

protected:
    void run() override;

private:
    ProcessLayer* m_layer;
    std::atomic<ProcessStatus> m_status{PROCESS_INITIALIZING};
    QString m_siteFolder;
    std::atomic<bool> m_stop{false};
};
