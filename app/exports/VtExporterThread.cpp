#include "exports/VtExporterThread.h"

#include <QMutexLocker>

VtExporterThread::VtExporterThread(int exportType_, QObject* parent) : QThread(parent), exportType(exportType_) {}

VtExporterThread::~VtExporterThread() {
    // A worker is only destroyed after its run; never leave a running thread behind.
    if (isRunning()) {
        cancel();
    }
}

bool VtExporterThread::getIsCanceled() const {
    QMutexLocker lock(&mutex);
    return canceled;
}

void VtExporterThread::setCanceled() {
    QMutexLocker lock(&mutex);
    canceled = true;
}

void VtExporterThread::cancel() {
    setCanceled();
    quit();
    wait();
}
