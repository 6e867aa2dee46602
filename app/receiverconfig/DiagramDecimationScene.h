#pragma once

#include <QGraphicsScene>
#include <QImage>

class QGraphicsPixmapItem;

// Shows the drawing of one catalogue scheme, 800 pixels wide.
class DiagramDecimationScene : public QGraphicsScene {
    Q_OBJECT
public:
    static constexpr int DRAWING_WIDTH = 800;

    explicit DiagramDecimationScene(QObject* parent = nullptr);

    // An empty path keeps the drawing shown; a path that cannot be loaded shows nothing.
    void setCurrentGraphic(const QString& path);
    const QImage& currentImage() const { return image; }

private:
    QGraphicsPixmapItem* pixmapItem = nullptr;
    QImage image;
};
