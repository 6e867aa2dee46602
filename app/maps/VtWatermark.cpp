#include "maps/VtWatermark.h"

#include <QPainter>
#include <QPainterPath>

VtWatermark::VtWatermark(QGraphicsItem* parent) : QGraphicsItem(parent) { setOpacity(0.6); }

QRectF VtWatermark::boundingRect() const { return QRectF(QPointF(0, 0), m_size); }

void VtWatermark::setSize(const QSizeF& size) {
    prepareGeometryChange();
    m_size = size;
}

void VtWatermark::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing, true);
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
        font.setPointSize(25);
        painter->setFont(font);
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
    if (hasPicture) {
        int top, bottom;
        if (!m_text.isEmpty()) {
            top = int(y + 10 + 0.25 * (h - 20) + 10);
            bottom = int(h - 20);
        } else {
            top = int(y + 10);
            bottom = int(top + (h - 20) - 1);
        }
        const QSize scaled =
            m_picture.size().scaled(QSize(int(w - 20), bottom - top + 1), Qt::KeepAspectRatio);
        painter->save();
        painter->translate(w / 2 - scaled.width() / 2, 0);
        painter->drawPixmap(QRectF(x + 10, top, scaled.width(), scaled.height()), m_picture, QRectF(m_picture.rect()));
        painter->restore();
    }
}
