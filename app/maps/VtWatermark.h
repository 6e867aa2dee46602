#pragma once

#include <QGraphicsItem>
#include <QPixmap>
#include <QSizeF>
#include <QString>

// A text and a picture in a white, dashed, rounded frame shown over an empty map.
class VtWatermark : public QGraphicsItem {
public:
    explicit VtWatermark(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    void setSize(const QSizeF& size);
    const QSizeF& size() const { return m_size; }

    QString m_text;
    QPixmap m_picture;

private:
    QSizeF m_size{100, 100};
};
