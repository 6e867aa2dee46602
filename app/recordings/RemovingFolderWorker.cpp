#include "recordings/RemovingFolderWorker.h"

#include "common/VeltropUtil.h"
#include "recmeta/RecDataIO.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

RemovingFolderWorker::RemovingFolderWorker(QDir folder) : m_folder(std::move(folder)), m_path(m_folder.path()) {
    setAutoDelete(true);
}

bool RemovingFolderWorker::isRemovableRecordingFolder(const QString& path) {
    // QDir("") is the current directory: an empty or relative path must never reach a delete.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    // No "." or ".." step: the folder checked below is the folder deleted, links or not.
    const QStringList steps = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    if (steps.contains(QStringLiteral(".")) || steps.contains(QStringLiteral("..")))
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || info.isRoot())
        return false;
    // A receiver's folder name, or an imported recording's own name with its metadata inside.
    if (!VeltropUtil::isDirNameRecordingFormat(info.fileName()) && !RecDataIO::isRecordingDirectory(path))
        return false;
    // The marker is looked up beside the entry itself, not beside a link's target.
    return QFile::exists(info.absolutePath() + QLatin1Char('/') + QLatin1String(VeltropUtil::PROJECT_MARKER_NAME));
}

void RemovingFolderWorker::run() {
    const QFileInfo info(m_path);
    if (!isRemovableRecordingFolder(m_path) || !info.isReadable()) {
        qWarning() << "Wrong/unreadable path" << m_folder << "Did not remove anything";
        return;
    }
    if (info.isSymLink()) {
        if (!QFile::remove(info.absoluteFilePath()))
            qWarning() << "Did not remove everything from" << m_folder;
        return;
    }
    if (!QDir(info.absoluteFilePath()).removeRecursively())
        qWarning() << "Did not remove everything from" << m_folder;
}
