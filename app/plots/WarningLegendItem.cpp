/*
 * Paints a warning legend entry and reports its size. Both draw and minimumOuterSizeHint lay it
 * out from the parent legend's font, icon size and icon-text padding, as icon, padding, then text,
 * so the painted entry fits the size it asks for.
 */
#include "plots/WarningLegendItem.h"

WarningLegendItem::WarningLegendItem(QCPLegend* parent, QCPGraph* graph)
    : QCPAbstractLegendItem(parent), icon(QStringLiteral(":/icons/fugue/exclamation.png")), graph(graph) {
    setSelectable(true);
}

void WarningLegendItem::draw(QCPPainter* painter) {
    if (!painter)
        return;
    painter->setFont(mParentLegend->font());
    painter->setPen(QPen(mParentLegend->textColor()));
    const QSize iconSize = mParentLegend->iconSize();
    const QRect r = rect();
    // The icon is centred vertically in the item's rect; e.g. a rect 20 high with a 16-high icon
    // puts the icon 2 pixels down.
    const QRect iconRect(r.left(), r.top() + (r.height() - iconSize.height()) / 2, iconSize.width(),
                         iconSize.height());
    icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::On);
    // QRect::right is inclusive, hence the +1; the text then fills the rest of the row.
    const int textLeft = iconRect.right() + 1 + mParentLegend->iconTextPadding();
    painter->drawText(QRect(textLeft, r.top(), r.right() - textLeft + 1, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
}

QSize WarningLegendItem::minimumOuterSizeHint() const {
    const QFontMetrics metrics(mParentLegend->font());
    const QSize iconSize = mParentLegend->iconSize();
    return QSize(iconSize.width() + mParentLegend->iconTextPadding() + metrics.horizontalAdvance(text),
                 qMax(metrics.height(), iconSize.height()));
}
