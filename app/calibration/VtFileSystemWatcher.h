#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// Reports entries of watched folders rather than the bare fact that a folder changed:
// renames at once, additions and removals gathered until 100 ms pass without a change.
class VtFileSystemWatcher : public QObject {
    Q_OBJECT
public:
    explicit VtFileSystemWatcher(QObject* parent = nullptr);

    void addWatchPath(const QString& path);

public slots:
    void directoryUpdated(const QString& path);
    void fileUpdated(const QString& path);
    void releaseDelBuffer();
    void releaseAddBuffer();
    void resetDelTimer();
    void resetAddTimer();

signals:
    void fileRenamed(QString oldName, QString newName);
    void directoryRenamed(QString oldName, QString newName);
    void fileRemoved(QString filePath);
    void directoryRemoved(QString directory);
    void filesRemoved(QStringList list);
    void fileAdded(QString filePath);
    void filesAdded(QStringList list);
    void directoryAdded(QString directory);

private:
    static QStringList entriesOf(const QString& folder);
    // The name alone tells a removed file from a removed folder.
    static bool looksLikeFileName(const QString& name);

    QMap<QString, QStringList> m_snapshot;
    QFileSystemWatcher* m_watcher;
    QTimer* m_delTimer;
    QSet<QString> m_removedFiles;
    QSet<QString> m_removedDirs;
    QTimer* m_addTimer;
    QSet<QString> m_addedFiles;
    QSet<QString> m_addedDirs;
};
