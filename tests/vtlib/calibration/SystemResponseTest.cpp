/*
 * Tests how SystemResponse builds, for each processing component, four sets of CalibrationLUT
 * tables. Set 0 carries the channel's calibration: a built-in board table or a receiver file for
 * its low-pass setting, then a generic table or sensor file, and for electric channels the input
 * network. sourceFlags records which sources were used; in these tests 1 goes with the receiver
 * table, 2 with any sensor calibration, 4 with a generic sensor table and 8 with a sensor file.
 * The file also covers caller tables, the external low-pass accessory, power line comb filters,
 * and the legacy receiver stage driven by a site table and a CLB file, which runs only once.
 */
#include "support/CalFixtures.h"

#include "support/SyntheticTable.h"
#include "support/TempDir.h"
#include "vtlib/base/GenericCalibrations.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/GenericRxCalibrations.h"
#include "vtlib/calibration/KBXSim.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

constexpr double kPi = 3.141592653589793;

// The contact resistances of 800 and 1200 ohms feed the electric input model whenever the channel
// is electric.
ChanParams chan(const std::string& tag, ChannelType type, RxChanModuleType module, int lpf,
                SensorType sensor = SENSOR_UNKNOWN, ReceiverTypes rx = RECEIVER_KVR4M) {
    ChanParams p;
    p.empty = false;
    p.tag = tag;
    p.channelType = type;
    p.rxChanModuleType = module;
    p.lpf = lpf;
    p.sensorType = sensor;
    p.receiverType = rx;
    p.posResistance = 800;
    p.negResistance = 1200;
    return p;
}

// Tables store the phase in degrees, so it is converted to radians before forming the complex
// value.
std::complex<double> valueOf(const CALIBRATION_CALC& r) {
    return std::polar(r.magnitude, r.phase * kPi / 180);
}

// The record of a table at a frequency; fails the test when there is none.
CALIBRATION_CALC at(const CalibrationLUT& t, double f) {
    // Matching uses a relative tolerance of 1e-9 of f, so frequencies that went through float or
    // log spacing still match their record.
    for (const CALIBRATION_CALC& r : t.records)
        if (std::fabs(r.freq - f) <= 1e-9 * f)
            return r;
    ADD_FAILURE() << "no record at " << f;
    return {};
}

// Wraps the difference into [-180, 180], so phases of 359 and -1 degrees compare as equal.
double phaseDiff(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// A table's response between its records, as a product with it sees it.
std::complex<double> interpolatedAt(const CalibrationLUT& t, double f) {
    // A one-record grid at f lets the library's own interpolation give the value between t's
    // records, starting from t's record closest to f.
    CalibrationLUT grid;
    CALIBRATION_CALC q;
    q.freq = f;
    grid.addRecord(q);
    return CalibrationLUT::getInterpolatedResponse(grid, 0, t,
                                                   static_cast<unsigned>(t.findClosestFreqIdx(f, true)));
}

// Every entry of a built-in curve is found, with its value, in the channel's table.
void expectContains(const CalibrationLUT& t, const CalEntry_S* entries, uint64_t count, const char* what) {
    // With a count of 0 nothing is checked, which the missing-table test uses.
    for (uint64_t i = 0; i < count; ++i) {
        const CALIBRATION_CALC r = at(t, entries[i].freq);
        EXPECT_NEAR(r.magnitude, entries[i].magnitude, 1e-9 * entries[i].magnitude) << what << " entry " << i;
        EXPECT_NEAR(phaseDiff(r.phase, entries[i].phase), 0.0, 1e-9) << what << " entry " << i;
    }
}

} // namespace

TEST(SystemResponse, AnEmptyChannelMapIsRefused) {
    try {
        SystemResponse r({}, PROCESS_ORTHOGONAL, false);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
    }
}

// Set 0 holds the channel's calibration, while sets 1 to 3 are two-record unity tables from 1e-5
// to 12000 Hz with no source flags. A legacy electric channel, before its receiver stage, is unity
// in all four sets. Printing starts with the level 1 header and never reaches level 2.
TEST(SystemResponse, SetZeroCarriesTheCalibrationsAndTheOtherSetsStayUnity) {
    std::map<ProcessingComponents, ChanParams> m{
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX01, 10000, SENSOR_ZKCR20)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, false);
    const auto sets = r.getSystemResponses();
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_GT(sets[0].at(Hx).records.size(), 2u);
    for (int i = 1; i < 4; ++i) {
        const CalibrationLUT& u = sets[static_cast<size_t>(i)].at(Hx);
        ASSERT_EQ(u.records.size(), 2u);
        EXPECT_EQ(u.records[0].freq, 1e-5);
        EXPECT_EQ(u.records[1].freq, 12000.0);
        for (const auto& rec : u.records) {
            EXPECT_EQ(rec.magnitude, 1.0);
            EXPECT_EQ(rec.phase, 0.0);
        }
        EXPECT_EQ(u.sourceFlags, 0);
    }

    // legacy receiver before its receiver stage: an electric channel has nothing but unity
    SystemResponse legacy(
        {{Ex, chan("E1", CHANNEL_TYPE_ELECTRIC, RX_MODULE_LEGACY, 0, SENSOR_UNKNOWN, RECEIVER_KVR4E)}},
        PROCESS_ORTHOGONAL, true);
    for (const auto& set : legacy.getSystemResponses()) {
        ASSERT_EQ(set.at(Ex).records.size(), 2u);
        EXPECT_EQ(set.at(Ex).records[1].magnitude, 1.0);
        EXPECT_EQ(set.at(Ex).sourceFlags, 0);
    }

    // Only level 1 is expected in the printout; the unity sets are left out.
    testing::internal::CaptureStdout();
    r.PrintResponses();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("SYSTEM RESPONSES\n== Level 1 ==\n== Channel H1 ==\n", 0), 0u) << out.substr(0, 80);
    EXPECT_EQ(out.find("== Level 2 =="), std::string::npos);
}

TEST(SystemResponse, SourcesOfEachChannel) {
    orvtest::TempDir dir;
    calfix::UniversalFile coil;
    coil.fileType = 5;
    coil.sensorType = "ZKCR-20";
    calfix::Tag axis;
    axis.tag = "X";
    calfix::Response resp;
    // Coil curve jf/(1 + jf/5) at five frequencies, used as the sensor file of several cases.
    resp.points = calfix::pointsOf({0.1, 1.0, 10.0, 100.0, 1000.0}, [](double f) {
        return std::complex<double>(0.0, f) / std::complex<double>(1.0, f / 5.0);
    });
    axis.responses.push_back(resp);
    coil.tags.push_back(axis);
    const std::string coilFile = dir.file("coil.scal");
    orvtest::writeFileBytes(coilFile, calfix::universalBytes(coil));

    struct Case {
        const char* what;
        ChannelType type;
        SensorType sensor;
        std::string file;
        ProcessType process;
        int flags;
    };
    const Case cases[] = {
        {"magnetic, sensor file", CHANNEL_TYPE_MAGNETIC, SENSOR_ZKCR20, coilFile, PROCESS_ORTHOGONAL,
         1 + 2 + 8},
        {"magnetic, generic table", CHANNEL_TYPE_MAGNETIC, SENSOR_ZKCR20, "", PROCESS_ORTHOGONAL, 1 + 2 + 4},
        {"magnetic, unopenable file", CHANNEL_TYPE_MAGNETIC, SENSOR_ZKCR20, dir.file("gone.scal"),
         PROCESS_ORTHOGONAL, 1 + 2 + 4},
        {"magnetic, custom sensor", CHANNEL_TYPE_MAGNETIC, SENSOR_CUSTOM, "", PROCESS_ORTHOGONAL, 1},
        {"magnetic, white noise run", CHANNEL_TYPE_MAGNETIC, SENSOR_ZKCR20, "", PROCESS_WHITE_NOISE, 1},
        {"electric, no file", CHANNEL_TYPE_ELECTRIC, SENSOR_UNKNOWN, "", PROCESS_PARALLEL, 1},
        {"electric, sensor file", CHANNEL_TYPE_ELECTRIC, SENSOR_ZKCR20, coilFile, PROCESS_ORTHOGONAL,
         1 + 2 + 8},
        {"file with a sensor type outside the table", CHANNEL_TYPE_MAGNETIC, SensorType(25), coilFile,
         PROCESS_ORTHOGONAL, 1},
    };
    // The tag, board and 1000 Hz low-pass stay the same; only the sensor source, channel kind and
    // process type change between cases.
    for (const Case& c : cases) {
        ChanParams p = chan("H1", c.type, RX_MODULE_KBX01, 1000, c.sensor);
        p.sensorCalFile = c.file;
        testing::internal::CaptureStdout();
        SystemResponse r({{Hx, p}}, c.process, false);
        const std::string out = testing::internal::GetCapturedStdout();
        const CalibrationLUT t = r.getSystemResponses()[0].at(Hx);
        EXPECT_EQ(t.sourceFlags, c.flags) << c.what;
        // An unopenable file falls back to the generic table (flags 4 instead of 8) and prints a
        // warning naming the path.
        if (c.file == dir.file("gone.scal")) {
            EXPECT_NE(out.find("Warning: Could not open " + c.file), std::string::npos) << out;
        }
        // At 10 Hz the coil curve times the KBX01 row for the 1000 Hz setting is negated on a
        // magnetic channel. On an electric channel it is multiplied by the board's input response
        // instead. The two must agree to a relative 1e-4.
        if (c.flags & 8) {
            // the file's curve times the board table, turned by 180 degrees on a magnetic channel
            const double f = 10.0;
            const std::complex<double> coilAt =
                std::complex<double>(0.0, f) / std::complex<double>(1.0, f / 5.0);
            const CalibrationLUT rx(KBX01rxcalArray[1].entries,
                                    static_cast<unsigned>(KBX01rxcalArray[1].count));
            std::complex<double> expected = coilAt * interpolatedAt(rx, f);
            if (c.type == CHANNEL_TYPE_MAGNETIC)
                expected = -expected;
            else
                expected *= KBXSim(p).getEInputResponseAtFrequency(f);
            EXPECT_NEAR(std::abs(valueOf(at(t, f)) / expected - 1.0), 0.0, 1e-4) << c.what;
        }
    }
}

// Record counts depend on both the sensor and the board. A custom or unknown sensor, or a module
// value outside the enum, gives an empty table. Every phase comes out in [0, 360).
TEST(SystemResponse, GenericSensorTables) {
    std::map<ProcessingComponents, ChanParams> m{
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX01, 10000)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, false);
    struct Case {
        SensorType sensor;
        RxChanModuleType module;
        size_t records;
    };
    for (const Case& c :
         {Case{SENSOR_ZKCR20, RX_MODULE_KBX06_C, 68}, Case{SENSOR_ZKCR20, RX_MODULE_KBX01, 74},
          Case{SENSOR_KCR70H, RX_MODULE_LEGACY, 90}, Case{SENSOR_CUSTOM, RX_MODULE_KBX01, 0},
          Case{SENSOR_UNKNOWN, RX_MODULE_KBX01, 0}, Case{SENSOR_ZKCR20, RxChanModuleType(12), 0}}) {
        // The returned table is owned by the caller, hence the unique_ptr.
        std::unique_ptr<CalibrationLUT> t(r.getGenericCalibrationOfType(c.sensor, c.module));
        EXPECT_EQ(t->records.size(), c.records) << c.sensor << "/" << c.module;
        for (const auto& rec : t->records) {
            EXPECT_GE(rec.phase, 0.0);
            EXPECT_LT(rec.phase, 360.0);
        }
    }
    std::unique_ptr<CalibrationLUT> zk(r.getGenericCalibrationOfType(SENSOR_ZKCR20, RX_MODULE_KBX01));
    EXPECT_NEAR(at(*zk, 10240).magnitude, 79.1203, 1e-9);
    // The phase expected at 10240 Hz is the tabulated -63.5508 degrees turned by 180.
    EXPECT_NEAR(at(*zk, 10240).phase, -63.5508 + 180, 1e-9);
}

// On the legacy receiver with the adaptor box, the generic sensor table comes through at four
// times its magnitude. There is no receiver table, so only flags 2 and 4 are set. The same sensor
// table is carried in all four levels.
TEST(SystemResponse, TheLegacyAdaptorBoxMultipliesBySensorRows) {
    std::map<ProcessingComponents, ChanParams> m{
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_LEGACY, 0, SENSOR_KCR140, RECEIVER_KVR4E)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, true);
    const auto sets = r.getSystemResponses();
    const CalibrationLUT& t = sets[0].at(Hx);
    const CalibrationLUT generic(GenericCal_WQS02_4E_Freq_Amp_PhsDeg,
                                 GenericCal_WQS02_4E_Freq_Amp_PhsDeg_COUNT);
    // 66 entries and the box's 11000 Hz, 1e-5 Hz and 12000 Hz of the unity table
    EXPECT_EQ(t.sourceFlags, 2 + 4);
    for (const auto& e : generic.records)
        EXPECT_NEAR(at(t, e.freq).magnitude, 4.0 * e.magnitude, 1e-9 * e.magnitude);
    // These calls only check that the records exist; at() fails the test when one is missing.
    at(t, 11000);
    at(t, 1e-5);
    // all four legacy levels carry the sensor
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(sets[static_cast<size_t>(i)].at(Hx).records.size(), t.records.size());
}

// The built-in table is picked by module, low-pass setting and receiver type. Some boards borrow
// another board's table: KBX05 on a high-frequency receiver uses KBX03 row 3, and KBX03 on a 24
// kHz receiver uses KBX01 row 0. An unknown receiver uses KBX01 row 3.
TEST(SystemResponse, BuiltInBoardTableOfTheChannelsLowPass) {
    struct Case {
        const char* what;
        RxChanModuleType module;
        int lpf;
        ReceiverTypes rx;
        const RxCalTableRow_S* rows;
        int row;
    };
    const Case cases[] = {
        {"KBX06-C, 23 kHz, high-frequency receiver", RX_MODULE_KBX06_C, 23000, RECEIVER_KVR4N,
         KBX06CrxcalArray, 0},
        {"KBX06-D, 1 kHz, high-frequency receiver", RX_MODULE_KBX06_D, 1000, RECEIVER_ZT40, KBX06DrxcalArray,
         2},
        {"KBX05 on a high-frequency receiver", RX_MODULE_KBX05, 10, RECEIVER_ZNL4M, KBX03rxcalArray, 3},
        {"KBX01, 100 Hz", RX_MODULE_KBX01, 100, RECEIVER_KVR4M, KBX01rxcalArray, 2},
        {"KBX03 on a 24 kHz receiver", RX_MODULE_KBX03, 17800, RECEIVER_KVR4M, KBX01rxcalArray, 0},
        {"unknown receiver", RX_MODULE_KBX06_B, 10, RECEIVER_UNKNOWN, KBX01rxcalArray, 3},
    };
    for (const Case& c : cases) {
        SystemResponse r({{Hy, chan("H2", CHANNEL_TYPE_MAGNETIC, c.module, c.lpf, SENSOR_UNKNOWN, c.rx)}},
                         PROCESS_ORTHOGONAL, false);
        const CalibrationLUT t = r.getSystemResponses()[0].at(Hy);
        EXPECT_EQ(t.sourceFlags, 1) << c.what;
        const RxCalTableRow_S& row = c.rows[c.row];
        expectContains(t, row.entries, row.count, c.what);
    }
}

// Both channels share the board and the 10000 Hz setting, so their ratio in set 0 must be exactly
// the electric input response of the board at that frequency.
TEST(SystemResponse, TheElectricInputIsOneFactorMore) {
    std::map<ProcessingComponents, ChanParams> m{
        {Ex, chan("E1", CHANNEL_TYPE_ELECTRIC, RX_MODULE_KBX06_B, 10000, SENSOR_UNKNOWN, RECEIVER_KVR4N)},
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX06_B, 10000, SENSOR_UNKNOWN, RECEIVER_KVR4N)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, false);
    const auto sets = r.getSystemResponses();
    const KBXSim board(m.at(Ex));
    const RxCalTableRow_S& row = KBX06BrxcalArray[1];
    for (double f : {row.entries[0].freq, row.entries[10].freq, row.entries[row.count - 1].freq}) {
        const std::complex<double> ratio = valueOf(at(sets[0].at(Ex), f)) / valueOf(at(sets[0].at(Hx), f));
        EXPECT_NEAR(std::abs(ratio / board.getEInputResponseAtFrequency(f) - 1.0), 0.0, 1e-9) << f;
    }
    EXPECT_EQ(sets[0].at(Ex).sourceFlags, 1);
}

// KBX06-C rejects a 17800 Hz setting, and the error must name both the channel and the setting.
TEST(SystemResponse, AnUnsupportedLowPassFailsTheRunNamingChannelAndSetting) {
    std::map<ProcessingComponents, ChanParams> m{
        {Ex, chan("E1", CHANNEL_TYPE_ELECTRIC, RX_MODULE_KBX06_C, 23000, SENSOR_UNKNOWN, RECEIVER_KVR4N)},
        {Hx, chan("H7", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX06_C, 17800, SENSOR_UNKNOWN, RECEIVER_KVR4N)}};
    try {
        testing::internal::CaptureStdout();
        SystemResponse r(m, PROCESS_ORTHOGONAL, false);
        testing::internal::GetCapturedStdout();
        FAIL() << "no exception";
    } catch (const VtException& e) {
        // Capture started before the constructor threw, so it has to be ended here as well.
        testing::internal::GetCapturedStdout();
        EXPECT_NE(e.message.find("17800"), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("H7"), std::string::npos) << e.message;
    }
}

// A KBX03 board on a high-frequency receiver has no built-in table, so no receiver flag is set.
// The generic coil table is still applied unchanged.
TEST(SystemResponse, AMissingReceiverTableKeepsTheSensorCalibration) {
    // a KBX03 board on a high-frequency receiver has no built-in table
    std::map<ProcessingComponents, ChanParams> m{
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX03, 1000, SENSOR_ZKCR20, RECEIVER_KVR4N)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, false);
    const CalibrationLUT t = r.getSystemResponses()[0].at(Hx);
    EXPECT_EQ(t.sourceFlags, 2 + 4);
    expectContains(t, nullptr, 0, "");
    const CalEntry_S& first = GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg[0];
    EXPECT_NEAR(at(t, first.freq).magnitude, first.magnitude, 1e-9) << "the generic coil survives";
}

// A receiver file holds four responses for H1, response k scaled by 1 + k. The 100 Hz setting
// takes response 2, so the magnitude at 100 Hz is 3/|1 + j*0.02|, about 2.9994. The file is used
// on both receivers, but KVR4N also prints an incompatible receiver warning.
TEST(SystemResponse, AReceiverFileWinsAtThePositionOfTheLowPass) {
    orvtest::TempDir dir;
    calfix::UniversalFile u; // receiver type 1: calibration type 1
    calfix::Tag tag;
    tag.tag = "H1";
    tag.board = "KBX01-G";
    for (int k = 0; k < 4; ++k) {
        calfix::Response resp;
        resp.points = calfix::pointsOf({2048.0, 1024.0, 100.0, 10.0, 1.0}, [&](double f) {
            return (1.0 + k) / std::complex<double>(1.0, f / 5000.0);
        });
        tag.responses.push_back(resp);
    }
    u.tags.push_back(tag);
    const std::string file = dir.file("rx.rxcal");
    orvtest::writeFileBytes(file, calfix::universalBytes(u));

    for (ReceiverTypes rx : {RECEIVER_KVR4M, RECEIVER_KVR4N}) {
        ChanParams p = chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX01, 100, SENSOR_UNKNOWN, rx);
        p.rxCalFile = file;
        testing::internal::CaptureStdout();
        SystemResponse r({{Hx, p}}, PROCESS_ORTHOGONAL, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Incompatible receiver type") != std::string::npos, rx == RECEIVER_KVR4N) << out;
        const CalibrationLUT t = r.getSystemResponses()[0].at(Hx);
        const CalibrationLUT expected = UniversalCalReader(file).getCalLutByTagByResponse("H1", 2);
        for (const auto& e : expected.records) {
            EXPECT_NEAR(at(t, e.freq).magnitude, e.magnitude, 1e-9 * e.magnitude);
            EXPECT_NEAR(phaseDiff(at(t, e.freq).phase, e.phase), 0.0, 1e-9);
        }
        EXPECT_NEAR(at(t, 100.0).magnitude, 3.0, 1e-3) << "response 2 for the 100 Hz setting";
    }
}

// A caller table changes a channel only if that channel exists and the table has records. A
// one-record table acts as a flat factor on every existing record and adds its own frequency as a
// new record. Source flags are left as they were.
TEST(SystemResponse, CallerTablesMultiplyOnlyWhereTheyHoldSomething) {
    std::map<ProcessingComponents, ChanParams> m{
        {Ex, chan("E1", CHANNEL_TYPE_ELECTRIC, RX_MODULE_KBX01, 10000)}};
    SystemResponse r(m, PROCESS_ORTHOGONAL, false);
    const CalibrationLUT before = r.getSystemResponses()[0].at(Ex);

    // Ey is not among the channels, and Ex's table is empty, so this call must leave Ex unchanged.
    std::map<ProcessingComponents, CalibrationLUT> none{
        {Ey, SystemResponse::getExternalLPFResponse(500, 500, EXT_FILTER_FLQ02)}, {Ex, CalibrationLUT()}};
    r.applyCalsToChannels(none);
    EXPECT_EQ(r.getSystemResponses()[0].at(Ex).records.size(), before.records.size());

    // one record: a flat factor
    CalibrationLUT flat;
    CALIBRATION_CALC c;
    c.freq = 50;
    c.magnitude = 2.0;
    c.phase = 30.0;
    flat.addRecord(c);
    std::map<ProcessingComponents, CalibrationLUT> one{{Ex, flat}};
    r.applyCalsToChannels(one);
    const CalibrationLUT after = r.getSystemResponses()[0].at(Ex);
    ASSERT_EQ(after.records.size(), before.records.size() + 1);
    for (const auto& rec : before.records) {
        EXPECT_NEAR(at(after, rec.freq).magnitude, 2.0 * rec.magnitude, 1e-9 * rec.magnitude);
        EXPECT_NEAR(phaseDiff(at(after, rec.freq).phase, rec.phase + 30.0), 0.0, 1e-9);
    }
    EXPECT_EQ(after.sourceFlags, before.sourceFlags);
}

TEST(SystemResponse, ExternalLowPassAccessory) {
    // The table has 39 records from 0.01 to 20000 Hz. It matches the ExternalFilter model built
    // with 75 ohms less on each line: 1075 and 2075 become 1000 and 2000.
    const CalibrationLUT t = SystemResponse::getExternalLPFResponse(1075, 2075, EXT_FILTER_TEVRO_180_500);
    ASSERT_EQ(t.records.size(), 5u + 34u);
    EXPECT_EQ(t.records.back().freq, 20000.0);
    EXPECT_EQ(t.records.front().freq, 0.01);
    const ExternalFilter model(EXT_FILTER_TEVRO_180_500, 1000, 2000);
    for (const auto& rec : t.records) {
        const std::complex<double> h = model.getResponseAtFrequency(rec.freq);
        EXPECT_DOUBLE_EQ(rec.magnitude, std::abs(h));
        EXPECT_NEAR(rec.phase, std::arg(h) * 180 / kPi, 1e-12);
    }
    // below 85 ohms a line is modelled as 10 ohms
    const CalibrationLUT low = SystemResponse::getExternalLPFResponse(50, 50, EXT_FILTER_TEVRO_500_1300);
    const ExternalFilter tenOhms(EXT_FILTER_TEVRO_500_1300, 10, 10);
    EXPECT_DOUBLE_EQ(at(low, 17500).magnitude, std::abs(tenOhms.getResponseAtFrequency(17500)));
    // A filter type outside the known ones throws.
    EXPECT_THROW(SystemResponse::getExternalLPFResponse(50, 50, ExtFilterType(7)), VtException);
}

// The comb filter response is checked by magnitude at chosen frequencies. Exact products of single
// sections are checked for mode 4. Unsupported combinations throw VT_INVALID_INPUT from distinct
// locations.
TEST(SystemResponse, PowerLineCombs) {
    struct Case {
        const char* what;
        double f;
        int16_t level;
        int mode;
        bool variant;
        int line;
        double magnitude, tolerance;
    };
    const Case cases[] = {
        {"mode 0 is one", 60, 3, 0, false, 33, 1.0, 0},
        {"B60 at 60 Hz", 60, 3, 1, false, 60, 0.0042, 0.0002},
        {"B60 at 120 Hz", 120, 3, 1, false, 60, 0.0166, 0.0003},
        {"B60 at 30 Hz", 30, 3, 1, false, 60, 1.00003, 0.00002},
        {"B60 at 1 kHz", 1000, 3, 1, false, 60, 0.97, 0.01},
        {"A50 at 50 Hz", 50, 5, 1, false, 50, 0.0037, 0.0002},
        {"A50 at 150 Hz", 150, 5, 1, false, 50, 0.032, 0.001},
        {"A50 at 100 Hz", 100, 5, 1, false, 50, 0.99975, 0.00005},
        {"H3 at 0 Hz", 0, 2, 3, false, 55, 0.0, 0},
        {"H3 at 10 Hz", 10, 2, 3, false, 55, 0.0200, 0.0002},
        {"H3 at 100 Hz", 100, 2, 3, false, 60, 0.196, 0.001},
        {"H3 at 1 kHz", 1000, 2, 2, false, 60, 0.85, 0.01},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(
            std::abs(SystemResponse::getPowerlineFilterResponse(c.f, c.level, c.mode, c.variant, c.line)),
            c.magnitude, c.tolerance)
            << c.what;
    // Mode 5 at level 2 on a 50 Hz line has exact zeros at 50 and 100 Hz.
    for (double f : {50.0, 100.0})
        EXPECT_LT(std::abs(SystemResponse::getPowerlineFilterResponse(f, 2, 5, false, 50)), 1e-14);
    auto section = [](double f, double fs, double N, double b1, double b2, double a1, double a2, double g) {
        return SystemResponse::PowerLineFilterMath(f, fs, N, b1, b2, a1, a2, g);
    };
    const double f = 37.0;
    // Mode 4 at level 2 on a 60 Hz line is one section at 24000 Hz applied twice.
    const auto h4 = section(f, 24000, 2, 0, -1, 0, 0.9068, 0.9534);
    EXPECT_NEAR(std::abs(SystemResponse::getPowerlineFilterResponse(f, 2, 4, false, 60) - h4 * h4), 0, 1e-15);
    // Levels 4 and 3 use sections at 2400 Hz: level 4 is the first section squared, and level 3 is
    // the first section times the second.
    const auto l60a = section(f, 2400, 20, 1, 0, -0.9, 0, 0.95);
    const auto l60b = section(f, 2400, 40, -1, 0, 0.811, 0, 0.9055);
    EXPECT_NEAR(std::abs(SystemResponse::getPowerlineFilterResponse(f, 4, 4, false, 60) - l60a * l60a), 0,
                1e-15);
    EXPECT_NEAR(std::abs(SystemResponse::getPowerlineFilterResponse(f, 3, 4, false, 60) - l60a * l60b), 0,
                1e-15);

    struct Bad {
        int16_t level;
        int mode;
        bool variant;
        int line;
        const char* location;
    };
    for (const Bad& b : {Bad{3, 1, false, 55, "calibration/SystemResponse:92"},
                         Bad{3, 2, true, 55, "calibration/SystemResponse:118"},
                         Bad{3, 3, false, 55, "calibration/SystemResponse:164"},
                         Bad{2, 6, false, 60, "calibration/SystemResponse:167"}}) {
        try {
            SystemResponse::getPowerlineFilterResponse(10, b.level, b.mode, b.variant, b.line);
            ADD_FAILURE() << b.location;
        } catch (const VtException& e) {
            EXPECT_EQ(e.location, b.location);
            EXPECT_EQ(e.type, VT_INVALID_INPUT);
        }
    }

    CalibrationLUT grid(GenericCal_KVR4EAdaptorBox, GenericCal_KVR4EAdaptorBox_COUNT);
    testing::internal::CaptureStdout();
    // On the two-record adaptor grid the comb gives one value per record and prints which line
    // frequency it models.
    const CalibrationLUT comb = SystemResponse::createPowerLineFilterLUT(grid, 3, 1, false, 60);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating comb filter response for 60Hz\n");
    ASSERT_EQ(comb.records.size(), 2u);
    EXPECT_DOUBLE_EQ(comb.records[1].magnitude,
                     std::abs(SystemResponse::getPowerlineFilterResponse(11000, 3, 1, false, 60)));
}

namespace {

// Legacy receiver: a CLB whose response k of every channel is the flat value c(k).
std::complex<double> c(int k) {
    // Magnitude 1 + 0.1k and phase 5k degrees, so every k from 0 to 18 gives a different flat
    // value and products of them stay distinguishable.
    return std::polar(1.0 + 0.1 * k, (5.0 * k) * kPi / 180.0);
}

struct Legacy {
    orvtest::TempDir dir;
    std::string tbl, clb;
    std::map<ProcessingComponents, ChanParams> channels{
        {Ex, chan("E1", CHANNEL_TYPE_ELECTRIC, RX_MODULE_LEGACY, 0, SENSOR_UNKNOWN, RECEIVER_KVR4E)},
        {Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_LEGACY, 0, SENSOR_UNKNOWN, RECEIVER_KVR4E)}};

    // Each tag gets 19 flat responses c(0) to c(18) on a three-point grid. The site table gives
    // the serial and the LPFR, EGNC and HGNC codes. The default serial matches the file's 1234, so
    // the mismatch case passes 1235.
    Legacy(unsigned lpfr, int egnc, int hgnc, int serial = 1234) {
        calfix::UniversalFile u;
        u.receiverType = 0; // a KVR-4E file: read as it stands
        u.instSerial = "1234";
        for (const char* t : {"E1", "H1"}) {
            calfix::Tag tag;
            tag.tag = t;
            for (int k = 0; k < 19; ++k) {
                calfix::Response r;
                r.points = calfix::pointsOf({1e-4, 1.0, 1e4}, [&](double) { return c(k); });
                tag.responses.push_back(r);
            }
            u.tags.push_back(tag);
        }
        clb = dir.file("rx.clb");
        orvtest::writeFileBytes(clb, calfix::universalBytes(u));
        orvtest::SyntheticTable t;
        t.setInt("SNUM", serial)
            .setInt("LPFR", static_cast<int32_t>(lpfr))
            .setInt("EGNC", egnc)
            .setInt("HGNC", hgnc);
        tbl = dir.file("site.tbl");
        t.writeV1(tbl);
    }
};

// The level value in a set's table (flat over the grid), as the stage leaves it after the
// unity table: with its 180-degree turn.
std::complex<double> level(const CalibrationLUT& t) {
    return valueOf(at(t, 1.0));
}

} // namespace

// Each case fixes which flat responses end up in set 0 for E and H and in level 1. Level 2 always
// holds c(1) and level 3 c(0), each turned by 180 degrees. M7, M8 and M9 are ratios of
// neighbouring c(k), as the expected products are written. The stage fills the tables only on its
// first call.
TEST(SystemResponse, LegacyReceiverLevelsFollowTheTableCodes) {
    const std::complex<double> M5 = c(5), M6 = c(6);
    const std::complex<double> M7 = c(7) / M6, M8 = c(8) / M7, M9 = c(9) / M8;
    struct Case {
        const char* what;
        unsigned lpfr;
        int egnc, hgnc;
        std::complex<double> e0, h0, level1;
    };
    const Case cases[] = {
        {"no filter, gain 0", 0x00, 0, 0, M5, M5, c(2)},
        {"filter 1 with option 0x40", 0x41, 0, 1, M5 * M9 * M7, M6 * M9 * M7, c(2)},
        {"filter 3 with option 0x10", 0x13, 0, 0, M5 * M8 * c(13), M5 * M8 * c(13), c(2)},
        {"gain codes per kind, option 0x20", 0x20, 2, 0, M8, M5, c(14)},
    };
    for (const Case& cs : cases) {
        Legacy l(cs.lpfr, cs.egnc, cs.hgnc);
        SystemResponse r(l.channels, PROCESS_ORTHOGONAL, true);
        ASSERT_TRUE(r.setKVR4EReceiverCalibration(l.tbl, l.clb)) << cs.what;
        const auto sets = r.getSystemResponses();
        // the responses are stored as floats
        EXPECT_NEAR(std::abs(level(sets[0].at(Ex)) - (-cs.e0)), 0.0, 1e-6) << cs.what;
        EXPECT_NEAR(std::abs(level(sets[0].at(Hx)) - (-cs.h0)), 0.0, 1e-6) << cs.what;
        EXPECT_NEAR(std::abs(level(sets[1].at(Hx)) - (-cs.level1)), 0.0, 1e-6) << cs.what;
        EXPECT_NEAR(std::abs(level(sets[2].at(Hx)) - (-c(1))), 0.0, 1e-6) << cs.what;
        EXPECT_NEAR(std::abs(level(sets[3].at(Ex)) - (-c(0))), 0.0, 1e-6) << cs.what;
        // Set 0 phases come out wrapped into [-180, 180).
        for (const auto& rec : sets[0].at(Ex).records) {
            EXPECT_GE(rec.phase, -180.0);
            EXPECT_LT(rec.phase, 180.0);
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(r.setKVR4EReceiverCalibration(l.tbl, l.clb)) << "runs once";
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Calibration instance has been already initialized with real calibrations\n");
    }
}

// Each bad serial, filter or gain code throws from its own location, and set 0 keeps its record
// count. A response built for a non-legacy receiver (third argument false) returns false instead
// of applying the stage.
TEST(SystemResponse, LegacyReceiverRefusals) {
    struct Case {
        const char* what;
        unsigned lpfr;
        int egnc;
        int serial;
        std::string location;
    };
    const Case cases[] = {
        {"serial mismatch", 0, 0, 1235, "calibration/SystemResponse:503"},
        {"filter 3 without option", 0x03, 0, 1234, "calibration/SystemResponse:697"},
        {"filter 5", 0x05, 0, 1234, "calibration/SystemResponse:702"},
        {"gain code 3", 0, 3, 1234, "calibration/SystemResponse:639"},
    };
    for (const Case& cs : cases) {
        Legacy l(cs.lpfr, cs.egnc, 0, cs.serial);
        SystemResponse r(l.channels, PROCESS_ORTHOGONAL, true);
        const auto before = r.getSystemResponses();
        try {
            r.setKVR4EReceiverCalibration(l.tbl, l.clb);
            ADD_FAILURE() << cs.what;
        } catch (const VtException& e) {
            EXPECT_EQ(e.location, cs.location) << cs.what;
        }
        EXPECT_EQ(r.getSystemResponses()[0].at(Ex).records.size(), before[0].at(Ex).records.size())
            << cs.what;
    }
    // after the K712 stage the legacy stage refuses
    Legacy l(0, 0, 0);
    SystemResponse k712({{Hx, chan("H1", CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX01, 10000)}}, PROCESS_ORTHOGONAL,
                        false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(k712.setKVR4EReceiverCalibration(l.tbl, l.clb));
    testing::internal::GetCapturedStdout();
}
