#include "support/CalFixtures.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "vtlib/calibration/KBXSim_Magnetic.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/KVRZNL6Processing.h"

#include <gtest/gtest.h>
#include <unsupported/Eigen/FFT>

#include <cmath>
#include <complex>
#include <random>

// A half-space recorded through a known sensor and board, processed with the system
// response built from their calibration files: every phase convention of the chain
// (file points, delay compensation, coil polarity, electric input, interpolation,
// estimator) has to agree for the apparent resistivity and phase to come out.
namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;
constexpr unsigned kRate = 24000;
constexpr unsigned kSeconds = 30;
constexpr double kDipole = 100.0;

// (mV/km)/nT of a 100 ohm m half-space, e^{+i omega t}: phase +45 degrees.
cd halfSpace(double f) {
    return std::sqrt(cd(0.0, 2 * kPi * f * kMu0 * 100.0)) / (kMu0 * 1e3);
}

// Induction coil: 100 mV/nT (sensor calibrations are in mV/nT) between a second-order
// high-pass at 5 Hz and its resonance at 30 kHz, so that its phase turns across the band
// without a slope steep enough to bias the windowed estimates.
cd coil(double f) {
    const cd s(0.0, f / 5.0), r(0.0, f / 30000.0);
    return 100.0 * s * s / (1.0 + s / 0.7 + s * s) / (1.0 + r / 0.8 + r * r);
}

// One electrode leg of the KBX06 input as a chain of voltage dividers: the source and the
// 100-ohm series resistor into 8.9 pF to ground, then 390 ohm and the choke (1 mH, 16 ohm,
// across 2490 ohm) into 1 nF to ground.
cd inputLeg(double contact, double f) {
    const cd s(0.0, 2 * kPi * f);
    const cd choke = 1.0 / (1.0 / (16.0 + s * 1e-3) + 1.0 / 2490.0);
    const cd series = 390.0 + choke, out = 1.0 / (s * 1e-9);
    const cd node = 1.0 / (s * 8.9e-12 + 1.0 / (series + out));
    return node / (contact + 100.0 + node) * out / (series + out);
}

// What the board's internal calibration measures for low-pass position k.
cd boardChain(const KBXSim& board, int k, double f) {
    return board.getCommonPathFilterStageResponsesAtFrequency(k, f)[0];
}

// Frequencies of the calibration files: log-spaced below 1 kHz, every 100 Hz above.
std::vector<double> calibrationGrid() {
    std::vector<double> f;
    for (int i = 0; i < 100; ++i)
        f.push_back(0.05 * std::pow(1000.0 / 0.05, i / 100.0));
    for (double x = 1000.0; x <= 12000.0; x += 100.0)
        f.push_back(x);
    return f;
}

} // namespace

TEST(SystemResponseEndToEnd, CalibratedHalfSpaceGivesItsResistivityAndPhase) {
    orvtest::TempDir dir("calchain");
    // Electric and magnetic channels on boards with different input filters and delays, so
    // that the receiver calibration does not cancel in the impedance.
    const KBXSim_Magnetic eBoard(RX_MODULE_KBX06_B), hBoard(RX_MODULE_KBX06_C);
    const std::vector<double> grid = calibrationGrid();

    // Calibration files: the coil (its curve with the output reversed, as coil files give
    // it) and the receiver channels, one response per low-pass position.
    calfix::UniversalFile coilFile;
    coilFile.fileType = 5;
    coilFile.sensorType = "ZKCR-20";
    calfix::Tag axis;
    axis.tag = "X";
    axis.responses.push_back({"COIL", calfix::pointsOf(grid, [](double f) { return coil(f); })});
    coilFile.tags.push_back(axis);
    const std::string coilPath = dir.file("coil.scal");
    orvtest::writeFileBytes(coilPath, calfix::universalBytes(coilFile));

    calfix::UniversalFile rxFile; // receiver type 1: compensated for the board delay on reading
    for (const char* t : {"E1", "E2", "H1", "H2"}) {
        const bool electric = t[0] == 'E';
        calfix::Tag tag;
        tag.tag = t;
        tag.board = electric ? "KBX06-B" : "KBX06-C";
        for (int k = 0; k < 4; ++k)
            tag.responses.push_back({"RX", calfix::pointsOf(grid, [&](double f) {
                                         return boardChain(electric ? eBoard : hBoard, k, f);
                                     })});
        rxFile.tags.push_back(tag);
    }
    const std::string rxPath = dir.file("rx.rxcal");
    orvtest::writeFileBytes(rxPath, calfix::universalBytes(rxFile));

    // The recorded series also carry the converter's pipeline delay net of the board's,
    // which is what the compensation of the receiver calibration puts back.
    const double eTau = static_cast<double>(6.0e-6f - 37.0f / 96000.0f);
    const double hTau = static_cast<double>(1.252e-5f - 37.0f / 96000.0f);
    auto eRecorded = [&](double f) { return boardChain(eBoard, 0, f) * std::polar(1.0, 2 * kPi * f * eTau); };
    auto hRecorded = [&](double f) { return boardChain(hBoard, 0, f) * std::polar(1.0, 2 * kPi * f * hTau); };

    orvtest::SyntheticRecording rec(dir.path());
    rec.durationSeconds = kSeconds;
    const char* tags[4] = {"E1", "E2", "H1", "H2"};
    std::map<ProcessingComponents, ChanParams> channels;
    for (int c = 0; c < 4; ++c) {
        auto& ch = rec.addChannel(c, tags[c]);
        ch.sampleRate = kRate;
        ch.length1 = ch.length2 = kDipole / 2;
        ChanParams p;
        p.empty = false;
        p.tag = tags[c];
        p.tsPath = rec.filePrefix(ch);
        p.recStartTime = rec.start;
        p.channelType = c < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
        p.dipoleLength = c < 2 ? kDipole : 1.0;
        p.lpf = c < 2 ? 17800 : 23000; // the first position on either board
        p.rxChanModuleType = c < 2 ? RX_MODULE_KBX06_B : RX_MODULE_KBX06_C;
        p.receiverType = RECEIVER_KVR4M;
        p.rxCalFile = rxPath;
        // dry ground: high enough for the electric input network to turn the phase by degrees
        p.posResistance = 60000;
        p.negResistance = 90000;
        if (c >= 2) {
            p.sensorType = SENSOR_ZKCR20;
            p.sensorCalFile = coilPath;
        }
        channels[static_cast<ProcessingComponents>(c)] = p;
    }

    // Random magnetic spectra, 1/sqrt(f); Ex = Z Hy, Ey = -Z Hx; each channel through its
    // physical response.
    const size_t n = size_t(kRate) * kSeconds;
    const double df = double(kRate) / n;
    const size_t bins = n / 2 + 1;
    std::mt19937_64 rng(20240611);
    std::normal_distribution<double> gauss;
    std::vector<cd> hx(bins), hy(bins);
    for (size_t k = 1; k + 1 < bins; ++k) {
        const double a =
            std::sqrt(kRate * double(n) / 2.0) / std::sqrt(std::max(k * df, 1.0)) / std::sqrt(2.0);
        hx[k] = cd(gauss(rng), gauss(rng)) * a;
        hy[k] = cd(gauss(rng), gauss(rng)) * a;
    }
    auto electricInput = [&](double f) { return std::sqrt(inputLeg(60000, f) * inputLeg(90000, f)); };
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<cd> spectrum(bins);
    for (int c = 0; c < 4; ++c) {
        for (size_t k = 1; k + 1 < bins; ++k) {
            const double f = k * df;
            const double eVolts = kDipole * 1e-6, hVolts = 1e-3;
            switch (c) {
            case 0:
                spectrum[k] = halfSpace(f) * hy[k] * eVolts * eRecorded(f) * electricInput(f);
                break;
            case 1:
                spectrum[k] = -halfSpace(f) * hx[k] * eVolts * eRecorded(f) * electricInput(f);
                break;
            default:
                // the coil's own output is the reverse of its file's curve
                spectrum[k] = (c == 2 ? hx[k] : hy[k]) * hVolts * -coil(f) * hRecorded(f);
                break;
            }
        }
        spectrum[0] = spectrum[bins - 1] = 0.0;
        std::vector<double> series;
        fft.inv(series, spectrum);
        rec.channels[static_cast<size_t>(c)].samples = std::move(series);
    }
    rec.write();

    testing::internal::CaptureStdout();
    auto* response = new SystemResponse(channels, PROCESS_ORTHOGONAL, false);
    const auto sets = response->getSystemResponses();
    EXPECT_EQ(sets[0].at(Hx).sourceFlags, 1 + 2 + 8);
    EXPECT_EQ(sets[0].at(Ex).sourceFlags, 1);
    KVRZNL6Processing run(rec.start, rec.start + kSeconds, MTProcessingParams(), response);
    for (auto& c : channels)
        run.setupChannel(c.first, c.second);
    run.process();
    testing::internal::GetCapturedStdout();

    const auto& averages = run.getProcOutput();
    const auto& mt = run.getMtOutputs();
    int checked = 0;
    for (const auto& a : averages) {
        const double f = a.first;
        if (a.second.numEstimates < 5000)
            continue;
        const MTOutParams& o = mt.at(f);
        EXPECT_NEAR(o.tensor.rhoXY, 100.0, 2.0) << f << " Hz";
        EXPECT_NEAR(o.tensor.rhoYX, 100.0, 2.0) << f << " Hz";
        EXPECT_NEAR(o.tensor.phsXY * 180 / kPi, 45.0, 1.0) << f << " Hz";
        EXPECT_NEAR(o.tensor.phsYX * 180 / kPi, 45.0 - 180.0, 1.0) << f << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 10);
}
