#include "plots/VtPlottableLegendItem.h"

namespace {
// The icon is drawn by the plottable's protected drawLegendIcon, which the library opens only to
// its own legend item; a using-declaration gives us a pointer to that virtual member.
struct PlottableIconAccess : QCPAbstractPlottable {
    using QCPAbstractPlottable::drawLegendIcon;
};
} // namespace

VtPlottableLegendItem::VtPlottableLegendItem(QCPLegend* parent, QCPAbstractPlottable* plottable,
                                             QString legendLabel)
    : QCPPlottableLegendItem(parent, plottable), legendLabel(std::move(legendLabel)) {}

QString VtPlottableLegendItem::text() const {
    if (!legendLabel.isEmpty())
        return legendLabel;
    return mPlottable ? mPlottable->name() : QString();
}

void VtPlottableLegendItem::draw(QCPPainter* painter) {
    if (!mPlottable)
        return;
    const QString label = text();
    painter->setFont(getFont());
    painter->setPen(QPen(getTextColor()));
    const QSize iconSize = mParentLegend->iconSize();
    const QRect textRect =
        painter->fontMetrics().boundingRect(0, 0, 0, iconSize.height(), Qt::TextDontClip, label);
    const QRect iconRect(mRect.topLeft(), iconSize);
    // A text lower than the icon is centred on the icon's height, a higher one aligned at the top.
    const int textHeight = qMax(textRect.height(), iconSize.height());
    painter->drawText(mRect.x() + iconSize.width() + mParentLegend->iconTextPadding(), mRect.y(),
                      textRect.width(), textHeight, Qt::TextDontClip, label);

    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    (mPlottable->*(&PlottableIconAccess::drawLegendIcon))(painter, iconRect);
    painter->restore();

    if (getIconBorderPen().style() != Qt::NoPen) {
        painter->setPen(getIconBorderPen());
        painter->setBrush(Qt::NoBrush);
        const int halfPen = qCeil(painter->pen().widthF() * 0.5) + 1;
        painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
        painter->drawRect(iconRect);
    }
}

QSize VtPlottableLegendItem::minimumOuterSizeHint() const {
    if (!mPlottable)
        return QSize();
    const QFontMetrics fontMetrics(getFont());
    const QSize iconSize = mParentLegend->iconSize();
    const QRect textRect = fontMetrics.boundingRect(0, 0, 0, iconSize.height(), Qt::TextDontClip, text());
    QSize result(iconSize.width() + mParentLegend->iconTextPadding() + textRect.width(),
                 qMax(textRect.height(), iconSize.height()));
    result.rwidth() += mMargins.left() + mMargins.right();
    result.rheight() += mMargins.top() + mMargins.bottom();
    return result;
}
