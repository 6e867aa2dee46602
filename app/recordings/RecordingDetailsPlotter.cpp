/*
 * Builds a dialog that plots one recording statistic against time. computeSetup is a pure step: it
 * picks the title, axis label and axis kind from the statistic, and derives range limits from the
 * finite data. The constructor keeps its own copy of the data and runs computeSetup. It then trims
 * the needed series to a common length and adds graphs that point into that member copy, so the
 * copy must live as long as the plot. The time-series level draws three graphs and a full-scale
 * band, other statistics one graph, and invalid values add a warning label under the plot.
 */
#include "recordings/RecordingDetailsPlotter.h"

#include "plots/CurveType.h"
#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/VTPlotDataType.h"
#include "plots/VtSinglePlot.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMaxTimeMargin = 2400.0; // s: the view never stretches more than 40 min past the data

// Starts inverted (low = +inf, high = -inf) so the first finite value sets both ends; valid()
// stays false when no finite value was seen, e.g. for an all-NaN series.
struct Bounds {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool valid() const { return low <= high; }
};

// Over finite values only: a NaN would turn every limit into NaN and blank the plot.
Bounds finiteBounds(const QVector<double>& values) {
    Bounds b;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        b.low = std::min(b.low, v);
        b.high = std::max(b.high, v);
    }
    return b;
}

// The per-channel statistics; only these get the channel tag appended to their title.
bool isChannelStatistic(RecordingDetailsDataTypes type) {
    return type == MissingFrames || type == SaturatedFrames || type == TimeSeriesLevel;
}

// Points are drawn as discs of size 4 in the given colour, joined as an XY graph.
GraphProperties graphProperties(const QString& name, const QColor& color, bool legend) {
    GraphProperties p(name, GraphXY, legend);
    p.name = name;
    p.addToLegend = legend;
    p.scatterStyle = QCPScatterStyle(QCPScatterStyle::ssDisc, 4);
    p.color = color;
    return p;
}

} // namespace

RecordingDetailsPlotter::PlotSetup RecordingDetailsPlotter::computeSetup(RecordingDetailsDataTypes type,
                                                                         const RecordingDetailsPlotData& data,
                                                                         const QString& channelTag) {
    PlotSetup s;
    // Linear is the default; the counting statistics below switch to fixed steps.
    s.yType = LinearY;
    switch (type) {
    case FrameSampleMinMax:
        s.title = tr("Minimum & Maximum values.");
        s.yLabel = tr("Frame Sample Value");
        break;
    case BatteryVoltage:
        s.title = tr("Battery Voltage");
        s.yLabel = tr("Voltage (V)");
        break;
    case InternalTemperature:
        s.title = tr("Internal Temperature");
        s.yLabel = tr("Temperature (\u00B0C)");
        break;
    case CpuTemperature:
        s.title = tr("CPU Temperature");
        s.yLabel = tr("Temperature (\u00B0C)");
        break;
    case MissingFrames:
        s.title = tr("Missing Frames");
        s.yLabel = tr("# of Missing Frames");
        s.yType = FixedStepY;
        break;
    case SaturatedFrames:
        s.title = tr("Saturated Frames");
        s.yLabel = tr("# of Saturated Frames");
        s.yType = FixedStepY;
        break;
    case Satellites:
        s.title = tr("Satellites Over Time");
        s.yType = FixedStepY;
        // With constellations known, the subtitle lists them and the label names the total count
        // instead of a plain count.
        if (data.constellations.isEmpty()) {
            s.yLabel = tr("# of Satellites");
        } else {
            s.subtitle = tr("Max Satellites seen: %1").arg(data.constellations.join(QStringLiteral(", ")));
            s.yLabel = tr("Total Number of Satellites");
        }
        break;
    case TimeSeriesLevel:
        s.title = tr("Time Series Level");
        s.yLabel = tr("Signal [V]");
        break;
    // Latitude, Longitude, Altitude and any other value land here with a placeholder title, yet
    // their ranges are still computed below when data is present.
    default:
        s.title = tr("Empty Plot");
        s.yLabel = tr("No Data");
        break;
    }
    if (!channelTag.isEmpty() && isChannelStatistic(type))
        s.title += QStringLiteral(" - ") + channelTag;

    // The time-series level needs series 0 to 3; the others need only series 0. Any missing or
    // empty needed series returns early with hasData left false.
    const bool level = type == TimeSeriesLevel;
    const int needed = level ? 4 : 1;
    if (data.times.isEmpty() || data.series.size() < needed)
        return s;
    for (int i = 0; i < needed; ++i)
        if (data.series.at(i).isEmpty())
            return s;
    const Bounds time = finiteBounds(data.times);
    const Bounds s0 = finiteBounds(data.series.at(0));
    const Bounds s2 = level ? finiteBounds(data.series.at(2)) : s0;
    const Bounds s3 = level ? finiteBounds(data.series.at(3)) : s0;
    if (!time.valid() || !s0.valid() || !s2.valid() || !s3.valid())
        return s;
    s.hasData = true;

    // The range runs from the lowest value of series 0 to the highest of series 2 (level) or of
    // series 0, and a fifth of it pads each side, at least 0.75 below and 1.5 above. E.g. series 0
    // from 2 to 12 gives step 2, low 0, high 14. For the level the lower edge is the negated
    // smallest full-scale value, so the view mirrors the band around zero.
    const double range = (level ? s2.high : s0.high) - s0.low;
    const double step = range / 5.0;
    const double low = (level ? -s3.low : s0.low) - std::max(0.75, step);
    const double high = (level ? s3.high : s0.high) + std::max(1.5, step);

    const double t0 = data.times.front();
    const double tN = data.times.back();
    const double span = tN - t0;
    // Each side gets a quarter of the span, capped at kMaxTimeMargin; e.g. a 4 h span would give 1
    // h, capped to 2400 s. The first and last times are used as the ends, relying on ascending
    // order.
    s.xLow = std::max(t0 - 0.25 * span, t0 - kMaxTimeMargin);
    s.xHigh = std::min(tN + 0.25 * span, tN + kMaxTimeMargin);
    // The value limits widen by 40% of high minus low on each side; low 0 and high 14 become -5.6
    // and 19.6.
    s.yLow = low - 0.4 * std::abs(high - low);
    s.yHigh = high + 0.4 * std::abs(high - low);
    // No band is drawn once invalid data was seen; its half height is the largest full-scale
    // value.
    s.fullScaleBand = level && !data.invalidData;
    s.fullScale = s3.high;
    return s;
}

RecordingDetailsPlotter::RecordingDetailsPlotter(const RecordingDetailsDataTypes& type, RecordingDetailsPlotData data,
                                                 LayoutMode mode, const QString& channelTag, QWidget* parent)
    : QDialog(parent), m_data(std::move(data)) {
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    m_setup = computeSetup(type, m_data, channelTag);
    setWindowTitle(m_setup.title);

    // The int axis kind from the setup is cast to the plot's enum; the x axis shows local
    // date-times.
    m_plot = new VtSinglePlot(DateTimeLocal, static_cast<VTPlotDataType>(m_setup.yType), true, false);
    m_plot->minLayoutSize = QSize(300, 200);
    m_plot->setTitle(m_setup.title);
    m_plot->setSubTitle(m_setup.subtitle);
    m_plot->enableRightLeftShortcutKeys(Ascending);
    // CSV export is offered only in the project-library layout.
    m_plot->csvMenuEnabled = mode == LayoutProjectLibrary;
    m_plot->setAxisLabel(XAxis, tr("Time"), QString());
    m_plot->setAxisLabel(YAxis, m_setup.yLabel, QString());

    if (m_setup.hasData) {
        // A series shorter or longer than the times is plotted over their common length.
        const int needed = type == TimeSeriesLevel ? 4 : 1;
        // E.g. 100 times with a 98-sample series 0 leave both at 98 points, so each graph's x and
        // y vectors have matching lengths.
        int n = m_data.times.size();
        for (int i = 0; i < needed; ++i)
            n = std::min(n, m_data.series.at(i).size());
        m_data.times.resize(n);
        for (int i = 0; i < needed; ++i)
            m_data.series[i].resize(n);

        // The graphs are added maximum, average, minimum, the average in half-transparent green;
        // the channel's DC level goes into the CSV header so exported values can be restored.
        if (type == TimeSeriesLevel) {
            m_plot->addCSVHeader(tr("DC to add to values of %1 [V]").arg(channelTag), m_data.channelDc);
            QColor average(0, 204, 0);
            average.setAlpha(127);
            m_plot->addGraph({&m_data.times, &m_data.series.at(2)}, graphProperties(tr("Maximum"), Qt::red, true), false);
            m_plot->addGraph({&m_data.times, &m_data.series.at(1)}, graphProperties(tr("Average"), average, true), false);
            m_plot->addGraph({&m_data.times, &m_data.series.at(0)}, graphProperties(tr("Minimum"), Qt::blue, true), false);
        } else {
            m_plot->addGraph({&m_data.times, &m_data.series.at(0)}, graphProperties(QString(), Qt::blue, false), true);
        }
        m_plot->setDataRangeLimit(m_setup.xLow, m_setup.xHigh, XAxis);
        m_plot->setDataRangeLimit(m_setup.yLow, m_setup.yHigh, YAxis);
        // The band spans the first to the last time, cut to whole seconds, and from -fullScale to
        // +fullScale.
        if (m_setup.fullScaleBand)
            m_plot->addRectItem(static_cast<quint64>(m_data.times.front()), static_cast<quint64>(m_data.times.back()),
                                -m_setup.fullScale, m_setup.fullScale, CurvePlainBand);
        m_plot->setNoDataWarningVisible(false);
    } else {
        m_plot->setNoDataWarningText(tr("No Data"));
        m_plot->setNoDataWarningVisible(true);
    }
    m_plot->zoomToFullView();
    layout->addWidget(m_plot);

    // The warning is added whether or not there was plottable data.
    if (m_data.invalidData) {
        m_warning = new QLabel(QStringLiteral("<img src=':/icons/fugue/exclamation.png'>&nbsp;") +
                                   tr("Invalid data detected, plot may be inaccurate"),
                               this);
        m_warning->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(m_warning);
    }
    resize(600, 400);
}
