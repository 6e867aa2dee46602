#pragma once

#include <QListView>
#include <QSize>

class ImageFilterProxyModel;
class ImageModel;
class QMimeData;

// The attachments view: thumbnails of a folder's files, Ctrl + wheel to zoom them, files dropped
// onto it reported to the viewer (which copies them), double click to open a file.
class ImageListView : public QListView {
    Q_OBJECT

public:
    static constexpr int MIN_ICON_SIDE = 26;
    static constexpr int MAX_ICON_SIDE = 1599;

    explicit ImageListView(QWidget* parent = nullptr);

    void setRootPath(const QString& path);
    ImageModel* imageModel() const { return m_model; }
    ImageFilterProxyModel* proxyModel() const { return m_proxy; }
    // Full path of a view (proxy) index; empty when invalid.
    QString filePathOf(const QModelIndex& index) const;

signals:
    void dragStarted(const QMimeData* mimeData);
    void dropped(const QMimeData* mimeData);
    void sizeChanged(QSize size);

public slots:
    void indexDoubleClicked(QModelIndex index);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ImageModel* m_model = nullptr;
    ImageFilterProxyModel* m_proxy = nullptr;
    QSize m_iconSize = QSize(200, 200);
};
