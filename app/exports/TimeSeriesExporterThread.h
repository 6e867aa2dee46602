#pragma once

#include "vtlib/results/TSExporterData.h"

#include <QThread>

#include <memory>

class TimeSeriesExporter;

// Runs one time-series JSON writer; the progress is pulled from the GUI thread.
class TimeSeriesExporterThread : public QThread {
    Q_OBJECT
public:
    TimeSeriesExporterThread(TSExporterData data, QObject* parent = nullptr);
    ~TimeSeriesExporterThread() override;

    void run() override;

signals:
    void statusUpdated(int currentValue);
    void abortExporting();

public slots:
    virtual void stop();
    void updateCurrentValue();

private:
    std::unique_ptr<TimeSeriesExporter> m_writer;
};
