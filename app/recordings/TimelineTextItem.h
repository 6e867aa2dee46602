#pragma once

#include <QGraphicsTextItem>
#include <QStringList>

// The label of a timeline bar: the primary text, then as many secondary texts as the bar's
// width on screen leaves room for. A bar too short for the primary text shows it whole just right
// of its end instead. Drawn by hand; the document only carries format and layout.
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
    // Width on screen a bar needs to hold the primary text; width the text takes beside a shorter
    // bar. Both from the text alone, whatever width the bar had when last drawn.
    double nameInsideWidth() const;
    double nameBesideWidth() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Whether the bar's width on screen holds the primary text.
    bool primaryFits() const;
    // The primary text as drawn beside a short bar, in the label's (screen) coordinates.
    QRectF besideRect() const;

    QString m_primary;
    QStringList m_secondary;
    double m_globalWidth = 0.0;
};
