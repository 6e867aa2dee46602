#pragma once

#include "plots/DblGraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/VtPlot.h"

// One of the two rects of a double plot.
enum AxisRect : int { TopRect = 0, BottomRect = 1 };

// Two axis rects stacked in one column that share the x data type, their left and right margins,
// the x range and the point selection; graphs go to one of them or come in pairs.
class VtBaseDblPlot : public VtPlot {
    Q_OBJECT
public:
    VtBaseDblPlot(QWidget* parent, bool withToolbar, bool setupNow);

    using VtPlot::setup;
    virtual void setup(VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY);
    using VtPlot::setAxisLabel;
    void setAxisLabel(AxisRect rect, VTPlotAxisType axis, QString label, QString unit);
    virtual bool selectPointOnX(double x, bool showLine);
    VtGraph* addGraph(AxisRect rect, GraphDataSources sources, GraphProperties properties);
    bool addGraphToGroup(int groupIdx, AxisRect rect, GraphDataSources sources, GraphProperties properties);
    virtual bool addDblGraph(DblGraphDataSources sources, GraphProperties properties);
    using VtPlot::setDataRangeLimit;
    void setDataRangeLimit(AxisRect rect, QPair<double, double> limits, VTPlotAxisType axis);

    VtAxisRect* topRect = nullptr;
    VtAxisRect* bottomRect = nullptr;
    int topRow = 0;
    int bottomRow = 0;

public slots:
    void setPlotVisibility(AxisRect rect, bool visible);
    void updateSelectionPointLbl() override;
    void checkForGraphSelection(VtGraph* graph, int graphIdx) override;

private:
    int layoutRowOf(QCPLayoutElement* element) const;
};
