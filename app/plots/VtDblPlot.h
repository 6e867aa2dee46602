#pragma once

#include "plots/OutputMode.h"
#include "plots/SiteGraphData.h"
#include "plots/VtBaseDblPlot.h"

// The double plot of MT results: amplitude (or magnitude) on the top rect, phase on the bottom
// rect, over frequency. Turns the series of one site into named, coloured graph pairs for the
// components the output mode shows.
class VtDblPlot : public VtBaseDblPlot {
    Q_OBJECT
public:
    VtDblPlot(QWidget* parent, bool withToolbar, bool withTitle, VTPlotDataType x, VTPlotDataType topY,
              VTPlotDataType bottomY);

    // One pair in a group, all or nothing.
    bool addDblGraphToGroup(int groupIdx, DblGraphDataSources sources, GraphProperties properties);
    // The graphs keep pointers into `data`, which must outlive them.
    bool addMultiDblGraphs(SiteGraphData& data, OutputMode mode, QCPScatterStyle style, bool showXXYY);
    bool addMultiDblGraphsToGroup(SiteGraphData& data, int groupIdx, bool highlighted, OutputMode mode,
                                  QCPScatterStyle style, bool showXXYY);

    void resetGraphsLegendItems(bool useSelected) override;

private:
    bool addSite(SiteGraphData& data, int groupIdx, bool highlighted, OutputMode mode,
                 const QCPScatterStyle& style, bool showXXYY);
};
