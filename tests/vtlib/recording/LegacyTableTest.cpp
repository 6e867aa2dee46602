/*
 * Checks the legacy TBL parameter table reader and the helpers around it. The table is read from
 * version-1 files of fixed 25-byte records ended by a terminator record, or from a loosely
 * supported version-2 layout, and can be edited and saved back. The same file covers the packed
 * date/time text conversions, file-name and sequence helpers, and the test for whether two
 * recordings are consecutive. Tables are built with SyntheticTable in a temporary directory, or
 * written as raw bytes when a case needs damaged input. Tests then load them into KVR4ETBL and
 * query them. Failures are VtExceptions whose type, message and sometimes location are checked.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/recording/KVR4ETBL.h"
#include "vtlib/recording/amxtds.h"

#include "support/SyntheticTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

using orvtest::SyntheticTable;
using orvtest::TempDir;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// caller reads it back.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A table with a value of every kind, the keys out of order and one key given twice.
SyntheticTable fieldTable() {
    // SITE is set first and again last, so readers can show that the later entry wins.
    SyntheticTable t;
    t.setText("SITE", "OLD")
        .setInt("MTSR", 3)
        .setReal("EXLN", 100.5)
        .setReal("EYLN", 75.0)
        .setReal("EAZM", 12.5)
        .setText("HXSN", "amt2001")
        .setText("HYSN", "COIL-7")
        .setText("HZSN", "Q7H9")
        .setText("CMPY", "North Survey", SyntheticTable::Text12)
        .setText("LATG", "4916.123,N", SyntheticTable::Text)
        .setText("LNGG", "12315.456,W", SyntheticTable::Text)
        .setDateTime("FTIM", orvtest::packAmxDateTime(2019, 7, 4, 12, 30, 5))
        .setDateTime("ETIM", orvtest::packAmxDateTime(2019, 7, 4, 13, 30, 5))
        .setInt("NREF", 4)
        .setText("SITE", "SYN01");
    // The front entry is the first SITE. Only that entry gets attributes, which lets the read-back
    // tests see that the surviving SITE entry carries none.
    t.entries().front().attributes = {1, 0, 2, 1, 0, 0};
    return t;
}

// Runs f with stdout captured and returns everything it printed.
std::string captureStdout(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

// An empty path builds the table from its built-in defaults: version 1, not from a file, 56 keys
// in sorted order. An unknown key such as NOPE reads as an empty string.
TEST(LegacyTable, BuiltInDefaults) {
    KVR4ETBL t("");
    EXPECT_EQ(t.getFileVersion(), 1);
    EXPECT_FALSE(t.isFromFile());
    const std::pair<const char*, const char*> values[] = {
        {"MTSR", "0"}, {"HNOM", "100"},      {"HAMP", "-0.206"}, {"EXLN", "1"}, {"HXSN", "ZKCR"},
        {"SITE", ""},  {"STIM", "00:00:00"}, {"NOPE", ""},       {"RQST", "2"}, {"TECH", "5"},
    };
    // Each default is read back as the text the table would show.
    for (const auto& v : values)
        EXPECT_EQ(t.getValueStr(v.first), v.second) << v.first;
    const auto keys = t.getParaNameList();
    EXPECT_EQ(keys.size(), 56u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(t.getSamplingRateVector(), (std::vector<unsigned>{150, 2400, 24000}));
    // The vector starts non-empty to prove that code 0 clears it, while getSamplingRateVector
    // still lists three rates.
    std::vector<unsigned> rates{1};
    EXPECT_EQ(t.getSamplingRate(rates), 0);
    EXPECT_TRUE(rates.empty());
    double angle = -1;
    // The default angle returns 1, and a table read from a file with EAZM returns 2.
    EXPECT_EQ(t.getERotationAngle(angle), 1);
    EXPECT_EQ(angle, 0.0);
    // The default ETIM is a bare time of day, so turning it into an epoch time throws.
    try {
        t.getEndTime();
        FAIL() << "a time of day has no date";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
    }
    // HSMP's attribute byte 3 and its kind come from the built-in defaults.
    const auto hsmp = t.getV1Value("HSMP");
    EXPECT_EQ(hsmp.attributes[3], 0x0f);
    EXPECT_EQ(hsmp.kind, 0);
}

// Each MTSR code maps to a return value and a list of rates. Code 0 returns 0 with an empty list
// while getSamplingRateVector still lists three rates. An unknown code such as 7 empties both.
TEST(LegacyTable, SamplingRatesOfEveryCode) {
    struct Case {
        const char* code;
        int result;
        std::vector<unsigned> rates;  // getSamplingRate
        std::vector<unsigned> listed; // getSamplingRateVector
    };
    const Case cases[] = {
        {"0", 0, {}, {150, 2400, 24000}},
        {"1", 1, {15, 150, 2400}, {15, 150, 2400}},
        {"2", 2, {2400, 24000}, {2400, 24000}},
        {"3", 3, {150, 2400, 24000}, {150, 2400, 24000}},
        {"7", 0, {}, {}},
    };
    KVR4ETBL t("");
    for (const Case& c : cases) {
        // An edit reads the entry, parses the text into it and stores it back. setV1Value reports
        // whether the key exists.
        TableEntryV1KVR4 mtsr = t.getV1Value("MTSR");
        t.V1StrtoVal(c.code, mtsr);
        ASSERT_TRUE(t.setV1Value("MTSR", mtsr));
        // The stale 1 shows that getSamplingRate replaces the whole vector.
        std::vector<unsigned> rates{1};
        EXPECT_EQ(t.getSamplingRate(rates), c.result) << c.code;
        EXPECT_EQ(rates, c.rates) << c.code;
        EXPECT_EQ(t.getSamplingRateVector(), c.listed) << c.code;
    }
}

TEST(LegacyTable, ReadsEveryKindAndTypedValues) {
    TempDir dir("tbl");
    const std::string path = dir.file("REC.TBL");
    fieldTable().writeV1(path);
    KVR4ETBL t(path);
    EXPECT_TRUE(t.isFromFile());
    EXPECT_EQ(t.getPath(), path);
    // The later SITE entry has replaced the first one.
    EXPECT_EQ(t.getValueStr("SITE"), "SYN01"); // the later entry wins
    EXPECT_EQ(t.getValueStr("CMPY"), "North Survey");
    EXPECT_EQ(t.getValueStr("FTIM"), "2019/07/04 12:30:05");
    EXPECT_EQ(t.getV1Value("SITE").attributes[2], 0) << "the later SITE entry carries no attributes";
    // FTIM 2019-07-04 12:30:05 UTC is 1562243405 seconds, and ETIM is exactly one hour (3600 s)
    // later.
    EXPECT_EQ(t.getStartTime(), 1562243405u);
    EXPECT_EQ(t.getEndTime(), 1562247005u);
    // Dipole lengths are whole numbers: 100.5 becomes 100. A magnetic channel has no dipole, so Hx
    // gives 0.
    EXPECT_EQ(t.getDipoleLen(Ex), 100u);
    EXPECT_EQ(t.getDipoleLen(Ey), 75u);
    EXPECT_EQ(t.getDipoleLen(Hx), 0u);
    // The sensor type follows each channel's serial text: amt2001, COIL-7 and Q7H9 give 4, 2 and
    // 3. An electric channel gives 0.
    EXPECT_EQ(t.getSensorType(Hx), 4u);
    EXPECT_EQ(t.getSensorType(Hy), 2u);
    EXPECT_EQ(t.getSensorType(Hz), 3u);
    EXPECT_EQ(t.getSensorType(Ex), 0u);
    std::vector<unsigned> rates;
    EXPECT_EQ(t.getSamplingRate(rates), 3);
    EXPECT_EQ(rates, (std::vector<unsigned>{150, 2400, 24000}));
    double angle = 0;
    // EAZM is returned as the angle.
    EXPECT_EQ(t.getERotationAngle(angle), 2);
    EXPECT_EQ(angle, 12.5);
    // LATG 4916.123,N is 49 degrees plus 16.123 minutes, about 49.26872.
    EXPECT_DOUBLE_EQ(t.getLatitude(), 49.26871666672329);
    // The expected longitude is built the same way the value is read: minutes go through float,
    // and W makes the result negative.
    EXPECT_DOUBLE_EQ(t.getLongitude(), -(123 + (15 + static_cast<double>(456.0f / 1000.0f)) / 60.0));

    // The default LATG does not parse, so the reader warns and returns 0.
    KVR4ETBL d("");
    const std::string said = captureStdout([&] { EXPECT_EQ(d.getLatitude(), 0.0); });
    EXPECT_EQ(said, "Invalid value in LATG, TBL file corrupted?\n");
}

TEST(LegacyTable, SaveThenReadBackKeepsEntries) {
    TempDir dir("tbl");
    const std::string in = dir.file("in.tbl"), out = dir.file("out.tbl");
    fieldTable().writeV1(in);
    KVR4ETBL t(in);

    TableEntryV1KVR4 e = t.getV1Value("EXLN");
    // Text after the number is ignored: "250.25 m" stores 250.25.
    t.V1StrtoVal("250.25 m", e);
    ASSERT_TRUE(t.setV1Value("EXLN", e));
    e = t.getV1Value("FTIM");
    // A date written with dashes is accepted, and it reads back with slashes.
    t.V1StrtoVal("2020-01-02 03:04:05", e);
    ASSERT_TRUE(t.setV1Value("FTIM", e));
    e = t.getV1Value("SITE");
    // The text is cut to the field: the name reads back as LONGSITE.
    t.V1StrtoVal("LONGSITENAME", e);
    ASSERT_TRUE(t.setV1Value("SITE", e));
    EXPECT_FALSE(t.setV1Value("ZZZZ", e));

    // The save path is given with backslashes to show that saveTo accepts them on this platform.
    std::string backslashed = out;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_TRUE(t.saveTo(backslashed));

    // The file holds the entries in key order, byte for byte, and the terminator.
    const auto keys = t.getParaNameList();
    // Expected bytes are each entry's in-memory record in key order. A 25-byte terminator follows,
    // whose first byte is 3 and whose other 24 bytes are zero.
    std::vector<uint8_t> expected;
    for (const auto& k : keys) {
        const auto entry = t.getV1Value(k);
        const auto* p = reinterpret_cast<const uint8_t*>(&entry);
        expected.insert(expected.end(), p, p + sizeof entry);
    }
    expected.push_back(3);
    expected.insert(expected.end(), 24, 0);
    EXPECT_EQ(readBytes(out), expected);

    KVR4ETBL back(out);
    EXPECT_EQ(back.getParaNameList(), keys);
    EXPECT_EQ(back.getValueStr("EXLN"), "250.25");
    EXPECT_EQ(back.getValueStr("SITE"), "LONGSITE");
    EXPECT_EQ(back.getValueStr("FTIM"), "2020/01/02 03:04:05");
    // The edited SITE came from the later entry, which had no attributes, so none are saved.
    EXPECT_EQ(back.getV1Value("SITE").attributes[0], 0);
}

// A file holding only the terminator loads as an empty version-1 table and saves back byte for
// byte.
TEST(LegacyTable, EmptyTableAndVersionDetection) {
    TempDir dir("tbl");
    std::vector<uint8_t> terminator(25, 0);
    terminator[0] = 3;
    writeBytes(dir.file("empty.tbl"), terminator);
    KVR4ETBL empty(dir.file("empty.tbl"));
    EXPECT_EQ(empty.getFileVersion(), 1);
    EXPECT_TRUE(empty.getParaNameList().empty());
    empty.saveTo(dir.file("empty2.tbl"));
    EXPECT_EQ(readBytes(dir.file("empty2.tbl")), terminator);

    // A single 25-byte record whose key is "AB", followed by the terminator.
    std::vector<uint8_t> ab(25, 0);
    ab[0] = 'A';
    ab[1] = 'B';
    ab.insert(ab.end(), terminator.begin(), terminator.end());
    writeBytes(dir.file("ab.tbl"), ab);
    KVR4ETBL abTable(dir.file("ab.tbl"));
    EXPECT_EQ(abTable.getParaNameList(), std::vector<std::string>{"AB"});

    // "AB-D" is not accepted as a key, so the whole file is rejected as not being a TBL file.
    ab[2] = '-';
    ab[3] = 'D';
    writeBytes(dir.file("abd.tbl"), ab);
    KVR4ETBL t("");
    try {
        t.setTBLFile(dir.file("abd.tbl"));
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA);
        EXPECT_EQ(e.message, "File: " + dir.file("abd.tbl") + " is not a valid TBL file.");
        EXPECT_EQ(e.location, "sharedtools/KVR4ETBL:84");
    }
    // After the rejection the table has no version, no source file and no data, and listing its
    // keys prints a warning.
    EXPECT_EQ(t.getFileVersion(), 0);
    EXPECT_FALSE(t.isFromFile());
    std::string said = captureStdout([&] { EXPECT_TRUE(t.getParaNameList().empty()); });
    EXPECT_EQ(said, "No valid TBL data. Returning empty vector.\n");

    // Version-2 keys may be longer than four characters. Text values are cut to 12 characters, and
    // every value read prints the loose-support warning.
    SyntheticTable v2;
    v2.setInt("SAMPLE_RATE", 2).setText("SITE_NAME", "FAR AWAY 1234", SyntheticTable::Text);
    v2.writeV2(dir.file("v2.tbl"));
    KVR4ETBL t2(dir.file("v2.tbl"));
    EXPECT_EQ(t2.getFileVersion(), 2);
    EXPECT_EQ(t2.getParaNameList(), (std::vector<std::string>{"SAMPLE_RATE", "SITE_NAME"}));
    said = captureStdout([&] { EXPECT_EQ(t2.getValueStr("SITE_NAME"), "FAR AWAY 123"); });
    EXPECT_EQ(said, "Warning: loosely supported TBL format v2\n");
    EXPECT_EQ(t2.getV2Value("SAMPLE_RATE").value[0], 2);
}

// Each damaged file must either throw VT_FILE_READING_FAILED with the read-error prefix, or load
// with keys of at most 5 characters and values of at most 13. That holds even when no NUL ends a
// field.
TEST(LegacyTable, DamagedFilesFailCleanly) {
    TempDir dir("tbl");
    const auto full = fieldTable().encodeV1();
    // Three 25-byte records of 'A' with a single NUL inside the first key, followed by a
    // terminator at byte 75.
    std::vector<uint8_t> garbage(25 * 3, 0x41); // keys and values without any NUL
    garbage[4] = 0;
    garbage.insert(garbage.end(), 25, 0);
    garbage[75] = 3;
    garbage[25 + 11] = 3;   // a text value that runs to the end of its field
    garbage[50 + 11] = 200; // unknown kind
    SyntheticTable v2;
    v2.setInt("K", 1);
    const auto v2bytes = v2.encodeV2();

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"tiny", {'A', 'B', 0, 0}, false},
        {"empty file", {}, false},
        {"no terminator", std::vector<uint8_t>(full.begin(), full.end() - 25), false},
        {"cut mid record", std::vector<uint8_t>(full.begin(), full.begin() + 60), false},
        {"v2 magic only", std::vector<uint8_t>(v2bytes.begin(), v2bytes.begin() + 27), false},
        {"v2 cut", std::vector<uint8_t>(v2bytes.begin(), v2bytes.end() - 10), false},
        {"no NUL anywhere", garbage, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".tbl");
        writeBytes(path, c.bytes);
        // A case that loads must be marked as loading, and a case that throws must not be.
        try {
            KVR4ETBL t(path);
            EXPECT_TRUE(c.loads) << c.name;
            for (const auto& key : t.getParaNameList()) {
                EXPECT_LE(key.size(), 5u) << c.name;
                EXPECT_LE(t.getValueStr(key).size(), 13u) << c.name;
            }
        } catch (const VtException& e) {
            EXPECT_FALSE(c.loads) << c.name << ": " << e.what();
            EXPECT_EQ(e.type, VT_FILE_READING_FAILED) << c.name;
            EXPECT_EQ(e.message.rfind("TBL file read error: ", 0), 0u) << e.message;
        }
    }

    // A failure in the middle of a table keeps what was read before it.
    writeBytes(dir.file("cut.tbl"), std::vector<uint8_t>(full.begin(), full.begin() + 60));
    // After the exception the table keeps version 1 and the two records read, listed in key order.
    KVR4ETBL t("");
    EXPECT_THROW(t.setTBLFile(dir.file("cut.tbl")), VtException);
    EXPECT_EQ(t.getFileVersion(), 1);
    EXPECT_EQ(t.getParaNameList(), (std::vector<std::string>{"MTSR", "SITE"}));

    // A missing file fails on opening, before any reading.
    try {
        KVR4ETBL missing(dir.file("missing.tbl"));
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(e.message.rfind("Cannot open TBL file: ", 0), 0u) << e.message;
    }
    // Saving into a folder that does not exist throws VT_INVALID_DATA.
    try {
        t.saveTo(dir.file("no/such/folder/x.tbl"));
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA);
        EXPECT_EQ(e.message, "Could not read file: " + dir.file("no/such/folder/x.tbl"));
    }
}

// Parsed values are 0 on failure, so every valid text must give a non-zero value. A bare date gets
// 00:00:00, dashes are written back as slashes, and a zero month and day are kept.
TEST(LegacyTable, DateTimeTexts) {
    const std::pair<const char*, const char*> roundTrips[] = {
        {"2019/07/04 12:30:05", "2019/07/04 12:30:05"}, {"12:30:05", "12:30:05"},
        {"2000/02/29 10:00:00", "2000/02/29 10:00:00"}, {"2019/07/04", "2019/07/04 00:00:00"},
        {"2019-07-04 23:59:59", "2019/07/04 23:59:59"}, {"1999/00/00 01:02:03", "1999/00/00 01:02:03"},
    };
    char buffer[AMX_TIME_TEXT_SIZE];
    for (const auto& r : roundTrips) {
        const amxtds v = AMXStrToTime(r.first);
        EXPECT_NE(v, 0u) << r.first;
        EXPECT_STREQ(AMXTimeToStr(v, buffer), r.second);
    }
    // Rejected texts: Feb 29 in a non-leap year, month 13, a year before 1900, April 31, day 32,
    // hour 24, minute 60 and second 60.
    const char* invalid[] = {"2019/02/29 00:00:00",
                             "2000/13/01 00:00:00",
                             "1899/01/01 00:00:00",
                             "2019/04/31 00:00:00",
                             "2019/07/32 00:00:00",
                             "24:00:00",
                             "12:60:00",
                             "2019/07/04 12:30:60"};
    for (const char* text : invalid)
        EXPECT_EQ(AMXStrToTime(text), 0u) << text;
    EXPECT_EQ(AMXStrToTime(nullptr), 0u);

    // Values that parsing would reject still format, but only as the invalid marker.
    EXPECT_STREQ(AMXTimeToStr(orvtest::packAmxTimeOfDay(24, 0, 0), buffer), "Invalid Date and Time");
    EXPECT_STREQ(AMXTimeToStr(orvtest::packAmxDateTime(1800, 1, 1, 0, 0, 0), buffer),
                 "Invalid Date and Time");

    EXPECT_EQ(AMXStrTotime_t("2019/07/04 12:30:05"), 1562243405);
    // Hour 24 on Dec 31 rolls into 2020-01-01 00:00:00, which is 1577836800.
    EXPECT_EQ(AMXStrTotime_t("2019/12/31 24:00:00"), 1577836800); // carried into the next year
    // A bare time of day has no date, so it cannot become an epoch time.
    EXPECT_THROW(AMXStrTotime_t("12:30:05"), VtException);

    // UTC whatever the machine's time zone.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    // The record bytes are second, minute, hour, day, month, and year counted from 2000.
    // {0,0,0,1,1,0} is 2000-01-01 00:00:00, which is 946684800.
    const char record[6] = {0, 0, 0, 1, 1, 0};
    const char later[6] = {5, 4, 3, 2, 12, 19};
    EXPECT_EQ(convertAMXRecTimeToEpoch(record), 946684800);
    EXPECT_EQ(convertAMXRecTimeToEpoch(later), 1575255845); // 2019-12-02 03:04:05
    // Restores the caller's TZ, or clears it if there was none, so later tests are not affected.
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(LegacyTable, FileNameFunctions) {
    // The band number is the one character after an upper-case TS in the last dot-separated part.
    // Lower case, a missing character and "." or ".." give an empty string. A name with no dot
    // still counts.
    const std::pair<const char*, const char*> bands[] = {
        {"ABCD0001.TS4", "4"},
        {"ABCD0001.ts4", ""},
        {"ABCD0001.TS", ""},
        {".", ""},
        {"..", ""},
        {"TS3", "3"},
        {"a.b.TS2x", "2"},
        {"", ""},
    };
    for (const auto& b : bands)
        EXPECT_EQ(fileBandSeqNum(b.first), b.second) << b.first;
    // Both slash and backslash separate folders.
    EXPECT_EQ(fileBaseName("C:\\rec\\a/ABC.TBL"), "ABC.TBL");
    EXPECT_EQ(fileBaseName("ABC.TBL"), "ABC.TBL");
    EXPECT_TRUE(isValidSN(""));
    EXPECT_TRUE(isValidSN("0123"));
    EXPECT_FALSE(isValidSN("12a"));

    // Each case asks whether a is the name after b when counting at index i. The digit can carry
    // into the letter before it (AB9 to AC0), but a letter alone does not (AZ to BA). An index
    // outside the name is always false.
    const struct {
        const char *a, *b;
        int i;
        bool next;
    } seq[] = {
        {"AB3", "AB2", 2, true},  {"AC0", "AB9", 2, true},  {"BA", "AZ", 1, false},
        {"AA0", "AZ9", 2, false}, {"AB3", "AB2", 7, false}, {"AB3", "AB2", -1, false},
    };
    for (const auto& s : seq)
        EXPECT_EQ(checkForNextInSeq(s.a, s.b, s.i), s.next) << s.a << " " << s.b << " " << s.i;
    // A higher digit at index 1 passes whatever letter follows it. An equal digit needs the next
    // letter to be higher. Two-character names have no character after index 1, so they fail.
    EXPECT_TRUE(checkSequenceIntegrity("12A", "13B", 1));
    EXPECT_TRUE(checkSequenceIntegrity("12A", "12B", 1));
    EXPECT_FALSE(checkSequenceIntegrity("13B", "12A", 1));
    EXPECT_FALSE(checkSequenceIntegrity("12", "13", 1)); // no next character to look at
    EXPECT_FALSE(checkSequenceIntegrity("12", "13", -1));
}

// Builds a table with FTIM and LTIM on 2019-07-04 at 12:mm:00. HSMP is written only when
// non-negative.
TEST(LegacyTable, ConsecutiveRecordings) {
    TempDir dir("tbl");
    auto table = [&](const std::string& name, int startMinute, int lastMinute, int hsmp) {
        SyntheticTable t;
        t.setDateTime("FTIM", orvtest::packAmxDateTime(2019, 7, 4, 12, startMinute, 0))
            .setDateTime("LTIM", orvtest::packAmxDateTime(2019, 7, 4, 12, lastMinute, 0));
        if (hsmp >= 0)
            t.setInt("HSMP", hsmp);
        t.writeV1(dir.file(name));
        return dir.file(name);
    };
    // A runs from 12:00 to 12:10 with HSMP 60. Each B has HSMP 120, and that 120 s window decides
    // the cases below.
    const std::string a = table("a.tbl", 0, 10, 60);
    const std::string bNear = table("b1.tbl", 10, 20, 120); // starts 0 s after A's last: not after
    const std::string bGap = table("b2.tbl", 11, 20, 120);  // 60 s after, within 120
    const std::string bFar = table("b3.tbl", 13, 20, 120);  // 180 s after
    const std::string bNoHsmp = table("b4.tbl", 11, 20, -1);
    EXPECT_FALSE(hasSequence(a, bNear));
    EXPECT_TRUE(hasSequence(a, bGap));
    EXPECT_FALSE(hasSequence(a, bFar));
    // The other clause: B's last time falls just after A's start.
    const std::string late = table("late.tbl", 30, 40, 60);
    const std::string early = table("early.tbl", 0, 31, 120);
    EXPECT_TRUE(hasSequence(late, early));
    // B has no HSMP to compare against, so the check throws.
    EXPECT_THROW(hasSequence(a, bNoHsmp), VtException);
}
