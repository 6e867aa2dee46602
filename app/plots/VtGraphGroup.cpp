/*
 * Passes selection, highlight and a new name to every graph of the group, and tells whether any
 * graph uses a given axis id; null entries in graphs are skipped in each loop.
 */
#include "plots/VtGraphGroup.h"

#include "plots/VtGraph.h"

VtGraphGroup::VtGraphGroup(const QString& name, const QCPScatterStyle& style, double value)
    : name(name), scatterStyle(style), value(value) {}

void VtGraphGroup::setGraphsSelected(bool selected) {
    for (VtGraph* graph : graphs)
        if (graph)
            graph->setSelected(selected);
}

void VtGraphGroup::setGraphsHighlighted(bool highlighted) {
    for (VtGraph* graph : graphs)
        if (graph)
            graph->setHighlighted(highlighted);
}

// Returns at the first match.
bool VtGraphGroup::hasGraphWithAxisId(int id) const {
    for (const VtGraph* graph : graphs)
        if (graph && graph->properties.axisId == id)
            return true;
    return false;
}

void VtGraphGroup::setName(QString newName) {
    for (VtGraph* graph : graphs)
        if (graph)
            graph->setName(newName);
}
