/*
 * Thins the labels of a log axis and tests whether a tick count still ticks the decade ends of a
 * range. generate lets the base log ticker make ticks and labels, then blanks each label that
 * stands less than leastDecades above the last label kept, keeping the lowest and highest shown
 * tick. decadeEndsOnTicks runs a trial generation at a given count and then restores the ticker's
 * own count.
 */
#include "plots/SpacedLogTicker.h"

#include <cmath>

void SpacedLogTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                               QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) {
    QCPAxisTickerLog::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    // Without labels, with a spacing that is zero, negative or NaN, or with labels that do not
    // pair up with ticks, every label stays.
    if (!tickLabels || !(leastDecades > 0) || tickLabels->size() != ticks.size())
        return;
    QVector<int> shown;
    // Only positive ticks inside the range count, with a relative slack of 1e-9 at each end; with
    // fewer than three there is nothing to thin.
    for (int i = 0; i < ticks.size(); ++i)
        if (ticks[i] > 0 && ticks[i] >= range.lower * (1 - 1e-9) && ticks[i] <= range.upper * (1 + 1e-9))
            shown << i;
    if (shown.size() < 3)
        return;
    QVector<bool> keep(ticks.size(), false);
    keep[shown.first()] = true;
    double last = std::log10(ticks[shown.first()]);
    for (int k = 1; k < shown.size(); ++k) {
        const double at = std::log10(ticks[shown[k]]);
        if (at - last >= leastDecades - 1e-9) {
            keep[shown[k]] = true;
            last = at;
        }
    }
    const int top = shown.last();
    if (!keep[top]) {
        // Example with leastDecades 1.5 over ticks 1, 10, 100 and 1000: the first pass keeps 1 and
        // 100, and 1000 is only one decade above 100, so 100 loses its label and 1 and 1000 are
        // labelled. The loop stops above the lowest shown tick, so that label is never dropped.
        for (int k = shown.size() - 2; k > 0; --k)
            if (keep[shown[k]]) {
                if (std::log10(ticks[top]) - std::log10(ticks[shown[k]]) < leastDecades - 1e-9)
                    keep[shown[k]] = false;
                break;
            }
        keep[top] = true;
    }
    for (int i = 0; i < ticks.size(); ++i)
        if (!keep[i])
            (*tickLabels)[i].clear();
}

bool SpacedLogTicker::decadeEndsOnTicks(QCPAxisTickerLog& ticker, const QCPRange& range, int count) {
    // An empty, reversed or non-positive range counts as ticked, so callers make no change for it.
    if (!(range.lower > 0) || !(range.upper > range.lower))
        return true;
    const int kept = ticker.tickCount();
    // The count is swapped in only for this trial and no labels are requested.
    ticker.setTickCount(count);
    QVector<double> ticks;
    ticker.generate(range, QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr, nullptr);
    ticker.setTickCount(kept);
    const auto onTick = [&ticks](double end) {
        const double decade = std::log10(end);
        // An end between decades needs no tick; an end on a decade must match a generated tick
        // within 1e-6 in log10.
        if (std::abs(decade - std::round(decade)) > 1e-6)
            return true;
        for (double tick : qAsConst(ticks))
            if (tick > 0 && std::abs(std::log10(tick) - decade) < 1e-6)
                return true;
        return false;
    };
    return onTick(range.lower) && onTick(range.upper);
}
