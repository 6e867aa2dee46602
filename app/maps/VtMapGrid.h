#pragma once

#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QGraphicsItemGroup;
class QGraphicsPixmapItem;
class QGraphicsTextItem;

enum FindHRNumMode1 : int { Nearest = 0, RoundDown = 1, RoundUp = 2 };

// A metric grid over a map view: dashed lines at a round spacing that follows the zoom, their values
// in the border around the view, two scale bars one spacing long, and the axis titles.
class VtMapGrid {
public:
    VtMapGrid(QGraphicsView* view, int border, double gridZ, double labelZ);
    virtual ~VtMapGrid();
    VtMapGrid(const VtMapGrid&) = delete;
    VtMapGrid& operator=(const VtMapGrid&) = delete;

    void draw();
    void clear();
    void update();
    void updateLabelPosition();
    void setVisible(bool visible);
    void setNorthOrSouth(bool north);

    // The round number (leading digit 1, 2 or 5 times a power of ten) near, below or above v.
    static int findNearestHRNum(double v, FindHRNumMode1 mode);
    // First and last line of a range that covers [low, high] at the spacing, with twelve spare
    // spacings on each side so lines stay under the frame while the user pans.
    static int firstLine(int low, int spacing);
    static int lastLine(int low, int high, int spacing);

    QFont m_font;

    bool isInitialized() const { return m_initialised; }
    bool isVisible() const { return m_visible; }
    bool isDrawn() const { return m_lines != nullptr; }
    int spacing() const { return m_spacing; }
    int firstEasting() const { return m_firstEasting; }
    int lastEasting() const { return m_lastEasting; }
    int firstNorthing() const { return m_firstNorthing; }
    int lastNorthing() const { return m_lastNorthing; }
    const QList<QGraphicsTextItem*>& eastingLabels() const { return m_eastingLabels; }
    const QList<QGraphicsTextItem*>& northingLabels() const { return m_northingLabels; }
    QGraphicsTextItem* horizontalScaleLabel() const { return m_hScaleLabel; }
    const QGraphicsPixmapItem* horizontalScaleBar() const { return m_hBar; }
    QGraphicsTextItem* verticalScaleLabel() const { return m_vScaleLabel; }
    const QGraphicsPixmapItem* verticalScaleBar() const { return m_vBar; }
    QGraphicsTextItem* eastingTitle() const { return m_eastingTitle; }
    QGraphicsTextItem* northingTitle() const { return m_northingTitle; }

private:
    QPointF toScene(double px, double py) const;
    double sceneLengthX(double pixels) const;
    double sceneLengthY(double pixels) const;
    QGraphicsTextItem* makeLabel(const QString& text) const;
    double verticalScaleLabelX() const;
    QList<QGraphicsItem*> decorations() const;

    bool m_initialised = false;
    bool m_visible = true;
    int m_border;
    int m_firstEasting = 0, m_lastEasting = 0;
    int m_firstNorthing = 0, m_lastNorthing = 0;
    int m_spacing = 0;
    // Whether the scale bars found two lines inside the frame to run between.
    bool m_hBarPlaced = false;
    bool m_vBarPlaced = false;
    double m_gridZ;
    double m_labelZ;
    QPointer<QGraphicsView> m_view;
    QPointer<QGraphicsScene> m_scene;
    QGraphicsItemGroup* m_lines = nullptr;
    QList<QGraphicsTextItem*> m_eastingLabels;
    QList<QGraphicsTextItem*> m_northingLabels;
    QGraphicsTextItem* m_hScaleLabel = nullptr;
    QGraphicsTextItem* m_vScaleLabel = nullptr;
    QGraphicsTextItem* m_eastingTitle = nullptr;
    QGraphicsTextItem* m_northingTitle = nullptr;
    QPixmap m_barImage;
    QPixmap m_tickImage;
    QGraphicsPixmapItem* m_hBar = nullptr;
    QGraphicsPixmapItem* m_hTick1 = nullptr;
    QGraphicsPixmapItem* m_hTick2 = nullptr;
    QGraphicsPixmapItem* m_vBar = nullptr;
    QGraphicsPixmapItem* m_vTick1 = nullptr;
    QGraphicsPixmapItem* m_vTick2 = nullptr;
};
