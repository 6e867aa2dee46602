/*
 * Shrinks a value axis's title to fit the axis length. Each call starts again from the whole title
 * at the font size first read from the axis, so a shrunk or shortened title grows back when the
 * room returns.
 */
#include "plots/AxisTitleFit.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <algorithm>

bool AxisTitleFit::fit(QCPAxis* axis, int room) {
    if (!axis || room <= 0)
        return false;
    // A label other than the one last shown was set from outside, so it becomes the new whole
    // title. A title whose '[' is its first character has no unit.
    if (axis->label() != shown) {
        whole = axis->label();
        const int open = whole.lastIndexOf('[');
        unit = whole.endsWith(']') && open > 0 ? whole.mid(open) : QString();
    }
    QFont font = axis->labelFont();
    if (points < 0)
        points = font.pointSizeF();
    if (!(points > 0) || whole.isEmpty())
        return false;
    constexpr double kSmallest = 7.0;
    QString text = whole;
    double size = points;
    const auto length = [&] {
        font.setPointSizeF(size);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    double taken = length();
    // The font shrinks in half-point steps from the remembered size: for example 10, 9.5, 9
    // points, and so on down to 7.
    while (taken > room && size > kSmallest) {
        size = std::max(kSmallest, size - 0.5);
        taken = length();
    }
    // The unit replaces the title at the smallest size, without a check that the unit itself fits.
    if (taken > room && !unit.isEmpty())
        text = unit;
    font.setPointSizeF(size);
    shown = text;
    if (axis->label() == text && axis->labelFont().pointSizeF() == size)
        return false;
    axis->setLabelFont(font);
    axis->setLabel(text);
    return true;
}
