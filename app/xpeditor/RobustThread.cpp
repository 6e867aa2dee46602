/*
 * Runs one robust-rejection pass on a worker thread, asking the engine for a keep mask per
 * frequency from that frequency's records. Results are collected by frequency, and progress is
 * reported after each one. The parameters are packed into the result map only at the end. stop()
 * may be called from another thread: it sets an atomic flag that the pass checks before each
 * frequency and before each signal. A call to the engine that is already running is not
 * interrupted.
 */
#include "xpeditor/RobustThread.h"

#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTEditing.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <exception>

RobustThread::RobustThread(const QString& maskName, CrosspowerDataInterface* cache, RobustAlgorithm algorithm,
                           double threshold, double maxRejectRatio)
    : m_maskName(maskName), m_cache(cache), m_algorithm(algorithm), m_threshold(threshold),
      m_maxRejectRatio(maxRejectRatio) {
    // Registered here on the creating thread, and again in run() before the pass builds its
    // QVariants.
    registerFilterResultTypes();
}

void RobustThread::stop() {
    m_stop = true;
}

void RobustThread::run() {
    registerFilterResultTypes();
    // An error ends the pass like a stop: reported once, no result, and finished() lets the
    // editor leave its run state.
    try {
        // Any exception reaching this point leaves the partial results unsent.
        runPass();
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
    } catch (const std::exception& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromUtf8(e.what()), QStringLiteral("RobustThread"),
                                                     VT_UNKNOWN_ERROR);
    } catch (...) {
        VtExceptionHandler::getInstance()->showError(QStringLiteral("Unknown Error"),
                                                     QStringLiteral("RobustThread"), VT_UNKNOWN_ERROR);
    }
}

void RobustThread::runPass() {
    const QVector<double> frequencies = m_cache->frequencies();
    const int n = frequencies.size();
    RobustResults results;
    for (int k = 0; k < n; ++k) {
        // Once stopped, no further frequency is read and robustFinished is never emitted.
        if (m_stop)
            return;
        const double f = frequencies[k];
        const auto records = m_cache->readCrosspowersByFreq(f);
        results[f] = MTEditing::getRobustBoolMask(records, m_threshold, m_maxRejectRatio, m_algorithm, f);
        if (!m_stop)
            emit frequencyUpdated(f, k, n);
    }
    // The map is assembled even after a stop, but it is only sent if no stop arrived.
    QMap<int, QVariant> map;
    map.insert(0, QVariant::fromValue(results));
    map.insert(1, QVariant::fromValue(m_algorithm));
    map.insert(2, m_threshold);
    map.insert(3, m_maxRejectRatio);
    if (!m_stop)
        emit robustFinished(m_maskName, map);
}
