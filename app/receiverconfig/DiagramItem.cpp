/*
 * Hover tracking, press handling and the round-element painter shared by the panel elements. Hover
 * changes reach only selectable elements and each one repaints the item, so paint code can read
 * hovered and selected as current state.
 */
#include "receiverconfig/DiagramItem.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

DiagramItem::DiagramItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    // Without this, no hover events arrive.
    setAcceptHoverEvents(true);
}

void DiagramItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // A non-selectable element keeps hovered false and skips the base handler.
    if (!selectable)
        return;
    hovered = true;
    update();
    QGraphicsItem::hoverEnterEvent(event);
}

void DiagramItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (!selectable)
        return;
    hovered = false;
    update();
    QGraphicsItem::hoverLeaveEvent(event);
}

void DiagramItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    update();
    event->accept();
}

void DiagramItem::paintRoundElement(QPainter* painter, qreal radius, const QColor& fill, int alpha,
                                    const QString& text, bool textInLastPen) const {
    const QRectF rect = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    const QPen black(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen white(QBrush(Qt::white), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(black);
    painter->fillPath(outline, fill);
    painter->drawPath(outline);

    const QColor hoverTint(153, 255, 204, alpha);
    const QColor selectionTint(255, 255, 255, alpha);
    QPen textPen = white;
    // The hover and selection tints stack when both apply; selection also redraws the outline in
    // white.
    if (hovered) {
        painter->fillPath(outline, hoverTint);
        textPen = black;
    }
    if (selected) {
        painter->fillPath(outline, selectionTint);
        painter->setPen(white);
        painter->drawPath(outline);
        textPen = black;
    }
    if (!selectable || text.isEmpty())
        return;
    QFont font = painter->font();
    // A font sized in pixels reports no point size.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.1);
    else
        font.setPixelSize(qRound(font.pixelSize() * 1.1));
    painter->setFont(font);
    // With textInLastPen the label is white until hovered or selected, then black; otherwise it is
    // always black.
    painter->setPen(textInLastPen ? textPen : black);
    const QFontMetrics metrics(font);
    const qreal x = rect.left() + rect.width() / 2 - metrics.horizontalAdvance(text) / 2.0;
    // The baseline sits a third of the font height below the centre; for an 80-unit rect and a
    // height of 15 that is 45 below the top.
    const qreal y = rect.top() + rect.height() / 2 + metrics.height() / 3;
    painter->drawText(QPointF(x, y), text);
}
