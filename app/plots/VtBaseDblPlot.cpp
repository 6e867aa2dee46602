/*
 * Builds a plot of two axis rects stacked in one column below any rows already in the layout, with
 * the bottom rect shorter, and keeps their x axes in step: a range or selection change on either
 * bottom axis is copied to the other. Graphs go to one rect, chosen by AxisRect, with that rect's
 * index in axisRects as their axis id, or come as pairs where only the top graph enters the
 * legend. Point selection goes through the top rect, and the read-out joins the top rect's x and y
 * with the bottom rect's y. A hidden rect is taken out of the grid, and when shown again it goes
 * back on its own side of the other rect.
 */
#include "plots/VtBaseDblPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"

namespace {
// The bottom rect's share of the height against the top rect's 1.
constexpr double kBottomRowStretch = 0.65;
} // namespace

// When setupNow is false the caller runs VtPlot::setup itself, as VtCalPlot does before it calls
// setup with the data types.
VtBaseDblPlot::VtBaseDblPlot(QWidget* parent, bool withToolbar, bool setupNow) : VtPlot(parent, withToolbar) {
    if (setupNow)
        VtPlot::setup(true);
}

// The rects take row nextLayoutRow and the one after it; topRow and bottomRow remember these so
// that setPlotVisibility can put a rect back when neither rect is in the grid.
void VtBaseDblPlot::setup(VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY) {
    topRect = new VtAxisRect(x, topY, dataTypes, plot, false);
    bottomRect = new VtAxisRect(x, bottomY, dataTypes, plot, true);
    topRow = nextLayoutRow;
    bottomRow = topRow + 1;
    plot->plotLayout()->addElement(topRow, 0, topRect);
    plot->plotLayout()->addElement(bottomRow, 0, bottomRect);
    nextLayoutRow += 2;
    // Against the default stretch of 1 on the top row, the bottom rect gets 0.65 / 1.65, about 39%
    // of the height.
    plot->plotLayout()->setRowStretchFactor(bottomRow, kBottomRowStretch);
    topRect->setupSelectionLine();
    bottomRect->setupSelectionLine();
    plot->plotLayout()->setRowSpacing(0);
    // The shared margin group lines up the left and right edges of both rects even when their y
    // tick labels differ in width.
    auto* marginGroup = new QCPMarginGroup(plot);
    topRect->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup);
    bottomRect->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup);
    axisRects.append(topRect);
    axisRects.append(bottomRect);

    QCPAxis* topX = topRect->axis(QCPAxis::atBottom);
    QCPAxis* bottomX = bottomRect->axis(QCPAxis::atBottom);
    // The links run both ways, and QCPAxis emits these signals only when the value actually
    // changes, so the mirrored update does not echo back forever.
    connect(topX, &QCPAxis::selectionChanged, bottomX, &QCPAxis::setSelectedParts);
    connect(bottomX, &QCPAxis::selectionChanged, topX, &QCPAxis::setSelectedParts);
    const auto rangeChanged = QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged);
    const auto setRange = QOverload<const QCPRange&>::of(&QCPAxis::setRange);
    connect(topX, rangeChanged, bottomX, setRange);
    connect(bottomX, rangeChanged, topX, setRange);
    initAllAxisConnections();
    connect(topX, rangeChanged, this, &VtPlot::plotRangeChanged);
    connect(bottomX, rangeChanged, this, &VtPlot::plotRangeChanged);
    setupPointLbl();
}

void VtBaseDblPlot::setAxisLabel(AxisRect rect, VTPlotAxisType axis, QString label, QString unit) {
    // AxisRect is int-based, so any int can be cast into it; values other than TopRect and
    // BottomRect are warned about and ignored.
    if (rect != TopRect && rect != BottomRect) {
        qWarning() << "Invalid axis rect passed in setAxisLabel in VtDblPlot";
        return;
    }
    VtPlot::setAxisLabel(rect == TopRect ? 0 : 1, axis, label, unit);
}

bool VtBaseDblPlot::selectPointOnX(double x, bool showLine) {
    return topRect->selectPointOnX(x, showLine);
}

VtGraph* VtBaseDblPlot::addGraph(AxisRect rect, GraphDataSources sources, GraphProperties properties) {
    // A graph with no value list, or an empty one, is refused with nullptr; the error bars then
    // follow the plot's errorBarsVisible, whatever the caller passed.
    if (!sources.values || sources.values->isEmpty()) {
        qWarning() << "No data provided to plot";
        return nullptr;
    }
    properties.showErrorBars = errorBarsVisible;
    VtAxisRect* target = rect == TopRect ? topRect : bottomRect;
    properties.axisId = axisRects.indexOf(target);
    return static_cast<VtGraph*>(target->addGraph(sources, properties));
}

bool VtBaseDblPlot::addGraphToGroup(int groupIdx, AxisRect rect, GraphDataSources sources,
                                    GraphProperties properties) {
    if (groupIdx < 0 || !groups.contains(groupIdx)) {
        qWarning() << "Invalid group index (" << groupIdx << ") passed when adding a Graph to a group";
        return false;
    }
    VtGraphGroup* group = groups.value(groupIdx);
    // One legend entry per group, from its first top graph.
    if (rect == BottomRect || group->hasGraphWithAxisId(axisRects.indexOf(topRect)))
        properties.addToLegend = false;
    VtGraph* graph = addGraph(rect, sources, properties);
    if (!graph) {
        qWarning().noquote() << "Unable to add double graphs in the group: " + group->name;
        return false;
    }
    // The graph joins the group only after it was created, so a refused graph leaves the group
    // unchanged; it takes the group's name in place of its own.
    graph->group = group;
    graph->setName(group->name);
    group->graphs.append(graph);
    return true;
}

bool VtBaseDblPlot::addDblGraph(DblGraphDataSources sources, GraphProperties properties) {
    // The bottom half never gets a legend entry, and the pair counts as added when either half was
    // added.
    const VtGraph* top = addGraph(TopRect, sources.topSources, properties);
    properties.addToLegend = false;
    const VtGraph* bottom = addGraph(BottomRect, sources.bottomSources, properties);
    return top || bottom;
}

void VtBaseDblPlot::setDataRangeLimit(AxisRect rect, QPair<double, double> limits, VTPlotAxisType axis) {
    if (rect == TopRect)
        topRect->setDataRangeLimit(limits.first, limits.second, axis);
    else if (rect == BottomRect)
        bottomRect->setDataRangeLimit(limits.first, limits.second, axis);
}

void VtBaseDblPlot::updateSelectionPointLbl() {
    // The read-out is rebuilt only while the label exists and is shown, as three lines: x and y of
    // the top rect, then y of the bottom rect.
    if (!pointLabel || !pointLabel->visible())
        return;
    pointLabel->setText(topRect->getSelectionLabelText(XAxis) + QLatin1Char('\n') +
                        topRect->getSelectionLabelText(YAxis) + QLatin1Char('\n') +
                        bottomRect->getSelectionLabelText(YAxis));
}

void VtBaseDblPlot::checkForGraphSelection(VtGraph* graph, int graphIdx) {
    // In overlay mode the click selects the graph's whole group, and nullptr is passed on when
    // there is no graph.
    if (overlayMode) {
        graphFromGroupSelected(graph ? graph->group : nullptr);
        return;
    }
    // Graphs come in pairs, so equal indexes name the two halves of one pair.
    topRect->selectGraphByIdx(graphIdx);
    bottomRect->selectGraphByIdx(graphIdx);
}

int VtBaseDblPlot::layoutRowOf(QCPLayoutElement* element) const {
    // Only column 0 is searched, since that is where setup places the rects; -1 means the element
    // is not in the grid, as after take.
    QCPLayoutGrid* grid = plot->plotLayout();
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->hasElement(row, 0) && grid->element(row, 0) == element)
            return row;
    return -1;
}

void VtBaseDblPlot::setPlotVisibility(AxisRect rect, bool visible) {
    QCPLayoutGrid* grid = plot->plotLayout();
    if (rect == TopRect || rect == BottomRect) {
        VtAxisRect* target = rect == TopRect ? topRect : bottomRect;
        VtAxisRect* other = rect == TopRect ? bottomRect : topRect;
        const int row = layoutRowOf(target);
        if (visible && row < 0) {
            // The grid dropped the empty row when the rect was hidden: put the rect back on its
            // own side of the other rect.
            const int otherRow = layoutRowOf(other);
            // Example: top at row 1 and bottom at row 2; hiding top lets simplify drop row 1, so
            // bottom moves to row 1. Showing top gives otherRow 1 and newRow 1, which is taken, so
            // insertRow pushes bottom to row 2 and top goes back in at row 1.
            int newRow = rect == TopRect ? topRow : bottomRow;
            if (otherRow >= 0)
                newRow = rect == TopRect ? otherRow : otherRow + 1;
            if (newRow < grid->rowCount() && grid->hasElement(newRow, 0))
                grid->insertRow(newRow);
            grid->addElement(newRow, 0, target);
            // Rows may have moved or been inserted with the default stretch, so both factors are
            // set again where the rects now sit.
            const int bottomAt = layoutRowOf(bottomRect);
            const int topAt = layoutRowOf(topRect);
            if (topAt >= 0)
                grid->setRowStretchFactor(topAt, 1.0);
            if (bottomAt >= 0)
                grid->setRowStretchFactor(bottomAt, kBottomRowStretch);
        } else if (!visible && row >= 0) {
            // take removes the rect from the grid without deleting it, and leaves its row empty.
            grid->take(target);
        }
        target->setVisible(visible);
    }

    // Only the lowest visible rect shows its x axis.
    if (topRect->visible()) {
        topRect->setAxisLblVisibility(QCPAxis::atBottom, !bottomRect->visible());
        if (bottomRect->visible())
            bottomRect->setAxisLblVisibility(QCPAxis::atBottom, true);
    } else if (bottomRect->visible()) {
        bottomRect->setAxisLblVisibility(QCPAxis::atBottom, true);
        topRect->setAxisLblVisibility(QCPAxis::atBottom, false);
    }
    // Drops the row that take left empty, so the hidden rect's height goes to the visible one.
    grid->simplify();
}
