/*
 * Checks how RecordingDetailsPlotter turns one statistic's time series into a plot. The static
 * computeSetup is probed for titles, labels, axis kinds and padded axis limits. Full dialogs are
 * built to check the warning label, the full-scale band, graph counts, CSV export, the no-data
 * state and rendering. Two helpers build the input: series gives one column of values at evenly
 * spaced times, and level gives the four-column layout the time-series level statistic reads.
 * Every time axis starts at kT0 and steps in seconds.
 */
#include "recordings/RecordingDetailsPlotter.h"

#include "plots/VTPlotDataType.h"
#include "plots/VtAxisRect.h"
#include "plots/VtSinglePlot.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Common start time in seconds; the expected limits below are written as offsets from it.
constexpr double kT0 = 1600000000.0;

// One value column with one time per value, so an empty value list also yields no times.
RecordingDetailsPlotData series(const QVector<double>& values, double step = 60.0) {
    RecordingDetailsPlotData d;
    d.series = {values};
    for (int i = 0; i < values.size(); ++i)
        d.times << kT0 + i * step;
    return d;
}

// Columns 0 and 2 spread below and above zero, and column 1 lies between them. Column 3 holds the
// constant 2.5 that computeSetup reports as fullScale. channelDc appears as the first line of the
// library CSV header.
RecordingDetailsPlotData level(int n, double step = 60.0) {
    RecordingDetailsPlotData d;
    d.series.resize(4);
    for (int i = 0; i < n; ++i) {
        d.times << kT0 + i * step;
        d.series[0] << -0.5 - 0.01 * i;
        d.series[1] << 0.01 * i;
        d.series[2] << 0.5 + 0.01 * i;
        d.series[3] << 2.5;
    }
    d.channelDc = 0.125f;
    return d;
}

TEST(RecordingDetailsPlotterTest, TitlesLabelsAndAxisKindsFollowTheStatistic) {
    struct Case {
        int type;
        QString title;
        QString yLabel;
        int yType;
    };
    const Case cases[] = {
        {0, "Minimum & Maximum values.", "Frame Sample Value", LinearY},
        {11, "Battery Voltage", "Voltage (V)", LinearY},
        {12, "Internal Temperature", QString::fromUtf8("Temperature (\u00B0C)"), LinearY},
        {13, "CPU Temperature", QString::fromUtf8("Temperature (\u00B0C)"), LinearY},
        {14, "Missing Frames - E1", "# of Missing Frames", FixedStepY},
        {15, "Saturated Frames - E1", "# of Saturated Frames", FixedStepY},
        {18, "Satellites Over Time", "# of Satellites", FixedStepY},
        {19, "Time Series Level - E1", "Signal [V]", LinearY},
        {5, "Empty Plot", "No Data", LinearY},
    };
    for (const Case& c : cases) {
        const auto type = static_cast<RecordingDetailsDataTypes>(c.type);
        // The level statistic needs the four-column data. Every other type gets one series of
        // three values, which is enough for hasData, even for type 5, whose title and label read
        // as an empty plot.
        const RecordingDetailsPlotData data = c.type == 19 ? level(3) : series({1, 2, 3});
        const auto s = RecordingDetailsPlotter::computeSetup(type, data, "E1");
        EXPECT_EQ(s.title, c.title) << c.type;
        EXPECT_EQ(s.yLabel, c.yLabel) << c.type;
        EXPECT_EQ(s.yType, c.yType) << c.type;
        EXPECT_TRUE(s.hasData) << c.type;
        EXPECT_TRUE(s.subtitle.isEmpty());
        // An empty channel name drops the " - <channel>" suffix from every title.
        EXPECT_EQ(RecordingDetailsPlotter::computeSetup(type, data, "").title.contains(" - "), false);
    }
    // The dialog's window title is the setup title, built with the channel name passed to the
    // constructor.
    RecordingDetailsPlotter dialog(MissingFrames, series({0, 1}), LayoutFieldQC, "H2", nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Missing Frames - H2");
}

TEST(RecordingDetailsPlotterTest, SatellitesListTheMaximumSeenWhenGiven) {
    RecordingDetailsPlotData data = series({5, 7, 9});
    auto s = RecordingDetailsPlotter::computeSetup(Satellites, data, "");
    EXPECT_TRUE(s.subtitle.isEmpty());
    EXPECT_EQ(s.yLabel, "# of Satellites");
    // Supplying constellations both adds the comma-joined subtitle and swaps the y label.
    data.constellations = QStringList{"7", "9"};
    s = RecordingDetailsPlotter::computeSetup(Satellites, data, "");
    EXPECT_EQ(s.subtitle, "Max Satellites seen: 7, 9");
    EXPECT_EQ(s.yLabel, "Total Number of Satellites");
}

TEST(RecordingDetailsPlotterTest, RangeLimitsStretchAtMostFortyMinutesAndAroundAConstant) {
    // 20 hours of records: a quarter of the span would be 5 hours.
    auto s = RecordingDetailsPlotter::computeSetup(BatteryVoltage, series({12.0, 12.0, 12.0}, 36000.0), "");
    // The padding is capped at 2400 s (forty minutes) on each side instead of growing with the
    // span.
    EXPECT_DOUBLE_EQ(s.xLow, kT0 - 2400);
    EXPECT_DOUBLE_EQ(s.xHigh, kT0 + 72000 + 2400);
    // Traced: the minimum 12 is lowered by 0.75 to 11.25 and the maximum raised by 1.5 to 13.5.
    // Each side is then widened by 0.4 of that 2.25 range (0.9), giving 10.35 and 14.4.
    EXPECT_NEAR(s.yLow, 12.0 - 1.65, 1e-12);
    EXPECT_NEAR(s.yHigh, 12.0 + 2.4, 1e-12);

    // Four minutes: a quarter of the span.
    s = RecordingDetailsPlotter::computeSetup(BatteryVoltage, series({1, 2, 3, 4, 5}, 60.0), "");
    // Five samples 60 s apart span 240 s; a quarter is 60 s, under the cap, so the view runs from
    // kT0-60 to kT0+300.
    EXPECT_DOUBLE_EQ(s.xLow, kT0 - 60);
    EXPECT_DOUBLE_EQ(s.xHigh, kT0 + 300);

    // A single sample has zero span, so both x limits collapse onto its time.
    s = RecordingDetailsPlotter::computeSetup(BatteryVoltage, series({12.5}), "");
    EXPECT_DOUBLE_EQ(s.xLow, kT0);
    EXPECT_DOUBLE_EQ(s.xHigh, kT0);

    // Time-series level: the full-scale levels bound the view.
    s = RecordingDetailsPlotter::computeSetup(TimeSeriesLevel, level(2), "E1");
    // The bounds start from plus and minus fullScale 2.5 rather than from the sample extremes near
    // 0.5. They then get the same 0.75 and 1.5 margins and the 40% padding.
    const double low = -2.5 - 0.75, high = 2.5 + 1.5;
    EXPECT_NEAR(s.yLow, low - 0.4 * (high - low), 1e-12);
    EXPECT_NEAR(s.yHigh, high + 0.4 * (high - low), 1e-12);
    EXPECT_TRUE(s.fullScaleBand);
    EXPECT_DOUBLE_EQ(s.fullScale, 2.5);
}

TEST(RecordingDetailsPlotterTest, InvalidValuesWarnAndLeaveTheLimitsFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaNs sit at both ends, so the limits must come from the finite middle values. yLow traces as
    // 3-0.75=2.25, then minus 0.4 of the 4.25 range up to 5+1.5=6.5.
    RecordingDetailsPlotData data = series({nan, 3.0, 5.0, nan});
    data.invalidData = true;
    RecordingDetailsPlotter dialog(CpuTemperature, data, LayoutProjectLibrary, "", nullptr);
    const auto& s = dialog.setup();
    ASSERT_TRUE(s.hasData);
    for (double v : {s.xLow, s.xHigh, s.yLow, s.yHigh})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(s.yLow, 3.0 - 0.75 - 0.4 * 4.25, 1e-12);
    ASSERT_NE(dialog.warningLabel(), nullptr);
    EXPECT_TRUE(dialog.warningLabel()->text().endsWith("Invalid data detected, plot may be inaccurate"));
    EXPECT_TRUE(dialog.warningLabel()->text().contains(":/icons/fugue/exclamation.png"));

    // Without invalidData no warning label is created at all, so the accessor returns null.
    RecordingDetailsPlotter clean(CpuTemperature, series({3.0}), LayoutProjectLibrary, "", nullptr);
    EXPECT_EQ(clean.warningLabel(), nullptr);
}

TEST(RecordingDetailsPlotterTest, TheFullScaleBandIsDrawnOnlyForCleanLevelData) {
    RecordingDetailsPlotter cleanLevel(TimeSeriesLevel, level(5), LayoutProjectLibrary, "E1", nullptr);
    RecordingDetailsPlotData dirty = level(5);
    dirty.invalidData = true;
    RecordingDetailsPlotter dirtyLevel(TimeSeriesLevel, dirty, LayoutProjectLibrary, "E1", nullptr);
    RecordingDetailsPlotter battery(BatteryVoltage, series({1, 2}), LayoutProjectLibrary, "", nullptr);
    // The band is one extra plot item, present only for level data not flagged invalid. Level data
    // draws three graphs, because the full-scale column feeds the band instead of a graph.
    EXPECT_EQ(cleanLevel.plot()->plot->itemCount(), dirtyLevel.plot()->plot->itemCount() + 1);
    EXPECT_FALSE(dirtyLevel.setup().fullScaleBand);
    EXPECT_FALSE(battery.setup().fullScaleBand);
    EXPECT_EQ(cleanLevel.plot()->axisRect->graphs.size(), 3);
    EXPECT_EQ(battery.plot()->axisRect->graphs.size(), 1);
}

TEST(RecordingDetailsPlotterTest, CsvExportOnlyFromTheLibraryStartingWithTheDcLevel) {
    RecordingDetailsPlotter library(TimeSeriesLevel, level(3), LayoutProjectLibrary, "E1", nullptr);
    RecordingDetailsPlotter fieldQc(TimeSeriesLevel, level(3), LayoutFieldQC, "E1", nullptr);
    // With the same data, only the layout decides the CSV menu: enabled for the project library,
    // disabled in field QC.
    EXPECT_TRUE(library.plot()->csvMenuEnabled);
    EXPECT_FALSE(fieldQc.plot()->csvMenuEnabled);
    EXPECT_TRUE(library.plot()->getHeaderDump().startsWith("DC to add to values of E1 [V];0.125\n"))
        << library.plot()->getHeaderDump().toStdString();
    // Three samples give four newline characters in the CSV dump, one more than the sample count.
    EXPECT_EQ(library.plot()->getCSVDump().count('\n'), 4);
}

TEST(RecordingDetailsPlotterTest, MissingSeriesGiveAnEmptyPlotWithTheNoDataLabel) {
    // Each case lacks something the plot needs. The level data loses its full-scale column, one
    // case has a time but no values, one has values but no times, and the last is
    // default-constructed.
    RecordingDetailsPlotData noFullScale = level(3);
    noFullScale.series.resize(3);
    RecordingDetailsPlotData emptySeries = series({});
    emptySeries.times = {kT0};
    RecordingDetailsPlotData noTimes;
    noTimes.series = {{1.0}};
    const std::pair<RecordingDetailsDataTypes, RecordingDetailsPlotData> cases[] = {
        {TimeSeriesLevel, noFullScale}, {BatteryVoltage, emptySeries}, {BatteryVoltage, noTimes},
        {BatteryVoltage, RecordingDetailsPlotData()}};
    for (const auto& c : cases) {
        RecordingDetailsPlotter dialog(c.first, c.second, LayoutProjectLibrary, "E1", nullptr);
        EXPECT_FALSE(dialog.setup().hasData);
        EXPECT_EQ(dialog.plot()->axisRect->graphs.size(), 0);
        // All four end in the same state: no graphs, and the "No Data" label visible.
        EXPECT_TRUE(dialog.plot()->noDataLabel->visible());
        EXPECT_EQ(dialog.plot()->noDataLabel->text(), "No Data");
    }
}

TEST(RecordingDetailsPlotterTest, TheDialogRendersThePlot) {
    RecordingDetailsPlotter dialog(TimeSeriesLevel, level(30), LayoutProjectLibrary, "E1", nullptr);
    // The dialog opens at 600x400 before it is shown.
    EXPECT_EQ(dialog.size(), QSize(600, 400));
    dialog.show();
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Every fourth pixel in each direction is sampled; more than five distinct colours means more
    // than a plain background was painted.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 5);
}

} // namespace
