#include "viewers/ImageModel.h"

#include "viewers/ThumbnailPixels.h"

#include <QFont>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const char* const kPathProperty = "thumbnailPath";
const char* const kSizeProperty = "thumbnailSize";
} // namespace

ImageModel::ImageModel(QObject* parent) : QFileSystemModel(parent) {}

QString ImageModel::requestKey(const QString& path, const QSize& size) {
    return QStringLiteral("%1x%2|").arg(size.width()).arg(size.height()) + path;
}

void ImageModel::setIconSize(QSize size) {
    m_iconSize = size;
}

QVariant ImageModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::SizeHintRole && index.isValid()) {
        const QVariant font = QFileSystemModel::data(index, Qt::FontRole);
        const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : QFont());
        return QSize(m_iconSize.width(), m_iconSize.height() + metrics.lineSpacing());
    }
    if (role == Qt::DecorationRole && index.isValid()) {
        const QVariant thumbnail = decoration(index);
        if (thumbnail.isValid())
            return thumbnail;
    }
    return QFileSystemModel::data(index, role);
}

// The thumbnail when cached; otherwise starts it once and returns nothing, so the caller shows
// the file system's icon. Only the image header is read here, on the GUI thread.
QVariant ImageModel::decoration(const QModelIndex& index) const {
    const QString path = filePath(index);
    const auto cached = m_cache.constFind(path);
    if (cached != m_cache.cend() && cached->size == m_iconSize)
        return cached->image;
    if (!m_iconSize.isValid() || isDir(index))
        return QVariant();
    const QString key = requestKey(path, m_iconSize);
    if (m_pending.contains(key) || m_failed.contains(key))
        return QVariant();
    if (!QImageReader(path).canRead())
        return QVariant();
    m_pending.insert(key);
    ++m_tasksStarted;
    auto* watcher = new QFutureWatcher<ImageStruct>();
    watcher->setProperty(kPathProperty, path);
    watcher->setProperty(kSizeProperty, m_iconSize);
    auto* self = const_cast<ImageModel*>(this);
    connect(watcher, &QFutureWatcher<ImageStruct>::finished, self, &ImageModel::finished);
    connect(watcher, &QFutureWatcher<ImageStruct>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(&ImageModel::makeThumbnail, path, m_iconSize));
    return QVariant();
}

Qt::DropActions ImageModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags ImageModel::flags(const QModelIndex& index) const {
    return QFileSystemModel::flags(index) | Qt::ItemIsDropEnabled;
}

// The filter shows files only, so every folder that gets its file information is dropped from
// its parent's rows. Listing a folder above the root (a walk over the tree asks each parent for
// more rows) gives the root folder its information and removes it: the root index and every
// file index below it go invalid, and finished thumbnails can no longer be announced. Folders
// above the root are therefore never listed.
bool ImageModel::insideRoot(const QModelIndex& parent) const {
    const QString root = rootPath();
    if (!parent.isValid() || root.isEmpty() || root == QLatin1String("."))
        return false;
    const QString path = filePath(parent);
    return path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
}

bool ImageModel::canFetchMore(const QModelIndex& parent) const {
    return insideRoot(parent) && QFileSystemModel::canFetchMore(parent);
}

void ImageModel::fetchMore(const QModelIndex& parent) {
    if (insideRoot(parent))
        QFileSystemModel::fetchMore(parent);
}

ImageStruct ImageModel::makeThumbnail(const QString& path, const QSize& size) {
    QImageReader reader(path);
    if (!reader.canRead())
        return ImageStruct();
    const QSize original = reader.size();
    reader.setScaledSize(original.isValid() ? original.scaled(size, Qt::KeepAspectRatio) : size);
    const QImage image = reader.read();
    if (image.isNull())
        return ImageStruct();
    return ImageStruct{path, loadImage(image), size};
}

void ImageModel::finished() {
    auto* watcher = dynamic_cast<QFutureWatcher<ImageStruct>*>(sender());
    if (!watcher)
        return;
    const QString path = watcher->property(kPathProperty).toString();
    const QSize size = watcher->property(kSizeProperty).toSize();
    const ImageStruct result = watcher->result();
    const QString key = requestKey(path, size);
    m_pending.remove(key);
    if (result.path.isEmpty()) {
        // A file whose header reads but whose pixels do not: not asked again at this size.
        m_failed.insert(key);
        return;
    }
    m_cache.insert(result.path, result);
    const QModelIndex changed = index(result.path);
    if (changed.isValid())
        emit dataChanged(changed, changed, {Qt::DecorationRole});
}
