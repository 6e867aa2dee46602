/*
 * Checks that UniversalCalReader converts legacy receiver and sensor calibration files to the
 * universal layout when it reads them. It rewrites the file in place and keeps the original bytes
 * beside it with ".bak" appended. A file that is already universal is left untouched on a second
 * read. calfix fixtures build the legacy bytes; the tests read the rewritten file back at fixed
 * byte offsets and check the reader's tags, responses and header values. Further cases cover
 * duplicate tags, a reader reused across files, inputs it refuses, and files it cannot rewrite,
 * each of which must be left as it was.
 */
#include "support/CalFixtures.h"

#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <complex>
#include <filesystem>
#include <string>

using calfix::LegacyAxis;
using calfix::LegacyChannel;
using calfix::Point;

namespace {

// Frequencies fall as 1000/(i+1) with real part scale*(i+1) and imaginary part -scale*i: ramp(3,
// 2) gives (1000, 2, 0), (500, 4, -2) and (333.33, 6, -4).
std::vector<Point> ramp(int n, float scale) {
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({1000.0f / (i + 1), scale * (i + 1), -scale * i});
    return pts;
}

// Reads a fixed-width field up to its first zero byte, stopping at width when the field has none.
std::string text(const std::vector<uint8_t>& b, size_t offset, size_t width) {
    const char* c = reinterpret_cast<const char*>(b.data() + offset);
    return std::string(c, strnlen(c, width));
}

} // namespace

TEST(LegacyCalConversion, ReceiverFileBecomesUniversalInPlace) {
    orvtest::TempDir dir;
    const std::string path = dir.file("rx.clb");
    std::vector<LegacyChannel> channels(3);
    channels[0].tag = "C";
    channels[0].responses = {ramp(5, 1), ramp(3, 2)};
    channels[1].tag = "A";
    channels[1].responses = {ramp(4, 3)};
    channels[2].tag = "B";
    channels[2].responses = {ramp(255, 4)};
    const auto legacy = calfix::legacyReceiverBytes(2, "R-2024", 1400000000, channels);
    orvtest::writeFileBytes(path, legacy);

    UniversalCalReader reader(path);
    EXPECT_EQ(reader.calibrationType, UNIVERSAL_CAL_RX) << "legacy id 2 is a KVR-6";
    // Channels written as C, A, B come back sorted by tag.
    EXPECT_EQ(reader.getAxisOrChannelTags(), (std::vector<std::string>{"A", "B", "C"}));

    const auto b = orvtest::readFileBytes(path);
    EXPECT_EQ(b[0], 6);
    EXPECT_EQ(b[1], 7);
    // The 256 stored here matches the offset where the first tag block starts below.
    EXPECT_EQ(orvtest::getU16(b.data() + 2), 256);
    EXPECT_EQ(orvtest::getU32(b.data() + 4), 1400000000u);
    EXPECT_EQ(text(b, 8, 10), "R-2024");
    EXPECT_EQ(b[18], RECEIVER_KVR6);
    EXPECT_EQ(text(b, 19, 10), "TMS1");
    EXPECT_EQ(text(b, 49, 10), "TFW4");
    EXPECT_EQ(text(b, 59, 10), "");
    EXPECT_EQ(text(b, 69, 10), "N/A");
    EXPECT_EQ(text(b, 89, 10), "N/A");
    EXPECT_EQ(b[109], 9);
    EXPECT_EQ(b[110], 0);
    EXPECT_FLOAT_EQ(orvtest::getF32(b.data() + 111), 12.5f);
    EXPECT_FLOAT_EQ(orvtest::getF32(b.data() + 115), -70.25f);
    EXPECT_EQ(text(b, 125, 8), "ZMK01");
    // Number of tag blocks written.
    EXPECT_EQ(orvtest::getU16(b.data() + 254), 3);

    // blocks A, B, C with indexes 0, 1, 2; labels and points as stored in the legacy file
    size_t pos = 256;
    const std::pair<const char*, const LegacyChannel*> order[] = {
        {"A", &channels[1]}, {"B", &channels[2]}, {"C", &channels[0]}};
    // Each tag block is 72 bytes: board at +10, tag at +30, index at +38, response count at +71.
    // Each response adds a 12-byte header (index, label at +1, point count at +11) and then 32
    // bytes per point, with frequency, real and imaginary floats at +0, +4 and +8.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(text(b, pos + 30, 8), order[k].first);
        EXPECT_EQ(b[pos + 38], k);
        EXPECT_EQ(text(b, pos + 10, 10), "KBX01-F");
        const auto& responses = order[k].second->responses;
        EXPECT_EQ(b[pos + 71], responses.size());
        pos += 72;
        for (size_t r = 0; r < responses.size(); ++r) {
            EXPECT_EQ(b[pos], r);
            EXPECT_EQ(text(b, pos + 1, 8), "CHLBL");
            EXPECT_EQ(b[pos + 11], responses[r].size());
            pos += 12;
            for (const Point& p : responses[r]) {
                EXPECT_EQ(orvtest::getF32(b.data() + pos), p.f);
                EXPECT_EQ(orvtest::getF32(b.data() + pos + 4), p.re);
                EXPECT_EQ(orvtest::getF32(b.data() + pos + 8), p.im);
                pos += 32;
            }
        }
    }
    EXPECT_EQ(pos, b.size()) << "the converted file holds its universal content only";
    EXPECT_EQ(orvtest::readFileBytes(path + ".bak"), legacy) << "the original is kept";

    UniversalCalReader again(path); // now universal: nothing is converted a second time
    EXPECT_EQ(orvtest::readFileBytes(path), b);
}

TEST(LegacyCalConversion, DuplicateChannelTagsKeepTheFirstAndCountWhatIsWritten) {
    orvtest::TempDir dir;
    const std::string path = dir.file("dup.clb");
    // Both channels carry the tag E1 but differ in scale, so the points show which one was kept.
    std::vector<LegacyChannel> channels(2);
    channels[0].tag = "E1";
    channels[0].responses = {ramp(2, 1)};
    channels[1].tag = "E1";
    channels[1].responses = {ramp(3, 5)};
    auto bytes = calfix::legacyReceiverBytes(1, "S", 1, channels);
    bytes[1] = 0; // recognised by the count of 205 in bytes 2 and 3 alone
    orvtest::writeFileBytes(path, bytes);
    UniversalCalReader reader(path);
    EXPECT_EQ(orvtest::getU16(orvtest::readFileBytes(path).data() + 254), 1);
    ASSERT_EQ(reader.tagRecords.size(), 1u);
    EXPECT_EQ(reader.calibrationType, UNIVERSAL_CAL_LEGACY_RX) << "legacy id 1 is the KVR-4E";
    ASSERT_EQ(reader.responses.at("E1").at(0).size(), 2u) << "legacy receiver curves are not extended";
    // The second point of ramp(2, 1) has real part 2, while the dropped channel would give 5 * 2 =
    // 10.
    EXPECT_EQ(reader.responses.at("E1").at(0)[1].real, 2.0f);
}

TEST(LegacyCalConversion, AReaderRePointedToALegacyFileCarriesNothingOfItsPreviousFile) {
    orvtest::TempDir dir;
    calfix::UniversalFile early;
    early.fileVersion = 2; // keeps a front-panel id in byte 18
    early.customCode = "OLD";
    const std::string earlyPath = dir.file("early.rxcal");
    orvtest::writeFileBytes(earlyPath, calfix::universalBytes(early));
    std::vector<LegacyChannel> channels(1);
    channels[0].tag = "H1";
    channels[0].responses = {ramp(3, 1)};
    const std::string path = dir.file("rx.clb");
    orvtest::writeFileBytes(path, calfix::legacyReceiverBytes(2, "S", 1, channels));

    // The reader first loads a universal file with its own header values, then reads the legacy
    // file, which must be converted from scratch.
    UniversalCalReader reader(earlyPath);
    ASSERT_TRUE(reader.readData(path, false, true));
    EXPECT_EQ(reader.value("ReceiverType").value.u8, RECEIVER_KVR6);
    const auto b = orvtest::readFileBytes(path);
    EXPECT_EQ(b[1], 7);
    EXPECT_EQ(orvtest::getF32(b.data() + 119), 0.0f) << "altitude of the previous file";
    EXPECT_EQ(text(b, 133, 10), "");
    EXPECT_EQ(b[200], 0) << "reserved bytes of the previous file";
}

TEST(LegacyCalConversion, SensorFileBecomesUniversal) {
    struct Case {
        uint8_t legacyId;
        UniversalCalibrationType type;
    };
    // Legacy ids 1, 2 and 15 each map to the type listed with them.
    for (const Case& c : {Case{1, UNIVERSAL_CAL_LEGACY_SENSOR}, Case{2, UNIVERSAL_CAL_SENSOR},
                          Case{15, UNIVERSAL_CAL_SENSOR}}) {
        orvtest::TempDir dir;
        const std::string path = dir.file("coil.clc");
        std::vector<LegacyAxis> axes(2);
        axes[0].tag = "Y";
        axes[0].points = ramp(255, 1);
        axes[1].tag = "X";
        axes[1].points = ramp(7, 2);
        // Axes are written Y then X with 255 and 7 points.
        orvtest::writeFileBytes(path, calfix::legacySensorBytes(c.legacyId, "KCR-140", axes));

        UniversalCalReader reader(path);
        EXPECT_EQ(reader.calibrationType, c.type) << int(c.legacyId);
        EXPECT_EQ(reader.sensorType, SENSOR_KCR140);
        // Serial, hardware version, calibration type and longitude come from fixture defaults, not
        // from this call.
        EXPECT_EQ(reader.value("SensorSerial").text(), "SN4711");
        EXPECT_EQ(reader.value("SensorHardwareVer").text(), "HW1");
        EXPECT_EQ(reader.value("CalibrationType").value.u8, 4);
        EXPECT_FLOAT_EQ(reader.value("Longitude").value.f, 2.5f);
        ASSERT_EQ(reader.responses.at("Y").at(0).size(), 255u) << "255 points is the most a file holds";
        EXPECT_EQ(reader.responses.at("X").at(0).size(), 7u);
        // Sensor axes keep their file order as indexes (Y 0, X 1), unlike the sorted receiver
        // tags.
        EXPECT_EQ(reader.tagRecords.at("X").index, 1);
        EXPECT_EQ(reader.tagRecords.at("Y").index, 0);
        EXPECT_EQ(reader.responseHeaders.at("X").at(0).label[0], 'A');
    }
}

TEST(LegacyCalConversion, UnconvertibleSensorFilesAreRefusedAndLeftUnchanged) {
    struct Case {
        const char* what;
        int axes, points, declaredAxes;
    };
    for (const Case& c :
         {Case{"no axis", 1, 4, 0}, Case{"four axes", 4, 4, -1}, Case{"a 256-point axis", 1, 256, -1}}) {
        orvtest::TempDir dir;
        const std::string path = dir.file("coil.clc");
        std::vector<LegacyAxis> axes(static_cast<size_t>(c.axes));
        for (int i = 0; i < c.axes; ++i) {
            axes[static_cast<size_t>(i)].tag = std::string(1, char('X' + i));
            axes[static_cast<size_t>(i)].points = ramp(c.points, 1);
        }
        const auto bytes = calfix::legacySensorBytes(1, "KCR-140", axes, c.declaredAxes);
        orvtest::writeFileBytes(path, bytes);
        UniversalCalReader reader;
        // A refused file gets false, unchanged bytes, no tags and no backup.
        EXPECT_FALSE(reader.readData(path, true, true)) << c.what;
        EXPECT_EQ(orvtest::readFileBytes(path), bytes) << c.what;
        EXPECT_TRUE(reader.tagRecords.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path + ".bak")) << c.what;
    }
}

TEST(LegacyCalConversion, AFileThatCannotBeRewrittenIsReportedNotConvertedAgainAndAgain) {
    orvtest::TempDir dir;
    const std::string path = dir.file("rx.clb");
    std::vector<LegacyChannel> channels(1);
    channels[0].tag = "H1";
    channels[0].responses = {ramp(3, 1)};
    const auto bytes = calfix::legacyReceiverBytes(6, "S", 1, channels);
    orvtest::writeFileBytes(path, bytes);
    // A folder where the converted file would be written: the write fails whoever runs it.
    std::filesystem::create_directory(path + ".converting");

    // Two fresh readers in a row must each fail the same way, so a failed rewrite leaves nothing
    // behind that changes the next attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniversalCalReader reader;
        EXPECT_FALSE(reader.readData(path, true, true));
        EXPECT_TRUE(reader.tagRecords.empty());
    }
    EXPECT_EQ(orvtest::readFileBytes(path), bytes);
}

TEST(LegacyCalConversion, AReadOnlyLegacyFileIsReported) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    orvtest::TempDir dir;
    const std::string path = dir.file("rx.clb");
    std::vector<LegacyChannel> channels(1);
    channels[0].tag = "H1";
    channels[0].responses = {ramp(3, 1)};
    const auto bytes = calfix::legacyReceiverBytes(6, "S", 1, channels);
    orvtest::writeFileBytes(path, bytes);
    // With the owner's write bit removed, the in-place rewrite cannot happen.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);

    UniversalCalReader reader;
    EXPECT_FALSE(reader.readData(path, true, true));
    EXPECT_EQ(orvtest::readFileBytes(path), bytes);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // Every check above is an EXPECT, so this restore is always reached.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
