#include "DemoReceiverData.h"

#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticKinds.h"
#include "support/SyntheticRecording.h"
#include "support/SyntheticScheme.h"
#include "support/SyntheticTxSchedule.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/calibration/KBXSim.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/engine/MtSynth.h"
#include "vtlib/results/TDEMProcessor.h"

#include <unsupported/Eigen/FFT>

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
constexpr double kTxCurrent = kTdemCurrent;
constexpr double kTdemFrequency = 25.0;
constexpr double kLoopRadius = 50.0; // the square loop has this circle's area
constexpr double kCoilArea = 1000.0; // m^2, effective area of the TDEM receiver coil

// One channel's samples per level, in the order of the recording's channels.
using LevelContent = std::function<std::vector<std::vector<double>>(size_t samples, double rate, unsigned level)>;

// The receiver's statistics file: a status record per minute begun, with the recording's position,
// a good fix, a warm but healthy instrument on a full battery, and a record per recorded channel
// with its levels, nothing saturated and no frame missing.
orvtest::SyntheticStats receiverStats(const orvtest::SyntheticRecording& rec) {
    orvtest::SyntheticStats stats;
    const uint32_t minutes = std::max<uint32_t>(1, (rec.durationSeconds + 59) / 60);
    for (uint32_t m = 0; m < minutes; ++m) {
        orvtest::StatsInterval interval;
        orvtest::StatsStatusRecord& s = interval.status;
        s.word0 = rec.start + 60 * m;
        s.latitude = float(rec.latitude);
        s.longitude = float(rec.longitude);
        s.altitude = float(rec.altitude);
        s.satellites = uint8_t(9 + m % 4);
        s.temperature = int8_t(24 + m % 6);
        s.cpuTemperature = int8_t(46 + m % 5);
        s.batteryMv = uint16_t(12600 - 5 * m);
        for (const orvtest::SyntheticChannel& ch : rec.channels) {
            if (!ch.on)
                continue;
            orvtest::StatsChannelRecord c;
            c.index = uint8_t(ch.index);
            c.min = -0.25f;
            c.max = 0.25f;
            c.level3 = 0.0f;
            interval.channels.push_back(c);
        }
        stats.intervals.push_back(interval);
    }
    return stats;
}

// The receiver notes each channel's low-pass filter, 10 kHz; the system response needs it. The
// board's own record of it in every file header says the same: on the first boards the filter
// code 0 is 10 kHz, on the later ones the switched filter 1. Beside the recording it leaves its
// statistics file.
std::string writeWithLowPass(orvtest::SyntheticRecording& rec) {
    rec.stats = receiverStats(rec);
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

// The 150 Hz and 30 Hz continuous levels with a period of that code: a small, quick recording.
// Processing makes one cross-power per frequency and period, so the MT recordings take periods of
// a minute (code 1) and give the cross-power editor a point per minute to mask; the noise test
// keeps ten minutes (code 13), which its spectra were checked with.
uint32_t continuousScheme(unsigned periodCode) {
    return orvtest::makeScheme(periodCode, 0, 0, 0, true, true);
}
constexpr unsigned kMtPeriodCode = 1;
constexpr unsigned kPntPeriodCode = 13;

// The demo's coils are of one type the program knows. Their output and their calibration files
// follow that type's nominal response on the channel's board, as the program models it, so the
// field view (which knows a coil by its type alone) and the project (which reads the files) agree.
constexpr int kCoilType = 4; // row of "KCR-140" in the sensor table
const char* const kCoilTypeName = "KCR-140";

// The coil type's built-in curve on the channel's board, as its calibration file holds it.
CalibrationLUT coilCurve(const orvtest::SyntheticChannel& ch) {
    const GenericCalEntry_S& entry = sensorArray[kCoilType].genericCals[getChanModule(ch.boardName)];
    CalibrationLUT curve(entry.entries, entry.count);
    curve.unwrapPhases(-180.0);
    return curve;
}

// What the coil hands the receiver per unit field at f Hz: the curve, and the program takes a
// coil's output as inverted (it turns every coil's phase by 180 degrees).
std::complex<double> coilResponse(const CalibrationLUT& curve, double f) {
    CalibrationLUT at;
    at.addRecord({f, 0.0, 0.0, 0.0});
    const int upper = std::max(curve.findClosestFreqIdx(f, true), 0);
    return -CalibrationLUT::getInterpolatedResponse(at, 0, curve, unsigned(upper));
}

// A field through the coil, sampled at `rate`. The series is one period of a periodic signal, as
// the synthetic fields are made, so the response applies exactly in the frequency domain.
std::vector<double> throughCoil(const orvtest::SyntheticChannel& ch, const std::vector<double>& field, double rate) {
    const CalibrationLUT curve = coilCurve(ch);
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<std::complex<double>> spectrum;
    fft.fwd(spectrum, field);
    const size_t n = field.size();
    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] = k == 0 || 2 * k == n ? 0.0 : spectrum[k] * coilResponse(curve, double(k) * rate / double(n));
    std::vector<double> out;
    fft.inv(out, spectrum);
    out.resize(n);
    return out;
}

// The samples of a level as the receiver records them: the channels come made over a whole period
// of the synthesis (at least n samples), the coils' fields pass through their coils, and the first
// n samples are kept.
std::vector<std::vector<double>> recorded(const orvtest::SyntheticRecording& rec, std::vector<std::vector<double>> channels,
                                          size_t n, double rate) {
    for (size_t c = 0; c < channels.size(); ++c) {
        if (rec.channels[c].sensorType == kCoilType)
            channels[c] = throughCoil(rec.channels[c], channels[c], rate);
        channels[c].resize(n);
    }
    return channels;
}

// The length of the synthesis' period for n samples: it makes its spectra on a power of two.
size_t synthesisPeriod(size_t n) {
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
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

// The TDEM coil talks to the receiver digitally: the receiver reads the coil's model and serial
// number from it and writes them beside the configured sensor, whose serial a configuration
// leaves to the coil itself.
orvtest::SyntheticChannel& tdemCoil(orvtest::SyntheticRecording& r, int index, const std::string& tag, int serial) {
    const SensorInfo_S& row = sensorArray[SENSOR_NTK3000];
    orvtest::SyntheticChannel& ch = r.addChannel(index, tag);
    ch.sensorSerial = serial;
    ch.sensorType = SENSOR_NTK3000;
    ch.sensorTypeName = row.commercialName;
    ch.chansExtra["model_detected_digital"] = row.modelNumber;
    ch.chansExtra["model_detected_analog"] = row.commercialName;
    ch.chansExtra["serial_detected"] = serial;
    ch.chansExtra["serial_config"] = 0;
    return ch;
}

// A coil input the receiver has but the recording leaves switched off: listed in its metadata
// with nothing detected on it, and no files (see dropUnusedInputs).
void unusedCoilInput(orvtest::SyntheticRecording& r, int index, const std::string& tag) {
    orvtest::SyntheticChannel& ch = r.addChannel(index, tag);
    ch.on = false;
    ch.writeRaw = false;
    ch.writeDecimated = false;
    ch.sensorTypeName = sensorArray[SENSOR_UNKNOWN].commercialName;
    ch.chansExtra["model_detected_analog"] = "Not Present";
}

// The receiver makes no folder for an input it does not record.
void dropUnusedInputs(const orvtest::SyntheticRecording& r) {
    for (const orvtest::SyntheticChannel& ch : r.channels)
        if (!ch.on)
            fs::remove_all(r.channelFolder(ch));
}

// The transmitter's current sensor, its own type in the sensor table, with a serial number and a
// calibration file of its own like every sensor the demo has.
constexpr int kCurrentSensorSerial = 6101;
void currentSensor(orvtest::SyntheticRecording& r) {
    orvtest::SyntheticChannel& c = r.channel("C1");
    c.sensorType = SENSOR_KX3;
    c.sensorTypeName = sensorArray[SENSOR_KX3].commercialName;
    c.sensorSerial = kCurrentSensorSerial;
}

// The recorder's entry of its current channel, as a transmitter recording's "jexconfig" keeps it.
nlohmann::json currentEntry(const orvtest::SyntheticRecording& r) {
    nlohmann::json entry = r.chansEntry(r.channel("C1"));
    for (const char* key : {"ty", "model_detected_digital", "model_detected_analog"})
        entry.erase(key);
    entry["version"] = 1;
    return nlohmann::json::array({entry});
}

// The receivers' own response is flat. Its points lie as densely as a measured curve's: the program
// interpolates between points, and a coarse receiver curve against a dense coil curve would not
// line up between a coil's channel and an electric one (10 per decade, every 250 Hz above 1 kHz,
// where the receiver's delay turns the phase fast).
std::vector<calfix::Point> flatUnit() {
    std::vector<calfix::Point> points;
    for (int k = -50; k < 30; ++k)
        points.push_back({float(std::pow(10.0, k / 10.0)), 1.0f, 0.0f});
    for (double f = 1000.0; f <= 20000.0; f += 250.0)
        points.push_back({float(f), 1.0f, 0.0f});
    return points;
}

std::vector<calfix::Point> coilPoints(const orvtest::SyntheticChannel& ch) {
    std::vector<calfix::Point> points;
    for (const CALIBRATION_CALC& r : coilCurve(ch).records) {
        const std::complex<double> v = std::polar(r.magnitude, r.phase * kPi / 180.0);
        points.push_back({float(r.freq), float(v.real()), float(v.imag())});
    }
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

void writeSensorCal(const std::string& folder, const orvtest::SyntheticChannel& ch,
                    const std::vector<calfix::Point>& points) {
    const int serial = ch.sensorSerial;
    calfix::UniversalFile sensor;
    sensor.fileType = 5;
    sensor.sensorSerial = std::to_string(serial);
    sensor.sensorType = ch.sensorTypeName;
    calfix::Tag w;
    w.tag = "w";
    w.responses.push_back({"W", points});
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

// A channel's delay from the switch-off to its first sample, as the TDEM site takes it off: 37
// samples less the fixed delay of the channel's analogue chain.
double receiverDelay(const orvtest::SyntheticChannel& ch) {
    return 37.0 / kStackRate - double(TDEMProcessor::getChannelAnalogSystemDelay(getChanModule(ch.boardName)));
}

// One bipolar period of the coil's decay, sampled from an eighth of a period before each
// switch-off by a channel of that delay.
double tdemResponse(double t, double delay) {
    const double half = 0.5 / kTdemFrequency;
    const double sign = t < half ? 1 : -1;
    const double since = std::fmod(t, half) - 0.125 / kTdemFrequency + delay;
    return since <= 0 ? 0.0 : sign * kCoilArea * stepOff(since, kHalfSpaceRho, kTxCurrent);
}

// The transmitter's current channel records the voltage over its shunt.
constexpr double kShuntOhms = 0.1;

// The bipolar loop current of that period, on for a quarter period up to each switch-off, as the
// current channel of that delay records it.
double tdemShuntVolts(double t, double delay) {
    const double period = 1.0 / kTdemFrequency;
    const double u = std::fmod(t - (0.125 * period - delay) + period, period); // since the positive switch-off
    if (u >= 0.75 * period)
        return kShuntOhms * kTxCurrent;
    if (u >= 0.25 * period && u < 0.5 * period)
        return -kShuntOhms * kTxCurrent;
    return 0.0;
}

nlohmann::json tdemLoop() {
    const double side = kLoopRadius * std::sqrt(kPi);
    return {{"tx_loop_width_m", side}, {"tx_loop_len_m", side}, {"tx_loop_turns", 1},
            {"ramp_time_us", 0.0},     {"current_A", kTxCurrent}};
}

// The transmitter as a controlled-source configuration names it in every recording of the survey,
// receivers' and transmitter's alike: type 1 of the transmitter table, whose current sensor is the
// one the transmitter recordings' C1 carries. The demo sits where the mains run at 60 Hz.
nlohmann::json withTransmitter(nlohmann::json layout, int version) {
    layout["txType"] = 1;
    layout["txTypeName"] = "KX3";
    layout["txSerial"] = 1207;
    layout["powerline_filter"] = 60;
    layout["version"] = version;
    return layout;
}
// The receiver keeps the TDEM schedule with its waveform: the loop current above is bipolar, on
// for half of each half period.
constexpr uint8_t kBipolarHalfOn = 1;
nlohmann::json tdemSchedule() {
    return orvtest::txScheduleJexconfig({float(kTdemFrequency)}, kBipolarHalfOn);
}
constexpr int kCsamtLayoutVersion = 4;
constexpr int kTdemLayoutVersion = 2;
constexpr int kFirstStation = 1; // of the CSAMT line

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
        // A layered earth gives no vertical field: H3 records the noise its sensor adds alone.
        o.noiseOnHz = o.noiseOnH;
        return mtsynth::fieldsInVolts(n, rate, earth, o);
    };
    orvtest::SyntheticRecording& local =
        newRecording(recs, parent, "10128", "MT01", kMtStart, options.mtSeconds, 49.2611, -123.2531);
    local.decimationScheme = continuousScheme(kMtPeriodCode);
    local.addChannel(0, "E1");
    local.addChannel(1, "E2");
    magnetic(local, 2, "H1", 5101);
    magnetic(local, 3, "H2", 5102);
    magnetic(local, 4, "H3", 5103);
    out.mtLocal = writeContinuous(local, [&](size_t n, double rate, unsigned level) {
        auto f = mtFields(synthesisPeriod(n), rate, level);
        return recorded(local, {f[0], f[1], f[2], f[3], f[4]}, n, rate);
    });
    orvtest::SyntheticRecording& remote =
        newRecording(recs, parent, "10130", "RR01", kMtStart, options.mtSeconds, 49.4120, -123.0105);
    remote.decimationScheme = continuousScheme(kMtPeriodCode);
    magnetic(remote, 0, "H1", 5201);
    magnetic(remote, 1, "H2", 5202);
    out.mtRemote = writeContinuous(remote, [&](size_t n, double rate, unsigned level) {
        auto f = mtFields(synthesisPeriod(n), rate, level);
        return recorded(remote, {f[5], f[6]}, n, rate);
    });

    // PNT: two sensors side by side see the same field, each with its own noise (the second twice
    // the first's).
    orvtest::SyntheticRecording& pnt =
        newRecording(recs, parent, "10132", "PNT1", kPntStart, options.mtSeconds, 49.2618, -123.2540);
    pnt.layoutType = 1; // parallel sensors: the layout pane offers the noise test
    pnt.decimationScheme = continuousScheme(kPntPeriodCode);
    magnetic(pnt, 0, "H1", 5301);
    magnetic(pnt, 1, "H2", 5302);
    out.pnt = writeContinuous(pnt, [&](size_t samples, double rate, unsigned level) {
        mtsynth::Options o;
        o.seed = options.seed * 2000 + level;
        const size_t n = synthesisPeriod(samples);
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
        return recorded(pnt, s, samples, rate);
    });

    // CSAMT: per transmitter frequency four stacks of E1 and H1 over the half-space, and the
    // transmitter's current recording of the same stacks.
    const std::vector<double> freqs = csamtFrequencies();
    const uint32_t csamtSeconds = uint32_t(freqs.size() * 4 + 60);
    orvtest::SyntheticRecording& csamt =
        newRecording(recs, parent, "10131", "CS01", kCsamtStart, csamtSeconds, 49.3005, -123.1502);
    // Two dipoles laid end to end along line 1 from its first electrode, on consecutive stations
    // from the line's first; the receiver keeps the transmitter's schedule as it was configured.
    const std::vector<float> schedule(freqs.begin(), freqs.end());
    orvtest::makeCsamt(csamt);
    csamt.editRecmeta = [schedule](nlohmann::json& j) {
        j["layout"]["csamt_layout"] = withTransmitter(
            {{"line_idx", 1}, {"starting_station", kFirstStation}, {"first_electrode_offset", 0.0}},
            kCsamtLayoutVersion);
        j["jexconfig"] = orvtest::txScheduleJexconfig(schedule);
    };
    csamt.writeRaw = false;
    csamt.writeDecimated = false;
    orvtest::SyntheticChannel& e = csamt.addChannel(0, "E1");
    orvtest::SyntheticChannel& h = magnetic(csamt, 1, "H1", 5401);
    orvtest::SyntheticChannel& e2 = csamt.addChannel(2, "E2");
    // The receiver's other two coil inputs, recorded switched off and empty: its metadata lists
    // every input it has.
    unusedCoilInput(csamt, 3, "H2");
    unusedCoilInput(csamt, 4, "H3");
    orvtest::SyntheticRecording& csamtTx =
        newRecording(recs, parent, "30001", "TX01", kCsamtStart - 30, csamtSeconds + 60, 49.3502, -123.1507);
    orvtest::makeJex(csamtTx);
    currentSensor(csamtTx);
    csamtTx.editRecmeta = [jex = csamtTx.editRecmeta, schedule, rec = &csamtTx](nlohmann::json& j) {
        jex(j);
        j["jexconfig"]["jexSched"] = orvtest::txScheduleJexconfig(schedule)["jexSched"];
        j["jexconfig"]["chanconfig"] = currentEntry(*rec);
        j["layout"]["csamt_layout"] = withTransmitter(nlohmann::json::object(), kCsamtLayoutVersion);
    };
    csamtTx.writeRaw = false;
    csamtTx.writeDecimated = false;
    orvtest::SyntheticChannel& c = csamtTx.channel("C1");
    const double dipole = e.length1 + e.length2;
    int station = kFirstStation;
    for (orvtest::SyntheticChannel* ch : {&e, &e2}) {
        const double from = (station - kFirstStation) * dipole;
        ch->chansExtra["dipole"] = {{"line_idx", 1},
                                    {"station_idx", station},
                                    {"name", "CS0" + std::to_string(station)},
                                    {"NegElectrod_LPos", 0.0},
                                    {"NegElectrod_SPos", from},
                                    {"PosElectrod_LPos", 0.0},
                                    {"PosElectrod_SPos", from + dipole}};
        ++station;
    }
    // E reaches the board through its electrodes' input network, which the program takes off.
    const KBXSim board(CHANNEL_TYPE_ELECTRIC, getChanModule(e.boardName), e.potP, e.potN);
    const CalibrationLUT hCurve = coilCurve(h);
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
        const std::complex<double> coil = coilResponse(hCurve, f);
        const double hGain = std::abs(coil), hPhase = std::arg(coil);
        for (int k = 0; k < 4; ++k, ++t) {
            auto add = [&](orvtest::SyntheticChannel& ch, const orvtest::Signal& s) {
                ch.stacks.push_back(orvtest::makeStacks(1, samples, kStackRate, float(f), t, 1, s)[0]);
            };
            add(h, [=](double s) { return hGain * hAmp * std::sin(w * s + hPhase); });
            add(e, [=](double s) { return eAmp * inGain * std::sin(w * s + kPi / 4 + inPhase); });
            add(e2, [=](double s) { return eAmp * inGain * std::sin(w * s + kPi / 4 + inPhase); });
            add(c, [=](double s) { return kShuntOhms * (std::sin(w * s) >= 0 ? kTxCurrent : -kTxCurrent); });
        }
    }
    out.csamt = writeWithLowPass(csamt);
    dropUnusedInputs(csamt);
    out.csamtTx = writeWithLowPass(csamtTx);

    // TDEM: twenty stacks of the half-space's decay in a square loop, and the loop's current.
    orvtest::SyntheticRecording& tdem =
        newRecording(recs, parent, "20001", "TD01", kTdemStart, 600, 49.2402, -123.1987);
    tdem.surveyTechnique = 3;
    tdem.writeRaw = false;
    tdem.writeDecimated = false;
    // The TDEM coil's decay is written as its effective area sees it, with no sensor response. The
    // coil stands at the recording's station and bears its name, as the receiver's TDEM layout
    // names each coil's station.
    orvtest::SyntheticChannel& coil = tdemCoil(tdem, 0, "H1", 5501);
    coil.boardName = "KBX03-A";
    coil.chansExtra["stationName"] = tdem.stationName;
    // The receiver's layout keeps the loop itself (its first layout version) besides the
    // transmitter, and the receiver keeps the transmitter's schedule as it was configured.
    tdem.editRecmeta = [](nlohmann::json& j) {
        nlohmann::json layout = withTransmitter(tdemLoop(), 1);
        layout["overrideTxMetadata"] = false;
        layout["manual_gate_delay_s"] = 0.0;
        j["layout"]["tdem_layout"] = layout;
        j["jexconfig"] = tdemSchedule();
    };
    orvtest::SyntheticRecording& tdemTx =
        newRecording(recs, parent, "30002", "TX02", kTdemStart - 30, 660, 49.2402, -123.1987);
    orvtest::makeJex(tdemTx);
    tdemTx.surveyTechnique = 3; // the transmitter of a TDEM survey
    tdemTx.writeRaw = false;
    tdemTx.writeDecimated = false;
    currentSensor(tdemTx);
    tdemTx.editRecmeta = [jex = tdemTx.editRecmeta, rec = &tdemTx](nlohmann::json& j) {
        jex(j);
        j["jexconfig"]["jexSched"] = tdemSchedule()["jexSched"];
        j["jexconfig"]["chanconfig"] = currentEntry(*rec);
        j["layout"]["tdem_layout"] = withTransmitter(nlohmann::json::object(), kTdemLayoutVersion);
        nlohmann::json loop = tdemLoop();
        loop["version"] = 1;
        j["layout"]["tx_layout"] = loop;
    };
    const unsigned tdemSamples = unsigned(kStackRate / kTdemFrequency);
    orvtest::SyntheticChannel& current = tdemTx.channel("C1");
    const double coilDelay = receiverDelay(coil), currentDelay = receiverDelay(current);
    for (unsigned k = 0; k < 20; ++k) {
        const uint32_t when = kTdemStart + 1 + k;
        coil.stacks.push_back(orvtest::makeStacks(1, tdemSamples, kStackRate, float(kTdemFrequency), when, 1,
                                                  [=](double t) { return tdemResponse(t, coilDelay); })[0]);
        current.stacks.push_back(orvtest::makeStacks(1, tdemSamples, kStackRate, float(kTdemFrequency), when, 1,
                                                     [=](double t) { return tdemShuntVolts(t, currentDelay); })[0]);
    }
    out.tdem = writeWithLowPass(tdem);
    out.tdemTx = writeWithLowPass(tdemTx);

    // The coils' files hold their curve, the current sensor's a flat one. The TDEM coil's decay is
    // written without a sensor response, so it has no file.
    for (const orvtest::SyntheticRecording& r : recs) {
        writeReceiverCal(out.calibration, r);
        for (const orvtest::SyntheticChannel& ch : r.channels)
            if (ch.sensorType == kCoilType)
                writeSensorCal(out.calibration, ch, coilPoints(ch));
            else if (ch.sensorType == SENSOR_KX3)
                writeSensorCal(out.calibration, ch, flatUnit());
    }
    return out;
}

} // namespace orvdemo
