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

    // The curve's value at t: linear between the neighbouring points, held at the ends.
    static double curveValueAt(double t, const QVector<double>& x, const QVector<double>& y);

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
    void storeValues(const std::vector<double>& values);
    SpecialCheckboxLegendItem* addLegendItem(const QString& text, QCPGraph* graph);
};
