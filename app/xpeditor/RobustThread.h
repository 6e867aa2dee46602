#pragma once

#include "xpeditor/FilterResultTypes.h"

#include <QMap>
#include <QString>
#include <QThread>
#include <QVariant>

#include <atomic>

class CrosspowerDataInterface;

// Runs the engine's robust rejection over the records of every frequency of a site and hands
// the keep flags to the editor: key 0 RobustResults, 1 the algorithm, 2 the threshold, 3 the
// maximum reject ratio. A stop or a read failure ends the pass without robustFinished; the
// thread's finished() is emitted in every case.
class RobustThread : public QThread {
    Q_OBJECT
public:
    RobustThread(const QString& maskName, CrosspowerDataInterface* cache, RobustAlgorithm algorithm,
                 double threshold, double maxRejectRatio);

signals:
    void frequencyUpdated(double freq, int numFreqProcessed, int totalFreqs);
    void robustFinished(QString maskName, QMap<int, QVariant> robustResults);

public slots:
    void stop();

protected:
    void run() override;

private:
    void runPass();

    QString m_maskName;
    CrosspowerDataInterface* m_cache = nullptr;
    RobustAlgorithm m_algorithm;
    double m_threshold = 0.0;
    double m_maxRejectRatio = 0.0;
    std::atomic<bool> m_stop{false};
};
