#pragma once

#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/VtOpacityGraph.h"

class VtErrorBars;
class VtGraphGroup;

// One curve of an axis-rect plot: scatter symbols bound to data vectors its owner keeps, with
// optional symmetric error bars; it can be selected (line drawn), highlighted (opaque, in front)
// or faded (low opacity, behind the others). Created only by VtAxisRect::addGraph.
class VtGraph : public VtOpacityGraph {
    Q_OBJECT
public:
    VtGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const GraphDataSources& sources,
            GraphProperties& properties);
    ~VtGraph() override;

    // Reloads data and error bars from the sources.
    void reloadGraph();
    void setSelected(bool selected);
    void selectGraph(QCPGraph::LineStyle style);
    void setHighlighted(bool on);
    // Makes the graph the topmost plottable of the "main" layer.
    void raiseGraphToTop();

    GraphDataSources sources;
    VtGraphGroup* group = nullptr;
    GraphProperties properties;
    bool highlighted = false;
    VtErrorBars* errorBars = nullptr;
    QSharedPointer<QCPErrorBarsDataContainer> errorData;
};
