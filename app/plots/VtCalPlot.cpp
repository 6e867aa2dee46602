/*
 * A calibration double plot, built with both setups at once and a fixed 14-colour palette, whose
 * graphs always come as a top and a bottom pair. A grouped pair is added whole or not at all.
 * Selecting a graph selects its group and the same index in both rects.
 */
#include "plots/VtCalPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"

VtCalPlot::VtCalPlot(QWidget* parent, VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY)
    : VtBaseDblPlot(parent, false, false) {
    // The base was told not to set up, so VtPlot::setup runs once here, before the rects are built
    // on its layout.
    VtPlot::setup(true);
    VtBaseDblPlot::setup(x, topY, bottomY);
    palette = {Qt::red,         Qt::green,      Qt::blue,     Qt::cyan,
               Qt::magenta,     Qt::darkYellow, Qt::gray,     QColor(QStringLiteral("#FFA500")),
               Qt::darkRed,     Qt::darkGreen,  Qt::darkBlue, Qt::darkCyan,
               Qt::darkMagenta, Qt::darkGray};
}

VtCalPlot::~VtCalPlot() {
    palette.clear();
}

// Success needs both halves, but a half that was added stays on its rect when the other fails.
bool VtCalPlot::addGraph(DblGraphDataSources sources, GraphProperties properties) {
    properties.axisId = axisRects.indexOf(topRect);
    const auto* top = topRect->addGraph(sources.topSources, properties);
    properties.axisId = axisRects.indexOf(bottomRect);
    properties.addToLegend = false;
    const auto* bottom = bottomRect->addGraph(sources.bottomSources, properties);
    if (top && bottom)
        return true;
    qWarning() << "Failed to add calibration graphs";
    return false;
}

bool VtCalPlot::addGraphToGroup(int groupIdx, DblGraphDataSources sources, GraphProperties properties) {
    if (groupIdx < 0 || !groups.contains(groupIdx)) {
        qWarning() << "Invalid group index (" << groupIdx << ") passed when adding a Graph to a group";
        return false;
    }
    VtGraphGroup* group = groups.value(groupIdx);
    const int topId = axisRects.indexOf(topRect);
    properties.name = group->name;
    // Only the group's first top graph enters the legend, and both halves carry the group's name.
    properties.addToLegend = !group->hasGraphWithAxisId(topId);
    properties.axisId = topId;
    auto* top = static_cast<VtGraph*>(topRect->addGraph(sources.topSources, properties));
    properties.axisId = axisRects.indexOf(bottomRect);
    properties.addToLegend = false;
    auto* bottom = static_cast<VtGraph*>(bottomRect->addGraph(sources.bottomSources, properties));
    if (top && bottom) {
        top->group = group;
        bottom->group = group;
        group->graphs.append(top);
        group->graphs.append(bottom);
        return true;
    }
    qWarning() << "Unable to add calibration graph to plot";
    // Whichever half was made is removed again, so the group and the rects hold either a whole
    // pair or nothing.
    if (top)
        topRect->removeGraph(top);
    if (bottom)
        bottomRect->removeGraph(bottom);
    return false;
}

void VtCalPlot::setPhaseUpperValue(double upperValue) {
    // Limits the bottom rect's value range to a window 400 wide, 380 below and 20 above
    // upperValue: 180 gives -200 to 200.
    bottomRect->setDataRangeLimit(upperValue - 380.0, upperValue + 20.0, YAxis);
}

void VtCalPlot::checkForGraphSelection(VtGraph* graph, int graphIdx) {
    // Each add here puts one graph into each rect, so equal indexes in the two rects name the two
    // halves of one pair.
    if (graph && graph->group)
        graphFromGroupSelected(graph->group);
    topRect->selectGraphByIdx(graphIdx);
    bottomRect->selectGraphByIdx(graphIdx);
}
