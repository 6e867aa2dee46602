#pragma once

#include "vtlib/results/TSExporterData.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ChannelDataItem;
class QTimer;
class RecordingDataItem;
class TimeSeriesExporterThread;

// The time-series export of one recording: builds the writer's request from the recording's
// metadata, runs it on a worker thread, relays its progress and reports how it ended.
class TSExporter : public QObject {
    Q_OBJECT
public:
    enum Status { Finished = 0, Canceled = 1, Aborted = 2 };

    TSExporter(const RecordingDataItem* recording, QString folder, QDateTime start, QDateTime stop,
               QObject* parent = nullptr);
    ~TSExporter() override;

    void runThread();
    // Progress units the writer counts for this recording (whole periods, or stacks).
    int total() const { return m_total; }
    const TSExporterData& request() const { return m_data; }
    // False for a recording kind no writer exists for: nothing is run.
    bool hasRequest() const { return m_hasRequest; }
    bool isRunning() const { return !m_thread.isNull(); }
    int status() const { return m_status; }

    static QString getChanDataPath(const ChannelDataItem* channel, const RecordingDataItem* recording);

signals:
    void exportCanceled();
    void updateProgressBar(int currentValue);
    void exportProcessFinished();

public slots:
    void timeseriesExportCanceled();
    void exportStatusUpdated(int currentValue);
    void exportingAborted();
    void threadFinished();

private:
    // Fills the recording's own span where start or stop is invalid.
    void fillCommon(const RecordingDataItem* recording, QDateTime& start, QDateTime& stop);
    void fillMt(const RecordingDataItem* recording, QDateTime start, QDateTime stop);
    void fillStacked(const RecordingDataItem* recording, QDateTime start, QDateTime stop, int kind);
    static QList<const ChannelDataItem*> switchedOnChannels(const RecordingDataItem* recording);
    // Path, serial or dipole and polarity of a switched-on channel; returns its tag.
    std::string addChannel(const ChannelDataItem* channel);

    TSExporterData m_data;
    int m_total = 0;
    QTimer* m_timer = nullptr;
    QPointer<TimeSeriesExporterThread> m_thread;
    int m_status = Finished;
    bool m_hasRequest = false;
};
