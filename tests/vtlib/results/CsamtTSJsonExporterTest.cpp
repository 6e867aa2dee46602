/*
 * Checks the JSON file that CsamtTSJsonExporter writes from stacked time series. The Stacked
 * fixture writes a synthetic recording with only stacked files, opens a StackedTsReader per
 * channel and fills the TSExporterData. Its run() builds an exporter, calls startExporting, copies
 * the progress count and returns the file's text. Tests compare that text exactly for layout and
 * number format, and parse it with nlohmann::json to check escaping. They also check cancelling,
 * reader lifetime, channels of unequal length and an empty channel list.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/CsamtTSJsonExporter.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so the text compared is byte for byte what the exporter wrote, tabs and
// newlines included.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Formats as printf's %f does, with six decimals, so the expected coordinate text follows the same
// rule: 45.5 gives "45.500000".
std::string fixed6(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// Needs exponent notation when printed, so the output's digit count and exponent form are
// exercised.
const float kSmall = 1.0f / 65536; // printed 1.5258789e-05

// Stacked files of the given channels, two stacks of three samples each at 8 Hz; the
// samples of channel k are k + 0.5, -0.25 and 2^-16 (exact in a float).
struct Stacked {
    // Members are built in declaration order, so tmp must stay above rec, which takes tmp's path
    // in its initializer.
    orvtest::TempDir tmp{"stackjson"};
    orvtest::SyntheticRecording rec{tmp.path()};
    TSExporterData data;

    // kind goes to recordingKind: the tests use 1 for the CSAMT layout and 2 for the layout
    // without sensor, station and DC members. Tags are numbered in the order given, so with
    // {"E1","E2","H1","H2"} the first samples are 0.5, 1.5, 2.5 and 3.5. Stack k is stamped start
    // + 10k and has 16 + k stacks.
    Stacked(int kind, const std::vector<std::string>& tags) {
        rec.writeRaw = false;
        rec.writeDecimated = false;
        data.recordingKind = kind;
        data.outputFolder = tmp.subdir("out");
        data.recordingId = "10128_2020-09-13-122640";
        data.programVersion = "v3.1.0 : v2.56.1.3";
        data.instrumentType = "KVR-4M";
        int index = 0;
        for (const std::string& tag : tags) {
            auto& ch = rec.addChannel(index, tag);
            ch.sampleRate = 2400;
            for (uint32_t k = 0; k < 2; ++k) {
                orvtest::StackRecord s;
                s.numberOfStacks = 16 + k;
                s.sampleRate = 2400;
                s.time = rec.start + 10 * k;
                s.txFrequency = 8;
                s.samples = {index + 0.5f, -0.25f, kSmall};
                ch.stacks.push_back(s);
            }
            // channelPaths is the exporter's list of channels; the last test empties it to reach
            // the exporter's argument error.
            data.channelPaths[tag] = rec.channelFolder(ch);
            ++index;
        }
        // Files are written before any reader is opened, since each reader opens the stacked file
        // at its path.
        rec.write();
        for (const auto& ch : rec.channels)
            data.stackedReaders[ch.tag] =
                std::make_shared<StackedTsReader>(rec.stackedFilePath(ch), false, INPUT_VOLTS);
    }
    std::string file() const { return data.outputFolder + "/" + data.recordingId + ".stack.ts.json"; }
    // Latitude and longitude go through float before %f, so the expected text carries float
    // rounding, as the exporter's output does.
    std::string header() const {
        return "{\n"
               "\t\"manufacturer\": \"Veltrop Geophysics\",\n"
               "\t\"file_type\": \"timeseries_stacked\",\n"
               "\t\"file_version\": \"1\",\n"
               "\t\"orvanta_version\": \"v3.1.0 : v2.56.1.3\",\n"
               "\t\"recording_id\": \"10128_2020-09-13-122640\",\n"
               "\t\"instrument_type\": \"KVR-4M\",\n"
               "\t\"receiver_coord\": \"" +
               fixed6(float(rec.latitude)) + ", " + fixed6(float(rec.longitude)) +
               "\",\n"
               "\t\"data_units\": \"V\",\n";
    }
    // The file is read while the exporter still exists; the cancel test shows that destroying a
    // cancelled exporter deletes this file.
    std::string run() {
        CsamtTSJsonExporter exporter(data);
        exporter.startExporting();
        progress = exporter.progress();
        return readText(file());
    }
    int progress = 0;
};

// Dipole lengths come out as rounded integer strings: 49.5 gives "50" and -12.5 gives "-13". E2
// has no station and gets an empty name. In the data, E channels begin new lines and H channels
// stay on the line.
TEST(CsamtTSJsonExporter, CsamtLayout) {
    Stacked s(1, {"E1", "E2", "H1", "H2"});
    s.data.sensorSerials = {{"H1", 1234}, {"H2", 5678}};
    s.data.dipoleLengths = {{"E1", 49.5f}, {"E2", -12.5f}};
    s.data.stations = {{"E1", "North"}};
    s.data.extraDC = {{"E1", 0.125f}};
    const std::string t0 = std::to_string(s.rec.start), t1 = std::to_string(s.rec.start + 10);
    const std::string expected =
        s.header() +
        "\t\"magnetic_sensors\": {\n"
        "\t\t\"H1\": {\"serial\": \"1234\",\n"
        "\t\t\t\t \"type\": \"KVR-4M\"},\n"
        "\t\t\t\t \"H2\": {\"serial\": \"5678\",\n"
        "\t\t\t\t \"type\": \"KVR-4M\"}\n"
        "\t},\n"
        "\t\"stations\": [\n"
        "\t\t\t{\n"
        "\t\t\t\t\t\"channel\": \"E1\",\n"
        "\t\t\t\t\t\"dipole_length\": \"50\",\n"
        "\t\t\t\t\t\"station_name\": \"North\"\n"
        "\t\t\t},\n"
        "\t\t\t{\n"
        "\t\t\t\t\t\"channel\": \"E2\",\n"
        "\t\t\t\t\t\"dipole_length\": \"-13\",\n"
        "\t\t\t\t\t\"station_name\": \"\"\n"
        "\t\t\t}\n"
        "\t],\n"
        "\t\"extra_DC_V\": {\"E1\": 0.125},\n"
        "\t\"sampling_rate_Hz\": 2400,\n"
        "\t\"data\": ["
        "\n\t\t{"
        "\n\t\t\t\"E1\": [0.5, -0.25, 1.5258789e-05], "
        "\n\t\t\t\"E2\": [1.5, -0.25, 1.5258789e-05], \"H1\": [2.5, -0.25, 1.5258789e-05], "
        "\"H2\": [3.5, -0.25, 1.5258789e-05], "
        "\n\t\t\t\"freq_Hz\": 8, "
        "\n\t\t\t\"number_of_stacks\": 16, "
        "\n\t\t\t\"time_stamp\": " +
        t0 +
        "\n\t\t},"
        "\n\t\t{"
        "\n\t\t\t\"E1\": [0.5, -0.25, 1.5258789e-05], "
        "\n\t\t\t\"E2\": [1.5, -0.25, 1.5258789e-05], \"H1\": [2.5, -0.25, 1.5258789e-05], "
        "\"H2\": [3.5, -0.25, 1.5258789e-05], "
        "\n\t\t\t\"freq_Hz\": 8, "
        "\n\t\t\t\"number_of_stacks\": 17, "
        "\n\t\t\t\"time_stamp\": " +
        t1 +
        "\n\t\t}"
        "\n\t]\n}";
    EXPECT_EQ(s.run(), expected);
    // One step plus one per channel per stack: 1 + 4 × 2 = 9.
    EXPECT_EQ(s.progress, 1 + 4 * 2);
}

// Layout 2 goes straight from the header to sampling_rate_Hz, even though a serial is set.
// rfind(..., 0) == 0 tests the prefix only.
TEST(CsamtTSJsonExporter, JexLayoutAndEmptyMembers) {
    Stacked jex(2, {"C1", "C2"});
    jex.data.sensorSerials = {{"C1", 1}};
    const std::string text = jex.run();
    EXPECT_EQ(
        text.rfind(jex.header() + "\t\"sampling_rate_Hz\": 2400,\n\t\"data\": [\n\t\t{\n\t\t\t\"C1\": ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("1.5258789e-05], \n\t\t\t\"C2\": [1.5, "), std::string::npos) << text;
    // 1 + 2 channels × 2 stacks = 5.
    EXPECT_EQ(jex.progress, 1 + 2 * 2);

    // No sensors and no dipoles: the members still stand, empty.
    Stacked bare(1, {"E1"});
    // With no serials, dipoles or DC values, layout 1 still writes all three members, each with
    // empty contents.
    const std::string bareText = bare.run();
    EXPECT_NE(bareText.find(
                  "\t\"magnetic_sensors\": {\n\t\t\n\t},\n\t\"stations\": [\n\t],\n\t\"extra_DC_V\": {},\n"),
              std::string::npos)
        << bareText;
    // A channel whose name starts with neither letter stays on the brace's line.
    Stacked odd(1, {"H1"});
    EXPECT_NE(odd.run().find("\n\t\t{\"H1\": [0.5, "), std::string::npos);
}

// Quotes, braces, commas and colons in names must be escaped, or the parse fails or names come
// back altered. The serial 42 and the dipole length 75 must come back as strings.
TEST(CsamtTSJsonExporter, UnusualNamesStayIntactInValidJson) {
    Stacked s(1, {"E1", "E2", "H1"});
    s.data.recordingId = "rec \"7\" {a}, b: c";
    s.data.programVersion = "v3 \"rc\" {x}, y: z";
    s.data.instrumentType = "KVR \"4\" {m}, n: o";
    s.data.sensorSerials = {{"H1", 42}};
    s.data.dipoleLengths = {{"E1", 50}, {"E2", 75}};
    s.data.stations = {{"E1", "North 1"}, {"E2", "St{a}\"t,i:on  two"}};
    const auto json = nlohmann::json::parse(s.run());
    EXPECT_EQ(json["recording_id"], s.data.recordingId);
    EXPECT_EQ(json["orvanta_version"], s.data.programVersion);
    EXPECT_EQ(json["instrument_type"], s.data.instrumentType);
    EXPECT_EQ(json["magnetic_sensors"]["H1"]["type"], s.data.instrumentType);
    EXPECT_EQ(json["magnetic_sensors"]["H1"]["serial"], "42");
    ASSERT_EQ(json["stations"].size(), 2u);
    EXPECT_EQ(json["stations"][0]["station_name"], "North 1");
    EXPECT_EQ(json["stations"][1]["station_name"], "St{a}\"t,i:on  two");
    EXPECT_EQ(json["stations"][1]["dipole_length"], "75");
    ASSERT_EQ(json["data"].size(), 2u);
    EXPECT_EQ(json["data"][1]["E2"], (std::vector<double>{1.5, -0.25, 1.5258789e-05})) << "eight digits";
    EXPECT_EQ(json["data"][0]["freq_Hz"], 8);
}

// The exporter keeps its own shared_ptrs to the readers, so clearing the caller's map does not
// free them. Cancelling before startExporting still creates the file and counts one step of
// progress. The file is deleted only when the exporter is destroyed.
TEST(CsamtTSJsonExporter, CancelFailuresAndReaderOwnership) {
    Stacked s(1, {"E1", "H1"});
    std::weak_ptr<StackedTsReader> reader = s.data.stackedReaders.at("E1");
    {
        CsamtTSJsonExporter exporter(s.data);
        s.data.stackedReaders.clear();
        EXPECT_FALSE(reader.expired()) << "the exporter holds the readers";
        exporter.cancel();
        exporter.startExporting();
        EXPECT_TRUE(std::filesystem::exists(s.file()));
        EXPECT_EQ(exporter.progress(), 1);
    }
    EXPECT_TRUE(reader.expired()) << "and lets them go with itself";
    EXPECT_FALSE(std::filesystem::exists(s.file())) << "a cancelled export is removed";

    // A channel with fewer stacks than the first ends the export with the reader's error.
    Stacked shortH(1, {"E1", "H1"});
    // H1 loses its second stack, and only its stacked file and reader are rebuilt. E1 keeps two
    // stacks, so the second row asks H1 for stack 1 and the reader throws. The first row stays in
    // the file, because this export was not cancelled.
    shortH.rec.channel("H1").stacks.pop_back();
    shortH.rec.writeStackedFile(shortH.rec.channel("H1"));
    shortH.data.stackedReaders["H1"] = std::make_shared<StackedTsReader>(
        shortH.rec.stackedFilePath(shortH.rec.channel("H1")), false, INPUT_VOLTS);
    {
        CsamtTSJsonExporter exporter(shortH.data);
        try {
            exporter.startExporting();
            ADD_FAILURE() << "missing stack not noticed";
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, "Invalid stack index requested for reading: 1");
        }
    }
    EXPECT_NE(readText(shortH.file()).find("\"time_stamp\": "), std::string::npos) << "the first stack stays";

    // Reuses s, whose file the cancelled export removed; with no channel paths the exporter throws
    // VT_INVALID_ARGUMENT.
    s.data.channelPaths.clear();
    try {
        CsamtTSJsonExporter(s.data).startExporting();
        ADD_FAILURE() << "no channels accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "No channel paths being passed in time series exporter.");
        EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
    }
}

} // namespace
