#include "ErrorCoverageStats.h"
#include "MtSynth.h"

#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/KVRZNL6Processing.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Do the standard errors the engine reports describe the real scatter of its estimates? K
// recordings of one layered earth differ only in their noise: independent noise of half the
// electric field on Ex and Ey, the remote pair clean. Over the K runs each estimate of |Z| and
// of the phase should lie within one reported error of the ensemble's centre about 68 % of
// the time and within two about 95 %, and the errors should be as large as the scatter.

namespace {
using namespace errorcoverage;

constexpr double kPi = 3.14159265358979323846;

const mtsynth::Impedance kTwoLayer = [](double f) { return mtsynth::twoLayer(f, 100.0, 10.0, 1000.0); };

// One hour of the continuous 30 Hz level: half-overlapping windows down to 1 Hz, windows
// overlapping by 85 % below.
uint32_t scheme() {
    return orvtest::makeScheme(13, 0, 0, 0, false, true);
}

// An error is a positive number or missing; zero never is one.
void expectNoZeroError(const MTOutParams& p, double f, const std::string& what) {
    const TensorResults& t = p.tensor;
    for (double v : {t.varZxx, t.varZxy, t.varZyx, t.varZyy, t.varRhoXY, t.varRhoYX, t.varPhsXY, t.varPhsYX,
                     p.varRhoXX, p.varRhoYY, p.varPhsXX, p.varPhsYY})
        EXPECT_TRUE(std::isnan(v) || v > 0.0) << what << " at " << f << " Hz: " << v;
}

class ErrorCoverage : public testing::Test {
protected:
    static constexpr int kRuns = 24;

    static void SetUpTestSuite() {
        uint64_t seed = 20240601;
        if (const char* s = std::getenv("ORV_TEST_SEED"))
            seed = std::strtoull(s, nullptr, 10);
        std::cout << "seed " << seed << std::endl;
        const std::map<double, double> inflations = MTK712DecimatedProcessing::schemeOverlapInflations(scheme(), 0);
        for (int k = 0; k < kRuns; ++k) {
            orvtest::TempDir dir("mterr");
            mtsynth::Recording r(dir.path());
            mtsynth::Options o;
            o.seed = seed + uint64_t(k);
            o.noiseOnE = 0.5;
            mtsynth::writeDecimated(r, scheme(), 3601, mtsynth::oneDimensional(kTwoLayer), o);
            std::map<ProcessingComponents, ChanParams> channels;
            for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Rx, Ry})
                channels[c] = mtsynth::chanParams(r, c);
            MTK712DecimatedProcessing d(r.rec.start + 1, r.rec.start + 3601, MTProcessingParams(),
                                        new SystemResponse(channels, PROCESS_WHITE_NOISE, true), scheme());
            for (auto& c : channels)
                d.setupChannel(c.first, c.second);
            d.process();
            const std::map<double, CrossPowerAvgOut>& averages = d.getProcOutput();
            if (k == 0)
                engineInflations = d.overlapInflations();

            // The final results of the stored records, nothing masked, as a result file holds them.
            MTResultFileHandler finals;
            finals.overlapInflations = inflations;
            for (const auto& entry : d.crossPowerSegments) {
                const std::vector<bool> all(entry.second.size(), true);
                finals.results[entry.first] =
                    MTEditing::GetMaskedFinalMatrix(entry.first, entry.second, all, 0.0, MT_ROTATION_NONE, true);
            }
            const std::map<double, MTOutParams> finalResults = finals.getMTResults();

            for (const auto& entry : d.getMtOutputs()) {
                const double f = entry.first;
                const double n = independentEstimates(double(averages.at(f).numEstimates),
                                                      overlapInflationAt(inflations, f));
                collect(live, f, entry.second, n);
                collect(stored, f, finalResults.at(f), n);
                expectNoZeroError(entry.second, f, "live");
                expectNoZeroError(finalResults.at(f), f, "final");
            }
            if (k == 0)
                firstRun = d.crossPowerSegments;
        }
    }
    static void TearDownTestSuite() {
        live.clear();
        stored.clear();
        firstRun.clear();
    }

    static Ensemble live, stored;
    static std::map<double, double> engineInflations;
    static std::map<double, std::vector<CrossPowerOut_t>> firstRun;
};
Ensemble ErrorCoverage::live, ErrorCoverage::stored;
std::map<double, double> ErrorCoverage::engineInflations;
std::map<double, std::vector<CrossPowerOut_t>> ErrorCoverage::firstRun;

TEST_F(ErrorCoverage, LiveErrorsMatchTheScatterOfTheEstimates) {
    // Bands with at least 20 independent windows; below that the few runs' scatter is itself
    // too uncertain to judge a bar by.
    expectHonest(coverage(live, 20, 1e300), "live");
}

TEST_F(ErrorCoverage, FinalErrorsMatchTheScatterOfTheEstimates) {
    expectHonest(coverage(stored, 20, 1e300), "final, nothing masked");
}

TEST_F(ErrorCoverage, WindowsOverlappingByEightyFivePerCentCountAsFewerIndependentOnes) {
    // The long periods of the 30 Hz level come from windows 85 % overlapped: counted as
    // windows their errors would be too narrow by sqrt(3).
    std::map<double, double> heavy;
    for (const auto& e : engineInflations)
        if (e.second > 3.0)
            heavy.insert(e);
    ASSERT_FALSE(heavy.empty());
    EXPECT_NEAR(heavy.begin()->second, 3.15, 0.01);
    Ensemble overlapped;
    for (const auto& e : stored)
        if (heavy.count(e.first))
            overlapped.insert(e);
    expectHonest(coverage(overlapped, 20, 1e300), "85 % overlap");
}

TEST_F(ErrorCoverage, TheStoredPathsLayOutTheSameWindowsAsTheRun) {
    EXPECT_EQ(MTK712DecimatedProcessing::schemeOverlapInflations(scheme(), 0), engineInflations);
}

TEST_F(ErrorCoverage, MaskingWidensTheErrorsAsTheKeptCountFalls) {
    const std::map<double, double> inflations = MTK712DecimatedProcessing::schemeOverlapInflations(scheme(), 0);
    auto masked = [&](double f, const std::vector<CrossPowerOut_t>& records, size_t kept, double* n) {
        std::vector<bool> mask(records.size(), false);
        for (size_t i = 0; i < kept; ++i)
            mask[i] = true;
        const CrossPowerAvgOut a = MTEditing::GetMaskedFinalMatrix(f, records, mask, 0.0, MT_ROTATION_NONE, true);
        *n = independentEstimates(double(a.numEstimates), overlapInflationAt(inflations, f));
        return MTResultFileHandler::mtParams(f, a, overlapInflationAt(inflations, f));
    };
    int widened = 0, missing = 0;
    for (const auto& entry : firstRun) {
        const double f = entry.first;
        const std::vector<CrossPowerOut_t>& records = entry.second;
        // All records, the first half, the first quarter (an hour holds six blocks): while the
        // quarter still rests on enough windows for its residual to be steady, each step widens
        // every error.
        double n[3];
        const MTOutParams p[3] = {masked(f, records, records.size(), &n[0]),
                                  masked(f, records, records.size() / 2, &n[1]),
                                  masked(f, records, records.size() / 4, &n[2])};
        if (records.size() >= 4 && n[2] >= 50) {
            for (int i = 1; i < 3; ++i) {
                EXPECT_LT(n[i], n[i - 1]) << f << " Hz";
                EXPECT_GT(p[i].tensor.varZxy, p[i - 1].tensor.varZxy) << f << " Hz, step " << i;
                EXPECT_GT(p[i].tensor.varZyx, p[i - 1].tensor.varZyx) << f << " Hz, step " << i;
                EXPECT_GT(p[i].tensor.varPhsXY, p[i - 1].tensor.varPhsXY) << f << " Hz, step " << i;
                EXPECT_GT(p[i].tensor.varRhoYX, p[i - 1].tensor.varRhoYX) << f << " Hz, step " << i;
            }
            ++widened;
        }
        // One record of a few overlapping windows leaves no error to report.
        double one = 0;
        const MTOutParams single = masked(f, records, 1, &one);
        expectNoZeroError(single, f, "one record");
        if (one <= 2) {
            EXPECT_TRUE(std::isnan(single.tensor.varZxy) && std::isnan(single.tensor.varRhoXY) &&
                        std::isnan(single.tensor.varPhsYX))
                << f << " Hz from " << one << " independent windows";
            ++missing;
        }
    }
    EXPECT_GT(widened, 10);
    EXPECT_GT(missing, 0);
}

// Raw full-rate recordings, whose top bands pool more than 624 windows into one record: with
// robust rejection on, the jackknife reduces such a record in chunks, each rejecting its own
// windows, before it rejects among the chunk averages.
class RawErrorCoverage : public testing::Test {
protected:
    static constexpr int kRuns = 8;
    static constexpr unsigned kRate = 24000, kSeconds = 10; // one block

    // Per frequency, the windows of one block record when nothing is rejected.
    static std::map<double, uint64_t> windowsPerRecord(const MTProcessing& d) {
        std::map<double, uint64_t> out;
        for (const auto& entry : d.crossPowerSegments)
            out[entry.first] = entry.second.front().numEstimates;
        return out;
    }

    static void SetUpTestSuite() {
        uint64_t seed = 20240701;
        if (const char* s = std::getenv("ORV_TEST_SEED"))
            seed = std::strtoull(s, nullptr, 10);
        // A template as a user sets one for a noisy site: aim for a coherence of 0.95, reject
        // at most 20 % of what each stage is given.
        MTProcessingParams robust;
        robust.robust.algorithm = ROBUST_MULTIPLE_COHERENCE;
        robust.robust.threshold = 0.95;
        robust.robust.maxRejectionRatio = 0.2;
        for (int k = 0; k < kRuns; ++k) {
            orvtest::TempDir dir("mterrraw");
            mtsynth::Recording r(dir.path());
            mtsynth::Options o;
            o.seed = seed + uint64_t(k);
            o.noiseOnE = 0.5;
            // Short loud bursts on the electric channels: the outliers rejection is for.
            o.burstShare = 0.05;
            o.burstSeconds = 0.002;
            o.burstSize = 6.0;
            mtsynth::writeRaw(r, kRate, kSeconds, mtsynth::oneDimensional(kTwoLayer), o);
            std::map<ProcessingComponents, ChanParams> channels;
            for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Rx, Ry})
                channels[c] = mtsynth::chanParams(r, c);
            auto run = [&](const MTProcessingParams& params) {
                auto d = std::make_unique<KVRZNL6Processing>(r.rec.start, r.rec.start + kSeconds, params,
                                                             new SystemResponse(channels, PROCESS_WHITE_NOISE, true));
                for (auto& c : channels)
                    d->setupChannel(c.first, c.second);
                d->process();
                return d;
            };

            // Robust rejection on: the engine's own results, in the bands reduced in chunks.
            const std::unique_ptr<KVRZNL6Processing> plain = run(MTProcessingParams());
            if (k == 0) {
                for (const auto& w : windowsPerRecord(*plain))
                    if (w.second > 624)
                        chunked.insert(w.first);
                std::cout << chunked.size() << " bands of more than 624 windows per record" << std::endl;
            }
            const std::unique_ptr<KVRZNL6Processing> rejecting = run(robust);
            const std::map<double, double> runInflations = rejecting->overlapInflations();
            const std::map<double, CrossPowerAvgOut>& averages = rejecting->getProcOutput();
            for (const auto& entry : rejecting->getMtOutputs()) {
                const double f = entry.first;
                if (!chunked.count(f))
                    continue;
                collect(robustLive, f, entry.second,
                        independentEstimates(double(averages.at(f).numEstimates), overlapInflationAt(runInflations, f)));
            }

            // No rejection: the final results of every record kept, with the window layout
            // rebuilt from the recording as a stored site rebuilds it.
            MTResultFileHandler finals;
            finals.overlapInflations = KVRZNL6Processing::rawOverlapInflations(channels[Ex].tsPath, 0.0f);
            for (const auto& entry : plain->crossPowerSegments) {
                const std::vector<bool> all(entry.second.size(), true);
                finals.results[entry.first] =
                    MTEditing::GetMaskedFinalMatrix(entry.first, entry.second, all, 0.0, MT_ROTATION_NONE, true);
                if (!hasOverlapInflation(finals.overlapInflations, entry.first))
                    lost.insert(entry.first);
            }
            const std::map<double, double> plainInflations = plain->overlapInflations();
            for (const auto& entry : finals.getMTResults()) {
                const double f = entry.first;
                collect(rebuilt, f, entry.second,
                        independentEstimates(double(finals.results.at(f).numEstimates),
                                             overlapInflationAt(plainInflations, f)));
            }
        }
    }
    static void TearDownTestSuite() {
        robustLive.clear();
        rebuilt.clear();
    }

    static Ensemble robustLive, rebuilt;
    static std::set<double> chunked, lost;
};
Ensemble RawErrorCoverage::robustLive, RawErrorCoverage::rebuilt;
std::set<double> RawErrorCoverage::chunked, RawErrorCoverage::lost;

TEST_F(RawErrorCoverage, RejectionInsideChunksCountsOnlyTheWindowsKept) {
    ASSERT_FALSE(chunked.empty());
    expectHonest(coverage(robustLive, 20, 1e300), "robust rejection in chunks");
}

TEST_F(RawErrorCoverage, FinalResultsOfARawRecordFindTheRunsWindowLayout) {
    EXPECT_TRUE(lost.empty()) << lost.size() << " frequencies without their overlap inflation, the first "
                              << (lost.empty() ? 0.0 : *lost.begin()) << " Hz";
    expectHonest(coverage(rebuilt, 20, 1e300), "final results of a raw recording");
}

} // namespace
