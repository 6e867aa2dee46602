/*
 * Stacks VtMultiPlotWidget groups in a vertical splitter and feeds them all the same data, either
 * raw time series or amplitude spectra computed here. The widgets' margin, x-range and disable
 * signals are fanned back out to every widget, so the groups stay aligned. In spectra mode,
 * populateData uses the sample rate and shown frequency band last passed to updateViewingMetadata.
 * A single FFT object is cached across calls and rebuilt only when the transform length changes.
 */
#include "plots/VtTimeSeriesPlot.h"

#include "plots/RealFft.h"
#include "plots/VtMultiPlotWidget.h"
#include "vtlib/base/VtUtils.h"

#include <QDebug>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// Splitter size per unit of a group's stretch; only the proportions count.
constexpr int kShareUnit = 1000;
} // namespace

VtTimeSeriesPlot::Spectrum VtTimeSeriesPlot::amplitudeSpectrum(const std::vector<double>& samples,
                                                               double rate, const QCPRange& shown,
                                                               std::unique_ptr<RealFft>* fftCache) {
    Spectrum result;
    const std::size_t length = RealFft::largestPowerOfTwo(samples.size());
    if (length == 0)
        return result;
    std::unique_ptr<RealFft> local;
    RealFft* fft = nullptr;
    // A cached transform is reused when its length matches and replaced otherwise. Without a
    // cache, a temporary one lives for this call only.
    if (fftCache) {
        if (!*fftCache || (*fftCache)->length() != length)
            fftCache->reset(new RealFft(length));
        fft = fftCache->get();
    } else {
        local.reset(new RealFft(length));
        fft = local.get();
    }

    // Only the first power-of-two samples are used: no padding, no window, no detrending.
    std::vector<double> packed(length);
    fft->doFft(packed.data(), samples.data());
    fft->rescale(packed.data());
    auto amplitude = [&](std::size_t k) {
        return std::hypot(RealFft::realPart(packed.data(), length, k),
                          RealFft::imagPart(packed.data(), length, k));
    };

    // The range starts from the amplitude of bin 0, which is never itself returned.
    double smallest = amplitude(0);
    double largest = smallest;
    const std::size_t half = length / 2;
    if (half > 1) {
        result.frequencies.reserve(static_cast<int>(half - 1));
        result.amplitudes.reserve(static_cast<int>(half - 1));
    }
    // Bins 1 to half-1 are kept, so bin 0 and bin half are left out. With rate 100 and length
    // 1024, f runs from about 0.098 Hz to 49.9 Hz in steps of about 0.098 Hz, and only values
    // inside `shown` are returned.
    for (std::size_t k = 1; k < half; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(length);
        if (f < shown.lower || f > shown.upper)
            continue;
        const double a = amplitude(k);
        result.frequencies.append(f);
        result.amplitudes.append(a);
        smallest = std::min(smallest, a);
        largest = std::max(largest, a);
    }
    // When smallest equals largest, for instance when no bin falls inside `shown`, the range
    // widens by a factor of 10 each way: 2 becomes 0.2..20.
    if (isEqual(smallest, largest, 0.0))
        result.range = QCPRange(smallest * 0.1, largest * 10.0);
    else
        result.range = QCPRange(smallest, largest);
    return result;
}

// The configured band is stored with lower ≤ upper whatever order it was given in, and the shown
// band starts equal to it.
VtTimeSeriesPlot::VtTimeSeriesPlot(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent)
    : QWidget(parent), frequencyRange(std::min(range.lower, range.upper), std::max(range.lower, range.upper)),
      viewMode(mode), shownFrequencyRange(frequencyRange) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);
}

VtTimeSeriesPlot::~VtTimeSeriesPlot() = default;

int VtTimeSeriesPlot::addMultiPlot(const QString& name, const QMap<QString, QString>& channels, int stretch,
                                   const QString& unit) {
    auto* widget = new VtMultiPlotWidget(name, viewMode, this);
    widget->setupPlot(channels, unit);
    splitter->addWidget(widget);
    splitter->setStretchFactor(splitter->indexOf(widget), stretch);
    // Left alone, the splitter weighs each group's stretch by its size hint, which already grows
    // with its panels: the group of fewer channels came out far lower per panel. The groups share
    // the height by their stretch alone.
    QList<int> shares;
    // QSplitter::setStretchFactor stores the stretch in the widget's size policy, so stretches 2
    // and 1 give sizes 2000 and 1000, a 2:1 height split.
    for (int i = 0; i < splitter->count(); ++i)
        shares << kShareUnit * splitter->widget(i)->sizePolicy().verticalStretch();
    // A zero stretch would give a zero size and collapse that group, so in that case the splitter
    // keeps its own sizing.
    if (!shares.contains(0))
        splitter->setSizes(shares);
    widgets.append(widget);
    connect(widget, &VtMultiPlotWidget::controlsDisabled, this, &VtTimeSeriesPlot::disableControls);
    connect(widget, &VtMultiPlotWidget::plotMarginsChanged, this, &VtTimeSeriesPlot::setPlotMargin);
    connect(widget, &VtMultiPlotWidget::xAxisRangeChanged, this, &VtTimeSeriesPlot::setXAxisRange);
    // The returned index is the widget's position in `widgets`.
    return widgets.size() - 1;
}

VtMultiPlotWidget* VtTimeSeriesPlot::getPlot(const QString& name) const {
    for (VtMultiPlotWidget* widget : widgets)
        if (widget->name == name)
            return widget;
    return nullptr;
}

void VtTimeSeriesPlot::setPlotBackground(const QString& name, const QBrush& brush) {
    if (VtMultiPlotWidget* widget = getPlot(name))
        widget->setPlotBackground(brush);
}

void VtTimeSeriesPlot::setToolBarVisible(bool visible) {
    for (VtMultiPlotWidget* widget : widgets)
        widget->setControlsVisible(visible);
}

void VtTimeSeriesPlot::viewModeChanged(ChannelDataViewMode mode) {
    viewMode = mode;
    for (VtMultiPlotWidget* widget : widgets)
        widget->viewModeChanged(mode);
}

void VtTimeSeriesPlot::updateViewingMetadata(int rate, double duration) {
    // The rate is stored in every mode, but the shown band is recomputed only in spectra mode.
    sampleRate = rate;
    if (viewMode != ViewSpectra)
        return;
    shownFrequencyRange = frequencyRange;
    // At least two cycles per chunk, and below half the sample rate.
    if (duration > 0 && shownFrequencyRange.lower < 2.0 / duration)
        shownFrequencyRange.lower = 2.0 / duration;
    if (shownFrequencyRange.upper > rate / 2.0)
        shownFrequencyRange.upper = rate / 2.0;
}

void VtTimeSeriesPlot::populateData(const QMap<QString, std::vector<double>>& samples,
                                    const QVector<double>& time) {
    // In spectra mode the time axis is not replaced; x values come per channel from
    // spectrumFrequencies instead.
    if (viewMode == ViewTimeSeries)
        xValues = time;
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        const QString& key = it.key();
        const std::vector<double>& values = it.value();
        // A skipped channel keeps whatever values and range it held from an earlier call.
        if (values.empty()) {
            qWarning().noquote() << "No samples found when populating time series data containers for tag: " +
                                        key;
            continue;
        }
        if (viewMode == ViewSpectra) {
            Spectrum spectrum = amplitudeSpectrum(values, sampleRate, shownFrequencyRange, &fft);
            spectrumFrequencies.insert(key, spectrum.frequencies);
            yValues.insert(key, spectrum.amplitudes);
            ranges.insert(key, spectrum.range);
        } else {
            const QVector<double> copy(values.begin(), values.end());
            const auto minmax = std::minmax_element(values.begin(), values.end());
            QCPRange range(*minmax.first, *minmax.second);
            // A flat series is widened by 1 each way: all values 5 gives 4..6.
            if (isEqual(range.lower, range.upper, 0.0))
                range = QCPRange(range.lower - 1.0, range.upper + 1.0);
            yValues.insert(key, copy);
            ranges.insert(key, range);
        }
    }
    // Time-series mode passes an empty per-channel map, so widgets use the shared xValues.
    const QMap<QString, QVector<double>> perChannel =
        viewMode == ViewSpectra ? spectrumFrequencies : QMap<QString, QVector<double>>();
    for (VtMultiPlotWidget* widget : widgets)
        widget->reloadData(xValues, yValues, ranges, perChannel);
}

void VtTimeSeriesPlot::disableControls(bool disable) {
    for (VtMultiPlotWidget* widget : widgets)
        widget->setControlsDisabled(disable);
    // The disable state is also re-emitted as mouseWheelEvent for listeners outside the widgets.
    emit mouseWheelEvent(disable);
}

void VtTimeSeriesPlot::setPlotMargin(QMargins margin) {
    for (VtMultiPlotWidget* widget : widgets)
        widget->setPlotMargin(margin);
}

void VtTimeSeriesPlot::setXAxisRange(QCPRange range) {
    for (VtMultiPlotWidget* widget : widgets)
        widget->setXAxisRange(range);
}
