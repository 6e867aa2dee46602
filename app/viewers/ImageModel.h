#pragma once

#include "viewers/ImageStruct.h"

#include <QFileSystemModel>
#include <QMap>
#include <QSet>
#include <QSize>

// The file-system model below the attachments view: every image file gets a thumbnail of the
// view's icon size as its decoration, made once per file and size on the global thread pool and
// cached by path. Until it arrives, and for other files, the file system's icon shows.
class ImageModel : public QFileSystemModel {
    Q_OBJECT

public:
    explicit ImageModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the root folder and what lies below it are listed (see the .cpp).
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Runs on a pool thread: reads the file scaled into `size` (proportions kept) and halves it.
    static ImageStruct makeThumbnail(const QString& path, const QSize& size);

    QSize iconSize() const { return m_iconSize; }
    // Thumbnail tasks started so far.
    int tasksStarted() const { return m_tasksStarted; }
    int pendingCount() const { return m_pending.size(); }

public slots:
    void setIconSize(QSize size);
    void finished();

private:
    static QString requestKey(const QString& path, const QSize& size);
    bool insideRoot(const QModelIndex& parent) const;
    QVariant decoration(const QModelIndex& index) const;

    QSize m_iconSize = QSize(-1, -1);
    QMap<QString, ImageStruct> m_cache;
    // Requests started or failed, by path and size, so that no request is made twice.
    mutable QSet<QString> m_pending;
    mutable QSet<QString> m_failed;
    mutable int m_tasksStarted = 0;
};
