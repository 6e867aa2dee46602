#pragma once

#include "xpeditor/FilterResultTypes.h"

#include <QMap>
#include <QString>
#include <QThread>
#include <QVariant>

#include <atomic>

class CrosspowerDataInterface;

// Spreads one magnitude/phase range per curve over every frequency of a site: key 0 the XY
// MPRangeResults, key 1 the YX ones (a curve without limits stays empty). Reads no records.
class RunMPThresholdThread : public QThread {
    Q_OBJECT
public:
    RunMPThresholdThread(CrosspowerDataInterface* cache, const MPMaskRange& rangeXY, const MPMaskRange& rangeYX,
                         const QString& maskName);

signals:
    void modifyModelRange(double freq);
    void thresholdCalcFinished(QString maskName, QMap<int, QVariant> results);

public slots:
    void stop();

protected:
    void run() override;

private:
    CrosspowerDataInterface* m_cache = nullptr;
    MPMaskRange m_rangeXY;
    MPMaskRange m_rangeYX;
    std::atomic<bool> m_stop{false};
    QString m_maskName;
};
