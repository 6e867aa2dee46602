/*
 * Implements the base worker: identifier-filtered cancel, pause and resume that set the atomic run
 * flags polled by run, and GUI-thread handlers that turn started into started(id) and the
 * id-carrying finished into success unless cancelled.
 */
#include "core/VtThread.h"

VtThread::VtThread(VtThreadType type, QString id, QObject* parent)
    : QThread(parent), m_type(type), m_id(std::move(id)) {
    qRegisterMetaType<QDir>("QDir");
    // Both arrive on the GUI thread, where this object lives.
    connect(this, &VtThread::finished, this, [this](QString) {
        // A cancelled thread still emits finished but never success.
        if (!m_cancelled)
            emit success(m_destinationDir);
    });
    connect(this, &QThread::started, this, [this] {
        m_started = true;
        emit started(m_id);
    });
}

QDir VtThread::getDestinationDir() {
    return m_destinationDir;
}

void VtThread::cancel(QString id) {
    if (id != m_id)
        return;
    // Clears m_keepRunning for run to stop, and keeps m_cancelled so the finish handler can tell a
    // cancel apart.
    m_keepRunning = false;
    m_cancelled = true;
    emit cancelled(m_id);
}

void VtThread::pause(QString id) {
    if (id != m_id)
        return;
    m_paused = true;
    emit paused(m_id);
}

void VtThread::resume(QString id) {
    if (id != m_id)
        return;
    m_paused = false;
    emit resumed(m_id);
}

void VtThread::cancel() {
    cancel(m_id);
}
void VtThread::pause() {
    pause(m_id);
}
void VtThread::resume() {
    resume(m_id);
}

void VtThread::setDestinationDir(QDir dir) {
    m_destinationDir = dir;
}
