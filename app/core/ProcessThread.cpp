/*
 * Runs a job's processing layer on its own thread. The layer moves to this thread on construction
 * and back to the application's main thread at the end of run, before finished is emitted. run
 * reports Processing, then Running Robust when there are templates, then one final status derived
 * from the stop flag and the outcome of the stages.
 */
#include "core/ProcessThread.h"

#include "common/VeltropUtil.h"
#include "core/ProcessLayer.h"
#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>

#include <exception>

ProcessThread::ProcessThread(QString id, ProcessLayer* layer, QString siteFolder, QObject* parent)
    : VtThread(VT_THREAD_MT_PROCESSING, std::move(id), parent), m_layer(layer),
      m_siteFolder(std::move(siteFolder)) {
    // Qt moves only objects without a parent, and from then on the layer's events are handled on
    // this thread.
    m_layer->moveToThread(this);
}

void ProcessThread::stop() {
    // exchange lets only the first call reach the layer, and once run has set the flag, stop no
    // longer touches it.
    if (!m_stop.exchange(true))
        m_layer->stop();
}

void ProcessThread::run() {
    qRegisterMetaType<ProcessStatus>("ProcessStatus");
    qRegisterMetaType<VtExceptionType>("VtExceptionType");
    emit statusUpdated(PROCESS_PROCESSING);

    // A stop requested before the run starts skips processing, and the job ends as Cancelled.
    ProcessStatus status = PROCESS_CANCELLED;
    if (!m_stop) {
        bool done = false;
        bool ok = false;
        try {
            const bool ran = m_layer->startProcessing();
            if (ran && m_layer->hasRobustTemplates()) {
                // The job is done only when the robust stage is: a failure there is an error, or a
                // partial result when the user keeps it.
                emit statusUpdated(PROCESS_RUNNING_ROBUST);
                done = m_layer->runRobustTemplates();
            } else {
                done = ran;
            }
            ok = done;
        } catch (const VtException& e) {
            const unsigned processed = m_layer->secondsProcessed();
            emit setSecondsProcessed(int(processed));
            const QString message = QString::fromUtf8(e.what());
            // When a driver has already processed data, ok takes the user's answer: true without a
            // stop gives Done Partially, false gives Error.
            if (m_layer->driver() && processed > 0) {
                // A stop answers the question with Cancel, so a task that waits for this thread
                // never waits for a box the GUI thread cannot show.
                ok = VtExceptionHandler::getInstance()->askFromWorker(
                    VeltropUtil::getVtExceptionErrorFromCode(e.type), message, "Save Process",
                    "Cancel Process", m_stop);
            } else {
                VtExceptionHandler::getInstance()->showError(message + "\n\n" + "Processing aborted.",
                                                             "processing/ProcessThread:48", e.type);
            }
            m_layer->stop();
        } catch (const std::exception& e) {
            VtExceptionHandler::getInstance()->showError(QString::fromUtf8(e.what()),
                                                         "processing/ProcessThread:53", VT_UNKNOWN_ERROR);
        } catch (...) {
            VtExceptionHandler::getInstance()->showError("An unknown error occurred.",
                                                         "processing/ProcessThread:56", VT_UNKNOWN_ERROR);
        }
        // A stop outranks every outcome, even a completed run.
        if (m_stop)
            status = PROCESS_CANCELLED;
        else if (done)
            status = PROCESS_DONE;
        else if (ok)
            status = PROCESS_DONE_PARTIALLY;
        else
            status = PROCESS_ERROR;
    }

    m_stop = true;
    m_status = status;
    emit statusUpdated(status);
    // The move has to happen here, on the thread the layer lives in, so that the task can later
    // delete the layer on the GUI thread.
    m_layer->moveToThread(QCoreApplication::instance()->thread());
    emit finished(m_id);
}
