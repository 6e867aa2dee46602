#pragma once

#include "plots/VtPlotType.h"

#include <QColor>
#include <QList>
#include <QVector>
#include <QWidget>
#include <qcustomplot.h>
#include <vector>

class SpecialCheckboxLegendItem;
class VtMultiPlotOld;

// A one-panel plot of stacked (averaged) curves: a reference curve, further curves, and
// optionally the time gates marked on the curve. Every curve and the gates have a check-box
// legend entry that hides and shows them. populateData replaces the data of the last-added curve.
class VtMultiStackedAvgPlot : public QWidget {
    Q_OBJECT
public:
    VtMultiStackedAvgPlot(const QString& title, const QString& xLabel, const QString& yLabel,
                          QCPAxis::ScaleType scale, VtPlotType type, const QString& legendText,
                          QWidget* parent = nullptr);
    ~VtMultiStackedAvgPlot() override;

    void populateData(const std::vector<double>& values, const QVector<double>& x);
    void addToGraphs(const std::vector<double>& values, const QVector<double>& x, const QString& name,
                     const QColor& color);
    void addTimeGates(const std::vector<double>& gates, const QVector<double>* x, const QVector<double>* y);
    void setTimeGateVisibility(bool visible);

    VtMultiPlotOld* multiPlot = nullptr;
    QCustomPlot* panel = nullptr;
    QList<SpecialCheckboxLegendItem*> curveItems;
    QList<QCPItemLine*> gateLines;
    QVector<double> xValues;
    QVector<double> yValues;
    QCPRange yRange;

public slots:
    void legendClicked(QCPLegend* legend, QCPAbstractLegendItem* legendItem, QMouseEvent* event);

private:
    // Shows the values over x on the graph (if any) and fits the view to them.
    void showCurve(QCPGraph* graph, const std::vector<double>& values, const QVector<double>& x);
    SpecialCheckboxLegendItem* addLegendItem(const QString& text, QCPGraph* graph);
};
