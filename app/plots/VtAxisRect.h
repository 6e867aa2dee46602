#pragma once

#include "plots/AxisTitleFit.h"
#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/PhaseMode.h"
#include "plots/PhaseUnit.h"
#include "plots/VTPlotDataType.h"
#include "plots/VTPlotDataTypeProp.h"

#include <QList>
#include <QMap>
#include <qcustomplot.h>

class VtGraph;
class VtGraphGroup;

// The axis rectangle of every axis-rect plot: axes configured from the plot data types of x and
// y, the rect's graphs with their legend, the phase conversions, the point and graph selection,
// the read-outs and the range rules of the axes.
class VtAxisRect : public QCPAxisRect {
    Q_OBJECT
public:
    VtAxisRect(const VTPlotDataType& xType, const VTPlotDataType& yType,
               QMap<VTPlotDataType, VTPlotDataTypeProp>& dataTypes, QCustomPlot* plot, bool showXLabel);
    ~VtAxisRect() override;

    // Axes and labels
    void setAxisByDataType(QCPAxis* axis, const VTPlotDataType& type);
    void setAxisScaleType(const VTPlotAxisType& axisType, const QCPAxis::ScaleType& scaleType);
    static QString getLabelTxt(const QString& label, const QString& unit);
    void setAxisLbl(VTPlotAxisType axisType, QString label, QString unit, bool storeInTable, bool showUnit);
    void setShowUnits(bool show, VTPlotAxisType axisType);
    void setXAxisTicksVisible(bool show);
    void setAxisLblVisibility(QCPAxis::AxisType type, bool visible);
    void setFocusEffectColor(QColor colour);
    VTPlotDataType getAxisDataType(VTPlotAxisType axisType) const;

    // Graphs
    QCPAbstractPlottable* addGraph(const GraphDataSources& sources, GraphProperties properties);
    bool removeGraph(VtGraph* graph);
    void reloadGraph(VtGraph* graph);
    void reloadData();
    void raiseGraphToTop(const QString& name);
    int getIdxOfGraph(VtGraph* graph) const;
    QString getSelectedGraphName() const;
    void toggleErrorBars(bool on);
    void setScaleToErrorBars(bool on);

    // Phase
    void setPhaseUnit(const PhaseUnit& unit, bool convertX);
    void setPhaseUnitLabel(QCPAxis* axis);
    void setPhaseViewMode(const PhaseMode& mode);
    double shiftAndWrapAngle(double angle, double shiftDegrees) const;

    // Legend
    void setupLegend();
    void toggleLegend(bool on);

    // Selection
    void setupSelectionLine();
    bool selectPointOnX(double x, bool showSelectLine);
    bool selectNextX();
    bool selectPrevX();
    void checkForSelection(QPoint pressPos, QPoint releasePos);
    bool hitCurve(QPoint pos) const;
    bool hitAxisRect(QPoint pos) const;
    bool selectGraphByIdx(int idx);
    void selectGraph(VtGraph* graph);
    void updateSelectedGraph(VtGraph* graph);
    QString getSelectionLabelText(VTPlotAxisType axisType);
    void showPointInfo(QPoint pos);

    // Ranges
    void setDataRangeLimit(double lower, double upper, const VTPlotAxisType& axisType);
    void checkRangeLimit();
    void checkAxisRangeLimit(QCPAxis* axis, const VTPlotDataType& type);
    void adjustRange(bool expand);
    void adjustAxisRange(QCPAxis* axis, const VTPlotDataType& type, bool expand);
    void lockRange(bool on);
    void mouseWheel();
    void setAxisRange(QCPRange range, Qt::Orientation orientation);
    // The bottom and left ranges, just rescaled to the visible graphs, widened so that no point
    // sits on the frame; the present ranges when no graph is visible, and the present value range
    // when no visible value has a place on the value axis (0 on a logarithmic one).
    // The value range is the one fitValueRange gives, so it is fitted again when the height changes.
    QPair<QCPRange, QCPRange> rangesWithMargin();
    bool hasVisibleGraph() const;
    void setRanges(const QPair<QCPRange, QCPRange>& xy);
    void zoom(bool) {}
    void zoomTo(int) {}

    QMap<VTPlotDataType, VTPlotDataTypeProp>& dataTypes;
    double phaseShift = 180.0; // degrees between the separate and the overlaid YX phase
    QCustomPlot* plot;
    QCPItemLine* selectionLine = nullptr;
    QCPLegend* legend = nullptr;
    bool legendVisible = true;
    QList<VtGraph*> graphs;
    VtGraph* selectedGraph = nullptr;
    double selectedX; // +infinity: no point selected
    double selectedY;
    bool xTickLabelsVisible = true;
    bool overlayMode = false;
    bool rangeLocked = false;
    VTPlotDataType xType;
    VTPlotDataType yType;
    PhaseUnit phaseUnit = Degrees;
    bool showYUnit = true;
    bool showXUnit = true;
    PhaseMode phaseMode = Separate;
    QCPRange lockedXRange = QCPRange(0, 0);
    QCPRange lockedYRange = QCPRange(0, 0);
    QString xLabel, xUnit, yLabel, yUnit;
    // What the read-out says for a selected point without a value (a masked frequency, say).
    QString missingValueText = tr("no value");
    // The value axis's title, kept within the axis's length.
    AxisTitleFit titleFit;

protected:
    void update(UpdatePhase phase) override;

private:
    // Sets the step of the phase, signal-ratio or linear value axes for the current height; true
    // when it changed.
    bool fitTicksToHeight();
    // Whether the value axis takes a fixed tick step chosen for the rect's height.
    bool ticksFitHeight() const;
    // That step for a span of the value axis at the present height.
    double valueTickStep(double span) const;
    // The value range fitted to the data: a margin, the quantity's least span, and on a linear
    // axis with fitted ticks both ends on ticks. Kept with the data and the height it was made for.
    QCPRange fitValueRange(const QCPRange& data);
    // A value range still as fitted for another height is fitted again for this one, so that its
    // ends stay on ticks of this height's step; a range the user zoomed or dragged stays. True
    // when the range changed.
    bool refitValueRange();
    // Whether a visible graph has a value the value axis can show: on a logarithmic axis only
    // positive values count.
    bool hasValuesToFit() const;
    // A value-axis title longer than a low rect is set smaller, down to a legible size, and then
    // shows its unit alone, so stacked rects never draw their titles over each other; a log axis
    // labels fewer decades. True when something changed.
    bool fitLeftAxisToHeight();
    // The phase axis fitted to its visible graphs.
    void fitPhaseRange();

signals:
    void pointSelected(double x, bool showSelectLine);
    void selectionCleared();
    void graphSelectionChanged();
    void graphIdxSelected(int graphIdx);
    void graphGroupSelected(VtGraphGroup* group);
    void graphSelectionRequested(VtGraph* graph, int graphIdx);

public slots:
    void setLegendPosition(int pos);
    bool plottableClicked(QCPAbstractPlottable* target, QMouseEvent* event);
    bool legendClicked(QCPLegend* legend, QCPAbstractLegendItem* legendItem, QMouseEvent* event);
    void drawSelectionLine(double x);
    void clearPointSelection();
    void clearGraphs();
    void clearGraphSelection();
    void clearGraphSelection(VtGraph* graph);
    void setSelectedGraph(VtGraph* graph);
    double getClosestXAtPos(VtGraph* graph, QPoint eventPos);

private:
    void shiftPhases(VtGraph* graph, double shiftDegrees);
    void removeFromPlot(VtGraph* graph);
    void deselectLegendItem(VtGraph* graph);
    static QVector<double> keysOf(const VtGraph* graph);
    static void applyRange(QCPAxis* axis, const QCPRange& range);

    // The value axis's last fit: the data range, the range it gave and the rect's height then.
    struct ValueFit {
        QCPRange data;
        QCPRange range;
        int height = -1;
    };
    ValueFit valueFit;
};
