#include "core/ThreadQueueManager.h"

#include "core/ThreadQueueWidget.h"
#include "core/VtApplication.h"
#include "core/VtCopyThread.h"
#include "core/VtThread.h"

#include <QtDebug>

#include <algorithm>

namespace {
// An import thread that copies into this project folder.
bool importsInto(VtThread* thread, const QString& projectPath) {
    if (!isImportThreadType(thread->type()))
        return false;
    auto* copy = qobject_cast<VtCopyThread*>(thread);
    return copy && copy->getDestinationPath() == projectPath;
}
} // namespace

ThreadQueueManager* ThreadQueueManager::singleton = nullptr;
ThreadQueueWidget* ThreadQueueManager::widget = nullptr;

ThreadQueueManager* ThreadQueueManager::getInstance() {
    if (!singleton)
        singleton = new ThreadQueueManager();
    return singleton;
}

ThreadQueueManager::ThreadQueueManager() : QObject(nullptr) {
    widget = new ThreadQueueWidget(nullptr);
    updateStatusTooltip();
}

ThreadQueueManager::~ThreadQueueManager() {
    if (widget)
        widget->deleteLater();
    widget = nullptr;
    if (singleton == this)
        singleton = nullptr;
}

void ThreadQueueManager::updateStatusTooltip() {
    int queued = 0;
    for (const QString& id : qAsConst(m_queue)) {
        VtThread* thread = m_threads.value(id, nullptr);
        if (thread && !thread->isRunning() && !thread->isFinished() && !thread->isCancelled())
            ++queued;
    }
    VtApplication::updateStatusTooltip(
        tr("%1 operations running\n%2 operations queued").arg(m_running).arg(queued));
}

void ThreadQueueManager::addThread(VtThread* thread, const QString& text) {
    const QString id = thread->id();
    if (VtThread* existing = m_threads.value(id, nullptr)) {
        // A thread still winding down after a cancel keeps its identifier until its end, so that its
        // finish is never taken for the new one's.
        if (!existing->isCancelled() || existing->isRunning()) {
            if (existing->isCancelled())
                qWarning() << "Import of" << id << "is still being cancelled; not queued again";
            delete thread;
            return;
        }
        m_threads.remove(id);
        if (!existing->hasStarted())
            existing->deleteLater();
    }
    m_threads.insert(id, thread);

    connect(thread, qOverload<QString>(&VtThread::started), widget, &ThreadQueueWidget::started);
    connect(thread, &VtThread::update, widget, &ThreadQueueWidget::updateProgress);
    connect(thread, &VtThread::updateMessage, widget, &ThreadQueueWidget::updateProgressText);
    connect(thread, &VtThread::updateRange, widget, &ThreadQueueWidget::updateRange);
    connect(thread, qOverload<QString>(&VtThread::finished), widget, &ThreadQueueWidget::finish);
    connect(thread, qOverload<QString>(&VtThread::finished), this, &ThreadQueueManager::finish);
    // Its own finished is posted from the worker before QThread::finished, so every receiver of the
    // former (this queue last) has run before the thread goes. Nobody else may delete it earlier.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Automatic, not direct: a thread that cancels itself emits this on its own thread.
    connect(thread, &VtThread::cancelled, this, [this](QString threadID) {
        dropFromQueue(threadID);
        updateStatusTooltip();
    });
    connect(widget, &ThreadQueueWidget::cancelled, thread, qOverload<QString>(&VtThread::cancel));

    widget->addThread(thread);
    widget->updateProgressText(id, text);
    m_queue.append(id);
    updateStatusTooltip();
}

void ThreadQueueManager::dropFromQueue(const QString& threadID) {
    // A thread that has started stays at the head until it finishes, so nothing else starts meanwhile.
    VtThread* thread = m_threads.value(threadID, nullptr);
    if (thread && thread->hasStarted())
        return;
    m_queue.removeAll(threadID);
}

void ThreadQueueManager::startQueue() {
    m_queueStarted = true;
    beginNext(QString());
}

void ThreadQueueManager::beginNext(QString lastID) {
    if (m_queueStarted && !m_busy && !m_queue.isEmpty()) {
        const QString next = m_queue.first();
        VtThread* thread = m_threads.value(next, nullptr);
        if (next != lastID && thread) {
            m_busy = true;
            ++m_running;
            thread->start(QThread::HighPriority);
            // Marked at once, so a cancel from here on waits for the thread instead of dropping its row.
            widget->started(next);
        }
    }
    updateStatusTooltip();
}

void ThreadQueueManager::finish(QString threadID) {
    --m_running;
    if (VtThread* thread = m_threads.value(threadID, nullptr)) {
        VtApplication::pushMessage(tr("%1").arg(thread->isCancelled() ? tr("Canceled") : tr("Finished")),
                                   thread->finishedMessage());
        m_queue.removeAll(threadID);
        m_threads.remove(threadID);
    }
    if (widget->rowCount() == 0)
        hideDialog();
    updateStatusTooltip();
    m_busy = false;
    if (m_queueStarted && !m_threads.isEmpty())
        beginNext(threadID);
    emit finished(threadID);
}

void ThreadQueueManager::cancelImportThreads(QString destinationProjectPath) {
    QStringList ids;
    for (auto it = m_threads.cbegin(); it != m_threads.cend(); ++it) {
        if (destinationProjectPath.isEmpty() || importsInto(it.value(), destinationProjectPath))
            ids << it.key();
    }
    widget->cancelAllCopyTasks(ids);
}

bool ThreadQueueManager::isImporting(QString projectPath) {
    if (projectPath.isEmpty())
        return m_busy;
    return std::any_of(m_threads.cbegin(), m_threads.cend(), [&](VtThread* thread) {
        return !thread->isCancelled() && importsInto(thread, projectPath);
    });
}

VtThread* ThreadQueueManager::getThread(const QString& id) {
    return m_threads.value(id, nullptr);
}

int ThreadQueueManager::getNumTasks() const {
    return widget ? widget->rowCount() : 0;
}

void ThreadQueueManager::showDialog() {
    if (widget && widget->rowCount() > 0)
        widget->show();
}

void ThreadQueueManager::hideDialog() {
    if (widget)
        widget->hide();
}
