// Time series and amplitude spectra of the channel groups of a chunk.
#include "plots/VtTimeSeriesPlot.h"
#include "plots/VtMultiPlotOld.h"
#include "plots/VtMultiPlotWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTranslator>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// a * sin at the frequency of bin k of the transform length, plus an offset.
std::vector<double> sine(std::size_t count, double amplitude, std::size_t bin, std::size_t length,
                         double offset) {
    // Sample n is offset + a * sin(2π * bin * n / length), so the frequency is bin * rate /
    // length.
    std::vector<double> x(count);
    for (std::size_t n = 0; n < count; ++n)
        x[n] = offset +
               amplitude * std::sin(2.0 * M_PI * static_cast<double>(bin * n) / static_cast<double>(length));
    return x;
}

// A band wide enough that no bin is dropped for lying outside it.
const QCPRange kWide(0.001, 1e6);

// Marks every text that passes through translation.
class MarkingTranslator : public QTranslator {
public:
    // Prefixes "~" to every source text, so a translated string can be told from an untranslated
    // one.
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override {
        return QStringLiteral("~") + QString::fromUtf8(source);
    }
    // Returns false so that the application does not skip this translator.
    bool isEmpty() const override { return false; }
};
} // namespace

TEST(VtTimeSeriesPlotTest, SineOfAmplitudeAShowsHalfOfAAtItsBinAndTheMeanSetsTheRange) {
    // 1000 samples at 1000 Hz use the first 512: bins 1..255, 1000/512 Hz apart.
    const auto s = VtTimeSeriesPlot::amplitudeSpectrum(sine(1000, 4.0, 64, 512, 5.0), 1000.0, kWide);
    // A 512-point transform has 257 one-sided bins. The mean (bin 0) and bin 256 are not plotted,
    // which leaves bins 1 to 255.
    ASSERT_EQ(s.frequencies.size(), 255);
    EXPECT_DOUBLE_EQ(s.frequencies.first(), 1000.0 / 512.0);
    EXPECT_DOUBLE_EQ(s.frequencies.last(), 255 * 1000.0 / 512.0);
    for (int i = 0; i < s.amplitudes.size(); ++i) {
        // Index i holds bin i + 1. The sine of amplitude 4 shows as 2.0 at bin 64, and every other
        // bin holds 0.
        const double expected = i + 1 == 64 ? 2.0 : 0.0;
        EXPECT_NEAR(s.amplitudes[i], expected, 1e-9) << "bin " << i + 1;
    }
    // Bin 64 lies at 64 * 1000 / 512 = 125 Hz.
    EXPECT_DOUBLE_EQ(s.frequencies[63], 125.0);
    // The mean (bin 0) is not plotted but bounds the range.
    EXPECT_NEAR(s.range.lower, 0.0, 1e-9);
    // The plotted amplitudes reach only 2, but the mean of 5 sets the upper bound.
    EXPECT_NEAR(s.range.upper, 5.0, 1e-9);
}

TEST(VtTimeSeriesPlotTest, SpectrumEdgeCases) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        QCPRange shown;
        int count;
        QCPRange range;
    };
    // Flat at 3: 64 samples give bins 1 to 31, and the range (0, 3) reaches the mean. All zero:
    // (0, 0). One sample: no bins, and the range is a decade either side of 7. Three samples: two
    // are used, their mean 1 gives 0.1 to 10. Band 10 to 100 Hz: bins 6 (11.7 Hz) to 51 (99.6 Hz),
    // 46 in all; bin 30 holds 0.5.
    const Case cases[] = {
        {"flat at 3: a decade either side of the mean", std::vector<double>(64, 3.0), kWide, 31,
         QCPRange(0, 3)},
        {"all zero", std::vector<double>(64, 0.0), kWide, 31, QCPRange(0, 0)},
        {"one sample", {7.0}, kWide, 0, QCPRange(0.7, 70)},
        {"three samples use two", {1.0, 1.0, 9.0}, kWide, 0, QCPRange(0.1, 10)},
        {"shown band keeps 10..100 Hz", sine(1000, 1.0, 30, 512, 0.0), QCPRange(10, 100), 46,
         QCPRange(0, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = VtTimeSeriesPlot::amplitudeSpectrum(c.samples, 1000.0, c.shown);
        EXPECT_EQ(s.frequencies.size(), c.count);
        EXPECT_EQ(s.amplitudes.size(), c.count);
        for (double f : s.frequencies) {
            EXPECT_GE(f, c.shown.lower);
            EXPECT_LE(f, c.shown.upper);
        }
        EXPECT_NEAR(s.range.lower, c.range.lower, 1e-9);
        EXPECT_NEAR(s.range.upper, c.range.upper, 1e-9);
    }
}

TEST(VtTimeSeriesPlotTest, ChannelsOfOneChunkKeepTheirOwnFrequencies) {
    // FreqRangeStruct gets 10000 and 0.01, and the view shows spectra.
    VtTimeSeriesPlot area(FreqRangeStruct{10000.0, 0.01}, ViewSpectra);
    area.addMultiPlot("E", {{"Ex", "Ex tag"}, {"Ey", "Ey tag"}}, 1, "mV");
    area.updateViewingMetadata(1000, 1.0);
    // At 1000 Hz the test expects 2 to 500 Hz; the upper bound is half the sample rate.
    EXPECT_DOUBLE_EQ(area.shownFrequencyRange.lower, 2.0);
    EXPECT_DOUBLE_EQ(area.shownFrequencyRange.upper, 500.0);

    // Ex has 1024 samples and Ey has 512, both with a sine at bin 100 of their own length. The
    // peaks therefore fall at about 97.7 Hz and 195.3 Hz, each inside 2 to 500 Hz.
    area.populateData({{"Ex", sine(1024, 2.0, 100, 1024, 0.0)}, {"Ey", sine(512, 2.0, 100, 512, 0.0)}}, {});
    VtMultiPlotWidget* widget = area.getPlot("E");
    ASSERT_NE(widget, nullptr);
    for (const QString key : {"Ex", "Ey"}) {
        SCOPED_TRACE(key.toStdString());
        // Each channel's frequencies, graph points and amplitudes must have the same count,
        // because the two channels use different transform lengths.
        const QVector<double>& frequencies = area.spectrumFrequencies.value(key);
        const QCPGraph* graph = widget->graphs.value(key);
        ASSERT_EQ(graph->data()->size(), frequencies.size());
        ASSERT_EQ(frequencies.size(), area.yValues.value(key).size());
        // The peak sits at its own bin's frequency: 100 * 1000 / length.
        double peakKey = 0, peak = -1;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            if (it->value > peak) {
                peak = it->value;
                peakKey = it->key;
            }
        // Amplitude 2 shows as 1.0, half of it.
        EXPECT_NEAR(peak, 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(peakKey, 100.0 * 1000.0 / (key == "Ex" ? 1024 : 512));
    }
    // Highest frequency at the left end.
    EXPECT_TRUE(widget->panels.value("Ex")->xAxis->rangeReversed());
}

TEST(VtTimeSeriesPlotTest, TimeSeriesRangesAndEmptyChannels) {
    VtTimeSeriesPlot area(FreqRangeStruct{10000.0, 0.01}, ViewTimeSeries);
    area.addMultiPlot("E", {{"Ex", "Ex"}, {"Ey", "Ey"}}, 1, "mV");
    // A constant channel at 3 gets one unit either side, (2, 4). Ey spans its own minimum and
    // maximum, -2 to 5.
    area.populateData({{"Ex", {3.0, 3.0, 3.0}}, {"Ey", {-2.0, 5.0, 1.0}}}, {100.0, 101.0, 102.0});
    EXPECT_EQ(area.ranges.value("Ex"), QCPRange(2, 4));
    EXPECT_EQ(area.ranges.value("Ey"), QCPRange(-2, 5));

    // A channel without samples keeps what it had.
    area.populateData({{"Ex", {}}, {"Ey", {1.0, 2.0, 3.0}}}, {100.0, 101.0, 102.0});
    // An empty sample list for Ex leaves its earlier range and its three values in place.
    EXPECT_EQ(area.ranges.value("Ex"), QCPRange(2, 4));
    EXPECT_EQ(area.yValues.value("Ex").size(), 3);
    // An unknown group name gives nullptr.
    EXPECT_EQ(area.getPlot("nothing"), nullptr);
}

TEST(VtMultiPlotWidgetTest, VerticalScaleChoicesGiveEachPanelItsRange) {
    VtMultiPlotWidget widget("E", ViewTimeSeries);
    widget.setupPlot({{"Ex", "Ex"}, {"Ey", "Ey"}}, "mV");
    const QStringList texts = {"Do not unify", "Full data range", "Full sensor range", "Range of Ex",
                               "Range of Ey"};
    // The fixed choices carry negative data. Each "Range of" entry carries the index of the
    // channel whose range it applies.
    const QList<int> data = {-1, -2, -3, 0, 1};
    ASSERT_EQ(widget.scaleCombo->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(widget.scaleCombo->itemText(i), texts[i]);
        EXPECT_EQ(widget.scaleCombo->itemData(i).toInt(), data[i]);
    }
    auto* model = qobject_cast<QStandardItemModel*>(widget.scaleCombo->model());
    ASSERT_NE(model, nullptr);
    // In this setup "Full sensor range" is listed but disabled.
    EXPECT_FALSE(model->item(2)->isEnabled());

    int xRangeSignals = 0;
    QObject::connect(&widget, &VtMultiPlotWidget::xAxisRangeChanged, [&] { ++xRangeSignals; });
    widget.reloadData({0.0, 1.0, 2.0}, {{"Ex", {0.0, 1.0, 2.0}}, {"Ey", {-5.0, 0.0, 1.0}}},
                      {{"Ex", QCPRange(-1, 2)}, {"Ey", QCPRange(-5, 1)}});
    // Reloading the data does not emit xAxisRangeChanged.
    EXPECT_EQ(xRangeSignals, 0);

    struct Case {
        int index;
        QCPRange ex, ey;
    };
    const Case cases[] = {
        {1, {-5, 2}, {-5, 2}}, {4, {-5, 1}, {-5, 1}}, {3, {-1, 2}, {-1, 2}}, {0, {-1, 2}, {-5, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        widget.scaleCombo->setCurrentIndex(c.index);
        EXPECT_EQ(widget.panels.value("Ex")->yAxis->range(), c.ex);
        EXPECT_EQ(widget.panels.value("Ey")->yAxis->range(), c.ey);
    }

    // Every upper bound negative: the union still ends at the library's smallest range.
    widget.reloadData({0.0, 1.0}, {{"Ex", {-4.0, -3.0}}, {"Ey", {-9.0, -8.0}}},
                      {{"Ex", QCPRange(-4, -3)}, {"Ey", QCPRange(-9, -8)}});
    // Applies "Full data range" to the new ranges, which have a union of -9 to -3.
    widget.setPlotVerticalScale(1, false);
    EXPECT_EQ(widget.panels.value("Ex")->yAxis->range().upper, 1e-280);
    EXPECT_EQ(widget.panels.value("Ex")->yAxis->range().lower, -9.0);
}

TEST(VtMultiPlotWidgetTest, LegendSelectorHidesAndPlacesTheLegends) {
    VtMultiPlotWidget widget("H", ViewTimeSeries);
    widget.setupPlot({{"Hx", "Hx"}, {"Hy", "Hy"}}, "nT");
    // Index 0 is "Hide".
    widget.legendCombo->setCurrentIndex(0);
    for (QCustomPlot* panel : widget.multiPlot->plots)
        EXPECT_FALSE(panel->legend->visible());
    // Index 3 is "Show at bottom left", which places the legend inset in the bottom-left corner of
    // each panel.
    widget.legendCombo->setCurrentIndex(3);
    for (QCustomPlot* panel : widget.multiPlot->plots) {
        EXPECT_TRUE(panel->legend->visible());
        EXPECT_EQ(panel->axisRect()->insetLayout()->insetAlignment(0), Qt::AlignBottom | Qt::AlignLeft);
    }
}

// The legend entries are indexes of LegendPositionType and stay untranslated; labels translate.
TEST(VtMultiPlotWidgetTest, LegendEntriesAreNotTranslated) {
    MarkingTranslator translator;
    // The translator is installed only while the widget is built, so only texts set during
    // construction get the "~" mark.
    QCoreApplication::installTranslator(&translator);
    VtMultiPlotWidget widget("E", ViewTimeSeries);
    QCoreApplication::removeTranslator(&translator);
    const QStringList expected = {"Hide", "Show at top left", "Show at top right", "Show at bottom left",
                                  "Show at bottom right"};
    ASSERT_EQ(widget.legendCombo->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(widget.legendCombo->itemText(i), expected[i]);
    bool translatedLabel = false;
    for (QLabel* label : widget.findChildren<QLabel*>())
        translatedLabel = translatedLabel || label->text() == "~ Metadata Tag: ";
    EXPECT_TRUE(translatedLabel);
}
