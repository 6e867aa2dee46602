/*
 * Checks that ReceiverCalibrationGenerator turns a recording of the internal calibration schedule
 * into a receiver calibration file whose points match the responses the channels were passed
 * through. Checks also that a too-short, stopped or empty run writes nothing or throws.
 * calibrationSignal builds each channel's waveform from a Cal_tableK712 schedule and a response,
 * and SyntheticRecording writes it to disk. The generator's setup and process calls then produce
 * an .rxcal file, which UniversalCalReader reads back so its header, tag records and response
 * points can be checked.
 */
#include "support/SyntheticBytes.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/Cal_tableK712.h"
#include "vtlib/calibration/ReceiverCalibrationGenerator.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>

namespace {

constexpr double kPi = 3.141592653589793;
using Response = std::function<std::complex<double>(double)>;

// The calibration signal as the receiver feeds it: a square wave of +-2.5 V whose odd
// harmonic h has amplitude (10/pi)/h and the phase that the generator reads as 1 + 0j,
// seen through a channel response H, step by step of the internal schedule.
orvtest::Signal calibrationSignal(const Cal_tableK712& table, Response H) {
    // The lambda keeps a reference to the table, so the schedule must outlive the returned signal;
    // in the test it lives for the whole test body.
    return [&table, H](double t) {
        for (const CalStepGroup_S& g : table.internalCalTable) {
            for (const CalFreqStep_S& s : g.steps) {
                // Steps are half-open intervals [start, start + duration); a time in no step falls
                // through to the zero below.
                if (t < s.start || t >= s.start + s.duration)
                    continue;
                // Time is measured from the start of the step, so every step begins at phase zero
                // of its own frequency.
                const double tau = t - static_cast<double>(s.start);
                double x = 0.0;
                // Only odd harmonics 1 to 9 are summed. For a 2000 Hz step, harmonics 1, 3 and 5
                // (2000, 6000, 10000 Hz) are kept and h = 7 (14000 Hz) stops the loop.
                for (int h = 1; h <= 9; h += 2) {
                    const double f = h * s.frequency;
                    // 11000 Hz keeps every summed harmonic below the Nyquist frequency of a 24000
                    // Hz recording, so none of them aliases.
                    if (f >= 11000.0)
                        break;
                    // 10/pi is the fundamental amplitude of a square wave of 2.5 V, divided by h
                    // for the higher harmonics; the channel response multiplies that complex
                    // amplitude.
                    const std::complex<double> a = H(f) * std::complex<double>(0.0, 10.0 / kPi / h);
                    x += (a * std::polar(1.0, 2 * kPi * f * tau)).real();
                }
                return x;
            }
        }
        return 0.0;
    };
}

} // namespace

TEST(ReceiverCalibrationGenerator, MeasuresEachChannelsResponseAtEveryStep) {
    orvtest::TempDir dir;
    Cal_tableK712 schedule(24000);
    schedule.addFreqsFor96K(); // harmonics as well, read below the Nyquist frequency
    // a pure delay on E1 catches a conjugated phase; a first-order low-pass on H1
    const Response hE = [](double f) { return 0.4 * std::polar(1.0, -2 * kPi * f * 20e-6); };
    // Gain 0.3 and a first-order corner at 2000 Hz; at 2000 Hz this gives 0.3/(1+j), a magnitude
    // of about 0.212 and -45 degrees.
    const Response hH = [](double f) { return 0.3 / std::complex<double>(1.0, f / 2000.0); };

    orvtest::SyntheticRecording rec(dir.path());
    rec.durationSeconds = 320;
    auto& e1 = rec.addChannel(0, "E1");
    e1.signalUnits = orvtest::Units::AdcVolts;
    e1.signal = calibrationSignal(schedule, hE);
    auto& h1 = rec.addChannel(1, "H1");
    h1.signalUnits = orvtest::Units::AdcVolts;
    h1.signal = calibrationSignal(schedule, hH);
    const std::string folder = rec.write();

    // Each tag maps to its channel's subfolder, /0 and /1, matching the channel indices given to
    // addChannel.
    ReceiverCalibrationGenerator gen({{"E1", folder + "/0"}, {"H1", folder + "/1"}});
    gen.setup(true);
    const std::string out = dir.subdir("out") + "/";
    // Capturing stdout keeps the generator's progress output out of the test log; the captured
    // text is discarded.
    testing::internal::CaptureStdout();
    const auto result = gen.process(out, false);
    testing::internal::GetCapturedStdout();
    // Each tag is expected to report 4, one per step group of the schedule; numResponses is
    // checked against the same count below.
    EXPECT_EQ(result, (std::map<std::string, unsigned int>{{"E1", 4}, {"H1", 4}}));
    unsigned seconds = 0;
    for (const CalStepGroup_S& g : schedule.internalCalTable)
        for (const CalFreqStep_S& s : g.steps)
            seconds += static_cast<unsigned>(s.duration);
    // Progress counts each step's duration once per channel, so two channels give twice the
    // schedule's total seconds.
    EXPECT_EQ(gen.getProgressSeconds(), 2 * seconds);

    const std::string file = out + "10128_5F5E1000.rxcal";
    ASSERT_TRUE(std::filesystem::exists(file));
    UniversalCalReader reader;
    ASSERT_TRUE(reader.readData(file, true, false)); // sorted, not compensated
    EXPECT_EQ(reader.calibrationType, UNIVERSAL_CAL_RX);
    EXPECT_EQ(reader.getInstSerial(), "10128");
    EXPECT_EQ(reader.value("Timestamp(UTC)").value.u32, 1600000000u);
    EXPECT_EQ(reader.value("ReceiverModel").text(), "ZMK03");
    EXPECT_EQ(reader.value("CalibrationType").value.u8, 2);
    EXPECT_EQ(reader.tagRecords.at("H1").index, 1);
    EXPECT_EQ(reader.tagRecords.at("H1").getBoardModel(), "KBX06-B");

    // Each tag is compared against the very response its signal was generated through.
    for (const auto& [tag, H] : {std::pair<std::string, Response>{"E1", hE}, {"H1", hH}}) {
        ASSERT_EQ(reader.tagRecords.at(tag).numResponses, 4);
        for (int g = 0; g < 4; ++g) {
            // Each response's 8-character label must equal the magnetic fingerprint of its step
            // group, in the same order.
            EXPECT_EQ(std::string(reader.responseHeaders.at(tag).at(g).label, 8),
                      schedule.internalCalTable[static_cast<size_t>(g)].magneticFingerprint);
            // Every step contributes its fundamental plus one point per harmonic slot, up to the
            // first zero among its 16 slots.
            size_t expectedPoints = 0;
            for (const CalFreqStep_S& s : schedule.internalCalTable[static_cast<size_t>(g)].steps) {
                ++expectedPoints;
                for (int k = 0; k < 16 && s.harmonics[k]; ++k)
                    ++expectedPoints;
            }
            const auto& pts = reader.responses.at(tag).at(g);
            EXPECT_EQ(pts.size(), expectedPoints) << tag << " group " << g;
            int checked = 0;
            for (const CalResponseRecord_R& p : pts) {
                // The signal leaves out harmonics at or above 11000 Hz, so no response is expected
                // there.
                if (p.freq >= 11000.0f)
                    continue; // harmonics above the Nyquist frequency of this recording
                const std::complex<double> expected = H(p.freq);
                EXPECT_NEAR(p.real, expected.real(), 2e-4) << tag << " " << p.freq << " Hz";
                EXPECT_NEAR(p.imag, expected.imag(), 2e-4) << tag << " " << p.freq << " Hz";
                ++checked;
            }
            // Requiring more than five compared points stops a group from passing only because
            // nearly all its points were skipped.
            EXPECT_GT(checked, 5) << tag << " group " << g;
        }
    }
}

// A one-second recording must be refused at setup. A generator stopped before process must return
// 0 for each tag and leave the output folder empty.
TEST(ReceiverCalibrationGenerator, StoppedOrShortRunsWriteNothing) {
    orvtest::TempDir dir;
    orvtest::SyntheticRecording rec(dir.path());
    rec.durationSeconds = 60;
    rec.addChannel(0, "E1");
    // Setting stop one second after start leaves too little data for setup.
    rec.stop = rec.start + 1;
    const std::string folder = rec.write();

    ReceiverCalibrationGenerator tooShort({{"E1", folder + "/0"}});
    try {
        tooShort.setup(false);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Recording is too short to be processed");
        EXPECT_EQ(e.type, VT_INVALID_DATA);
    }

    ReceiverCalibrationGenerator stopped({{"E1", folder + "/0"}});
    // Stopping before process makes the run return 0 for E1 and leaves the output folder empty.
    stopped.stop();
    const std::string out = dir.subdir("out") + "/";
    EXPECT_EQ(stopped.process(out, true), (std::map<std::string, unsigned int>{{"E1", 0}}));
    EXPECT_TRUE(std::filesystem::is_empty(out));

    // An empty tag map is also refused at setup.
    EXPECT_THROW(ReceiverCalibrationGenerator({}).setup(false), VtException);
}
