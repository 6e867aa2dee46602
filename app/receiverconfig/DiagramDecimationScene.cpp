/*
 * Loads one drawing into a scene that holds a single pixmap item, added in the constructor, and
 * normalises it to DRAWING_WIDTH pixels wide. setCurrentGraphic replaces both the kept image and
 * that item's pixmap.
 */
#include "receiverconfig/DiagramDecimationScene.h"

#include <QGraphicsPixmapItem>
#include <QImageReader>
#include <QPixmap>

DiagramDecimationScene::DiagramDecimationScene(QObject* parent) : QGraphicsScene(parent) {
    pixmapItem = new QGraphicsPixmapItem();
    addItem(pixmapItem);
}

void DiagramDecimationScene::setCurrentGraphic(const QString& path) {
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // Vector drawings are rendered at the target width rather than scaled up from their own size.
    const QSize natural = reader.size();
    if (natural.isValid() && natural.width() > 0 && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(QSize(DRAWING_WIDTH, natural.height() * DRAWING_WIDTH / natural.width()));
    QImage loaded = reader.read();
    if (!loaded.isNull() && loaded.width() != DRAWING_WIDTH)
        loaded = loaded.scaledToWidth(DRAWING_WIDTH, Qt::SmoothTransformation);
    image = loaded;
    pixmapItem->setPixmap(QPixmap::fromImage(image));
    update();
}
