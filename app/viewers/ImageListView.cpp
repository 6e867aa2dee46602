/*
 * Sets up the attachments list over an ImageModel limited to files, seen through an
 * ImageFilterProxyModel. It opens files with the desktop on double click and zooms thumbnails with
 * Ctrl + wheel. Drags and drops become signals for the dialog, which does the copying. Icon size
 * changes reach the model through sizeChanged, so thumbnails are made again at the new size.
 */
#include "viewers/ImageListView.h"

#include "viewers/ImageFilterProxyModel.h"
#include "viewers/ImageModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

ImageListView::ImageListView(QWidget* parent) : QListView(parent) {
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Drop-only here; the dialog's viewModeChanged later sets its own drag mode.
    setDragDropMode(QAbstractItemView::DropOnly);
    setIconSize(m_iconSize);
    m_model = new ImageModel(this);
    m_model->setFilter(QDir::Files);
    m_model->setIconSize(m_iconSize);
    m_proxy = new ImageFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    connect(this, &ImageListView::sizeChanged, m_model, &ImageModel::setIconSize);
    connect(this, &QListView::doubleClicked, this, &ImageListView::indexDoubleClicked);
}

void ImageListView::setRootPath(const QString& path) {
    const QModelIndex root = m_model->setRootPath(path);
    // The root is mapped through the proxy because the view's model is the proxy, not the
    // file-system model.
    setRootIndex(m_proxy->mapFromSource(root));
}

QString ImageListView::filePathOf(const QModelIndex& index) const {
    if (!index.isValid())
        return QString();
    return m_model->filePath(m_proxy->mapToSource(index));
}

void ImageListView::indexDoubleClicked(QModelIndex index) {
    const QString path = filePathOf(index);
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ImageListView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QListView::wheelEvent(event);
        return;
    }
    // Each notch doubles or halves the size, and a zero vertical delta halves it. From 200: 400,
    // 800, then 1600 exceeds 1599 and is refused; downward 100, 50, then 25 is below 26. So the
    // sizes stay between 50 and 800.
    const double factor = event->angleDelta().y() > 0 ? 2.0 : 0.5;
    const int width = static_cast<int>(std::lround(m_iconSize.width() * factor));
    const int height = static_cast<int>(std::lround(m_iconSize.height() * factor));
    if (width >= MIN_ICON_SIDE && width <= MAX_ICON_SIDE && height >= MIN_ICON_SIDE &&
        height <= MAX_ICON_SIDE) {
        m_iconSize = QSize(width, height);
        setIconSize(m_iconSize);
        emit sizeChanged(m_iconSize);
    }
    // Ctrl + wheel never scrolls the list, whether or not the size changed.
    event->ignore();
}

void ImageListView::dragEnterEvent(QDragEnterEvent* event) {
    // Every proposed action is accepted. The highlight marks the view as a drop target until the
    // drag leaves or drops.
    emit dragStarted(event->mimeData());
    setBackgroundRole(QPalette::Highlight);
    event->acceptProposedAction();
}

void ImageListView::dragLeaveEvent(QDragLeaveEvent* event) {
    setBackgroundRole(QPalette::Base);
    QListView::dragLeaveEvent(event);
}

void ImageListView::dropEvent(QDropEvent* event) {
    // Reset before the signal, so an exception thrown during the copy does not leave the highlight
    // behind.
    setBackgroundRole(QPalette::Base);
    emit dropped(event->mimeData());
    QListView::dropEvent(event);
}
