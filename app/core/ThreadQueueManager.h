#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ThreadQueueWidget;
class VtThread;

// The process-wide queue of import threads: runs them one at a time in the order they were added,
// shows each as a row of the copy-queue window, and keeps the tray tooltip and balloons up to date.
class ThreadQueueManager : public QObject {
    Q_OBJECT

public:
    static ThreadQueueManager* getInstance();
    ~ThreadQueueManager() override;

    void addThread(VtThread* thread, const QString& text);
    void startQueue();
    bool isImporting(QString projectPath);
    VtThread* getThread(const QString& id);
    int getNumTasks() const;
    void updateStatusTooltip();

    static ThreadQueueWidget* widget;

signals:
    void finished(QString threadID);

public slots:
    void showDialog();
    void hideDialog();
    void beginNext(QString lastID = QString());
    void finish(QString threadID);
    void cancelImportThreads(QString destinationProjectPath = QString());

private:
    ThreadQueueManager();
    void dropFromQueue(const QString& threadID);

    static ThreadQueueManager* singleton;

    QMap<QString, VtThread*> m_threads;
    bool m_queueStarted = false;
    bool m_busy = false;
    QStringList m_queue;
    int m_running = 0;
};
