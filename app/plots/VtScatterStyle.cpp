/*
 * Converts between the application's scatter-shape numbers and the library's QCPScatterStyle
 * shapes, inserting a solid square at 12. The solid square has no library shape, so it is stored
 * as a custom shape whose path equals one shared static square path. shapeOf and isSolidSquare
 * recognise it by comparing with that path, and drawShape paints it filled itself. All other
 * shapes pass through to the library.
 */
#include "plots/VtScatterStyle.h"

namespace {
// Library shapes from ssPlusSquare on sit one place lower than in the application's numbering.
constexpr int kFirstShiftedShape = VtScatterStyle::ssPlusSquare;
} // namespace

VtScatterStyle::VtScatterStyle(ScatterShape shape, double size) : QCPScatterStyle() {
    setSize(size);
    // The application numbers above 12 sit one above the library's: ssPlusSquare 13 becomes
    // library 12, and ssCustom 18 becomes library 17; 0 to 11 map unchanged, and any other number
    // gives no shape.
    if (shape == ssSolidSquare) {
        setCustomPath(solidSquarePath());
        setShape(QCPScatterStyle::ssCustom);
    } else if (shape >= kFirstShiftedShape && shape <= ssCustom) {
        setShape(static_cast<QCPScatterStyle::ScatterShape>(shape - 1));
    } else if (shape >= ssNone && shape < ssSolidSquare) {
        setShape(static_cast<QCPScatterStyle::ScatterShape>(shape));
    } else {
        setShape(QCPScatterStyle::ssNone);
    }
}

const QPainterPath& VtScatterStyle::solidSquarePath() {
    // The library scales custom paths by size / 6, so this square has the side `size`.
    static const QPainterPath path = [] {
        QPainterPath p;
        p.addRect(QRectF(-3.0, -3.0, 6.0, 6.0));
        return p;
    }();
    return path;
}

bool VtScatterStyle::isSolidSquare(const QCPScatterStyle& style) {
    return style.shape() == QCPScatterStyle::ssCustom && style.customPath() == solidSquarePath();
}

VtScatterStyle::ScatterShape VtScatterStyle::shapeOf(const QCPScatterStyle& style) {
    if (isSolidSquare(style))
        return ssSolidSquare;
    const int libShape = style.shape();
    // Inverse of the constructor's shift: library 12 (plus-square) returns 13. A custom style
    // whose path is not the square returns 18.
    if (libShape >= kFirstShiftedShape - 1)
        return static_cast<ScatterShape>(libShape + 1);
    return static_cast<ScatterShape>(libShape);
}

void VtScatterStyle::drawSolidSquare(QPainter* painter, double x, double y, double size,
                                     const QColor& color) {
    painter->fillRect(QRectF(x - size / 2.0, y - size / 2.0, size, size), color);
}

void VtScatterStyle::drawShape(QCPPainter* painter, const QCPScatterStyle& style, double x, double y) {
    if (isSolidSquare(style))
        drawSolidSquare(painter, x, y, style.size(), painter->pen().color());
    else
        style.drawShape(painter, x, y);
}
