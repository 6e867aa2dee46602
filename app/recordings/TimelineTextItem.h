#pragma once

#include <QGraphicsTextItem>
#include <QStringList>

// The label of a timeline bar: the primary text, then as many secondary texts as the bar's
// width on screen leaves room for. Drawn by hand; the document only carries format and layout.
class TimelineTextItem : public QGraphicsTextItem {
public:
    TimelineTextItem(const QString& text, QGraphicsItem* parent);

    void updatePrimaryText(QString text);
    void addSecondaryText(QString text);
    void updateGlobalWidth(double width);
    void updateFormat();
    QString getItemText() const;
    // The parent bar's rectangle.
    QRectF parentBoundingRect() const;

    const QString& primaryText() const { return m_primary; }
    const QStringList& secondaryTexts() const { return m_secondary; }
    double globalWidth() const { return m_globalWidth; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_primary;
    QStringList m_secondary;
    double m_globalWidth = 0.0;
};
