/*
 * Turns QFileSystemWatcher's bare directory-changed notices into add, remove and rename signals by
 * diffing each directory's listing against a stored snapshot. A change of exactly one entry out
 * and one in is reported at once as a rename. Additions and removals are collected and released
 * together once no further change has arrived for 100 ms. Directories need addWatchPath so a
 * snapshot exists before changes come in.
 */
#include "calibration/VtFileSystemWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QTimer>

namespace {
// Each new change restarts the timer, so a burst of changes is released once.
constexpr int kQuietMs = 100;
}

VtFileSystemWatcher::VtFileSystemWatcher(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_delTimer(new QTimer(this)),
      m_addTimer(new QTimer(this)) {
    m_delTimer->setSingleShot(true);
    m_addTimer->setSingleShot(true);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VtFileSystemWatcher::directoryUpdated);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &VtFileSystemWatcher::fileUpdated);
    connect(m_delTimer, &QTimer::timeout, this, &VtFileSystemWatcher::releaseDelBuffer);
    connect(m_addTimer, &QTimer::timeout, this, &VtFileSystemWatcher::releaseAddBuffer);
}

QStringList VtFileSystemWatcher::entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::DirsFirst);
}

bool VtFileSystemWatcher::looksLikeFileName(const QString& name) {
    // "site_a.rxcal" matches; "raw" and "site-a.rxcal" do not, and those are then taken as
    // folders.
    static const QRegularExpression pattern(QStringLiteral("^[\\w,\\s]+\\.[A-Za-z]+$"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() && m.captured(0) == name;
}

void VtFileSystemWatcher::addWatchPath(const QString& path) {
    m_watcher->addPath(path);
    const QFileInfo info(path);
    if (info.isDir())
        m_snapshot[info.absoluteFilePath()] = entriesOf(path);
}

void VtFileSystemWatcher::directoryUpdated(const QString& path) {
    const QString folder = QFileInfo(path).absoluteFilePath();
    const QDir dir(folder);
    const QStringList now = entriesOf(folder);
    const QSet<QString> before(m_snapshot.value(folder).begin(), m_snapshot.value(folder).end());
    const QSet<QString> current(now.begin(), now.end());
    const QSet<QString> added = current - before;
    const QSet<QString> removed = before - current;
    // The snapshot is replaced before signals go out, so the next change diffs against this
    // listing.
    m_snapshot[folder] = now;

    if (added.size() == 1 && removed.size() == 1) {
        const QString oldPath = dir.filePath(*removed.begin());
        const QString newPath = dir.filePath(*added.begin());
        // The new entry still exists, so its type can be checked on disk.
        if (QFileInfo(newPath).isFile())
            emit fileRenamed(oldPath, newPath);
        else
            emit directoryRenamed(oldPath, newPath);
        return;
    }
    if (!added.isEmpty()) {
        for (const QString& name : added) {
            const QString full = dir.filePath(name);
            if (QFileInfo(full).isFile())
                m_addedFiles.insert(full);
            else
                m_addedDirs.insert(full);
        }
        resetAddTimer();
        return;
    }
    if (!removed.isEmpty()) {
        for (const QString& name : removed) {
            // Removed entries are gone from disk and cannot be inspected, so the name pattern
            // decides file or folder.
            if (looksLikeFileName(name))
                m_removedFiles.insert(dir.filePath(name));
            else
                m_removedDirs.insert(dir.filePath(name));
        }
        resetDelTimer();
    }
}

void VtFileSystemWatcher::fileUpdated(const QString&) {}

void VtFileSystemWatcher::releaseDelBuffer() {
    const QStringList watchedDirs = m_watcher->directories();
    // Iterates over a copy of the removed folders; files directly inside a removed folder are
    // dropped so only the folder is reported.
    for (const QString& folder : QSet<QString>(m_removedDirs)) {
        const QDir removedDir(folder);
        for (auto it = m_removedFiles.begin(); it != m_removedFiles.end();) {
            if (QFileInfo(*it).absoluteDir() == removedDir)
                it = m_removedFiles.erase(it);
            else
                ++it;
        }
        // Unwatched only if still in the watcher's directory list.
        if (watchedDirs.contains(folder))
            m_watcher->removePath(folder);
        emit directoryRemoved(folder);
    }
    const QStringList files(m_removedFiles.begin(), m_removedFiles.end());
    m_removedFiles.clear();
    m_removedDirs.clear();
    // fileRemoved only for a single file; filesRemoved always, even with an empty list.
    if (files.size() == 1)
        emit fileRemoved(files.first());
    emit filesRemoved(files);
}

void VtFileSystemWatcher::releaseAddBuffer() {
    // The buffers are copied and cleared before emitting, so changes caused by slots start fresh
    // buffers.
    const QSet<QString> dirs = m_addedDirs;
    const QStringList files(m_addedFiles.begin(), m_addedFiles.end());
    m_addedDirs.clear();
    m_addedFiles.clear();
    for (const QString& folder : dirs)
        emit directoryAdded(folder);
    if (files.size() == 1)
        emit fileAdded(files.first());
    emit filesAdded(files);
}

void VtFileSystemWatcher::resetDelTimer() {
    m_delTimer->start(kQuietMs);
}

void VtFileSystemWatcher::resetAddTimer() {
    m_addTimer->start(kQuietMs);
}
