/*
 * Binds an amplitude band and a phase band, two VtRectItems on stacked axis rects, into one object
 * that the host plot can draw, hover, drag, bump, select and delete as a unit.
 */
#pragma once

#include "plots/VtRectItem.h"

#include <QObject>
#include <QPointer>

// An amplitude rectangle and a phase rectangle on two stacked axis rects that share one key
// range and move, hover and select together. The host does the mouse handling.
class VtDblItemRect : public QObject {
    Q_OBJECT
public:
    VtDblItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect, CurveType curve,
                  QObject* parent = nullptr);
    // This variant gives both items a starting key span.
    VtDblItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect, CurveType curve,
                  quint64 startKey, quint64 endKey, QObject* parent = nullptr);
    ~VtDblItemRect() override;

    void setLowItemOpacity();
    void setHighItemOpacity();
    void setAllowedMovingSide(VTItemRectControl side);
    void setItemColor(QColor colour);
    void setItemPenColor(QColor colour);
    void setItemPenWidth(double width);
    void setItemsVisible(bool visible);
    void setItemSelectable(bool selectable);
    void setItemsAxisOrder(AxisOrder order);
    void startDrawingAt(double key);
    // distance is an out parameter, written by whichever item's hit test runs.
    bool checkForItemSelected(QPointF point, double& distance);
    bool isItemWithinHoverTolerance(QPointF point);
    bool isItemWithinHoverTolerance(QPointF point, VTItemRectControl control);
    void setItemsHovered(bool hovered);
    void userMovedItemToNewPoint(QPointF point);
    void bumpItemStart(int step, BumpDirection direction);
    void bumpItemEnd(int step, BumpDirection direction);
    void decideUsersInitialDrawingSide(QPointF point);
    bool isUserPointingAtItem(QPointF point);
    void deleteSelectedRect();
    void drawItems(double start, double stop);

    // Guarded pointers that become null if the item is deleted elsewhere. Every method checks them
    // or goes through forBoth.
    QPointer<VtRectItem> amplitudeItem;
    QPointer<VtRectItem> phaseItem;
    QCustomPlot* plot;
    QCPAxisRect* amplitudeRect;
    QCPAxisRect* phaseRect;
    // Set by decideUsersInitialDrawingSide; nothing in this class clears it.
    bool sideDecided = false;

public slots:
    void amplitudeItemSelectionChanged(bool selected);
    void phaseItemSelectionChanged(bool selected);
    void drawAmplitudeItemRect(double start, double stop);
    void drawPhaseItemRect(double start, double stop);

private:
    void connectItems();
    // Calls f on the amplitude item and then the phase item, skipping either one if it has been
    // deleted.
    template <typename F> void forBoth(F f) {
        for (VtRectItem* item : {amplitudeItem.data(), phaseItem.data()})
            if (item)
                f(item);
    }
};
