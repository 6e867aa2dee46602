#pragma once

#include <qcustomplot.h>

// Scatter shapes as the application numbers them: the library's shapes with a solid square
// inserted at 12. The solid square travels inside a QCPScatterStyle as a custom shape with a
// marker path, so every QCPScatterStyle holder (graph properties, groups) can carry it.
class VtScatterStyle : public QCPScatterStyle {
    Q_GADGET
public:
    enum ScatterShape {
        ssNone = 0,
        ssDot = 1,
        ssCross = 2,
        ssPlus = 3,
        ssCircle = 4,
        ssDisc = 5,
        ssSquare = 6,
        ssDiamond = 7,
        ssStar = 8,
        ssTriangle = 9,
        ssTriangleInverted = 10,
        ssCrossSquare = 11,
        ssSolidSquare = 12,
        ssPlusSquare = 13,
        ssCrossCircle = 14,
        ssPlusCircle = 15,
        ssPeace = 16,
        ssPixmap = 17,
        ssCustom = 18
    };
    Q_ENUM(ScatterShape)

    VtScatterStyle(ScatterShape shape, double size = 6);

    // The application's number of the shape a library style carries.
    static ScatterShape shapeOf(const QCPScatterStyle& style);
    static bool isSolidSquare(const QCPScatterStyle& style);

    // The square of side `size` centred on (x, y), filled with the pen's colour, no outline.
    static void drawSolidSquare(QPainter* painter, double x, double y, double size, const QColor& color);

    // Draws the style's shape, handling the solid square the library cannot draw filled.
    static void drawShape(QCPPainter* painter, const QCPScatterStyle& style, double x, double y);

private:
    static const QPainterPath& solidSquarePath();
};
