#pragma once

#include "core/VtThreadType.h"

#include <QDir>
#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>

Q_DECLARE_METATYPE(QDir)

// Base of the long-running workers: an identifier that every signal carries, so that one broadcast
// of cancel/pause/resume reaches only the thread it names, run flags polled by the subclass's run,
// and progress signals. The object lives on the GUI thread; run executes on the worker.
class VtThread : public QThread {
    Q_OBJECT

public:
    VtThread(VtThreadType type, QString id, QObject* parent = nullptr);

    virtual QDir getDestinationDir();

    QString id() const { return m_id; }
    VtThreadType type() const { return m_type; }
    bool isCancelled() const { return m_cancelled; }
    bool isPaused() const { return m_paused; }
    bool hasStarted() const { return m_started; }
    int itemCount() const { return m_itemCount; }
    QString finishedMessage() const { return m_finishedMessage; }

signals:
    void started(QString threadID);
    void cancelled(QString threadID);
    void finished(QString threadID);
    void update(QString threadID, int value);
    void paused(QString threadID);
    void resumed(QString threadID);
    void success(QDir destinationDir);
    void updateMessage(QString threadID, QString message);
    void updateRange(QString threadID, int range);

public slots:
    virtual void cancel(QString id);
    virtual void pause(QString id);
    virtual void resume(QString id);
    virtual void cancel();
    virtual void pause();
    virtual void resume();
    void setDestinationDir(QDir dir);

protected:
    std::atomic<bool> m_keepRunning{true};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_cancelled{false};
    VtThreadType m_type;
    QString m_finishedMessage;
    int m_itemCount = 0;
    QString m_id;
    QDir m_destinationDir;
};
