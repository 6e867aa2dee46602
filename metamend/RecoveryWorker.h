#pragma once

#include <QObject>
#include <QString>

// One rebuild of a folder's "recmeta.json", run on a thread of its own: move the
// worker to the thread and connect the thread's started() to process(). Exactly one
// of finished() (the file was written) and error() (with the reason) ends every run;
// a worker without a path does nothing and signals nothing.
class RecoveryWorker : public QObject {
    Q_OBJECT
public:
    explicit RecoveryWorker(QObject* parent = nullptr);

    void setPath(QString path);

signals:
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    QString m_path;
};
