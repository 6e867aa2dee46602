/*
 * Checks the filter models against closed-form responses computed inside the tests: a generic FIR,
 * a Sallen-Key low-pass, a first-order low-pass, a differential pair of legs, the external
 * accessory filters, a two-section LC ladder and a rational fit of sampled responses. Each model's
 * getResponseAtFrequency returns a complex gain, which is compared with a relative tolerance.
 * Error paths are checked by their exact message, location and exception type.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/dsp/DifferentialFilter.h"
#include "vtlib/dsp/ExternalFilter.h"
#include "vtlib/dsp/FLQ02_Filter.h"
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/FilterSallenKey.h"
#include "vtlib/dsp/FilterSingleOrderLPF.h"
#include "vtlib/dsp/IIRModeler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
using cd = std::complex<double>;

// The allowed error scales with |expected|, so an expected zero would demand an exact match; the
// cases that expect zero use EXPECT_EQ instead.
void expectComplexNear(cd got, cd expected, double relTol, const std::string& what) {
    EXPECT_LE(std::abs(got - expected), relTol * std::abs(expected))
        << what << ": expected " << expected << ", got " << got << ", difference " << std::abs(got - expected)
        << ", tolerance " << relTol * std::abs(expected);
}

} // namespace

TEST(FilterFIRGeneric, ResponseMatchesItsDefinition) {
    const std::vector<double> h = {0.1, -0.4, 0.7, 0.2};
    const double fs = 1000;
    FilterFIRGeneric f(h, fs, 16, "f");
    // At 0 Hz the response is the tap sum, 0.1 − 0.4 + 0.7 + 0.2 = 0.6. At fs/2 the signs
    // alternate: 0.1 + 0.4 + 0.7 − 0.2 = 1.0.
    expectComplexNear(f.getResponseAtFrequency(0), 0.6, 1e-15, "f=0 is the sum");
    expectComplexNear(f.getResponseAtFrequency(fs / 2), 0.1 + 0.4 + 0.7 - 0.2, 1e-14, "fs/2 alternates");
    for (double fr : {37.0, 125.0, 333.3}) {
        // The definition: the sum of h[k]·e^(−j2π f k/fs).
        cd expected = 0;
        for (size_t k = 0; k < h.size(); ++k)
            expected += h[k] * std::polar(1.0, -2 * kPi * fr * k / fs);
        expectComplexNear(f.getResponseAtFrequency(fr), expected, 1e-14, "f=" + std::to_string(fr));
        EXPECT_EQ(FilterFIRGeneric::getResponse(h, fr, fs), f.getResponseAtFrequency(fr));
    }
    // An empty tap list gives zero gain.
    EXPECT_EQ(FilterFIRGeneric::getResponse({}, 10, fs), cd(0));

    // At the corner, the low-pass gives 1/(1 + j) = 0.5 − 0.5j and the high-pass gives j/(1 + j) =
    // 0.5 + 0.5j.
    expectComplexNear(FilterFIRGeneric::getOnePoleLowPassResponse(10, 10), cd(0.5, -0.5), 1e-15,
                      "low-pass at fc");
    expectComplexNear(FilterFIRGeneric::getOnePoleHighPassResponse(10, 10), cd(0.5, 0.5), 1e-15,
                      "high-pass at fc");
    // A high-pass at 0 Hz and a low-pass with a zero corner both give exactly zero.
    EXPECT_EQ(FilterFIRGeneric::getOnePoleHighPassResponse(0, 10), cd(0));
    EXPECT_EQ(FilterFIRGeneric::getOnePoleLowPassResponse(5, 0), cd(0));
    // A one-pole high-pass at 1 Hz has +45 deg at its corner; find the corner back.
    EXPECT_NEAR(FilterFIRGeneric::findCornerFrequency(0.01, 100, 7.0, kPi / 4), 7.0, 1e-4);
}

TEST(FilterSallenKey, ComponentsAndResponse) {
    const double R1 = 10000, R2 = 22000, C1 = 1e-8, C2 = 4.7e-9;
    const FilterSallenKey sk(R1, R2, C1, C2);
    // The unity-gain Sallen-Key low-pass from its components: 1 / (1 + s C2 (R1 + R2) + s^2 R1 R2 C1 C2).
    for (double f : {10.0, 1000.0, 2000.0, 50000.0}) {
        const cd s(0, 2 * kPi * f);
        const cd expected = 1.0 / (1.0 + s * C2 * (R1 + R2) + s * s * R1 * R2 * C1 * C2);
        expectComplexNear(sk.getResponseAtFrequency(f), expected, 1e-12, "f=" + std::to_string(f));
        expectComplexNear(FilterSallenKey::getResponseAtFrequency(R1, R2, C1, C2, f), expected, 1e-12,
                          "static");
    }

    // With equal parts (R = 10 kΩ, C = 10 nF), f0 = 1/(2π·1e-4) ≈ 1591.5 Hz and Q =
    // √(R1R2C1C2)/(C2(R1 + R2)) = 1e-4/2e-4 = 0.5. At f0 the denominator is 1 + 2j − 1 = 2j, so
    // the gain is −0.5j.
    const FilterSallenKey equal(10000, 10000, 1e-8, 1e-8);
    EXPECT_NEAR(equal.getF0(), 1 / (2 * kPi * 1e-4), 1e-9);
    EXPECT_NEAR(equal.getQ(), 0.5, 1e-15);
    expectComplexNear(equal.getResponseAtFrequency(equal.getF0()), cd(0, -0.5), 1e-12, "at f0");

    // A zero resistor gives f0 and Q of zero; a negative resistor gives a NaN magnitude.
    EXPECT_EQ(FilterSallenKey::getCuttofAndQ_fromElectronicComponents(0, 1, 1, 1), std::make_pair(0.0, 0.0));
    EXPECT_TRUE(std::isnan(std::abs(FilterSallenKey(-1, 1, 1, 1).getResponseAtFrequency(10))));

    // Above the corner the phase falls as Q grows, which the bisection relies on.
    const double f0 = 1000, f = 3000, Q = 0.9;
    const double phase = std::arg(FilterSallenKey::getResponseAtFrequency(f0, Q, f));
    // Searching Q over [0.1, 3] recovers 0.9 from the phase at 3 kHz. With equal bounds, that
    // bound itself comes back.
    EXPECT_NEAR(FilterSallenKey::findQ(0.1, 3.0, f, phase, f0), Q, 1e-4);
    EXPECT_EQ(FilterSallenKey::findQ(0.7, 0.7, f, phase, f0), 0.7);
}

TEST(FilterSingleOrderLPF, ResponseAndCutoff) {
    // The arguments are gain and corner. Gain 1 at its corner gives 0.5 − 0.5j; gain 3 at twice
    // its corner gives 3/(1 + 2j).
    expectComplexNear(FilterSingleOrderLPF(1, 1000).getResponseAtFrequency(1000), cd(0.5, -0.5), 1e-15,
                      "at fc");
    expectComplexNear(FilterSingleOrderLPF(3, 100).getResponseAtFrequency(200), 3.0 / cd(1, 2), 1e-15,
                      "2 fc");
    // 1/(2π·1000·1e-6) ≈ 159.15 Hz.
    EXPECT_NEAR(FilterSingleOrderLPF::RC_cutoff(1000, 1e-6), 159.15494309189535, 1e-9);
    struct Case {
        double R, C;
        const char* message;
        const char* location;
    };
    // The resistance check comes first: R = −5 with C = 0 reports the resistance.
    for (const Case& c :
         {Case{0, 1e-6, "Invalid resistance passed to LPF calculation", "sharedtools/Filter:286"},
          Case{-5, 0, "Invalid resistance passed to LPF calculation", "sharedtools/Filter:286"},
          Case{1000, 0, "Invalid capacitance passed to LPF calculation", "sharedtools/Filter:289"}}) {
        try {
            FilterSingleOrderLPF::RC_cutoff(c.R, c.C);
            ADD_FAILURE() << c.message;
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.location, c.location);
            EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        }
    }
}

TEST(DifferentialFilter, PrincipalRootOfTheLegsProduct) {
    auto leg = std::make_shared<FilterSallenKey>(10000, 10000, 1e-8, 1e-8);
    // Equal legs give √(h·h), whose principal root is h when its real part is non-negative and −h
    // otherwise.
    const DifferentialFilter diff(leg, leg);
    // Below f0 the leg's real part is positive, above it negative.
    for (double f : {100.0, 1000.0, 5000.0, 20000.0}) {
        const cd h = leg->getResponseAtFrequency(f);
        expectComplexNear(diff.getResponseAtFrequency(f), h.real() >= 0 ? h : -h, 1e-12, std::to_string(f));
    }
    auto other = std::make_shared<FilterSingleOrderLPF>(1, 300);
    const DifferentialFilter mixed(leg, other);
    const cd prod = leg->getResponseAtFrequency(400) * other->getResponseAtFrequency(400);
    // Unequal legs give the principal square root of the product of the two legs.
    expectComplexNear(mixed.getResponseAtFrequency(400), std::sqrt(prod), 1e-15, "mixed legs");
}

TEST(ExternalFilter, AccessoryTypes) {
    const double R = 2000;
    const ExternalFilter tevro(EXT_FILTER_TEVRO_180_500, R, R);
    // TEVRO 180 with equal 2 kΩ legs matches a first-order low-pass with 56 nF. Its corner is
    // 1/(2π·2000·5.6e-8) ≈ 1421 Hz, the middle test frequency.
    const FilterSingleOrderLPF leg(1.0, 1 / (2 * kPi * R * 5.6e-8));
    for (double f : {10.0, 1421.0, 1e5})
        expectComplexNear(tevro.getResponseAtFrequency(f), leg.getResponseAtFrequency(f), 1e-12, "TEVRO 180");

    const ExternalFilter tevro2(EXT_FILTER_TEVRO_500_1300, 1000, 4000);
    // The 500/1300 type uses 22 nF per leg and takes the square root of the two legs' product.
    const cd a = FilterSingleOrderLPF(1, 1 / (2 * kPi * 1000 * 2.2e-8)).getResponseAtFrequency(3000);
    const cd b = FilterSingleOrderLPF(1, 1 / (2 * kPi * 4000 * 2.2e-8)).getResponseAtFrequency(3000);
    expectComplexNear(tevro2.getResponseAtFrequency(3000), std::sqrt(a * b), 1e-12, "TEVRO 500 unequal legs");

    EXPECT_STREQ(ExternalFilter::filterArray[3].name, "External filter FLQ02-*");
    EXPECT_EQ(ExternalFilter::filterArray[1].type, 1);
    // Type values 0, 4 and −1 are all refused with the same message and location.
    for (int t : {0, 4, -1}) {
        try {
            ExternalFilter bad(static_cast<ExtFilterType>(t), R, R);
            ADD_FAILURE() << t;
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, "Invalid external filter type requested");
            EXPECT_EQ(e.location, "sharedtools/ExternalFilter:47");
        }
    }
    // A zero leg resistance is refused as well.
    EXPECT_THROW(ExternalFilter(EXT_FILTER_TEVRO_180_500, 0, R), VtException);
}

TEST(FLQ02_Filter, LadderResponse) {
    const double Rs = 500, R = 10000, C = 4.7e-10, L = 0.0033;
    // The arguments are the source resistance, then R, C and L for each of the two sections.
    const FLQ02_Filter f(Rs, R, C, L, R, C, L);
    // Near 0 Hz the inductors short the parallel resistors and the capacitors draw no current, so
    // the gain tends to 1.
    expectComplexNear(f.getResponseAtFrequency(1e-3), 1.0, 1e-8, "tends to 1 at low frequency");
    // Independent check: walk the ladder back from the output node (1 V across C2).
    for (double fr : {1000.0, 40000.0, 120000.0}) {
        const cd s(0, 2 * kPi * fr);
        const cd z1 = 1.0 / (1.0 / R + 1.0 / (L * s));
        const cd z2 = z1;
        const cd vOut = 1.0;
        const cd i2 = vOut * C * s;      // current into C2
        const cd vMid = vOut + i2 * z2;  // node across C1
        const cd i1 = i2 + vMid * C * s; // current through Rs + Z1
        const cd vIn = vMid + i1 * (Rs + z1);
        expectComplexNear(f.getResponseAtFrequency(fr), vOut / vIn, 1e-12, "f=" + std::to_string(fr));
    }
    // The FLQ02 accessory with 500 Ω legs is expected to equal the explicit ladder above.
    const ExternalFilter ext(EXT_FILTER_FLQ02, Rs, Rs);
    expectComplexNear(ext.getResponseAtFrequency(40000), f.getResponseAtFrequency(40000), 1e-12,
                      "as accessory");
}

TEST(IIRModeler, RefitsAKnownRationalResponse) {
    struct Model {
        std::vector<double> b, a;
    };
    // Each model is a second-order ratio in s = jx with a0 = 1. It is sampled at x = 0.5·1.3^k
    // below 60 and refitted from magnitude and phase.
    const Model models[] = {
        {{1, 0, 0}, {1, 0.1, 0.01}}, {{2, 0.5, 0}, {1, 0.2, 0.03}}, {{0.3, -0.1, 0.02}, {1, 0.4, 0.05}}};
    for (const Model& m : models) {
        std::vector<double> w, mag, ph;
        for (double x = 0.5; x < 60; x *= 1.3) {
            const cd s(0, x);
            const cd h = (m.b[0] + m.b[1] * s + m.b[2] * s * s) / (m.a[0] + m.a[1] * s + m.a[2] * s * s);
            w.push_back(x);
            mag.push_back(std::abs(h));
            ph.push_back(std::arg(h));
        }
        const IIRModeler fit(w, mag, ph);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(fit.getNumerator()[k], m.b[k], 1e-7) << "b" << k;
            EXPECT_NEAR(fit.getDenominator()[k], m.a[k], 1e-7) << "a" << k;
        }
        const cd s(0, 7.0);
        const cd expected = (m.b[0] + m.b[1] * s + m.b[2] * s * s) / (m.a[0] + m.a[1] * s + m.a[2] * s * s);
        expectComplexNear(fit.getResponseAtFrequency(7.0), expected, 1e-7, "refit at 7");
    }
    // Vectors of unequal length are refused.
    EXPECT_THROW(IIRModeler({1, 2, 3}, {1, 1}, {0, 0, 0}), VtException);
}
