/*
 * Writes synthetic stacked recordings of one H channel and up to two E channels to a temporary
 * folder, runs the processor over them and checks per-frequency estimates, resistivity, phase and
 * the handling of bad or empty input. Site owns the folder and recording: a test fills the
 * channels' stacks, calls write(), then builds a processor through proc() or directly. The signals
 * are sines whose E amplitude and phase follow a chosen complex ratio, so every expected result
 * can be worked out by hand. Some checks are made at construction and others only in
 * processFiles(), so each error case is expected from one of the two.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using orvtest::StackRecord;

namespace {

const float kRate = 2400;
const unsigned kLength = 2400; // one second per stack
const double kDipole = 100;    // m
// Magnitude 1 and phase 0 at both ends, from 1e-6 Hz to 1e6 Hz, so this table leaves every tested
// frequency unchanged.
const CalEntry_S kFlat[] = {{1e-6, 1, 0}, {1e6, 1, 0}};

// H of 1 nT peak (1 mV at the input, 1000 nT/V) and E = Z H in mV/km over a 100 m dipole.
// The estimator's symmetric Hann window leaks a few parts in 10^6 at these lengths.
orvtest::Signal hSignal(double f) {
    return [f](double t) { return 1e-3 * std::sin(2 * M_PI * f * t); };
}
orvtest::Signal eSignal(double f, std::complex<double> z) {
    return [f, z](double t) {
        // For |z| = 10 the peak is 10 * 1e-3 * 100 / 1e3 = 1e-3, the same as H; the phase is
        // shifted by arg z.
        return std::abs(z) * 1e-3 * kDipole / 1e3 * std::sin(2 * M_PI * f * t + std::arg(z));
    };
}

std::vector<StackRecord> block(unsigned count, double f, uint32_t firstTime, const orvtest::Signal& s) {
    // Gives count records of kLength samples at kRate, labelled with frequency f, whose times rise
    // by one from firstTime (100, 101, 102 in the tests below).
    return orvtest::makeStacks(count, kLength, kRate, static_cast<float>(f), firstTime, 1, s);
}

void append(std::vector<StackRecord>& to, const std::vector<StackRecord>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

struct Site {
    orvtest::TempDir tmp{"vzproc"};
    orvtest::SyntheticRecording rec{tmp.path()};
    orvtest::SyntheticChannel* e1;
    orvtest::SyntheticChannel* e2;
    orvtest::SyntheticChannel* h1;
    // Only stacked files are written; channel indices 0, 1 and 2 carry E1, E2 and H1.
    Site() {
        rec.writeRaw = false;
        rec.writeDecimated = false;
        e1 = &rec.addChannel(0, "E1");
        e2 = &rec.addChannel(1, "E2");
        h1 = &rec.addChannel(2, "H1");
    }
    std::string write() {
        rec.write();
        // A channel left without stacks still gets a stacked file, so a processor can be pointed
        // at it; the header-only case below relies on this.
        for (auto* ch : {e1, e2, h1})
            if (ch->stacks.empty())
                rec.writeStackedFile(*ch);
        return rec.folderPath();
    }
    std::string path(const orvtest::SyntheticChannel* ch) const { return rec.stackedFilePath(*ch); }
    VuzuriZuduvProc proc(std::vector<const orvtest::SyntheticChannel*> es, std::vector<bool> mask = {},
                         std::vector<CalibrationLUT> eCals = {}) const {
        std::vector<std::string> files;
        for (auto* e : es)
            files.push_back(path(e));
        // Every E file gets normal polarity and kDipole, and H gets the flat table; an empty mask
        // keeps all paired stacks, as the two-file test shows.
        return VuzuriZuduvProc(files, std::vector<bool>(es.size(), false), path(h1), false, eCals,
                               std::vector<double>(es.size(), kDipole), CalibrationLUT(kFlat, 2), mask);
    }
};

// Only the message prefix is compared, so trailing detail such as a stack index may vary; a throw
// of another type escapes and fails the test.
template <class F> void expectVt(F&& call, const std::string& messageStart, VtExceptionType type) {
    try {
        call();
        FAIL() << "no exception, expected " << messageStart;
    } catch (const VtException& e) {
        EXPECT_EQ(e.message.substr(0, messageStart.size()), messageStart);
        EXPECT_EQ(e.type, type) << e.message;
    }
}

} // namespace

TEST(VuzuriZuduvProc, KnownRatioGivesCagniardResistivityAndPhase) {
    // Frequencies in the order 8, 64, 8 Hz; stack 3 (64 Hz) is masked and carries another ratio.
    const std::complex<double> z = std::polar(10.0, M_PI / 4); // half-space: E leads H by 45 degrees
    Site s;
    // H has eight stacks: times 100 to 102 at 8 Hz, 103 to 105 at 64 Hz and 106 to 107 at 8 Hz,
    // matching the E stacks time for time.
    append(s.h1->stacks, block(3, 8, 100, hSignal(8)));
    append(s.h1->stacks, block(3, 64, 103, hSignal(64)));
    append(s.h1->stacks, block(2, 8, 106, hSignal(8)));
    append(s.e1->stacks, block(3, 8, 100, eSignal(8, z)));
    append(s.e1->stacks, block(1, 64, 103, eSignal(64, z)));
    // Time 104 carries five times the ratio; masking it keeps the 64 Hz result on z.
    append(s.e1->stacks, block(1, 64, 104, eSignal(64, 5.0 * z)));
    append(s.e1->stacks, block(1, 64, 105, eSignal(64, z)));
    append(s.e1->stacks, block(2, 8, 106, eSignal(8, z)));
    s.write();

    std::vector<bool> mask(8, true);
    // Mask entries follow file order, so index 4 is the fifth stack, time 104.
    mask[4] = false;
    VuzuriZuduvProc p = s.proc({s.e1}, mask);
    p.processFiles();
    const auto est = p.getProcessingResultsByFreq();
    ASSERT_EQ(est.size(), 2u);
    // The 8 Hz entry gathers both of its separated runs, and the 64 Hz entry lacks the masked time
    // 104.
    EXPECT_EQ(est.at(8).stackTimes, (std::vector<uint32_t>{100, 101, 102, 106, 107}));
    EXPECT_EQ(est.at(64).stackTimes, (std::vector<uint32_t>{103, 105}));
    EXPECT_NEAR(est.at(8).hPower[0], 0.5, 1e-5); // r.m.s. of 1 nT peak, squared

    const auto results = p.getVuzuriZuduvResults(ErrBarStdDev);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [f, r] : results) {
        // The ratio is |E/H| squared: |z| = 10 gives 100, and rho = 0.2 / f * ratio gives 2.5 at 8
        // Hz and 0.3125 at 64 Hz.
        EXPECT_NEAR(r.ratio, 100, 1e-3) << f << " Hz";
        EXPECT_NEAR(r.rho, 0.2 / f * 100, 1e-5 * r.rho) << f << " Hz";
        EXPECT_NEAR(r.phase, M_PI / 4, 1e-5) << f << " Hz";
        // All used stacks carry the same ratio, so the spread and with it both error bars are near
        // zero.
        EXPECT_NEAR(r.rhoError, 0, 1e-6 * r.rho);
        EXPECT_NEAR(r.phaseError, 0, 1e-6);
        EXPECT_EQ(r.errBarType, ErrBarStdDev);
    }
    const VuzuriZuduvResult at8 = p.getVuzuriZuduvResultAtFreq(8, ErrBarNone);
    EXPECT_NEAR(at8.rho, 2.5, 1e-4);
    EXPECT_TRUE(std::isnan(at8.rhoError));
    // A frequency with no estimates gives a NaN rho, not a throw.
    EXPECT_TRUE(std::isnan(p.getVuzuriZuduvResultAtFreq(16, ErrBarNone).rho));
}

TEST(VuzuriZuduvProc, LineUpTwoFilesPolarityAndCalibration) {
    const std::complex<double> z1 = std::polar(10.0, M_PI / 4), z2 = std::polar(20.0, M_PI / 3);
    Site s;
    s.h1->stacks = block(6, 8, 100, hSignal(8));
    s.e1->stacks = block(4, 8, 102, eSignal(8, z1)); // starts later: H stacks 100 and 101 are never paired
    s.e2->stacks = block(5, 8, 101, eSignal(8, z2));
    s.write();

    VuzuriZuduvProc p = s.proc({s.e1, s.e2});
    p.processFiles();
    const VuzuriZuduvEstResult est = p.getProcessingResultsByFreq().at(8);
    // A time must be in H and in every E file: 101 is in H and E2 but not E1, so it is dropped;
    // each kept time appears once per E file.
    ASSERT_EQ(est.stackTimes, (std::vector<uint32_t>{102, 102, 103, 103, 104, 104, 105, 105}));
    for (size_t i = 0; i < est.ePower.size(); i += 2) {
        EXPECT_NEAR(est.ePower[i] / est.hPower[i], 100, 1e-3); // E file 0 first
        // |z2| = 20 gives a power ratio of 400, and the tolerance is scaled to match.
        EXPECT_NEAR(est.ePower[i + 1] / est.hPower[i + 1], 400, 4e-3);
        // Both entries of one time share the same H stack, so their H powers are identical.
        EXPECT_EQ(est.hPower[i], est.hPower[i + 1]);
    }

    // a reversed E file turns the phase by half a turn; a flat table changes nothing
    VuzuriZuduvProc rev({s.path(s.e1)}, {true}, s.path(s.h1), false, {CalibrationLUT(kFlat, 2)}, {kDipole},
                        CalibrationLUT(kFlat, 2), {});
    rev.processFiles();
    const VuzuriZuduvResult r = rev.getVuzuriZuduvResultAtFreq(8, ErrBarNone);
    // Reversing E adds half a turn, so 45 degrees comes back as 45 - 180 degrees.
    EXPECT_NEAR(r.phase, M_PI / 4 - M_PI, 1e-5);
    EXPECT_NEAR(r.rho, 2.5, 1e-4);

    // no E file: the H file is still walked and the frequency gets an empty entry
    testing::internal::CaptureStdout();
    // An empty E list gives a warning on stdout at construction instead of a throw.
    VuzuriZuduvProc none({}, {}, s.path(s.h1), false, {}, {}, CalibrationLUT(kFlat, 2), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Empty path passed in VuzuriZuduvProc\n");
    none.processFiles();
    const auto noneEst = none.getProcessingResultsByFreq();
    ASSERT_EQ(noneEst.size(), 1u);
    EXPECT_TRUE(noneEst.at(8).stackTimes.empty() && noneEst.at(8).ePower.empty());
}

TEST(VuzuriZuduvProc, InconsistentInputIsRefused) {
    const std::complex<double> z = std::polar(10.0, M_PI / 4);
    Site s;
    s.h1->stacks = block(4, 8, 100, hSignal(8));
    s.e1->stacks = block(4, 8, 100, eSignal(8, z));
    // Moving E1's third stack to time 150 makes E1 and H disagree from the third stack on.
    s.e1->stacks[2].time = 150; // a stack missing in one file
    s.e2->stacks = block(4, 8, 100, eSignal(8, z));
    for (auto& r : s.e2->stacks)
        r.sampleRate = 4800;
    s.write();
    const CalibrationLUT flat(kFlat, 2);

    // One E file is given but the polarity list is empty, so the E parameters disagree in size.
    expectVt([&] { VuzuriZuduvProc({s.path(s.e1)}, {}, s.path(s.h1), false, {}, {kDipole}, flat, {}); },
             "Invalid E chan parameters passed in VuzuriZuduvProc", VT_INVALID_ARGUMENT);
    expectVt([&] { s.proc({s.e2}); }, "Incompatible sampling for stacked data", VT_INVALID_INPUT);
    {
        VuzuriZuduvProc p = s.proc({s.e1});
        expectVt([&] { p.processFiles(); }, "Incompatible stacked data", VT_INVALID_INPUT);
        // The two stacks paired before the mismatch stay in the results after the throw.
        EXPECT_EQ(p.getProcessingResultsByFreq().at(8).stackTimes.size(), 2u); // kept
    }
    {
        VuzuriZuduvProc p = s.proc({s.e1}, {true, true});
        // A two-entry mask for four stacks leads to std::out_of_range once processing reaches the
        // third stack.
        EXPECT_THROW(p.processFiles(), std::out_of_range);
    }
    {
        Site t;
        t.h1->stacks = block(4, 8, 100, hSignal(8));
        t.e1->stacks = block(3, 8, 100, eSignal(8, z));
        t.write();
        VuzuriZuduvProc p = t.proc({t.e1});
        // H has four stacks and E three, so reading E stack index 3 fails.
        expectVt([&] { p.processFiles(); }, "Invalid stack index requested for reading: 3",
                 VT_INVALID_ARGUMENT);
    }
    // a zero dipole length is the estimator's error
    VuzuriZuduvProc zero({s.path(s.e1)}, {false}, s.path(s.h1), false, {}, {0.0}, flat, {});
    EXPECT_THROW(zero.processFiles(), VtException);
}

TEST(VuzuriZuduvProc, DegenerateFilesGiveAnErrorOrNothing) {
    const std::complex<double> z = std::polar(10.0, M_PI / 4);
    // a transmitter frequency of 0 (or one no stack can hold) is refused instead of giving rho = inf
    for (float f : {0.0f, -8.0f, 0.2f, 2000.0f}) {
        Site s;
        s.h1->stacks = block(2, 8, 100, hSignal(8));
        s.e1->stacks = block(2, 8, 100, eSignal(8, z));
        for (auto* ch : {s.h1, s.e1})
            for (auto& r : ch->stacks)
                r.txFrequency = f;
        s.write();
        VuzuriZuduvProc p = s.proc({s.e1});
        expectVt([&] { p.processFiles(); }, "Invalid transmitter frequency in stacked data",
                 VT_INVALID_INPUT);
        // The throw comes before any frequency entry is made.
        EXPECT_TRUE(p.getProcessingResultsByFreq().empty());
    }
    // files without stacks, and files without a common time, give no estimates
    {
        Site s;
        s.h1->stacks = block(2, 8, 100, hSignal(8));
        s.write(); // E1 gets a stacked file with its header only
        VuzuriZuduvProc p = s.proc({s.e1});
        p.processFiles();
        EXPECT_TRUE(p.getProcessingResultsByFreq().empty());
        // The header-only file used as the H file, with no E files, gives nothing either.
        VuzuriZuduvProc q({}, {}, s.path(s.e1), false, {}, {}, CalibrationLUT(kFlat, 2), {});
        q.processFiles();
        EXPECT_TRUE(q.getProcessingResultsByFreq().empty());
    }
    {
        Site s;
        s.h1->stacks = block(2, 8, 100, hSignal(8));
        // E times 200 and 201 never meet H times 100 and 101, so no pair forms and no frequency
        // entry is made.
        s.e1->stacks = block(2, 8, 200, eSignal(8, z));
        s.write();
        VuzuriZuduvProc p = s.proc({s.e1});
        p.processFiles();
        EXPECT_TRUE(p.getProcessingResultsByFreq().empty());
    }
}
