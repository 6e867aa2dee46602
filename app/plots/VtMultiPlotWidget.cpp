/*
 * Puts a VtMultiPlotOld under a toolbar for choosing a common vertical scale and the legend
 * position, with one panel and one graph per channel. setupPlot runs first and creates the panels
 * in channel-key order. reloadData then fills them, sets each axis for time series or for
 * log-scaled frequency, stores the channel ranges and applies the chosen vertical scale. The
 * figure's x range changes are passed on as xAxisRangeChanged except during a reload, and ranges
 * or margins set from outside are applied with the figure's signals blocked, so they are not sent
 * back.
 */
#include "plots/VtMultiPlotWidget.h"

#include "plots/VtMultiPlotOld.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Item data of the fixed vertical-scale choices; channels follow with their index.
constexpr int kScaleOwn = -1;
constexpr int kScaleUnion = -2;
// The kScaleSensor entry is disabled, and setPlotVerticalScale refuses it.
constexpr int kScaleSensor = -3;
// The plotting library's smallest and largest range magnitudes seed the union.
constexpr double kUnionUpperStart = 1e-280;
// Any channel range moves lower down and upper up from these seeds.
constexpr double kUnionLowerStart = 1e250;

// Fills the graph in one pass; x ascends, so the container need not sort.
void setGraphData(QCPGraph* graph, const QVector<double>& keys, const QVector<double>& values) {
    // Extra keys or values are dropped: 5 keys and 3 values give 3 points.
    const int n = qMin(keys.size(), values.size());
    QVector<QCPGraphData> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QCPGraphData(keys.at(i), values.at(i)));
    graph->data()->set(points, true);
}
} // namespace

VtMultiPlotWidget::VtMultiPlotWidget(const QString& name, ChannelDataViewMode mode, QWidget* parent)
    : QWidget(parent), name(name), viewMode(mode) {
    // Created without a parent; the layout below makes it a child of this widget.
    multiPlot = new VtMultiPlotOld(name, QString(), QString(), QString(), true, false, PlotTypeTime, nullptr);
    multiPlot->setPlotType(mode == ViewSpectra ? PlotTypeSpectrum : PlotTypeTime);

    toolbar = new QToolBar(this);
    scaleLabel = new QLabel(QStringLiteral(" ") + name + tr(": Unify Vertical Scale by "), this);
    scaleCombo = new QComboBox(this);
    scaleCombo->addItem(tr("Do not unify"), kScaleOwn);
    scaleCombo->addItem(tr("Full data range"), kScaleUnion);
    scaleCombo->addItem(tr("Full sensor range"), kScaleSensor);
    // Greys out "Full sensor range", row 2, when the combo uses its default item model.
    if (auto* model = qobject_cast<QStandardItemModel*>(scaleCombo->model()))
        model->item(2)->setEnabled(false);
    legendCombo = new QComboBox(this);
    // Entry index = LegendPositionType; like every index-bearing combo of the plot tool bars, the
    // entries are not translated.
    legendCombo->addItems({QStringLiteral("Hide"), QStringLiteral("Show at top left"),
                           QStringLiteral("Show at top right"), QStringLiteral("Show at bottom left"),
                           QStringLiteral("Show at bottom right")});
    // Set before the connection below, so no handler runs for it.
    legendCombo->setCurrentIndex(TopRight);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolbar->addWidget(scaleLabel);
    toolbar->addWidget(scaleCombo);
    toolbar->addWidget(new QLabel(tr(" Metadata Tag: "), this));
    toolbar->addWidget(legendCombo);
    toolbar->addWidget(spacer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(multiPlot, 2);

    // Wheel steps in the figure disable the toolbar through disableControls.
    connect(multiPlot, &VtMultiPlotOld::mouseWheelEvent, this, &VtMultiPlotWidget::disableControls);
    connect(multiPlot, &VtMultiPlotOld::plotMarginChanged, this, &VtMultiPlotWidget::plotMarginsChanged);
    connectXRange();
    // A choice in the combo replots at once.
    connect(scaleCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { setPlotVerticalScale(index, true); });
    connect(legendCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int p) {
        // Index 0 hides the legends; indexes 1 to 4 move them to that corner and show them.
        if (p >= TopLeft && p <= BottomRight)
            multiPlot->setLegendPosition(static_cast<LegendPositionType>(p));
        multiPlot->toggleLegends(p != NoLegend);
    });
}

VtMultiPlotWidget::~VtMultiPlotWidget() = default;

void VtMultiPlotWidget::connectXRange() {
    // The stored handle lets reloadData cut the forwarding and restore it afterwards.
    xRangeForward =
        connect(multiPlot, &VtMultiPlotOld::xRangeChanged, this, &VtMultiPlotWidget::xAxisRangeChanged);
}

void VtMultiPlotWidget::setupPlot(const QMap<QString, QString>& channelTags, const QString& unit) {
    channels = channelTags;
    int i = 0;
    // QMap iterates in key order, so the panels stack from top to bottom by channel key.
    for (auto it = channels.cbegin(); it != channels.cend(); ++it, ++i) {
        const QString& key = it.key();
        QCustomPlot* panel = multiPlot->addPlot(key + tr(" Plot"), key, false, false);
        panels.insert(key, panel);
        // A zero icon size leaves only the graph name, the channel's tag, in the legend.
        panel->legend->setIconSize(0, 0);
        panel->yAxis->setLabel(key + "[" + unit + "]");
        panel->yAxis->setNumberPrecision(6);
        panel->yAxis->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        QCPGraph* graph = panel->addGraph(panel->xAxis, panel->yAxis);
        graph->setName(it.value());
        graphs.insert(key, graph);
        // The item data i is the channel's place in key order, the same order that
        // channelRanges.keys() gives in setPlotVerticalScale.
        scaleCombo->addItem(tr("Range of ") + key, i);
    }
    multiPlot->toggleLegends(true);
    // Only horizontal drag and zoom are allowed; the vertical range comes from the scale choice.
    multiPlot->setZoomDirection(Qt::Horizontal);
}

void VtMultiPlotWidget::reloadData(const QVector<double>& x, const QMap<QString, QVector<double>>& y,
                                   const QMap<QString, QCPRange>& ranges,
                                   const QMap<QString, QVector<double>>& xPerChannel) {
    // A reload sets ranges; it is not a user's change to pass on to the other groups.
    disconnect(xRangeForward);

    // Uses a channel's own x vector if one is given, else the shared x.
    auto xOf = [&](const QString& key) -> const QVector<double>& {
        auto it = xPerChannel.constFind(key);
        return it != xPerChannel.cend() ? it.value() : x;
    };
    // The limit spans every non-empty key vector, taking first as its smallest key and last as its
    // largest: [0..10] and [5..20] give [0, 20].
    bool haveX = false;
    QCPRange limit;
    for (auto it = graphs.cbegin(); it != graphs.cend(); ++it) {
        const QVector<double>& keys = xOf(it.key());
        if (keys.isEmpty())
            continue;
        if (!haveX) {
            limit = QCPRange(keys.first(), keys.last());
            haveX = true;
        } else {
            limit.lower = qMin(limit.lower, keys.first());
            limit.upper = qMax(limit.upper, keys.last());
        }
    }
    // Every panel's range is set below, so the limit is stored without zooming the old data.
    if (haveX)
        multiPlot->xRangeLimit = limit;

    // One date-time ticker, shared by all time-series panels, shows UTC times of day.
    QSharedPointer<QCPAxisTickerDateTime> timeTicker(new QCPAxisTickerDateTime);
    timeTicker->setDateTimeSpec(Qt::UTC);
    timeTicker->setDateTimeFormat(QStringLiteral("hh:mm:ss.zzz"));

    // The last key's panel sits at the bottom, so only that panel gets the x axis label.
    const QString lastKey = graphs.isEmpty() ? QString() : graphs.lastKey();
    for (auto it = graphs.cbegin(); it != graphs.cend(); ++it) {
        const QString& key = it.key();
        QCPGraph* graph = it.value();
        QCustomPlot* panel = panels.value(key);
        // A channel with no range gets (0, 0).
        channelRanges.insert(key, ranges.value(key, QCPRange(0, 0)));
        const QVector<double>& keys = xOf(key);
        const QVector<double> values = y.value(key);
        // While these are blocked, range changes here neither sync the other panels nor reach
        // listeners; the blocks end with each iteration.
        const QSignalBlocker blockX(panel->xAxis);
        const QSignalBlocker blockY(panel->yAxis);
        const QSignalBlocker blockGraph(graph);
        if (viewMode != ViewTimeSeries) {
            // For non-time views: a log frequency axis, reversed, and log values.
            panel->xAxis->setScaleType(QCPAxis::stLogarithmic);
            panel->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
            // Frequency decreases to the right.
            panel->xAxis->setRangeReversed(true);
            if (!keys.isEmpty())
                panel->xAxis->setRange(keys.first(), keys.last());
            panel->yAxis->setRange(0, 1);
            panel->yAxis->setScaleType(QCPAxis::stLogarithmic);
            panel->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
            setGraphData(graph, keys, values);
            // Fits both axes to the data, replacing the placeholder ranges set above.
            graph->rescaleAxes();
            if (key == lastKey)
                panel->xAxis->setLabel(tr("Frequency") + " (Hz)");
        } else {
            panel->xAxis->setTicker(timeTicker);
            panel->xAxis->setScaleType(QCPAxis::stLinear);
            panel->xAxis->setRangeReversed(false);
            if (!keys.isEmpty())
                panel->xAxis->setRange(keys.first(), keys.last());
            // A ticker per panel: the tick count follows each panel's height.
            QSharedPointer<QCPAxisTicker> plainTicker(new QCPAxisTicker);
            plainTicker->setTickCount(6);
            plainTicker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
            panel->yAxis->setTicker(plainTicker);
            panel->yAxis->setScaleType(QCPAxis::stLinear);
            // Each time-series panel starts on its channel's stored range, before the scale choice
            // below is applied.
            panel->yAxis->setRange(channelRanges.value(key));
            setGraphData(graph, keys, values);
            if (key == lastKey)
                panel->xAxis->setLabel(tr("Time"));
        }
    }

    // Reapplies the combo's current scale without replotting, then replots each panel once before
    // forwarding is restored.
    setPlotVerticalScale(scaleCombo->currentIndex(), false);
    replot();
    connectXRange();
}

void VtMultiPlotWidget::setPlotVerticalScale(int id, bool autoReplot) {
    // v is the entry's item data: a channel index, or one of the fixed choices below zero.
    const int v = scaleCombo->itemData(id).toInt();
    double upper = kUnionUpperStart;
    double lower = kUnionLowerStart;
    // Takes the union of all channel ranges: [-1, 2] and [0, 5] give [-1, 5].
    for (const QCPRange& r : channelRanges) {
        upper = qMax(upper, r.upper);
        lower = qMin(lower, r.lower);
    }
    // Any other negative value, such as kScaleSensor, changes nothing.
    if (v < 0 && v != kScaleOwn && v != kScaleUnion) {
        qDebug() << "Unsupported comboEPlotScale index";
        return;
    }
    const QList<QString> keys = channelRanges.keys();
    for (const QString& key : keys) {
        QCustomPlot* panel = panels.value(key);
        if (!panel)
            continue;
        if (v >= 0) {
            // A channel index beyond the stored ranges leaves the panels as they are.
            if (v < keys.size())
                panel->yAxis->setRange(channelRanges.value(keys.at(v)));
        } else if (v == kScaleOwn) {
            panel->yAxis->setRange(channelRanges.value(key));
        } else {
            panel->yAxis->setRange(lower, upper);
        }
    }
    if (autoReplot)
        replot();
}

void VtMultiPlotWidget::viewModeChanged(ChannelDataViewMode newMode) {
    viewMode = newMode;
    // Goes back to "Do not unify"; if the index changes, the combo handler reapplies the scale and
    // replots.
    scaleCombo->setCurrentIndex(0);
    multiPlot->zoomToFullView();
    // The axis types follow the new mode only at the next reloadData.
    multiPlot->setPlotType(newMode == ViewSpectra ? PlotTypeSpectrum : PlotTypeTime);
}

void VtMultiPlotWidget::replot() {
    for (QCustomPlot* panel : multiPlot->plots)
        panel->replot();
}

void VtMultiPlotWidget::setControlsDisabled(bool disabled) {
    toolbar->setDisabled(disabled);
}
void VtMultiPlotWidget::setControlsVisible(bool visible) {
    toolbar->setVisible(visible);
}
void VtMultiPlotWidget::setPlotBackground(const QBrush& brush) {
    multiPlot->setPlotBackground(brush);
}
void VtMultiPlotWidget::setPlotDisabled(bool disable) {
    multiPlot->setDisabled(disable);
}

// Disables the toolbar only on true; both states are passed on as controlsDisabled.
void VtMultiPlotWidget::disableControls(bool disable) {
    if (disable)
        toolbar->setDisabled(true);
    emit controlsDisabled(disable);
}

void VtMultiPlotWidget::setXAxisRange(QCPRange range) {
    // Blocking the figure stops its xRangeChanged, so a range set from outside is not sent back;
    // the panels still sync among themselves.
    const QSignalBlocker block(multiPlot);
    multiPlot->setXRange(range);
}

void VtMultiPlotWidget::setPlotMargin(QMargins margins) {
    // Blocked so that plotMarginChanged is not sent back to where the margins came from.
    const QSignalBlocker block(multiPlot);
    multiPlot->setPlotMargin(margins);
}
