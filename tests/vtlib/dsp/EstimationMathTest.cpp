/*
 * Checks the scalar helpers of EstimationMath and the Hann and Hamming window tables against
 * hand-computed values. The first test runs a table of labelled cases through one tolerance loop,
 * so a failure prints its label. The second builds windows of several lengths and checks their end
 * values, sums and mirror symmetry.
 */
#include "vtlib/dsp/EstimationMath.h"
#include "vtlib/dsp/Hamming.h"
#include "vtlib/dsp/Hann.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(EstimationMath, InterpolationWrappingAndMeans) {
    const double pi = 3.141592653589793;
    struct Case {
        const char* what;
        double got;
        double expected;
    };
    // Worked cases: the line through (1, 10) and (3, 30) gives 20 at x = 2 and is extended past
    // both ends; equal x values return the first y. Angles land in [ref, ref + 360), so -900 from
    // -180 becomes 180, which folds to -180. unwrap(10, 360, 400) adds two turns to reach 730. A
    // negative product makes geomMean return -1.
    const Case cases[] = {
        {"interpol inside", EstimationMath::interpol(1, 3, 10, 30, 2), 20},
        {"interpol beyond", EstimationMath::interpol(1, 3, 10, 30, 5), 50},
        {"interpol below", EstimationMath::interpol(1, 3, 10, 30, -1), -10},
        {"interpol same x", EstimationMath::interpol(1, 1, 5, 9, 3), 5},
        {"deg -30 from 0", EstimationMath::angleUnwarp_deg(-30, 0), 330},
        {"deg 360 from 0", EstimationMath::angleUnwarp_deg(360, 0), 0},
        {"deg 180 from -180", EstimationMath::angleUnwarp_deg(180, -180), -180},
        {"deg -900 from -180", EstimationMath::angleUnwarp_deg(-900, -180), -180},
        {"rad 7 from -pi", EstimationMath::angleUnwarp_rad(7, -pi), 7 - 2 * pi},
        {"unwrap 725", EstimationMath::unwrap(725, 360, -180), 5},
        {"unwrap reference 400", EstimationMath::unwrap(10, 360, 400), 730},
        {"geomMean", EstimationMath::geomMean(4, 9), 6},
        {"geomMean negative", EstimationMath::geomMean(-1, 4), -1},
        {"geomMean zeros", EstimationMath::geomMean(0, 0), 0},
        {"geomMean equal", EstimationMath::geomMean(2, 2), 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expected, 1e-12) << c.what;
}

TEST(Windows, HannAndHammingValuesAndSums) {
    // Both even and odd multiples of four are covered, so the sum formulas are not tied to one
    // parity of N/2.
    for (unsigned N : {4u, 8u, 60u, 68u}) {
        const Hann hann(N);
        ASSERT_EQ(hann.get_values().windowValues.size(), N);
        EXPECT_EQ(hann.windowValues.front(), 0.0);
        EXPECT_NEAR(hann.windowValues.back(), 0.0, 1e-16);
        // Symmetric Hann: sum (N-1)/2, sum of squares 3(N-1)/8 for N >= 4.
        EXPECT_NEAR(hann.getSum(), (N - 1) / 2.0, 1e-12) << N;
        EXPECT_NEAR(hann.getSumOfSquares(), 3.0 * (N - 1) / 8.0, 1e-12) << N;
        for (unsigned i = 0; i < N; ++i)
            EXPECT_NEAR(hann.windowValues[i], hann.windowValues[N - 1 - i], 1e-15);
    }
    Hamming hamming(5);
    EXPECT_NEAR(hamming.windowValues[0], 0.08, 1e-15);
    EXPECT_NEAR(hamming.windowValues[2], 1.0, 1e-15);
    // init resizes an existing window: length 3 gives 0.08, 1, 0.08.
    hamming.init(3);
    EXPECT_EQ(hamming.windowValues.size(), 3u);
    EXPECT_NEAR(hamming.getSum(), 0.08 + 1.0 + 0.08, 1e-15);
}
