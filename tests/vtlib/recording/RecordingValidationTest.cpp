/*
 * Tests the recording validators: the RDK712 folder check and its directory listing, the legacy
 * *.tbl table check, and the start and end times read from legacy time-series files. Each test
 * builds files in a TempDir through the synthetic-recording helpers and calls a validator. It then
 * compares the result and, through captured, what the validator printed to stdout and stderr.
 * Failure cases sit in tables of expected message parts, so a new failure mode is one more row.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/recording/RecordingValidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvtest::SyntheticRecording;
using orvtest::SyntheticTable;
using orvtest::TempDir;

struct Output {
    std::string out, err;
};

// Starts capturing both streams before f runs, so everything f prints lands in the returned pair;
// each capture ends when it is read back.
template <typename F> Output captured(F f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    return {testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(K712FolderCheck, GoodFolderListsItsChannelFolders) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    rec.addChannel(0, "E1");
    rec.addChannel(1, "E2");
    rec.addChannel(2, "H1");
    const std::string folder = rec.write();
    tmp.writeText(rec.folderName() + "/notes.txt", "field notes");
    tmp.writeText(rec.folderName() + "/.DS_Store", "");
    tmp.subdir(rec.folderName() + "/10");

    std::vector<std::string> all;
    // The raw listing drops .DS_Store but keeps notes.txt, so it is not limited to channel
    // folders.
    ASSERT_TRUE(getK712RecDirEntry(folder, all));
    EXPECT_EQ(std::count(all.begin(), all.end(), ".DS_Store"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "notes.txt"), 1);

    // Seeded with a stale name to show that validation replaces the vector's content instead of
    // appending to it. The empty folder 10 and notes.txt are absent from the result, which leaves
    // only the three channel folders.
    std::vector<std::string> entries{"stale"};
    EXPECT_TRUE(validateK712RecordingByPath(folder, entries));
    // Sorted first so the check does not depend on the order in which the directory is listed.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(K712FolderCheck, BadFolders) {
    TempDir tmp;
    // A channel folder whose recording has no metadata file.
    SyntheticRecording noMeta(tmp.subdir("a"));
    noMeta.durationSeconds = 1;
    noMeta.writeRecmeta = false;
    noMeta.addChannel(0, "E1");
    const std::string noMetaFolder = noMeta.write();
    // A channel folder without data files.
    const std::string noData = tmp.subdir("b/rec");
    // Channel folder 4 stays empty and recmeta.json holds an empty object, so the failure comes
    // from the data-file check, not from the metadata.
    tmp.subdir("b/rec/4");
    tmp.writeText("b/rec/recmeta.json", "{}");

    // Each row names a folder and a part that must appear in stdout and in stderr. The metadata
    // row shows the file is looked up as recmeta.json one level above channel folder 0.
    const struct {
        const char* name;
        std::string folder;
        std::string out, err;
    } cases[] = {
        {"missing folder", tmp.file("nowhere"), "Invalid RDK712 recording! Please Try Again!!!", ""},
        {"no channel folders", tmp.subdir("c"), "Invalid RDK712 recording! Please Try Again!!!", ""},
        {"no metadata", noMetaFolder, "",
         "Could not parse recording metadata file " + noMetaFolder + "/0/../recmeta.json at VtChannel:"},
        {"no data files", noData, "", ", because the data files are missing or damaged. at VtChannel:"},
    };
    // Folder-level failures print only to stdout, while channel-level ones go to stderr. An empty
    // expected part matches any output, since every string contains it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries;
        bool valid = true;
        const Output o = captured([&] { valid = validateK712RecordingByPath(c.folder, entries); });
        EXPECT_FALSE(valid);
        EXPECT_TRUE(contains(o.out, c.out)) << o.out;
        EXPECT_TRUE(contains(o.err, c.err)) << o.err;
        // The general 'Cannot open recording properly' line must appear exactly for the
        // channel-level cases, which are those with a non-empty stderr expectation.
        EXPECT_EQ(contains(o.err, "Cannot open recording properly! Please Try Again!!!"), !c.err.empty());
    }
}

TEST(LegacyFolderCheck, TableFile) {
    TempDir tmp;
    SyntheticTable::amtRecording().writeV1(tmp.file("REC.TBL"));
    SyntheticTable::amtRecording().writeV1(tmp.file("rec.tbl"));
    // The same table with MTSR set to 1, which the validator refuses as a non-AMT recording.
    SyntheticTable::amtRecording().setInt("MTSR", 1).writeV1(tmp.file("mt.tbl"));
    SyntheticTable::amtRecording().writeV1(tmp.file("REC.Tbl"));
    // Has the .tbl ending but no table content, so it passes the name check and fails at opening.
    tmp.writeText("junk.tbl", "this is not a table file at all.....................");

    EXPECT_TRUE(validateKVR4ERecordingByPath(tmp.file("REC.TBL")));
    EXPECT_TRUE(validateKVR4ERecordingByPath(tmp.file("rec.tbl")));
    // The name check accepts .tbl only all lower or all upper case, so REC.Tbl fails there, as
    // does the two-letter path 'ab'. Name failures print to stdout and content failures to stderr.
    const struct {
        std::string path;
        std::string out, err;
    } cases[] = {
        {tmp.file("REC.Tbl"), "Path input is not a *.tbl file!", ""},
        {"ab", "Path input is not a *.tbl file!", ""},
        {tmp.file("mt.tbl"), "", "We only support processing AMT recordings!"},
        {tmp.file("junk.tbl"), "", "Cannot open TBL properly!"},
        {tmp.file("missing.tbl"), "", "Cannot open TBL properly!"},
    };
    for (const auto& c : cases) {
        bool valid = true;
        const Output o = captured([&] { valid = validateKVR4ERecordingByPath(c.path); });
        EXPECT_FALSE(valid) << c.path;
        EXPECT_TRUE(contains(o.out, c.out)) << c.path << ": " << o.out;
        EXPECT_TRUE(contains(o.err, c.err)) << c.path << ": " << o.err;
    }
}

TEST(LegacyFolderCheck, RecordTimesOfTimeSeriesFiles) {
    TempDir tmp;
    const uint32_t t0 = orvtest::utcSeconds(2019, 7, 4, 12, 30, 5);
    // Three records one second apart, and a single record one minute later. The start is the first
    // record's time and the end the last's, so a one-record file has both equal.
    orvtest::writeLegacyTimeSeries(tmp.file("three.TS3"), {t0, t0 + 1, t0 + 2}, 240, 5);
    orvtest::writeLegacyTimeSeries(tmp.file("one.TS3"), {t0 + 60}, 240, 5);
    EXPECT_EQ(getStartOfKVR4ETimeseries(tmp.file("three.TS3")), t0);
    EXPECT_EQ(getEndOfKVR4ETimeseries(tmp.file("three.TS3")), t0 + 2);
    EXPECT_EQ(getStartOfKVR4ETimeseries(tmp.file("one.TS3")), t0 + 60);
    EXPECT_EQ(getEndOfKVR4ETimeseries(tmp.file("one.TS3")), t0 + 60);

    // One stray trailing byte makes the end lookup return 0 and print the corruption message,
    // whose text runs the path into the words with no spaces.
    orvtest::appendFileBytes(tmp.file("three.TS3"), {0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(getEndOfKVR4ETimeseries(tmp.file("three.TS3")), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Data corrupted! File" + tmp.file("three.TS3") + "not complete!\n");

    // A 20-byte file and a missing file both give 0 for start and for end instead of throwing.
    tmp.writeText("short.TS3", std::string(20, '\x01'));
    for (const std::string& path : {tmp.file("short.TS3"), tmp.file("missing.TS3")}) {
        EXPECT_EQ(getStartOfKVR4ETimeseries(path), 0u) << path;
        EXPECT_EQ(getEndOfKVR4ETimeseries(path), 0u) << path;
    }
}

} // namespace
