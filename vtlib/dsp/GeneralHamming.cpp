/*
 * Fills the window and its sum and sum of squares in one pass; init rebuilds it in place.
 */
#include "vtlib/dsp/GeneralHamming.h"

#include <cmath>

GeneralHamming::GeneralHamming(unsigned int N, double alpha) {
    init(N, alpha);
}

void GeneralHamming::init(unsigned int N, double alpha) {
    windowValues.clear();
    windowValues.reserve(N);
    windowSum = 0;
    windowSumOfSquares = 0;
    for (unsigned int i = 0; i < N; ++i) {
        // N = 5 with alpha = 0.5 gives 0, 0.5, 1, 0.5, 0.
        const double w = alpha - (1.0 - alpha) * std::cos(2.0 * 3.141592653589793 * i / (N - 1));
        windowValues.push_back(w);
        windowSum += w;
        windowSumOfSquares += w * w;
    }
}
