/*
 * Tests StackedTsReader on stacked time-series files written by the synthetic recording. It checks
 * the stack count, the per-stack headers, sample scaling by input unit and polarity, and the
 * refusals for wrong units and bad files. The fixture's write puts each stack list in a fresh
 * recording folder and returns the stacked file's path; byte-level cases then patch that file
 * directly. Failures are compared by VtException type through thrownType, or by message where the
 * text matters.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/StackedTsReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;

// Returns the type of the VtException that f throws. When nothing is thrown it returns -1 cast to
// the enum, which no expected type equals, so a missing throw fails the comparison; other
// exception types are not caught.
VtExceptionType thrownType(const std::function<void()>& f) {
    try {
        f();
    } catch (const VtException& e) {
        return e.type;
    }
    return VtExceptionType(-1);
}

class StackedTest : public testing::Test {
protected:
    // A recording of its own per call; an empty list leaves the header alone in the file.
    std::string write(std::vector<orvtest::StackRecord> stacks) {
        // The counter gives each call its own folder, so several files can coexist within one
        // test.
        SyntheticRecording rec(tmp.subdir("rec" + std::to_string(++m_count)));
        SyntheticChannel& ch = rec.addChannel(0, "C1");
        // Only the stacked file is needed, so raw data is not written.
        ch.writeRaw = false;
        const bool headerOnly = stacks.empty();
        // With no stacks, one placeholder stack is written so the file gets a valid header; the
        // resize below then cuts the file back to the 128-byte header.
        ch.stacks = headerOnly ? orvtest::makeStacks(1, 1, 150.f, 1.f, 0, 0, nullptr) : std::move(stacks);
        rec.durationSeconds = 1;
        rec.write();
        const std::string path = rec.stackedFilePath(ch);
        if (headerOnly)
            std::filesystem::resize_file(path, 128);
        return path;
    }
    TempDir tmp;

private:
    int m_count = 0;
};

TEST_F(StackedTest, StacksInEveryInputUnit) {
    auto stacks = orvtest::makeStacks(3, 64, 2400.f, 4.0f, 1600000100, 30,
                                      [](double t) { return 0.5 * std::cos(6.283185307179586 * 4 * t); });
    // A distinct reserved value on the middle stack shows that getHeaderAt returns that stack's
    // own header.
    stacks[1].reserved = 77;
    const std::string path = write(stacks);
    // Each unit and polarity must scale the stored float samples by the listed factor: x10 and x20
    // multiply, and inversion flips the sign, so INPUT_VOLTS_X20 inverted gives -20.
    const struct {
        VtChannelDataUnits units;
        bool inverted;
        double factor;
    } cases[] = {{INPUT_VOLTS, false, 1},
                 {INPUT_VOLTS, true, -1},
                 {INPUT_VOLTS_X10, false, 10},
                 {INPUT_VOLTS_X20, true, -20}};
    for (const auto& c : cases) {
        StackedTsReader reader(path, c.inverted, c.units);
        ASSERT_EQ(reader.getNumberOfStacks(), 3u);
        EXPECT_EQ(reader.getFileHeader().fileType, 19);
        for (unsigned k = 0; k < 3; ++k) {
            const Stack stack = reader.readStackAt(k);
            EXPECT_EQ(stack.numStacked, 16u);
            EXPECT_EQ(stack.sampleRate, 2400.f);
            // Stacks are 30 seconds apart, so stack 2 starts at 1600000100 + 60 = 1600000160, as
            // getHeaderAt confirms below.
            EXPECT_EQ(stack.startTime, 1600000100u + 30 * k);
            EXPECT_EQ(stack.frequency, 4.0f);
            ASSERT_EQ(stack.samples.size(), 64u);
            for (size_t i = 0; i < 64; ++i)
                ASSERT_EQ(stack.samples[i], double(stacks[k].samples[i]) * c.factor)
                    << "stack " << k << " sample " << i;
        }
    }
    StackedTsReader reader(path, false, INPUT_VOLTS);
    EXPECT_EQ(reader.getHeaderAt(1).reserved, 77u);
    EXPECT_EQ(reader.getHeaderAt(2).startTime, 1600000160u);
}

TEST_F(StackedTest, EdgeCases) {
    // no stacks at all
    const std::string empty = write({});
    {
        StackedTsReader reader(empty, false, INPUT_VOLTS);
        EXPECT_EQ(reader.getNumberOfStacks(), 0u);
        // A file with no stacks still answers getHeaderAt(0) with a zeroed header, while
        // readStackAt refuses the same index.
        EXPECT_EQ(reader.getHeaderAt(0).numStacked, 0u);
        EXPECT_EQ(reader.getHeaderAt(0).frequency, 0.f);
        try {
            reader.readStackAt(0);
            ADD_FAILURE() << "index 0 of no stacks was read";
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, "Invalid stack index requested for reading: 0");
            EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        }
    }
    // a last stack whose count runs past the end: indexed, read without samples
    auto stacks = orvtest::makeStacks(2, 10, 150.f, 1.f, 1600000000, 10, [](double) { return 0.25; });
    // The second stack claims 1000 samples though only 10 follow, so its count runs past the end
    // of the file.
    stacks[1].declaredCount = 1000;
    const std::string torn = write(stacks);
    StackedTsReader reader(torn, false, INPUT_VOLTS);
    ASSERT_EQ(reader.getNumberOfStacks(), 2u);
    EXPECT_EQ(reader.readStackAt(0).samples.size(), 10u);
    const Stack last = reader.readStackAt(1);
    EXPECT_EQ(last.startTime, 1600000010u);
    // The torn stack keeps its header fields but comes back with no samples instead of throwing.
    EXPECT_TRUE(last.samples.empty());
    EXPECT_EQ(reader.readStackAt(0).samples[3], 0.25); // the reader still works afterwards
}

TEST_F(StackedTest, RefusedFilesAndUnits) {
    const std::string path = write(orvtest::makeStacks(1, 4, 150.f, 1.f, 1600000000, 10, nullptr));
    // Only input-referred units are accepted; ADC_COUNTS and ADC_VOLTS are refused with
    // VT_INVALID_INPUT.
    EXPECT_EQ(thrownType([&] { StackedTsReader(path, false, ADC_COUNTS); }), VT_INVALID_INPUT);
    EXPECT_EQ(thrownType([&] { StackedTsReader(path, false, ADC_VOLTS); }), VT_INVALID_INPUT);
    // A missing file gives VT_INVALID_DATA, while a file that exists but is not a usable stacked
    // file gives VT_INVALID_DATA_FILE.
    EXPECT_EQ(thrownType([&] { StackedTsReader(tmp.file("missing.stacked"), false, INPUT_VOLTS); }),
              VT_INVALID_DATA);
    // 128 bytes, the size of a header, but not a header the reader accepts.
    const std::string raw = tmp.writeText("raw.stacked", std::string(128, '\x01'));
    EXPECT_EQ(thrownType([&] { StackedTsReader(raw, false, INPUT_VOLTS); }), VT_INVALID_DATA_FILE);
    // Shorter than the 128-byte header, so it is refused whatever its bytes are.
    const std::string shortFile = tmp.writeText("short.stacked", std::string(20, '\x13'));
    EXPECT_EQ(thrownType([&] { StackedTsReader(shortFile, false, INPUT_VOLTS); }), VT_INVALID_DATA_FILE);
}

TEST_F(StackedTest, StacksBeyondTwoGibibytes) {
    // First stack of 600 million samples (a hole in a sparse file), then a small one
    // whose samples start past 2^31 bytes.
    const uint32_t bigCount = 600000000;
    // Starts from a header-only file and appends records by hand, so the first stack's size is not
    // limited by memory.
    const std::string path = write({});
    std::vector<uint8_t> bytes = orvtest::readFileBytes(path);
    // A 24-byte record header: the word at offset 0 comes back as numStacked, and the word at
    // offset 20 is the count of 4-byte samples that follow.
    std::vector<uint8_t> record(24);
    orvtest::putU32(record.data(), 1);
    orvtest::putU32(record.data() + 20, bigCount);
    bytes.insert(bytes.end(), record.begin(), record.end());
    orvtest::writeFileBytes(path, bytes);
    // The first stack ends at 128 + 24 + 600000000 × 4 = 2400000152 bytes, which is beyond 2^31 =
    // 2147483648. Locating the second record therefore needs offsets wider than a signed 32-bit
    // value.
    std::filesystem::resize_file(path, 128 + 24 + uint64_t(bigCount) * 4);
    // The second record is a 24-byte header followed by two float samples; these read back exactly
    // because INPUT_VOLTS without inversion has factor 1.
    std::vector<uint8_t> second(24 + 8);
    orvtest::putU32(second.data(), 2);
    orvtest::putU32(second.data() + 12, 1600000000);
    orvtest::putU32(second.data() + 20, 2);
    orvtest::putF32(second.data() + 24, 1.5f);
    orvtest::putF32(second.data() + 28, -2.5f);
    orvtest::appendFileBytes(path, second);

    StackedTsReader reader(path, false, INPUT_VOLTS);
    ASSERT_EQ(reader.getNumberOfStacks(), 2u);
    const Stack far = reader.readStackAt(1);
    EXPECT_EQ(far.numStacked, 2u);
    EXPECT_EQ(far.samples, (std::vector<double>{1.5, -2.5}));
}

} // namespace
