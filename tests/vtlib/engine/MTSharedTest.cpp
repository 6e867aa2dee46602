#include "MtSynth.h"

#include "vtlib/base/VtException.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>

namespace {
constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;
using Tensor = std::array<cd, 4>; // xx, xy, yx, yy

// The tensor seen in axes turned by theta from x towards y: R Z R^T.
Tensor rotated(const Tensor& z, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    const cd xx = z[0], xy = z[1], yx = z[2], yy = z[3];
    return {c * c * xx + c * s * (xy + yx) + s * s * yy, c * c * xy - s * s * yx + c * s * (yy - xx),
            c * c * yx - s * s * xy + c * s * (yy - xx), s * s * xx - c * s * (xy + yx) + c * c * yy};
}

MTOutParams withTensor(const Tensor& z) {
    MTOutParams p;
    p.tensor.zxx = z[0], p.tensor.zxy = z[1], p.tensor.zyx = z[2], p.tensor.zyy = z[3];
    return p;
}

double diagonalPower(const Tensor& z) {
    return std::norm(z[0]) + std::norm(z[3]);
}

Tensor tensorOf(const MTOutParams& p) {
    return {p.tensor.zxx, p.tensor.zxy, p.tensor.zyx, p.tensor.zyy};
}

std::array<double, 4> variancesOf(const MTOutParams& p) {
    return {p.tensor.varZxx, p.tensor.varZxy, p.tensor.varZyx, p.tensor.varZyy};
}

const char* const kElement[4] = {"xx", "xy", "yx", "yy"};
enum { EX, EY, HX, HY, HZ, RX, RY };

// Angle difference folded into (-period/2, period/2].
double folded(double a, double period) {
    return a - period * std::round(a / period);
}
} // namespace

TEST(MTShared, RecoversTensorTipperAndDerivedValuesOfNoiseFreeFields) {
    const Tensor z{cd(1, 0.5), cd(10, 10), cd(-8, -6), cd(-0.5, 0.2)};
    const cd tzx(0.3, 0.1), tzy(-0.2, 0.05);
    const MatrixMT S = mtsynth::crossPower(z, tzx, tzy, 200, 7);
    const double f = 2.0;
    MTOutParams out;
    ComputeMtParamsFromXpower(f, PROC_CHAN_LOCAL, S, 200, MT_ROTATION_NONE, 0.0, out);
    const TensorResults& t = out.tensor;
    const cd got[4] = {t.zxx, t.zxy, t.zyx, t.zyy};
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::abs(got[i] - z[i]), 1e-9 * std::abs(z[i])) << "element " << i;
    EXPECT_NEAR(t.rhoXY, 0.2 / f * std::norm(z[1]), 1e-9 * t.rhoXY);
    EXPECT_NEAR(t.rhoYX, 0.2 / f * std::norm(z[2]), 1e-9 * t.rhoYX);
    EXPECT_NEAR(t.phsXY, kPi / 4, 1e-9);
    EXPECT_NEAR(t.phsYX, std::arg(z[2]), 1e-9);
    // Nothing is left unexplained: a vanishing variance, or none at all.
    EXPECT_TRUE(std::isnan(t.varZxy) || t.varZxy < 1e-12) << t.varZxy;
    EXPECT_LT(std::abs(out.tipper.tzx - tzx), 1e-9);
    EXPECT_LT(std::abs(out.tipper.tzy - tzy), 1e-9);
    EXPECT_NEAR(out.tipper.magnitude, std::sqrt(std::norm(tzx) + std::norm(tzy)), 1e-9);
    EXPECT_NEAR(out.zSkew, std::abs(z[0] + z[3]) / std::abs(z[1] - z[2]), 1e-9);
    EXPECT_EQ(out.rotationAngle, 0.0);
    EXPECT_TRUE(std::isnan(out.tensor.yxx.real())) << "only ComputeAdmittance writes the admittance";

    // The admittance is the inverse tensor.
    ComputeAdmittance(S, out);
    const cd det = z[0] * z[3] - z[1] * z[2];
    EXPECT_LT(std::abs(out.tensor.yxx - z[3] / det), 1e-9);
    EXPECT_LT(std::abs(out.tensor.yxy + z[1] / det), 1e-9);
    EXPECT_LT(std::abs(out.tensor.yyx + z[2] / det), 1e-9);
    EXPECT_LT(std::abs(out.tensor.yyy - z[0] / det), 1e-9);
}

TEST(MTShared, VariancesMatchTheScatterOfIndependentEstimates) {
    // The complex impedance, its modulus, its phase and the resistivity, from few windows (where
    // the two fitted unknowns eat a third of the residual) and from many.
    const Tensor z{cd(0, 0), cd(10, 10), cd(-8, -6), cd(0, 0)};
    const double f = 0.5;
    for (int windows : {6, 40}) {
        SCOPED_TRACE(windows);
        const int trials = 3000;
        std::vector<MTOutParams> runs(trials);
        for (int k = 0; k < trials; ++k)
            ComputeMtParamsFromXpower(f, PROC_CHAN_NONE, mtsynth::crossPower(z, 0, 0, windows, 100 + k, 3.0),
                                      windows, MT_ROTATION_NONE, 0, runs[size_t(k)]);
        // Observed variance of a quantity around the truth, and the mean reported one.
        auto check = [&](const char* what, double truth, auto value, auto variance) {
            double observed = 0, reported = 0;
            for (const MTOutParams& p : runs) {
                observed += std::pow(value(p) - truth, 2) / trials;
                reported += variance(p) / trials;
            }
            EXPECT_NEAR(reported / observed, 1.0, 0.12) << what << ": reported " << reported << ", observed " << observed;
        };
        double complexScatter = 0, complexReported = 0;
        for (const MTOutParams& p : runs) {
            complexScatter += std::norm(p.tensor.zxy - z[1]) / trials;
            complexReported += p.tensor.varZxy / trials;
        }
        EXPECT_NEAR(complexReported / complexScatter, 1.0, 0.12) << "complex Z";
        check("|Z|", std::abs(z[1]), [](const MTOutParams& p) { return std::abs(p.tensor.zxy); },
              [](const MTOutParams& p) { return std::pow(impedanceModulusError(p.tensor.varZxy), 2); });
        check("phase", std::arg(z[1]), [](const MTOutParams& p) { return p.tensor.phsXY; },
              [](const MTOutParams& p) { return p.tensor.varPhsXY; });
        check("rho", 0.2 / f * std::norm(z[1]), [](const MTOutParams& p) { return p.tensor.rhoXY; },
              [](const MTOutParams& p) { return p.tensor.varRhoXY; });
    }
}

TEST(MTShared, NoErrorFromTwoOrFewerIndependentEstimates) {
    const MatrixMT S = mtsynth::crossPower({cd(0), cd(3, 1), cd(-3, -1), cd(0)}, 0, 0, 30, 2, 0.5);
    for (double n : {0.0, 1.0, 2.0, 2.5}) {
        SCOPED_TRACE(n);
        MTOutParams out;
        testing::internal::CaptureStdout();
        ComputeMtParamsFromXpower(1.0, PROC_CHAN_NONE, S, n, MT_ROTATION_NONE, 0, out);
        testing::internal::GetCapturedStdout();
        const TensorResults& t = out.tensor;
        EXPECT_NEAR(t.zxy.real(), 3.0, 0.5) << "the impedance is still estimated";
        const bool missing = std::isnan(t.varZxy) && std::isnan(t.varZyx) && std::isnan(t.varRhoXY) &&
                             std::isnan(t.varPhsYX) && std::isnan(out.varRhoXX) && std::isnan(out.varPhsYY);
        EXPECT_EQ(missing, n <= 2.0);
        if (n > 2.0) {
            EXPECT_GT(t.varZxy, 0.0);
        }
    }
}

TEST(MTShared, StrikeOfARotatedTwoDimensionalTensorIsTheRotation) {
    const Tensor twoD{cd(0, 0), cd(10, 10), cd(-5, -5), cd(0, 0)};
    for (double alphaDeg : {10.0, 20.0, 30.0, -30.0, 40.0, -44.0}) {
        SCOPED_TRACE(alphaDeg);
        const double alpha = alphaDeg * kPi / 180;
        // Measured in axes turned by -alpha from the strike.
        const Tensor measured = rotated(twoD, -alpha);
        MTOutParams p = withTensor(measured);
        const double strike = ComputeZStrikeAngle(p);
        EXPECT_NEAR(folded(strike - alpha, kPi / 2), 0.0, 1e-9);

        // Rotating the measured tensor by its strike clears the diagonal.
        const MatrixMT S = mtsynth::crossPower(measured, 0, 0, 50, 3);
        MTOutParams r;
        ComputeImpedance(S, MT_ROTATION_STRIKE, 0.0, r);
        EXPECT_DOUBLE_EQ(r.rotationAngle, r.zStrike);
        EXPECT_LT(std::abs(r.tensor.zxx) + std::abs(r.tensor.zyy), 1e-9 * std::abs(r.tensor.zxy));
        EXPECT_NEAR(std::abs(r.tensor.zxy), std::abs(twoD[1]), 1e-9 * std::abs(twoD[1]));
    }
}

TEST(MTShared, StrikeLeavesTheLeastPowerOnTheDiagonalOfAnyTensor) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> g(0, 1);
    auto c = [&](double s) { return cd(s * g(rng), s * g(rng)); };
    for (int k = 0; k < 200; ++k) {
        const Tensor z{c(0.5), c(5), c(5), c(0.5)};
        MTOutParams p = withTensor(z);
        const double strike = ComputeZStrikeAngle(p);
        ASSERT_LE(std::abs(strike), kPi / 2 + 1e-12);
        double best = 1e300;
        for (int d = -450; d < 450; ++d)
            best = std::min(best, diagonalPower(rotated(z, d * kPi / 1800)));
        EXPECT_LE(diagonalPower(rotated(z, strike)), best * (1 + 1e-6)) << "tensor " << k;
    }
}

TEST(MTShared, RotationIsAppliedOnlyWhenAskedAndAboveAThousandthOfARadian) {
    const Tensor twoD{cd(0, 0), cd(10, 10), cd(-5, -5), cd(0, 0)};
    const MatrixMT S = mtsynth::crossPower(twoD, 0, 0, 50, 5);
    struct Case {
        int rotation;
        double degrees;
        double storedAngle;
        bool rotates;
    } cases[] = {
        {MT_ROTATION_ANGLE, 30.0, kPi / 6, true},
        {MT_ROTATION_ANGLE, 0.0005 * 180 / kPi, 0.0005, false},
        {MT_ROTATION_NONE, 30.0, 0.0, false},
        {2, 30.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        MTOutParams out;
        ComputeImpedance(S, static_cast<MtRotation>(c.rotation), c.degrees, out);
        EXPECT_NEAR(out.rotationAngle, c.storedAngle, 1e-12);
        EXPECT_NEAR(out.zSkew, 0.0, 1e-9);
        const Tensor expected = c.rotates ? rotated(twoD, c.storedAngle) : twoD;
        EXPECT_LT(std::abs(out.tensor.zxx - expected[0]) + std::abs(out.tensor.zxy - expected[1]) +
                      std::abs(out.tensor.zyx - expected[2]) + std::abs(out.tensor.zyy - expected[3]),
                  1e-9);
    }

    // A 1-D tensor looks the same in every direction.
    MTOutParams oneD;
    ComputeImpedance(mtsynth::crossPower({cd(0), cd(3, 3), cd(-3, -3), cd(0)}, 0, 0, 50, 6),
                     MT_ROTATION_ANGLE, 30.0, oneD);
    EXPECT_NEAR(std::abs(oneD.tensor.zxy), std::abs(cd(3, 3)), 1e-9);
    EXPECT_NEAR(std::abs(oneD.tensor.zxx), 0.0, 1e-9);
}

TEST(MTShared, DegenerateMatricesGiveArithmeticResultsSilently) {
    // No remote reference: zero impedance, no variances, infinite skew.
    MatrixMT S = mtsynth::crossPower({cd(0), cd(3, 1), cd(-3, -1), cd(0)}, 0, 0, 30, 2);
    MatrixMT noRef = S;
    noRef.row(5).setZero(), noRef.row(6).setZero(), noRef.col(5).setZero(), noRef.col(6).setZero();
    testing::internal::CaptureStdout();
    MTOutParams out;
    ComputeMtParamsFromXpower(1.0, PROC_CHAN_LOCAL, noRef, 30, MT_ROTATION_NONE, 0, out);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Each frequency of each poll meets the same matrix: the run says it once, not this.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(out.tensor.zxy, cd(0));
    EXPECT_EQ(out.tensor.rhoXY, 0.0);
    EXPECT_TRUE(std::isnan(out.tensor.varZxy)) << "a zero variance is no error: it is missing";
    EXPECT_TRUE(std::isinf(out.zSkew));

    // No estimate count: no variances, but the impedance.
    MTOutParams none;
    testing::internal::CaptureStdout();
    ComputeMtParamsFromXpower(1.0, PROC_CHAN_NONE, S, 0, MT_ROTATION_NONE, 0, none);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isnan(none.tensor.varZxy));
    EXPECT_NEAR(none.tensor.zxy.real(), 3.0, 1e-9);
    EXPECT_TRUE(std::isnan(none.tipper.magnitude)) << "reference 3 computes no tipper";

    try {
        ComputeTipper(S, 0.0, none, static_cast<ProcChanType>(7));
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_PARAMETER);
        EXPECT_EQ(e.location, "fdlib/MTShared:311");
    }
}

TEST(MTShared, TipperStrikeOfExactlyZeroIsStoredAsATinyValue) {
    MatrixMT S = MatrixMT::Zero();
    S(2, 2) = S(3, 3) = 1.0;
    S(4, 3) = -1.0, S(3, 4) = -1.0; // Hz = -Hy
    MTOutParams out;
    ComputeTipper(S, 0.0, out, PROC_CHAN_LOCAL);
    EXPECT_EQ(out.tipper.tzy, cd(-1.0));
    EXPECT_EQ(out.tipper.strike, 1e-12);
}

TEST(MTShared, LabelsConvertBothWays) {
    const char* labels[] = {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry", "REx", "REy"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(MTLabelToString(static_cast<ProcessingComponents>(i)), labels[i]);
        EXPECT_EQ(MTStringToLabel(labels[i]), i);
    }
    EXPECT_EQ(MTLabelToString(static_cast<ProcessingComponents>(9)), "Unknown");
    testing::internal::CaptureStdout();
    EXPECT_EQ(MTStringToLabel("ex"), Ex);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("invalid ProcessingComponents string"),
              std::string::npos);
}

TEST(MTShared, CrossPowerRecordsKeepTheirFileLayoutAndRoundTrip) {
    EXPECT_EQ(sizeof(CrossPowerCompact_t), 396u);
    EXPECT_EQ(sizeof(CrossPowerOut_t), 426u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, frequency), 2u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, time), 10u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, weight), 18u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, crossPower), 26u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, enabled), 422u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, numEstimates), 423u);

    const MatrixMT S =
        mtsynth::crossPower({cd(1, 2), cd(3, -1), cd(-2, 5), cd(0.5, 0)}, cd(0.2, 0.1), 0, 9, 4);
    CrossPowerOut_t record;
    record.crossPower = CrossPowerCompact_t(S);
    record.weight = 0.5;
    record.enabled = 0;
    std::vector<MatrixMT> m;
    std::vector<double> w;
    std::vector<unsigned char> e;
    MTEditing::unpackCrosspower(record, &m, &w, &e);
    ASSERT_EQ(m.size(), 1u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(m[0](i, i).imag(), 0.0);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(m[0](i, j), i == j ? cd(S(i, i).real(), 0) : S(i, j)) << i << "," << j;
    }
    EXPECT_EQ(w[0], 0.5);
    EXPECT_EQ(e[0], 0);
}

TEST(MTShared, ComparisonsUseTheirTolerances) {
    TensorResults a;
    a.zxx = a.zxy = a.zyx = a.zyy = cd(1, 1);
    a.rhoXY = a.rhoYX = a.rhoXX = a.rhoYY = 100;
    a.varZxx = a.varZxy = a.varZyx = a.varZyy = a.varRhoXY = a.varRhoYX = 1;
    a.phsXY = 3.13, a.phsYX = 0.5, a.phsXX = a.phsYY = 0, a.varPhsXY = a.varPhsYX = 0;
    TensorResults b = a;
    b.phsXY = -3.13;                // 0.023 rad apart across the branch cut
    b.phsYX = 0.5 + 2 * kPi + 0.01; // a whole turn more
    b.rhoXY = 102;                  // within 1.5 % of the sum
    EXPECT_TRUE(a == b);
    b.rhoXY = 105;
    EXPECT_FALSE(a == b);
    b = a;
    b.phsYX = 0.5 + 0.05;
    EXPECT_FALSE(a == b);

    CrossPowerAvgOut x, y;
    x.matrix = mtsynth::crossPower({cd(0), cd(1), cd(-1), cd(0)}, 0, 0, 5, 1);
    x.frequency = y.frequency = 4.0;
    y.matrix = x.matrix * 1.0005;
    EXPECT_TRUE(x == y);
    y.matrix = x.matrix * 1.002;
    EXPECT_FALSE(x == y);
    y.matrix = x.matrix;
    y.frequency = 4.0000001;
    EXPECT_FALSE(x == y);
}

// Mean cross powers of N windows in which Hx and Hy are uncorrelated with power P each, the remote
// pair records them without noise, and Ex, Ey carry uncorrelated noise of powers nx, ny that H
// does not explain. In axes turned by theta the noise on Ex' is c^2 nx + s^2 ny and on Ey'
// s^2 nx + c^2 ny, H stays isotropic, and the least-squares error of each element of row i is
// that noise power, unbiased for the two unknowns of the row, over N P: n_i / ((N - 2) P).
TEST(MTShared, EachRotatedElementCarriesTheNoiseOfItsRowInTheRotatedFrame) {
    // A 2-D earth, strike along x.
    const Tensor z{0.0, cd(6, 5), cd(-2, -1.5), 0.0};
    const double P = 2.0, nx = 0.3, ny = 0.02, N = 64;
    Eigen::Matrix<cd, 7, 2> M = Eigen::Matrix<cd, 7, 2>::Zero();
    M(EX, 0) = z[0], M(EX, 1) = z[1], M(EY, 0) = z[2], M(EY, 1) = z[3];
    M(HX, 0) = M(RX, 0) = 1.0;
    M(HY, 1) = M(RY, 1) = 1.0;
    MatrixMT S = P * M * M.adjoint();
    S(EX, EX) += nx;
    S(EY, EY) += ny;

    // The same earth seen along axes turned by -30 degrees: its strike is at 30 degrees.
    const double strike = 30.0 * kPi / 180.0;
    const Tensor turned = rotated(z, -strike);
    Eigen::Matrix<cd, 7, 2> Mt = Eigen::Matrix<cd, 7, 2>::Zero();
    Mt(EX, 0) = turned[0], Mt(EX, 1) = turned[1], Mt(EY, 0) = turned[2], Mt(EY, 1) = turned[3];
    Mt(HX, 0) = Mt(RX, 0) = 1.0;
    Mt(HY, 1) = Mt(RY, 1) = 1.0;
    MatrixMT St = P * Mt * Mt.adjoint();
    St(EX, EX) += nx;
    St(EY, EY) += ny;

    const struct {
        const char* name;
        const MatrixMT& S;
        const Tensor& z;
        MtRotation rotation;
        double degrees;
        double theta; // the frame the errors belong to
    } cases[] = {
        {"unrotated", S, z, MT_ROTATION_ANGLE, 0, 0},
        {"10 degrees", S, z, MT_ROTATION_ANGLE, 10, 10 * kPi / 180},
        {"30 degrees", S, z, MT_ROTATION_ANGLE, 30, 30 * kPi / 180},
        {"45 degrees", S, z, MT_ROTATION_ANGLE, 45, 45 * kPi / 180},
        {"-45 degrees", S, z, MT_ROTATION_ANGLE, -45, -45 * kPi / 180},
        {"to strike", St, turned, MT_ROTATION_STRIKE, 0, strike},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MTOutParams out;
        ComputeMtParamsFromXpower(1.0, PROC_CHAN_NONE, c.S, N, c.rotation, c.degrees, out);
        ASSERT_NEAR(out.rotationAngle, c.theta, 1e-9);
        const Tensor expected = rotated(c.z, c.theta), got = tensorOf(out);
        const double cs = std::cos(c.theta), sn = std::sin(c.theta);
        const double rowX = (cs * cs * nx + sn * sn * ny) / ((N - 2) * P);
        const double rowY = (sn * sn * nx + cs * cs * ny) / ((N - 2) * P);
        const std::array<double, 4> variance = {rowX, rowX, rowY, rowY}, reported = variancesOf(out);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(std::abs(got[size_t(i)] - expected[size_t(i)]), 1e-9) << kElement[i];
            EXPECT_NEAR(reported[size_t(i)], variance[size_t(i)], 1e-9 * variance[size_t(i)]) << kElement[i];
        }
        // The phase of a complex estimate scatters by its error over twice its squared modulus.
        EXPECT_NEAR(out.tensor.varPhsXY, rowX / (2 * std::norm(expected[1])), 1e-9 * out.tensor.varPhsXY);
        EXPECT_NEAR(out.tensor.varPhsYX, rowY / (2 * std::norm(expected[2])), 1e-9 * out.tensor.varPhsYX);
    }
}

// Over many noise realisations of a 2-D earth whose magnetic fields are correlated and unequal and
// whose remote reference is noisy, the reported error of every rotated element matches the real
// scatter of that element as well as the unrotated one does.
TEST(MTShared, ReportedErrorsOfRotatedElementsMatchTheirScatter) {
    const Tensor z{0.0, cd(10, 10), cd(-3, -3), 0.0};
    const int windows = 64, runs = 1500;
    std::mt19937_64 rng(20261216);
    std::normal_distribution<double> g(0.0, 1.0);
    auto cg = [&] { return cd(g(rng), g(rng)); };

    const double angles[] = {0, 10, 30, 45};
    // Per angle and element: sum and squared sum of the estimates, sum of the reported variances.
    std::array<std::array<cd, 4>, 4> sum{};
    std::array<std::array<double, 4>, 4> sumSq{}, reported{};
    for (int run = 0; run < runs; ++run) {
        MatrixMT S = MatrixMT::Zero();
        Eigen::Matrix<cd, 7, 1> X;
        for (int w = 0; w < windows; ++w) {
            const cd hx = 1.5 * cg(), hy = 0.6 * hx + 0.8 * cg();
            const cd ex = z[0] * hx + z[1] * hy + 2.0 * cg(), ey = z[2] * hx + z[3] * hy + 0.7 * cg();
            X << ex, ey, hx, hy, 0.0, hx + 0.3 * cg(), hy + 0.3 * cg();
            S += X * X.adjoint();
        }
        S /= double(windows);
        for (size_t a = 0; a < 4; ++a) {
            MTOutParams out;
            ComputeMtParamsFromXpower(1.0, PROC_CHAN_NONE, S, windows, MT_ROTATION_ANGLE, angles[a], out);
            const Tensor est = tensorOf(out);
            const std::array<double, 4> var = variancesOf(out);
            for (size_t i = 0; i < 4; ++i) {
                sum[a][i] += est[i];
                sumSq[a][i] += std::norm(est[i]);
                reported[a][i] += var[i];
            }
        }
    }
    for (size_t a = 0; a < 4; ++a)
        for (size_t i = 0; i < 4; ++i) {
            const cd mean = sum[a][i] / double(runs);
            const double scatter = (sumSq[a][i] / runs - std::norm(mean)) * runs / (runs - 1.0);
            const double ratio = std::sqrt(reported[a][i] / runs / scatter);
            // The ratio's own spread over 1500 runs is about 2 %.
            EXPECT_NEAR(ratio, 1.0, 0.1) << kElement[i] << " at " << angles[a] << " degrees";
        }
}
