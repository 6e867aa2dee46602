/*
 * Builds a QCustomPlot axis rect whose four axes are set up from an x and a y data type, and keeps
 * its graphs, legend, selected graph, selected point and selection line. Labels, range limits and
 * preferred values come from the data-type table passed to the constructor, and several methods
 * write back into that table. Each layout pass refits a value range the user has not moved and
 * fits the left tick step or log tick count to the new height. If anything changed, it queues one
 * more replot. Phase unit and overlay mode rewrite the stored graph values, and limits and ladder
 * snapping go through AxisRangeRules.
 */
#include "plots/VtAxisRect.h"

#include "plots/AxisRangeRules.h"
#include "plots/SpacedLogTicker.h"
#include "plots/VtErrorBars.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtPlottableLegendItem.h"

#include <QDateTime>
#include <QtMath>
#include <cmath>
#include <algorithm>
#include <limits>

namespace {
// Serves as the mark for no selected point in selectedX and selectedY; drawSelectionLine ignores
// it.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Starts at 100 ticks so every decade is ticked. fitLeftAxisToHeight later lowers the count for
// the left axis and sets leastDecades, which stays 0 (all labels) until then.
QSharedPointer<QCPAxisTickerLog> makeLogTicker() {
    QSharedPointer<QCPAxisTickerLog> ticker(new SpacedLogTicker);
    ticker->setSubTickCount(8);
    ticker->setTickCount(100);
    ticker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    return ticker;
}

// ssNone keeps the step exactly as given instead of letting the ticker scale it.
QSharedPointer<QCPAxisTickerFixed> makeFixedTicker(double step) {
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(step);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    return ticker;
}
} // namespace

// dataTypes[...] on the table inserts an empty entry (zero range, empty label) for a type it does
// not hold yet.
VtAxisRect::VtAxisRect(const VTPlotDataType& xType, const VTPlotDataType& yType,
                       QMap<VTPlotDataType, VTPlotDataTypeProp>& dataTypes, QCustomPlot* plot,
                       bool showXLabel)
    : QCPAxisRect(plot, true), dataTypes(dataTypes), plot(plot), selectedX(kInfinity), selectedY(kInfinity),
      xType(xType), yType(yType) {
    // With connected ranges the top and right axes follow the bottom and left ones.
    setupFullAxesBox(true);
    // A Phase rect gets no legend, so every legend use below checks for null.
    if (yType != Phase)
        setupLegend();

    const VTPlotDataTypeProp& xProp = dataTypes[xType];
    axis(QCPAxis::atBottom)->setLabel(showXLabel ? getLabelTxt(xProp.label, xProp.unit) : QString());
    const VTPlotDataTypeProp& yProp = dataTypes[yType];
    axis(QCPAxis::atLeft)->setLabel(getLabelTxt(yProp.label, yProp.unit));

    // Only the left and bottom axes can be selected, which is what mouseWheel reads to choose a
    // zoom direction.
    axis(QCPAxis::atLeft)->setSelectableParts(QCPAxis::spAxis);
    axis(QCPAxis::atBottom)->setSelectableParts(QCPAxis::spAxis);
    axis(QCPAxis::atRight)->setSelectableParts(QCPAxis::spNone);
    axis(QCPAxis::atTop)->setSelectableParts(QCPAxis::spNone);

    // The top and right axes get the same type setup, so they show the same scale and ticks as
    // their partners.
    setAxisByDataType(axis(QCPAxis::atLeft), yType);
    setAxisByDataType(axis(QCPAxis::atRight), yType);
    setAxisByDataType(axis(QCPAxis::atTop), xType);
    setAxisByDataType(axis(QCPAxis::atBottom), xType);

    if (xType == FixedStepX || xType == Index) {
        axis(QCPAxis::atBottom)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        axis(QCPAxis::atTop)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    }
    if (yType == FixedStepY) {
        axis(QCPAxis::atLeft)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        axis(QCPAxis::atRight)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    }
}

VtAxisRect::~VtAxisRect() {
    // Removes the graphs and their error bars from the plot when the rect goes.
    clearGraphs();
}

// ---------------------------------------------------------------------------------------------
// Axes and labels

void VtAxisRect::setAxisByDataType(QCPAxis* axis, const VTPlotDataType& type) {
    // Phase takes its range from the table with rangeEnd as the lower end. Log amplitudes are
    // labelled as powers of ten with precision 0, and fitLeftAxisToHeight looks for the 'b' in
    // that format. An unknown type only logs and keeps the axis defaults.
    axis->grid()->setSubGridVisible(true);
    switch (type) {
    case AmplitudeOhmM:
    case AmplitudeMvNt:
    case NormalizedToOne:
    case NoiseDensity:
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setTicker(makeLogTicker());
        axis->setNumberFormat(QStringLiteral("ebc"));
        axis->setNumberPrecision(0);
        break;
    case Phase: {
        axis->setTicker(makeFixedTicker(60));
        const VTPlotDataTypeProp& prop = dataTypes[Phase];
        axis->setRange(prop.rangeEnd, prop.rangeStart);
        axis->setSelectableParts(QCPAxis::spNone);
        break;
    }
    case FrequencyDescending:
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setRangeReversed(true);
        axis->setTicker(makeLogTicker());
        break;
    case FrequencyAscending:
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setRangeReversed(false);
        axis->setTicker(makeLogTicker());
        break;
    case Index:
    case FixedStepX:
    case FixedStepY:
        axis->setTicker(makeFixedTicker(1));
        break;
    case DateTimeGps:
    case DateTimeLocal: {
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        ticker->setDateTimeSpec(Qt::UTC);
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss\ndd.MM.yy"));
        axis->setTicker(ticker);
        break;
    }
    case SignalRatio:
        axis->setScaleType(QCPAxis::stLinear);
        axis->setSelectableParts(QCPAxis::spNone);
        break;
    case LinearX:
    case LinearY:
        axis->setScaleType(QCPAxis::stLinear);
        break;
    default:
        qDebug() << "Unknown VTPlotDataType";
        break;
    }
}

// Both axes of the pair share one ticker. A log scale gets a plain log ticker, so
// fitLeftAxisToHeight can change its count but has no leastDecades to set. A linear scale gets a
// step of 1 scaled to multiples of 1, aiming at about 6 ticks.
void VtAxisRect::setAxisScaleType(const VTPlotAxisType& axisType, const QCPAxis::ScaleType& scaleType) {
    QCPAxis* first = nullptr;
    QCPAxis* second = nullptr;
    if (axisType == XAxis) {
        first = axis(QCPAxis::atBottom);
        second = axis(QCPAxis::atTop);
    } else if (axisType == YAxis) {
        first = axis(QCPAxis::atLeft);
        second = axis(QCPAxis::atRight);
    } else {
        return;
    }
    QSharedPointer<QCPAxisTicker> ticker;
    if (scaleType == QCPAxis::stLogarithmic) {
        QSharedPointer<QCPAxisTickerLog> logTicker(new QCPAxisTickerLog);
        logTicker->setSubTickCount(8);
        logTicker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        ticker = logTicker;
    } else {
        QSharedPointer<QCPAxisTickerFixed> fixed(new QCPAxisTickerFixed);
        fixed->setTickStep(1);
        fixed->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        fixed->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        fixed->setTickCount(6);
        ticker = fixed;
    }
    for (QCPAxis* a : {first, second}) {
        a->setScaleType(scaleType);
        a->setTicker(ticker);
    }
}

// Example: ("Frequency", " Hz ") gives "Frequency [Hz]", and an empty or blank unit gives the
// label alone.
QString VtAxisRect::getLabelTxt(const QString& label, const QString& unit) {
    // Some callers pad the unit (" mV/nT"); inside the brackets the blank is only a gap.
    const QString shown = unit.trimmed();
    if (shown.isEmpty())
        return label;
    return label + QStringLiteral(" [") + shown + QStringLiteral("]");
}

// The label and unit are remembered even when the unit is hidden, and getSelectionLabelText reads
// them. With storeInTable the change reaches every user of the shared table. An unknown axis type
// changes nothing.
void VtAxisRect::setAxisLbl(VTPlotAxisType axisType, QString label, QString unit, bool storeInTable,
                            bool showUnit) {
    QCPAxis* target = nullptr;
    VTPlotDataType type;
    if (axisType == YAxis) {
        target = axis(QCPAxis::atLeft);
        type = yType;
        yLabel = label;
        yUnit = unit;
    } else if (axisType == XAxis) {
        target = axis(QCPAxis::atBottom);
        type = xType;
        xLabel = label;
        xUnit = unit;
    } else {
        return;
    }
    target->setLabel(getLabelTxt(label, showUnit ? unit : QString()));
    if (storeInTable) {
        dataTypes[type].label = label;
        dataTypes[type].unit = unit;
    }
}

// Rebuilds the label from the table rather than from the remembered label, and keeps the flag for
// the selection text.
void VtAxisRect::setShowUnits(bool show, VTPlotAxisType axisType) {
    if (axisType == YAxis) {
        const VTPlotDataTypeProp prop = dataTypes[yType];
        setAxisLbl(YAxis, prop.label, prop.unit, false, show);
        showYUnit = show;
    } else if (axisType == XAxis) {
        const VTPlotDataTypeProp prop = dataTypes[xType];
        setAxisLbl(XAxis, prop.label, prop.unit, false, show);
        showXUnit = show;
    }
}

void VtAxisRect::setXAxisTicksVisible(bool show) {
    // The flag survives clearGraphs, which hides the x tick labels; addGraph applies the flag
    // again.
    xTickLabelsVisible = show;
    axis(QCPAxis::atBottom)->setTickLabels(show);
}

void VtAxisRect::setAxisLblVisibility(QCPAxis::AxisType type, bool visible) {
    if (QCPAxis* a = axis(type))
        a->setVisible(visible);
}

// The bottom axis's label font, made bold (weight 75), is set on both labelled axes together with
// the colour.
void VtAxisRect::setFocusEffectColor(QColor colour) {
    QFont font = axis(QCPAxis::atBottom)->labelFont();
    font.setWeight(75);
    for (QCPAxis* a : {axis(QCPAxis::atBottom), axis(QCPAxis::atLeft)}) {
        a->setLabelFont(font);
        a->setLabelColor(colour);
    }
}

VTPlotDataType VtAxisRect::getAxisDataType(VTPlotAxisType axisType) const {
    return axisType == YAxis ? yType : xType;
}

// ---------------------------------------------------------------------------------------------
// Graphs

QCPAbstractPlottable* VtAxisRect::addGraph(const GraphDataSources& sources, GraphProperties properties) {
    if (!sources.values || sources.values->isEmpty()) {
        qWarning() << "No data provided to axis rect";
        return nullptr;
    }
    auto* graph = new VtGraph(axis(QCPAxis::atBottom), axis(QCPAxis::atLeft), sources, properties);
    if (overlayMode)
        graph->setHighlighted(properties.highlighted);
    axis(QCPAxis::atBottom)->setTickLabels(xTickLabelsVisible);
    if (properties.addToLegend && legend) {
        if (legendVisible)
            legend->setVisible(true);
        legend->addItem(new VtPlottableLegendItem(legend, graph, QString()));
    }
    if (phaseMode == Overlayed && properties.type == GraphYX && yType == Phase)
        shiftPhases(graph, -phaseShift);
    graphs.append(graph);
    return graph;
}

void VtAxisRect::deselectLegendItem(VtGraph* graph) {
    if (!legend)
        return;
    if (QCPPlottableLegendItem* item = legend->itemWithPlottable(graph))
        item->setSelected(false);
}

// The graph's error bars leave the plot with it, so no orphaned plottable stays behind.
void VtAxisRect::removeFromPlot(VtGraph* graph) {
    if (!plot->hasPlottable(graph))
        return;
    if (graph->errorBars && plot->hasPlottable(graph->errorBars))
        plot->removePlottable(graph->errorBars);
    plot->removePlottable(graph);
}

// Removing the last graph takes the clearGraphs path, which also empties the legend and hides the
// x tick labels. The selection and the legend item are dropped before the graph is removed,
// because the graph is deleted with it.
bool VtAxisRect::removeGraph(VtGraph* graph) {
    if (!graph || !graphs.contains(graph))
        return false;
    if (graphs.size() == 1) {
        clearGraphs();
        return true;
    }
    if (graph->selected()) {
        if (legend && legend->visible())
            deselectLegendItem(graph);
        graph->setSelected(false);
    }
    if (selectedGraph == graph)
        selectedGraph = nullptr;
    if (legend) {
        if (QCPPlottableLegendItem* item = legend->itemWithPlottable(graph))
            legend->removeItem(item);
    }
    removeFromPlot(graph);
    graphs.removeOne(graph);
    return true;
}

// Removes the graphs from the plot before forgetting them and clears selectedGraph, so no stale
// pointer remains.
void VtAxisRect::clearGraphs() {
    for (VtGraph* graph : qAsConst(graphs))
        removeFromPlot(graph);
    selectedGraph = nullptr;
    if (legend)
        legend->clearItems();
    axis(QCPAxis::atBottom)->setTickLabels(false);
    graphs.clear();
}

// After the graph reloads, an overlaid phase graph is shifted again, as addGraph does.
void VtAxisRect::reloadGraph(VtGraph* graph) {
    if (!graph)
        return;
    graph->reloadGraph();
    if (phaseMode == Overlayed && graph->properties.type == GraphYX && yType == Phase)
        shiftPhases(graph, -phaseShift);
}

void VtAxisRect::reloadData() {
    for (VtGraph* graph : qAsConst(graphs))
        reloadGraph(graph);
}

// Every graph with that name is raised, so duplicate names all come up.
void VtAxisRect::raiseGraphToTop(const QString& name) {
    for (VtGraph* graph : qAsConst(graphs))
        if (graph->properties.name == name)
            graph->raiseGraphToTop();
}

// Gives -1 for null or for a graph this rect does not hold.
int VtAxisRect::getIdxOfGraph(VtGraph* graph) const {
    return graph ? graphs.indexOf(graph) : -1;
}

QString VtAxisRect::getSelectedGraphName() const {
    return selectedGraph ? selectedGraph->properties.name : QString();
}

// Sets the flag and the visibility together for every graph, so a later reload sees the same
// choice.
void VtAxisRect::toggleErrorBars(bool on) {
    for (VtGraph* graph : qAsConst(graphs)) {
        graph->properties.showErrorBars = on;
        graph->errorBars->setVisible(on);
    }
}

void VtAxisRect::setScaleToErrorBars(bool) {
    for (int i = 0; i < graphs.size(); ++i)
        qWarning() << "Scale includes error bars support not fixed yet!";
}

// ---------------------------------------------------------------------------------------------
// Phase

double VtAxisRect::shiftAndWrapAngle(double angle, double shiftDegrees) const {
    return AxisRangeRules::shiftAndWrap(angle, shiftDegrees, phaseUnit == Radians);
}

// Chooses the step rule by y type, given the rect's height and the height of one tick label.
double VtAxisRect::valueTickStep(double span) const {
    const int height = rect().height();
    const int labelHeight = QFontMetrics(axis(QCPAxis::atLeft)->tickLabelFont()).height();
    switch (yType) {
    case Phase:
        return AxisRangeRules::phaseTickStep(phaseUnit == Radians, span, height, labelHeight);
    case SignalRatio:
        return AxisRangeRules::ratioTickStep(span, height, labelHeight);
    default:
        return AxisRangeRules::readableTickStep(span, height, labelHeight);
    }
}

// Only a linear left axis of Phase, SignalRatio or LinearY has its tick step fitted to the height.
bool VtAxisRect::ticksFitHeight() const {
    return (yType == Phase || yType == SignalRatio || yType == LinearY) &&
           axis(QCPAxis::atLeft)->scaleType() == QCPAxis::stLinear;
}

// Adds a margin, widens a linear range to at least the type's least span and, once the height is
// known, moves the ends onto ticks. The input, the result and the height are stored in valueFit,
// which refitValueRange and setPhaseUnit compare against.
QCPRange VtAxisRect::fitValueRange(const QCPRange& data) {
    const QCPAxis* left = axis(QCPAxis::atLeft);
    const bool logarithmic = left->scaleType() == QCPAxis::stLogarithmic;
    QCPRange fitted = AxisRangeRules::withMargin(data, logarithmic, height());
    if (!logarithmic)
        fitted = AxisRangeRules::withLeastSpan(fitted,
                                               AxisRangeRules::leastSpan(yType, phaseUnit == Radians, data));
    // Ends on ticks, so both are labelled. Before the first layout the height is not known yet.
    if (!logarithmic && ticksFitHeight() && yType != SignalRatio && rect().height() > 0)
        fitted = AxisRangeRules::onTicks(fitted, [this](double span) { return valueTickStep(span); });
    valueFit = {data, fitted, rect().height()};
    return fitted;
}

// Refits only when the height changed since the last fit and the axis still shows that fit. A
// range the user zoomed or dragged is left alone. Returns whether the range changed.
bool VtAxisRect::refitValueRange() {
    QCPAxis* left = axis(QCPAxis::atLeft);
    if (valueFit.height == rect().height() || left->range() != valueFit.range)
        return false;
    const QCPRange fitted = fitValueRange(valueFit.data);
    if (fitted == left->range())
        return false;
    left->setRange(fitted);
    return true;
}

// The ticks of this replot were made before the layout knew the height: a changed step is
// drawn by the next replot.
bool VtAxisRect::fitTicksToHeight() {
    const double step = valueTickStep(axis(QCPAxis::atLeft)->range().size());
    if (!(step > 0))
        return false;
    bool changed = false;
    for (QCPAxis* a : {axis(QCPAxis::atLeft), axis(QCPAxis::atRight)}) {
        auto fixed = qSharedPointerDynamicCast<QCPAxisTickerFixed>(a->ticker());
        if (!fixed) {
            fixed.reset(new QCPAxisTickerFixed);
            fixed->setScaleStrategy(QCPAxisTickerFixed::ssNone);
            a->setTicker(fixed);
            changed = true;
        }
        if (fixed && fixed->tickStep() != step) {
            fixed->setTickStep(step);
            changed = true;
        }
    }
    return changed;
}

// Gives false before the first layout, when the height is 0.
bool VtAxisRect::fitLeftAxisToHeight() {
    QCPAxis* left = axis(QCPAxis::atLeft);
    const int room = rect().height();
    if (!left || room <= 0)
        return false;
    bool changed = titleFit.fit(left, room);

    // Decades on a low log axis: as many labels as stand apart, not one per decade. A power of ten
    // drawn with its exponent raised stands half a line taller than plain text.
    if (auto log = qSharedPointerDynamicCast<QCPAxisTickerLog>(left->ticker())) {
        const bool raised = left->numberFormat().contains(QLatin1Char('b'));
        const double plainHeight = QFontMetrics(left->tickLabelFont()).height();
        // Allows one label per 1.5 label heights. Example: 300 pixels with 16-pixel plain labels,
        // raised to 24, gives 300 / 36 = 8 ticks.
        const auto countFor = [room](double labelHeight) {
            return std::clamp(int(room / (1.5 * labelHeight)), 1, 100);
        };
        int count = countFor(plainHeight * (raised ? 1.5 : 1.0));
        // Fewer ticks must not cost a range ending on a decade its label: then every decade is
        // ticked and only labels that stand apart are shown.
        double least = 0.0;
        const QCPRange range = left->range();
        if (raised && range.lower > 0 && !SpacedLogTicker::decadeEndsOnTicks(*log, range, count)) {
            const double decades = std::log10(range.upper / range.lower);
            count = std::max(count, int(std::ceil(decades - 1e-6)));
            // Decades per label, worked out from the height a raised label needs. Example: 1 to
            // 1e6 is 6 decades, with 16-pixel labels in 100 pixels: least = 6 × 1.5 × 16 × 1.5 /
            // 100 = 2.16. The count becomes 6, and the labels shown are 1, 1e3 and 1e6.
            least = decades * 1.5 * plainHeight * 1.5 / room;
        }
        if (auto spaced = qSharedPointerDynamicCast<SpacedLogTicker>(log)) {
            // least falls back to 0 when the ends are ticked, which labels every tick again.
            if (spaced->leastDecades != least) {
                spaced->leastDecades = least;
                changed = true;
            }
        }
        if (log->tickCount() != count) {
            log->setTickCount(count);
            changed = true;
        }
    }
    return changed;
}

// Only the layout phase knows the new height. The range is refitted first so the steps below use
// it. Each fit is called to the left of "|| changed" so none is skipped, while "ticksFitHeight()
// &&" skips the step fit for other axes on purpose.
void VtAxisRect::update(UpdatePhase phase) {
    QCPAxisRect::update(phase);
    if (phase != upLayout)
        return;
    bool changed = refitValueRange();
    changed = (ticksFitHeight() && fitTicksToHeight()) || changed;
    changed = fitLeftAxisToHeight() || changed;
    // The ticks of this pass were already made, so the changes show in a queued replot.
    if (changed)
        plot->replot(QCustomPlot::rpQueuedReplot);
}

// Rebuilds the stored points from key and shifted value; the points come back opaque.
void VtAxisRect::shiftPhases(VtGraph* graph, double shiftDegrees) {
    // Keys come out in container order, so the data can be passed back as already sorted.
    QCPGraphDataContainer& data = *graph->data();
    QVector<double> keys, values;
    keys.reserve(data.size());
    values.reserve(data.size());
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        keys.append(it->key);
        values.append(shiftAndWrapAngle(it->value, shiftDegrees));
    }
    graph->setData(keys, values, true);
}

// Setting the current unit again does nothing. The limits become ±200 degrees or ±3.5 radians. The
// unit text becomes "RAD" or the degree sign, in the shared table.
void VtAxisRect::setPhaseUnit(const PhaseUnit& unit, bool convertX) {
    if (unit == phaseUnit)
        return;
    const bool radians = unit == Radians;
    phaseUnit = radians ? Radians : Degrees;
    VTPlotDataTypeProp& phase = dataTypes[Phase];
    phase.rangeStart = radians ? 3.5 : 200.0;
    phase.rangeEnd = radians ? -3.5 : -200.0;
    phase.unit = radians ? QStringLiteral("RAD") : QString(QChar(0x00B0));

    if (yType == Phase) {
        QCPAxis* left = axis(QCPAxis::atLeft);
        setPhaseUnitLabel(left);
        // A range fitted to the data is fitted again, so its ends fall on ticks of the new unit's
        // step; the whole circle stays whole (a replot of another rect may already have reset it
        // to the new limits); a range the user chose keeps what it shows.
        const double factor = radians ? M_PI / 180.0 : 180.0 / M_PI;
        const QCPRange range = left->range();
        const QCPRange limits(phase.rangeEnd, phase.rangeStart);
        if (range == valueFit.range) {
            left->setRange(
                fitValueRange(QCPRange(valueFit.data.lower * factor, valueFit.data.upper * factor)));
            checkAxisRangeLimit(left, yType);
        } else if (range.size() >= (radians ? 400.0 : 7.0) || range == limits) {
            left->setRange(limits);
        } else {
            left->setRange(range.lower * factor, range.upper * factor);
        }
        // The tick step of the new unit is set here, before the replot below.
        fitTicksToHeight();
        for (VtGraph* graph : qAsConst(graphs)) {
            const int n = graph->dataCount();
            QVector<double> keys(n), values(n), alphas(n);
            // Points are rebuilt with their keys and alpha values kept and only the value
            // converted.
            for (int i = 0; i < n; ++i) {
                const VtGraphData p = graph->pointAt(i);
                keys[i] = p.key;
                values[i] = p.value * factor;
                alphas[i] = p.alpha;
            }
            graph->setData(keys, values, alphas, true);
            for (QCPErrorBarsData& e : *graph->errorData)
                e = QCPErrorBarsData(e.errorPlus * factor, e.errorPlus * factor);
        }
    }
    if (xType == Phase) {
        setPhaseUnitLabel(axis(QCPAxis::atBottom));
        // An x phase axis is only relabelled; its values keep the old unit.
        if (convertX)
            qDebug() << "internal angle unit conversion for X axises are not supported.";
    }
    plot->replot(QCustomPlot::rpRefreshHint);
}

void VtAxisRect::setPhaseUnitLabel(QCPAxis* axis) {
    const VTPlotDataTypeProp& phase = dataTypes[Phase];
    // Joins label and unit without the blank that getLabelTxt puts before the bracket.
    axis->setLabel(phase.label + QStringLiteral("[") + phase.unit + QStringLiteral("]"));
}

void VtAxisRect::setPhaseViewMode(const PhaseMode& mode) {
    // Returning on an unchanged mode keeps a shift from being applied twice.
    if (mode == phaseMode)
        return;
    // Only phases are shifted: an amplitude rect keeps its YX values whatever the phase layout.
    if (yType == Phase) {
        // Entering Overlayed shifts by −phaseShift and leaving shifts by +phaseShift, so a round
        // trip gives the original values. phaseMode is updated only after the shift, because
        // addGraph and reloadGraph read it.
        const double shift = mode == Overlayed ? -phaseShift : phaseShift;
        for (VtGraph* graph : qAsConst(graphs))
            if (graph->properties.type == GraphYX)
                shiftPhases(graph, shift);
        fitPhaseRange();
    }
    phaseMode = mode;
}

bool VtAxisRect::hasVisibleGraph() const {
    return std::any_of(graphs.cbegin(), graphs.cend(), [](const VtGraph* g) { return g->visible(); });
}

// Rescales to the visible graphs only, then adds the value fit and the type's limits. With no
// visible graph the range is kept.
void VtAxisRect::fitPhaseRange() {
    if (!hasVisibleGraph())
        return;
    QCPAxis* left = axis(QCPAxis::atLeft);
    left->rescale(true);
    left->setRange(fitValueRange(left->range()));
    checkAxisRangeLimit(left, yType);
}

// ---------------------------------------------------------------------------------------------
// Legend

void VtAxisRect::setupLegend() {
    legend = new QCPLegend;
    legend->setVisible(false);
    QFont font = legend->font();
    font.setPointSize(10);
    legend->setFont(font);
    legend->setSelectedFont(font);
    legend->setSelectableParts(QCPLegend::spItems);
    insetLayout()->addElement(legend, Qt::AlignRight | Qt::AlignTop);
    insetLayout()->setMargins(QMargins(5, 5, 5, 5));
    legend->setLayer(QStringLiteral("legend"));
}

void VtAxisRect::toggleLegend(bool on) {
    // The flag keeps addGraph from showing a legend the user has turned off.
    legendVisible = on;
    if (legend)
        legend->setVisible(on);
}

// NoLegend or an unknown value hides the legend and clears the flag. Otherwise the legend's index
// in the inset layout is looked up and given the corner's alignment.
void VtAxisRect::setLegendPosition(int pos) {
    if (!legend)
        return;
    const Qt::Alignment alignment = legendAlignment(pos);
    legendVisible = alignment != Qt::Alignment();
    legend->setVisible(legendVisible);
    if (!legendVisible)
        return;
    for (int i = 0; i < insetLayout()->elementCount(); ++i)
        if (insetLayout()->elementAt(i) == legend)
            insetLayout()->setInsetAlignment(i, alignment);
}

// ---------------------------------------------------------------------------------------------
// Selection

void VtAxisRect::setupSelectionLine() {
    selectionLine = new QCPItemLine(plot);
    for (QCPItemPosition* p : {selectionLine->start, selectionLine->end}) {
        p->setAxes(axis(QCPAxis::atBottom), axis(QCPAxis::atLeft));
        p->setAxisRect(this);
    }
    selectionLine->setClipAxisRect(this);
    selectionLine->setClipToAxisRect(true);
    selectionLine->setLayer(QStringLiteral("axes"));
    selectionLine->setPen(QPen(QBrush(QColor(0, 204, 102, 160)), 3));
    selectionLine->setSelectable(false);
    selectionLine->setVisible(false);
}

void VtAxisRect::drawSelectionLine(double x) {
    // Infinity and NaN both fail the test, so clearing the selection never draws a line.
    if (!(x < kInfinity) || !selectionLine)
        return;
    selectedX = x;
    const VTPlotDataTypeProp& prop = dataTypes[yType];
    // The line spans the y type's limits from the table, not the range the axis shows now.
    selectionLine->start->setCoords(x, prop.rangeStart);
    selectionLine->end->setCoords(x, prop.rangeEnd);
    selectionLine->setVisible(true);
}

void VtAxisRect::clearPointSelection() {
    if (selectionLine)
        selectionLine->setVisible(false);
    selectedX = kInfinity;
    selectedY = kInfinity;
}

// Keys come in container order, which is ascending by key.
QVector<double> VtAxisRect::keysOf(const VtGraph* graph) {
    QVector<double> keys;
    const QCPGraphDataContainer& data = *graph->data();
    keys.reserve(data.size());
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        keys.append(it->key);
    return keys;
}

double VtAxisRect::getClosestXAtPos(VtGraph* graph, QPoint eventPos) {
    // Gives −1 for a null graph, which callers reject as a non-positive key. The direction of the
    // axis is passed on so the nearest key is chosen as drawn.
    if (!graph)
        return -1.0;
    QCPAxis* bottom = axis(QCPAxis::atBottom);
    return AxisRangeRules::closestKey(keysOf(graph), bottom->pixelToCoord(eventPos.x()),
                                      bottom->rangeReversed());
}

bool VtAxisRect::selectPointOnX(double x, bool showSelectLine) {
    // With no selected graph, a request for the first one goes out. This succeeds only if a
    // handler has set selectedGraph by the time the emit returns.
    if (!selectedGraph) {
        if (graphs.isEmpty())
            return false;
        emit graphSelectionRequested(graphs.first(), 0);
        if (!selectedGraph)
            return false;
    }
    const QVector<double> keys = keysOf(selectedGraph);
    // Snaps to the first key not below x; with none, nothing is selected. The point is announced
    // through the signal, and this method draws no line.
    const int i = AxisRangeRules::firstNotBelow(keys, x);
    if (i >= keys.size())
        return false;
    selectedX = keys.at(i);
    emit pointSelected(selectedX, showSelectLine);
    return true;
}

// Steps from selectedX over the keys of the selected graph, or of the first graph when none is
// selected; an index of −1 means there is no next key.
bool VtAxisRect::selectNextX() {
    if (graphs.isEmpty())
        return false;
    const QVector<double> keys = keysOf(selectedGraph ? selectedGraph : graphs.first());
    const int i = AxisRangeRules::nextKeyIndex(keys, selectedX);
    return i >= 0 && selectPointOnX(keys.at(i), true);
}

bool VtAxisRect::selectPrevX() {
    if (graphs.isEmpty())
        return false;
    const QVector<double> keys = keysOf(selectedGraph ? selectedGraph : graphs.first());
    const int i = AxisRangeRules::prevKeyIndex(keys, selectedX);
    return i >= 0 && selectPointOnX(keys.at(i), true);
}

// A click outside the rect is ignored. With no selected graph, a click on a graph or on its error
// bars selects that graph. Non-positive keys are rejected, and selectPointOnX snaps the key again.
bool VtAxisRect::plottableClicked(QCPAbstractPlottable* target, QMouseEvent* event) {
    if (!event)
        return false;
    const QPoint pos = event->localPos().toPoint();
    if (!hitAxisRect(pos))
        return false;
    VtGraph* graph = selectedGraph;
    if (!graph) {
        for (VtGraph* g : qAsConst(graphs)) {
            if (g == target || g->errorBars == target) {
                graph = g;
                break;
            }
        }
        if (!graph)
            return false;
        emit graphSelectionRequested(graph, graphs.indexOf(graph));
    }
    const double key = getClosestXAtPos(graph, pos);
    if (!(key > 0))
        return false;
    selectedX = key;
    selectPointOnX(key, true);
    return true;
}

// Only plottable items of this rect's own legend ask for a graph selection, and the graph's index
// is sent with it.
bool VtAxisRect::legendClicked(QCPLegend* clickedLegend, QCPAbstractLegendItem* legendItem, QMouseEvent*) {
    if (!clickedLegend || !legendItem || clickedLegend != legend)
        return false;
    auto* item = qobject_cast<QCPPlottableLegendItem*>(legendItem);
    if (!item)
        return false;
    for (int i = 0; i < graphs.size(); ++i) {
        if (graphs.at(i) == item->plottable()) {
            emit graphSelectionRequested(graphs.at(i), i);
            return true;
        }
    }
    return false;
}

// A press at (0, 0) counts as no press, and a move of more than 2 pixels as a drag. Clicks on the
// visible legend or near a curve keep the selection; any other click inside the rect clears it.
void VtAxisRect::checkForSelection(QPoint pressPos, QPoint releasePos) {
    if (pressPos == QPoint(0, 0))
        return;
    if (QLineF(pressPos, releasePos).length() > 2.0)
        return; // a drag
    if (legend && legend->visible() && legend->selectTest(releasePos, false) != -1)
        return;
    if (hitCurve(releasePos))
        return;
    if (hitAxisRect(releasePos)) {
        clearGraphSelection();
        emit selectionCleared();
    }
}

bool VtAxisRect::hitCurve(QPoint pos) const {
    for (const VtGraph* graph : graphs) {
        // −1 means no hit, and a hit counts only within the plot's selection tolerance.
        const double distance = graph->selectTest(pos, true);
        if (distance != -1 && distance < plot->selectionTolerance())
            return true;
    }
    return false;
}

bool VtAxisRect::hitAxisRect(QPoint pos) const {
    // selectTest gives −1 outside the rect; comparing with −0.9 leaves room for rounding.
    return selectTest(pos, false) > -0.9;
}

// An index that holds a null graph still gives true, though nothing is selected.
bool VtAxisRect::selectGraphByIdx(int idx) {
    if (idx < 0 || idx >= graphs.size()) {
        qWarning() << "Attempting to select a graph with an out of bound index";
        return false;
    }
    VtGraph* graph = graphs.at(idx);
    if (graph)
        selectGraph(graph);
    return true;
}

void VtAxisRect::selectGraph(VtGraph* graph) {
    if (!graph)
        return;
    // The previous graph and its legend item are deselected first, so only one graph here is
    // selected. Unlike setSelectedGraph, the graph is not checked against this rect's list.
    if (selectedGraph) {
        deselectLegendItem(selectedGraph);
        selectedGraph->setSelected(false);
    }
    selectedGraph = graph;
    graph->setSelected(true);
}

void VtAxisRect::setSelectedGraph(VtGraph* graph) {
    // Only the pointer changes; the graph's selected state is left as it is.
    if (graphs.contains(graph))
        selectedGraph = graph;
}

void VtAxisRect::updateSelectedGraph(VtGraph* graph) {
    // The previously selected graph is not deselected here.
    if (!graphs.contains(graph))
        return;
    selectedGraph = graph;
    graph->setSelected(true);
}

// Graphs that are not on this rect are ignored.
void VtAxisRect::clearGraphSelection(VtGraph* graph) {
    if (!graphs.contains(graph))
        return;
    if (legend && legend->visible())
        deselectLegendItem(graph);
    if (selectedGraph == graph)
        selectedGraph = nullptr;
    graph->setSelected(false);
}

void VtAxisRect::clearGraphSelection() {
    if (!selectedGraph)
        return;
    // A grouped graph clears every member on this rect. The member list is copied before the loop
    // because clearing can change the selection state.
    if (VtGraphGroup* group = selectedGraph->group) {
        const QVector<VtGraph*> members = group->graphs;
        for (VtGraph* graph : members)
            if (graph && graphs.contains(graph))
                clearGraphSelection(graph);
    } else {
        clearGraphSelection(selectedGraph);
    }
}

QString VtAxisRect::getSelectionLabelText(VTPlotAxisType axisType) {
    if (!selectedGraph)
        return QString();
    if (axisType == YAxis) {
        const QCPGraphDataContainer& data = *selectedGraph->data();
        // Takes the first point whose key is not below selectedX; when there is none, the last
        // selectedY stays.
        const auto it = data.findBegin(selectedX, false);
        if (it != data.constEnd())
            selectedY = it->value;
        const VTPlotDataTypeProp& prop = dataTypes[yType];
        // Phase always takes label and unit from the table, so a unit change shows at once.
        if (yLabel.isEmpty() || yType == Phase)
            yLabel = prop.label;
        if (yUnit.isEmpty() || yType == Phase)
            yUnit = prop.unit;
        if (std::isnan(selectedY))
            return yLabel + QStringLiteral(": ") + missingValueText;
        return yLabel + QStringLiteral(": ") + QString::number(selectedY, 'g', 6) + QLatin1Char(' ') +
               (showYUnit ? yUnit : QString());
    }
    const VTPlotDataTypeProp& prop = dataTypes[xType];
    switch (xType) {
    case DateTimeLocal:
        // Both time types drop fractional seconds and format at offset zero from UTC. They differ
        // only in their suffix.
        return prop.label + QStringLiteral(": ") +
               QDateTime::fromSecsSinceEpoch(qint64(selectedX), Qt::OffsetFromUTC, 0)
                   .toString(QStringLiteral("yyyy-MMM-dd hh:mm:ss")) +
               tr(" (Local)");
    case DateTimeGps:
        return prop.label + QStringLiteral(": ") +
               QDateTime::fromSecsSinceEpoch(qint64(selectedX), Qt::OffsetFromUTC, 0)
                   .toString(QStringLiteral("yyyy-MMM-dd hh:mm:ss")) +
               QLatin1Char(' ') + prop.unit; // the axis's clock: GPS unless the plot names another
    default:
        return prop.label + QStringLiteral(": ") + QString::number(selectedX, 'g', 6) + QLatin1Char(' ') +
               (showXUnit ? prop.unit : QString());
    }
}

void VtAxisRect::showPointInfo(QPoint pos) {
    // Does nothing outside the rect or without graphs. Time keys are turned into milliseconds for
    // the conversion, and units follow the numbers with no blank.
    if (selectTest(pos, false) == -1 || graphs.isEmpty())
        return;
    const double x = axis(QCPAxis::atBottom)->pixelToCoord(pos.x());
    const double y = axis(QCPAxis::atLeft)->pixelToCoord(pos.y());
    QString xText;
    if (xType == DateTimeGps || xType == DateTimeLocal)
        xText = QDateTime::fromMSecsSinceEpoch(qint64(x * 1000), Qt::OffsetFromUTC, 0)
                    .toString(QStringLiteral("yyyy-MMM-dd hh:mm:ss"));
    else
        xText = QString::number(x, 'g');
    const QString text = tr("Mouse Position: \n%1").arg(xText) + dataTypes[xType].unit +
                         QStringLiteral(", ") + QString::number(y, 'g') + dataTypes[yType].unit;
    // The tooltip goes on the plot's parent widget and is not set while the pointer is over the
    // plot's main legend.
    if (!plot->legend || plot->legend->selectTest(pos, false) < 0)
        if (QWidget* parent = plot->parentWidget())
            parent->setToolTip(text);
}

// ---------------------------------------------------------------------------------------------
// Ranges

// Sets the final range at once, so a range dragged wholly past a limit lands inside it in one
// step. A degenerate result (a type whose limits were never set) leaves the axis as it is.
void VtAxisRect::applyRange(QCPAxis* axis, const QCPRange& range) {
    // Skipping an unchanged range avoids emitting a range change for nothing.
    if (!QCPRange::validRange(range) || range == axis->range())
        return;
    axis->setRange(range);
}

void VtAxisRect::setDataRangeLimit(double lower, double upper, const VTPlotAxisType& axisType) {
    QCPAxis* target;
    VTPlotDataType type;
    if (axisType == XAxis) {
        target = axis(QCPAxis::atBottom);
        type = xType;
    } else if (axisType == YAxis) {
        target = axis(QCPAxis::atLeft);
        type = yType;
    } else {
        return;
    }
    // The new limits go into the shared table (upper as rangeStart), where limit checks and the
    // selection line read them.
    target->setRange(lower, upper);
    dataTypes[type].rangeStart = upper;
    dataTypes[type].rangeEnd = lower;
}

// Takes a snapshot of the shown ranges; while the lock holds, checkRangeLimit puts them back
// instead of applying limits.
void VtAxisRect::lockRange(bool on) {
    rangeLocked = on;
    if (on) {
        lockedXRange = axis(QCPAxis::atBottom)->range();
        lockedYRange = axis(QCPAxis::atLeft)->range();
    }
}

void VtAxisRect::checkRangeLimit() {
    if (rangeLocked) {
        axis(QCPAxis::atLeft)->setRange(lockedYRange);
        axis(QCPAxis::atBottom)->setRange(lockedXRange);
        return;
    }
    checkAxisRangeLimit(axis(QCPAxis::atLeft), yType);
    checkAxisRangeLimit(axis(QCPAxis::atBottom), xType);
}

// When the rules give a positive step, the axis gets a new fixed ticker with that step.
void VtAxisRect::checkAxisRangeLimit(QCPAxis* axis, const VTPlotDataType& type) {
    const AxisRangeRules::Limited limited = AxisRangeRules::limitRange(
        axis->range(), type, dataTypes[type], axis->scaleType() == QCPAxis::stLogarithmic);
    applyRange(axis, limited.range);
    if (limited.tickStep > 0)
        axis->setTicker(makeFixedTicker(limited.tickStep));
}

void VtAxisRect::adjustRange(bool expand) {
    adjustAxisRange(axis(QCPAxis::atLeft), yType, expand);
    adjustAxisRange(axis(QCPAxis::atBottom), xType, expand);
}

void VtAxisRect::adjustAxisRange(QCPAxis* axis, const VTPlotDataType& type, bool expand) {
    // Before the first layout the upper bound maps to pixel 0 (or -1): nothing to snap yet.
    const double p = axis->coordToPixel(axis->range().upper);
    // qFuzzyCompare cannot compare with zero, so both sides are shifted by one: the tests catch p
    // == −1 and p == 0.
    if (qFuzzyCompare(p - 1, -2) || qFuzzyCompare(p - 1, -1))
        return;
    const QList<double>& ladder = dataTypes[type].values;
    // Snaps to the ladder of preferred values only when the rules allow it for this type and
    // scale.
    if (!AxisRangeRules::snaps(type, axis->scaleType() == QCPAxis::stLogarithmic, ladder))
        return;
    applyRange(axis, AxisRangeRules::snapToLadder(axis->range(), ladder, expand));
}

// Fitting the value range also records valueFit as a side effect. With no visible graph, both
// ranges come back unchanged.
QPair<QCPRange, QCPRange> VtAxisRect::rangesWithMargin() {
    const QCPAxis* bottom = axis(QCPAxis::atBottom);
    const QCPAxis* left = axis(QCPAxis::atLeft);
    if (!hasVisibleGraph())
        return {bottom->range(), left->range()};
    // The rescale leaves an axis without values to show as it was; a margin would widen it on
    // every Full View.
    return {
        AxisRangeRules::withMargin(bottom->range(), bottom->scaleType() == QCPAxis::stLogarithmic, width()),
        hasValuesToFit() ? fitValueRange(left->range()) : left->range()};
}

bool VtAxisRect::hasValuesToFit() const {
    // A log axis counts only positive values as something to fit.
    const QCP::SignDomain domain =
        axis(QCPAxis::atLeft)->scaleType() == QCPAxis::stLogarithmic ? QCP::sdPositive : QCP::sdBoth;
    return std::any_of(graphs.cbegin(), graphs.cend(), [domain](const VtGraph* g) {
        bool found = false;
        if (g->visible())
            g->getValueRange(found, domain);
        return found;
    });
}

// Each axis goes through applyRange, so an invalid range leaves only that axis unchanged.
void VtAxisRect::setRanges(const QPair<QCPRange, QCPRange>& xy) {
    applyRange(axis(QCPAxis::atBottom), xy.first);
    applyRange(axis(QCPAxis::atLeft), xy.second);
}

// A selected left axis zooms only vertically, a selected bottom axis only horizontally, and
// otherwise both directions zoom.
void VtAxisRect::mouseWheel() {
    if (axis(QCPAxis::atLeft)->selectedParts().testFlag(QCPAxis::spAxis))
        setRangeZoom(Qt::Vertical);
    else if (axis(QCPAxis::atBottom)->selectedParts().testFlag(QCPAxis::spAxis))
        setRangeZoom(Qt::Horizontal);
    else
        setRangeZoom(Qt::Horizontal | Qt::Vertical);
}

void VtAxisRect::setAxisRange(QCPRange range, Qt::Orientation orientation) {
    const QList<QCPAxis*> all = axes();
    for (QCPAxis* a : all)
        a->blockSignals(true);
    if (orientation == Qt::Horizontal) {
        axis(QCPAxis::atBottom)->setRange(range);
        axis(QCPAxis::atTop)->setRange(range);
    } else {
        axis(QCPAxis::atRight)->setRange(range);
        axis(QCPAxis::atLeft)->setRange(range);
    }
    for (QCPAxis* a : all)
        a->blockSignals(false);
}
