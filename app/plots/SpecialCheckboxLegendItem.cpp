/*
 * Draws a legend entry as a sample of the linked graph, a check box and the text, from left to
 * right, and switches that graph between a line with 6-pixel discs and no line or marker. draw and
 * minimumOuterSizeHint add up the same widths, so the layout leaves room for what is drawn.
 */
#include "plots/SpecialCheckboxLegendItem.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>

SpecialCheckboxLegendItem::SpecialCheckboxLegendItem(QCPLegend* parent) : QCPAbstractLegendItem(parent) {}

void SpecialCheckboxLegendItem::setChecked(bool on) {
    // The signal goes out on every call, even when the state is unchanged; without a linked graph
    // only the state changes.
    checked = on;
    if (graph) {
        if (on) {
            graph->setLineStyle(QCPGraph::lsLine);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
        } else {
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone, 6));
        }
    }
    emit checkboxToggled(on);
}

void SpecialCheckboxLegendItem::setVisible(bool on) {
    QCPLayerable::setVisible(on);
}

void SpecialCheckboxLegendItem::draw(QCPPainter* painter) {
    if (!painter)
        return;
    const QRect r = rect();
    const int cy = (r.top() + r.bottom()) / 2;
    int x = r.left() + 2;

    // The sample is drawn only while checked, and otherwise the gap of sampleWidth stays empty.
    // save and restore keep the scatter style's pen and brush away from the box and the text.
    if (graph && checked) {
        painter->save();
        painter->setPen(graph->pen());
        painter->drawLine(QLineF(x, cy, x + sampleWidth, cy));
        if (graph->scatterStyle().shape() != QCPScatterStyle::ssNone) {
            graph->scatterStyle().applyTo(painter, graph->pen());
            graph->scatterStyle().drawShape(painter, x + sampleWidth / 2, cy);
        }
        painter->restore();
    }
    x += sampleWidth + spacing;

    QStyleOptionButton option;
    option.rect = QRect(x, cy - checkboxSize / 2, checkboxSize, checkboxSize);
    // The box is drawn by the application style in its checked or unchecked state, always enabled.
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &option, painter);
    x += checkboxSize + spacing;

    painter->setFont(QApplication::font());
    painter->setPen(Qt::black);
    const int textWidth = QFontMetrics(QApplication::font()).horizontalAdvance(text);
    painter->drawText(QRect(x, r.top(), textWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

QSize SpecialCheckboxLegendItem::minimumOuterSizeHint() const {
    // A hidden item asks for no room.
    if (!visible())
        return QSize(0, 0);
    const QFontMetrics metrics(QApplication::font());
    // Matches draw: 2 pixels of margin, the sample, spacing, the box, spacing, the text and 2 more
    // pixels; with the defaults that is 52 pixels plus the text.
    const int width = metrics.horizontalAdvance(text) + sampleWidth + checkboxSize + 2 * spacing + 4;
    // sampleWidth also bounds the height, so with the defaults a row is at least 24 pixels high.
    const int height = qMax(metrics.height(), qMax(sampleWidth, checkboxSize)) + 4;
    return QSize(width, height);
}
