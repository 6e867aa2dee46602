#pragma once

#include "common/MPMaskRange.h"
#include "plots/CurveType.h"
#include "plots/GraphProperties.h"
#include "plots/PhaseUnit.h"
#include "plots/PolarGraphDataSources.h"
#include "plots/VTPlotDataType.h"
#include "plots/VTPlotMarginType.h"
#include "plots/VTPolarSelectorControl.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QVector>
#include <QWidget>
#include <qcustomplot.h>

class QMenu;
class QTimer;
class VtOpacityGraph;

// Complex values as points of a polar diagram (radius = magnitude ^ (1/p), angle = phase) on a
// grid of angle lines and radius circles, with a selector: an annular sector between two
// magnitudes and two angles that the user drags, or moves with keys, to choose a magnitude and
// phase mask range. Magnitudes of the selector are kept unscaled, its angles in radians.
class PolarSelector : public QWidget {
    Q_OBJECT
public:
    struct GraphEntry {
        VtOpacityGraph* graph = nullptr;
        PolarGraphDataSources sources;
    };

    explicit PolarSelector(QWidget* parent = nullptr);

    void addGraph(const PolarGraphDataSources& sources, GraphProperties properties, bool onTop);
    void clearGraphs(bool noData, bool removeEntries);
    // The "NO DATA" placard, alone on the plot without the grid.
    void showNoData(bool shown);
    void reloadData(bool doReplot);
    void drawGrid(bool doReplot);
    void drawAngleGrid(unsigned n);
    void drawRadiusGrid(unsigned n);
    void setTitle(const QString& text);
    void setSubTitle(const QString& text);
    void setPhaseUnit(PhaseUnit unit);
    void zoom(bool zoomIn);
    void zoomTo(int level);
    void panByAxis(QCPAxis* axis, BumpDirection direction);
    // The radius the view is fitted to: the selector's outer radius in selector view while the
    // selector is shown, the full-view radius otherwise.
    double currentViewRadius() const;
    QString correctPhaseAngle(double radians) const;
    QString correctAmplitude(double value) const;
    // The name the PNG and PDF exports propose: the title with the suffix, ":" made ".".
    QString proposedExportName(const QString& suffix) const;

    // Selector
    bool setSelectorRange(const MPMaskRange& range);
    bool setSelectorRange(double value, VTPolarSelectorControl control);
    void refreshSelectorSector();
    void drawSelectorSector();
    void setSelectorColor(QColor line, QColor fill);
    void setSelectorVisible(bool visible);
    void setCurrentSelectorControl(VTPolarSelectorControl control);
    // The selector as a mask range in the widget's phase unit.
    MPMaskRange reportedRange() const;

    // Layout and look
    QSize minimumPlotSize = QSize(200, 200);
    unsigned angleLineCount = 6;
    unsigned radiusCircleCount = 6;
    double defaultDataRadius = 100.0;
    double labelOffset = 20.0;
    double hoverTolerance = 5.0;
    double highlightedLineWidth = 3.0;
    double normalLineWidth = 1.0;
    double zoomStep = 0.15;
    double panStep = 0.1;
    QColor focusTitleColor = Qt::blue;
    QColor selectorLineColor = Qt::green;
    QColor sectorFillColor = QColor(Qt::lightGray);
    int sectorFillAlpha = 150;
    PhaseUnit phaseUnit = PhaseUnit(0);
    double dataRadius = 100.0;
    double fullViewRadius = 121.0;
    CurveType curve = CurveType(0);

    QCustomPlot* plot = nullptr;
    QCPTextElement* title = nullptr;
    QCPTextElement* subtitle = nullptr;
    QCPAxisRect* axisRect = nullptr;
    QCPTextElement* noDataPlacard = nullptr;
    QVector<QCPItemLine*> angleLines;
    QVector<QCPItemText*> angleLabels; // two per line: start, end
    QVector<double> gridAngles;
    QVector<QCPItemEllipse*> radiusCircles;
    QVector<QCPItemText*> radiusLabels;

    // Selector items and state
    QCPItemEllipse* innerCircle = nullptr;
    QCPItemEllipse* outerCircle = nullptr;
    QCPItemLine* startLine = nullptr;
    QCPItemLine* endLine = nullptr;
    QCPItemText* valueLabel = nullptr;
    QCPCurve* sector = nullptr;
    double minMagnitude = 0.0;
    double maxMagnitude = 0.0;
    double startAngle;
    double endAngle;
    double innerRadius = 0.0;
    double outerRadius = 0.0;
    bool mouseDown = false;
    bool selectorVisible = false;
    VTPolarSelectorControl currentControl = SelectorNoControl;
    VTPolarSelectorControl hoveredControl = SelectorNoControl;

    QList<GraphEntry> graphEntries;
    QMenu* contextMenu = nullptr;
    double power = 3.0;
    QTimer* pointInfoTimer = nullptr;
    QPoint lastPointerPos;
    QMargins storedMargins;
    bool selectorViewMode = false;
    bool dragged = false;

signals:
    void plotMarginChanged(QMargins margins, VTPlotMarginTypes marginType);
    void selectorChanged(MPMaskRange ranges);
    void selectorControlChanged(VTPolarSelectorControl control);

public slots:
    void showPointInfo();
    void titleDoubleClick(QMouseEvent* event, QCPTextElement* element);
    void zoomToFullView(bool doReplot = true);
    void toggleLegend(bool on);
    void setLegendPosition(LegendPositionType position);
    void showContextMenu(QPoint pos);
    void savePDF();
    void savePNG();
    void saveCSV();
    void moveSelector(BumpDirection direction, double step = 0.01);
    void syncPlotMargins(QMargins margins, VTPlotMarginTypes marginType);
    void replot();
    void shrinkToFit(double upper, bool doReplot = true);
    void setLogScale(int scale);
    void plotMouseDown(QMouseEvent* event);
    void plotMouseRelease(QMouseEvent* event = nullptr);
    void plotMouseMove(QMouseEvent* event);
    void checkIfPlotSizeChanged();
    void plotDoubleClick();
    // Shows the ring values that fit whole in the plot clear of the angle labels and of each other.
    void thinRingLabels();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createSelectorItems();
    void trackPointer(QMouseEvent* event);
    void fillGraph(GraphEntry& entry, bool warn);
    void setOutlinePens(VTPolarSelectorControl highlighted);
    void fitPlotToWidget();
    double toRadians(double phase) const;
    double fromRadians(double radians) const;
};
