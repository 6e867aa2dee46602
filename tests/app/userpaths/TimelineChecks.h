#pragma once

// What the user sees of a timeline, as lines that name what is wrong: things drawn over one
// another, bars not clear of the row labels, names and time labels cut, and where the bars stand.

#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "recordings/TimelineTextItem.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>

#include <algorithm>

namespace userpaths {

// Where an item is drawn in the view's viewport, and what it says.
struct Drawn {
    QString what;
    QRectF rect;
};

inline QRectF onScreen(const Timeline& t, const QGraphicsItem* item) {
    QRectF local = item->boundingRect();
    // A text item's box holds a blank margin around its text.
    if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
        const double margin = rich->document()->documentMargin();
        local.adjust(margin, margin, -margin, -margin);
    }
    return item->deviceTransform(t.viewportTransform()).mapRect(local);
}

inline QString textOf(const QGraphicsItem* item) {
    if (auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
        return simple->text();
    if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
        return rich->toPlainText();
    return {};
}

inline QString describe(const Drawn& d) {
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(d.what)
        .arg(d.rect.x())
        .arg(d.rect.y())
        .arg(d.rect.width())
        .arg(d.rect.height());
}

// The hour and date labels shown along the top.
inline QList<Drawn> timeLabelsIn(const Timeline& t) {
    QList<Drawn> ticks;
    const QRegularExpression tick(QStringLiteral("^(\\d\\d:00|\\w{3} \\d\\d \\d{4}|\\d{4})$"));
    for (QGraphicsItem* item : t.scene()->items()) {
        const QString text = textOf(item);
        if (item->isVisible() && tick.match(text).hasMatch() && item->parentItem() &&
            !dynamic_cast<TimelineItem*>(item->parentItem()))
            ticks << Drawn{"time label '" + text + "'", onScreen(t, item)};
    }
    return ticks;
}

// One line per thing drawn over another in the timeline's viewport, as the user sees it: a bar's
// colour inside a row label or its calibration icon; an hour or date label over a bar's name, a
// row label or a zoom button; a bar's name under a zoom button.
inline QStringList overlapsIn(Timeline& t) {
    QApplication::processEvents();
    const QImage seen = t.viewport()->grab().toImage();
    const QRectF port = t.viewport()->rect();
    QList<Drawn> rows, names, ticks, buttons;
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems()) {
            if (!textOf(label).isEmpty())
                rows << Drawn{"row label '" + textOf(label) + "'", onScreen(t, label)};
            else if (dynamic_cast<QGraphicsPixmapItem*>(label))
                rows << Drawn{"calibration icon", onScreen(t, label)};
        }
    QSet<QRgb> barColours;
    for (const QString& id : t.records().keys()) {
        TimelineItem* bar = t.bar(id);
        if (!bar || !bar->isVisible())
            continue;
        barColours << t.records().value(id).brush.color().rgb();
        for (QGraphicsItem* child : bar->childItems())
            names << Drawn{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)};
    }
    ticks << timeLabelsIn(t);
    for (QPushButton* b : {t.zoomInButton(), t.zoomOutButton(), t.fullViewButton()})
        buttons << Drawn{"button '" + b->toolTip() + "'", QRectF(b->geometry())};

    QStringList found;
    for (const Drawn& row : rows) {
        const QRect inside = row.rect.toAlignedRect().intersected(seen.rect());
        int coloured = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                coloured += barColours.contains(seen.pixel(x, y) | 0xff000000u);
        if (coloured > 0)
            found << describe(row) + QStringLiteral(" shows %1 pixels of a bar").arg(coloured);
    }
    const auto check = [&](const QList<Drawn>& a, const QList<Drawn>& b) {
        for (const Drawn& x : a)
            for (const Drawn& y : b) {
                const QRectF common = x.rect.intersected(y.rect).intersected(port);
                // A pixel's touch is not an overlap.
                if (common.width() > 1.0 && common.height() > 1.0)
                    found << describe(x) + " overlaps " + describe(y);
            }
    };
    check(ticks, names);
    check(ticks, rows);
    check(ticks, buttons);
    check(names, buttons);
    return found;
}

// The right edge of the row labels' column (labels and calibration icons) in the viewport.
inline double labelColumnRight(Timeline& t) {
    double right = 0.0;
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems())
            if (!textOf(label).isEmpty() || dynamic_cast<QGraphicsPixmapItem*>(label))
                right = std::max(right, onScreen(t, label).right());
    return right;
}

// One line per shown bar that does not lie whole between the row labels' column and the
// viewport's right edge.
inline QStringList barsNotClear(Timeline& t) {
    QApplication::processEvents();
    const double column = labelColumnRight(t);
    QStringList found;
    for (const QString& id : t.records().keys()) {
        TimelineItem* bar = t.bar(id);
        if (!bar || !bar->isVisible())
            continue;
        const Drawn drawn{"bar '" + t.records().value(id).primaryText + "'",
                          t.viewportTransform().mapRect(bar->sceneBoundingRect())};
        if (drawn.rect.left() < column || drawn.rect.right() > t.viewport()->width())
            found << describe(drawn) + QStringLiteral(", the row labels end at %1, the view at %2")
                                           .arg(column)
                                           .arg(t.viewport()->width());
    }
    return found;
}

// One line per bar's name that the viewport's right edge cuts.
inline QStringList namesCut(Timeline& t) {
    QApplication::processEvents();
    QStringList found;
    for (const QString& id : t.records().keys())
        if (TimelineItem* bar = t.bar(id); bar && bar->isVisible())
            for (QGraphicsItem* child : bar->childItems()) {
                const Drawn name{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)};
                if (name.rect.right() > t.viewport()->width())
                    found << describe(name) +
                                 QStringLiteral(", the view ends at %1").arg(t.viewport()->width());
            }
    return found;
}

// One line per hour or date label that a bar's name or a row label is drawn into, as the user
// sees it: where their boxes meet, the picture changes when that name is left out.
inline QStringList namesInTimeLabels(Timeline& t) {
    QApplication::processEvents();
    const QList<Drawn> ticks = timeLabelsIn(t);
    QList<QPair<Drawn, QGraphicsItem*>> names;
    for (const QString& id : t.records().keys())
        if (TimelineItem* bar = t.bar(id); bar && bar->isVisible())
            for (QGraphicsItem* child : bar->childItems())
                names << qMakePair(
                    Drawn{"name '" + t.records().value(id).primaryText + "'", onScreen(t, child)}, child);
    if (QGraphicsItemGroup* labels = t.rowLabelGroup())
        for (QGraphicsItem* label : labels->childItems())
            if (!textOf(label).isEmpty())
                names << qMakePair(Drawn{"row label '" + textOf(label) + "'", onScreen(t, label)}, label);
    QStringList found;
    const QRect port = t.viewport()->rect();
    for (const Drawn& time : ticks)
        for (const auto& name : names) {
            const QRect common = time.rect.intersected(name.first.rect).toAlignedRect().intersected(port);
            if (common.width() <= 1 || common.height() <= 1)
                continue;
            const QImage with = t.viewport()->grab().toImage();
            name.second->setVisible(false);
            QApplication::processEvents();
            const QImage without = t.viewport()->grab().toImage();
            name.second->setVisible(true);
            QApplication::processEvents();
            if (with.copy(common) != without.copy(common))
                found << describe(name.first) + " is drawn into " + describe(time);
        }
    return found;
}

// One line per hour or date label in sight that the viewport's edges cut or that stands over the
// row labels' column.
inline QStringList timeLabelsCut(Timeline& t) {
    QApplication::processEvents();
    const double column = labelColumnRight(t);
    const QRectF port = t.viewport()->rect();
    QStringList found;
    for (const Drawn& label : timeLabelsIn(t))
        if (label.rect.intersects(port) && (label.rect.left() < column || label.rect.right() > port.right()))
            found << describe(label) + QStringLiteral(", the row labels end at %1, the view at %2")
                                           .arg(column)
                                           .arg(t.viewport()->width());
    return found;
}

// One line per shown bar whose name the user cannot read whole: a name held inside its bar needs
// the bar's width on screen for its text, one beside a shorter bar stands right of its end; either
// way it lies between the row labels' column and the viewport's right edge. The text's width is
// measured here from the label's font.
inline QStringList namesNotWhole(Timeline& t) {
    QApplication::processEvents();
    const double column = labelColumnRight(t);
    const double right = t.viewport()->width();
    QStringList found;
    for (const QString& id : t.records().keys()) {
        TimelineItem* bar = t.bar(id);
        if (!bar || !bar->isVisible() || !bar->label())
            continue;
        const QString name = t.records().value(id).primaryText;
        // The label's left margin, then a space before the name.
        const double text = 4.0 + QFontMetricsF(bar->label()->font()).horizontalAdvance(" " + name);
        const QRectF at = t.viewportTransform().mapRect(bar->rect());
        const bool inside = bar->label()->globalWidth() >= text;
        const QRectF drawn = inside ? QRectF(at.left(), at.top(), text, at.height())
                                    : QRectF(at.right(), at.top(), text - 2.0, at.height());
        if ((inside && at.width() + 0.5 < text) || drawn.left() < column - 0.5 || drawn.right() > right + 0.5)
            found << QStringLiteral("name '%1' %2 %3..%4 with its bar at %5..%6, the row labels end at %7, "
                                    "the view at %8")
                         .arg(name, inside ? "inside" : "beside")
                         .arg(drawn.left())
                         .arg(drawn.right())
                         .arg(at.left())
                         .arg(at.right())
                         .arg(column)
                         .arg(right);
    }
    return found;
}

// The pixels from the left end of the first shown bar to the right end of the last.
inline double barsSpan(Timeline& t) {
    QApplication::processEvents();
    QRectF span;
    for (const QString& id : t.records().keys())
        if (TimelineItem* bar = t.bar(id); bar && bar->isVisible())
            span = span.isNull() ? bar->rect() : span.united(bar->rect());
    return t.viewportTransform().mapRect(span).width();
}

} // namespace userpaths
