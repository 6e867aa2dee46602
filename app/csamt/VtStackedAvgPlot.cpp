#include "csamt/VtStackedAvgPlot.h"

#include "plots/VtMultiPlotOld.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/Stacker.h"

#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

VtStackedAvgPlot::VtStackedAvgPlot(const QString& title, const QString& graphName, QWidget* parent)
    : QWidget(parent) {
    m_host = new VtMultiPlotOld(QStringLiteral("AvgPlot"), QString(), QString(), QString(), true, false,
                                VtPlotType(0), nullptr);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    setLayout(layout);

    m_plot = m_host->addPlot(QStringLiteral("AvgPlot"), title + QStringLiteral("[V]"), false, false);
    m_plot->legend->setIconSize(0, 0);
    connect(m_plot, &QCustomPlot::afterLayout, this, [this] {
        if (m_titleFit.fit(m_plot->yAxis, m_plot->axisRect()->height()))
            m_plot->replot(QCustomPlot::rpQueuedReplot);
    });
    m_plot->yAxis->setScaleType(QCPAxis::stLinear);

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    // A stack lasts a fraction of a second at most frequencies: whole seconds alone would label
    // every tick alike; a stack never lasts an hour.
    ticker->setDateTimeFormat(QStringLiteral("mm:ss.zzz"));
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setTickCount(3); // room for the longer labels
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setScaleType(QCPAxis::stLinear);
    m_plot->xAxis->setRangeReversed(false);
    m_plot->xAxis->setLabel(tr("Time"));

    m_graph = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    m_graph->setName(graphName);

    m_host->toggleLegends(true);
    m_host->setZoomDirection(Qt::Horizontal);
}

VtStackedAvgPlot::~VtStackedAvgPlot() = default;

QVector<double> VtStackedAvgPlot::timeAxis(int count, float sampleRate) {
    QVector<double> times;
    const float duration = float(count) / sampleRate;
    if (!(duration > 0.0f))
        return times;
    times.reserve(count + 1);
    const double step = 1.0 / double(sampleRate);
    // The step is added repeatedly, as the dialog has always drawn it; the curve takes the
    // shorter of times and values.
    for (double t = 0.0; t < double(duration); t += step)
        times.append(t);
    return times;
}

void VtStackedAvgPlot::avgAndPopulate(float sampleRate, float frequency, const QList<unsigned int>& startTimes,
                                      const QList<std::vector<double>>& stacks) {
    if (stacks.isEmpty()) {
        populateData({}, {});
        return;
    }
    const unsigned long length = static_cast<unsigned long>(stacks.first().size());
    const unsigned long count = static_cast<unsigned long>(stacks.size());
    Stacker stacker(length, length * count, double(sampleRate));
    stacker.setStackFrequency(frequency);

    // One copy of each stack into one buffer: whole stacking periods of a single buffer are
    // averaged in place, in one pass. Only the first stack's time stamps the stacker's header.
    // The buffer keeps its memory for the next toggle: touching fresh pages for hundreds of
    // megabytes costs more than the averaging itself.
    m_scratch.clear();
    size_t total = 0;
    for (const auto& stack : stacks)
        total += stack.size();
    m_scratch.reserve(total);
    for (const auto& stack : stacks)
        m_scratch.insert(m_scratch.end(), stack.begin(), stack.end());
    stacker.processBuffer(m_scratch, startTimes.value(0, 0u));

    std::vector<Stack> averaged = stacker.retrieveAccumulatedStacks();
    std::vector<double> average;
    if (!averaged.empty())
        average = std::move(averaged.front().samples);
    const QVector<double> times = timeAxis(int(average.size()), sampleRate);
    populateData(average, times);
}

void VtStackedAvgPlot::populateData(const std::vector<double>& values, const QVector<double>& times) {
    m_times = times;
    if (!m_times.isEmpty())
        m_plot->xAxis->setRange(m_times.first(), m_times.last());
    populateDataContainers(values);
    m_plot->yAxis->setRange(m_valueRange);
    // The summed time steps may give one time more than values: the curve takes the shorter.
    const int points = std::min(m_times.size(), m_values.size());
    m_graph->setData(m_times.mid(0, points), m_values.mid(0, points), false);
    m_host->zoomToFullView();
}

void VtStackedAvgPlot::populateDataContainers(const std::vector<double>& values) {
    if (values.empty()) {
        qWarning() << "No samples found when populating time series data containers for stack avg plot.";
        return;
    }
    m_values.clear();
    m_values.reserve(int(values.size()));
    double smallest = values.front();
    double largest = values.front();
    for (double v : values) {
        m_values.append(v);
        if (v < smallest)
            smallest = v;
        if (v > largest)
            largest = v;
    }
    // A flat curve still gets a visible band around it.
    m_valueRange = isEqual(smallest, largest, 0.0) ? QCPRange(smallest - 1.0, largest + 1.0)
                                                   : QCPRange(smallest, largest);
}

void VtStackedAvgPlot::updateMetadata(const QString& name) {
    m_graph->setName(name);
    m_plot->replot(QCustomPlot::rpRefreshHint);
}
