#pragma once

#include "common/TimeMaskRange.h"
#include "plots/CurveType.h"
#include "plots/VTPlotDataType.h"

#include <QPair>
#include <qcustomplot.h>

// The value band a range rectangle spans: a phase band (-200..200) or an amplitude band.
enum RangeType { PhaseRangeType = 0, AmplitudeRangeType = 1 };

// The edge of a range rectangle that a drag moves.
enum VTItemRectControl { ItemRectStart = 0, ItemRectEnd = 1, ItemRectNone = 2 };

// A translucent rectangle over a key range of one axis rect. An active item draws, hovers and
// drags itself from the plot's mouse signals; an inactive one is driven by its host.
class VtRectItem : public QCPItemRect {
    Q_OBJECT
public:
    VtRectItem(QCPAxisRect* axisRect, CurveType curve, RangeType rangeType, QCustomPlot* plot, bool active);
    VtRectItem(QCPAxisRect* axisRect, CurveType curve, RangeType rangeType, quint64 startKey, quint64 endKey,
               QCustomPlot* plot, bool active);
    VtRectItem(QCPAxisRect* axisRect, quint64 startKey, quint64 endKey, double lowerValue, double upperValue,
               QCustomPlot* plot, CurveType curve);
    ~VtRectItem() override;

    double getItemRectStart() const;
    double getItemRectEnd() const;
    TimeMaskRange getTimeSelectionParameters() const;

    void setPenColor(QColor colour);
    void setItemColor(QColor colour);
    void setPenWidth(double width);
    void setItemSelectedBrushColor(QColor colour);
    void setItemSelectedPenColor(QColor colour);
    void setLowItemOpacity();
    void setHighItemOpacity();
    void startDrawingAtTime(double key);

    bool checkForItemSelection(QPointF point, double& distance);
    bool checkForUserHitOnAxistrect(QPointF point);
    bool isItemWithinHoverTolerance(QPointF point);
    bool isItemWithinHoverTolerance(QPointF point, VTItemRectControl control);
    void setCurrentSideSelectionMoving(VTItemRectControl side);
    void setItemHovered(bool hovered);
    void drawItemToNewPosition(QPointF point);
    bool isUserPointingAtItem(QPointF point);
    bool determineInitialItemSidedrawing(QPointF point);
    void bumpItemStart(int step, BumpDirection direction);
    void bumpItemEnd(int step, BumpDirection direction);
    void determineDefaultColors();

    // The edge a pointer at key hovers: the farther one from the start is the end edge; a tie
    // goes to the start edge.
    static VTItemRectControl hoveredSideAt(double key, double start, double end);
    // Start and end keys after dragging `side` to key k; a start dragged past the end collapses
    // the rectangle at the end, an end cannot pass the start.
    static QPair<double, double> movedKeys(double start, double end, double k, VTItemRectControl side,
                                           AxisOrder order);

    QCPAxisRect* axisRect;
    CurveType curve;
    bool mouseDown = false;
    bool active;
    VTItemRectControl movingSide = ItemRectNone;
    VTItemRectControl hoveredSide = ItemRectNone;
    AxisOrder axisOrder = Ascending;
    double hoverPenWidth = 3.0;
    double basePenWidth = 1.0;
    double hoverTolerance = 5.0; // pixels
    int lowAlpha = 80;
    int highAlpha = 160;
    QColor penColor, selectedPenColor, fillColor, selectedFillColor;
    double penWidth = 1.0;
    bool waitingForFirstDraw = true;
    bool drawn = false;

signals:
    void itemDrawnAt(double start, double stop);
    void itemDrawedFirstTime();

public slots:
    void drawItem(QPointF topLeftPoint, QPointF bottomRightPoint);
    void firsTimeDrawed();
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);

private:
    void setUp(RangeType rangeType, QCustomPlot* plot);
    double keyAt(QPointF point) const;
    double topValue() const;
    double bottomValue() const;
    bool inOuterRect(QPointF point) const;
    void applyColours();

    QCustomPlot* plot;
};
