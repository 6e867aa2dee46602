/*
 * Checks the binary PNT result file: a 512-byte header holding the site id and the record count,
 * then one 6280-byte record per frequency. Results are set with setResultData and written with
 * saveToFile, which goes through a path.tmp file. A second handler reads them back with
 * loadFromFile and returns them through getResultData and getSiteUUID. The tests check byte-exact
 * round trips, the warnings printed on stdout for refused calls, and loads of cut or altered
 * files, which must fail without crashing.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/PNTResultFileHandler.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::map<double, PNTResultMatrix> sampleResults(unsigned count) {
    std::map<double, PNTResultMatrix> results;
    for (unsigned k = 0; k < count; ++k) {
        PNTResultMatrix m;
        // Frequencies run 0.5, 1.0, 1.5 and so on, with 1e-9 steps added so the keys are not round
        // numbers.
        m.frequency = 0.5 * (k + 1) + 1e-9 * k;
        // Each of the 49 pair records gets values that differ by pair and by frequency, so a
        // misplaced field would show.
        for (unsigned p = 0; p < 49; ++p) {
            PNTPairRecord& r = m.pairs[p];
            r.frequency = m.frequency;
            r.coherence = 1.0 / (p + 2);
            r.ratio = 0.25 + p * 1e-3;
            r.noiseLevel = 1e-7 * (p + 1);
            r.magnitudeChan1 = 3.0 + k;
            r.magnitudeChan2 = -0.0 + p;
        }
        results[m.frequency] = m;
    }
    return results;
}

bool sameBytes(const PNTResultMatrix& a, const PNTResultMatrix& b) {
    // Compares every byte of the two matrices, so each field must round-trip exactly.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(PNTResultFileHandler, SaveThenLoadKeepsResultsAndSiteId) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("pnt_result.bin");
    PNTResultFileHandler out;
    out.setSiteUUID("{5b1c0a7e-22f4-4c51-9d0e-0123456789ab}");
    const auto results = sampleResults(3);
    out.setResultData(results);
    ASSERT_TRUE(out.saveToFile(path));
    // 512 + 3 * 6280 = 19352 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 512u + 3 * 6280u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const Bytes bytes = readBytes(path);
    EXPECT_EQ(bytes[0], 13);
    EXPECT_EQ(bytes[1], 1);
    // Byte 252 is the low byte of the record count.
    EXPECT_EQ(bytes[252], 3);

    PNTResultFileHandler in;
    EXPECT_FALSE(in.isLoaded());
    ASSERT_TRUE(in.loadFromFile(path));
    EXPECT_TRUE(in.isLoaded());
    EXPECT_EQ(in.getSiteUUID(), "{5b1c0a7e-22f4-4c51-9d0e-0123456789ab}");
    ASSERT_EQ(in.getResultData().size(), 3u);
    for (const auto& entry : results)
        EXPECT_TRUE(sameBytes(in.getResultData().at(entry.first), entry.second)) << entry.first;
}

TEST(PNTResultFileHandler, RefusalsAndMessages) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("pnt_result.bin");
    PNTResultFileHandler handler;

    testing::internal::CaptureStdout();
    // Reading before any load prints a warning and returns an empty map.
    EXPECT_TRUE(handler.getResultData().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: trying to get result when file not loaded in PNTResultFileHandler::getResultData\n");

    handler.setResultData({});
    testing::internal::CaptureStdout();
    // An empty result map is refused before any file is created.
    EXPECT_FALSE(handler.saveToFile(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: no data to save when PNTResultFileHandler::saveToFile\n");
    EXPECT_FALSE(std::filesystem::exists(path));

    testing::internal::CaptureStdout();
    // Site ids longer than 249 characters are cut to 249, with a printed notice.
    handler.setSiteUUID(std::string(300, 'u'));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Input string exceed 249 char, truncated.\n");
    EXPECT_EQ(handler.getSiteUUID(), std::string(249, 'u'));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(handler.loadFromFile(""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot load PNTResult from empty string\n");
    // An empty path returns false, but a path that cannot be opened throws.
    EXPECT_THROW(handler.loadFromFile(tmp.file("missing.bin")), VtException);

    // A header that counts no frequencies: the header (site id included) is taken, the load fails.
    Bytes empty(512, 0);
    empty[0] = 13;
    empty[1] = 1;
    std::memcpy(empty.data() + 2, "site-7", 6);
    writeBytes(path, empty);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(handler.loadFromFile(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No frequencies found in PNT header. Aborting.\n");
    EXPECT_EQ(handler.getSiteUUID(), "site-7");
}

TEST(PNTResultFileHandler, DamagedFilesFailWithoutCrashOrHugeAllocation) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("pnt_result.bin");
    PNTResultFileHandler out;
    out.setResultData(sampleResults(2));
    ASSERT_TRUE(out.saveToFile(path));
    const Bytes good = readBytes(path);

    const struct {
        size_t keep;
        const char* message;
    } cuts[] = {
        {0, "PNT file header corrupted. Aborting\n"},
        {511, "PNT file header corrupted. Aborting\n"},
        {512, "PNT file matrix data corrupted. Aborting\n"},
        {512 + 6279, "PNT file matrix data corrupted. Aborting\n"},
        {512 + 6280 + 100, "PNT file matrix data corrupted. Aborting\n"},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.keep);
        writeBytes(path, Bytes(good.begin(), good.begin() + std::ptrdiff_t(c.keep)));
        PNTResultFileHandler in;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(in.loadFromFile(path));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_FALSE(in.isLoaded());
    }
    // The largest count over a file of one record: the record that is there, then the failure.
    Bytes lying(good.begin(), good.begin() + 512 + 6280);
    // Setting both count bytes to 0xFF declares 65535 records, over a file that holds only one.
    lying[252] = lying[253] = char(0xFF);
    writeBytes(path, lying);
    PNTResultFileHandler in;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(in.loadFromFile(path));
    testing::internal::GetCapturedStdout();
    // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed member, so the
    // count is copied first.
    const unsigned records = in.header().numRecords; // packed field
    EXPECT_EQ(records, 65535u);
    // Only what the file really holds is kept: at most the one record present.
    EXPECT_LE(in.getResultData().size(), 1u);
}

TEST(PNTResultFileHandler, FailedSaveKeepsTheOldFile) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("pnt_result.bin");
    PNTResultFileHandler out;
    out.setResultData(sampleResults(2));
    ASSERT_TRUE(out.saveToFile(path));
    const Bytes before = readBytes(path);
    // A directory at path.tmp stops the temporary file from being opened, so the save throws and
    // the target keeps its old bytes.
    std::filesystem::create_directory(path + ".tmp");
    out.setResultData(sampleResults(5));
    EXPECT_THROW(out.saveToFile(path), VtException);
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
