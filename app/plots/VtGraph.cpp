/*
 * Builds one scatter curve with an error-bar plottable on the same axes, and keeps both in step
 * with the vectors in sources and with the selected, highlighted and faded states. The constructor
 * styles both from properties and loads the data through reloadGraph, which later calls repeat.
 * The layers "main", "background" and "axes" set the drawing order, and highlighting, selecting
 * and raising move the graph between them.
 */
#include "plots/VtGraph.h"

#include "plots/VtErrorBars.h"

namespace {
// Opacity of the symbols of a graph that is not highlighted.
constexpr double kFadedAlpha = 0.2;
constexpr double kHighlightedErrorPenWidth = 0.5;
constexpr double kFadedErrorPenWidth = 0.1;
} // namespace

VtGraph::VtGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const GraphDataSources& sources,
                 GraphProperties& properties)
    : VtOpacityGraph(keyAxis, valueAxis), sources(sources), properties(properties) {
    setScatterStyle(properties.scatterStyle);
    const QPen pen(QBrush(properties.color), properties.penWidth);
    setPen(pen);
    selectionDecorator()->setPen(pen);
    setName(properties.name);
    setLineStyle(lsNone);

    // The error bars draw errorData, which reloadGraph refills in place and sets again;
    // setDataPlottable makes each bar take its position from the point of the same index in this
    // graph.
    errorBars = new VtErrorBars(keyAxis, valueAxis);
    errorData.reset(new QCPErrorBarsDataContainer);
    errorBars->setData(errorData);
    errorBars->setPen(QPen(QBrush(properties.color), properties.errorPenWidth));
    errorBars->setAntialiased(true);
    errorBars->setDataPlottable(this);
    errorBars->selectionDecorator()->setPen(QPen(QBrush(properties.color), properties.penWidth));
    errorBars->setErrorType(QCPErrorBars::etValueError);
    errorBars->setSelectable(QCP::stNone);
    errorBars->errorSide = properties.errorBarSide;

    setAntialiasedScatters(true);
    setAntialiasedFill(true);
    reloadGraph();
}

VtGraph::~VtGraph() = default;

void VtGraph::reloadGraph() {
    if (!sources.values)
        return;
    // Each error e becomes a symmetric bar, minus e and plus e; with bars off or no error source,
    // the bars already loaded stay as they are.
    if (properties.showErrorBars && sources.errors) {
        errorData->clear();
        errorData->reserve(sources.errors->size());
        for (double e : *sources.errors)
            errorData->append(QCPErrorBarsData(e, e));
        errorBars->setData(errorData);
    }
    static const QVector<double> noKeys;
    const QVector<double>& keys = sources.keys ? *sources.keys : noKeys;
    if (sources.opacities)
        setData(keys, *sources.values, *sources.opacities);
    else
        setData(keys, *sources.values);
}

void VtGraph::setSelected(bool selected) {
    if (selected) {
        setSelection(QCPDataSelection(QCPDataRange(0, dataCount())));
        setLineStyle(lsLine);
    } else {
        setSelection(QCPDataSelection());
        setLineStyle(lsNone);
    }
    setLayer(QStringLiteral("main"));
}

void VtGraph::selectGraph(QCPGraph::LineStyle style) {
    setLineStyle(style);
    // A graph on "background" stays there, so selecting a faded graph does not bring it in front.
    if (!layer() || layer()->name() != QLatin1String("background"))
        setLayer(QStringLiteral("main"));
}

void VtGraph::setHighlighted(bool on) {
    highlighted = on;
    setAllAlphas(on ? 1.0 : kFadedAlpha);
    setLayer(on ? QStringLiteral("main") : QStringLiteral("background"));
    // Only the width changes, 0.5 when highlighted and 0.1 when faded; the colour is read back
    // from the current pen.
    errorBars->setPen(
        QPen(QBrush(errorBars->pen().color()), on ? kHighlightedErrorPenWidth : kFadedErrorPenWidth));
}

void VtGraph::raiseGraphToTop() {
    // Passing through another layer appends the graph at the end of "main", so it is drawn after
    // the others there.
    setLayer(QStringLiteral("axes"));
    setLayer(QStringLiteral("main"));
}
