/*
 * Paints a rounded white panel with a dashed black border over the item's whole size, then fits
 * the text and the picture inside a 10-unit margin. With both present, the text takes the top
 * quarter of the inner height and the picture the rest; either one alone takes the whole inner
 * area.
 */
#include "maps/VtWatermark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

// Drawn at 60 percent opacity so that what lies beneath shows through.
VtWatermark::VtWatermark(QGraphicsItem* parent) : QGraphicsItem(parent) { setOpacity(0.6); }

QRectF VtWatermark::boundingRect() const { return QRectF(QPointF(0, 0), m_size); }

void VtWatermark::setSize(const QSizeF& size) {
    // Called before the size changes, because the scene needs the old bounding rectangle to update
    // itself.
    prepareGeometryChange();
    m_size = size;
}

void VtWatermark::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF r = boundingRect();
    QPainterPath path;
    path.addRoundedRect(r, 15, 15, Qt::AbsoluteSize);
    QPen pen(Qt::black, 5, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->fillPath(path, Qt::white);
    painter->drawPath(path);

    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const bool hasPicture = !m_picture.isNull();
    if (!m_text.isEmpty()) {
        QRectF textRect(x + 10, y + 10, w - 20, h - 20);
        if (hasPicture)
            textRect.setHeight(0.25 * (h - 20));
        QFont font = painter->font();
        font.setFamily("Arial");
        // 25 points where the text fits; smaller on a small map, so no word is cut off.
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        // Shrinks one point at a time from 25 until the wrapped text fits; if no size fits, 6
        // points is kept.
        for (int points = 25; points >= 6; --points) {
            font.setPointSize(points);
            const QRectF needed = QFontMetricsF(font, painter->device()).boundingRect(textRect, flags, m_text);
            if (needed.width() <= textRect.width() && needed.height() <= textRect.height())
                break;
        }
        painter->setFont(font);
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
    if (hasPicture) {
        int top, bottom;
        if (!m_text.isEmpty()) {
            // Starts below the text's quarter plus a 10-unit gap: for h = 200 at y = 0, top is 65
            // and bottom 180, an area 116 units high.
            top = int(y + 10 + 0.25 * (h - 20) + 10);
            bottom = int(h - 20);
        } else {
            // Alone, the picture fills the inner height: h = 200 gives top 10 and bottom 189,
            // which is 180 units.
            top = int(y + 10);
            bottom = int(top + (h - 20) - 1);
        }
        // Scaled to fit that area with its aspect ratio kept, so one side may come out shorter
        // than the area.
        const QSize scaled =
            m_picture.size().scaled(QSize(int(w - 20), bottom - top + 1), Qt::KeepAspectRatio);
        // Centred across the whole width, so a picture as wide as the inner area keeps its right edge.
        painter->drawPixmap(QRectF(x + (w - scaled.width()) / 2, top, scaled.width(), scaled.height()), m_picture,
                            QRectF(m_picture.rect()));
    }
}
