#pragma once

#include <QDir>
#include <QObject>
#include <QRunnable>
#include <QString>

// Deletes a removed recording's folder on the thread pool. Only a recording folder inside a
// project is ever deleted: an absolute path without "." or ".." steps to an existing folder,
// named as a receiver names recordings or holding recording metadata (an import keeps its
// source's name), whose parent holds the project marker. A symbolic link is removed as a link.
// The outcome is announced by `finished`, emitted on the pool's thread.
class RemovingFolderWorker : public QObject, public QRunnable {
    Q_OBJECT
public:
    explicit RemovingFolderWorker(QDir folder);

    void run() override;

    // True when `path` may be deleted by run().
    static bool isRemovableRecordingFolder(const QString& path);
    // Why run() would refuse to delete `path`; empty when it may.
    static QString refusalReason(const QString& path);

signals:
    // `problem` says why the folder, or part of it, is still there; empty when it is gone.
    void finished(QString folder, QString problem);

private:
    // Deletes the folder's contents and then the folder; empty when all of it went, else how much
    // was removed and which entries stayed, and why.
    static QString removeTree(const QString& folder);

    QDir m_folder;
    QString m_path; // as given, before QDir cleans or resolves it
};
