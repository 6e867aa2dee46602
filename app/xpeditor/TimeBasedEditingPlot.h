#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "plots/CurveType.h"
#include "plots/VtBaseDblPlot.h"

#include <QList>
#include <QSharedPointer>

class VtCustomItemRect;
class VtDblItemRect;

// The time plot of the time mask editor: amplitude over phase against segment time, with the
// rejection zones the user draws, drags, selects and deletes, the magnitude/phase range of the
// polar editor as bands and the average cross-powers as lines.
class TimeBasedEditingPlot : public VtBaseDblPlot {
    Q_OBJECT
public:
    TimeBasedEditingPlot(QWidget* parent, VTPlotDataType x, VTPlotDataType top, VTPlotDataType bottom);
    ~TimeBasedEditingPlot() override;

    void addNewTimeSelection();
    void removeAllItems();
    void removePolarPlotItems();
    void unHoverAllEditingItems();
    QSharedPointer<VtDblItemRect> getSelectedItem() const;
    // The zones in list order; edges cut toward zero to whole seconds, never below 0.
    QList<TimeMaskRange> getTimeSelections() const;
    void loadTimeSelections(const QList<TimeMaskRange>& ranges);

    const QList<QSharedPointer<VtDblItemRect>>& zones() const { return m_zones; }
    bool isDrawing() const { return m_drawing; }
    VtCustomItemRect* xyBand() const { return m_xyBand; }
    VtCustomItemRect* yxBand() const { return m_yxBand; }
    VtCustomItemRect* xyCentroid() const { return m_xyCentroid; }
    VtCustomItemRect* yxCentroid() const { return m_yxCentroid; }

signals:
    void userChangedTimeSelections(QList<TimeMaskRange> timeranges);
    void newItemDrawn();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void customMenuContextRequested(QPoint p) override;
    void removeSelectedItem();
    void polarXyClicked(MPMaskRange ranges, bool showItem);
    void polarYxClicked(MPMaskRange ranges, bool showItem);
    void updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType, bool doReplot);
    void updateCentroids(double xyAmp, double xyPhs, double yxAmp, double yxPhs);
    void showCentroids(bool tf, bool doReplot);
    void showCentroids(bool tf);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    VtCustomItemRect* band(CurveType curve);
    VtCustomItemRect* centroid(CurveType curve);
    void fitToTimeAxis(VtCustomItemRect* item) const;
    void removeCustomItem(VtCustomItemRect*& item);
    void setPanZoom(bool on);

    QList<QSharedPointer<VtDblItemRect>> m_zones;
    QSharedPointer<VtDblItemRect> m_current;
    VtCustomItemRect* m_xyBand = nullptr;
    VtCustomItemRect* m_yxBand = nullptr;
    VtCustomItemRect* m_xyCentroid = nullptr;
    VtCustomItemRect* m_yxCentroid = nullptr;
    VTPlotDataType m_xType;
    bool m_drawing = false;
    bool m_buttonHeld = false;
    bool m_centroidsShown = false;
};
