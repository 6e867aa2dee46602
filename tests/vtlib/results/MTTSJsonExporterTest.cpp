/*
 * Checks that the time-series JSON exporter writes one file per decimation level, named from the
 * recording id and the rate, holding a fixed header and one data object per segment. A synthetic
 * six-second recording is written to a temporary folder, and the Recording fixture fills the
 * exporter's input from it. Each test builds an exporter, calls startExporting, and compares
 * either the exact text written or its parsed JSON. Progress starts at 1 and grows by one per
 * segment. The tests also check cancel, empty and overlong spans, failed writes and an empty
 * channel list, both for their errors and for what stays on disk.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/MTTSJsonExporter.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so tabs and newlines are compared byte for byte; a file that cannot be
// opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "[v, v, ..., v]" with n copies.
std::string repeated(const std::string& v, unsigned n) {
    std::string out = "[";
    for (unsigned i = 0; i < n; ++i)
        out += (i ? ", " : "") + v;
    return out + "]";
}

// Uses printf's %f, which prints six decimals, as the header is expected to print coordinates; for
// example 45.5 becomes 45.500000.
std::string fixed6(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

const float kSmall = 1.0f / 65536; // exact in a float: printed 1.5258789e-05

// Six seconds of two channels with only the continuous 150 Hz and 30 Hz levels, which
// hold seconds 1 to 5. E1 is 0.5 V for its first second and not a number after it.
struct Recording {
    orvtest::TempDir tmp{"tsjson"};
    orvtest::SyntheticRecording rec{tmp.path()};
    TSExporterData data;

    // The exported span runs from offset 1 to offset 3 with one-second segments, so every level
    // file holds two data objects.
    Recording() {
        rec.durationSeconds = 6;
        rec.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, true, true);
        auto& e1 = rec.addChannel(0, "E1");
        e1.signal = [](double t) { return t < 2 ? 0.5 : std::nan(""); };
        auto& h1 = rec.addChannel(2, "H1");
        h1.signal = [](double) { return double(kSmall); };
        rec.write();

        data.outputFolder = tmp.subdir("out");
        data.recordingId = "10128_2020-09-13-122640";
        data.programVersion = "v3.1.0 : v2.56.1.3";
        data.instrumentType = "KVR-4M";
        data.startTime = rec.start + 1;
        data.stopTime = rec.start + 3;
        data.startOffset = 1;
        data.stopOffset = 3;
        data.channelPaths = {{"E1", rec.filePrefix(e1)}, {"H1", rec.filePrefix(h1)}};
        // The serial is given as a number, but the header below expects it written as a quoted
        // string.
        data.sensorSerials = {{"H1", 4321}};
        data.dipoleLengths = {{"E1", 50.5f}};
        // Both offsets are exact in binary, so they print without extra rounding digits.
        data.extraDC = {{"E1", 0.25f}, {"H1", -0.125f}};
        data.levelExtensions = {".td_150", ".td_30"};
        data.segmentLength = 1;
    }
    // The name has the form <folder>/<recording id>_<rate>.ts.json, so the 30 Hz level ends in
    // _30.ts.json.
    std::string file(unsigned rate) const {
        return data.outputFolder + "/" + data.recordingId + "_" + std::to_string(rate) + ".ts.json";
    }
    // Builds the exact expected text up to the opening of the data array: tab-indented keys in a
    // fixed order, coordinates passed through float before %f, and both level starts equal to the
    // export start, one second after the recording start.
    std::string header(unsigned rate) const {
        const std::string start = std::to_string(rec.start + 1);
        return "{\n"
               "\t\"manufacturer\": \"Veltrop Geophysics\",\n"
               "\t\"file_type\": \"timeseries_segmented\",\n"
               "\t\"file_version\": \"3\",\n"
               "\t\"orvanta_version\": \"v3.1.0 : v2.56.1.3\",\n"
               "\t\"recording_id\": \"10128_2020-09-13-122640\",\n"
               "\t\"instrument_type\": \"KVR-4M\",\n"
               "\t\"coords\": \"" +
               fixed6(float(rec.latitude)) + ", " + fixed6(float(rec.longitude)) +
               "\",\n"
               "\t\"data_units\": \"V\",\n"
               "\t\"sampling_freq\": " +
               std::to_string(rate) + ",\n\t\"start_time\": " + std::to_string(rec.start + 1) +
               ",\n\t\"stop_time\": " + std::to_string(rec.start + 3) +
               ",\n"
               "\t\"decimation_levels_start\": {\"150\": " +
               start + ", \"30\": " + start +
               "},\n"
               "\t\"sensor_serials\": {\"H1\": \"4321\"},\n"
               "\t\"dipole_length_m\": {\"E1\": 50.5},\n"
               "\t\"extra_DC_V\": {\"E1\": 0.25, \"H1\": -0.125},\n"
               "\t\"data\": [\n";
    }
};

TEST(MTTSJsonExporter, WritesOneFilePerLevelInTheLayout) {
    Recording r;
    {
        // Scoped so the exporter is destroyed before its files are read back; before any segment,
        // progress is 1.
        MTTSJsonExporter exporter(r.data);
        EXPECT_EQ(exporter.progress(), 1);
        exporter.startExporting();
        EXPECT_TRUE(exporter.isFinished());
        EXPECT_EQ(exporter.progress(), 3) << "1 plus the two segments";
        // Files are listed in the order of levelExtensions, 150 Hz before 30 Hz.
        EXPECT_EQ(exporter.exportedFiles(), (std::vector<std::string>{r.file(150), r.file(30)}));
    }
    // Each segment is stamped with the whole second it starts at: start+1 for the first and
    // start+2 for the second.
    const std::string t0 = std::to_string(r.rec.start + 1), t1 = std::to_string(r.rec.start + 2);
    // At 30 Hz with one-second segments each channel holds 30 values. E1's second segment is not a
    // number and must print as JSON null, and the last object has no trailing comma.
    const std::string expected30 = r.header(30) +
                                   "\t\t{\n"
                                   "\t\t\t\"E1\": " +
                                   repeated("0.5", 30) + ",\n\t\t\t\"H1\": " + repeated("1.5258789e-05", 30) +
                                   ",\n\t\t\t\"time_stamp\": " + t0 +
                                   "\n\t\t},\n"
                                   "\t\t{\n"
                                   "\t\t\t\"E1\": " +
                                   repeated("null", 30) +
                                   ",\n\t\t\t\"H1\": " + repeated("1.5258789e-05", 30) +
                                   ",\n\t\t\t\"time_stamp\": " + t1 + "\n\t\t}\n\t]\n}";
    EXPECT_EQ(readText(r.file(30)), expected30);

    // The 150 Hz file is only parsed and checked for shape: 150 values per channel per segment.
    const auto level150 = nlohmann::json::parse(readText(r.file(150)));
    ASSERT_EQ(level150["data"].size(), 2u);
    EXPECT_EQ(level150["data"][1]["H1"].size(), 150u);
    EXPECT_EQ(level150["data"][1]["time_stamp"], r.rec.start + 2);
    EXPECT_EQ(level150["sampling_freq"], 150);
}

// Runs call with the process's file-size limit set to `bytes`, so that a write past it
// fails as on a full disk.
template <class F> void withFileSizeLimit(rlim_t bytes, F&& call) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    // Only the soft limit is lowered, so it can be raised back to the old value afterwards.
    setrlimit(RLIMIT_FSIZE, &limited);
    try {
        call();
    } catch (...) {
        // Limit and handler are restored on both the throwing path and the normal one, so later
        // tests can write freely.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

TEST(MTTSJsonExporter, EmptySpanCancelAndFailures) {
    Recording r;
    // A span shorter than one segment: headers and an empty data array.
    r.data.stopOffset = r.data.startOffset;
    {
        MTTSJsonExporter exporter(r.data);
        exporter.startExporting();
        // With zero segments, progress stays at its initial 1 and the data array is closed empty.
        EXPECT_EQ(exporter.progress(), 1);
    }
    EXPECT_EQ(readText(r.file(30)), r.header(30) + "\n\t]\n}");

    // Cancelled before the first segment: headers only, deleted with the exporter.
    r.data.stopOffset = 3;
    {
        MTTSJsonExporter exporter(r.data);
        exporter.cancel();
        exporter.startExporting();
        EXPECT_EQ(readText(r.file(150)), r.header(150));
        EXPECT_EQ(exporter.progress(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(r.file(150)));
    EXPECT_FALSE(std::filesystem::exists(r.file(30)));

    // Past the end of the data: the export stops with its error and keeps what it wrote.
    r.data.stopOffset = 9;
    {
        MTTSJsonExporter exporter(r.data);
        try {
            exporter.startExporting();
            ADD_FAILURE() << "export past the data succeeded";
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, "Invalid data. Your time series data may be incomplete or corrupted.");
            EXPECT_EQ(e.type, VT_INVALID_DATA);
            EXPECT_EQ(e.location.rfind("sharedtools/TimeSeriesExporter:", 0), 0u);
        }
        // Progress shows that at least the first two segments were counted before the read past
        // the data failed.
        EXPECT_GE(exporter.progress(), 3);
    }
    // The partial file is left on disk and still begins with the full header.
    EXPECT_EQ(readText(r.file(30)).rfind(r.header(30), 0), 0u);

    // A full disk is an error, not a short file reported as done.
    r.data.stopOffset = 3;
    {
        MTTSJsonExporter exporter(r.data);
        // 1000 bytes is less than the 150 Hz file needs, since one of its 150-value arrays alone
        // passes it, so a write fails during the export.
        withFileSizeLimit(1000, [&] {
            try {
                exporter.startExporting();
                ADD_FAILURE() << "a failed write went unnoticed";
            } catch (const VtException& e) {
                EXPECT_EQ(e.type, VT_FILE_WRITING_FAILED) << e.message;
                EXPECT_EQ(e.message.rfind("TS Exporter File file write error: ", 0), 0u) << e.message;
            }
        });
        // A failed export is not marked finished.
        EXPECT_FALSE(exporter.isFinished());
    }

    // Construction accepts an empty channel map; the refusal comes only from startExporting.
    r.data.channelPaths.clear();
    MTTSJsonExporter none(r.data);
    try {
        none.startExporting();
        ADD_FAILURE() << "no channels accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "No channel paths being passed in time series exporter.");
        EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
    }
}

TEST(MTTSJsonExporter, UnusualTextsGiveValidJson) {
    Recording r;
    // Quotes, backslashes, braces, commas, colons, tabs and newlines must all be escaped for the
    // file to still parse.
    r.data.recordingId = "rec \"1\" {a}, b: c";
    r.data.programVersion = "v3 \\ \"beta\"\n: x";
    r.data.instrumentType = "type\t{x}, y: \"z\"";
    r.data.dipoleLengths = {{"E1", 50.5f}, {"E\"2 {,}:", 1e9f}};
    {
        MTTSJsonExporter exporter(r.data);
        exporter.startExporting();
    }
    const std::string text = readText(r.file(30));
    // 16 is the length of "recording_id": with its quotes, colon and space, so the escaped value
    // must start right after the key.
    EXPECT_EQ(text.find("\"rec \\\"1\\\" {a}, b: c\""), text.find("\"recording_id\": ") + 16);
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["recording_id"], r.data.recordingId);
    EXPECT_EQ(json["orvanta_version"], r.data.programVersion);
    EXPECT_EQ(json["instrument_type"], r.data.instrumentType);
    // 1e9 is exact in a float, so the parsed number compares equal to the double 1e9.
    EXPECT_EQ(json["dipole_length_m"]["E\"2 {,}:"], 1e9);
    EXPECT_EQ(json["data"].size(), 2u);
}

} // namespace
