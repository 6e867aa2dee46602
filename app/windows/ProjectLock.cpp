/*
 * Wraps a QLockFile on a project's lock file. tryLock makes one attempt without waiting and
 * records why it failed. failureText and the Result reflect only that latest attempt. holderText
 * builds the user's message from the lock file's own holder record and the file's modification
 * time.
 */
#include "windows/ProjectLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

ProjectLock::ProjectLock(const QString& lockFilePath) : m_path(lockFilePath), m_lock(new QLockFile(lockFilePath)) {
    m_lock->setStaleLockTime(0);
}

// Releasing removes the file; when it was deleted meanwhile there is nothing left to remove.
ProjectLock::~ProjectLock() = default;

ProjectLock::Result ProjectLock::tryLock() {
    // A timeout of 0 makes a single attempt that returns at once, whatever the outcome.
    if (m_lock->tryLock(0)) {
        m_error = QLockFile::NoError;
        return Locked;
    }
    m_error = m_lock->error();
    // Only a lock held by someone else maps to HeldElsewhere; a permission or unknown error
    // becomes NotLocked, and failureText then tells the two apart.
    return m_error == QLockFile::LockFailedError ? HeldElsewhere : NotLocked;
}

bool ProjectLock::isLocked() const { return m_lock->isLocked(); }

QString ProjectLock::failureText() const {
    switch (m_error) {
    case QLockFile::NoError:
        return QString();
    case QLockFile::LockFailedError:
        return QStringLiteral("held by another instance");
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create the lock file");
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

QString ProjectLock::holderText() const {
    const auto tr = [](const char* text) { return QCoreApplication::translate("ProjectLock", text); };
    const QFileInfo file(m_path);
    // The "since" time comes from the file's modification time, not from anything written inside
    // it.
    const QString since = file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    qint64 pid = 0;
    QString host, app;
    QString text;
    // A failed read of the lock info, or a pid of 0, leads to the second wording. This covers a
    // file that exists but holds no usable holder record.
    if (m_lock->getLockInfo(&pid, &host, &app) && pid > 0) {
        text = tr("It is held by process %1%2 on the computer \"%3\" since %4.")
                   .arg(pid)
                   .arg(app.isEmpty() ? QString() : " (" + app + ")")
                   .arg(host.isEmpty() ? tr("unknown") : host)
                   .arg(since);
    } else {
        // A power cut can leave the file written but empty.
        text = tr("Its lock file names no program (it may be left by a power cut or a crash); it dates from %1.")
                   .arg(since);
    }
    // The removal hint uses the absolute path in the platform's own separators, so the user can
    // find the file as written.
    return text + "\n" +
           tr("Once that program is surely gone, removing the file \"%1\" opens the project.")
               .arg(QDir::toNativeSeparators(file.absoluteFilePath()));
}
