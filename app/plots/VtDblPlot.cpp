/*
 * Turns the series of one site into graph pairs on the double plot. addMultiDblGraphs and
 * addMultiDblGraphsToGroup both go through addSite, which picks the series for the output mode and
 * wraps each component as top and bottom sources over the site's frequencies. It then adds each
 * pair ungrouped, or into a group through addDblGraphToGroup, and labels the amplitude axis for
 * the mode. resetGraphsLegendItems rebuilds the overlay legend from the selected or highlighted
 * group, with one entry per component name.
 */
#include "plots/VtDblPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtPlottableLegendItem.h"

VtDblPlot::VtDblPlot(QWidget* parent, bool withToolbar, bool withTitle, VTPlotDataType x, VTPlotDataType topY,
                     VTPlotDataType bottomY)
    : VtBaseDblPlot(parent, withToolbar, false) {
    VtPlot::setup(withTitle);
    VtBaseDblPlot::setup(x, topY, bottomY);
}

bool VtDblPlot::addDblGraphToGroup(int groupIdx, DblGraphDataSources sources, GraphProperties properties) {
    // groups is keyed by index, so a negative or unknown index is refused before anything is
    // added.
    if (groupIdx < 0 || !groups.contains(groupIdx)) {
        qWarning() << "Invalid group index (" << groupIdx << ") passed when adding a Dbl Graph to a group";
        return false;
    }
    const bool topAdded = addGraphToGroup(groupIdx, TopRect, sources.topSources, properties);
    const bool bottomAdded = addGraphToGroup(groupIdx, BottomRect, sources.bottomSources, properties);
    if (topAdded && bottomAdded)
        return true;
    // A refused half does not leave the other half on the plot.
    if (topAdded || bottomAdded)
        (topAdded ? topRect : bottomRect)->removeGraph(groups.value(groupIdx)->graphs.takeLast());
    return false;
}

bool VtDblPlot::addMultiDblGraphs(SiteGraphData& data, OutputMode mode, QCPScatterStyle style,
                                  bool showXXYY) {
    return addSite(data, -1, false, mode, style, showXXYY);
}

bool VtDblPlot::addMultiDblGraphsToGroup(SiteGraphData& data, int groupIdx, bool highlighted, OutputMode mode,
                                         QCPScatterStyle style, bool showXXYY) {
    return addSite(data, groupIdx, highlighted, mode, style, showXXYY);
}

bool VtDblPlot::addSite(SiteGraphData& data, int groupIdx, bool highlighted, OutputMode mode,
                        const QCPScatterStyle& style, bool showXXYY) {
    // A negative index means ungrouped graphs; addMultiDblGraphs passes -1.
    const bool inGroup = groupIdx >= 0;
    GraphProperties xy(tr("XY"), GraphXY, style, true);
    GraphProperties yx(tr("YX"), GraphYX, style, true);
    GraphProperties xx(tr("XX"), GraphXX, style, true);
    GraphProperties yy(tr("YY"), GraphYY, style, true);
    GraphProperties tipper(tr("Tmag/phase"), GraphTipper, style, true);
    if (inGroup) {
        for (GraphProperties* p : {&xy, &yx, &xx, &yy, &tipper})
            p->highlighted = highlighted;
        // In a group, a blanked tipper site keeps its XY and YX graphs out of the legend.
        if (mode == OutputTipper && data.tipperBlanked)
            xy.addToLegend = yx.addToLegend = false;
    }

    // Returns true for an empty pair, so a missing component does not fail the whole site.
    auto add = [&](const QVector<double>& top, const QVector<double>* topErrors,
                   const QVector<double>& bottom, const QVector<double>* bottomErrors,
                   const GraphProperties& properties) {
        // A workbench not processed yet, or a component the site lacks, has nothing to draw.
        if (top.isEmpty() && bottom.isEmpty())
            return true;
        DblGraphDataSources sources;
        sources.topSources = {&data.frequencies, &top, topErrors, nullptr};
        sources.bottomSources = {&data.frequencies, &bottom, bottomErrors, nullptr};
        return inGroup ? addDblGraphToGroup(groupIdx, sources, properties) : addDblGraph(sources, properties);
    };

    bool allAdded = true;
    switch (mode) {
    case OutputResistivity:
    case OutputImpedance: {
        // Both modes draw the same phases under resistivity or impedance magnitude.
        const bool rho = mode == OutputResistivity;
        // Picks the resistivity or impedance series by mode. The references point into data, so
        // the addresses passed to add stay valid for the sources.
        auto amp = [rho](const QVector<double>& r, const QVector<double>& z) -> const QVector<double>& {
            return rho ? r : z;
        };
        allAdded &= add(amp(data.rhoXY, data.impXY), &amp(data.rhoErrXY, data.impErrXY), data.phaseXY,
                        &data.phaseErrXY, xy);
        allAdded &= add(amp(data.rhoYX, data.impYX), &amp(data.rhoErrYX, data.impErrYX), data.phaseYX,
                        &data.phaseErrYX, yx);
        if (showXXYY) {
            allAdded &= add(amp(data.rhoXX, data.impXX), &amp(data.rhoErrXX, data.impErrXX), data.phaseXX,
                            &data.phaseErrXX, xx);
            allAdded &= add(amp(data.rhoYY, data.impYY), &amp(data.rhoErrYY, data.impErrYY), data.phaseYY,
                            &data.phaseErrYY, yy);
        }
        break;
    }
    // Tipper series have no errors, so null error pointers are passed, and showXXYY is ignored.
    case OutputTipper:
        xy.name = QStringLiteral("Tzx");
        yx.name = QStringLiteral("Tzy");
        allAdded &= add(data.tzxMag, nullptr, data.tzxPhase, nullptr, xy);
        allAdded &= add(data.tzyMag, nullptr, data.tzyPhase, nullptr, yx);
        allAdded &= add(data.tipperMag, nullptr, data.tipperPhase, nullptr, tipper);
        break;
    // Any other mode, OutputNone included, adds nothing and returns true.
    default:
        break;
    }

    // Builds the Ω·m unit from the Greek capital omega and the middle dot.
    const QString ohmMetre = QString(QChar(0x03A9)) + QChar(0x00B7) + tr("m");
    if (mode == OutputTipper)
        topRect->setAxisLbl(YAxis, tr("Magnitude"), QString(), false, true);
    else
        topRect->setAxisLbl(YAxis, tr("Amplitude"), ohmMetre, false, mode == OutputResistivity);
    return allAdded;
}

void VtDblPlot::resetGraphsLegendItems(bool useSelected) {
    // With no overlay legend or no such group, the legend is left as it is.
    VtGraphGroup* group = useSelected ? selectedGroup : highlightedGroup;
    if (!overlayLegend || !group)
        return;
    overlayLegend->clearItems();
    overlayLegend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    QStringList names;
    for (VtGraph* graph : qAsConst(group->graphs)) {
        if (!graph) {
            qWarning() << "An unexpectd null graph found in the selected graph group";
            continue;
        }
        const QString& name = graph->properties.name;
        // Top and bottom graphs of a component share a name, so there is one entry per name, and
        // the first entry starts selected.
        if (!names.contains(name)) {
            names.append(name);
            // The plottable is named after the site; the entry shows the component.
            auto* item = new VtPlottableLegendItem(overlayLegend, graph, name);
            overlayLegend->addItem(item);
            if (names.size() == 1)
                item->setSelected(true);
        }
        // With graphs ordered XY top, XY bottom, YX top, YX bottom, both XY graphs update their
        // rects and then both YX graphs do. Each rect, found by axisId, ends on the graph of the
        // last component.
        if (useSelected && name == names.last()) {
            const int rectIndex = graph->properties.axisId;
            if (rectIndex >= 0 && rectIndex < axisRects.size())
                axisRects.at(rectIndex)->updateSelectedGraph(graph);
        }
    }
}
