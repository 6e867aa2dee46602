#include "DemoReceiverData.h"

#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticKinds.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticScheme.h"
#include "support/SyntheticTxSchedule.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/calibration/KBXSim.h"
#include "vtlib/engine/MtSynth.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orvdemo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;
constexpr uint32_t kMtStart = 1718215200; // 2024-06-12 18:00:00 UTC
constexpr uint32_t kPntStart = kMtStart - 7200;
constexpr uint32_t kCsamtStart = kMtStart + 3600;
constexpr uint32_t kTdemStart = kMtStart + 7200;
constexpr float kStackRate = 24000.0f;
constexpr double kTxCurrent = 10.0; // A
constexpr double kTdemFrequency = 25.0;
constexpr double kLoopRadius = 50.0; // the square loop has this circle's area
constexpr double kCoilArea = 1000.0; // m^2, effective area of the TDEM receiver coil

// One channel's samples per level, in the order of the recording's channels.
using LevelContent = std::function<std::vector<std::vector<double>>(size_t samples, double rate, unsigned level)>;

// The receiver notes each channel's low-pass filter, 10 kHz; the system response needs it. The
// board's own record of it in every file header says the same: on the first boards the filter
// code 0 is 10 kHz, on the later ones the switched filter 1.
std::string writeWithLowPass(orvtest::SyntheticRecording& rec) {
    for (orvtest::SyntheticChannel& ch : rec.channels) {
        ch.chansExtra["lp"] = 10000;
        const bool firstBoards = ch.boardName.rfind("KBX01", 0) == 0 || ch.boardName.rfind("KBX05", 0) == 0;
        ch.lpfOn = !firstBoards;
        ch.lpfSelect = firstBoards ? 0 : 1;
    }
    return rec.write();
}

// Writes the recording's layout, then fills every continuous decimated level with `content`.
std::string writeContinuous(orvtest::SyntheticRecording& rec, const LevelContent& content) {
    const std::string folder = writeWithLowPass(rec); // every file in place, with zero samples
    unsigned levelIndex = 0;
    for (const orvtest::SyntheticLevel& level : rec.levels()) {
        if (level.segmented)
            throw std::runtime_error("the demo writes continuous levels only");
        std::vector<std::vector<std::string>> names(rec.channels.size());
        std::vector<std::vector<std::vector<uint8_t>>> files(rec.channels.size());
        for (size_t c = 0; c < rec.channels.size(); ++c) {
            for (unsigned seq = 1;; ++seq) {
                const std::string path = rec.decimatedFilePath(rec.channels[c], level.extension, seq);
                if (!fs::exists(path))
                    break;
                names[c].push_back(path);
                files[c].push_back(orvtest::readFileBytes(path));
            }
        }
        size_t total = 0;
        for (const auto& bytes : files[0])
            total += (bytes.size() - 128) / 4;
        const auto samples = content(total, level.samplingRate, levelIndex++);
        for (size_t c = 0; c < rec.channels.size(); ++c) {
            size_t i = 0;
            for (auto& bytes : files[c])
                for (size_t pos = 128; pos + 4 <= bytes.size(); pos += 4)
                    orvtest::putF32(&bytes[pos], static_cast<float>(samples[c][i++]));
            for (size_t f = 0; f < files[c].size(); ++f)
                orvtest::writeFileBytes(names[c][f], files[c][f]);
        }
    }
    return folder;
}

orvtest::SyntheticRecording& newRecording(std::deque<orvtest::SyntheticRecording>& recs, const std::string& parent,
                                          const std::string& instrument, const std::string& station,
                                          uint32_t start, uint32_t seconds, double lat, double lon) {
    recs.emplace_back(parent);
    orvtest::SyntheticRecording& r = recs.back();
    r.instrumentId = instrument;
    r.stationName = station;
    r.start = start;
    r.durationSeconds = seconds;
    r.latitude = lat;
    r.longitude = lon;
    r.altitude = 350.0;
    return r;
}

// The 150 Hz and 30 Hz continuous levels: a small, quick MT recording.
uint32_t continuousScheme() {
    return orvtest::makeScheme(13, 0, 0, 0, true, true);
}

// The demo's coils are of one type the program knows; their calibration files are flat in magnitude,
// and the program takes a coil's output as inverted (it turns every coil's phase by 180 degrees).
constexpr int kCoilType = 4; // row of "KCR-140" in the sensor table
const char* const kCoilTypeName = "KCR-140";

// A field as the demo's coil hands it to the receiver.
double throughCoil(double field) {
    return -field;
}

std::vector<double> throughCoil(std::vector<double> field) {
    for (double& v : field)
        v = throughCoil(v);
    return field;
}

orvtest::SyntheticChannel& magnetic(orvtest::SyntheticRecording& r, int index, const std::string& tag, int serial,
                                    bool typed = true) {
    orvtest::SyntheticChannel& ch = r.addChannel(index, tag);
    ch.sensorSerial = serial;
    if (typed) {
        ch.sensorType = kCoilType;
        ch.sensorTypeName = kCoilTypeName;
        // A connected coil reports itself; without it the program shows the sensor as missing.
        ch.chansExtra["model_detected_analog"] = kCoilTypeName;
    }
    return ch;
}

std::vector<calfix::Point> flatUnit() {
    std::vector<calfix::Point> points;
    for (double f : {1e-5, 1e-3, 0.1, 1.0, 10.0, 100.0, 1e3, 1e4, 2e4})
        points.push_back({float(f), 1.0f, 0.0f});
    return points;
}

void writeReceiverCal(const std::string& folder, const orvtest::SyntheticRecording& r) {
    calfix::UniversalFile file;
    file.instSerial = r.instrumentId;
    file.receiverModel = r.receiverModel;
    file.timestamp = r.start - 30 * 86400;
    for (const orvtest::SyntheticChannel& ch : r.channels) {
        calfix::Tag t;
        t.tag = ch.tag;
        t.board = ch.boardName;
        for (int k = 0; k < 4; ++k)
            t.responses.push_back({"LPF", flatUnit()});
        file.tags.push_back(t);
    }
    orvtest::writeFileBytes(folder + "/" + r.instrumentId + ".rxcal", calfix::universalBytes(file));
}

void writeSensorCal(const std::string& folder, const orvtest::SyntheticChannel& ch) {
    const int serial = ch.sensorSerial;
    calfix::UniversalFile sensor;
    sensor.fileType = 5;
    sensor.sensorSerial = std::to_string(serial);
    sensor.sensorType = ch.sensorTypeName;
    calfix::Tag w;
    w.tag = "w";
    w.responses.push_back({"W", flatUnit()});
    sensor.tags.push_back(w);
    orvtest::writeFileBytes(folder + "/" + std::to_string(serial) + ".scal", calfix::universalBytes(sensor));
}

// Step-off voltage per m^2 at the centre of a circular loop carrying `current` over a half-space.
double stepOff(double t, double rho, double current) {
    const double a = kLoopRadius, sigma = 1 / rho;
    const double u = std::sqrt(kMu0 * sigma / (4 * t)) * a;
    return (current / (sigma * a * a * a)) *
           (3 * std::erf(u) - 2 / std::sqrt(kPi) * u * (3 + 2 * u * u) * std::exp(-u * u));
}

// The receiver's delay from the switch-off to the first sample, as the TDEM site takes it off:
// 37 samples less the fixed delay of the analogue chain.
const double kReceiverDelay = 37.0 / kStackRate - static_cast<double>(31.22e-6f);

// One bipolar period sampled from an eighth of a period before each switch-off.
double tdemResponse(double t) {
    const double half = 0.5 / kTdemFrequency;
    const double sign = t < half ? 1 : -1;
    const double since = std::fmod(t, half) - 0.125 / kTdemFrequency + kReceiverDelay;
    return since <= 0 ? 0.0 : sign * kCoilArea * stepOff(since, kHalfSpaceRho, kTxCurrent);
}

// The bipolar transmitter current of that period: on for a quarter period up to each switch-off.
double tdemCurrent(double t) {
    const double u = std::fmod(t * kTdemFrequency, 1.0);
    if (u < 0.125 || u >= 0.875)
        return kTxCurrent;
    if (u >= 0.375 && u < 0.625)
        return -kTxCurrent;
    return 0.0;
}

nlohmann::json tdemLoop() {
    const double side = kLoopRadius * std::sqrt(kPi);
    return {{"tx_loop_width_m", side}, {"tx_loop_len_m", side}, {"tx_loop_turns", 1},
            {"ramp_time_us", 0.0},     {"current_A", kTxCurrent}};
}

} // namespace

std::complex<double> mtImpedance(double f) {
    return mtsynth::twoLayer(f, kMtEarth.rhoTop, kMtEarth.rhoBottom, kMtEarth.thickness);
}

double mtApparentResistivity(double f) {
    return mtsynth::apparentResistivity(mtImpedance(f), f);
}

double mtPhaseDegrees(double f) {
    return mtsynth::phaseDegrees(mtImpedance(f));
}

std::vector<double> csamtFrequencies() {
    // Each divides the stack rate, so every stack holds whole periods.
    return {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 4000, 8000};
}

DemoFolders writeReceiverData(const std::string& folder, const DemoOptions& options) {
    DemoFolders out;
    out.receiverData = (fs::path(folder) / "receiver-data").string();
    if (fs::exists(out.receiverData))
        throw std::runtime_error(out.receiverData + " exists already; choose a new folder");
    out.calibration = out.receiverData + "/calibration";
    fs::create_directories(out.calibration);
    const std::string& parent = out.receiverData;
    std::deque<orvtest::SyntheticRecording> recs;

    // MT: a local station and its remote reference over the same layered earth, recording the
    // same time span; the remote's magnetic field is the local one without noise.
    const mtsynth::Earth earth = mtsynth::oneDimensional(&mtImpedance);
    auto mtFields = [&](size_t n, double rate, unsigned level) {
        mtsynth::Options o;
        o.seed = options.seed * 1000 + level;
        o.noiseOnH = 0.01;
        return mtsynth::fieldsInVolts(n, rate, earth, o);
    };
    orvtest::SyntheticRecording& local =
        newRecording(recs, parent, "10128", "MT01", kMtStart, options.mtSeconds, 49.2611, -123.2531);
    local.decimationScheme = continuousScheme();
    local.addChannel(0, "E1");
    local.addChannel(1, "E2");
    magnetic(local, 2, "H1", 5101);
    magnetic(local, 3, "H2", 5102);
    magnetic(local, 4, "H3", 5103);
    out.mtLocal = writeContinuous(local, [&](size_t n, double rate, unsigned level) {
        auto f = mtFields(n, rate, level);
        return std::vector<std::vector<double>>{f[0], f[1], throughCoil(f[2]), throughCoil(f[3]), throughCoil(f[4])};
    });
    orvtest::SyntheticRecording& remote =
        newRecording(recs, parent, "10130", "RR01", kMtStart, options.mtSeconds, 49.4120, -123.0105);
    remote.decimationScheme = continuousScheme();
    magnetic(remote, 0, "H1", 5201);
    magnetic(remote, 1, "H2", 5202);
    out.mtRemote = writeContinuous(remote, [&](size_t n, double rate, unsigned level) {
        auto f = mtFields(n, rate, level);
        return std::vector<std::vector<double>>{throughCoil(f[5]), throughCoil(f[6])};
    });

    // PNT: two sensors side by side see the same field, each with its own noise (the second twice
    // the first's).
    orvtest::SyntheticRecording& pnt =
        newRecording(recs, parent, "10132", "PNT1", kPntStart, options.mtSeconds, 49.2618, -123.2540);
    pnt.layoutType = 1; // parallel sensors: the layout pane offers the noise test
    pnt.decimationScheme = continuousScheme();
    magnetic(pnt, 0, "H1", 5301);
    magnetic(pnt, 1, "H2", 5302);
    out.pnt = writeContinuous(pnt, [&](size_t n, double rate, unsigned level) {
        mtsynth::Options o;
        o.seed = options.seed * 2000 + level;
        auto f = mtsynth::fieldsInVolts(n, rate, mtsynth::oneDimensional(&mtImpedance), o);
        std::mt19937_64 rng(o.seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        double power = 0;
        for (double v : f[5])
            power += v * v;
        const double sigma = 0.05 * std::sqrt(power / double(std::max<size_t>(n, 1)));
        std::vector<std::vector<double>> s{f[5], f[5]};
        for (size_t i = 0; i < n; ++i) {
            s[0][i] += sigma * gauss(rng);
            s[1][i] += 2 * sigma * gauss(rng);
        }
        return std::vector<std::vector<double>>{throughCoil(s[0]), throughCoil(s[1])};
    });

    // CSAMT: per transmitter frequency four stacks of E1 and H1 over the half-space, and the
    // transmitter's current recording of the same stacks.
    const std::vector<double> freqs = csamtFrequencies();
    const uint32_t csamtSeconds = uint32_t(freqs.size() * 4 + 60);
    orvtest::SyntheticRecording& csamt =
        newRecording(recs, parent, "10131", "CS01", kCsamtStart, csamtSeconds, 49.3005, -123.1502);
    orvtest::makeCsamt(csamt);
    csamt.writeRaw = false;
    csamt.writeDecimated = false;
    orvtest::SyntheticChannel& e = csamt.addChannel(0, "E1");
    orvtest::SyntheticChannel& h = magnetic(csamt, 1, "H1", 5401);
    orvtest::SyntheticRecording& csamtTx =
        newRecording(recs, parent, "30001", "TX01", kCsamtStart - 30, csamtSeconds + 60, 49.3502, -123.1507);
    orvtest::makeJex(csamtTx);
    csamtTx.editRecmeta = [jex = csamtTx.editRecmeta, freqs = csamtFrequencies()](nlohmann::json& j) {
        jex(j);
        j["jexconfig"]["jexSched"] =
            orvtest::txScheduleJexconfig(std::vector<float>(freqs.begin(), freqs.end()))["jexSched"];
    };
    csamtTx.writeRaw = false;
    csamtTx.writeDecimated = false;
    orvtest::SyntheticChannel& c = csamtTx.channel("C1");
    e.chansExtra["dipole"] = {{"line_idx", 1}, {"station_idx", 0}, {"name", "CS01"}};
    const double dipole = e.length1 + e.length2;
    // E reaches the board through its electrodes' input network, which the program takes off.
    const KBXSim board(CHANNEL_TYPE_ELECTRIC, getChanModule(e.boardName), e.potP, e.potN);
    uint32_t t = kCsamtStart + 10;
    for (double f : freqs) {
        const unsigned period = unsigned(kStackRate / f);
        const unsigned samples = period * std::max(2u, (240 + period - 1) / period);
        const double w = 2 * kPi * f;
        const double z = std::sqrt(5.0 * kHalfSpaceRho * f); // (mV/km)/nT, phase 45 degrees
        const double hAmp = 1e-3;                            // 1 nT
        const double eAmp = z * dipole / 1e6;
        const std::complex<double> in = board.getEInputResponseAtFrequency(f);
        const double inGain = std::abs(in), inPhase = std::arg(in);
        for (int k = 0; k < 4; ++k, ++t) {
            auto add = [&](orvtest::SyntheticChannel& ch, const orvtest::Signal& s) {
                ch.stacks.push_back(orvtest::makeStacks(1, samples, kStackRate, float(f), t, 1, s)[0]);
            };
            add(h, [=](double s) { return throughCoil(hAmp * std::sin(w * s)); });
            add(e, [=](double s) { return eAmp * inGain * std::sin(w * s + kPi / 4 + inPhase); });
            add(c, [=](double s) { return std::sin(w * s) >= 0 ? kTxCurrent : -kTxCurrent; });
        }
    }
    out.csamt = writeWithLowPass(csamt);
    out.csamtTx = writeWithLowPass(csamtTx);

    // TDEM: twenty stacks of the half-space's decay in a square loop, and the loop's current.
    orvtest::SyntheticRecording& tdem =
        newRecording(recs, parent, "20001", "TD01", kTdemStart, 600, 49.2402, -123.1987);
    tdem.surveyTechnique = 3;
    tdem.writeRaw = false;
    tdem.writeDecimated = false;
    // The TDEM coil's decay is written as its effective area sees it, with no sensor response.
    orvtest::SyntheticChannel& coil = magnetic(tdem, 0, "H1", 5501, false);
    coil.boardName = "KBX03-A";
    tdem.editRecmeta = [](nlohmann::json& j) {
        nlohmann::json layout = tdemLoop();
        layout["version"] = 1;
        layout["overrideTxMetadata"] = false;
        layout["manual_gate_delay_s"] = 0.0;
        j["layout"]["tdem_layout"] = layout;
    };
    orvtest::SyntheticRecording& tdemTx =
        newRecording(recs, parent, "30002", "TX02", kTdemStart - 30, 660, 49.2402, -123.1987);
    orvtest::makeJex(tdemTx);
    tdemTx.writeRaw = false;
    tdemTx.writeDecimated = false;
    tdemTx.editRecmeta = [jex = tdemTx.editRecmeta](nlohmann::json& j) {
        jex(j);
        j["jexconfig"]["jexSched"] = orvtest::txScheduleJexconfig({float(kTdemFrequency)})["jexSched"];
        j["layout"]["tx_layout"] = tdemLoop();
    };
    const unsigned tdemSamples = unsigned(kStackRate / kTdemFrequency);
    for (unsigned k = 0; k < 20; ++k) {
        const uint32_t when = kTdemStart + 1 + k;
        coil.stacks.push_back(orvtest::makeStacks(1, tdemSamples, kStackRate, float(kTdemFrequency), when, 1,
                                                  &tdemResponse)[0]);
        tdemTx.channel("C1").stacks.push_back(
            orvtest::makeStacks(1, tdemSamples, kStackRate, float(kTdemFrequency), when, 1, &tdemCurrent)[0]);
    }
    out.tdem = writeWithLowPass(tdem);
    out.tdemTx = writeWithLowPass(tdemTx);

    for (const orvtest::SyntheticRecording& r : recs) {
        writeReceiverCal(out.calibration, r);
        for (const orvtest::SyntheticChannel& ch : r.channels)
            if (ch.sensorSerial != 0)
                writeSensorCal(out.calibration, ch);
    }
    return out;
}

} // namespace orvdemo
