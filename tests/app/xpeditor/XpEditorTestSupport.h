#pragma once

// Helpers of the cross-power editor tests: an error presenter that counts without a user, a
// latch that holds Qt's global pool, and a collector of crosspowersReady on the GUI thread.
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <vector>

namespace xptest {

class CountingPresenter : public MessageBoxPresenter {
public:
    CountingPresenter() { VtExceptionHandler::setPresenter(this); }
    ~CountingPresenter() override { VtExceptionHandler::setPresenter(nullptr); }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        titles.push_back(title);
        texts.push_back(text);
    }
    std::vector<QString> titles, texts;
};

// Holds the global pool's only thread until released; the pool's size is restored after.
class PoolLatch {
public:
    PoolLatch() : m_previous(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        m_task = QtConcurrent::run([this] {
            m_running.release();
            m_gate.acquire();
        });
        m_running.acquire();
    }
    void release() {
        if (!m_released) {
            m_released = true;
            m_gate.release();
            m_task.waitForFinished();
        }
    }
    ~PoolLatch() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previous);
    }

private:
    int m_previous;
    QSemaphore m_running, m_gate;
    QFuture<void> m_task;
    bool m_released = false;
};

// crosspowersReady as received on the GUI thread (queued from pool threads).
struct ReadyLog {
    explicit ReadyLog(CrosspowerDataInterface& cache) {
        QObject::connect(&cache, &CrosspowerDataInterface::crosspowersReady, &context,
                         [this](double f) { frequencies.push_back(f); });
    }
    QObject context;
    std::vector<double> frequencies;
};

} // namespace xptest
