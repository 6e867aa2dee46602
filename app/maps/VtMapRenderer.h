#pragma once

#include <QImage>

class Map;

// Renders a map widget off screen into an image, from cached tiles only (for report pages).
class VtMapRenderer {
public:
    explicit VtMapRenderer(Map* map);

    QImage render(int width, int height);

private:
    Map* m_map;
};
