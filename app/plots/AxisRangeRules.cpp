#include "plots/AxisRangeRules.h"

#include <algorithm>
#include <cmath>

namespace {
// Share of the data's width left free on each side of a fitted range.
constexpr double kMarginFraction = 0.05;
// Least free pixels on each side of a fitted range: a marker's radius and a clear gap.
constexpr int kLeastMarginPixels = 8;

// The margin, in the axis's own units over a width, that is the least margin in pixels on an axis
// of that length once both margins are added; 0 where the axis is too short to say.
double leastMargin(double width, int axisPixels) {
    const int free = axisPixels - 2 * kLeastMarginPixels;
    return free > 2 * kLeastMarginPixels ? kLeastMarginPixels * width / free : 0.0;
}
// log10(2): a bound snaps to the larger rung once it passes this fraction of it.
constexpr double kSnapFraction = 0.30103;

QCPRange ordered(double a, double b) {
    QCPRange r(a, b);
    r.normalize();
    return r;
}

// Whether tick labels one step apart stand 1.2 label heights apart on the axis.
bool labelsApart(double step, double span, int axisHeight, int labelHeight) {
    return span > 0 && axisHeight * step / span >= 1.2 * labelHeight;
}

// Lower and upper bound moved inside [lowerLimit, upperLimit], keeping the width where it fits.
QCPRange shiftInto(const QCPRange& r, double lowerLimit, double upperLimit) {
    const double width = r.upper - r.lower;
    if (r.lower < lowerLimit)
        return ordered(lowerLimit, lowerLimit + width <= upperLimit ? lowerLimit + width : upperLimit);
    if (r.upper > upperLimit)
        return ordered(upperLimit - width >= lowerLimit ? upperLimit - width : lowerLimit, upperLimit);
    return r;
}
} // namespace

AxisRangeRules::Limited AxisRangeRules::limitRange(const QCPRange& current, VTPlotDataType type,
                                                   const VTPlotDataTypeProp& prop, bool logarithmic) {
    const double L = current.lower;
    const double U = current.upper;
    const double W = U - L;
    const double S = prop.rangeStart;
    const double E = prop.rangeEnd;
    const QList<double>& V = prop.values;
    const int n = V.size();
    Limited result{current, 0};

    switch (type) {
    case Index:
    case DateTimeGps:
    case DateTimeLocal:
    case FixedStepY:
    case LinearY:
        if (L < E || U > S) {
            result.range = shiftInto(current, E, S);
        } else if (type == Index || type == FixedStepY) {
            result.tickStep = qRound(W) > 5 ? qRound(W / 5.0) : 1;
        }
        return result;
    case Phase:
        // Fitted to the data by the full view; a range wider than the limits shows them whole.
        result.range = W >= S - E ? ordered(E, S) : shiftInto(current, E, S);
        return result;
    case SignalRatio:
        result.range = ordered(E, S);
        return result;
    default:
        break;
    }

    if (!logarithmic) {
        const double c = U - W / 2.0;
        if (W < E)
            result.range = ordered(c - E / 2.0, c + E / 2.0);
        if (W > S)
            result.range = ordered(c - S / 2.0, c + S / 2.0);
        return result;
    }

    if (n >= 3) {
        // a: first rung below U; b: the rung just before the first rung below L.
        bool foundA = false, foundB = false;
        double a = 0.0, b = 0.0;
        int i = 0;
        for (; i < n; ++i) {
            if (!foundA && V.at(i) < U) {
                a = V.at(i);
                foundA = true;
            }
            if (!foundB && i >= 1 && V.at(i) < L) {
                b = V.at(i - 1);
                foundB = true;
            }
            if (foundA && foundB)
                break;
        }
        // A range holding at most one rung is widened to a rung below L and one above U.
        const bool oneRung = (foundA && foundB && a == b) || (!foundA && !foundB);
        if (oneRung && type != FrequencyAscending) {
            const int k = qMin(i, n - 1);
            result.range = k == 1 ? ordered(V.at(0), V.at(2)) : ordered(V.at(k), V.at(k - 2));
        }
    }

    const double logWidth = std::log10(U) - std::log10(L);
    if (L < E) {
        const double upper = std::pow(10.0, std::log10(E) + logWidth);
        result.range = ordered(E, upper <= S ? upper : S);
    } else if (U > S) {
        const double lower = std::pow(10.0, std::log10(S) - logWidth);
        result.range = ordered(lower >= E ? lower : E, S);
    }
    return result;
}

QCPRange AxisRangeRules::withMargin(const QCPRange& data, bool logarithmic, int axisPixels) {
    if (logarithmic) {
        if (!(data.lower > 0.0) || !(data.upper > 0.0))
            return data;
        const double decades = std::log10(data.upper) - std::log10(data.lower);
        const double margin = decades > 0.0
                                  ? std::max(kMarginFraction * decades, leastMargin(decades, axisPixels))
                                  : kMarginFraction;
        const double factor = std::pow(10.0, margin);
        return ordered(data.lower / factor, data.upper * factor);
    }
    const double width = data.upper - data.lower;
    double margin = std::max(kMarginFraction * width, leastMargin(width, axisPixels));
    if (!(width > 0.0))
        margin = data.lower == 0.0 ? 1.0 : kMarginFraction * std::abs(data.lower);
    return ordered(data.lower - margin, data.upper + margin);
}

QList<double> AxisRangeRules::decadeLadder(int fromExponent, int toExponent) {
    QList<double> values;
    const int step = fromExponent > toExponent ? -1 : 1;
    for (int e = fromExponent;; e += step) {
        values.append(std::pow(10.0, e));
        if (e == toExponent)
            break;
    }
    return values;
}

bool AxisRangeRules::snaps(VTPlotDataType type, bool logarithmic, const QList<double>& ladder) {
    return type != Phase && type != SignalRatio && logarithmic && !ladder.isEmpty();
}

QCPRange AxisRangeRules::snapToLadder(const QCPRange& current, const QList<double>& V, bool expand) {
    const int n = V.size();
    if (n == 0)
        return current;
    const double L = current.lower;
    const double U = current.upper;

    int i = 0;
    while (i < n && !(V.at(i) < U))
        ++i;
    const bool foundBelowU = i < n;
    double upper;
    if (!foundBelowU || i == 0)
        upper = V.at(0);
    else if (expand)
        upper = V.at(i - 1);
    else
        upper = U < kSnapFraction * V.at(i - 1) ? V.at(i) : V.at(i - 1);

    // j stops at 0 when no rung from the second on lies above L.
    int j = n - 1;
    while (j > 0 && !(V.at(j) > L))
        --j;
    double lower;
    if (j == 0)
        lower = V.at(qMin(n - 1, i + 1));
    else if (j == n - 1)
        lower = V.at(j);
    else if (expand)
        lower = V.at(j + 1);
    else
        lower = L < kSnapFraction * V.at(j) ? V.at(j + 1) : V.at(j);

    const int iu = V.indexOf(upper);
    const int il = V.indexOf(lower);
    if (std::abs(iu - il) <= 1) {
        if (!foundBelowU) {
            lower = V.at(qMax(iu - 2, 0));
        } else if (j == 0) {
            upper = V.at(qMin(iu + 2, n - 1));
        } else {
            upper = V.at(qMax(iu - 1, 0));
            lower = V.at(qMin(V.indexOf(upper) + 1, n - 1));
        }
    }
    return ordered(lower, upper);
}

double AxisRangeRules::phaseTickStep(bool radians, double span, int axisHeight, int labelHeight) {
    // The same count of steps in both lists; the last is the fallback.
    static const double kDegrees[] = {1, 2, 5, 10, 15, 30, 60, 90, 180};
    static const double kRadians[] = {0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 3};
    constexpr int kSteps = 9;
    // Steps finer than 60 degrees are for zoomed or fitted ranges, not for the whole circle.
    constexpr int kFineSteps = 6;
    constexpr double kMostFineTicks = 8.0;
    const double* steps = radians ? kRadians : kDegrees;
    for (int i = 0; i < kSteps - 1; ++i) {
        if (!labelsApart(steps[i], span, axisHeight, labelHeight))
            continue;
        if (i < kFineSteps && span / steps[i] > kMostFineTicks)
            continue;
        return steps[i];
    }
    return steps[kSteps - 1];
}

double AxisRangeRules::leastSpan(VTPlotDataType type, bool radians, const QCPRange& data) {
    // A few degrees: the scatter of a good phase estimate, so a flat phase reads as flat.
    if (type == Phase)
        return radians ? 0.1 : 5.0;
    if (type == LinearY) {
        const double largest = std::max(std::abs(data.lower), std::abs(data.upper));
        return largest > 0.0 ? 0.1 * largest : 2.0;
    }
    return 0.0;
}

QCPRange AxisRangeRules::withLeastSpan(const QCPRange& range, double least) {
    if (!(range.size() < least))
        return range;
    const double centre = range.center();
    return ordered(centre - least / 2.0, centre + least / 2.0);
}

QCPRange AxisRangeRules::toWholeSteps(const QCPRange& range, double step) {
    if (!(step > 0.0))
        return range;
    // A bound within a millionth of a step of a tick is taken as on it.
    constexpr double kOnTick = 1e-6;
    const double lower = std::floor(range.lower / step + kOnTick) * step;
    const double upper = std::ceil(range.upper / step - kOnTick) * step;
    return ordered(lower, upper > lower ? upper : lower + step);
}

QCPRange AxisRangeRules::onTicks(const QCPRange& range, const std::function<double(double)>& stepFor,
                                 double* step) {
    // Steps only grow with the span, so the rounds end once a step repeats: within the nine phase
    // steps. The guard stops a ladder without end on an axis too low for two labels.
    constexpr int kRounds = 12;
    QCPRange fitted = range;
    double last = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        const double next = stepFor(fitted.size());
        if (!(next > 0.0) || next == last)
            break;
        last = next;
        fitted = toWholeSteps(fitted, last);
    }
    if (step)
        *step = last;
    return fitted;
}

double AxisRangeRules::ratioTickStep(double span, int axisHeight, int labelHeight) {
    for (double step : {0.2, 0.5})
        if (labelsApart(step, span, axisHeight, labelHeight))
            return step;
    return 1.0;
}

double AxisRangeRules::readableTickStep(double span, int axisHeight, int labelHeight) {
    if (!(span > 0) || axisHeight <= 0 || labelHeight <= 0)
        return 0.0;
    // One and a half label heights between ticks, in axis units, rounded up to 1, 2, 2.5 or 5
    // times a power of ten.
    const double least = span * 1.5 * labelHeight / axisHeight;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * decade >= least)
            return m * decade;
    return 10.0 * decade;
}

QVector<double> AxisRangeRules::endLabelledTicks(const QCPRange& range, int axisHeight, int labelHeight) {
    const double step = readableTickStep(range.size(), axisHeight, labelHeight);
    if (!(step > 0))
        return {};
    // A bound within a millionth of a step of a multiple is taken as on it.
    constexpr double kOnTick = 1e-6;
    // Counted, not stepped: far from 0 a multiple plus one may equal the multiple.
    constexpr double kMostTicks = 1000;
    const auto multiples = [&](double from, double to, double of) {
        QVector<double> values;
        const double first = std::ceil(from / of - kOnTick);
        const double count = std::floor(to / of + kOnTick) - first + 1;
        if (!(count > 0) || count > kMostTicks)
            return values;
        for (int i = 0; i < int(count); ++i)
            values.append((first + i) * of + 0.0); // never "-0"
        return values;
    };
    const double perPixel = range.size() / axisHeight;
    const double inset = 0.5 * labelHeight * perPixel;
    // The end values are rounded to a 1, 2 or 5 step not above a twentieth of the span.
    const double twentieth = range.size() / 20.0;
    const double decade = std::pow(10.0, std::floor(std::log10(twentieth)));
    double rounding = decade;
    for (double m : {2.0, 5.0})
        if (m * decade <= twentieth)
            rounding = m * decade;
    const QVector<double> inside = multiples(range.lower + inset, range.upper - inset, rounding);
    if (inside.size() < 2 || inside.last() - inside.first() < labelHeight * perPixel)
        return multiples(range.lower, range.upper, step);
    const double low = inside.first();
    const double high = inside.last();
    const double clear = 1.5 * labelHeight * perPixel;
    QVector<double> ticks{low};
    ticks += multiples(low + clear, high - clear, step);
    ticks.append(high);
    return ticks;
}

QVector<double> AxisRangeRules::endLabelledLogTicks(const QCPRange& range, int axisHeight, int labelHeight) {
    if (!(range.lower > 0) || !(range.upper > range.lower) || axisHeight <= 0 || labelHeight <= 0)
        return {};
    const double lo = std::log10(range.lower);
    const double hi = std::log10(range.upper);
    const double perPixel = (hi - lo) / axisHeight; // decades
    const double inset = 0.5 * labelHeight * perPixel;
    const double clear = 1.5 * labelHeight * perPixel;
    // A decade within a millionth of one of a bound is taken as on it.
    constexpr double kOnDecade = 1e-6;
    const double every = std::max(1.0, std::ceil(clear - kOnDecade));
    const auto decades = [every](double from, double to) {
        QVector<double> values;
        for (double k = std::ceil(from / every - kOnDecade) * every;
             k <= to + kOnDecade && values.size() < 1000; k += every)
            values.append(std::pow(10.0, k));
        return values;
    };
    const double growth = std::pow(10.0, (hi - lo) / 20.0) - 1.0;
    const auto rounding = [growth](double v) {
        const double most = growth * v;
        const double decade = std::pow(10.0, std::floor(std::log10(most)));
        double r = decade;
        for (double m : {2.0, 5.0})
            if (m * decade <= most)
                r = m * decade;
        return r;
    };
    const double inner = std::pow(10.0, lo + inset);
    const double outer = std::pow(10.0, hi - inset);
    const double low = std::ceil(inner / rounding(inner) - kOnDecade) * rounding(inner);
    const double high = std::floor(outer / rounding(outer) + kOnDecade) * rounding(outer);
    if (!(high > low) || std::log10(high) - std::log10(low) < labelHeight * perPixel)
        return decades(lo, hi);
    QVector<double> ticks{low};
    ticks += decades(std::log10(low) + clear, std::log10(high) - clear);
    ticks.append(high);
    return ticks;
}

double AxisRangeRules::shiftAndWrap(double angle, double shiftDegrees, bool radians) {
    const double halfPeriod = radians ? M_PI : 180.0;
    const double shift = radians ? shiftDegrees * M_PI / 180.0 : shiftDegrees;
    double v = angle + shift;
    if (v > halfPeriod)
        v -= 2.0 * halfPeriod;
    else if (v < -halfPeriod)
        v += 2.0 * halfPeriod;
    return v;
}

int AxisRangeRules::firstNotBelow(const QVector<double>& keys, double x) {
    return int(std::lower_bound(keys.cbegin(), keys.cend(), x) - keys.cbegin());
}

double AxisRangeRules::valueAtKey(const QVector<double>& keys, const QVector<double>& values, double x) {
    const int n = qMin(keys.size(), values.size());
    if (n == 0)
        return 0.0;
    const int i = int(std::lower_bound(keys.cbegin(), keys.cbegin() + n, x) - keys.cbegin());
    if (i >= n)
        return values.at(n - 1);
    if (i == 0)
        return values.at(0);
    const double x0 = keys.at(i - 1), x1 = keys.at(i);
    if (x1 == x0)
        return values.at(i);
    return values.at(i - 1) + (values.at(i) - values.at(i - 1)) * (x - x0) / (x1 - x0);
}

double AxisRangeRules::closestKey(const QVector<double>& keys, double x, bool reversed) {
    const int n = keys.size();
    const int i = firstNotBelow(keys, x);
    if (reversed) {
        if (i == 0)
            return -1.0;
        if (i == n)
            return keys.last();
        const double before = keys.at(i - 1);
        const double at = keys.at(i);
        return std::abs(before - x) < std::abs(at - x) ? before : at;
    }
    return i == n ? -1.0 : keys.at(i);
}

int AxisRangeRules::nextKeyIndex(const QVector<double>& keys, double selectedX) {
    const int n = keys.size();
    if (n == 0)
        return -1;
    if (!std::isfinite(selectedX))
        return n - 1;
    const int i = firstNotBelow(keys, selectedX);
    return i == 0 ? n - 1 : i - 1;
}

int AxisRangeRules::prevKeyIndex(const QVector<double>& keys, double selectedX) {
    const int n = keys.size();
    if (n == 0)
        return -1;
    if (!std::isfinite(selectedX))
        return 0;
    const int i = firstNotBelow(keys, selectedX);
    return i >= n - 1 ? 0 : i + 1;
}
