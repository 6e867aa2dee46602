/*
 * Checks the fixed FIR decimation tables against a windowed-sinc design recomputed in long double,
 * then checks their passband, stopband and −6 dB point. Each Table row ties a coefficient array to
 * its length, decimation factor, window kind and cut-off. The frequencies are fractions of the
 * input rate, because every response here is taken at fs = 1.
 */
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/FirTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Table {
    const char* name;
    const double* h;
    unsigned N;
    unsigned D;
    bool blackman;
    double fc;
    double flatTo; // gain within 0.001 of 1 up to this fraction of the input rate
    double stopDb; // largest response at or beyond the output Nyquist rate
};

const Table kTables[] = {
    {"FIR_65_DIV4", FIR_65_DIV4, FIR_65_DIV4_N, 4, true, 0.095, 0.0556, -36.9},
    {"FIR_61_DIV2", FIR_61_DIV2, FIR_61_DIV2_N, 2, true, 0.175, 0.133, -79.1},
    {"FIR_91_DIV5", FIR_91_DIV5, FIR_91_DIV5_N, 5, true, 0.075, 0.0473, -48.4},
    {"FIR_35_DIV2", FIR_35_DIV2, FIR_35_DIV2_N, 2, false, 0.2, 0.0805, -43.9},
};

// Windowed sinc normalised to unit gain at 0 Hz, in long double.
std::vector<long double> design(const Table& t) {
    std::vector<long double> h(t.N);
    long double sum = 0;
    const long double M = (t.N - 1) / 2.0L;
    for (unsigned k = 0; k < t.N; ++k) {
        const long double x = k - M;
        // The ideal low-pass tap is sin(2π·fc·x)/(π·x) around the centre M = (N − 1)/2. At x = 0
        // it takes the limit 2·fc.
        const long double s = x == 0 ? 2 * t.fc : std::sin(2 * kPi * t.fc * x) / (kPi * x);
        const long double a = 2 * kPi * k / (t.N - 1);
        // Blackman or Hann over k/(N − 1). Both are symmetric and are zero at the first and last
        // tap: 0.42 − 0.5 + 0.08 = 0 and 0.5 − 0.5 = 0.
        const long double w =
            t.blackman ? 0.42L - 0.5L * std::cos(a) + 0.08L * std::cos(2 * a) : 0.5L - 0.5L * std::cos(a);
        h[k] = s * w;
        sum += h[k];
    }
    // Dividing by the sum sets the gain at 0 Hz to 1.
    for (auto& v : h)
        v /= sum;
    return h;
}

} // namespace

TEST(FirTables, CoefficientsFollowTheirDesignToNineDigits) {
    for (const Table& t : kTables) {
        const std::vector<long double> ref = design(t);
        double sum = 0;
        for (unsigned k = 0; k < t.N; ++k) {
            // Nine significant digits; exact zeros of the design come out as rounding residue.
            EXPECT_NEAR(t.h[k], static_cast<double>(ref[k]),
                        5.1e-9 * std::fabs(static_cast<double>(ref[k])) + 1e-16)
                << t.name << "[" << k << "]";
            // The tables must be exactly symmetric, not just within tolerance.
            EXPECT_EQ(t.h[k], t.h[t.N - 1 - k]) << t.name << " symmetry at " << k;
            sum += t.h[k];
        }
        EXPECT_NEAR(sum, 1.0, 2e-9) << t.name;
    }
    EXPECT_EQ(FIR_61_DIV2[30], 0.34999908);
    EXPECT_EQ(FIR_61_DIV2[1], 4.93753531e-06);
    EXPECT_EQ(FIR_65_DIV4[32], 0.189973984);
    EXPECT_EQ(FIR_91_DIV5[45], 0.150009587);
    EXPECT_EQ(FIR_35_DIV2[17], 0.400092028);
    EXPECT_EQ(FIR_35_DIV2[1], 0.000161117226);
}

TEST(FirTables, PassbandAndStopband) {
    for (const Table& t : kTables) {
        const std::vector<double> h(t.h, t.h + t.N);
        for (double f = 0; f <= t.flatTo; f += t.flatTo / 200)
            EXPECT_NEAR(std::abs(FilterFIRGeneric::getResponse(h, f, 1.0)), 1.0, 1e-3)
                << t.name << " at " << f;
        double worst = 0;
        // 0.5/D is the output Nyquist rate in input-rate units, for example 0.125 for D = 4. The
        // sweep up to 0.5 keeps the largest gain seen in 1e-4 steps.
        for (double f = 0.5 / t.D; f <= 0.5; f += 1e-4)
            worst = std::max(worst, std::abs(FilterFIRGeneric::getResponse(h, f, 1.0)));
        EXPECT_NEAR(20 * std::log10(worst), t.stopDb, 0.1) << t.name;
        // -6 dB at the cut-off.
        EXPECT_NEAR(std::abs(FilterFIRGeneric::getResponse(h, t.fc, 1.0)), 0.5, 0.01) << t.name;
    }
}
