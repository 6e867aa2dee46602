#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The lock of an open project: ".opened" in its folder. Owned by the project window from the
// moment it is taken, so that every way out of a failed opening releases it again.
class ProjectLock {
public:
    enum Result { Locked, HeldElsewhere, NotLocked };

    explicit ProjectLock(const QString& lockFilePath);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // One attempt, no waiting. A lock counts as stale only when its holder is known to be gone
    // (this host, process not running): a file time alone says nothing about a holder on
    // another computer, whose project must not be written by two instances.
    Result tryLock();
    bool isLocked() const;
    QString filePath() const { return m_path; }
    // Why the last attempt failed, for the log.
    QString failureText() const;
    // For the user, after a refusal: who holds the lock (computer, process, since when, or that
    // the file names nobody) and that removing it opens the project once that holder is gone.
    QString holderText() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLockFile::LockError m_error = QLockFile::NoError;
};
