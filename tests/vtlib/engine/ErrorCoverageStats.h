#pragma once

// How well reported errors of MT estimates describe their real scatter over K runs that differ
// only in their noise: the share of estimates within one and two errors of the ensemble's
// centre, and the mean error over the rms scatter. Shared by the engine's and the sites' tests.

#include "vtlib/engine/MTShared.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace errorcoverage {

struct Estimate {
    double value = 0, error = 0, independent = 0;
};

// Per frequency, per quantity (|Zxy|, |Zyx|, phase xy, phase yx), one estimate per run.
using Ensemble = std::map<double, std::array<std::vector<Estimate>, 4>>;

inline void collect(Ensemble& into, double f, const MTOutParams& p, double independent) {
    const TensorResults& t = p.tensor;
    const std::array<Estimate, 4> e = {
        Estimate{std::abs(t.zxy), impedanceModulusError(t.varZxy), independent},
        Estimate{std::abs(t.zyx), impedanceModulusError(t.varZyx), independent},
        Estimate{t.phsXY, std::sqrt(t.varPhsXY), independent},
        Estimate{std::arg(-t.zyx), std::sqrt(t.varPhsYX), independent}};
    for (int q = 0; q < 4; ++q)
        into[f][size_t(q)].push_back(e[size_t(q)]);
}

struct Coverage {
    double within1 = 0, within2 = 0, ratio = 0;
    int count = 0;
};

// Deviations from the ensemble mean, scaled by sqrt(K / (K - 1)) so that they scatter like
// deviations from the truth; the ratio is the geometric mean over frequencies and quantities
// of mean reported error over rms deviation.
inline Coverage coverage(const Ensemble& ensemble, double minIndependent, double maxIndependent) {
    Coverage c;
    double logRatio = 0;
    int cells = 0, in1 = 0, in2 = 0;
    for (const auto& fq : ensemble) {
        for (const std::vector<Estimate>& runs : fq.second) {
            bool usable = !runs.empty();
            for (const Estimate& e : runs)
                usable = usable && e.independent >= minIndependent && e.independent < maxIndependent;
            if (!usable)
                continue;
            const double K = double(runs.size());
            double mean = 0, meanError = 0, sq = 0;
            for (const Estimate& e : runs)
                mean += e.value / K;
            for (const Estimate& e : runs) {
                const double d = (e.value - mean) * std::sqrt(K / (K - 1));
                sq += d * d / K;
                meanError += e.error / K;
                in1 += std::abs(d) <= e.error;
                in2 += std::abs(d) <= 2 * e.error;
                ++c.count;
            }
            logRatio += std::log(meanError / std::sqrt(sq));
            ++cells;
        }
    }
    if (c.count == 0)
        return c;
    c.within1 = double(in1) / c.count;
    c.within2 = double(in2) / c.count;
    c.ratio = std::exp(logRatio / cells);
    return c;
}

inline void expectHonest(const Coverage& c, const std::string& what) {
    std::cout << what << ": " << c.count << " estimates, " << 100 * c.within1 << " % within one error, "
              << 100 * c.within2 << " % within two, error / scatter " << c.ratio << std::endl;
    ASSERT_GT(c.count, 100) << what;
    EXPECT_GE(c.within1, 0.60) << what;
    EXPECT_LE(c.within1, 0.76) << what;
    EXPECT_GE(c.within2, 0.90) << what;
    EXPECT_LE(c.within2, 0.98) << what;
    EXPECT_GE(c.ratio, 0.8) << what;
    EXPECT_LE(c.ratio, 1.25) << what;
}

} // namespace errorcoverage
