/*
 * Copies the same XY and YX ranges onto every frequency of the site on a worker thread, without
 * reading records. A curve whose range is flagged empty gets no entries. The atomic stop flag is
 * checked before each frequency; a stop suppresses thresholdCalcFinished.
 */
#include "xpeditor/RunMPThresholdThread.h"

#include "xpeditor/CrosspowerDataInterface.h"

RunMPThresholdThread::RunMPThresholdThread(CrosspowerDataInterface* cache, const MPMaskRange& rangeXY,
                                           const MPMaskRange& rangeYX, const QString& maskName)
    : m_cache(cache), m_rangeXY(rangeXY), m_rangeYX(rangeYX), m_maskName(maskName) {
    registerFilterResultTypes();
}

void RunMPThresholdThread::stop() {
    m_stop = true;
}

void RunMPThresholdThread::run() {
    registerFilterResultTypes();
    const QVector<double> frequencies = m_cache->frequencies();
    MPRangeResults xy, yx;
    for (double f : frequencies) {
        if (m_stop)
            break;
        // A range flagged empty is left out, so that curve's map stays empty.
        if (!m_rangeXY.empty)
            xy.insert(f, m_rangeXY);
        if (!m_rangeYX.empty)
            yx.insert(f, m_rangeYX);
        // Emitted for every frequency visited, even one where both curves were skipped.
        emit modifyModelRange(f);
    }
    QMap<int, QVariant> map;
    map.insert(0, QVariant::fromValue(xy));
    map.insert(1, QVariant::fromValue(yx));
    if (!m_stop)
        emit thresholdCalcFinished(m_maskName, map);
}
