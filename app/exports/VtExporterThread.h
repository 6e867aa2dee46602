#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

// Common base of the export workers: a thread with a cancel flag under a mutex and the lists a
// run leaves for its controller. cancel() blocks the calling (GUI) thread until run has returned.
class VtExporterThread : public QThread {
    Q_OBJECT
public:
    VtExporterThread(int exportType, QObject* parent);
    ~VtExporterThread() override;

    virtual bool getIsCanceled() const;
    virtual int getMaxProgressVal() = 0;

    int exportType;
    QStringList duplicates;
    QStringList results;
    QStringList errors;

signals:
    void progressUpdated(int val);
    void cancelOperation();

public slots:
    virtual void cancel();

protected:
    void setCanceled();

    // Atomic as well, so race checkers that cannot see inside Qt's mutex see the hand-over.
    std::atomic<bool> canceled{false};
    mutable QMutex mutex;
};
