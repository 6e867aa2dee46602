#pragma once

#include <QRectF>
#include <QSizeF>
#include <QVector>

// Where the name labels of map markers go, in screen pixels: each beside its own marker, clear
// of the labels placed before it and of markers at other spots. Markers at one spot (their
// rectangles overlap) get their labels spread around that spot, so every name stays readable and
// next to a marker it belongs to.
class MapLabelLayout {
public:
    struct Label {
        QRectF marker; // the marker's rectangle on screen
        QSizeF size;   // the label's size on screen
    };

    // The labels' rectangles, in the order given, which is the order of precedence: an earlier
    // label takes its place first. Where no place is free, the one overlapping least is taken.
    static QVector<QRectF> place(const QVector<Label>& labels);

    // The places tried around a marker, best first: the usual one (below right) first.
    static QVector<QRectF> candidates(const QRectF& marker, const QSizeF& size);
};
