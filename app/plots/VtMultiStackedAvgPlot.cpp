/*
 * Builds a one-panel plot inside a VtMultiPlotOld and keeps a check-box legend entry for each
 * graph in curveItems, in the order the graphs were added. The constructor adds the first graph,
 * addToGraphs appends more, and populateData feeds whichever graph was added last; after
 * addTimeGates that is the gate marker graph. showCurve is the shared path: it stores x and y,
 * sets both axis ranges, puts the data on the graph and zooms to full view. addTimeGates draws
 * dashed marks above a given curve and a marker graph joining their tops, and its check box also
 * toggles the dashed marks.
 */
#include "plots/VtMultiStackedAvgPlot.h"

#include "plots/AxisRangeRules.h"
#include "plots/SpecialCheckboxLegendItem.h"
#include "plots/VtMultiPlotOld.h"
#include "vtlib/base/VtUtils.h"

#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kGateColour(0, 255, 0);
// Gate marks run from 5 % to 15 % of the curve's span above the curve.
constexpr double kGateFoot = 0.05;
constexpr double kGateTop = 0.15;

// A one-pixel pen in the gate colour; dashed for the gate marks, solid for the line that joins
// their tops.
QPen gatePen(Qt::PenStyle style) {
    QPen pen(QBrush(kGateColour), 1, style, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}
} // namespace

VtMultiStackedAvgPlot::VtMultiStackedAvgPlot(const QString& title, const QString& xLabel,
                                             const QString& yLabel, QCPAxis::ScaleType scale, VtPlotType type,
                                             const QString& legendText, QWidget* parent)
    : QWidget(parent) {
    multiPlot = new VtMultiPlotOld(QStringLiteral("AvgPlot"), QString(), QString(), QString(), false, false,
                                   type, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multiPlot);

    panel = multiPlot->addPlot(QStringLiteral("AvgPlot"), yLabel, false, false);
    multiPlot->setTitle(title);
    // Drag and wheel zoom plus legend selection; only the legend items can be selected, not the
    // legend box as a whole.
    panel->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectLegend);
    panel->legend->setSelectableParts(QCPLegend::spItems);

    // Both axes share one ticker object and one scale type: log tickers for a logarithmic scale,
    // plain ones otherwise.
    if (scale == QCPAxis::stLogarithmic) {
        QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
        panel->xAxis->setTicker(ticker);
        panel->yAxis->setTicker(ticker);
    } else {
        QSharedPointer<QCPAxisTicker> ticker(new QCPAxisTicker);
        panel->xAxis->setTicker(ticker);
        panel->yAxis->setTicker(ticker);
    }
    panel->xAxis->setScaleType(scale);
    panel->yAxis->setScaleType(scale);
    panel->xAxis->setRangeReversed(false);
    panel->xAxis->setLabel(xLabel);

    // The first graph leaves the built-in legend so that its only entry is the check-box item,
    // which becomes the first element of curveItems.
    QCPGraph* graph = panel->addGraph();
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
    graph->removeFromLegend();
    addLegendItem(legendText, graph);

    multiPlot->toggleLegends(true);
    multiPlot->setZoomDirection(Qt::Horizontal);
    // Legend clicks reach legendClicked, which syncs the clicked entry's check box.
    connect(panel, &QCustomPlot::legendClick, this, &VtMultiStackedAvgPlot::legendClicked);
}

VtMultiStackedAvgPlot::~VtMultiStackedAvgPlot() = default;

// The item is appended to curveItems as well as to the legend, so the entry added most recently is
// the one populateData targets.
SpecialCheckboxLegendItem* VtMultiStackedAvgPlot::addLegendItem(const QString& text, QCPGraph* graph) {
    auto* item = new SpecialCheckboxLegendItem(panel->legend);
    item->text = text;
    item->graph = graph;
    panel->legend->addItem(item);
    curveItems.append(item);
    return item;
}

void VtMultiStackedAvgPlot::showCurve(QCPGraph* graph, const std::vector<double>& values,
                                      const QVector<double>& x) {
    // The stored x is replaced even when it is empty; the x axis range is set only when x has
    // points.
    xValues = x;
    if (!xValues.isEmpty())
        panel->xAxis->setRange(xValues.first(), xValues.last());
    // With empty values, the previous yValues and yRange stay in place and are applied again
    // below.
    if (!values.empty()) {
        yValues = QVector<double>(values.begin(), values.end());
        const auto minmax = std::minmax_element(values.begin(), values.end());
        yRange = QCPRange(*minmax.first, *minmax.second);
        // A flat curve, e.g. all values 3.0, gets the range 2 to 4 instead of a range of zero
        // height.
        if (isEqual(yRange.lower, yRange.upper, 0.0))
            yRange = QCPRange(yRange.lower - 1.0, yRange.upper + 1.0);
    }
    panel->yAxis->setRange(yRange);
    if (graph)
        graph->setData(xValues, yValues);
    multiPlot->zoomToFullView();
}

void VtMultiStackedAvgPlot::populateData(const std::vector<double>& values, const QVector<double>& x) {
    // After addTimeGates, the last entry belongs to the gate markers, not to a curve.
    SpecialCheckboxLegendItem* last = curveItems.isEmpty() ? nullptr : curveItems.last();
    // Only empty values together with empty x count as clearing; the last entry is then hidden,
    // and it is shown again on the next data.
    if (values.empty() && x.isEmpty()) {
        xValues.clear();
        yValues.clear();
        if (last)
            last->setVisible(false);
    } else if (last) {
        last->setVisible(true);
    }
    panel->replot();
    showCurve(last ? last->graph : nullptr, values, x);
}

void VtMultiStackedAvgPlot::addToGraphs(const std::vector<double>& values, const QVector<double>& x,
                                        const QString& name, const QColor& color) {
    // Same set-up as the first graph plus a colour; its entry becomes the new target of
    // populateData.
    QCPGraph* graph = panel->addGraph();
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
    graph->setPen(QPen(color));
    graph->removeFromLegend();
    addLegendItem(name, graph);
    showCurve(graph, values, x);
}

void VtMultiStackedAvgPlot::addTimeGates(const std::vector<double>& gates, const QVector<double>* x,
                                         const QVector<double>* y) {
    // Without a curve there is nothing to mark the gates on.
    if (!x || !y || x->isEmpty() || y->isEmpty())
        return;
    const auto minmax = std::minmax_element(y->cbegin(), y->cend());
    const double minimum = *minmax.first;
    const double maximum = *minmax.second;
    // For example, a curve from 0 to 10 has span 10, so a gate where the curve is 4 gets a mark
    // from 4.5 to 5.5.
    const double span = maximum - minimum;

    QVector<double> keys, tops;
    for (double t : gates) {
        // The curve's height at gate time t is taken from AxisRangeRules::valueAtKey, so gates
        // between samples still sit on the curve.
        const double value = AxisRangeRules::valueAtKey(*x, *y, t);
        auto* line = new QCPItemLine(panel);
        // The overlay layer lies above the graphs' layer, so the marks are drawn over the curves.
        line->setLayer(QStringLiteral("overlay"));
        line->start->setCoords(t, value + kGateFoot * span);
        line->end->setCoords(t, value + kGateTop * span);
        line->setPen(gatePen(Qt::DashLine));
        gateLines.append(line);
        keys.append(t);
        tops.append(value + kGateTop * span);
    }

    // The marker graph puts a disc on each mark's top and joins the tops with a solid line.
    QCPGraph* markers = panel->addGraph();
    markers->setPen(gatePen(Qt::SolidLine));
    markers->setLineStyle(QCPGraph::lsLine);
    markers->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
    markers->setData(keys, tops);
    markers->removeFromLegend();

    SpecialCheckboxLegendItem* item = addLegendItem(tr("Time Gates"), markers);
    multiPlot->toggleLegends(true);
    multiPlot->setZoomDirection(Qt::Horizontal);
    // Toggling the gates' check box shows or hides the dashed marks.
    connect(item, &SpecialCheckboxLegendItem::checkboxToggled, this,
            &VtMultiStackedAvgPlot::setTimeGateVisibility);

    // Room above the curve for the marks: max plus 1.2 times their length.
    panel->yAxis->setRange(minimum, maximum + 0.12 * span);
    panel->replot();
}

void VtMultiStackedAvgPlot::setTimeGateVisibility(bool visible) {
    // Only the dashed items change here; the marker graph is left as it is.
    for (QCPItemLine* line : gateLines)
        line->setVisible(visible);
}

void VtMultiStackedAvgPlot::legendClicked(QCPLegend* legend, QCPAbstractLegendItem* legendItem,
                                          QMouseEvent* event) {
    if (!legend || !legendItem || !event)
        return;
    auto* item = qobject_cast<SpecialCheckboxLegendItem*>(legendItem);
    if (!item || !item->graph)
        return;
    // The check state follows the graph's line style: it is checked exactly when the graph draws
    // no line (lsNone).
    item->setChecked(item->graph->lineStyle() == QCPGraph::lsNone);
    item->graph->parentPlot()->replot();
}
