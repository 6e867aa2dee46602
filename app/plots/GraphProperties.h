#pragma once

#include "plots/VtErrorBars.h"

#include <QColor>
#include <QString>
#include <qcustomplot.h>

// The curve class of a graph; it picks colour, scatter shape and whisker side.
enum GraphType : int {
    GraphXX = 0,
    GraphXY = 1, // also the plain single curve of many views
    GraphYX = 2,
    GraphYY = 3,
    GraphTipper = 4,
    GraphPntSignalA = 5,
    GraphPntSignalB = 6,
    GraphPntNoise = 7,
    GraphCoherence = 8,
    GraphSignalRatio = 9, // also the TDEM curves
    GraphCalibration = 10,
    GraphXYTotal = 11,
    GraphYXTotal = 12,
    GraphNominal = 13,
    GraphAcceptable = 14
};

// How a graph looks and where it goes; copied into every graph.
class GraphProperties {
public:
    GraphProperties(QString name, GraphType type, bool addToLegend);
    GraphProperties(QString name, GraphType type, QCPScatterStyle style, bool addToLegend);

    // Stores the type and applies its style.
    void setup(const GraphType& type);

    GraphType type;
    QString name;
    int axisId = 0;           // index of the target axis rect in its plot
    bool highlighted = false; // highlight given to the graph in overlay mode
    bool addToLegend;
    QCPScatterStyle scatterStyle;
    QColor color = Qt::red;
    double penWidth = 1.0;
    VtErrorBars::ErrorSide errorBarSide = VtErrorBars::esBoth;
    double errorPenWidth = 0.5;
    bool showErrorBars = false;
};
