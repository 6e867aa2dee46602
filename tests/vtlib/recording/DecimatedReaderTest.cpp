/*
 * Checks the readers of decimated levels on a synthetic recording built by one fixture. The
 * container picks a segmented reader for the 24 kHz level and a continuous reader for each
 * continuous level, and forwards reads by level index. The tests check where each reader starts
 * for a requested offset and what positioned reads return at file ends and boundaries. They also
 * cover how version-2 headers shift times by one second and how segmented reading behaves when a
 * file is missing or has no segments. Each test calls write, or sets up rec itself, before
 * building any reader.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSContinuousReader.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712DecTSSegmentedReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;

// A 10-minute recording with a 60-s period: 1 s of 24 kHz per period and the two
// continuous levels; 150 Hz files of 60 s, the others of 360 s.
class DecimatedTest : public testing::Test {
protected:
    // Must run before prefix or ch is used. segmentStartOffset moves the first 24 kHz segment that
    // many seconds after the recording start.
    void write(uint8_t headerVersion = 3, unsigned segmentStartOffset = 0) {
        rec.durationSeconds = 600;
        rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, true);
        rec.headerVersion = headerVersion;
        rec.segmentStartOffset = segmentStartOffset;
        rec.secondsPerFileByExtension[".td_150"] = 60;
        ch = &rec.addChannel(0, "E1");
        ch->signal = [](double t) { return std::sin(0.37 * t) + 0.01 * t; };
        rec.write();
        prefix = rec.filePrefix(*ch);
    }
    // Samples of a block against the stored floats from time t0 (seconds from start).
    void expectBlock(const std::vector<double>& got, double t0, double rate, size_t count, bool inverted) {
        ASSERT_EQ(got.size(), count);
        for (size_t i = 0; i < got.size(); ++i) {
            const double v = ch->decimatedValue(t0 + i / rate);
            if (got[i] != (inverted ? -v : v)) {
                ADD_FAILURE() << "sample " << i << " from t0 " << t0 << ": got " << got[i] << ", expected "
                              << v;
                return;
            }
        }
    }
    TempDir tmp;
    SyntheticRecording rec{tmp.path()};
    // Points into rec's channel list and is set by write, or directly by tests that build their
    // own recording.
    SyntheticChannel* ch = nullptr;
    std::string prefix;
};

TEST_F(DecimatedTest, ContainerPicksTheReaderKindFromEachLevel) {
    write();
    RDK712DecTSReadersContainer levels(prefix, 61, false, {".td_24k", ".td_150", ".td_30"}, 2);
    ASSERT_EQ(levels.readers().size(), 3u);
    EXPECT_NE(dynamic_cast<RDK712DecTSSegmentedReader*>(levels.readers()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<RDK712DecTSContinuousReader*>(levels.readers()[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<RDK712DecTSContinuousReader*>(levels.readers()[2].get()), nullptr);
    EXPECT_EQ(levels.getSamplingRate(0), 24000u);
    EXPECT_EQ(levels.getSamplingRate(2), 30u);
    // Level index 3 does not exist, so the rate is 0 and both reads return nothing.
    EXPECT_EQ(levels.getSamplingRate(3), 0u);
    EXPECT_EQ(levels.getRecordLengthSec(0), 1.0);
    // A continuous level's record length is the container's read length, here 2 s; a segment is
    // always 1 s.
    EXPECT_EQ(levels.getRecordLengthSec(1), 2.0);
    EXPECT_EQ(levels.getDecimationPeriod(), 60u);
    EXPECT_EQ(levels.getRecStartTimestamp(), rec.start);
    EXPECT_EQ(levels.getDataStartTimestamp(0), rec.start);
    EXPECT_EQ(levels.getDataStartTimestamp(1), rec.start + 1);
    EXPECT_FLOAT_EQ(levels.getLatitude(), float(rec.latitude));
    EXPECT_TRUE(levels.readNextBlockOfSamples(3).empty());
    EXPECT_TRUE(levels.readSamplesAtTimestamp(rec.start + 120, 3).empty());

    // The first segment at or after start + 61 is the one at start + 120.
    expectBlock(levels.readNextBlockOfSamples(0), 120, 24000, 24000, false);
    expectBlock(levels.readNextBlockOfSamples(0), 180, 24000, 24000, false);
    // The continuous level starts exactly at second 61 and gives 2 s of 150 Hz per call.
    expectBlock(levels.readNextBlockOfSamples(1), 61, 150, 300, false);
    expectBlock(levels.readNextBlockOfSamples(1), 63, 150, 300, false);
    // 5 s of the 30 Hz level is 150 samples, starting from second 61 like the other continuous
    // level.
    expectBlock(levels.readFromContinuousFile(5, 2), 61, 30, 150, false);
    EXPECT_EQ(levels.getReadLengthSeconds(), 2u);
    levels.setReadLengthSeconds(4);
    EXPECT_EQ(levels.getReadLengthSeconds(), 4u);
    // The new read length applies to the next read: 4 s at 150 Hz is 600 samples, from second 65.
    expectBlock(levels.readNextBlockOfSamples(1), 65, 150, 600, false);

    // Both an empty level list and five levels are rejected with the same message.
    for (size_t count : {size_t(0), size_t(5)}) {
        try {
            RDK712DecTSReadersContainer bad(prefix, 61, false, std::vector<std::string>(count, ".td_150"), 2);
            ADD_FAILURE() << count << " levels were accepted";
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, "Invalid number of decimation levels passed in TS reader!");
            EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        }
    }
}

TEST_F(DecimatedTest, ContinuousReaderPositions) {
    write();
    struct Case {
        unsigned offset, length;
    } cases[] = {
        {1, 2},   // file 1 starts at second 1, byte 128
        {61, 2},  // file 2, byte 128 + 150 * 4
        {59, 3},  // across the boundary of files 1 and 2
        {120, 1}, // first second of file 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Inversion is on, so every sample is expected negated.
        RDK712DecTSContinuousReader reader(prefix, c.offset, c.length, true, ".td_150");
        EXPECT_EQ(reader.getReaderStartTimestamp(), rec.start + c.offset);
        expectBlock(reader.getNextBlockSamples(), c.offset, 150, 150 * c.length, true);
        // The second block follows on directly, so a read position continues across calls.
        expectBlock(reader.getNextBlockSamples(), c.offset + c.length, 150, 150 * c.length, true);
    }
    RDK712DecTSContinuousReader reader(prefix, 1, 2, false, ".td_150");
    expectBlock(reader.readSamplesAt(rec.start + 300), 300, 150, 300, false);
    // The end of the last file gives what there is: seconds 598 and 599.
    expectBlock(reader.readSamplesAt(rec.start + 598), 598, 150, 300, false);
    expectBlock(reader.readSamplesAt(rec.start + 599), 599, 150, 150, false);
    EXPECT_TRUE(reader.readSamplesAt(rec.start + 900).empty());
    // start - 5 wraps to a time past any file, so the read finds nothing rather than throwing.
    EXPECT_TRUE(reader.readSamplesAt(rec.start - 5).empty()); // wraps to a file that does not exist
    // Continuous data starts at second 1, so asking for the recording start itself throws.
    EXPECT_THROW(reader.readSamplesAt(rec.start), VtException);
    try {
        RDK712DecTSContinuousReader atZero(prefix, 0, 2, false, ".td_150");
        ADD_FAILURE() << "offset 0 accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_PARAMETER);
    }
}

TEST_F(DecimatedTest, SegmentedReaderFirstTimestamp) {
    // Segments then sit at 10, 70, 130 s and so on.
    write(3, 10); // data start 10 s after the recording start, one segment per 60 s
    struct Case {
        unsigned offset, firstRead;
    } cases[] = {{30, 70}, {5, 10}, {10, 10}, {71, 130}};
    for (const Case& c : cases) {
        RDK712DecTSSegmentedReader reader(prefix, c.offset, false, ".td_24k");
        EXPECT_EQ(reader.getDataStartTime(), rec.start + 10);
        EXPECT_EQ(reader.getReaderStartTimestamp(), rec.start + c.firstRead) << c.offset;
        expectBlock(reader.getNextBlockSamples(), c.firstRead, 24000, 24000, false);
    }
    RDK712DecTSSegmentedReader reader(prefix, 0, true, ".td_24k");
    // 370 = 10 + 6 × 60 is segment 6. With 360-s files it lies in file 2, so the positioned read
    // opens that file.
    expectBlock(reader.readSamplesAt(rec.start + 370), 370, 24000, 24000, true); // segment 6, in file 2
    expectBlock(reader.getNextBlockSamples(), 430, 24000, 24000, true);
    // A positioned read must hit a segment start exactly; 371 returns nothing instead of a partial
    // segment.
    EXPECT_TRUE(reader.readSamplesAt(rec.start + 371).empty()); // no segment starts there
    // Times before the data start at start + 10 throw, whether read directly or set as the first
    // time to read.
    EXPECT_THROW(reader.readSamplesAt(rec.start + 9), VtException);
    EXPECT_THROW(reader.setFirstTimeStampToRead(rec.start - 1), VtException);
}

TEST_F(DecimatedTest, OldHeadersCarryTimesOneSecondEarly) {
    write(2);
    RDK712DecTSReadersContainer levels(prefix, 61, false, {".td_24k", ".td_150"}, 1);
    // Version-2 headers store times one second early, so every start the container reports is one
    // second later than in version 3.
    EXPECT_EQ(levels.getRecStartTimestamp(), rec.start + 1);
    EXPECT_EQ(levels.getDataStartTimestamp(0), rec.start + 1);
    EXPECT_EQ(levels.getDataStartTimestamp(1), rec.start + 2);
    EXPECT_EQ(levels.readers()[0]->getReaderStartTimestamp(), rec.start + 121);
    // With offset 61, the segmented level starts at 121 (the corrected 120 segment) and the
    // continuous one at 62.
    EXPECT_EQ(levels.readers()[1]->getReaderStartTimestamp(), rec.start + 62);
    // A stored segment time of start + 120 answers a request for start + 121.
    expectBlock(levels.readSamplesAtTimestamp(rec.start + 121, 0), 120, 24000, 24000, false);
    // start + 120 matches no corrected segment time, so that read is empty.
    EXPECT_TRUE(levels.readSamplesAtTimestamp(rec.start + 120, 0).empty());
    // The static start of a level reports what is stored.
    EXPECT_EQ(RDK712DecTSReader::getStreamStartTime(prefix, ".td_24k"), rec.start);
    EXPECT_EQ(RDK712DecTSReader::getStreamStartTime(prefix, ".td_150"), rec.start + 1);
    // A level that was never written reports 0 rather than throwing.
    EXPECT_EQ(RDK712DecTSReader::getStreamStartTime(prefix, ".td_2400"), 0u);
}

TEST_F(DecimatedTest, SegmentedReadEndsWhenTheNextFileIsMissing) {
    write();
    std::remove(rec.decimatedFilePath(*ch, ".td_24k", 2).c_str());
    RDK712DecTSSegmentedReader reader(prefix, 300, false, ".td_24k");
    // Segments at 0 to 300 s are in the first 360-s file, so the one at 300 is the last readable.
    expectBlock(reader.getNextBlockSamples(), 300, 24000, 24000, false); // last segment of file 1
    testing::internal::CaptureStdout();
    // Opening the removed file 2 fails; the reader prints a message and returns an empty block
    // instead of throwing.
    EXPECT_TRUE(reader.getNextBlockSamples().empty());
    testing::internal::GetCapturedStdout();
}

// A 600-s period in 360-s files: segments at 0, 600, ..., 3600 s lie in files 1, 2, 4, 6, 7,
// 9 and 11, and files 3, 5, 8 and 10 hold only their header. Reading goes on past them.
TEST_F(DecimatedTest, SegmentedReaderStepsOverFilesWithoutSegments) {
    rec.durationSeconds = 3601;
    // Scheme 13 gives the 600-s period; together with 360-s files it leaves some files without a
    // segment.
    rec.decimationScheme = orvtest::makeScheme(13, 0, 1, 0, true, true);
    rec.decimatedSecondsPerFile = 360;
    ch = &rec.addChannel(0, "E1");
    ch->signal = [](double t) { return std::sin(0.37 * t) + 0.001 * t; };
    rec.write();
    prefix = rec.filePrefix(*ch);
    for (unsigned empty : {3u, 5u, 8u, 10u}) {
        std::ifstream f(rec.decimatedFilePath(*ch, ".td_24k", empty), std::ios::binary | std::ios::ate);
        // A 128-byte file holds only the header, which confirms the empty files the test relies
        // on.
        ASSERT_EQ(f.tellg(), std::streampos(128)) << "file " << empty;
    }

    RDK712DecTSReadersContainer levels(prefix, 1, false, {".td_24k", ".td_150", ".td_30"}, 600);
    RDK712DecTSSegmentedReader fromStart(prefix, 0, true, ".td_24k");
    for (unsigned t = 600; t <= 3600; t += 600) {
        SCOPED_TRACE(t);
        // The container starts at second 1, but fromStart starts at 0 and so reads the segment at
        // 0 first, one step ahead.
        if (t == 600) // the container starts at second 1: its first segment is the one at 600 s
            expectBlock(fromStart.getNextBlockSamples(), 0, 24000, 24000, true);
        expectBlock(levels.readNextBlockOfSamples(0), t, 24000, 24000, false);
        expectBlock(fromStart.getNextBlockSamples(), t, 24000, 24000, true);
    }
    testing::internal::CaptureStdout();
    const bool endsAfterLast =
        levels.readNextBlockOfSamples(0).empty() && fromStart.getNextBlockSamples().empty();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(endsAfterLast);

    // Positioned reads land after a file without segments too.
    RDK712DecTSSegmentedReader reader(prefix, 0, false, ".td_24k");
    expectBlock(reader.readSamplesAt(rec.start + 1800), 1800, 24000, 24000, false);
    // Reading on from 1800 moves through files 6 and 7 to reach 2400 and 3000.
    expectBlock(reader.getNextBlockSamples(), 2400, 24000, 24000, false);
    expectBlock(reader.getNextBlockSamples(), 3000, 24000, 24000, false);
    testing::internal::CaptureStdout();
    // Second 900 falls in file 3, which has no segments, so the positioned read finds nothing.
    const bool noSegmentAt900 = reader.readSamplesAt(rec.start + 900).empty(); // file 3
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(noSegmentAt900);
    // Even after that failed read, a positioned read at 1200 in file 4 still works.
    expectBlock(reader.readSamplesAt(rec.start + 1200), 1200, 24000, 24000, false);
}

TEST_F(DecimatedTest, LevelKindAndFileNames) {
    write();
    EXPECT_TRUE(RDK712DecTSReader::isContinuousDecimated(prefix, ".td_30"));
    EXPECT_FALSE(RDK712DecTSReader::isContinuousDecimated(prefix, ".td_24k"));
    // .td_96k is not a level of this recording, and the answer for it is false.
    EXPECT_FALSE(RDK712DecTSReader::isContinuousDecimated(prefix, ".td_96k"));
    // Backslashes in the prefix become forward slashes, and the file number is written as eight
    // upper-case hex digits: 26 becomes 0000001A.
    EXPECT_EQ(RDK712DecTSReader::getTsFileName("a\\b_", 26, ".td_24k"), "a/b_0000001A.td_24k");
}

} // namespace
