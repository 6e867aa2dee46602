#pragma once

// Whether a window shows its plots whole: every axis rect with its tick labels and titles inside
// the part of the plot widget its window shows. Header-only, as it needs the widgets every user
// links.
#include <qcustomplot.h>

#include <QStringList>
#include <QWidget>

namespace orvtest {

// One line per axis rect of a visible plot under `root` that its window does not show whole, with
// the tick labels and axis titles around it: the part of the plot the window shows is the plot
// widget cut by each of its ancestors.
inline QStringList axisRectsCut(const QWidget* root) {
    QStringList out;
    for (const QCustomPlot* plot : root->findChildren<QCustomPlot*>()) {
        if (!plot->isVisible())
            continue;
        const QWidget* window = plot->window();
        QRect shown(plot->mapTo(window, QPoint(0, 0)), plot->size());
        for (const QWidget* a = plot->parentWidget(); a && a != window; a = a->parentWidget())
            shown &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        shown &= window->rect();
        for (const QCPAxisRect* rect : plot->axisRects()) {
            if (!rect->visible())
                continue;
            const QRect whole(plot->mapTo(window, rect->outerRect().topLeft()), rect->outerRect().size());
            if (!shown.contains(whole))
                out << QStringLiteral("%1 '%2': axis rect at %3,%4 %5x%6 outside the shown %7,%8 %9x%10")
                           .arg(QString::fromLatin1(plot->parentWidget()->metaObject()->className()),
                                plot->parentWidget()->objectName())
                           .arg(whole.x())
                           .arg(whole.y())
                           .arg(whole.width())
                           .arg(whole.height())
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height());
        }
    }
    return out;
}

} // namespace orvtest
