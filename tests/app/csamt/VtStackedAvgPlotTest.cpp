// The average of the accepted stacks of one frequency, drawn over seconds.
#include "csamt/VtStackedAvgPlot.h"

#include "app/plots/PlotTestSupport.h"
#include "vtlib/base/VtException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {
// Wraps a plot built with the title "Averaged Time Series" and the graph name "0Hz". The helpers
// read the graph's data container back in iteration order, so tests compare whole curves rather
// than single points.
struct AvgPlot {
    VtStackedAvgPlot plot{"Averaged Time Series", "0Hz"};

    std::vector<double> curveValues() const {
        std::vector<double> out;
        for (auto it = plot.graph()->data()->constBegin(); it != plot.graph()->data()->constEnd(); ++it)
            out.push_back(it->value);
        return out;
    }
    std::vector<double> curveKeys() const {
        std::vector<double> out;
        for (auto it = plot.graph()->data()->constBegin(); it != plot.graph()->data()->constEnd(); ++it)
            out.push_back(it->key);
        return out;
    }
};

// ORV_TEST_SEED is read as a decimal number. When it is unset, the fixed fallback is used, so a
// failing random run can be repeated by exporting the seed it printed.
unsigned seedFromEnvironment(unsigned fallback) {
    const char* text = std::getenv("ORV_TEST_SEED");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : fallback;
}
} // namespace

TEST(VtStackedAvgPlotTest, AveragesStacksSampleBySampleOverSeconds) {
    AvgPlot p;
    EXPECT_EQ(p.plot.plot()->yAxis->label(), "Averaged Time Series[V]");
    EXPECT_EQ(p.plot.graph()->name(), "0Hz");
    EXPECT_EQ(p.plot.plot()->legend->iconSize(), QSize(0, 0));

    // The mean is taken sample by sample: (1+3+5)/3 = 3, (2+4+6)/3 = 4 and (3+5+7)/3 = 5. Keys
    // start at 0 and step by 1/2.0 = 0.5 s whatever the stack times are. The value range is the
    // curve's own minimum and maximum, 3 to 5.
    p.plot.avgAndPopulate(2.0f, 8.0f, {100, 200, 300}, {{1, 2, 3}, {3, 4, 5}, {5, 6, 7}});
    EXPECT_EQ(p.curveValues(), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(p.curveKeys(), (std::vector<double>{0, 0.5, 1.0}));
    EXPECT_EQ(p.plot.valueRange(), QCPRange(3, 5));

    // One stack is its own mean.
    p.plot.avgAndPopulate(4.0f, 8.0f, {7}, {{-1.5, 0.25, 9}});
    // A rate of 4.0 gives a step of 0.25 s.
    EXPECT_EQ(p.curveValues(), (std::vector<double>{-1.5, 0.25, 9}));
    EXPECT_EQ(p.curveKeys(), (std::vector<double>{0, 0.25, 0.5}));

    // A flat curve gets a band of one either side.
    p.plot.avgAndPopulate(1.0f, 8.0f, {0}, {std::vector<double>(5, 2.5)});
    // A range from 2.5 to 2.5 would be empty, so it is widened by one on each side.
    EXPECT_EQ(p.plot.valueRange(), QCPRange(1.5, 3.5));
}

TEST(VtStackedAvgPlotTest, ManyRandomStacksGiveTheirMean) {
    // The seed goes into the trace, so every failure message carries what is needed to rerun that
    // exact input.
    const unsigned seed = seedFromEnvironment(20240522u);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (ORV_TEST_SEED)");
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    const int stacks = 1000, length = 64;
    QList<std::vector<double>> input;
    QList<unsigned int> times;
    // The reference sums are kept in long double, so the expected mean is more accurate than the
    // double sum under test and the tolerance measures the plot's error.
    std::vector<long double> sum(length, 0.0L);
    for (int s = 0; s < stacks; ++s) {
        std::vector<double> stack(length);
        for (int j = 0; j < length; ++j) {
            stack[size_t(j)] = std::sin(j * 0.1) + noise(rng);
            sum[size_t(j)] += stack[size_t(j)];
        }
        input.append(stack);
        times.append(unsigned(1000 + s));
    }
    AvgPlot p;
    // The rate is 256 and the stack times run from 1000 to 1999. Only the values are checked here.
    p.plot.avgAndPopulate(256.0f, 4.0f, times, input);
    const std::vector<double> got = p.curveValues();
    ASSERT_EQ(got.size(), size_t(length));
    for (int j = 0; j < length; ++j) {
        const double expected = double(sum[size_t(j)] / stacks);
        // The tolerance is relative, 1e-12 of the expected value, but never below 1e-12 absolute.
        // This keeps means near zero from demanding exact equality.
        EXPECT_NEAR(got[size_t(j)], expected, 1e-12 * std::max(1.0, std::abs(expected))) << "sample " << j;
    }
}

TEST(VtStackedAvgPlotTest, EmptyInputEmptiesTheCurveAndKeepsTheRange) {
    AvgPlot p;
    // Populating first leaves a curve of 2, 3 and 4, so the range that must survive the empty call
    // is 2 to 4.
    p.plot.avgAndPopulate(2.0f, 8.0f, {1, 2}, {{1, 2, 3}, {3, 4, 5}});
    MessageCapture log;
    p.plot.avgAndPopulate(2.0f, 8.0f, {}, {});
    EXPECT_TRUE(p.curveValues().empty());
    EXPECT_EQ(p.plot.valueRange(), QCPRange(2, 4));
    EXPECT_TRUE(log.contains("No samples found when populating time series data containers for stack avg plot."));
}

TEST(VtStackedAvgPlotTest, AZeroLengthFirstStackReachesTheCallerAndLeavesThePlot) {
    AvgPlot p;
    p.plot.avgAndPopulate(2.0f, 8.0f, {1}, {{1, 2}});
    try {
        // The first stack is empty, so the call throws before anything is replaced, and the
        // earlier curve {1, 2} must still be shown.
        p.plot.avgAndPopulate(2.0f, 8.0f, {1, 2}, {{}, {1, 2}});
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        EXPECT_EQ(e.message, "The stack size cannot be 0 samples long");
    }
    EXPECT_EQ(p.curveValues(), (std::vector<double>{1, 2}));
}

TEST(VtStackedAvgPlotTest, RenamingChangesOnlyTheLegend) {
    AvgPlot p;
    p.plot.avgAndPopulate(2.0f, 8.0f, {1}, {{1, 2, 4}});
    const QCPRange x = p.plot.plot()->xAxis->range();
    const QCPRange y = p.plot.plot()->yAxis->range();
    // A rename touches only the graph name. Data, value range and both axis ranges must stay as
    // they were.
    p.plot.updateMetadata("8Hz");
    EXPECT_EQ(p.plot.graph()->name(), "8Hz");
    EXPECT_EQ(p.curveValues(), (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(p.plot.valueRange(), QCPRange(1, 4));
    EXPECT_EQ(p.plot.plot()->xAxis->range(), x);
    EXPECT_EQ(p.plot.plot()->yAxis->range(), y);
}

TEST(VtStackedAvgPlotTest, TimeAxisStepsBySampleInterval) {
    const struct {
        int count;
        float rate;
        int size;
    } cases[] = {{3, 2.0f, 3}, {0, 2.0f, 0}, {4, 0.0f, 1}, {5, -1.0f, 0}, {24000, 24000.0f, 24000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.rate);
        const QVector<double> t = VtStackedAvgPlot::timeAxis(c.count, c.rate);
        // Times are built by adding the step repeatedly, so rounding may add or drop the last one.
        // The size is therefore allowed to differ by one.
        EXPECT_NEAR(t.size(), c.size, 1) << "the summed step may give one time more or fewer";
        if (c.rate > 0 && !t.isEmpty()) {
            // value(1, default) returns the default for a single-element axis, so only axes with a
            // second time really test that it equals 1/rate.
            EXPECT_DOUBLE_EQ(t.value(1, 1.0 / c.rate), 1.0 / c.rate);
        }
    }
}
