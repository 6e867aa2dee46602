#include "windows/ProjectLock.h"

ProjectLock::ProjectLock(const QString& lockFilePath) : m_path(lockFilePath), m_lock(new QLockFile(lockFilePath)) {
    m_lock->setStaleLockTime(0);
}

// Releasing removes the file; when it was deleted meanwhile there is nothing left to remove.
ProjectLock::~ProjectLock() = default;

ProjectLock::Result ProjectLock::tryLock() {
    if (m_lock->tryLock(0)) {
        m_error = QLockFile::NoError;
        return Locked;
    }
    m_error = m_lock->error();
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
