#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// Where the name labels of map markers go, in screen pixels: each touching its own marker, nearer
// to it than to any other marker (a name is read as the nearest marker's), inside the view, clear
// of the labels placed before it and of every other marker. Markers at one spot (drawn at one
// place, each one's centre on the other) whose names find no room beside their own marker get
// them around that spot, in columns when they are many, so every name stays readable and next to
// a marker it belongs to; one text repeated at a spot is written once. A name with no free place
// is left out: the map's click menu lists every marker under the mouse.
class MapLabelLayout {
public:
    // Names shown around one spot at most; zooming in parts the spot and shows the others.
    static constexpr int MAX_AT_SPOT = 12;

    struct Label {
        QRectF marker; // the marker's rectangle on screen
        QSizeF size;   // the label's size on screen
        QString text;  // what it reads
        int rank = 0;  // precedence: a lower rank takes its place first
    };

    // The labels' rectangles, in the order given. A label of lower rank takes its place first,
    // inside the view (one of rank 0 with no whole place there: the place least cut by its
    // edge); within a rank the crowded ones go first. No label meets a covered
    // rectangle (what the map draws over its labels). A null rectangle: left out. A label of no
    // size stands for a marker without a name: kept clear of, and given no place.
    static QVector<QRectF> place(const QVector<Label>& labels, const QRectF& view,
                                 const QVector<QRectF>& covered = {});

    // Whether each marker shows a pixel of its own inside the view: one drawn over in full by the
    // markers above it (of a greater depth, or of the same depth and later) shows none. Markers
    // at one place (the same rectangle to the pixel) show as the topmost of them does.
    static QVector<bool> seenMarkers(const QVector<QRectF>& markers, const QVector<double>& depths,
                                     const QRectF& view);

    // Marks as seen each marker at one spot (each one's centre on the other) with a seen one:
    // the names of a spot are shown together, around it, whichever of its markers is drawn on top.
    static void nameSharedSpots(const QVector<QRectF>& markers, QVector<bool>& seen);

    // The places touching a marker, best first: the usual one (below right) first.
    static QVector<QRectF> candidates(const QRectF& marker, const QSizeF& size);
};
