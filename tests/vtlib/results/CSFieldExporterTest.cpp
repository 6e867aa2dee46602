/*
 * Tests CSFieldExporter, which reads the stacked files in a recording's channel folders and writes
 * one semicolon-separated row per stack and channel. Each row holds the recording ID, stack index
 * and start, transmitter frequency, channel index and tag, the fundamental's amplitude, units and
 * phase, and the equivalent square-wave amplitude. Tags come from the channel map in the recording
 * metadata, and tags starting with C are reported in amperes. Folder builds a recording with
 * stacked files only, and the tests read the CSV back through lines and fields.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/CSFieldExporter.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each stack holds one second of samples at 2400 Hz, so an 8 Hz signal fills eight whole periods.
const float kRate = 2400;
const unsigned kLength = 2400;

// Square wave of amplitude a at f, sampled between its edges.
orvtest::Signal square(double a, double f) {
    // The half-sample shift of 0.5/2400 s keeps every sample off an exact zero crossing. At 8 Hz a
    // half period is 2400/16 = 150 samples, so without the shift sample 150 would fall where sin
    // is 0 and rounding would decide its sign.
    return [a, f](double t) { return std::sin(2 * M_PI * f * (t + 0.5 / kRate)) >= 0 ? a : -a; };
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Every line ends with ';', so getline yields no empty last field and a data row splits into 10
// fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ';');)
        out.push_back(f);
    return out;
}

const char* const kHeader =
    "Recording ID;Stack Index;Stack Start [unix_gps_epoch];Tx Frequency [Hz];Channel Idx;"
    "Channel Tag;Amplitude (fundamental Frq);Amplitude units;Phase [rad];"
    "Equiv Squarewave amplitude;";

struct Folder {
    orvtest::TempDir tmp{"csfield"};
    orvtest::SyntheticRecording rec{tmp.path()};
    Folder() {
        // The exporter needs only the stacked files, so raw and decimated data are not written.
        rec.writeRaw = false;
        rec.writeDecimated = false;
    }
    std::string output() const { return tmp.file("fields.csv"); }
};

} // namespace

TEST(CSFieldExporter, SquareWaveAmplitudeAndCurrentChannels) {
    Folder d;
    auto& e1 = d.rec.addChannel(0, "E1");
    auto& c1 = d.rec.addChannel(3, "C1");
    e1.stacks = orvtest::makeStacks(2, kLength, kRate, 8, 1600000000, 4, square(0.25, 8));
    // a cosine of 2 mV: amplitude 0.002, phase 0
    e1.stacks[1].samples.clear();
    for (unsigned i = 0; i < kLength; ++i)
        e1.stacks[1].samples.push_back(static_cast<float>(0.002 * std::cos(2 * M_PI * 8 * i / kRate)));
    c1.stacks = orvtest::makeStacks(2, kLength, kRate, 8, 1600000000, 4, square(0.5, 8)); // 0.1 V/A: 5 A
    const std::string folder = d.rec.write();
    // Folder 8 holds a copy of E1's stacked file under a name starting with x, and folder 5 holds
    // none. Neither adds rows, so the output is the header plus four rows.
    std::filesystem::create_directories(folder + "/8");
    std::filesystem::copy_file(d.rec.stackedFilePath(e1), folder + "/8/x_00000001.stacked");
    std::filesystem::create_directories(folder + "/5"); // no first stacked file

    CSFieldExporter(folder, d.output()).processFiles();
    const auto out = lines(d.output());
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], kHeader);
    for (const auto& l : out)
        EXPECT_EQ(l.back(), ';');
    const std::string id = d.rec.folderName();
    // Rows run stack by stack, with channels in index order within each stack.
    struct Row {
        std::string stack, start, channel, tag, units;
        double amplitude, phase, squareWave;
    };
    // A square wave of amplitude a has a fundamental of amplitude 4a/π, and the square-wave column
    // reverses that: the 0.002 cosine gives 0.002 · π/4 ≈ 0.00157.
    const double fundamental = 4 / M_PI;
    const Row rows[] = {
        {"0", "1600000000", "0", "E1", "Volts_peak", 0.25 * fundamental, NAN, 0.25},
        {"0", "1600000000", "3", "C1", "Ampere_peak", 5 * fundamental, NAN, 5},
        {"1", "1600000004", "0", "E1", "Volts_peak", 0.002, 0, 0.002 / fundamental},
        {"1", "1600000004", "3", "C1", "Ampere_peak", 5 * fundamental, NAN, 5},
    };
    for (int i = 0; i < 4; ++i) {
        const auto f = fields(out[i + 1]);
        ASSERT_EQ(f.size(), 10u) << out[i + 1];
        EXPECT_EQ(f[0], id);
        EXPECT_EQ(f[1], rows[i].stack);
        EXPECT_EQ(f[2], rows[i].start);
        EXPECT_EQ(f[3], "8");
        EXPECT_EQ(f[4], rows[i].channel);
        EXPECT_EQ(f[5], rows[i].tag);
        // Amplitudes are compared with a relative tolerance of 1e-4.
        EXPECT_NEAR(std::stod(f[6]), rows[i].amplitude, 1e-4 * rows[i].amplitude) << out[i + 1];
        EXPECT_EQ(f[7], rows[i].units);
        // Phase is checked only for the cosine row, where it is 0 rad; NAN marks rows whose phase
        // is not checked.
        if (!std::isnan(rows[i].phase)) {
            EXPECT_NEAR(std::stod(f[8]), rows[i].phase, 1e-4);
        }
        EXPECT_NEAR(std::stod(f[9]), rows[i].squareWave, 1e-4 * rows[i].squareWave) << out[i + 1];
    }
}

TEST(CSFieldExporter, ChannelTagsFromRecordingMetadata) {
    struct Case {
        std::function<void(nlohmann::json&)> edit;
        bool removeRecmeta;
        std::string tag;
        std::string printed;
    };
    // Covered cases: plain metadata; recmeta removed; duplicate index 3, where the later tag C9
    // wins; an index 259 entry that tags channel 3 as E7, while a later entry with a string index
    // and no tag is passed over; and a mapping that is not a list. An unresolved tag prints as
    // '?'.
    const Case cases[] = {
        {nullptr, false, "E1", ""},
        {nullptr, true, "?", "ERROR: Recmeta open failed while trying to export CS fields\n"},
        {[](nlohmann::json& j) {
             j["channel_map"]["mapping"] = {{{"idx", 3}, {"tag", "H2"}}, {{"idx", 3}, {"tag", "C9"}}};
         },
         false, "C9", ""},
        {[](nlohmann::json& j) {
             j["channel_map"]["mapping"] = {{{"idx", 259}, {"tag", "E7"}}, {{"idx", "3"}}};
         },
         false, "E7", ""},
        {[](nlohmann::json& j) { j["channel_map"]["mapping"] = "none"; }, false, "?", ""},
    };
    for (const Case& c : cases) {
        Folder d;
        d.rec.addChannel(3, "E1").stacks = orvtest::makeStacks(1, kLength, kRate, 8, 100, 1, square(1, 8));
        d.rec.editRecmeta = c.edit;
        const std::string folder = d.rec.write();
        if (c.removeRecmeta)
            std::filesystem::remove(d.rec.recmetaPath());
        testing::internal::CaptureStdout();
        CSFieldExporter(folder, d.output()).processFiles();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        const auto out = lines(d.output());
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(fields(out[1])[5], c.tag);
        // Units follow the tag's first letter: C gives Ampere_peak, and anything else, '?'
        // included, gives Volts_peak.
        EXPECT_EQ(fields(out[1])[7], c.tag[0] == 'C' ? "Ampere_peak" : "Volts_peak");
    }

    Folder bad;
    bad.rec.addChannel(0, "E1").stacks = orvtest::makeStacks(1, kLength, kRate, 8, 100, 1, square(1, 8));
    const std::string folder = bad.rec.write();
    // Overwritten after writing, so the file exists but does not parse; the row is still written
    // with tag '?'.
    bad.tmp.writeText(bad.rec.folderName() + "/recmeta.json", "{ not json");
    testing::internal::CaptureStdout();
    CSFieldExporter(folder, bad.output()).processFiles();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("ERROR: Recmeta parsing failed: ", 0), 0u) << printed;
    EXPECT_NE(printed.find(", scal generating failed.\n"), std::string::npos);
    EXPECT_EQ(fields(lines(bad.output())[1])[5], "?");
}

TEST(CSFieldExporter, FoldersWithoutDataAndFailures) {
    // no channel with a stacked file: the header alone, and no stack is read
    Folder d;
    d.rec.addChannel(0, "E1");
    const std::string folder = d.rec.write();
    testing::internal::CaptureStdout();
    // The constructor already reports that no stacked file exists, and processFiles then writes
    // the header alone.
    CSFieldExporter empty(folder, d.output());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(": Could not find any stacked files in recording requested\n"), std::string::npos);
    empty.processFiles();
    EXPECT_EQ(lines(d.output()), std::vector<std::string>{kHeader});

    // a channel file without stacks gives the header alone too
    d.rec.writeStackedFile(d.rec.channel("E1"));
    CSFieldExporter(folder, d.output()).processFiles();
    EXPECT_EQ(lines(d.output()), std::vector<std::string>{kHeader});

    try {
        // A missing recording folder is refused in the constructor with VT_INVALID_DIRECTORY.
        CSFieldExporter(d.tmp.file("missing"), d.output());
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Invalid or non existent recording folder passed to CSFieldExporter " +
                                 d.tmp.file("missing"));
        EXPECT_EQ(e.type, VT_INVALID_DIRECTORY);
    }

    // a file that cannot be written is an error, not a silent success
    Folder f;
    f.rec.addChannel(0, "E1").stacks = orvtest::makeStacks(1, kLength, kRate, 8, 100, 1, square(1, 8));
    const std::string ok = f.rec.write();
    testing::internal::CaptureStdout();
    // The output's parent folder does not exist, so opening fails with a printed message and a
    // VtException.
    EXPECT_THROW(CSFieldExporter(ok, f.tmp.file("no/such/folder/out.csv")).processFiles(), VtException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File open error\n");

    // another channel with fewer stacks: the read error leaves, the lines so far stay
    Folder g;
    g.rec.addChannel(0, "E1").stacks = orvtest::makeStacks(3, kLength, kRate, 8, 100, 1, square(1, 8));
    g.rec.addChannel(1, "E2").stacks = orvtest::makeStacks(2, kLength, kRate, 8, 100, 1, square(1, 8));
    // E1 has three stacks and E2 two. The output keeps header plus both channels' rows for stacks
    // 0 and 1; no row of the third stack is written, E1's included.
    CSFieldExporter short2(g.rec.write(), g.output());
    EXPECT_THROW(short2.processFiles(), VtException);
    EXPECT_EQ(lines(g.output()).size(), 5u);

    // a transmitter frequency of 0 has no fundamental to measure
    Folder z;
    // With frequency 0 the first stack already fails, so nothing follows the header.
    z.rec.addChannel(0, "E1").stacks = orvtest::makeStacks(2, kLength, kRate, 0, 100, 1, square(1, 8));
    CSFieldExporter zero(z.rec.write(), z.output());
    EXPECT_THROW(zero.processFiles(), VtException);
    EXPECT_EQ(lines(z.output()), std::vector<std::string>{kHeader});
}
