/*
 * Draws a bar's label by hand from the primary text, the secondary texts and m_globalWidth, the
 * bar's width on screen set through updateGlobalWidth. paint and boundingRect both rest on
 * primaryFits: a bar too narrow for the name reports and paints the beside rectangle right of its
 * end. Otherwise the fitted text is drawn clipped to the bar, with the document supplying font,
 * margin and line geometry only.
 */
#include "recordings/TimelineTextItem.h"

#include "recordings/TimelineScale.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TimelineTextItem::TimelineTextItem(const QString& text, QGraphicsItem* parent)
    : QGraphicsTextItem(text, parent), m_primary(text) {
    updateFormat();
}

void TimelineTextItem::updatePrimaryText(QString text) {
    // Geometry is announced before the text changes, because the beside rectangle's width follows
    // the primary text.
    prepareGeometryChange();
    m_primary = std::move(text);
    updateFormat();
}

void TimelineTextItem::addSecondaryText(QString text) {
    m_secondary.append(std::move(text));
    updateFormat();
}

void TimelineTextItem::updateGlobalWidth(double width) {
    // Geometry is announced only on a real change; adding 1.0 keeps qFuzzyCompare meaningful when
    // a width is 0.
    if (!qFuzzyCompare(m_globalWidth + 1.0, width + 1.0))
        prepareGeometryChange();
    m_globalWidth = width;
    if (!qFuzzyCompare(document()->textWidth() + 1.0, width + 1.0))
        document()->setTextWidth(width);
}

void TimelineTextItem::updateFormat() {
    QTextDocument* doc = document();
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc->firstBlock());
    QTextBlockFormat format = cursor.blockFormat();
    // The 4-unit left margin set here is the one nameInsideWidth adds to the text's advance.
    format.setLeftMargin(4.0);
    format.setNonBreakableLines(true);
    format.setAlignment(Qt::AlignVCenter);
    cursor.setBlockFormat(format);
    update();
}

QString TimelineTextItem::getItemText() const {
    const QFont font = document()->firstBlock().charFormat().font();
    return TimelineScale::fitLabelText(m_primary, m_secondary, QFontMetricsF(font), m_globalWidth);
}

QRectF TimelineTextItem::parentBoundingRect() const {
    return parentItem() ? parentItem()->boundingRect() : QRectF();
}

double TimelineTextItem::nameInsideWidth() const {
    const QTextBlock block = document()->firstBlock();
    return block.blockFormat().leftMargin() +
           QFontMetricsF(block.charFormat().font()).horizontalAdvance(QStringLiteral(" ") + m_primary);
}

double TimelineTextItem::nameBesideWidth() const {
    const QTextBlock block = document()->firstBlock();
    // No left margin applies beside the bar, only 2 units of padding: an advance of 60 gives 64
    // inside but 62 beside.
    return QFontMetricsF(block.charFormat().font()).horizontalAdvance(QStringLiteral(" ") + m_primary) + 2.0;
}

bool TimelineTextItem::primaryFits() const {
    return nameInsideWidth() <= m_globalWidth;
}

QRectF TimelineTextItem::besideRect() const {
    const QRectF line = document()->documentLayout()->blockBoundingRect(document()->firstBlock());
    return QRectF(m_globalWidth, line.top(), nameBesideWidth(), line.height());
}

QRectF TimelineTextItem::boundingRect() const {
    const QRectF inside = QGraphicsTextItem::boundingRect();
    return primaryFits() ? inside : inside.united(besideRect());
}

QPainterPath TimelineTextItem::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void TimelineTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QTextBlock block = document()->firstBlock();
    painter->setFont(block.charFormat().font());
    const QTextOption option = block.layout() ? block.layout()->textOption() : QTextOption();
    if (!primaryFits()) {
        // An empty primary text draws nothing beside the bar.
        painter->drawText(besideRect(), m_primary.isEmpty() ? QString() : QStringLiteral(" ") + m_primary,
                          option);
        return;
    }
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    // The clip keeps the drawn line within the bar's width, even though the margin shifts the text
    // right.
    painter->setClipRect(QRectF(0.0, rect.top(), m_globalWidth, rect.height()), Qt::IntersectClip);
    painter->drawText(rect, getItemText(), option);
}
