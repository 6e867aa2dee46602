/*
 * Gives each curve class its look. The short constructor starts from a solid square of size 6, and
 * setup() then sets colour, whisker side, pen width or a scatter shape by type. Types 0 to 4 keep
 * the style passed in and set only colour and whisker side; the other types replace it with their
 * own shape.
 */
#include "plots/GraphProperties.h"

#include "plots/VtScatterStyle.h"

GraphProperties::GraphProperties(QString name, GraphType type, bool addToLegend)
    : GraphProperties(std::move(name), type, VtScatterStyle(VtScatterStyle::ssSolidSquare, 6), addToLegend) {}

GraphProperties::GraphProperties(QString name, GraphType type, QCPScatterStyle style, bool addToLegend)
    : type(type), name(std::move(name)), addToLegend(addToLegend), scatterStyle(std::move(style)) {
    setup(type);
}

// Only the fields a case names are written, so calling setup again keeps, for example, the 1.3 pen
// width of an earlier GraphXYTotal.
void GraphProperties::setup(const GraphType& newType) {
    type = newType;
    // Every replacement shape is made at size 6, whatever the size of the style it replaces.
    auto shape = [this](QCPScatterStyle::ScatterShape s) { scatterStyle = QCPScatterStyle(s, 6); };
    switch (type) {
    case GraphXX:
        color = Qt::magenta;
        errorBarSide = VtErrorBars::esLeft;
        break;
    case GraphXY:
        color = Qt::red;
        errorBarSide = VtErrorBars::esLeft;
        break;
    case GraphYX:
        color = Qt::blue;
        errorBarSide = VtErrorBars::esRight;
        break;
    case GraphYY:
        color = Qt::green;
        errorBarSide = VtErrorBars::esRight;
        break;
    case GraphTipper:
        color = Qt::black;
        errorBarSide = VtErrorBars::esBoth;
        break;
    case GraphPntSignalA:
        shape(QCPScatterStyle::ssSquare);
        color = Qt::blue;
        break;
    case GraphPntSignalB:
        shape(QCPScatterStyle::ssDiamond);
        color = Qt::red;
        break;
    case GraphPntNoise:
        shape(QCPScatterStyle::ssDisc);
        color = Qt::darkYellow;
        break;
    case GraphCoherence:
        shape(QCPScatterStyle::ssDisc);
        color = Qt::blue;
        break;
    case GraphSignalRatio:
        shape(QCPScatterStyle::ssDisc);
        color = Qt::red;
        break;
    // Calibration sets no colour and keeps the current one, which is red on a new object.
    case GraphCalibration:
        shape(QCPScatterStyle::ssDisc);
        break;
    case GraphXYTotal:
        shape(QCPScatterStyle::ssTriangle);
        color = Qt::black;
        penWidth = 1.3;
        break;
    case GraphYXTotal:
        shape(QCPScatterStyle::ssTriangle);
        color = QColor(255, 51, 156);
        penWidth = 1.3;
        break;
    case GraphNominal:
        shape(QCPScatterStyle::ssDisc);
        color = Qt::lightGray;
        break;
    case GraphAcceptable:
        shape(QCPScatterStyle::ssDisc);
        color = Qt::darkGreen;
        break;
    // Any value outside 0..14 lands here and gets a cyan cross with a 5.0 pen.
    default:
        shape(QCPScatterStyle::ssCross);
        color = Qt::cyan;
        penWidth = 5.0;
        break;
    }
}
