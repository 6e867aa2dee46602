#include "recordings/TimelineTextItem.h"

#include "recordings/TimelineScale.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TimelineTextItem::TimelineTextItem(const QString& text, QGraphicsItem* parent)
    : QGraphicsTextItem(text, parent), m_primary(text) {
    updateFormat();
}

void TimelineTextItem::updatePrimaryText(QString text) {
    m_primary = std::move(text);
    updateFormat();
}

void TimelineTextItem::addSecondaryText(QString text) {
    m_secondary.append(std::move(text));
    updateFormat();
}

void TimelineTextItem::updateGlobalWidth(double width) {
    m_globalWidth = width;
    if (!qFuzzyCompare(document()->textWidth() + 1.0, width + 1.0))
        document()->setTextWidth(width);
}

void TimelineTextItem::updateFormat() {
    QTextDocument* doc = document();
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc->firstBlock());
    QTextBlockFormat format = cursor.blockFormat();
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

void TimelineTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QTextBlock block = document()->firstBlock();
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    painter->setFont(block.charFormat().font());
    painter->drawText(rect, getItemText(), block.layout() ? block.layout()->textOption() : QTextOption());
}
