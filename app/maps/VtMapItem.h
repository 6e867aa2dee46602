#pragma once

#include "maps/MapItemProperties.h"

#include <QGraphicsItemGroup>
#include <QList>
#include <QObject>
#include <QTransform>

class QGraphicsTextItem;
class VtGraphicItem;

// What a map shows for one recording, receiver or site: a marker shape and a name label in one
// group, with the looks of its state and a constant size on screen whatever the zoom.
class VtMapItem : public QObject, public QGraphicsItemGroup {
    Q_OBJECT
public:
    VtMapItem(QPointF position, const MapItemProperties& properties, QGraphicsItem* parent = nullptr);
    ~VtMapItem() override;

    static constexpr double Z_DISABLED = 2.5;
    static constexpr double Z_NORMAL = 3.0;
    static constexpr double Z_SELECTED = 3.5;
    static constexpr double Z_HOVERED = 4.5;
    static constexpr double LABEL_ENLARGEMENT = 1.3;

    virtual void setSiteNameVisibility(bool visible);
    bool collidesWithItem(const QGraphicsItem* other,
                          Qt::ItemSelectionMode mode = Qt::IntersectsItemShape) const override;
    virtual bool isUnderMouse() const;

    QPointF getCenterPos() const;
    // The marker's rectangle in the scene, without its label.
    QRectF markerSceneRect() const;
    // The labels to show, top to bottom; the map places them beside the marker as one block, or
    // hides them where the names of a crowded spot leave no room.
    virtual QList<QGraphicsTextItem*> shownLabels() const;
    // A station the user is working with: named before the others, and even where other markers
    // draw over it.
    virtual bool namedFirst() const { return isSelected(); }
    // Shows or hides one of its labels, the selection kept: a hidden member of a group would
    // take the group's selection with it.
    void showLabel(QGraphicsTextItem* label, bool shown);

    const MapItemProperties& getProperties() const { return m_properties; }
    const QList<VtGraphicItem*>& shapes() const { return m_shapes; }
    QGraphicsTextItem* label() const { return m_label; }
    Item_Type itemType() const { return m_itemType; }
    bool isSiteNameVisible() const { return m_siteNameVisible; }
    bool isHovered() const { return m_hovered; }

signals:
    void hoverChanged(bool hovered);
    void itemSelectionChanged(const QString& uuid, bool selected);
    // A label's text, size or visibility may have changed: the map places the labels again.
    void labelsChanged();

public slots:
    void updateItemState(MapItemProperties newProp);
    void updateVisibility(bool _visible);
    virtual void selectChangeEvent(bool selected);
    void updateState();
    void setVisible(bool visible);
    void setHovered(bool hover);
    virtual void parentScaleChanged(QTransform t);
    void setItemEnabled(bool tf);
    virtual void setHorizontalScaleFactor(double factor);
    virtual void transformItems(bool scaleUp);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    static void enlargeLabel(QGraphicsTextItem* label, bool scaleUp);
    QRectF mainShapeRect() const;

    MapItemProperties m_properties;
    QList<VtGraphicItem*> m_shapes;
    QGraphicsTextItem* m_label = nullptr;
    Item_Type m_itemType;
    bool m_siteNameVisible = true;
    bool m_hovered = false;
    bool m_selectionHandling = true;
    bool m_keepSelection = false;

private:
    void setupItem();
    void updateItemGeometry();
};
