/*
 * Exercises UniversalCalReader against universal calibration files built in memory from calfix
 * fixtures and written to a temporary directory. The tests check several behaviours: saving
 * reproduces the stored bytes; tags come back sorted; header edits are written straight to the
 * loaded file; receiver curves are delay-compensated, sorted and extended; header fields map to
 * calibration and sensor types; and damaged input throws. Helpers build sensor and receiver files,
 * write them, and walk the saved bytes to recover tag order.
 */
#include "support/CalFixtures.h"

#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

using calfix::Point;
using calfix::Response;
using calfix::Tag;
using calfix::UniversalFile;

namespace {

constexpr double kPi = 3.141592653589793;

// Copies the values in the order given, so each caller must list them ascending itself.
std::vector<double> ascending(std::initializer_list<double> f) {
    return std::vector<double>(f);
}

// A smooth low-pass-like response, different per tag, so points are told apart.
std::complex<double> respOf(double f, double scale) {
    return scale / std::complex<double>(1.0, f / 3000.0);
}

// Builds a type-5 sensor file with one response per tag. The tags get scales 1, 2, 3… in the order
// given, so sensorFile({"X","Y"}) gives X scale 1 and Y scale 2.
UniversalFile sensorFile(std::vector<std::string> tags) {
    UniversalFile u;
    u.fileType = 5;
    u.sensorType = "KCR-140";
    u.sensorSerial = "5150";
    double scale = 1.0;
    for (const std::string& t : tags) {
        Tag tag;
        tag.tag = t;
        Response r;
        // deliberately not in frequency order: sensor files keep their order
        r.points = calfix::pointsOf({100.0, 1.0, 1000.0, 10.0}, [&](double f) { return respOf(f, scale); });
        tag.responses.push_back(r);
        scale += 1.0;
        u.tags.push_back(tag);
    }
    return u;
}

// Two tags, E1 and H1, each on the given board, with two responses of eight ascending points.
// Response r uses scale 1 + r, so the two curves of a tag differ.
UniversalFile receiverFile(const std::string& board) {
    UniversalFile u; // type 6, receiver type 1 (KVR-4M): calibration type 1
    for (const char* t : {"E1", "H1"}) {
        Tag tag;
        tag.tag = t;
        tag.board = board;
        for (int r = 0; r < 2; ++r) {
            Response resp;
            resp.points =
                calfix::pointsOf(ascending({1.0, 10.0, 100.0, 768.0, 1024.0, 2048.0, 4096.0, 8192.0}),
                                 [&](double f) { return respOf(f, 1.0 + r); });
            tag.responses.push_back(resp);
        }
        u.tags.push_back(tag);
    }
    return u;
}

std::string writeFile(const orvtest::TempDir& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    const std::string path = dir.file(name);
    orvtest::writeFileBytes(path, bytes);
    return path;
}

// The stored points of one tag block, read back from a file's bytes (tag blocks in order).
std::vector<uint8_t> tagOrder(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> firstLetters;
    size_t pos = 256;
    const uint16_t n = orvtest::getU16(bytes.data() + 254);
    for (uint16_t i = 0; i < n; ++i) {
        firstLetters.push_back(bytes[pos + 30]);
        const uint8_t responses = bytes[pos + 71];
        pos += 72;
        for (uint8_t r = 0; r < responses; ++r) {
            const uint8_t points = bytes[pos + 11];
            pos += 12 + 32u * points;
        }
    }
    return firstLetters;
}

} // namespace

// Both files reuse the same path; save writes over the loaded file itself.
TEST(UniversalCalReader, SavingAnUnchangedFileReproducesItByteForByte) {
    orvtest::TempDir dir;
    // A receiver file too: what is saved must be the stored points, not the compensated,
    // re-sorted and tail-extended ones the reader hands out.
    for (const auto& bytes : {calfix::universalBytes(sensorFile({"A", "B", "C"})),
                              calfix::universalBytes(receiverFile("KBX06-B"))}) {
        const std::string path = writeFile(dir, "cal.bin", bytes);
        UniversalCalReader reader(path);
        ASSERT_TRUE(reader.save(path));
        EXPECT_EQ(orvtest::readFileBytes(path), bytes);
    }
}

// Tags stored as C, A, B must come back as A, B, C from both list accessors and in the saved file.
TEST(UniversalCalReader, TagsAreListedAndSavedInAscendingOrder) {
    orvtest::TempDir dir;
    const std::string path = writeFile(dir, "cal.scal", calfix::universalBytes(sensorFile({"C", "A", "B"})));
    UniversalCalReader reader(path);
    EXPECT_EQ(reader.getAxisOrChannelTags(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(reader.axisOrChannelList(), (std::list<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(reader.save(path));
    EXPECT_EQ(tagOrder(orvtest::readFileBytes(path)), (std::vector<uint8_t>{'A', 'B', 'C'}));
}

// setUserRating writes to the given path and updates the in-memory value. Only byte 110 may differ
// from the original afterwards.
TEST(UniversalCalReader, RatingWriteChangesOnlyItsByte) {
    orvtest::TempDir dir;
    const auto before = calfix::universalBytes(receiverFile("KBX01-G"));
    const std::string path = writeFile(dir, "cal.rxcal", before);
    UniversalCalReader reader(path);
    ASSERT_TRUE(reader.setUserRating(3, path));
    auto expected = before;
    expected[110] = 3;
    EXPECT_EQ(orvtest::readFileBytes(path), expected);
    EXPECT_EQ(reader.value("UserRating").value.u8, 3);
}

// setValue, setInstSerial and setSensorSerial take no path. The test shows they rewrite the loaded
// file at once, touching only the 256-byte header.
TEST(UniversalCalReader, HeaderEditsLeaveTheCurvesAsTheyWere) {
    orvtest::TempDir dir;
    const auto before = calfix::universalBytes(receiverFile("KBX06-B"));
    const std::string path = writeFile(dir, "cal.rxcal", before);

    UniversalCalReader reader(path);
    const CalibrationLUT first = reader.getCalLutByTagByResponse("H1", 1);
    EXPECT_TRUE(reader.setValue(variant::fromU8(1), "CalStatus"));
    EXPECT_TRUE(reader.setInstSerial("98765"));
    EXPECT_TRUE(reader.setSensorSerial(42));

    const auto after = orvtest::readFileBytes(path);
    // Same size plus an identical tail from byte 256 shows that no tag block moved or changed.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + 256, before.end(), after.begin() + 256))
        << "tag blocks rewritten";

    // A fresh reader proves the edits reached the disk and were not only held in memory.
    UniversalCalReader again(path);
    EXPECT_EQ(again.getInstSerial(), "98765");
    EXPECT_EQ(again.value("SensorSerial").text(), "42");
    EXPECT_EQ(again.value("CalStatus").value.u8, 1);
    const CalibrationLUT second = again.getCalLutByTagByResponse("H1", 1);
    ASSERT_EQ(second.records.size(), first.records.size());
    for (size_t i = 0; i < first.records.size(); ++i) {
        EXPECT_EQ(second.records[i].freq, first.records[i].freq);
        EXPECT_EQ(second.records[i].magnitude, first.records[i].magnitude);
        EXPECT_EQ(second.records[i].phase, first.records[i].phase);
    }
    // The rebuilt header carries the receiver file's meta value for the sensor model.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + 69)), "Unknown");
}

// Saving needs an existing regular file at the target, and a failed save reports false rather than
// throwing.
TEST(UniversalCalReader, ASaveThatCannotWriteReportsFailure) {
    orvtest::TempDir dir;
    const std::string path = writeFile(dir, "cal.scal", calfix::universalBytes(sensorFile({"A"})));
    UniversalCalReader reader(path);

    const std::string missing = dir.file("nothing-here.scal");
    EXPECT_FALSE(reader.save(missing));
    EXPECT_FALSE(std::filesystem::exists(missing)) << "save must not create a file";

    EXPECT_FALSE(reader.save(dir.subdir("a-folder")));

    // The header setters write to the original path, so once it is gone they return false.
    std::filesystem::remove(path); // the loaded file went away: the edit cannot be stored
    EXPECT_FALSE(reader.setInstSerial("1"));
    EXPECT_FALSE(reader.setValue(variant::fromU8(2), "CalStatus"));
}

TEST(UniversalCalReader, ReceiverCurvesAreCompensatedSortedAndExtended) {
    orvtest::TempDir dir;
    const UniversalFile u = receiverFile("KBX06-B");
    const std::string path = writeFile(dir, "cal.rxcal", calfix::universalBytes(u));

    UniversalCalReader plain;
    // With the third argument false, readData returns the stored points without compensation. They
    // are already reversed into descending frequency.
    ASSERT_TRUE(plain.readData(path, true, false));
    EXPECT_EQ(plain.calibrationType, UNIVERSAL_CAL_RX);
    const auto& raw = plain.responses.at("E1").at(0);
    ASSERT_EQ(raw.size(), 8u) << "no tails without compensation";
    for (size_t i = 1; i < raw.size(); ++i)
        EXPECT_GT(raw[i - 1].freq, raw[i].freq);

    UniversalCalReader reader(path);
    // The receiver is on board KBX06-B. Each point is turned by 2π·frac(f·tau). At 1000 Hz, tau ≈
    // −3.794e-4 s, so x = −0.3794 and frac(x) = 0.6206.
    const double tau = static_cast<double>(6.0e-6f - 37.0f / 96000.0f);
    for (const char* tag : {"E1", "H1"}) {
        for (int r = 0; r < 2; ++r) {
            const auto& pts = reader.responses.at(tag).at(r);
            // Compensation adds tail points below the eight measured ones. The tails keep
            // frequency strictly descending, down to a last point between 1e-5 and 1.42e-5 Hz.
            ASSERT_GT(pts.size(), 8u);
            for (size_t i = 1; i < pts.size(); ++i)
                ASSERT_GT(pts[i - 1].freq, pts[i].freq) << tag << " " << r << " point " << i;
            EXPECT_GE(pts.back().freq, 1e-5f);
            EXPECT_LT(pts.back().freq, 1.42e-5f);
            // the measured points, turned by the board delay
            for (size_t i = 0; i < 8; ++i) {
                const std::complex<double> stored = respOf(pts[i].freq, 1.0 + r);
                const double x = pts[i].freq * tau;
                const std::complex<double> expected = stored * std::polar(1.0, 2 * kPi * (x - std::floor(x)));
                EXPECT_NEAR(pts[i].real, expected.real(), 2e-6);
                EXPECT_NEAR(pts[i].imag, expected.imag(), 2e-6);
            }
        }
    }
}

TEST(UniversalCalReader, EachBoardIsCompensatedForItsOwnDelay) {
    struct Case {
        const char* board;
        float delay, rate;
    };
    // Each board has its own delay and rate. QX07 is not a known board, so it gets delay 0 and
    // triggers the warning.
    const Case cases[] = {{"KBX01-G", 7.5e-5f, 24000},   {"KBX03-C", 1.252e-5f, 96000},
                          {"KBX05-B", 7.5e-5f, 24000},   {"KBX06-C", 1.252e-5f, 96000},
                          {"KBX06-D", 1.252e-5f, 96000}, {"QX07", 0.0f, 24000}};
    UniversalFile u;
    for (const Case& c : cases) {
        Tag tag;
        tag.tag = c.board;
        tag.board = c.board;
        // A single point at 1000 Hz with value 1 + 0j, so the compensated value is just the
        // rotation itself.
        tag.responses.push_back({"L", {{1000.0f, 1.0f, 0.0f}}});
        u.tags.push_back(tag);
    }
    orvtest::TempDir dir;
    const std::string path = writeFile(dir, "cal.rxcal", calfix::universalBytes(u));
    // The unknown-board warning goes to stdout during construction, so capture must start before
    // the reader is built.
    testing::internal::CaptureStdout();
    UniversalCalReader reader(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Calibration warning: Unknown board, curve might show distorted phases\n"),
              std::string::npos)
        << out;
    for (const Case& c : cases) {
        // For KBX01-G, tau = 7.5e-5 − 37/24000 ≈ −1.4667e-3. At 1000 Hz this gives x = −1.4667 and
        // frac(x) = 0.5333, a rotation of about 192°.
        const double tau = static_cast<double>(c.delay - 37.0f / c.rate);
        const double x = 1000.0 * tau;
        const std::complex<double> expected = std::polar(1.0, 2 * kPi * (x - std::floor(x)));
        const CalResponseRecord_R& p = reader.responses.at(c.board).at(0).front();
        EXPECT_EQ(p.freq, 1000.0f) << c.board;
        EXPECT_NEAR(p.real, expected.real(), 1e-6) << c.board;
        EXPECT_NEAR(p.imag, expected.imag(), 1e-6) << c.board;
    }
}

TEST(UniversalCalReader, SensorCurvesKeepFileOrderAndAnswerWithTheFirstAxis) {
    orvtest::TempDir dir;
    const std::string path = writeFile(dir, "cal.scal", calfix::universalBytes(sensorFile({"X", "Y"})));
    UniversalCalReader reader(path);
    EXPECT_EQ(reader.calibrationType, UNIVERSAL_CAL_SENSOR);
    EXPECT_EQ(reader.sensorType, SENSOR_KCR140);
    // Sensor points keep the file order 100, 1, 1000, 10 and are not reversed or extended.
    const auto& pts = reader.responses.at("Y").at(0);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0].freq, 100.0f);
    EXPECT_EQ(pts[1].freq, 1.0f);

    // The LUT sorts by ascending frequency and gives phase in degrees. Its magnitudes use the
    // scale-1 curve of axis X even though Y is asked for.
    const CalibrationLUT lut = reader.getCalLutByTagByResponse("Y", 0);
    ASSERT_EQ(lut.records.size(), 4u);
    EXPECT_EQ(lut.records[0].freq, 1.0);
    EXPECT_NEAR(lut.records[0].magnitude, std::abs(respOf(1.0, 1.0)), 1e-6) << "first axis, whatever the tag";
    EXPECT_NEAR(lut.records[3].phase, std::arg(respOf(1000.0, 1.0)) * 180 / kPi, 1e-4);
    try {
        // X has only response 0, so index 1 raises VT_CHANNEL_NOT_FOUND.
        reader.getCalLutByTagByResponse("X", 1);
        ADD_FAILURE() << "a missing response is the library's error";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_CHANNEL_NOT_FOUND);
    }
}

TEST(UniversalCalReader, HeaderValuesAndDerivedTypes) {
    struct Case {
        const char* what;
        uint8_t fileType, version, receiverType;
        std::string sensor, custom;
        UniversalCalibrationType calType;
        int32_t sensorType;
        uint8_t metaReceiverType;
        std::string model, metaSensor, metaCustom;
    };
    // Each row: file type, version, receiver type, sensor name and custom code written, then the
    // expected calibration type, sensor type and meta values. File types 16 and 17 force legacy
    // types. Receiver types 10 and 12 select the high-frequency types. Version 6 drops the custom
    // code, and version 2 turns receiver type 1 into 0 with model KVR4E.
    const Case cases[] = {
        {"receiver", 6, 7, 1, "", "", UNIVERSAL_CAL_RX, 0, 1, "ZMK03", "Unknown", ""},
        {"high-frequency receiver", 6, 7, 10, "", "", UNIVERSAL_CAL_HIGH_FREQ_RX, 0, 10, "ZMK03", "Unknown",
         ""},
        {"legacy receiver by type", 6, 7, 0, "", "", UNIVERSAL_CAL_LEGACY_RX, 0, 0, "ZMK03", "Unknown", ""},
        {"legacy receiver by file type", 17, 7, 3, "", "", UNIVERSAL_CAL_LEGACY_RX, 0, 3, "ZMK03", "Unknown",
         ""},
        {"sensor, old name", 5, 7, 1, "KCR-40", "", UNIVERSAL_CAL_SENSOR, 2, 1, "ZMK03", "KCR-40", ""},
        {"high-frequency sensor", 5, 7, 12, "KCR-70H", "", UNIVERSAL_CAL_HIGH_FREQ_SENSOR, 3, 12, "ZMK03",
         "KCR-70H", ""},
        {"legacy sensor", 16, 7, 4, "ZKCR-20", "", UNIVERSAL_CAL_LEGACY_SENSOR, 1, 4, "ZMK03", "ZKCR-20", ""},
        {"custom sensor", 5, 7, 1, "CUSTOM", "MYCOIL", UNIVERSAL_CAL_SENSOR, 13, 1, "ZMK03", "CUSTOM",
         "MYCOIL"},
        {"custom sensor, early version", 5, 6, 1, "CUSTOM", "MYCOIL", UNIVERSAL_CAL_SENSOR, 13, 1, "ZMK03",
         "CUSTOM", ""},
        {"front-panel id", 6, 2, 1, "", "", UNIVERSAL_CAL_LEGACY_RX, 0, 0, "KVR4E", "Unknown", ""},
        {"unknown file type", 9, 7, 1, "", "", UNIVERSAL_CAL_UNKNOWN, 0, 1, "ZMK03", "Unknown", ""},
    };
    orvtest::TempDir dir;
    for (const Case& c : cases) {
        UniversalFile u;
        u.fileType = c.fileType;
        u.fileVersion = c.version;
        u.receiverType = c.receiverType;
        u.sensorType = c.sensor;
        u.customCode = c.custom;
        const std::string path = writeFile(dir, "cal.bin", calfix::universalBytes(u));
        UniversalCalReader reader(path);
        EXPECT_EQ(reader.calibrationType, c.calType) << c.what;
        EXPECT_EQ(reader.sensorType, c.sensorType) << c.what;
        EXPECT_EQ(reader.value("ReceiverType").value.u8, c.metaReceiverType) << c.what;
        EXPECT_EQ(reader.value("ReceiverModel").text(), c.model) << c.what;
        EXPECT_EQ(reader.value("SensorType").text(), c.metaSensor) << c.what;
        EXPECT_EQ(reader.value("CustomSensorCode").text(), c.metaCustom) << c.what;
        // Timestamp and latitude are not set per case, so these values come from the fixture's
        // defaults.
        EXPECT_EQ(reader.value("Timestamp").value.u32, 1600000000u) << c.what;
        // A label other than the exact key still resolves to the timestamp here.
        EXPECT_EQ(reader.value("my Timestamp field").value.u32, 1600000000u) << c.what;
        EXPECT_FLOAT_EQ(reader.value("Latitude").value.f, 49.25f) << c.what;
        // An unknown name yields an empty value of type 0, with no throw.
        EXPECT_EQ(reader.value("NoSuchTag").type, 0) << c.what;
        EXPECT_EQ(reader.value("NoSuchTag").value.u32, 0u) << c.what;
    }
}

TEST(UniversalCalReader, EditingAnEarlyVersionFileDoesNotConvertItsReceiverTwice) {
    orvtest::TempDir dir;
    UniversalFile u;
    // Version 2 alone decides the conversion. Receiver type 2 is read as RECEIVER_KVR6.
    u.fileVersion = 2;  // early files keep the front-panel id (versions 1, 3, 4 read as legacy files)
    u.receiverType = 2; // front-panel id 2: KVR-6, row 7
    const std::string path = writeFile(dir, "cal.rxcal", calfix::universalBytes(u));
    UniversalCalReader reader(path);
    ASSERT_EQ(reader.value("ReceiverType").value.u8, RECEIVER_KVR6);
    // The edit rewrites the header. Re-reading must still give KVR6, so the converted id has to
    // survive the rewrite without being converted again.
    ASSERT_TRUE(reader.setValue(variant::fromU8(1), "CalStatus"));
    UniversalCalReader again(path);
    EXPECT_EQ(again.value("ReceiverType").value.u8, RECEIVER_KVR6);
    EXPECT_EQ(again.value("ReceiverModel").text(), "ZMK01");
}

TEST(UniversalCalReader, UnreadableAndDamagedFilesThrow) {
    orvtest::TempDir dir;
    // A missing file fails in the constructor with VT_READING_FAILED and the class's own
    // permission message.
    const std::string missing = dir.file("none.rxcal");
    try {
        UniversalCalReader reader(missing);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_READING_FAILED);
        EXPECT_EQ(e.message, UniversalCalReader::getReadPermissionErrorMessage(missing));
        EXPECT_EQ(e.location, "calibration/UniversalCalReader:47");
    }

    const auto good = calfix::universalBytes(receiverFile("KBX01-G"));
    struct Case {
        const char* what;
        size_t keep;
    };
    // The cuts fall in different places: 3 bytes is too short for any field; 200 stops inside the
    // 256-byte header; 300 stops inside the first tag block, which ends at 328; size − 5 stops
    // inside the last point.
    for (const Case& c : {Case{"under 4 bytes", 3}, Case{"short header", 200},
                          Case{"cut in a tag block", 300}, Case{"cut in the points", good.size() - 5}}) {
        const std::string path =
            writeFile(dir, "cut.rxcal", std::vector<uint8_t>(good.begin(), good.begin() + c.keep));
        UniversalCalReader reader;
        try {
            reader.readData(path, true, true);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, VT_INVALID_DATA) << c.what;
        }
        // A failed read must leave no partly filled tags or responses behind.
        EXPECT_TRUE(reader.tagRecords.empty()) << c.what;
        EXPECT_TRUE(reader.responses.empty()) << c.what;
    }
}

// With the flag true the sensor calibration type is returned, and with it false the receiver type.
// Unknown receivers fall back to the standard pair.
TEST(UniversalCalReader, CalibrationTypeOfAReceiverFamily) {
    struct Case {
        ReceiverTypes type;
        UniversalCalibrationType sensor, receiver;
    };
    for (const Case& c : {Case{RECEIVER_KVR4E, UNIVERSAL_CAL_LEGACY_SENSOR, UNIVERSAL_CAL_LEGACY_RX},
                          Case{RECEIVER_KVR4N, UNIVERSAL_CAL_HIGH_FREQ_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_RX},
                          Case{RECEIVER_ZNL4M, UNIVERSAL_CAL_HIGH_FREQ_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_RX},
                          Case{RECEIVER_ZT40, UNIVERSAL_CAL_HIGH_FREQ_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_RX},
                          Case{RECEIVER_KVR6E, UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_RX},
                          Case{RECEIVER_KVR4M, UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_RX},
                          Case{RECEIVER_UNKNOWN, UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_RX}}) {
        EXPECT_EQ(UniversalCalReader::getCalTypeFromRecType(c.type, true), c.sensor) << c.type;
        EXPECT_EQ(UniversalCalReader::getCalTypeFromRecType(c.type, false), c.receiver) << c.type;
    }
}
