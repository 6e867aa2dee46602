#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "plots/CurveType.h"
#include "plots/VTPlotDataType.h"

#include <QModelIndex>
#include <QWidget>

#include <limits>

class CPProxyModel;
class TimeBasedEditingPlot;

namespace Ui {
class TimeBasedEditingView;
}

// The time mask editor: the time plot of the current frequency and the buttons to add and
// delete rejection zones; every change is written at once into the selected time mask.
class TimeBasedEditingView : public QWidget {
    Q_OBJECT
public:
    TimeBasedEditingView(CPProxyModel* model, QWidget* parent, VTPlotDataType x, VTPlotDataType top,
                         VTPlotDataType bottom);
    ~TimeBasedEditingView() override;

    TimeBasedEditingPlot* plot() const { return m_plot; }
    double frequency() const { return m_frequency; }
    bool isEditable() const { return m_editable; }
    // The plot's zones sorted by start.
    QList<TimeMaskRange> getTimeRanges() const;

public slots:
    void selectedFrequencyChanged(double frequency);
    void frequencySelectionCleared();
    void setTimeViewEditable(bool editable);
    void maskSelectionchanged(QModelIndex newIdx, QModelIndex oldIdx);
    void updateCentroids(double xyAmp, double xyPhs, double yxAmp, double yxPhs, bool doReplot);
    void polarXyClicked(MPMaskRange range, bool showItem);
    void polarYxClicked(MPMaskRange range, bool showItem);
    void updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType, bool replot);
    void updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType);
    void newTimeSelection_clicked();
    void updateModel(QList<TimeMaskRange> ranges);
    void newItemAdded();

private:
    void enableButtons(bool enable);
    bool hasFrequency() const;

    Ui::TimeBasedEditingView* m_ui;
    TimeBasedEditingPlot* m_plot = nullptr;
    CPProxyModel* m_model;
    double m_frequency = std::numeric_limits<double>::infinity();
    bool m_editable = false;
};
