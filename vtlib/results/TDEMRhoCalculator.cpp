/*
 * Turns gate voltages into apparent resistivities for a loop reduced to a circle of equal mean
 * side. The closed late-time formula gives one value per gate directly. The fit mode also
 * searches, per gate, for the half-space resistivity whose ramp response matches the measured
 * voltage in log10; that response is a converging alternating series taken between the two
 * ramp-bounded times. Each gate's search is seeded with the previous gate's result. The series
 * needs a factorial table, built once per process and shared behind a mutex.
 */
#include "vtlib/results/TDEMRhoCalculator.h"

#include "vtlib/base/VtException.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <sstream>

namespace {

// The series uses factorials 0! ... 70!, so the table is built with n = 70 and holds 71 entries.
constexpr int kSeriesTerms = 71; // 0 ... 70
// Upper ramp limit in s for the fit; longer ramps are clipped to it.
constexpr double kRampCap = 0.0003;

// Shared by every calculator for the life of the process.
const double* factorials() {
    // Built lazily, once, under the lock. If the allocation fails the table stays null, callers
    // see null and the next call tries again.
    static std::mutex lock;
    static std::unique_ptr<double[]> table;
    std::lock_guard<std::mutex> guard(lock);
    if (!table)
        table = TDEMRhoCalculator::createFactorialTable(kSeriesTerms - 1);
    return table.get();
}

// Late-time series of the central-loop step response between tA and tB, in terms of
// a = rho t / (mu0 r^2). NaN when the series does not converge.
double seriesDifference(double tA, double tB, double resistivity, double timeScale, const double* fact) {
    // Both ends are put in the dimensionless form a; each term uses a^-(m+1.5) at the two ends, so
    // the difference shrinks as resistivity or time grows.
    const double a0 = resistivity / timeScale * tA;
    const double a1 = resistivity / timeScale * tB;
    double sum = 0;
    double threshold = 0;
    for (int m = 0; m < kSeriesTerms; ++m) {
        const double p = -(m + 1.5);
        const double term = ((m % 2) ? -1.0 : 1.0) * (std::pow(a0, p) - std::pow(a1, p)) /
                            ((2.0 * m + 3) * (2.0 * m + 5) * std::exp2(2.0 * m) * fact[m]);
        sum += term;
        // Convergence is judged against 1e-5 of the first term. The sum returns at the first later
        // term below that; otherwise all 71 terms run and the result is NaN.
        if (m == 0)
            threshold = 1e-5 * term;
        else if (std::fabs(term) < threshold)
            return sum;
    }
    return std::nan("");
}

void gateTimes(double t, double ramp, TDWindowTimeRef ref, double& tA, double& tB) {
    // FromRampEnd measures t from the end of the ramp, giving [t, t + ramp]; any other reference
    // measures from its start, giving [t - ramp, t].
    if (ref == FromRampEnd) {
        tA = t;
        tB = t + ramp;
    } else {
        tA = t - ramp;
        tB = t;
    }
}

// The negated test makes NaN throw as well.
void checkRxArea(double rxArea) {
    if (!(rxArea > 0) || !std::isfinite(rxArea)) {
        std::ostringstream msg;
        msg << "Invalid receiver area (" << rxArea << " m2) for the TDEM resistivity. Pass a positive value";
        throw VtException(msg.str(), VT_LOCATION("tdlib/TDEMRhoCalculator"), VT_INVALID_ARGUMENT);
    }
}

} // namespace

TDEMRhoCalculator::TDEMRhoCalculator(double length, double width, unsigned int turns, double txCurrent)
    : loopLength(length), loopWidth(width), loopTurns(turns), current(txCurrent) {}

// Radius of the circle with the loop's mean side: (L + W) / 2 / sqrt(pi).
double TDEMRhoCalculator::radius() const {
    // For example, a 40 m by 40 m loop gives 40 / 1.7725 = 22.57 m.
    return (loopLength + loopWidth) * 0.5 / 1.7724538509055159;
}

// Moment per ampere as the stored resistivities were made: the loop area times the square
// of the turns.
double TDEMRhoCalculator::moment() const {
    // For example, 40 m by 40 m with 2 turns gives 6400.
    return loopLength * loopWidth * static_cast<double>(loopTurns) * static_cast<double>(loopTurns);
}

int TDEMRhoCalculator::checkLoop() const {
    // The loop is checked before the current, so a loop bad in both reports 1; NaN fails each
    // test.
    if (!(radius() > 0) || !(moment() > 0))
        return 1;
    if (!(current > 0))
        return 2;
    return 0;
}

// Late-time central-loop resistivity; 6.3184e-12 and 0.6667 are the rounded forms of
// mu0^(5/3) / (20 pi^(3/2))^(2/3) and 2/3.
double TDEMRhoCalculator::lateTimeRho(double t, double v, double m) const {
    const double av = std::fabs(v);
    // A near-zero voltage returns 0 instead of dividing by it.
    if (av < 1e-20)
        return 0;
    return 6.3184e-12 * std::pow(current * m / (std::pow(t, 2.5) * av), 0.6667);
}

int TDEMRhoCalculator::CalcRhoTD(const std::vector<double>& times, const std::vector<double>& voltages,
                                 unsigned short firstGate, double rxArea, std::vector<double>& rho) const {
    const std::size_t n = voltages.size();
    // Entries outside the gate range, and all entries when the loop is invalid, stay 0.
    rho.resize(n);
    const int code = checkLoop();
    if (code)
        return code;
    checkRxArea(rxArea);
    const double m = moment();
    // The test k + 2 <= n stops at n - 2, leaving out the last window; firstGate 0 is raised to 1.
    for (std::size_t k = std::max<std::size_t>(firstGate, 1); k + 2 <= n; ++k)
        rho[k] = lateTimeRho(times[k], voltages[k] / rxArea, m);
    return 0;
}

int TDEMRhoCalculator::CalcRhoTD(const std::vector<double>& times, const std::vector<double>& voltages,
                                 unsigned short firstGate, double rxArea,
                                 std::vector<TDEMResistivityResults>& results, double rampTime,
                                 TDWindowTimeRef timeRef, short fitMode) const {
    const std::size_t n = voltages.size();
    results.resize(n);
    const double* fact = nullptr;
    // Fit mode 0 computes late-time values only and needs no factorials.
    if (fitMode != 0) {
        fact = factorials();
        if (!fact)
            return 3;
    }
    if (rampTime > kRampCap)
        rampTime = kRampCap;
    else if (!(rampTime > 0))
        rampTime = 0;

    const int code = checkLoop();
    // Only the first record carries the error code. The loop check comes before the area check, so
    // an invalid loop returns without throwing on the area.
    if (code) {
        if (n > 0)
            results[0].errorCode = code;
        return code;
    }
    checkRxArea(rxArea);

    const double r = radius();
    const double m = moment();
    // timeScale and u follow the S_ff_const formulas with this loop's values, so model(t, rho)
    // equals log10 of ff's result.
    const double timeScale = mu0 * r * r;
    const double u = mu0 * r * current * 0.8862266 / (m * rampTime);
    // log10 of the model voltage at a resistivity; NaN when the model breaks down
    auto model = [&](double t, double resistivity) {
        double tA, tB;
        gateTimes(t, rampTime, timeRef, tA, tB);
        const double L = std::log10(u * seriesDifference(tA, tB, resistivity, timeScale, fact));
        return std::isfinite(L) ? L : std::nan("");
    };

    // prev is the resistivity of the last converged gate, 0 at the start and after a failure;
    // carried is its log10 and seeds the next gate.
    double prev = 0;
    double carried = 0;
    for (std::size_t k = std::max<std::size_t>(firstGate, 1); k + 2 <= n; ++k) {
        TDEMResistivityResults& res = results[k];
        const double t = times[k];
        const double V = voltages[k] / rxArea;
        res.lateTimeRho = static_cast<float>(lateTimeRho(t, V, m));
        if (fitMode == 0)
            continue;

        auto fail = [&](float marker, int status) {
            res.rho = marker;
            res.fitStatus = status;
            prev = 0;
        };
        if (!(V > 0)) {
            fail(-1, 1);
            continue;
        }
        // Early-time seed; fit mode 2 also uses it as a lower bound.
        const double x = std::fabs(V) * r * r * r / (3 * current); // early-time resistivity
        const double logV = std::log10(V);

        double g0 = carried;
        if (prev == 0)
            g0 = (fitMode == 2) ? std::log10(static_cast<double>(res.lateTimeRho)) : std::log10(x);
        double L0 = model(t, std::pow(10.0, g0));
        if (std::isnan(L0)) {
            fail(-1, 2);
            continue;
        }
        // Secant search in log10(resistivity), each step at most 10 % of the current estimate.
        double g1 = g0 - 0.046;
        // At most 18 secant steps: when j reaches 19 the gate is marked -2 as not converged.
        for (int j = 1;; ++j) {
            const double Gj = std::pow(10.0, g1);
            const double Lj = model(t, Gj);
            if (std::isnan(Lj)) {
                fail(-1, 2);
                break;
            }
            if (std::fabs(logV - Lj) <= 1e-10) {
                res.rho = static_cast<float>(Gj);
                res.fitStatus = 0;
                prev = Gj;
                carried = g1;
                break;
            }
            const double d = Lj - L0;
            // Equal model values would give an infinite step, so the gate is treated as a model
            // breakdown.
            if (d == 0) {
                fail(-1, 2);
                break;
            }
            if (j == 19) {
                fail(-2, 1);
                break;
            }
            double step = (logV - Lj) / (d / (g1 - g0));
            // The cap is in log units relative to g1: at g1 = 2 (100 ohm m) a step moves at most
            // 0.2, a factor of about 1.58.
            const double cap = std::fabs(0.1 * g1);
            if (std::fabs(step) > cap)
                step = step > 0 ? cap : -cap;
            const double g2 = g1 + step;
            // Fit mode 2 rejects resistivities below the early-time value.
            if (fitMode == 2 && g2 < std::log10(x)) {
                fail(-3, 1);
                break;
            }
            // A step below 1e-5 in log10 counts as converged; Gj is stored, while g2 seeds the
            // next gate.
            if (std::fabs(step) < 1e-5) {
                res.rho = static_cast<float>(Gj);
                res.fitStatus = 0;
                prev = Gj;
                carried = g2;
                break;
            }
            g0 = g1;
            L0 = Lj;
            g1 = g2;
        }
    }
    return 0;
}

double TDEMRhoCalculator::ff(double time, double rampTime, double resistivity, const S_ff_const& constants,
                             TDWindowTimeRef timeRef, char* overflow) {
    const double* fact = factorials();
    double tA, tB;
    gateTimes(time, rampTime, timeRef, tA, tB);
    // A missing table yields NaN and is reported as overflow, the same as a diverging series.
    const double S = fact ? seriesDifference(tA, tB, resistivity, constants.timeScale, fact) : std::nan("");
    if (std::isnan(S)) {
        if (overflow)
            *overflow = 1;
        return std::nan("");
    }
    // The caller supplies the constants; ff itself does not clip the ramp as CalcRhoTD does.
    return constants.scale / rampTime * S;
}

std::unique_ptr<double[]> TDEMRhoCalculator::createFactorialTable(unsigned short n) {
    // n = 0 yields null rather than a one-entry table.
    if (n == 0)
        return nullptr;
    std::unique_ptr<double[]> table(new (std::nothrow) double[n + 1]);
    if (!table)
        return nullptr;
    table[0] = 1.0;
    // For example, n = 3 fills 1, 1, 2, 6; 70! still fits in a double.
    for (unsigned int i = 1; i <= n; ++i)
        table[i] = i * table[i - 1];
    return table;
}
