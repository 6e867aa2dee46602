#pragma once

#include <QDir>
#include <QRunnable>
#include <QString>

// Deletes a removed recording's folder on the thread pool. Only a recording folder inside a
// project is ever deleted: an absolute path without "." or ".." steps to an existing folder,
// named as a receiver names recordings or holding recording metadata (an import keeps its
// source's name), whose parent holds the project marker. A symbolic link is removed as a link.
class RemovingFolderWorker : public QRunnable {
public:
    explicit RemovingFolderWorker(QDir folder);

    void run() override;

    // True when `path` may be deleted by run().
    static bool isRemovableRecordingFolder(const QString& path);

private:
    QDir m_folder;
    QString m_path; // as given, before QDir cleans or resolves it
};
