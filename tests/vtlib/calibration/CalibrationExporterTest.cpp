/*
 * Exercises CalibrationExporter end to end. A calibration file is written with the shared fixture
 * writer into a temporary folder, exported to a JSON file in a target folder, and the text is read
 * back. The first test pins the output byte for byte, including key order, indentation, number
 * formatting and escaping, then parses it to show that the escapes round-trip. The second checks
 * what differs for a receiver file, and the third checks that a missing input or an unusable
 * output folder throws VtException.
 */
#include "support/CalFixtures.h"

#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/CalibrationExporter.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

std::string readText(const std::string& path) {
    // Read in binary mode so the text is compared byte for byte, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(CalibrationExporter, SensorCalibrationAsJson) {
    orvtest::TempDir dir;
    calfix::UniversalFile u;
    // The export below reports this file type as a sensor calibration.
    u.fileType = 5;
    u.sensorType = "KCR-140";
    u.sensorSerial = "5150,7";
    // A quote and a backslash test escaping; the comma in the sensor serial tests that commas pass
    // through unchanged.
    u.instSerial = "12\"3\\4";
    u.altitude = 80.0f;
    u.longitude = -123.1f;
    calfix::Tag x;
    x.tag = "X";
    // Points are frequency, real and imaginary parts: {1000, 3, 4} exports magnitude 5 and phase
    // atan2(4, 3) = 53.130102 degrees, and {10, 1, 0} exports 1 and 0.
    x.responses.push_back({"L", {{1000, 3, 4}, {10, 1, 0}}});
    calfix::Tag y;
    y.tag = "Y\"\\";
    y.responses.push_back({"L", {{10, 2, 0}}});
    // Given Y before X, the export still lists X first and each response from the lowest frequency
    // up.
    u.tags = {y, x};
    const std::string cal = dir.file("coil.scal");
    orvtest::writeFileBytes(cal, calfix::universalBytes(u));

    CalibrationExporter exporter(cal, dir.path(), "v1.2.3");
    // The output path is the target folder, a slash, the input file name and ".json".
    const std::string out = exporter.startExporting();
    EXPECT_EQ(out, dir.path() + "/coil.scal.json");
    // Header keys come in name order with one-space indents, followed by a tab-indented cal_data
    // block. Latitude and timestamp come from fixture defaults, whole numbers print without a
    // fraction, and the phase keeps six decimals.
    const std::string expected = "{\"altitude\": 80,\n"
                                 " \"file_type\": \"sensor calibration\",\n"
                                 " \"file_version\": \"1.0\",\n"
                                 " \"inst_serial\": \"12\\\"3\\\\4\",\n"
                                 " \"instrument_model\": \"ZMK03\",\n"
                                 " \"instrument_type\": \"KVR-4M\",\n"
                                 " \"latitude\": 49.25,\n"
                                 " \"longitude\": -123.1,\n"
                                 " \"manufacturer\": \"Veltrop Geophysics\",\n"
                                 " \"num_channels\": 2,\n"
                                 " \"orvanta_version\": \"v1.2.3\",\n"
                                 " \"sensor_serial\": \"5150,7\",\n"
                                 " \"timestamp_utc\": 1600000000,\n"
                                 "\t\"cal_data\": [\n"
                                 "\t\t{\n"
                                 "\t\t\t\"tag\": \"X\",\n"
                                 "\t\t\t\"num_of_responses\": 1,\n"
                                 "\t\t\t\"chan_data\": [\n"
                                 "\t\t\t\t{\n"
                                 "\t\t\t\t\t\"num_records\": 2,\n"
                                 "\t\t\t\t\t\"freq_Hz\": [10, 1000],\n"
                                 "\t\t\t\t\t\"magnitude\": [1, 5],\n"
                                 "\t\t\t\t\t\"phs_deg\": [0, 53.130102]\n"
                                 "\t\t\t\t}\n"
                                 "\t\t\t]\n"
                                 "\t\t},\n"
                                 "\t\t{\n"
                                 "\t\t\t\"tag\": \"Y\\\"\\\\\",\n"
                                 "\t\t\t\"num_of_responses\": 1,\n"
                                 "\t\t\t\"chan_data\": [\n"
                                 "\t\t\t\t{\n"
                                 "\t\t\t\t\t\"num_records\": 1,\n"
                                 "\t\t\t\t\t\"freq_Hz\": [10],\n"
                                 "\t\t\t\t\t\"magnitude\": [2],\n"
                                 "\t\t\t\t\t\"phs_deg\": [0]\n"
                                 "\t\t\t\t}\n"
                                 "\t\t\t]\n"
                                 "\t\t}\n"
                                 "\t]\n"
                                 "}";
    const std::string text = readText(out);
    EXPECT_EQ(text, expected);
    // a quote or backslash in a name still gives valid JSON, and each axis is itself
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["inst_serial"], "12\"3\\4");
    EXPECT_EQ(json["cal_data"][1]["tag"], "Y\"\\");
    EXPECT_EQ(json["cal_data"][1]["chan_data"][0]["magnitude"][0], 2);
}

TEST(CalibrationExporter, ReceiverCalibrationHasNoSensorSerialAndEveryResponse) {
    orvtest::TempDir dir;
    calfix::UniversalFile u;
    // An unlisted receiver id is exported as the type "Unknown".
    u.receiverType = 200; // outside the receiver table
    calfix::Tag tag;
    tag.tag = "E1";
    tag.board = "KBX01-G";
    tag.responses.push_back({"A", {{1000, 1, 0}, {100, 1, 0}}});
    // A response with no points still gets a block, with num_records 0 and empty arrays.
    tag.responses.push_back({"B", {}});
    calfix::Tag bare;
    bare.tag = "H1";
    u.tags = {tag, bare};
    const std::string cal = dir.file("rx.rxcal");
    orvtest::writeFileBytes(cal, calfix::universalBytes(u));

    // Output printed during the export is captured and discarded.
    testing::internal::CaptureStdout();
    const std::string out = CalibrationExporter(cal, dir.path(), "v9").startExporting();
    testing::internal::GetCapturedStdout();
    const std::string text = readText(out);
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["file_type"], "receiver calibration");
    EXPECT_FALSE(json.contains("sensor_serial"));
    EXPECT_EQ(json["instrument_type"], "Unknown");
    ASSERT_EQ(json["cal_data"].size(), 2u);
    const auto& e1 = json["cal_data"][0];
    ASSERT_EQ(e1["chan_data"].size(), 2u);
    // what a reader hands out: compensated and extended down to 1e-5 Hz
    const CalibrationLUT lut = UniversalCalReader(cal).getCalLutByTagByResponse("E1", 0);
    // The exported count comes from the reader's table for tag E1 response 0, not from the two
    // points stored in the file.
    EXPECT_EQ(e1["chan_data"][0]["num_records"], lut.records.size());
    EXPECT_EQ(e1["chan_data"][1]["num_records"], 0);
    EXPECT_NE(text.find("\t\t\t\t\t\"freq_Hz\": [],\n"), std::string::npos);
    // A tag with no responses still writes an empty chan_data array.
    EXPECT_NE(text.find("\t\t\t\"chan_data\": [\n\t\t\t]\n"), std::string::npos) << "a tag without responses";
    // The last 8 characters show the file ends at the closing brace, with no trailing newline.
    EXPECT_EQ(text.substr(text.size() - 8), "\t\t}\n\t]\n}");
}

TEST(CalibrationExporter, FailuresAreThrown) {
    orvtest::TempDir dir;
    // A calibration file that does not exist makes the export throw.
    EXPECT_THROW(CalibrationExporter(dir.file("none.scal"), dir.path(), "v1").startExporting(), VtException);

    calfix::UniversalFile u;
    u.fileType = 5;
    const std::string cal = dir.file("coil.scal");
    orvtest::writeFileBytes(cal, calfix::universalBytes(u));
    try {
        // An output folder that does not exist must throw, and the message must name
        // CalibrationFile.
        CalibrationExporter(cal, dir.file("no/such/folder"), "v1").startExporting();
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_NE(e.message.find("CalibrationFile"), std::string::npos) << e.message;
    }
}
