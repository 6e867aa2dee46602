/*
 * Tests the robust jackknife rejection and MTEditing's averaging on synthetic cross-power matrices
 * from mtsynth::crossPower. segments builds sets of matrices from one fixed tensor, with chosen
 * indices spoilt by strong electric noise; records wraps them as CrossPowerOut_t entries at 8 Hz;
 * keptAverage recomputes a masked mean to check the results against. expectThrow checks that a
 * call fails with a VtException of the given location and type.
 */
#include "MtSynth.h"

#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/engine/Robust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {
using cd = std::complex<double>;
// The diagonal is zero; Zxy = 4+4i and Zyx = -3-3i, with phases of 45 and -135 degrees.
const std::array<cd, 4> kTensor{cd(0), cd(4, 4), cd(-3, -3), cd(0)};

// Cross-power matrices of a quiet 1-D earth; the indices in `bursts` are spoilt by strong
// electric noise.
std::vector<MatrixMT> segments(int n, const std::set<int>& bursts, uint64_t seed = 1) {
    std::vector<MatrixMT> out;
    for (int i = 0; i < n; ++i)
        out.push_back(mtsynth::crossPower(kTensor, 0, 0, 20, seed * 1000 + i, bursts.count(i) ? 20.0 : 0.3));
    return out;
}

std::vector<CrossPowerOut_t> records(const std::vector<MatrixMT>& matrices) {
    std::vector<CrossPowerOut_t> out;
    for (size_t i = 0; i < matrices.size(); ++i) {
        CrossPowerOut_t r;
        r.crossPower = CrossPowerCompact_t(matrices[i]);
        r.frequency = 8.0;
        // Distinct counts, 10 + i, let a test tell from the summed count which records were used.
        r.numEstimates = static_cast<uint16_t>(10 + i);
        out.push_back(r);
    }
    return out;
}

MatrixMT keptAverage(const std::vector<MatrixMT>& m, const std::vector<bool>& mask) {
    MatrixMT sum = MatrixMT::Zero();
    int n = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        if (mask[i])
            sum += m[i], ++n;
    }
    return sum / double(n);
}

void expectThrow(const std::function<void()>& f, const std::string& location, VtExceptionType type) {
    try {
        f();
        // ADD_FAILURE records the failure and lets the test go on; an exception of another type
        // leaves the function and fails the test.
        ADD_FAILURE() << "no exception, expected " << location;
    } catch (const VtException& e) {
        EXPECT_EQ(e.location, location);
        EXPECT_EQ(e.type, type);
    }
}
} // namespace

TEST(Robust, JackknifeRejectsTheNoiseBurstsUnderEveryQualityMeasure) {
    const std::set<int> bursts{3, 17, 42, 77, 90};
    const std::vector<MatrixMT> m = segments(100, bursts);
    for (RobustAlgorithm a : {ROBUST_MULTIPLE_COHERENCE, ROBUST_RESISTIVITY_VARIANCE,
                              ROBUST_PARTIAL_COHERENCE, ROBUST_ORDINARY_COHERENCE}) {
        SCOPED_TRACE(int(a));
        const JackknifeResult r = jackknife(m, MIN_CPOW_FOR_JACKKNIFE, 0.999, 0.1, a, 8.0);
        ASSERT_EQ(r.mask.size(), m.size());
        for (int i : bursts)
            EXPECT_FALSE(r.mask[i]) << "burst " << i << " kept";
        // With a ratio of 0.1 of 100 matrices, no more than 10 may be excluded, which leaves room
        // for all 5 bursts.
        EXPECT_LE(r.numExcluded, 10u);
        EXPECT_EQ(r.numExcluded, size_t(std::count(r.mask.begin(), r.mask.end(), false)));
        EXPECT_GT(r.finalQuality, r.initialQuality);
        // The running average is the plain average of what was kept.
        EXPECT_LT((r.finalAverage - keptAverage(m, r.mask)).norm(), 1e-9 * r.finalAverage.norm());
        EXPECT_LT((r.initialAverage - averageMatrix(m)).norm(), 1e-9 * r.finalAverage.norm());
    }
}

TEST(Robust, RejectionStopsAtItsLimits) {
    // Twelve bursts give rejection more candidates than any of the caps below allow.
    const std::vector<MatrixMT> m = segments(100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::vector<double> ones(100, 1.0);
    std::vector<bool> preMasked(100, true);
    // Four entries are excluded up front; the case below still expects exactly 10, so the tenth
    // counts these four as well.
    for (int i : {50, 60, 70, 80})
        preMasked[i] = false;
    struct Case {
        const char* what;
        size_t n;
        const std::vector<bool>* mask;
        unsigned minCount;
        double threshold, maxRatio;
        size_t maxExcluded;
    } cases[] = {
        {"twenty or fewer are never reduced", 20, nullptr, 20, 0.999, 0.5, 0},
        {"a ratio of 0 disables rejection", 100, nullptr, 20, 0.999, 0.0, 0},
        {"threshold 0 never rejects", 100, nullptr, 20, 0.0, 1.0, 0},
        {"at most a tenth of 100", 100, nullptr, 20, 0.99999, 0.1, 10},
        {"input masks count towards the tenth", 100, &preMasked, 20, 0.99999, 0.1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MatrixMT> set(m.begin(), m.begin() + c.n);
        const std::vector<bool> mask = c.mask ? *c.mask : std::vector<bool>(c.n, true);
        const JackknifeResult r = jackknife(set, std::vector<double>(c.n, 1.0), mask, c.minCount, c.threshold,
                                            c.maxRatio, ROBUST_MULTIPLE_COHERENCE, 0.0);
        EXPECT_LE(r.numExcluded, c.maxExcluded);
        if (c.maxExcluded == 0)
            EXPECT_EQ(r.mask, mask);
        else
            EXPECT_EQ(r.numExcluded, c.maxExcluded) << "the twelve bursts offer enough to reject";
    }
    // minCount 1 is accepted and lets the set shrink far below twenty.
    const std::vector<MatrixMT> few(m.begin(), m.begin() + 30);
    // The first 30 matrices hold all twelve bursts, and a ratio of 1.0 with minCount 1 leaves
    // nothing to stop their rejection.
    const JackknifeResult r = jackknife(few, 1, 2.0, 1.0, ROBUST_MULTIPLE_COHERENCE, 0.0);
    EXPECT_GE(r.numExcluded, 12u);
}

TEST(Robust, InvalidArgumentsAreRefused) {
    const std::vector<MatrixMT> m = segments(5, {});
    const std::vector<double> w(5, 1.0);
    const std::vector<bool> mask(5, true);
    // Each call breaks one rule: resistivity variance at frequency 0, a ratio above 1, an empty
    // set, 1 weight for 5 matrices, 1 mask entry for 5, and minCount 0.
    expectThrow([&] { jackknife(m, 20, 0.9, 0.1, ROBUST_RESISTIVITY_VARIANCE, 0.0); },
                "sharedtools/Robust:186", VT_INVALID_PARAMETER);
    expectThrow([&] { jackknife(m, 20, 0.9, 1.5, ROBUST_MULTIPLE_COHERENCE, 0.0); }, "sharedtools/Robust:191",
                VT_INVALID_PARAMETER);
    expectThrow([&] { jackknife({}, 20, 0.9, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0); },
                "sharedtools/Robust:196", VT_INVALID_PARAMETER);
    expectThrow([&] { jackknife(m, {1.0}, mask, 20, 0.9, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0); },
                "sharedtools/Robust:201", VT_INVALID_LENGTH);
    expectThrow([&] { jackknife(m, w, {true}, 20, 0.9, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0); },
                "sharedtools/Robust:207", VT_INVALID_LENGTH);
    expectThrow([&] { jackknife(m, 0, 0.9, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0); }, "sharedtools/Robust:214",
                VT_INVALID_PARAMETER);
    // A ratio of exactly 1.0 is accepted, so the upper bound on the ratio is inclusive.
    EXPECT_NO_THROW(jackknife(m, 20, 0.9, 1.0, ROBUST_MULTIPLE_COHERENCE, 0.0));

    // Zero weights are not an error: a warning and no average.
    testing::internal::CaptureStdout();
    const JackknifeResult r =
        jackknife(m, std::vector<double>(5, 0.0), mask, 20, 0.9, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Robust rejection will not continue."),
              std::string::npos);
    EXPECT_TRUE(r.mask.empty());
    EXPECT_EQ(r.finalAverage, MatrixMT::Zero());
}

TEST(Robust, ResistivityVarianceOfASingularAverageIsNoQuality) {
    // Without reference rows the impedance, and so the variance ratio, does not exist.
    std::vector<MatrixMT> m = segments(30, {4});
    for (MatrixMT& s : m) {
        s.middleRows(5, 2).setZero();
        s.middleCols(5, 2).setZero();
    }
    testing::internal::CaptureStdout();
    const JackknifeResult r = jackknife(m, 20, 0.9, 0.5, ROBUST_RESISTIVITY_VARIANCE, 8.0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isnan(r.initialQuality));
    EXPECT_TRUE(std::isnan(r.finalQuality));
    EXPECT_EQ(r.numExcluded, 0u);
    EXPECT_EQ(r.mask, std::vector<bool>(30, true));
}

TEST(Robust, LargeSetsAreReducedInChunksOfAboutTheirSquareRoot) {
    // The result describes the last stage: one mask entry per chunk average.
    const MatrixMT one = mtsynth::crossPower(kTensor, 0, 0, 5, 1, 0.3);
    // Pairs of set size and expected mask size: 624 is left in one piece, and the sizes from 625
    // up are cut into chunks.
    for (auto nChunks : {std::pair<size_t, size_t>{624, 624}, {625, 25}, {700, 27}, {630, 30}}) {
        std::vector<MatrixMT> m(nChunks.first, one);
        const JackknifeResult r = pyramidalJackknife(m, 20, 0.0, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0);
        EXPECT_EQ(r.mask.size(), nChunks.second) << "n = " << nChunks.first;
        EXPECT_LT((r.finalAverage - one).norm(), 1e-9 * one.norm());
    }
    // Bursts spread over a large set are still kept out of the average.
    std::set<int> bursts;
    // This gives 30 bursts (5, 55, ..., 1455), which leaves the 1470 clean matrices that the
    // average below divides by.
    for (int i = 5; i < 1500; i += 50)
        bursts.insert(i);
    std::vector<MatrixMT> m = segments(1500, bursts, 3);
    const JackknifeResult robust = pyramidalJackknife(m, 20, 0.999, 0.1, ROBUST_MULTIPLE_COHERENCE, 0.0);
    MatrixMT clean = MatrixMT::Zero();
    for (int i = 0; i < 1500; ++i) {
        if (!bursts.count(i))
            clean += m[i] / 1470.0;
    }
    const double robustError = (robust.finalAverage - clean).norm(),
                 plainError = (averageMatrix(m) - clean).norm();
    // The robust average must miss the clean one by less than a tenth of the plain average's miss.
    EXPECT_LT(robustError, 0.1 * plainError) << "robust " << robustError << ", plain " << plainError;
}

TEST(MTEditing, MaskedFinalMatrixAveragesTheSelectedRecords) {
    const std::vector<MatrixMT> m = segments(30, {});
    std::vector<CrossPowerOut_t> recs = records(m);
    // Record 0 is weighted 3, record 1 disabled and record 29 masked out; with the flag false,
    // record 1 still counts, so the weights total 3 + 28 = 31.
    recs[0].weight = 3.0;
    recs[1].enabled = 0;
    std::vector<bool> mask(30, true);
    mask[29] = false;

    const CrossPowerAvgOut plain =
        MTEditing::GetMaskedFinalMatrix(8.0, recs, mask, 30.0, MT_ROTATION_ANGLE, false);
    MatrixMT expected = 3.0 * m[0];
    for (int i = 1; i < 29; ++i)
        expected += m[i];
    expected /= 31.0;
    EXPECT_LT((plain.matrix - expected).norm(), 1e-9 * expected.norm()) << "weighted, and never rotated";
    EXPECT_EQ(plain.numTotal, 30u);
    EXPECT_EQ(plain.numUsed, 29u);
    // The requested 30 degrees comes back as pi/6 radians.
    EXPECT_NEAR(plain.rotationAngle, 3.14159265358979323846 / 6, 1e-12);
    uint64_t estimates = 0;
    for (int i = 0; i < 29; ++i)
        estimates += recs[i].numEstimates;
    EXPECT_EQ(plain.numEstimates, estimates);

    const CrossPowerAvgOut flagged =
        MTEditing::GetMaskedFinalMatrix(8.0, recs, mask, 0.0, MT_ROTATION_NONE, true);
    EXPECT_EQ(flagged.numUsed, 28u);
    EXPECT_EQ(flagged.numEstimates, estimates - recs[1].numEstimates)
        << "the estimate count is that of the records in the average";

    // An all-false mask gives a zero matrix rather than an error.
    const CrossPowerAvgOut none = MTEditing::GetMaskedFinalMatrix(8.0, recs, std::vector<bool>(30, false),
                                                                  0.0, MT_ROTATION_NONE, false);
    EXPECT_EQ(none.matrix, MatrixMT::Zero());
    EXPECT_EQ(none.numTotal, 30u);
    EXPECT_EQ(none.numUsed, 0u);

    expectThrow([&] { MTEditing::GetMaskedFinalMatrix(8.0, {}, {}, 0.0, MT_ROTATION_NONE, false); },
                "fdlib/MTEditing:75", VT_INDEX_OUT_OF_RANGE);
    expectThrow([&] { MTEditing::GetMaskedFinalMatrix(8.0, recs, {true}, 0.0, MT_ROTATION_NONE, false); },
                "fdlib/MTEditing:80", VT_INVALID_DATA);
}

TEST(MTEditing, RobustMaskAndPerRecordResults) {
    const std::vector<MatrixMT> m = segments(60, {7, 33});
    std::vector<CrossPowerOut_t> recs = records(m);
    // The mask must reject the two burst records, 7 and 33, out of 60.
    const std::vector<bool> mask =
        MTEditing::getRobustBoolMask(recs, 0.999, 0.1, ROBUST_MULTIPLE_COHERENCE, 8.0);
    ASSERT_EQ(mask.size(), 60u);
    EXPECT_FALSE(mask[7]);
    EXPECT_FALSE(mask[33]);

    recs.resize(3);
    recs[2].enabled = 0;
    const std::vector<MTOutParams> results =
        MTEditing::getCrosspowersResults(8.0, recs, 0.0, MT_ROTATION_NONE, 1.5);
    ASSERT_EQ(results.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each record's variances rest on its own windows, thinned by their overlap.
        MTOutParams expected;
        // The expected variances use the record's estimate count divided by the overlap factor 1.5
        // that getCrosspowersResults was given.
        ComputeMtParamsFromXpower(8.0, PROC_CHAN_LOCAL, m[i], recs[i].numEstimates / 1.5, MT_ROTATION_NONE, 0.0,
                                  expected);
        EXPECT_NEAR(results[i].tensor.varZxy, expected.tensor.varZxy, 1e-12 * expected.tensor.varZxy);
        EXPECT_LT(std::abs(results[i].tensor.zxy - kTensor[1]), 0.2);
        // A disabled record still gets a result, flagged as not enabled.
        EXPECT_EQ(results[i].enabled, i != 2);
    }
}
