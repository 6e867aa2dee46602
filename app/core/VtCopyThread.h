#pragma once

#include "core/VtThread.h"

#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

// Folder copy machinery shared by the import threads: file copy with backups of replaced files,
// clean-up of a cancelled copy, and the free-space wait.
class VtCopyThread : public VtThread {
    Q_OBJECT

public:
    static const QString BACKUP_SUFFIX;

    VtCopyThread(QString sourcePath, QString destinationPath, QString id, VtThreadType type,
                 QObject* parent = nullptr);
    ~VtCopyThread() override;

    virtual QString getDestinationPath() const;

    bool copyFile(QFileInfo source, QString targetPath);
    void cleanup();

    // What a finished update changed in the recording's folder: the files it copied, the backups
    // of those it replaced and the folders it made.
    struct HeldUpdate {
        QList<QFileInfo> copiedFiles;
        QList<QFileInfo> backups;
        QStringList createdDirs;
    };
    // An update that succeeds keeps its backups until its taker decides whether the copy stays;
    // a thread deleted before that keeps the copy. Set before the thread starts.
    void holdBackupsAfterSuccess() { m_holdBackups = true; }
    // Hands over what a successful update holds (nothing for a new recording, nor when the backups
    // were not held). On the GUI thread, once the copy has told its success.
    HeldUpdate takeHeldUpdate();
    // The copy stays: its backups go.
    static void keepUpdate(HeldUpdate& update);
    // The copy is taken back: the folder is as it was before it.
    static void undoUpdate(HeldUpdate& update);

    qint64 totalBytes() const { return m_totalBytes; }
    bool recordingExisted() const { return m_recordingExisted; }

    using VtThread::cancel;
    using VtThread::pause;
    using VtThread::resume;
    void cancel(QString id) override;
    void pause(QString id) override;
    void resume(QString id) override;

signals:
    void notEnoughSpaceDetected(QString message, qlonglong bytes);

public slots:
    // Returns once the destination volume can take the rest of the copy, or the thread is cancelled.
    void checkIfEnoughSpace();

protected:
    void run() override = 0;

    // Sleeps while paused, in steps of at most 1 s; a resume or a cancel ends the wait at once.
    void waitWhilePaused();
    // Decides, once and for good, whether the copy ends cancelled; a cancel that comes later is
    // ignored, so a finished copy is never half undone.
    bool settleCancelled();
    // Renames an existing file to its backup name and records the backup; true when there is
    // nothing left under the original name.
    bool backupFile(const QString& path);
    static void restoreBackupFiles(QList<QFileInfo>& backups);
    static void deleteBackupFiles(QList<QFileInfo>& backups);
    static void removeFiles(QList<QFileInfo>& files);
    // Puts every recorded backup back under its own name.
    void restoreBackups();
    void deleteBackups();
    // Removes a folder of this recording (its working folder, or an empty folder this run made);
    // never a folder whose recording name is not a recording-folder name.
    bool removeRecordingFolder(const QString& path);

    QList<QFileInfo> m_copiedFiles;
    QList<QFileInfo> m_entriesToCopy;
    QList<QFileInfo> m_backups;
    QStringList m_createdDirs;
    QString m_sourcePath;
    QString m_destinationPath;
    QString m_recordingName;
    qint64 m_totalBytes = 0;
    qint64 m_copiedBytes = 0;
    int m_filesDone = 0;
    bool m_recordingExisted = false;
    bool m_holdBackups = false;

private:
    bool m_settled = false;
    QMutex m_pauseMutex;
    QWaitCondition m_pauseChanged;
};
