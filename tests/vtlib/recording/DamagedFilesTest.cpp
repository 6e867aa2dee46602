// A corpus of truncated and corrupted files, made from good synthetic recordings: every
// reader must answer with its documented failure (an empty or short result, false, or a
// VtException), never crash or size a buffer from a damaged count.
#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"
#include "vtlib/recording/StackedTsReader.h"
#include "vtlib/recording/VtChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;
using orvtest::Units;

// Stands for "nothing thrown"; VtException types are compared as ints against it.
constexpr int NO_EXCEPTION = -1;

// Runs f with stdout captured so that readers' log lines do not clutter test output. It returns
// the VtException type, or NO_EXCEPTION when f returns normally. Any other exception type is not
// caught and fails the test.
int thrownType(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    int type = NO_EXCEPTION;
    try {
        f();
    } catch (const VtException& e) {
        type = e.type;
    }
    testing::internal::GetCapturedStdout();
    return type;
}

// Four bytes holding v as putU32 writes it, ready for patchFileBytes.
std::vector<uint8_t> le32(uint32_t v) {
    std::vector<uint8_t> b(4);
    orvtest::putU32(b.data(), v);
    return b;
}

TEST(DamagedFiles, RawFiles) {
    const struct {
        const char* name;
        std::function<void(const std::string& file1)> damage;
        // Whether VtChannel::prepare still succeeds on the damaged file. The sample reader and the
        // steamer must fail in every case.
        bool channelPrepares;
    } cases[] = {
        {"header cut short", [](const std::string& f) { std::filesystem::resize_file(f, 50); }, false},
        {"rate exponent 127", [](const std::string& f) { orvtest::patchFileBytes(f, 61, {0x7F}); }, false},
        {"rate 0 Hz",
         [](const std::string& f) {
             // A zero rate would make any samples-per-second division meaningless, so the steamer
             // must refuse it.
             orvtest::patchFileBytes(f, 59, {0, 0});
         },
         true},
        {"rate 19 Hz, under a frame a second",
         [](const std::string& f) {
             orvtest::patchFileBytes(f, 59, {19, 0});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        SyntheticRecording rec(tmp.path());
        rec.durationSeconds = 2;
        SyntheticChannel& ch = rec.addChannel(0, "E1");
        const std::string folder = rec.write();
        // Only file 1 is damaged, and it is where the read of second 0 for one second starts.
        c.damage(rec.rawFilePath(ch, 1));

        testing::internal::CaptureStdout();
        // The batch reader signals failure with an empty vector, while the steamer throws
        // VT_INVALID_DATA.
        EXPECT_TRUE(RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 1, INPUT_VOLTS, false).empty());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(thrownType([&] { RDK712RawTSSteamer(rec.filePrefix(ch), 0, 1, false, INPUT_VOLTS); }),
                  VT_INVALID_DATA);
        VtChannel channel(folder + "/0", INPUT_VOLTS);
        EXPECT_EQ(thrownType([&] { channel.prepare(); }),
                  c.channelPrepares ? NO_EXCEPTION : int(VT_INVALID_DATA));
    }
}

TEST(DamagedFiles, TornFrameAtTheEndOfARawFile) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 120;
    SyntheticChannel& ch = rec.addChannel(0, "E1");
    ch.signal = [](double t) { return std::sin(5 * t); };
    rec.write();
    // Cutting 30 bytes leaves part of the final frame, which the reader must drop rather than
    // decode.
    orvtest::truncateFileBy(rec.rawFilePath(ch, 1), 30); // the last frame of file 1 is torn

    const auto got = RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 59, 2, INPUT_VOLTS, false);
    // Reading 2 s from second 59 asks for 48000 samples; with the torn frame dropped, file 1
    // supplies only 23980, and file 2 supplies the rest.
    ASSERT_EQ(got.size(), 48000u); // the stretch carries on into file 2 and fills up from there
    EXPECT_EQ(got[23979], ch.expectedRaw(59 * 24000 + 23979, Units::InputVolts));
    // Index 23980 already holds second 60's first sample, so the torn frame's last 20 samples of
    // file 1 are skipped and later samples are not shifted by the damage.
    EXPECT_EQ(got[23980], ch.expectedRaw(60 * 24000, Units::InputVolts)); // file 2 frame 0
}

TEST(DamagedFiles, DecimatedFiles) {
    const struct {
        const char* name;
        const char* extension;
        std::function<void(const std::string& file1)> damage;
        int type;
    } cases[] = {
        {"decimation level 9", ".td_24k",
         [](const std::string& f) {
             // Each case damages only file 1 of the level named by its extension. Constructing the
             // container must then throw the case's type instead of building a reader.
             orvtest::patchFileBytes(f, 67, {9, 0});
         },
         VT_INVALID_DATA},
        {"0 seconds per file", ".td_150",
         [](const std::string& f) {
             orvtest::patchFileBytes(f, 29, {0, 0});
         },
         VT_INVALID_DATA},
        {"header cut short", ".td_24k", [](const std::string& f) { std::filesystem::resize_file(f, 100); },
         VT_INVALID_DATA},
        {"no period (code 15)", ".td_24k",
         [](const std::string& f) { orvtest::patchFileBytes(f, 119, {0x4F}); }, VT_INVALID_DATA},
        {"0 bytes per sample", ".td_24k", [](const std::string& f) { orvtest::patchFileBytes(f, 62, {0}); },
         VT_INVALID_DATA},
        {"rate exponent 100", ".td_150", [](const std::string& f) { orvtest::patchFileBytes(f, 61, {100}); },
         VT_INVALID_DATA},
        {"file 1 missing", ".td_150", [](const std::string& f) { std::filesystem::remove(f); },
         VT_INVALID_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        SyntheticRecording rec(tmp.path());
        rec.durationSeconds = 300;
        // The same scheme as the decimated reader tests: segmented 24 kHz data plus a continuous
        // 150 Hz level.
        rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
        SyntheticChannel& ch = rec.addChannel(0, "E1");
        rec.write();
        c.damage(rec.decimatedFilePath(ch, c.extension, 1));
        EXPECT_EQ(
            thrownType([&] { RDK712DecTSReadersContainer(rec.filePrefix(ch), 61, false, {c.extension}, 1); }),
            c.type);
    }
}

TEST(DamagedFiles, DecimatedCountsAndTornSamples) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 300;
    rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
    rec.secondsPerFileByExtension[".td_150"] = 60;
    SyntheticChannel& ch = rec.addChannel(0, "E1");
    ch.signal = [](double t) { return 0.001 * t; };
    rec.write();
    // Segment 2 claims 4 billion samples; the 150 Hz file 1 loses half a sample.
    const std::string segmented = rec.decimatedFilePath(ch, ".td_24k", 1);
    // The count field sits 4 bytes into the third segment, after the 128-byte header and two
    // segments of 32 + 24000 × 4 bytes each.
    orvtest::patchFileBytes(segmented, 128 + 2 * (32 + 24000 * 4) + 4, le32(0xFFFFFFFF));
    orvtest::truncateFileBy(rec.decimatedFilePath(ch, ".td_150", 1), 2);

    RDK712DecTSReadersContainer levels(rec.filePrefix(ch), 1, false, {".td_24k", ".td_150"}, 2);
    // Reading from second 1, the first block is the intact segment before the damaged one.
    EXPECT_EQ(levels.readNextBlockOfSamples(0).size(), 24000u);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(levels.readNextBlockOfSamples(0).empty());
    // The damaged count of 0xFFFFFFFF samples × 4 bytes gives 17179869180. The reader reports this
    // size and returns nothing instead of allocating it.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot read expbytes : 17179869180"),
              std::string::npos);

    // Seconds 58 and 59 end file 1 (its last sample is torn), then file 2 follows in step.
    const auto low = levels.readSamplesAtTimestamp(rec.start + 58, 1);
    // Two seconds at 150 Hz from second 58 is 300 samples. Index 298 is t = 58 + 298/150 = 59 +
    // 148/150, the last whole sample of file 1.
    ASSERT_EQ(low.size(), 300u);
    EXPECT_EQ(low[298], ch.decimatedValue(59.0 + 148.0 / 150));
    // Index 299 would be 59 + 149/150, but that sample is torn and dropped, so file 2's first
    // sample at second 60 takes its place.
    EXPECT_EQ(low[299], ch.decimatedValue(60.0));
}

TEST(DamagedFiles, StackedFiles) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    SyntheticChannel& ch = rec.addChannel(0, "C1");
    ch.writeRaw = false;
    // Stacked data only: no raw files are written for this C1 channel.
    ch.stacks = orvtest::makeStacks(3, 8, 150.f, 1.f, 1600000000, 10, [](double) { return 1.0; });
    rec.write();
    const std::string path = rec.stackedFilePath(ch);
    // With the first stack's count set to 0xFFFFFFFF, the skip past its data lands beyond the end
    // of the file, so no later stack is found.
    orvtest::patchFileBytes(path, 128 + 20, le32(0xFFFFFFFF)); // the first count
    StackedTsReader reader(path, false, INPUT_VOLTS);
    EXPECT_EQ(reader.getNumberOfStacks(), 1u); // the skip leaves the file: nothing after it
    // The damaged stack is still listed, but reading it yields no samples.
    EXPECT_TRUE(reader.readStackAt(0).samples.empty());

    std::filesystem::resize_file(path, 127);
    // One byte short of the 128-byte header, the file is refused as soon as the reader is
    // constructed.
    EXPECT_EQ(thrownType([&] { StackedTsReader(path, false, INPUT_VOLTS); }), VT_INVALID_DATA_FILE);
}

TEST(DamagedFiles, MetadataFiles) {
    // Brackets nested 100000 deep. The parse must not exhaust the stack, and prepare still
    // succeeds.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        const char* name;
        std::string text;
        int type;
    } cases[] = {
        {"cut short", R"({"start": 1600000000, "stop": 16000)", VT_INVALID_RECMETA},
        {"not an object", "[1, 2, 3]", NO_EXCEPTION},
        {"a number", "5", NO_EXCEPTION},
        {"nested 100000 deep", deep, NO_EXCEPTION},
        {"values of the wrong types",
         R"({"start": "x", "stop": [1], "instid": 5, "timing": "t", "sw_version": 19, "panelid": "six",
             "chconfig": {"chans": {"tag": "E1"}}, "layout": [], "channel_map": {"mapping": "m", "version": "2"}})",
         NO_EXCEPTION},
        {"elements of the wrong types",
         R"({"chconfig": {"chans": [5, null, {"tag": 1}]}, "channel_map": {"mapping": [7, {"idx": 1e30, "tag": "E1"}]}})",
         NO_EXCEPTION},
        {"start beyond 32 bits, stop negative", R"({"start": 1e300, "stop": -5})", VT_INVALID_DATA},
        {"empty file", "", VT_INVALID_RECMETA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        SyntheticRecording rec(tmp.path());
        rec.durationSeconds = 1;
        rec.addChannel(0, "E1");
        const std::string folder = rec.write();
        // Replaces the metadata the recording wrote with the case's text.
        orvtest::writeFileBytes(rec.recmetaPath(), std::vector<uint8_t>(c.text.begin(), c.text.end()));
        VtChannel channel(folder + "/0", INPUT_VOLTS);
        EXPECT_EQ(thrownType([&] { channel.prepare(); }), c.type);
    }
    // A metadata file far larger than any receiver writes is not read into memory.
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    rec.addChannel(0, "E1");
    const std::string folder = rec.write();
    // The size limit is checked before reading, so a file one byte over MAX_METADATA_BYTES fails
    // prepare without its contents being parsed.
    std::filesystem::resize_file(rec.recmetaPath(), VtChannel::MAX_METADATA_BYTES + 1);
    VtChannel channel(folder + "/0", INPUT_VOLTS);
    EXPECT_EQ(thrownType([&] { channel.prepare(); }), VT_INVALID_RECMETA);
}

TEST(DamagedFiles, StatisticsFile) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    rec.addChannel(0, "E1");
    orvtest::SyntheticStats stats;
    stats.currentLayout = false;
    stats.intervals.push_back({{}, {{0, -1.f, 1.f}}});
    // This NaN minimum must not become the overall minimum.
    stats.intervals.push_back({{}, {{0, std::nanf(""), 1.f}}}); // not a plausible value
    stats.intervals.push_back({{}, {{0, -2.f, 2.f}}});
    rec.stats = stats;
    const std::string folder = rec.write();
    // Cutting 5 bytes tears the third record, so its -2 minimum is not read.
    orvtest::truncateFileBy(rec.statsPath(), 5); // the last record is torn
    VtChannel channel(folder + "/0", INPUT_VOLTS);
    channel.prepare();
    // With the NaN record passed over and the torn one not read, the overall minimum comes from
    // the first record alone.
    EXPECT_EQ(*channel.getOverallMin(), std::vector<double>{-1.0});
}

} // namespace
