/*
 * Builds the per-channel calibration tables that processing divides out, as four response levels
 * that each start as a unity table. Sensor calibrations come from a calibration file or a built-in
 * generic table, and receiver calibrations come from a file or built-in tables (K712 path) or from
 * a TBL and CLB pair (KVR4E path); each is multiplied into the active levels. levelActive decides
 * which levels are touched: only level 0 for a non-legacy receiver, and all four for a legacy one.
 * The sources bit masks record what was applied and are copied onto the tables by
 * getSystemResponses. Static helpers model the power-line comb filters and an external low-pass as
 * response tables.
 */
#include "vtlib/calibration/SystemResponse.h"

#include "vtlib/base/GenericCalibrations.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/Cal_tableK712.h"
#include "vtlib/calibration/GenericRxCalibrations.h"
#include "vtlib/calibration/KBXSim.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/recording/KVR4ETBL.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace {

// A whole number of a legacy table or calibration header, read as the receiver wrote it
// (leading blanks, digits, anything after them ignored) and kept within 32 bits; an absent,
// non-numeric or over-long value names its key.
uint32_t tableNumber(const std::string& text, const char* key, const std::string& file) {
    // Leading spaces and tabs are skipped and one '+' is allowed; a '-' leaves zero digits and so
    // throws. For example, " 42abc" reads as 42.
    size_t at = text.find_first_not_of(" \t");
    if (at != std::string::npos && text[at] == '+')
        ++at;
    uint64_t value = 0;
    size_t digits = 0;
    // The loop stops once the value passes UINT32_MAX, so the uint64_t cannot overflow: the
    // largest value that is multiplied is UINT32_MAX, and ten times that plus 9 still fits.
    // "4294967296" therefore throws.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        value = value * 10 + uint64_t(text[at] - '0');
        if (value > UINT32_MAX)
            break;
    }
    // digits == 0 covers an empty text, blanks only, a bare '+', or text that starts with a
    // non-digit.
    if (digits == 0 || value > UINT32_MAX)
        throw VtException(std::string("The value of ") + key + " in " + file + " is not a usable number: \"" +
                              text.substr(0, 32) + "\"",
                          VT_LOCATION("calibration/SystemResponse"), VT_INVALID_DATA);
    return uint32_t(value);
}
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double argDeg(const std::complex<double>& h) {
    const double d = std::atan2(h.imag(), h.real()) * 180.0 / kPi;
    // Maps -180 to 180, so every phase falls in (-180, 180].
    return d == -180.0 ? 180.0 : d;
}

CalibrationLUT adaptorBox() {
    // A new table is built from the generic array on every call.
    return CalibrationLUT(GenericCal_KVR4EAdaptorBox, GenericCal_KVR4EAdaptorBox_COUNT);
}

const SensorInfo_S& sensorRow(SensorType t) {
    // An out-of-range type, negative or too large, reads the SENSOR_UNKNOWN row instead of going
    // past the array.
    return sensorArray[(t >= 0 && t < SENSOR_TYPE_COUNT) ? t : SENSOR_UNKNOWN];
}

// A over B: A times the reciprocal of B.
CalibrationLUT ratio(const CalibrationLUT& a, CalibrationLUT b) {
    // b is taken by value, so only the copy is inverted and the caller's table is left as it was.
    b.toInverse();
    return a * b;
}

// Comb section: g (1 + b1 z^-N + b2 z^-(N-1)) / (1 - a1 z^-N - a2 z^-(N-1)) at fs.
struct CombSection {
    double fs, N, b1, b2, a1, a2, g;
    std::complex<double> at(double f) const {
        // Each section's response is the shared static formula evaluated with its stored
        // coefficients.
        return SystemResponse::PowerLineFilterMath(f, fs, N, b1, b2, a1, a2, g);
    }
};

// A60/A50 notch odd harmonics (half-period delay), B60/B50 every harmonic (whole period);
// C and D are the 3072/2560 Hz variants; H3/H4 first-order high-passes and H5 a 50 Hz comb at
// 24000 Hz; the L sections are the half- and whole-period combs at 2400 Hz.
const CombSection A60{3072, 26, 0.6, 0.4, -0.45, -0.3, 0.875043};
const CombSection A50{3072, 31, 0.72, 0.28, -0.54, -0.21, 0.875043};
const CombSection B60{3072, 52, -0.2, -0.8, 0.15, 0.6, 0.875043};
const CombSection B50{2560, 52, -0.2, -0.8, 0.15, 0.6, 0.875043};
const CombSection C60{3072, 26, 0.6009653, 0.4008447, -0.4507239, -0.3006335, 0.874887};
const CombSection C50{3072, 31, 0.720605, 0.2804503, -0.5404537, -0.2103377, 0.874934};
const CombSection D60a{3072, 26, 0.6009653, 0.4008447, -0.5408687, -0.3607603, 0.9499548};
const CombSection D50a{2560, 26, 0.6009653, 0.4008447, -0.5408687, -0.3607603, 0.9499548};
const CombSection D60b{3072, 52, -0.2, -0.8, 0.16, 0.64, 0.9};
const CombSection D50b{2560, 52, -0.2, -0.8, 0.16, 0.64, 0.9};
const CombSection H3{24000, 2, 0, -1, 0, 0.8843, 0.8842};
const CombSection H4{24000, 2, 0, -1, 0, 0.9068, 0.9534};
const CombSection H5{24000, 481, 0, -1, 0, 0.53349, 0.76674};
const CombSection L60a{2400, 20, 1, 0, -0.9, 0, 0.95};
const CombSection L60b{2400, 40, -1, 0, 0.811, 0, 0.9055};
const CombSection L50a{2400, 24, 1, 0, -0.882, 0, 0.941};
const CombSection L50b{2400, 48, -1, 0, 0.778, 0, 0.889};

VtException combError(int line) {
    // The number passed in is appended to the location text, which tells the throwing branches of
    // getPowerlineFilterResponse apart.
    return VtException("Invalid parameter in power line filter calculator",
                       "calibration/SystemResponse:" + std::to_string(line), VT_INVALID_INPUT);
}
} // namespace

SystemResponse::SystemResponse(const std::map<ProcessingComponents, ChanParams>& channelMap,
                               ProcessType processType, bool legacy)
    : legacyReceiver(legacy), channels(channelMap) {
    // Every later step indexes responses and sources by the channel keys, so at least one channel
    // is required.
    if (channels.empty()) {
        // Every consumer takes response set 0; a job without channels cannot be calibrated.
        std::cout << "No channels passed to System Response. Procseing cannot continue.";
        throw VtException("No channels passed to System Response. Processing cannot continue.",
                          VT_LOCATION("calibration/SystemResponse"), VT_INVALID_ARGUMENT);
    }
    // setup must run first, because the sensor and receiver steps multiply into the tables and OR
    // into the masks it creates.
    setup();
    // White-noise processing types get no sensor calibration.
    if (processType != PROCESS_WHITE_NOISE && processType != PROCESS_PARALLEL_WHITE_NOISE)
        AddSensorCalibrations();
    // A non-legacy receiver gets its receiver calibration at once. A legacy one is left for
    // setKVR4EReceiverCalibration, which refuses to run once receiverCalsAdded is set.
    if (!legacyReceiver)
        setK712ReceiverCalibration();
}

void SystemResponse::setup() {
    // The unity table spans 1e-5 Hz to 12000 Hz with magnitude 1. It is copied to every channel of
    // every level.
    CalibrationLUT unity;
    CALIBRATION_CALC r;
    r.magnitude = 1.0;
    r.freq = 12000.0;
    unity.addRecord(r);
    r.freq = 0.00001;
    unity.addRecord(r);

    std::map<ProcessingComponents, CalibrationLUT> tables;
    std::map<ProcessingComponents, uint8_t> bits;
    for (const auto& c : channels) {
        tables[c.first] = unity;
        bits[c.first] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        responses.push_back(tables);
        sources.push_back(bits);
    }
    // Every loop over levels stops at the first inactive one, so a non-legacy receiver only ever
    // changes level 0.
    levelActive = {true, legacyReceiver, legacyReceiver, legacyReceiver};
}

void SystemResponse::applyCalsToChannels(std::map<ProcessingComponents, CalibrationLUT>& cals) {
    // Components that are missing from cals, or whose table is empty, are skipped so an empty
    // table cannot wipe the channel. No source bits are set here.
    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i) {
        for (auto& t : responses[i]) {
            const auto it = cals.find(t.first);
            if (it != cals.end() && !it->second.records.empty())
                t.second *= it->second;
        }
    }
}

std::vector<std::map<ProcessingComponents, CalibrationLUT>> SystemResponse::getSystemResponses() {
    // Stamped on every call: a caller's product (applyCalsToChannels) gives a table without them.
    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i)
        for (const auto& c : channels)
            responses[i][c.first].sourceFlags = sources[i][c.first];
    // Returns a copy, so the caller's changes do not reach this instance. Flags on inactive levels
    // are not overwritten.
    return responses;
}

void SystemResponse::InvertResponses() {
    // Every level is inverted whether or not it is active.
    for (auto& set : responses)
        for (auto& t : set)
            t.second.toInverse();
}

void SystemResponse::PrintResponses() {
    std::cout << "SYSTEM RESPONSES" << std::endl;
    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i) {
        // Legacy levels are printed as 2 to 5 and the single non-legacy level as 1.
        std::cout << "== Level " << (legacyReceiver ? i + 2 : i + 1) << " ==" << std::endl;
        for (const auto& c : channels) {
            std::cout << "== Channel " << c.second.tag << " ==" << std::endl;
            responses[i][c.first].print();
        }
    }
}

CalibrationLUT* SystemResponse::getGenericCalibrationOfType(SensorType type, RxChanModuleType module) {
    std::unique_ptr<CalibrationLUT> lut;
    try {
        // Type 0 and out-of-range types give an empty table. sensorCalsAdded is set for any valid
        // type, even when its table is empty.
        if (type >= 1 && type < SENSOR_TYPE_COUNT) {
            const SensorInfo_S& row = sensorArray[type];
            if (module >= 0 && module < RX_CHAN_MODULE_SLOTS) {
                const GenericCalEntry_S& entry = row.genericCals[module];
                // A null entries pointer gives count 0 and so an empty table. A module outside the
                // slot range also gives an empty table.
                lut = std::make_unique<CalibrationLUT>(entry.entries, entry.entries ? entry.count : 0u);
            } else {
                lut = std::make_unique<CalibrationLUT>();
            }
            // The adaptor box is multiplied in only for a legacy receiver and a non-empty table.
            if (row.pinType == PIN_TYPE_ADAPTOR_BOX && legacyReceiver && !lut->records.empty())
                *lut = *lut * adaptorBox();
            sensorCalsAdded = true;
        } else {
            lut = std::make_unique<CalibrationLUT>();
        }
    } catch (const VtException& e) {
        std::cerr << e.message << std::endl;
        // Any VtException raised while building the table is printed and then replaced by this
        // one.
        throw VtException("Unsupported sensor type", "calibration/SystemResponse:831", VT_INVALID_ARGUMENT);
    }
    // The phases are unwrapped against -180 and then shifted by 180, which matches the file path
    // for magnetic channels. The caller owns the returned pointer.
    lut->unwrapPhases(-180.0);
    lut->shiftPhases(180.0);
    return lut.release();
}

void SystemResponse::AddSensorCalibrations() {
    // This only warns: the tables are still multiplied again, so the sensor response would be
    // applied twice.
    if (sensorCalsAdded)
        std::cout << "Warning, adding double sensor calibration to system response" << std::endl;

    std::map<ProcessingComponents, std::unique_ptr<CalibrationLUT>> sensorTables;
    std::map<ProcessingComponents, bool> fromFile;
    for (const auto& c : channels) {
        const ChanParams& p = c.second;
        const bool magnetic = p.channelType == CHANNEL_TYPE_MAGNETIC;
        fromFile[c.first] = false;
        std::unique_ptr<CalibrationLUT> table;
        if (p.sensorCalFile.empty()) {
            // A non-magnetic channel with no file gets an empty table, which the apply loop skips,
            // so its levels stay unchanged.
            table.reset(magnetic ? getGenericCalibrationOfType(p.sensorType, p.rxChanModuleType)
                                 : new CalibrationLUT());
        } else {
            try {
                auto lut = std::make_unique<CalibrationLUT>();
                // With a file but an invalid sensor type, lut stays empty and fromFile stays
                // false, so the channel is skipped later without an error.
                if (p.sensorType >= 1 && p.sensorType < SENSOR_TYPE_COUNT) {
                    UniversalCalReader reader;
                    // A legacy file that cannot be converted is as unusable as one that cannot
                    // be opened: both fall back to the generic table below.
                    if (!reader.readData(p.sensorCalFile, false, true))
                        throw VtException("Cannot convert " + p.sensorCalFile,
                                          VT_LOCATION("calibration/SystemResponse"), VT_READING_FAILED);
                    if (reader.sensorType != p.sensorType)
                        std::cout << "Warning! Sensor type mismatch when adding system response for channel "
                                  << p.tag << std::endl;
                    *lut = reader.getCalLutByTagByResponse("w", 0);
                    lut->unwrapPhases(-180.0);
                    if (magnetic)
                        sensorCalsAdded = true;
                    fromFile[c.first] = true;
                }
                if (legacyReceiver && sensorRow(p.sensorType).pinType == PIN_TYPE_ADAPTOR_BOX &&
                    !lut->records.empty())
                    *lut = *lut * adaptorBox();
                // Only magnetic channels get the 180-degree shift on the file path.
                if (magnetic)
                    lut->shiftPhases(180.0);
                table = std::move(lut);
            } catch (const VtException&) {
                std::cout << "Warning: Could not open " << p.sensorCalFile << std::endl;
                fromFile[c.first] = false;
                table.reset(getGenericCalibrationOfType(p.sensorType, p.rxChanModuleType));
            }
        }
        sensorTables[c.first] = std::move(table);
    }

    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i) {
        for (auto& t : responses[i]) {
            // at() cannot miss, because the loop above stores a table for every channel, and the
            // response keys come from the same channels.
            const CalibrationLUT& sensor = *sensorTables.at(t.first);
            if (sensor.records.empty())
                continue;
            t.second *= sensor;
            sources[i][t.first] |= SOURCE_SENSOR;
            // A channel that gets a table always gets SOURCE_SENSOR plus exactly one of the file
            // or generic bits.
            sources[i][t.first] |= fromFile[t.first] ? SOURCE_SENSOR_FILE : SOURCE_SENSOR_GENERIC;
        }
    }
}

// The position of the channel's LPF in this list becomes the receiver response index. For example,
// KBX06_C with lpf 1000 gives index 2.
std::vector<int32_t> SystemResponse::lpfOptions(RxChanModuleType module) {
    switch (module) {
    case RX_MODULE_KBX03:
    case RX_MODULE_KBX03_HIGH:
    case RX_MODULE_KBX06_B:
        return {17800, 10000, 1000, 10};
    case RX_MODULE_KBX06_C:
        return {23000, 10000, 1000, 10};
    case RX_MODULE_KBX06_D:
        return {11000, 10000, 1000, 10};
    default:
        return {10000, 1000, 100, 10};
    }
}

bool SystemResponse::setK712ReceiverCalibration() {
    std::map<ProcessingComponents, CalibrationLUT> rxTables;
    for (const auto& c : channels) {
        const ChanParams& p = c.second;
        const UniversalCalibrationType expected =
            UniversalCalReader::getCalTypeFromRecType(p.receiverType, false);

        UniversalCalReader reader;
        bool useFile = false;
        if (!p.rxCalFile.empty()) {
            // useFile is true only when the file was read. A calibration type that does not match
            // only warns.
            useFile = reader.readData(p.rxCalFile, false, true);
            if (useFile && reader.calibrationType != expected)
                std::cout << "Warning! Incompatible receiver type being applied in system response."
                          << std::endl;
        }

        const std::vector<int32_t> options = lpfOptions(p.rxChanModuleType);
        const auto pos = std::find(options.begin(), options.end(), p.lpf);
        if (pos == options.end()) {
            // Running on uncalibrated would give plausible-looking but wrong results.
            const std::string text = "Unsupported LPF " + std::to_string(p.lpf) + " for channel : " + p.tag +
                                     ". Receiver calibrations cannot be applied.";
            std::cout << "Warning!!! " << text << std::endl;
            throw VtException(text, VT_LOCATION("calibration/SystemResponse"), VT_INVALID_PARAMETER);
        }
        // k selects both the response in the file and the row of the built-in tables, and is
        // always 0 to 3.
        const int k = static_cast<int>(pos - options.begin());

        if (useFile) {
            // A file without this channel (another receiver's, or an empty conversion) is as
            // unusable as one that cannot be opened: the generic table stands in.
            try {
                rxTables[c.first] = reader.getCalLutByTagByResponse(p.tag, k);
            } catch (const VtException& e) {
                std::cout << "Warning: Could not open " << p.rxCalFile << ": " << e.what() << std::endl;
                useFile = false;
            }
        }
        if (useFile) {
            // the file's table is in place
        } else if (expected == UNIVERSAL_CAL_HIGH_FREQ_RX) {
            const RxCalTableRow_S* rows = nullptr;
            switch (p.rxChanModuleType) {
            case RX_MODULE_KBX05:
                rows = KBX03rxcalArray;
                break;
            case RX_MODULE_KBX06_B:
                rows = KBX06BrxcalArray;
                break;
            case RX_MODULE_KBX06_C:
                rows = KBX06CrxcalArray;
                break;
            case RX_MODULE_KBX06_D:
                rows = KBX06DrxcalArray;
                break;
            default:
                break;
            }
            rxTables[c.first] =
                rows ? CalibrationLUT(rows[k].entries, static_cast<unsigned int>(rows[k].count))
                     : CalibrationLUT();
        } else {
            // Every other expected type uses row k of the KBX01 table.
            rxTables[c.first] = CalibrationLUT(KBX01rxcalArray[k].entries,
                                               static_cast<unsigned int>(KBX01rxcalArray[k].count));
        }
    }

    for (size_t i = 0; i < levelActive.size() && levelActive[i]; ++i) {
        // setup always creates four levels, so any other count stops the method before indexing.
        if (responses.size() != 4) {
            std::cout << "DOOMMMMSDAYYY! System response instance in invalid state! Memory corrupted?"
                      << std::endl;
            throw VtException("System response instance in invalid state", "calibration/SystemResponse:452",
                              VT_RUNTIME_ERROR);
        }
        for (const auto& c : channels) {
            CalibrationLUT& rx = rxTables.at(c.first);
            if (rx.records.empty()) {
                // Multiplying by nothing would wipe the sensor calibration as well.
                if (i == 0)
                    std::cout << "Warning! No receiver calibration for channel " << c.second.tag << std::endl;
                continue;
            }
            CalibrationLUT& table = responses[i][c.first];
            table *= rx;
            sources[i][c.first] |= SOURCE_RECEIVER;
            // Electric channels are also multiplied by an input response that a KBXSim built from
            // the channel parameters derives from the same receiver table.
            if (c.second.channelType == CHANNEL_TYPE_ELECTRIC) {
                const KBXSim board(c.second);
                table *= board.getEInputLutFromLut(rx);
            }
        }
    }
    // Set even when some channels were skipped. Failures throw, so the method never returns false.
    receiverCalsAdded = true;
    return true;
}

bool SystemResponse::setKVR4EReceiverCalibration(const std::string& tblPath, const std::string& clbPath) {
    // Returns false instead of throwing, and leaves the tables as they were.
    if (receiverCalsAdded) {
        std::cout << "Calibration instance has been already initialized with real calibrations" << std::endl;
        return false;
    }
    KVR4ETBL tbl("");
    tbl.setTBLFile(tblPath);
    UniversalCalReader clb(clbPath);

    // Both serials are compared as numbers, so " 0123" in one file matches "123" in the other.
    if (tableNumber(tbl.getValueStr("SNUM"), "SNUM", tblPath) !=
        tableNumber(clb.getInstSerial(), "serial", clbPath))
        throw VtException("Serial in TBL does not match serial in CLB file", "calibration/SystemResponse:503",
                          VT_INVALID_ARGUMENT);

    // Only the low nibble and bits 0x10, 0x20 and 0x40 of LPFR are read below.
    const unsigned lpfr = static_cast<unsigned>(tableNumber(tbl.getValueStr("LPFR"), "LPFR", tblPath));
    // The parsed value is cast to int32_t, so 4294967295 becomes -1 and selects M4 below.
    const int32_t egnc = static_cast<int32_t>(tableNumber(tbl.getValueStr("EGNC"), "EGNC", tblPath));
    const int32_t hgnc = static_cast<int32_t>(tableNumber(tbl.getValueStr("HGNC"), "HGNC", tblPath));
    const unsigned f4 = lpfr & 0xf;

    std::map<ProcessingComponents, CalibrationLUT> L[4];
    for (const auto& c : channels) {
        const std::string& tag = c.second.tag;
        // Every call reads the response from the CLB reader again; nothing is cached.
        auto R = [&](int k) { return clb.getCalLutByTagByResponse(tag, k); };
        const CalibrationLUT M4 = R(4);
        const CalibrationLUT M5 = R(5);
        const CalibrationLUT M6 = R(6);
        // Each stage is divided by a cumulative one: M7 = R7/R6, M8 = R8/M7, and M9 to M12 are R9
        // to R12 each divided by M8.
        const CalibrationLUT M7 = ratio(R(7), M6);
        const CalibrationLUT M8 = ratio(R(8), M7);
        const CalibrationLUT M9 = ratio(R(9), M8);
        const CalibrationLUT M10 = ratio(R(10), M8);
        const CalibrationLUT M11 = ratio(R(11), M8);
        const CalibrationLUT M12 = ratio(R(12), M8);

        // Tags starting with "E" take EGNC and every other tag, including an empty one, takes
        // HGNC.
        const int32_t gainCode = tag.compare(0, 1, "E") == 0 ? egnc : hgnc;
        CalibrationLUT G;
        // Gain codes -1, 0, 1 and 2 map to M4, M5, M6 and M8. Any other code throws.
        switch (gainCode) {
        case -1:
            G = M4;
            break;
        case 0:
            G = M5;
            break;
        case 1:
            G = M6;
            break;
        case 2:
            G = M8;
            break;
        default:
            throw VtException("Unsupported gain code", "calibration/SystemResponse:639", VT_INVALID_DATA);
        }

        CalibrationLUT X;
        // X stays empty unless bit 0x10 is set. Then f4 == 3 uses M8 * R13 and any other f4 uses
        // M6 * R18.
        if (lpfr & 0x10)
            X = f4 == 3 ? M8 * R(13) : M6 * R(18);

        // An empty X contributes nothing instead of producing an empty product.
        auto withX = [&](const CalibrationLUT& m) { return X.records.empty() ? m : X * m; };
        CalibrationLUT Fi;
        // f4 values 5, 7 and above throw, and 0 leaves Fi equal to X, which may be empty. For
        // example, lpfr 0x13 gives f4 3 with bit 0x10 set, so Fi = M8 * R13.
        switch (f4) {
        case 0:
            Fi = X;
            break;
        case 1:
            Fi = withX(M9);
            break;
        case 2:
            Fi = withX(M10);
            break;
        case 4:
            Fi = withX(M11);
            break;
        case 6:
            Fi = withX(M12);
            break;
        case 3:
            if (!(lpfr & 0x10))
                throw VtException("Unsupported low pass filter", "calibration/SystemResponse:697",
                                  VT_INVALID_DATA);
            Fi = X;
            break;
        default:
            throw VtException("Unsupported low pass filter", "calibration/SystemResponse:702",
                              VT_INVALID_DATA);
        }
        if (lpfr & 0x40)
            Fi = Fi.records.empty() ? M7 : Fi * M7;

        CalibrationLUT levels[4];
        // Level 0 is the gain stage times the filter chain. Levels 1 to 3 are read straight from
        // the file: response 14 or 2, then 1, then 0.
        levels[0] = Fi.records.empty() ? G : G * Fi;
        levels[1] = (lpfr & 0x20) ? R(14) : R(2);
        levels[2] = R(1);
        levels[3] = R(0);
        for (int l = 0; l < 4; ++l) {
            // Here the shift comes before the unwrap, the reverse of the sensor path.
            levels[l].shiftPhases(180.0);
            levels[l].unwrapPhases(-180.0);
            L[l][c.first] = levels[l];
        }
    }

    // The constructor always fills four levels, so normally the multiply branch runs. It changes
    // all four levels whatever levelActive holds.
    if (responses.empty()) {
        for (int l = 0; l < 4; ++l)
            responses.push_back(L[l]);
    } else if (responses.size() != 4) {
        std::cout << "DOOMMMMSDAYYY! System response instance in invalid state! Memory corrupted?"
                  << std::endl;
        // Returns without setting receiverCalsAdded, and the tables read above are dropped.
        return false;
    } else {
        for (const auto& c : channels)
            for (int l = 0; l < 4; ++l)
                responses[static_cast<size_t>(l)][c.first] *= L[l].at(c.first);
    }
    receiverCalsAdded = true;
    return true;
}

std::complex<double> SystemResponse::PowerLineFilterMath(double f, double fs, double N, double b1, double b2,
                                                         double a1, double a2, double g) {
    const std::complex<double> j(0.0, 1.0);
    // zN and zN1 are z^-N and z^-(N-1) at z = exp(j 2 pi f / fs). At f = 0 both are 1, so A60
    // gives 0.875043 * 2 / 1.75, about 1.00005.
    const std::complex<double> zN = std::exp(-j * (kTwoPi * f / fs * N));
    const std::complex<double> zN1 = std::exp(-j * (kTwoPi * f / fs * (N - 1)));
    const std::complex<double> num = 1.0 + b1 * zN + b2 * zN1;
    const std::complex<double> den = 1.0 - a1 * zN - a2 * zN1;
    // When the denominator is within 1e-6 of zero in both parts, 0 is returned instead of
    // dividing.
    if (std::fabs(den.real()) < 1e-6 && std::fabs(den.imag()) < 1e-6)
        return 0.0;
    return g * num / den;
}

std::complex<double> SystemResponse::getPowerlineFilterResponse(double f, int16_t level, int32_t mode,
                                                                bool variant, int32_t lineHz) {
    const bool is60 = lineHz == 60;
    // Any other line frequency throws, but only on branches that need it: mode 0 and the level 2
    // high-passes accept any value.
    const bool lineOk = lineHz == 60 || lineHz == 50;
    switch (mode) {
    case 0:
        return 1.0;
    case 1:
        if (!lineOk)
            throw combError(92);
        if (level == 5)
            return (is60 ? A60 : A50).at(f);
        return (is60 ? B60 : B50).at(f);
    case 2:
    case 3:
    case 4:
    case 5:
        // Only mode 2 has the variant sections. In modes 3 to 5 the flag is ignored.
        if (mode == 2 && variant) {
            if (!lineOk)
                throw combError(118);
            if (level == 5)
                return (is60 ? C60 : C50).at(f);
            return is60 ? D60a.at(f) * D60b.at(f) : D50a.at(f) * D50b.at(f);
        }
        // Level 2 uses the high-pass sections: squared H4 in mode 4, squared H5 in mode 5, and a
        // single H3 in modes 2 and 3.
        if (level == 2) {
            if (mode == 4)
                return H4.at(f) * H4.at(f);
            if (mode == 5)
                return H5.at(f) * H5.at(f);
            return H3.at(f);
        }
        if (!lineOk)
            throw combError(164);
        {
            const std::complex<double> a = (is60 ? L60a : L50a).at(f);
            // Level 5, and level 4 in modes 3 to 5, keep only the half-period section, squared in
            // mode 4. Every other level also multiplies by the whole-period section; for example,
            // level 3 in mode 2 at 60 Hz gives L60a * L60b.
            if (level == 5 || (level == 4 && mode >= 3))
                return mode == 4 ? a * a : a;
            return a * (is60 ? L60b : L50b).at(f);
        }
    default:
        throw combError(167);
    }
}

CalibrationLUT SystemResponse::createPowerLineFilterLUT(CalibrationLUT& grid, uint32_t level, int32_t mode,
                                                        bool variant, int32_t lineHz) {
    std::cout << "Creating comb filter response for " << lineHz << "Hz" << std::endl;
    CalibrationLUT out;
    // The grid only supplies frequencies. Its magnitudes and phases are not used.
    out.records.reserve(grid.records.size());
    for (const CALIBRATION_CALC& r : grid.records) {
        const std::complex<double> h =
            getPowerlineFilterResponse(r.freq, static_cast<int16_t>(level), mode, variant, lineHz);
        CALIBRATION_CALC rec;
        rec.freq = r.freq;
        rec.magnitude = std::abs(h);
        // Uses atan2 directly instead of argDeg, so a phase of exactly -180 stays -180.
        rec.phase = std::atan2(h.imag(), h.real()) * 180.0 / kPi;
        out.addRecord(rec);
    }
    return out;
}

CalibrationLUT SystemResponse::getExternalLPFResponse(double r1, double r2, ExtFilterType type) {
    CalibrationLUT out;
    const Cal_tableK712 table(24000.0);
    // 75 ohms of each line belong to the receiver's own input; no branch is modelled below 10 ohms.
    const ExternalFilter filter(type, std::max(r1 - 75.0, 10.0), std::max(r2 - 75.0, 10.0));
    auto add = [&](double f) {
        const std::complex<double> h = filter.getResponseAtFrequency(f);
        CALIBRATION_CALC rec;
        rec.freq = f;
        rec.magnitude = std::abs(h);
        rec.phase = argDeg(h);
        out.records.push_back(rec);
    };
    // Five fixed points above the K712 table are added, then every step of that table at 24000 Hz.
    for (double f : {20000.0, 17500.0, 15000.0, 13000.0, 11000.0})
        add(f);
    for (const CalFreqStep_S& s : table.sensorCalTable)
        add(s.frequency);
    // Records are added with push_back and then sorted by frequency. A frequency that appears in
    // both lists is kept twice.
    std::sort(out.records.begin(), out.records.end(), CalibrationLUT::compareByFreq);
    return out;
}
