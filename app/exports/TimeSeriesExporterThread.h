#pragma once

#include "vtlib/results/TSExporterData.h"

#include <QThread>

#include <functional>
#include <memory>

class TimeSeriesExporter;

// Runs one time-series JSON writer; the progress is pulled from the GUI thread.
class TimeSeriesExporterThread : public QThread {
    Q_OBJECT
public:
    TimeSeriesExporterThread(TSExporterData data, QObject* parent = nullptr);
    ~TimeSeriesExporterThread() override;

    void run() override;

    // Test seam: while set, builds the writer of every new thread in place of the JSON writers.
    using WriterFactory = std::function<std::unique_ptr<TimeSeriesExporter>(TSExporterData data)>;
    static void setWriterFactory(WriterFactory factory);

signals:
    void statusUpdated(int currentValue);
    void abortExporting();

public slots:
    virtual void stop();
    void updateCurrentValue();

private:
    static WriterFactory& writerFactory();

    std::unique_ptr<TimeSeriesExporter> m_writer;
};
