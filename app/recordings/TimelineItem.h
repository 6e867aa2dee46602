#pragma once

#include "recordings/TimelineItemProperties.h"

#include <QGraphicsRectItem>
#include <QObject>

class TimelineTextItem;

// One recording's bar on the timeline. Its rectangle carries the geometry in scene units
// (seconds); selected and hovered bars grow 1.5 times in height about their centre, selected
// ones also get a 4-pixel outline. The outline is dashed when the recording has warnings.
class TimelineItem : public QObject, public QGraphicsRectItem {
    Q_OBJECT
public:
    TimelineItem(TimelineItemProperties properties, double x, double y, double width, double height,
                 QGraphicsItem* parent = nullptr);

    void updateMetadata(const TimelineItemProperties& properties);
    void setItemEnabled(bool enabled);

    const TimelineItemProperties& properties() const { return m_props; }
    TimelineTextItem* label() const { return m_label; }
    bool isHovered() const { return m_hovered; }
    double outlineWidth() const { return m_outlineWidth; }
    Qt::PenStyle outlineStyle() const { return m_outlineStyle; }
    QPointF centre() const { return m_centre; }
    // The fill the bar paints with now: its brush, grey while disabled, faded to white at the
    // open end while recording.
    QBrush currentFill() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void hoverChanged(bool hovered, TimelineItem* item);

public slots:
    void selectChangeEvent(bool selected);
    void updateState();
    void setHovered(bool hovered);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void growAboutCentre();
    void keepLabelInPlace();

    TimelineItemProperties m_props;
    bool m_hovered = false;
    bool m_selectionGuard = true;
    QPointF m_centre;
    TimelineTextItem* m_label = nullptr;
    double m_outlineWidth = 0.0;
    Qt::PenStyle m_outlineStyle = Qt::SolidLine;
};
