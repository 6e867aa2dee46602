#pragma once

#include <QBrush>
#include <QColor>

// Backgrounds of the channel table of the recording details, made once and shared.
namespace DetailsCellBrushes {

// Values agree across the channels, or the detected model is the expected one.
inline const QBrush& consistent() {
    static const QBrush brush(QColor(0, 204, 0, 127), Qt::SolidPattern);
    return brush;
}
// Values differ across the channels.
inline const QBrush& warning() {
    static const QBrush brush(QColor(204, 204, 0, 140), Qt::SolidPattern);
    return brush;
}
// The detected channel model is not the expected one.
inline const QBrush& error() {
    static const QBrush brush(QColor(255, 0, 0, 180), Qt::SolidPattern);
    return brush;
}

} // namespace DetailsCellBrushes
