/*
 * Implements the copy machinery shared by the import threads. copyFile backs up each file it would
 * replace in an existing recording and records each successful copy. cleanup uses those records to
 * remove the copies, restore the backups and remove this run's folders. The held-update functions
 * let the GUI thread later keep or undo a successful update. Pause, resume and cancel share
 * m_pauseMutex with waitWhilePaused and settleCancelled, so a cancel either lands before the run
 * settles or is ignored.
 */
#include "core/VtCopyThread.h"

#include "common/VeltropUtil.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QtDebug>

#include <algorithm>

const QString VtCopyThread::BACKUP_SUFFIX = ".orvantabak";

VtCopyThread::VtCopyThread(QString sourcePath, QString destinationPath, QString id, VtThreadType type,
                           QObject* parent)
    : VtThread(type, std::move(id), parent), m_sourcePath(std::move(sourcePath)),
      m_destinationPath(std::move(destinationPath)) {}

VtCopyThread::~VtCopyThread() {
    // Held backups of an update nobody settled: the copy stays.
    if (m_holdBackups)
        deleteBackups();
}

VtCopyThread::HeldUpdate VtCopyThread::takeHeldUpdate() {
    // The success is the last thing the run tells.
    wait();
    HeldUpdate update;
    // Swapping empties the members, so the destructor's deleteBackups then finds nothing and only
    // the taker chooses between keepUpdate and undoUpdate.
    if (!m_recordingExisted || !m_holdBackups)
        return update;
    update.copiedFiles.swap(m_copiedFiles);
    update.backups.swap(m_backups);
    update.createdDirs.swap(m_createdDirs);
    return update;
}

void VtCopyThread::keepUpdate(HeldUpdate& update) {
    deleteBackupFiles(update.backups);
    update = HeldUpdate();
}

void VtCopyThread::undoUpdate(HeldUpdate& update) {
    // Copies go first, then each original comes back from its backup; folders go last, newest
    // first, so a child folder is removed before its parent.
    removeFiles(update.copiedFiles);
    restoreBackupFiles(update.backups);
    // Only folders left empty: rmdir removes nothing else.
    for (auto it = update.createdDirs.crbegin(); it != update.createdDirs.crend(); ++it)
        QDir().rmdir(*it);
    update = HeldUpdate();
}

QString VtCopyThread::getDestinationPath() const {
    return m_destinationPath;
}

void VtCopyThread::cancel(QString id) {
    QMutexLocker lock(&m_pauseMutex);
    // Once settleCancelled has run, a cancel changes nothing; the wake ends a running
    // waitWhilePaused at once.
    if (m_settled)
        return;
    VtThread::cancel(id);
    m_pauseChanged.wakeAll();
}

void VtCopyThread::pause(QString id) {
    QMutexLocker lock(&m_pauseMutex);
    // Taken under the same mutex as waitWhilePaused, so the flag cannot change between its check
    // and its wait.
    VtThread::pause(id);
}

void VtCopyThread::resume(QString id) {
    QMutexLocker lock(&m_pauseMutex);
    VtThread::resume(id);
    m_pauseChanged.wakeAll();
}

void VtCopyThread::waitWhilePaused() {
    QMutexLocker lock(&m_pauseMutex);
    // The 1 s timeout rechecks both flags even when they change without a wake.
    while (m_paused && m_keepRunning)
        m_pauseChanged.wait(&m_pauseMutex, 1000);
}

bool VtCopyThread::settleCancelled() {
    QMutexLocker lock(&m_pauseMutex);
    m_settled = true;
    return m_cancelled;
}

void VtCopyThread::checkIfEnoughSpace() {
    QStorageInfo storage(m_destinationPath);
    for (;;) {
        // Example: 10 GB in total with 4 GB already copied needs 6 GB free.
        const qint64 needed = m_totalBytes - m_copiedBytes;
        if (storage.bytesAvailable() >= needed || !m_keepRunning)
            return;
        emit notEnoughSpaceDetected(m_id, m_totalBytes);
        // pause() reaches this class's pause(id). The thread then holds until a resume or cancel,
        // reads the volume again and repeats the check.
        pause();
        waitWhilePaused();
        storage.refresh();
    }
}

bool VtCopyThread::backupFile(const QString& path) {
    // A missing path needs no backup and gives true; a folder or other non-file there gives false.
    if (!QFileInfo(path).isFile())
        return !QFileInfo::exists(path);
    const QString backup = path + BACKUP_SUFFIX;
    // Keeps one backup from being listed twice when the same file is replaced again in one run.
    const bool known = std::any_of(m_backups.cbegin(), m_backups.cend(), [&](const QFileInfo& b) {
        return b.absoluteFilePath() == QFileInfo(backup).absoluteFilePath();
    });
    if (QFileInfo::exists(backup)) {
        // A backup left by an interrupted import holds the older original: keep it as this file's backup.
        if (!known)
            m_backups.append(QFileInfo(backup));
        if (!QFile::remove(path)) {
            qWarning() << "Could not remove" << path;
            return false;
        }
        return true;
    }
    // With no older backup, the file itself becomes the backup, e.g. a.dat is renamed
    // a.dat.orvantabak.
    if (!QFile::rename(path, backup)) {
        qWarning() << "Could not back up" << path;
        return false;
    }
    m_backups.append(QFileInfo(backup));
    return true;
}

void VtCopyThread::restoreBackupFiles(QList<QFileInfo>& backups) {
    for (const QFileInfo& backup : qAsConst(backups)) {
        const QString backupPath = backup.absoluteFilePath();
        if (!QFileInfo(backupPath).isFile())
            continue;
        // Strips the suffix, so /p/a.dat.orvantabak gives /p/a.dat. A file already there is
        // removed first, since QFile::rename does not overwrite.
        const QString original = backupPath.left(backupPath.size() - BACKUP_SUFFIX.size());
        if (QFileInfo::exists(original) && !QFile::remove(original)) {
            qWarning() << "Could not remove" << original;
            continue;
        }
        if (!QFile::rename(backupPath, original))
            qWarning() << "Could not restore" << original << "from its backup";
    }
    // Cleared even when some restores failed, so a second call does nothing.
    backups.clear();
}

void VtCopyThread::deleteBackupFiles(QList<QFileInfo>& backups) {
    for (const QFileInfo& backup : qAsConst(backups)) {
        if (QFileInfo(backup.absoluteFilePath()).isFile() && !QFile::remove(backup.absoluteFilePath()))
            qWarning() << "Could not remove backup" << backup.absoluteFilePath();
    }
    backups.clear();
}

void VtCopyThread::removeFiles(QList<QFileInfo>& files) {
    for (const QFileInfo& copied : qAsConst(files)) {
        // A fresh QFileInfo, so the check reads the disk now rather than cached state.
        const QFileInfo now(copied.absoluteFilePath());
        if (now.exists() && now.isFile() && !QFile::remove(now.absoluteFilePath()))
            qWarning() << "Could not remove" << now.absoluteFilePath();
    }
    files.clear();
}

void VtCopyThread::restoreBackups() {
    restoreBackupFiles(m_backups);
}

void VtCopyThread::deleteBackups() {
    deleteBackupFiles(m_backups);
}

bool VtCopyThread::removeRecordingFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!VeltropUtil::isDirNameRecordingFormat(m_recordingName)) {
        qWarning() << "Refusing to remove" << path << ":" << m_recordingName
                   << "is not a recording folder name";
        return false;
    }
    // Only the working folder or a folder inside the recording's destination folder.
    const QString working = QDir(m_destinationPath).absoluteFilePath("." + m_recordingName);
    // Example: destination /proj and name R1 give working /proj/.R1 and final /proj/R1. Only the
    // working folder goes with its contents; folders inside either go only when empty.
    const QString final = QDir(m_destinationPath).absoluteFilePath(m_recordingName);
    const QString target = info.absoluteFilePath();
    if (target == working)
        return QDir(target).removeRecursively();
    if (target.startsWith(final + "/") || target.startsWith(working + "/"))
        return QDir(target).rmdir(target);
    qWarning() << "Refusing to remove" << path << ": not a folder of recording" << m_recordingName;
    return false;
}

bool VtCopyThread::copyFile(QFileInfo source, QString targetPath) {
    double value = 0;
    QChar unit;
    // The text shows the size of the whole copy, not of this file, with two decimals, e.g. 1.50GB.
    VeltropUtil::convertBytesToHumanReadable(m_totalBytes, &value, &unit);
    emit updateMessage(
        m_id,
        QString::number(value, 'f', 2) +
            QString("%1B | Copying %2").arg(unit.isNull() ? QString() : QString(unit), source.fileName()));
    bool result = true;
    if (QFileInfo::exists(targetPath)) {
        if (m_recordingExisted) {
            // An update never loses a file: what it replaces goes to a backup first.
            if (!backupFile(targetPath))
                result = false;
        } else {
            // For a new recording the target is removed and the copy still runs, but the call
            // returns false.
            if (!QFile::remove(targetPath)) {
                qWarning() << "Could not remove" << targetPath;
            }
            qWarning() << targetPath << "already exists. Overwriting..";
            result = false;
        }
    }
    if (QFile::copy(source.absoluteFilePath(), targetPath)) {
        // Only successful copies add bytes and join the list that cleanup removes. m_filesDone
        // counts every attempt, so progress moves on after a failure too.
        m_copiedBytes += source.size();
        m_copiedFiles.append(QFileInfo(targetPath));
    } else {
        qWarning() << "Could not copy " << source.fileName();
        result = false;
    }
    ++m_filesDone;
    emit update(m_id, m_filesDone);
    return result;
}

void VtCopyThread::cleanup() {
    emit updateRange(m_id, 0);
    // Copies go before backups are restored, so each original name is free when its backup comes
    // back.
    removeFiles(m_copiedFiles);
    restoreBackups();
    if (m_recordingExisted) {
        // Folders this run added to an existing recording go again when they are empty.
        for (auto it = m_createdDirs.crbegin(); it != m_createdDirs.crend(); ++it)
            removeRecordingFolder(*it);
        return;
    }
    emit updateMessage(m_id, "Canceled - cleaning up");
    // The folder goes with its contents only when m_destinationDir is the hidden working folder;
    // removeRecordingFolder refuses other paths or removes them only when empty.
    removeRecordingFolder(m_destinationDir.absolutePath());
}
