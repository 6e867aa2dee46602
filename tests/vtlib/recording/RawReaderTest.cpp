/*
 * Checks reading of raw time-series files, which are numbered .bin files behind a common prefix,
 * each with a 128-byte header. It covers the static reader, which returns any stretch of seconds
 * in a chosen unit, and the streaming reader, which hands out consecutive blocks. The streaming
 * reader uses the frame counters to detect missing frames and realign the next block.
 * SyntheticRecording writes the files into a temporary directory, and SyntheticChannel can compute
 * the exact stored value of any sample in any unit. That lets every stretch be compared sample by
 * sample without tolerances. Missing or damaged files are checked for the empty results, the
 * messages and the exceptions they produce.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;
using orvtest::Units;

constexpr double kTwoPi = 6.283185307179586;

// One 24 kHz electric channel (KBX06-B, gain x6, preamplifier x8) of a sine.
SyntheticChannel& addSine(SyntheticRecording& rec) {
    // Gain code 2 with the preamplifier on gives the x6 and x8 named above. The signal is a 2 mV,
    // 3 Hz sine plus a slow ramp, so neighbouring samples and seconds differ.
    SyntheticChannel& ch = rec.addChannel(0, "E1");
    ch.gainCode = 2;
    ch.preamp = true;
    ch.signal = [](double t) { return 2e-3 * std::sin(kTwoPi * 3.0 * t) + 1e-4 * t; };
    return ch;
}

// Compares exactly and stops at the first mismatch, so a shifted stretch gives one failure instead
// of tens of thousands.
void expectRawStretch(const std::vector<double>& got, const SyntheticChannel& ch, uint64_t firstSample,
                      Units units) {
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != ch.expectedRaw(firstSample + i, units)) {
            ADD_FAILURE() << "sample " << i << " of the stretch: got " << got[i] << ", expected "
                          << ch.expectedRaw(firstSample + i, units);
            return;
        }
    }
}

TEST(RDK712RawTSReader, FileNames) {
    // Backslashes become slashes. The last number is written in upper-case hexadecimal without
    // padding (0x1A gives 1A), and channel 11 appears as B.
    EXPECT_EQ(RDK712RawTSReader::getTSFullPath("C:\\rec\\0", "10128", 0, 0x5F51312B),
              "C:/rec/0/10128_5F51312B_0_");
    EXPECT_EQ(RDK712RawTSReader::getTSFullPath("/r/11", "10128", 11, 0x1A), "/r/11/10128_1A_B_");
    // The file number is appended as eight decimal digits followed by .bin.
    EXPECT_EQ(RDK712RawTSReader::getTSFileName("/r/0/10128_5F51312B_0_", 2),
              "/r/0/10128_5F51312B_0_00000002.bin");
}

TEST(RDK712RawTSReader, HeaderCheck) {
    // Every other header field is left zero, so each case changes one field away from a valid
    // header.
    const auto header = [](uint8_t type, uint16_t length, uint16_t mantissa, uint8_t bytes) {
        tsHeaderV1_S h{};
        h.fileType = type;
        h.headerLength = length;
        h.sampleRateMantissa = mantissa;
        h.bytesPerSample = bytes;
        return h;
    };
    // File types 1, 2 and 19 pass, while 0 and 3 fail. The header length must be 128, a mantissa
    // of 29 fails where 30 passes, and 2 bytes per sample fails where 3 and 4 pass.
    const struct {
        tsHeaderV1_S header;
        bool valid;
    } cases[] = {
        {header(1, 128, 24000, 3), true},  {header(2, 128, 30, 4), true},
        {header(19, 128, 150, 4), true},   {header(0, 128, 24000, 3), false},
        {header(3, 128, 24000, 3), false}, {header(1, 127, 24000, 3), false},
        {header(1, 128, 29, 3), false},    {header(1, 128, 24000, 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validateTsHeader(c.header), c.valid)
            << int(c.header.fileType) << " " << c.header.headerLength << " " << c.header.sampleRateMantissa
            << " " << int(c.header.bytesPerSample);
}

TEST(RDK712RawTSReader, StretchAcrossAFileBoundaryInEveryUnit) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    SyntheticChannel& ch = addSine(rec);
    // The fifth argument of readTSSamples asks for the negation that the fixture expects for this
    // channel.
    ch.polInv = true; // the reader negates when asked, the fixture's expectation too
    rec.write();
    const std::string prefix = rec.filePrefix(ch);
    EXPECT_EQ(RDK712RawTSReader::getSamplingRate(prefix), 24000.0);

    const struct {
        VtChannelDataUnits units;
        Units fixtureUnits;
    } units[] = {{ADC_COUNTS, Units::AdcCounts},
                 {ADC_VOLTS, Units::AdcVolts},
                 {INPUT_VOLTS, Units::InputVolts},
                 {INPUT_VOLTS_X20, Units::InputVoltsX20}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.units);
        // Second 59 of file 1 and second 0 of file 2.
        const std::vector<double> got = RDK712RawTSReader::readTSSamples(prefix, 59, 2, u.units, true);
        ASSERT_EQ(got.size(), 48000u);
        expectRawStretch(got, ch, 59 * 24000, u.fixtureUnits);
    }
    // A frame offset moves the start by whole frames.
    const std::vector<double> shifted =
        RDK712RawTSReader::readTSSamples(prefix, 60, 1, INPUT_VOLTS, true, -3);
    ASSERT_EQ(shifted.size(), 24000u);
    expectRawStretch(shifted, ch, 60 * 24000 - 60, Units::InputVolts);
    // Past the last file the stretch ends early; before the first sample there is nothing.
    EXPECT_EQ(RDK712RawTSReader::readTSSamples(prefix, 119, 3, INPUT_VOLTS, false).size(), 24000u);
    // An offset of -1 at second 0 would start before the first sample, so nothing is returned.
    EXPECT_TRUE(RDK712RawTSReader::readTSSamples(prefix, 0, 1, INPUT_VOLTS, false, -1).empty());
}

TEST(RDK712RawTSReader, TwentyFourBitSamplesKeepTheirSign) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    SyntheticChannel& ch = rec.addChannel(0, "E1");
    // The counts include the 24-bit extremes and -2, which checks that the reader extends the
    // sign.
    ch.counts = {-2, 8388607, -8388608, 1, 0};
    rec.write();
    const std::vector<uint8_t> bytes = orvtest::readFileBytes(rec.rawFilePath(ch, 1));
    // Samples follow the 128-byte header as 3 bytes each, high byte first: -2 is FF FF FE and
    // 8388607 is 7F FF FF.
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.begin() + 134),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFE, 0x7F, 0xFF, 0xFF}));

    // ADC counts are the 32-bit value over 256; ADC volts make the 32-bit value visible.
    const auto counts = RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 1, ADC_COUNTS, false);
    ASSERT_GE(counts.size(), 5u);
    EXPECT_EQ(counts[0], -2.0);
    EXPECT_EQ(counts[1], 8388607.0);
    EXPECT_EQ(counts[2], -8388608.0);
    EXPECT_EQ(counts[3], 1.0);
    const auto volts = RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 1, ADC_VOLTS, false);
    // The count is shifted into the top of a 32-bit value before scaling, so -2 becomes -2 * 256 =
    // -512 steps of 10 / 2^31 V.
    EXPECT_DOUBLE_EQ(volts[0] / (10.0 / 2147483648.0), -512.0);
    EXPECT_DOUBLE_EQ(volts[1] / (10.0 / 2147483648.0), 2147483392.0);
}

TEST(RDK712RawTSReader, MissingFramesFromTheCounters) {
    // Frame counters wrap from 0x0FFFFFFF to 0. The cases near the wrap start 400 frames before
    // it, so a three-second recording crosses it.
    struct Case {
        const char* name;
        uint32_t firstCounter;
        std::vector<orvtest::FrameGap> gaps;
        int frameOffset;
        unsigned missing;
    } cases[] = {
        {"no gap", 0, {}, 0, 0},
        {"one frame between counters 5 and 7", 0, {{6, 1}}, 5, 1},
        {"three frames", 0, {{100, 3}}, 0, 3},
        {"counter wraps 0x0FFFFFFF -> 0", 0x0FFFFFFF - 400, {}, 0, 0},
        {"gap across the wrap", 0x0FFFFFFF - 400, {{400, 2}}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        SyntheticRecording rec(tmp.path());
        rec.durationSeconds = 3;
        SyntheticChannel& ch = addSine(rec);
        ch.firstFrameCounter = c.firstCounter;
        // Setting bits above the counter shows that they do not count as a gap.
        ch.counterHighBits = 0xA; // the unused top bits take no part
        ch.droppedFrames = c.gaps;
        rec.write();
        // The sentinel shows that the count is always written, even when it is 0.
        unsigned missing = 12345;
        const auto got = RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 1, INPUT_VOLTS, false,
                                                          c.frameOffset, &missing);
        // Missing frames only change the count: the stretch still holds one second of samples.
        EXPECT_EQ(got.size(), 24000u);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(RDK712RawTSReader, MissingOrDamagedFirstFileGivesNothing) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 2;
    SyntheticChannel& ch = addSine(rec);
    // A rate mantissa of 0 makes every header invalid.
    ch.editHeader = [](orvtest::SyntheticTsHeader& h, const std::string&, unsigned) { h.rateMantissa = 0; };
    rec.write();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 1, INPUT_VOLTS, false).empty());
    EXPECT_TRUE(RDK712RawTSReader::readTSSamples(tmp.path() + "/none_", 0, 1, INPUT_VOLTS, false).empty());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid time series header"), std::string::npos);
    EXPECT_NE(out.find("Cannot open file " + tmp.path() + "/none_00000001.bin. No values returned."),
              std::string::npos);
    // The streaming reader throws on the same damaged recording, while the static reader returns
    // an empty result.
    EXPECT_THROW(RDK712RawTSSteamer(rec.filePrefix(ch), 0, 1, false, INPUT_VOLTS), VtException);
}

// Writes a 130-second recording with one sine channel and the given dropped frames. ch points into
// rec, which owns the channel.
class SteamerTest : public testing::Test {
protected:
    void write(std::vector<orvtest::FrameGap> gaps) {
        ch = &addSine(rec);
        ch->droppedFrames = std::move(gaps);
        rec.durationSeconds = 130;
        rec.write();
    }
    TempDir tmp;
    SyntheticRecording rec{tmp.path()};
    SyntheticChannel* ch = nullptr;
};

TEST_F(SteamerTest, ConsecutiveBlocksAcrossFiles) {
    write({});
    // Arguments are the prefix, the start second, seconds per block, the negate flag and the unit.
    // Blocks 58 to 61 cross the file boundary at second 60.
    RDK712RawTSSteamer steamer(rec.filePrefix(*ch), 58, 1, false, INPUT_VOLTS);
    for (uint64_t second = 58; second < 62; ++second) {
        unsigned adjustment = 99;
        const auto block = steamer.readTSSamples(&adjustment);
        ASSERT_EQ(block.size(), 24000u);
        EXPECT_EQ(adjustment, 0u);
        expectRawStretch(block, *ch, second * 24000, Units::InputVolts);
    }
}

// Blocks read into the caller's vector: the same samples, in the same storage every time.
TEST_F(SteamerTest, BlocksIntoTheCallersVectorReuseItsStorage) {
    write({});
    RDK712RawTSSteamer steamer(rec.filePrefix(*ch), 58, 1, false, INPUT_VOLTS);
    std::vector<double> block;
    const double* storage = nullptr;
    for (uint64_t second = 58; second < 62; ++second) {
        unsigned adjustment = 99;
        steamer.readTSSamples(block, &adjustment);
        ASSERT_EQ(block.size(), 24000u);
        EXPECT_EQ(adjustment, 0u);
        if (storage == nullptr)
            storage = block.data();
        EXPECT_EQ(block.data(), storage);
        expectRawStretch(block, *ch, second * 24000, Units::InputVolts);
    }
}

TEST_F(SteamerTest, FirstBlockRealignsWhenFramesAreMissingBeforeIt) {
    // Second 1 starts at frame 1200, after the gap at frame 100, so its counters are already 3
    // ahead.
    write({{100, 3}}); // counters run 3 ahead of the file position from frame 100 on
    RDK712RawTSSteamer steamer(rec.filePrefix(*ch), 1, 1, false, INPUT_VOLTS);
    unsigned adjustment = 99;
    testing::internal::CaptureStdout();
    const auto block = steamer.readTSSamples(&adjustment);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Missing frames at start of time segment selected"),
              std::string::npos);
    // The shift of -3 frames moves the read back so the block starts at second 1 after all, and no
    // adjustment is reported.
    EXPECT_EQ(steamer.getFrameShift(), -3);
    ASSERT_EQ(block.size(), 24000u);
    EXPECT_EQ(adjustment, 0u);
    expectRawStretch(block, *ch, 1 * 24000, Units::InputVolts); // the block starts at second 1 after all
    // The shift carries over, so the next block is exactly second 2.
    expectRawStretch(steamer.readTSSamples(), *ch, 2 * 24000, Units::InputVolts);
}

TEST_F(SteamerTest, GapInsideABlockMovesTheNextBlock) {
    // The gap at frame 500 lies inside the first one-second block of 1200 frames.
    write({{500, 3}});
    RDK712RawTSSteamer steamer(rec.filePrefix(*ch), 0, 1, false, INPUT_VOLTS);
    unsigned adjustment = 0;
    testing::internal::CaptureStdout();
    const auto first = steamer.readTSSamples(&adjustment);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Frames adjusted by: -3"), std::string::npos);
    EXPECT_EQ(first.size(), 24000u); // the block keeps what it read
    // The adjustment is the number of frames the counters skipped within the block, and
    // wasAdjusted stays true until the next block.
    EXPECT_EQ(adjustment, 3u);
    EXPECT_TRUE(steamer.wasAdjusted());
    // The counters of 1203 frames spanned 1200 frames read: the next block starts 3
    // frames earlier in the files, which is exactly second 1.
    const auto second = steamer.readTSSamples(&adjustment);
    EXPECT_EQ(adjustment, 0u);
    EXPECT_FALSE(steamer.wasAdjusted());
    expectRawStretch(second, *ch, 1 * 24000, Units::InputVolts);
}

TEST_F(SteamerTest, MissingFileEndsTheBlockAndDoesNotAdvance) {
    ch = &addSine(rec);
    ch->skippedRawFiles = {2};
    rec.durationSeconds = 180;
    rec.write();
    // Skipping file 2 removes seconds 60 to 119. This reader is created with the negate flag set,
    // unlike the others.
    RDK712RawTSSteamer steamer(rec.filePrefix(*ch), 59, 1, true, INPUT_VOLTS);
    EXPECT_EQ(steamer.readTSSamples().size(), 24000u);
    testing::internal::CaptureStdout();
    // The empty block does not advance the reader, so the same second is asked for again and fails
    // again.
    EXPECT_TRUE(steamer.readTSSamples().empty()); // second 60 lies in the missing file 2
    EXPECT_TRUE(steamer.readTSSamples().empty()); // and is asked for again
    EXPECT_NE(testing::internal::GetCapturedStdout().find("00000002.bin. No values returned."),
              std::string::npos);
}

} // namespace
