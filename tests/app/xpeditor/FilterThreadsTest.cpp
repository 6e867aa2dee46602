// The robust and magnitude/phase passes over every frequency of a site, with the real engine.
#include "XpEditorTestSupport.h"
#include "support/SyntheticCrossPowers.h"
#include "support/SyntheticXpBin.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/RobustThread.h"
#include "xpeditor/RunMPThresholdThread.h"

#include <Eigen/LU>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <random>

namespace {
// Resistivity in ohm-metres of the synthetic half-space that every check compares against.
constexpr double kRho = 100.0;
// Segments per frequency; a tenth of them, 10, are replaced by bursts.
constexpr int kSegments = 100;

// Ex and Ey impedances from the averaged matrix with the remote magnetics as reference:
// Z = <E R*> <H R*>^-1 (components 0 Ex, 1 Ey, 2 Hx, 3 Hy, 5 Rx, 6 Ry).
std::pair<std::complex<double>, std::complex<double>> offDiagonal(const MatrixMT& s) {
    // hr holds the Hx and Hy rows against the Rx and Ry columns, and er holds the Ex and Ey rows
    // against the same columns.
    Eigen::Matrix2cd hr;
    hr << s(2, 5), s(2, 6), s(3, 5), s(3, 6);
    Eigen::Matrix<std::complex<double>, 2, 2> er;
    er << s(0, 5), s(0, 6), s(1, 5), s(1, 6);
    const Eigen::Matrix2cd z = er * hr.inverse();
    // Off-diagonal terms of the 2×2 impedance: Zxy from the Ex row and Zyx from the Ey row.
    return {z(0, 1), z(1, 0)};
}

// A half-space site in which 10 % of each frequency's segments are strong noise bursts on E.
struct NoisySite {
    // Frequencies grow by a factor of 1.25 from 0.01 Hz, so 40 frequencies reach about 60 Hz.
    // Clean segments use seed 100 + f and bursts use seed 900 + f, so the site is reproducible.
    explicit NoisySite(int frequencies) {
        std::mt19937 pick(7);
        for (int f = 0; f < frequencies; ++f) {
            orvtest::XpBinFrequency freq;
            freq.frequency = 0.01 * std::pow(1.25, f);
            freq.records = orvtest::halfSpaceSegments(freq.frequency, kRho, kSegments, uint32_t(100 + f), 0, 10);
            const auto bursts =
                orvtest::halfSpaceSegments(freq.frequency, kRho, kSegments / 10, uint32_t(900 + f), 0, 10, 3, 30.0);
            std::vector<int> rows(kSegments);
            std::iota(rows.begin(), rows.end(), 0);
            // The shuffle uses fixed seed 7 and chooses which rows become bursts; the first ten
            // shuffled rows are replaced.
            std::shuffle(rows.begin(), rows.end(), pick);
            std::vector<bool> burst(kSegments, false);
            for (int b = 0; b < kSegments / 10; ++b) {
                const double time = freq.records[size_t(rows[size_t(b)])].time;
                freq.records[size_t(rows[size_t(b)])] = bursts[size_t(b)];
                // The burst takes over the replaced row's time, so the frequency's timeline stays
                // unchanged.
                freq.records[size_t(rows[size_t(b)])].time = time;
                burst[size_t(rows[size_t(b)])] = true;
            }
            isBurst.push_back(burst);
            site.push_back(freq);
        }
    }
    std::vector<orvtest::XpBinFrequency> site;
    std::vector<std::vector<bool>> isBurst;
};

// Reads the results map, the second argument of the signal's last emission.
QMap<int, QVariant> lastResults(const QSignalSpy& spy) {
    return spy.last().at(1).value<QMap<int, QVariant>>();
}
} // namespace

TEST(FilterThreadsTest, RobustPassRejectsTheBurstsAndRecoversTheHalfSpace) {
    orvtest::TempDir dir;
    NoisySite noisy(40);
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, noisy.site));
    CrosspowerDataInterface cache(QString::fromStdString(path));

    // The thread is deleted only after wait and processEvents, so the spies receive every queued
    // emission first.
    auto* thread = new RobustThread("Fine [0.9]", &cache, ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    QSignalSpy progress(thread, &RobustThread::frequencyUpdated);
    QSignalSpy finished(thread, &RobustThread::robustFinished);
    thread->start();
    ASSERT_TRUE(thread->wait(120000));
    QCoreApplication::processEvents();
    delete thread;

    ASSERT_EQ(progress.size(), 40);
    // Progress carries the zero-based frequency index as its second argument and the total as its
    // third.
    EXPECT_EQ(progress.first().at(1).toInt(), 0);
    EXPECT_EQ(progress.first().at(2).toInt(), 40);
    EXPECT_EQ(progress.last().at(1).toInt(), 39);
    EXPECT_EQ(progress.last().at(2).toInt(), 40);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toString(), "Fine [0.9]");
    const auto map = lastResults(finished);
    // Map keys hold the results at 0, the algorithm at 1, and the two numeric settings at 2 and 3,
    // echoed as given.
    EXPECT_EQ(map.value(1).value<RobustAlgorithm>(), ROBUST_MULTIPLE_COHERENCE);
    EXPECT_DOUBLE_EQ(map.value(2).toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(map.value(3).toDouble(), 0.3);
    const auto results = map.value(0).value<RobustResults>();
    ASSERT_EQ(results.size(), 40u);

    int bursts = 0, rejectedBursts = 0, missedBounds = 0;
    for (size_t f = 0; f < noisy.site.size(); ++f) {
        const auto& freq = noisy.site[f];
        // Results are keyed by frequency and hold one keep flag per segment.
        const auto& keep = results.at(freq.frequency);
        ASSERT_EQ(keep.size(), size_t(kSegments));
        for (int r = 0; r < kSegments; ++r)
            if (noisy.isBurst[f][size_t(r)]) {
                ++bursts;
                rejectedBursts += keep[size_t(r)] ? 0 : 1;
            }
        // Averages the segments that mask keeps and records the worst relative resistivity error
        // and phase error for Zxy and −Zyx. Negating Zyx puts the half-space phase at 45° for both
        // terms.
        auto check = [&](const std::vector<bool>& mask, double* worstRho, double* worstPhase) {
            const auto avg = MTEditing::GetMaskedFinalMatrix(freq.frequency, freq.records, mask, 0.0, MtRotation(0), false);
            const auto [zxy, zyx] = offDiagonal(avg.matrix);
            for (auto z : {zxy, -zyx}) {
                // Apparent resistivity is 0.2 / f × |Z|²; at 1 Hz, |Z|² = 500 gives 100 Ω·m, a
                // relative error of 0.
                const double rho = 0.2 / freq.frequency * std::norm(z);
                *worstRho = std::max(*worstRho, std::abs(rho / kRho - 1.0));
                *worstPhase = std::max(*worstPhase, std::abs(std::arg(z) * 180 / M_PI - 45.0));
            }
        };
        double rho = 0, phase = 0;
        check(keep, &rho, &phase);
        EXPECT_LT(rho, 0.02) << "masked rho at " << freq.frequency << " Hz";
        EXPECT_LT(phase, 1.0) << "masked phase at " << freq.frequency << " Hz";
        double rawRho = 0, rawPhase = 0;
        // The same check with every segment kept shows how much the bursts alone distort the
        // average.
        check(std::vector<bool>(size_t(kSegments), true), &rawRho, &rawPhase);
        missedBounds += (rawRho >= 0.02 || rawPhase >= 1.0) ? 1 : 0;
    }
    // 40 frequencies with 10 bursts each make 400 bursts, so at least 320 must be rejected.
    EXPECT_GE(rejectedBursts, int(0.8 * bursts)) << rejectedBursts << " of " << bursts << " bursts rejected";
    // Every frequency must fail the bounds when unmasked, so each passing masked result shows the
    // rejection at work.
    EXPECT_EQ(missedBounds, 40) << "the unmasked average should miss the bounds at every frequency";
}

TEST(FilterThreadsTest, RobustPassEndsWithoutResultOnStopAndOnAReadError) {
    orvtest::TempDir dir;
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, NoisySite(6).site));
    CrosspowerDataInterface cache(QString::fromStdString(path));
    {
        RobustThread thread("R", &cache, ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
        QSignalSpy finished(&thread, &RobustThread::robustFinished);
        // DirectConnection runs stop in the worker thread as soon as the first progress is
        // emitted, so no second frequency starts.
        QObject::connect(&thread, &RobustThread::frequencyUpdated, &thread, &RobustThread::stop, Qt::DirectConnection);
        QSignalSpy progress(&thread, &RobustThread::frequencyUpdated);
        thread.start();
        ASSERT_TRUE(thread.wait(30000));
        EXPECT_EQ(progress.size(), 1);
        EXPECT_TRUE(finished.isEmpty());
    }
    {
        // Cut the file after the cache has read its header: one error, no crash, no result,
        // and finished() still tells the editor that the run is over.
        QFile file(QString::fromStdString(path));
        // Keeps the header, the six index entries and only 3 of the first frequency's records, so
        // the first read already fails.
        ASSERT_TRUE(file.resize(63 + 6 * 15 + 426 * 3));
        xptest::CountingPresenter presenter;
        RobustThread thread("R", &cache, ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
        QSignalSpy finished(&thread, &RobustThread::robustFinished);
        QSignalSpy done(&thread, &QThread::finished);
        thread.start();
        ASSERT_TRUE(thread.wait(30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter.titles.empty(); }, 3000));
        QCoreApplication::processEvents();
        EXPECT_EQ(presenter.titles.size(), 1u);
        EXPECT_EQ(presenter.titles.front(), "Invalid Data File");
        EXPECT_TRUE(finished.isEmpty());
        // QThread::finished still fires once, while robustFinished stays silent.
        EXPECT_EQ(done.size(), 1);
    }
}

TEST(FilterThreadsTest, PassesOverASiteWithoutFrequenciesFinishWithEmptyResults) {
    orvtest::TempDir dir;
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, {}));
    CrosspowerDataInterface cache(QString::fromStdString(path));
    // With no frequencies, both passes must still emit their finished signal once, with empty
    // maps.
    RobustThread robust("Fine [1]", &cache, ROBUST_ORDINARY_COHERENCE, 1.0, 0.25);
    QSignalSpy robustDone(&robust, &RobustThread::robustFinished);
    robust.start();
    ASSERT_TRUE(robust.wait(10000));
    ASSERT_EQ(robustDone.size(), 1);
    const auto map = lastResults(robustDone);
    EXPECT_TRUE(map.value(0).value<RobustResults>().empty());
    EXPECT_EQ(map.value(1).value<RobustAlgorithm>(), ROBUST_ORDINARY_COHERENCE);
    EXPECT_DOUBLE_EQ(map.value(2).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(map.value(3).toDouble(), 0.25);

    RunMPThresholdThread range(&cache, MPMaskRange{}, MPMaskRange{}, "M");
    QSignalSpy rangeDone(&range, &RunMPThresholdThread::thresholdCalcFinished);
    range.start();
    ASSERT_TRUE(range.wait(10000));
    ASSERT_EQ(rangeDone.size(), 1);
    EXPECT_TRUE(lastResults(rangeDone).value(0).value<MPRangeResults>().isEmpty());
    EXPECT_TRUE(lastResults(rangeDone).value(1).value<MPRangeResults>().isEmpty());
}

TEST(FilterThreadsTest, RangePassWithOnlyYXLimitedFillsOnlyTheYXMap) {
    orvtest::TempDir dir;
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, orvtest::plainFrequencies(7, 2)));
    CrosspowerDataInterface cache(QString::fromStdString(path));
    MPMaskRange yx;
    yx.curve = 1;
    yx.phaseStart = -M_PI / 4;
    yx.empty = false;
    // Only the YX range is non-empty, so the XY map stays empty.
    RunMPThresholdThread thread(&cache, MPMaskRange{}, yx, "Mag/Phase Mask");
    QSignalSpy perFrequency(&thread, &RunMPThresholdThread::modifyModelRange);
    QSignalSpy done(&thread, &RunMPThresholdThread::thresholdCalcFinished);
    thread.start();
    ASSERT_TRUE(thread.wait(10000));
    // modifyModelRange is emitted once for each of the seven frequencies.
    EXPECT_EQ(perFrequency.size(), 7);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().at(0).toString(), "Mag/Phase Mask");
    const auto map = lastResults(done);
    EXPECT_TRUE(map.value(0).value<MPRangeResults>().isEmpty());
    const auto yxMap = map.value(1).value<MPRangeResults>();
    const QVector<double> frequencies = cache.frequencies();
    // The YX map has an entry for every frequency in file order, and its first entry equals the
    // range given.
    EXPECT_EQ(yxMap.keys(), QList<double>(frequencies.begin(), frequencies.end()));
    EXPECT_EQ(yxMap.first(), yx);
}

TEST(FilterThreadsTest, RobustFetchesAndWindowRefreshesShareTheCacheSafely) {
    // Run under -DORV_TSAN=ON and -DORV_SANITIZE=address: neither may report.
    orvtest::TempDir dir;
    // The robust pass reads all 20 frequencies while the main thread moves the window 200 times;
    // events are processed every tenth change so announcements are delivered along the way.
    const auto freqs = orvtest::plainFrequencies(20, 400);
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, freqs));
    CrosspowerDataInterface cache(QString::fromStdString(path));
    RobustThread thread("R", &cache, ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    QSignalSpy finished(&thread, &RobustThread::robustFinished);
    thread.start();
    for (int i = 0; i < 200; ++i) {
        cache.frequencyChanged(freqs[size_t(i % 20)].frequency);
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(thread.wait(60000));
    // Waiting for the pool as well as the thread lets every window fill end before the cache goes
    // out of scope.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(finished.size(), 1);
    const auto results = lastResults(finished).value(0).value<RobustResults>();
    ASSERT_EQ(results.size(), 20u);
    for (const auto& [f, keep] : results)
        EXPECT_EQ(keep.size(), 400u) << f;
}
