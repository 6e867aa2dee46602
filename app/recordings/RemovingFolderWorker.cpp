#include "recordings/RemovingFolderWorker.h"

#include "common/VeltropUtil.h"
#include "recmeta/RecDataIO.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

RemovingFolderWorker::RemovingFolderWorker(QDir folder) : m_folder(std::move(folder)), m_path(m_folder.path()) {
    setAutoDelete(true);
}

bool RemovingFolderWorker::isRemovableRecordingFolder(const QString& path) {
    return refusalReason(path).isEmpty();
}

QString RemovingFolderWorker::refusalReason(const QString& path) {
    // QDir("") is the current directory: an empty or relative path must never reach a delete.
    if (path.isEmpty() || QDir::isRelativePath(path))
        return tr("its path is not a full path");
    // No "." or ".." step: the folder checked below is the folder deleted, links or not.
    const QStringList steps = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    if (steps.contains(QStringLiteral(".")) || steps.contains(QStringLiteral("..")))
        return tr("its path steps through \".\" or \"..\"");
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || info.isRoot())
        return tr("it is not an existing folder");
    // A receiver's folder name, or an imported recording's own name with its metadata inside.
    if (!VeltropUtil::isDirNameRecordingFormat(info.fileName()) && !RecDataIO::isRecordingDirectory(path))
        return tr("it is not a recording folder");
    // The marker is looked up beside the entry itself, not beside a link's target.
    if (!QFile::exists(info.absolutePath() + QLatin1Char('/') + QLatin1String(VeltropUtil::PROJECT_MARKER_NAME)))
        return tr("the folder holding it is no project folder (it has no project marker)");
    if (!info.isReadable())
        return tr("it cannot be read");
    return QString();
}

QString RemovingFolderWorker::removeTree(const QString& folder) {
    // Deepest entries first, so each folder is empty when its turn comes.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList folders;
    QStringList stayed;
    int files = 0;
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            folders.prepend(entry);
            continue;
        }
        ++files;
        QFile file(entry);
        if (!file.remove())
            stayed
                << tr("%1 could not be removed: %2").arg(QDir::toNativeSeparators(entry), file.errorString());
    }
    const int filesStayed = stayed.size();
    folders.append(folder);
    const QDir::Filters anything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& dir : qAsConst(folders))
        // A folder that still holds what stayed needs no line of its own.
        if (!QDir().rmdir(dir) && QDir(dir).isEmpty(anything))
            stayed << tr("the folder %1 could not be removed").arg(QDir::toNativeSeparators(dir));
    if (stayed.isEmpty())
        return QString();

    // The removal goes on past an entry that stays: the user must know whether the recording
    // is still whole.
    constexpr int listed = 5;
    QString what = stayed.mid(0, listed).join(QStringLiteral("; "));
    if (stayed.size() > listed)
        what += tr("; and %1 more").arg(stayed.size() - listed);
    const int removed = files - filesStayed;
    if (removed == 0)
        return files == 0 ? what : tr("None of its %1 files was removed: %2.").arg(files).arg(what);
    return tr("%1 of its %2 files were removed, so the recording's data is no longer whole. What stayed: %3. "
              "Delete the recording again once that can be removed.")
        .arg(removed)
        .arg(files)
        .arg(what);
}

void RemovingFolderWorker::run() {
    QString problem = refusalReason(m_path);
    const QFileInfo info(m_path);
    if (problem.isEmpty() && info.isSymLink()) {
        QFile link(info.absoluteFilePath());
        if (!link.remove())
            problem = tr("the link could not be removed: %1").arg(link.errorString());
    } else if (problem.isEmpty()) {
        problem = removeTree(info.absoluteFilePath());
    }
    if (!problem.isEmpty())
        qWarning().noquote() << "The folder" << m_path << "was not removed:" << problem;
    emit finished(m_path, problem);
}
