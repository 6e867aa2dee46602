/*
 * Tests MTCoherence on cross-power matrices built by mtsynth from a 1-D tensor with Ex = 2 Hy and
 * Ey = -3 Hx plus noise. They cover ordinary, multiple, partial and predicted coherence and the
 * fixed values returned for degenerate inputs. The degenerate inputs are zero power, ratios pushed
 * above 1 by rounding, nearly coherent inputs, repeated channels and a singular reference.
 */
#include "MtSynth.h"

#include "vtlib/engine/MTCoherence.h"

#include <gtest/gtest.h>

namespace {
using cd = std::complex<double>;

// Ex = 2 Hy + noise, Ey = -3 Hx + noise: signal-to-noise power ratio 4 / noise^2 and
// 9 / noise^2 with unit magnetic powers.
MatrixMT noisyOneD(double noise, int windows) {
    return mtsynth::crossPower({cd(0), cd(2), cd(-3), cd(0)}, 0, 0, windows, 21, noise);
}
} // namespace

TEST(MTCoherence, NoiseFreeFieldsAreFullyCoherent) {
    const MatrixMT S = noisyOneD(0.0, 100);
    EXPECT_NEAR(MTCoherence::coherenceFromXPow(S, Hy, Ex), 1.0, 1e-12);
    EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hy, Hx, Ex), 1.0, 1e-12);
    EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hx, Hy, Ey), 1.0, 1e-12);
    EXPECT_NEAR(MTCoherence::partialCoherence(S, Hy, Hx, Ex), 1.0, 1e-9);
}

TEST(MTCoherence, CoherenceFollowsTheSignalToNoiseRatio) {
    // gamma^2 = P_signal / (P_signal + P_noise); noise of 1 on both parts has power 2.
    const MatrixMT S = noisyOneD(1.0, 200000);
    // Each complex Hy has unit-variance real and imaginary parts, so its power is 2 and the signal
    // 2 Hy has power 8; the noise power is 2, giving 8 / (8 + 2). Ey gives 9 * 2 = 18 against 2,
    // hence 18 / 20.
    EXPECT_NEAR(MTCoherence::coherenceFromXPow(S, Hy, Ex), 8.0 / 10.0, 0.01);
    EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hy, Hx, Ex), 8.0 / 10.0, 0.01);
    EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hx, Hy, Ey), 18.0 / 20.0, 0.01);
}

TEST(MTCoherence, DegenerateInputsFollowTheirRules) {
    const MatrixMT S = noisyOneD(0.5, 50);
    // The same channel on both sides counts as fully coherent.
    EXPECT_EQ(MTCoherence::coherenceFromXPow(S, 3, 3), 1.0);
    MatrixMT noHx = S;
    noHx.row(Hx).setZero(), noHx.col(Hx).setZero();
    // A channel with zero power gives 0 rather than a division by zero.
    EXPECT_EQ(MTCoherence::coherenceFromXPow(noHx, Hx, Ex), 0.0);
    EXPECT_EQ(MTCoherence::multipleCoherence(noHx, Hy, Hx, Ex), 0.0);

    // Exact multiples, with rounding that pushes the ratio above 1.
    MatrixMT twin = MatrixMT::Zero();
    twin(Hx, Hx) = 1.0, twin(Hy, Hy) = 4.0;
    twin(Hx, Hy) = 2.0000001, twin(Hy, Hx) = 2.0000001;
    // |2.0000001|^2 / (1 * 4) is slightly above 1, and the result is expected clamped to exactly
    // 1.
    EXPECT_EQ(MTCoherence::coherenceFromXPow(twin, Hx, Hy), 1.0);
    // With Hx fully coherent with Hy, nothing is left of Hy once Hx is removed.
    twin(Ex, Ex) = 1.0, twin(Ex, Hy) = twin(Hy, Ex) = 1.0;
    EXPECT_EQ(MTCoherence::partialCoherence(twin, Hy, Hx, Ex), 0.0);

    // Nearly coherent inputs: the mean of the two ordinary coherences.
    MatrixMT near = S;
    // The Hx-Hy cross power is set to just under the full sqrt(Pxx * Pyy), so the two inputs are
    // nearly collinear.
    near(Hx, Hy) = std::sqrt(S(Hx, Hx).real() * S(Hy, Hy).real() * 0.99999999995);
    near(Hy, Hx) = std::conj(near(Hx, Hy));
    const double mean =
        0.5 * (MTCoherence::coherenceFromXPow(near, Hy, Ex) + MTCoherence::coherenceFromXPow(near, Hx, Ex));
    EXPECT_EQ(MTCoherence::multipleCoherence(near, Hy, Hx, Ex), mean);
    // Passing the same input twice reduces multiple coherence to the ordinary coherence.
    EXPECT_EQ(MTCoherence::multipleCoherence(S, Hx, Hx, Ex), MTCoherence::coherenceFromXPow(S, Hx, Ex));

    // For these inputs the expected value is the product of the two arguments, and a zero argument
    // gives 0.
    EXPECT_EQ(MTCoherence::coherenceFromSignal(2.0, 3.0), 6.0);
    EXPECT_EQ(MTCoherence::coherenceFromSignal(0.0, 3.0), 0.0);
}

TEST(MTCoherence, PredictedCoherenceRefusesOtherComponentsAndSingularMatrices) {
    const MatrixMT S = noisyOneD(0.5, 50);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MTCoherence::predictedElectricCoh(S, Hz), 0.0);
    EXPECT_EQ(MTCoherence::predictedMagneticCoh(S, Ex), 0.0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The refusals are reported on stdout under the method names as the code spells them.
    EXPECT_NE(printed.find("predictedEelectricCoh"), std::string::npos);
    EXPECT_NE(printed.find("predictedMagneticCoh"), std::string::npos);

    MatrixMT noRef = S;
    noRef.row(Rx).setZero(), noRef.col(Rx).setZero(), noRef.row(Ry).setZero(), noRef.col(Ry).setZero();
    testing::internal::CaptureStdout();
    // With Rx and Ry zeroed the reference matrix is singular: the call returns 0 and prints, and
    // the output is captured only to keep it out of the log.
    EXPECT_EQ(MTCoherence::predictedElectricCoh(noRef, Ex), 0.0);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(MTCoherence::predictedElectricCoh(S, Ex), 0.0);
}
