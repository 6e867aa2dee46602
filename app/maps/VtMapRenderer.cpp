#include "maps/VtMapRenderer.h"

#include "maps/Map.h"

#include <QPainter>
#include <QPixmap>

VtMapRenderer::VtMapRenderer(Map* map) : m_map(map) {}

QImage VtMapRenderer::render(int width, int height) {
    if (!m_map)
        return QImage();
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    m_map->resize(width, height);
    m_map->show();
    // A map built only for the picture has never been shown: it gets the full view a first paint
    // would give, not the whole plane.
    const bool neverBuilt = m_map->isConstructionPending();
    m_map->reconstructMap();
    if (neverBuilt)
        m_map->zoomFullExtent();
    m_map->fetchBackground(true);
    m_map->reFreshViewAccessories();
    // No turn of events comes before the picture is taken.
    m_map->layoutLabels();
    {
        QPainter painter(&pixmap);
        m_map->render(&painter, QRectF(0, 0, width, height), QRect(), Qt::IgnoreAspectRatio);
    }
    return pixmap.toImage();
}
