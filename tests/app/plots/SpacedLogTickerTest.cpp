#include "plots/SpacedLogTicker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The decades (exponents) of the ticks shown with a label, for a range of whole decades.
QVector<int> labelledDecades(SpacedLogTicker& ticker, const QCPRange& range) {
    QVector<double> ticks;
    QVector<QString> labels;
    ticker.generate(range, QLocale::c(), QLatin1Char('e'), 0, ticks, nullptr, &labels);
    QVector<int> decades;
    for (int i = 0; i < ticks.size(); ++i)
        if (range.contains(ticks[i]) && !labels[i].isEmpty())
            decades << int(std::lround(std::log10(ticks[i])));
    return decades;
}

TEST(SpacedLogTickerTest, ThinsLabelsButKeepsBothDecadeEnds) {
    const struct {
        double least;
        QVector<int> labelled;
    } cases[] = {{0.0, {-3, -2, -1, 0, 1, 2}}, // a label per decade
                 {1.74, {-3, -1, 2}},          // 1 stood too near the top end and gave way
                 {2.0, {-3, -1, 2}},
                 {3.0, {-3, 2}},               // 0 stood too near the top end too
                 {6.0, {-3, 2}}};
    for (const auto& c : cases) {
        SpacedLogTicker ticker;
        ticker.setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
        ticker.setTickCount(5);
        ticker.leastDecades = c.least;
        EXPECT_EQ(labelledDecades(ticker, QCPRange(1e-3, 1e2)), c.labelled) << "least " << c.least;
    }
}

TEST(SpacedLogTickerTest, TellsWhenACountLeavesADecadeEndWithoutItsTick) {
    QCPAxisTickerLog ticker;
    ticker.setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    // Five decades from 1e-3: two decades a tick start at 1e-2 and miss the lower end.
    EXPECT_TRUE(SpacedLogTicker::decadeEndsOnTicks(ticker, QCPRange(1e-3, 1e2), 5));
    EXPECT_FALSE(SpacedLogTicker::decadeEndsOnTicks(ticker, QCPRange(1e-3, 1e2), 2));
    // Ends between decades have no tick to miss.
    EXPECT_TRUE(SpacedLogTicker::decadeEndsOnTicks(ticker, QCPRange(2e-3, 3e2), 2));
    EXPECT_EQ(ticker.tickCount(), 5) << "the ticker's own count is kept";
}

} // namespace
