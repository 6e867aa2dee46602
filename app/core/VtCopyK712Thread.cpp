/*
 * Copies one recording folder into a project. initFileCount builds a plan of top-level files,
 * channel folders and each channel's time-series files, along with a byte estimate and a list of
 * paths to back up. run lists everything again, makes the backups, copies the entries in plan
 * order and then settles the result. A first import writes into a hidden dot-prefixed folder that
 * is renamed to the recording's name only on success. An update writes into the existing folder,
 * skips the program's own metadata copies and resumes each channel at its last file present.
 */
#include "core/VtCopyK712Thread.h"

#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {
QFileInfoList listEntries(const QString& path, QDir::Filters kind) {
    QDir dir(path);
    // Entries are readable, not symlinks and not . or .., and they are sorted by name; that order
    // sets both the resume point and the copy order.
    return dir.entryInfoList(kind | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
}

QFileInfoList listEntries(const QString& path, QDir::Filters kind, const QStringList& nameFilters) {
    QDir dir(path);
    return dir.entryInfoList(nameFilters, kind | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                             QDir::Name);
}

const QStringList& timeSeriesExtensions() {
    // Built once on first use; the order here sets the order in which each channel's files are
    // copied, level by level.
    static const QStringList extensions = {
        QString::fromStdString(TS_EXTENSION_96k),      QString::fromStdString(TS_EXTENSION_24k),
        QString::fromStdString(TS_EXTENSION_2400),     QString::fromStdString(TS_EXTENSION_150),
        QString::fromStdString(TS_EXTENSION_30),       QString::fromStdString(TS_EXTENSION_TD1),
        QString::fromStdString(TS_EXTENSION_TD10),     QString::fromStdString(TS_EXTENSION_TD160),
        QString::fromStdString(TS_EXTENSION_FULLRATE), QString::fromStdString(TS_EXTENSION_STACKED)};
    return extensions;
}

// The program's own metadata copy and the copies it sets aside beside it.
bool isOwnMetadataFile(const QString& name) {
    // Matches the exact name, or that name followed by a dot and anything else.
    return name == ORV_RECMETA_FILE || name.startsWith(ORV_RECMETA_FILE + QLatin1Char('.'));
}

// Time-series files of one level have equal sizes apart from the first and the last.
qint64 estimateBytes(const QFileInfoList& files) {
    const int n = files.size();
    if (n == 0)
        return 0;
    if (n == 1)
        return files.first().size();
    if (n == 2)
        return files.first().size() + files.last().size();
    // Only the first, second and last files are read; for example, sizes of 100, then three of
    // 4096, then 300 give 100 + 300 + 3 × 4096 = 12688.
    return files.first().size() + files.last().size() + qint64(n - 2) * files.at(1).size();
}
} // namespace

VtCopyK712Thread::VtCopyK712Thread(QString sourcePath, QString destinationPath, QString id, VtThreadType type,
                                   QStringList nameFilters, QObject* parent)
    : VtCopyThread(std::move(sourcePath), std::move(destinationPath), std::move(id), type, parent),
      m_nameFilters(std::move(nameFilters)) {
    m_recordingName = QFileInfo(m_sourcePath).fileName();
    m_finishedMessage = "Finished copying " + m_sourcePath + " to " + m_destinationPath;
    initFileCount();
}

void VtCopyK712Thread::initFileCount() {
    m_entriesToCopy.clear();
    m_plannedBackups.clear();
    m_totalBytes = 0;
    m_itemCount = 0;

    // An existing visible folder means an update in place; otherwise the copy goes to "." plus the
    // name, for example project/.R for recording R.
    m_recordingExisted = QFileInfo(m_destinationPath + QDir::separator() + m_recordingName).isDir();
    setDestinationDir(QDir(m_destinationPath + QDir::separator() +
                           (m_recordingExisted ? m_recordingName : "." + m_recordingName)));
    const QString destination = m_destinationDir.absolutePath();

    QFileInfoList topFiles = listEntries(m_sourcePath, QDir::Files);
    if (m_recordingExisted) {
        // The project's own metadata copy holds the user's edits; an update takes the receiver's
        // files, and the reload that follows brings their new values into that copy. A card
        // carries such a copy once this program has opened it for writing.
        topFiles.erase(std::remove_if(topFiles.begin(), topFiles.end(),
                                      [](const QFileInfo& f) { return isOwnMetadataFile(f.fileName()); }),
                       topFiles.end());
        // Each remaining top-level file's destination path is planned for backup, because the copy
        // overwrites it.
        for (const QFileInfo& file : qAsConst(topFiles))
            m_plannedBackups << destination + QDir::separator() + file.fileName();
    }
    // The count covers files only: channel folders are copied but never counted.
    m_itemCount = topFiles.size();
    m_entriesToCopy.append(topFiles);

    for (const QFileInfo& channel : listEntries(m_sourcePath, QDir::Dirs)) {
        // Each channel folder comes before its files in the plan, so copyEntries creates the
        // folder before writing into it.
        m_entriesToCopy.append(channel);
        const QString destinationChannel = destination + QDir::separator() + channel.fileName();

        // Resume at the last file already copied; a working folder of an interrupted first import is
        // removed before copying, so it gives no resume point.
        QString resumeName;
        if (m_recordingExisted) {
            QFileInfoList present = listEntries(destinationChannel, QDir::Files);
            // Backup copies are ignored, so the resume point is the last real file by name.
            present.erase(
                std::remove_if(present.begin(), present.end(),
                               [](const QFileInfo& f) { return f.fileName().endsWith(BACKUP_SUFFIX); }),
                present.end());
            if (!present.isEmpty())
                resumeName = present.last().completeBaseName();
        }

        for (const QString& extension : timeSeriesExtensions()) {
            QFileInfoList files = listEntries(channel.absoluteFilePath(), QDir::Files, {"*" + extension});
            if (!resumeName.isEmpty()) {
                const auto first = std::find_if(files.begin(), files.end(), [&](const QFileInfo& f) {
                    return f.baseName() == resumeName;
                });
                if (first != files.end())
                    files.erase(files.begin(), first);
                // The resume name, with this level's extension, is planned for backup before the
                // copy overwrites it.
                m_plannedBackups << destinationChannel + QDir::separator() + resumeName + extension;
            }
            m_totalBytes += estimateBytes(files);
            m_itemCount += files.size();
            m_entriesToCopy.append(files);
        }
    }
}

bool VtCopyK712Thread::makeBackups() {
    for (const QString& path : qAsConst(m_plannedBackups)) {
        // The loop stops at the first failing backup, and run then cancels instead of copying.
        if (!backupFile(path))
            return false;
    }
    return true;
}

void VtCopyK712Thread::copyEntries() {
    const QString destination = m_destinationDir.absolutePath();
    for (const QFileInfo& entry : qAsConst(m_entriesToCopy)) {
        if (!m_keepRunning)
            break;
        // m_keepRunning is checked again after both the pause and the space check, so a cancel
        // that arrives during either stops the run before the next entry is written.
        waitWhilePaused();
        if (!m_keepRunning)
            break;
        checkIfEnoughSpace();
        if (!m_keepRunning)
            break;
        if (entry.isDir()) {
            const QString folder = destination + QDir::separator() + entry.fileName();
            // An existing folder is kept; only folders made here are recorded in m_createdDirs.
            if (!QFileInfo(folder).isDir()) {
                if (QDir().mkpath(folder))
                    m_createdDirs << folder;
                else
                    cancel();
            }
        } else if (entry.isFile()) {
            const QString parentName = entry.absoluteDir().dirName();
            // A file whose parent is the recording folder goes to the top level; any other file
            // goes under its channel. For example, R/ch1/f becomes destination/ch1/f.
            const QString target =
                parentName == m_recordingName
                    ? destination + QDir::separator() + entry.fileName()
                    : destination + QDir::separator() + parentName + QDir::separator() + entry.fileName();
            if (!copyFile(entry, target))
                cancel();
        } else {
            // Neither a folder nor a regular file, so the copy is cancelled.
            qWarning() << "Found an unknown 'file' type while copying: " + entry.absoluteFilePath();
            cancel();
        }
    }
}

void VtCopyK712Thread::run() {
    try {
        // Listed again now: the destination may have changed while the thread waited in the queue.
        const int queuedCount = m_itemCount;
        initFileCount();
        // The row's range is updated only when the new listing differs from the one counted at
        // queue time.
        if (m_itemCount != queuedCount)
            emit updateRange(m_id, m_itemCount);

        // This early return skips the settling and cleanup below.
        if (m_itemCount == 0) {
            qWarning() << "No file to copy, exit";
            cancel();
            emit finished(m_id);
            return;
        }
        checkIfEnoughSpace();
        emit updateMessage(m_id, QString("Copying to %1/%2").arg(m_destinationPath, m_recordingName));

        const QString destination = m_destinationDir.absolutePath();
        // A hidden folder found at a first import is left from an earlier interrupted one, so it
        // is removed before copying starts.
        if (!m_recordingExisted && QFileInfo::exists(destination)) {
            if (removeRecordingFolder(destination))
                qWarning()
                    << "Needed to clean up a copy destination directory. Could be evidence of disk failure";
        }
        // A failing mkpath is accepted when the folder nevertheless exists.
        if (!QDir().mkpath(destination) && !QFileInfo(destination).isDir()) {
            qWarning() << "Could not create directory " + destination;
            cancel();
            emit finished(m_id);
            return;
        }
        if (!makeBackups())
            cancel();
        else
            copyEntries();
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromUtf8(e.what()),
                                                     QString::fromUtf8(e.location.c_str()), e.type);
        // Each caught exception is shown and then turned into a cancel, so the settling below
        // treats the run as failed.
        cancel();
    } catch (const std::exception& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromUtf8(e.what()),
                                                     "VtThreadTools/VtCopyK712Thread:123", VT_UNKNOWN_ERROR);
        cancel();
    } catch (...) {
        VtExceptionHandler::getInstance()->showError("An unknown error occurred.",
                                                     "VtThreadTools/VtCopyK712Thread:127", VT_UNKNOWN_ERROR);
        cancel();
    }

    // From here on the outcome is fixed: a late cancel must not undo half of a finished copy.
    bool failed = settleCancelled();
    QString result;
    if (!failed) {
        if (!m_recordingExisted) {
            QDir project(m_destinationPath);
            // Only now does the recording appear under its own name in the project.
            if (project.rename("." + m_recordingName, m_recordingName)) {
                setDestinationDir(QDir(project.absoluteFilePath(m_recordingName)));
            } else {
                qWarning() << "Could not rename the copy of" << m_recordingName << "in" << m_destinationPath;
                failed = true;
                // Marked cancelled so that no success is reported.
                m_keepRunning = false;
                m_cancelled = true;
            }
        } else if (!m_holdBackups) {
            // On an update, backups are deleted after a success unless m_holdBackups asks to keep
            // them.
            deleteBackups();
        }
    }
    if (!failed) {
        result = "Finished";
    } else {
        result = "Copying terminated";
        m_finishedMessage = "Copying terminated";
        // Every failure, including a user's cancel, ends in cleanup and the "Copying terminated"
        // message.
        cleanup();
    }
    emit updateMessage(m_id, result);
    // finished comes last, after the final message, so the row shows the result before the queue
    // removes it.
    emit finished(m_id);
}
