#pragma once

#include "plots/VtBaseDblPlot.h"

#include <QColor>
#include <QList>

// The double plot of calibration curves: response amplitude on the top rect and its phase on the
// bottom rect over frequency, with a fixed palette for the curves and a graph selection that
// always follows the graph's group.
class VtCalPlot : public VtBaseDblPlot {
public:
    VtCalPlot(QWidget* parent, VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY);
    ~VtCalPlot() override;

    using VtBaseDblPlot::addGraph;
    bool addGraph(DblGraphDataSources sources, GraphProperties properties);
    using VtBaseDblPlot::addGraphToGroup;
    bool addGraphToGroup(int groupIdx, DblGraphDataSources sources, GraphProperties properties);
    // Places the phase axis to span 400 units ending 20 above `upperValue`.
    void setPhaseUpperValue(double upperValue);
    void checkForGraphSelection(VtGraph* graph, int graphIdx) override;

    QList<QColor> palette;
};
