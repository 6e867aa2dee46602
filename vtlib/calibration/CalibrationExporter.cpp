/*
 * Reads a calibration file through UniversalCalReader and writes it as hand-formatted JSON.
 * startExporting builds a header object from the reader's tags and prints its members one by one.
 * It then appends the text getCalData produces from the same reader and writes the whole string
 * through AtomicFileWriter. getCalData walks the reader's axis or channel tags, rebuilds each
 * stored response as a lookup table and prints its frequency, magnitude and phase columns. The
 * reader lives on startExporting's stack, so the pointer getCalData receives is valid only during
 * that call.
 */
#include "vtlib/calibration/CalibrationExporter.h"

#include "vtlib/base/AtomicFileWriter.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtJsonWriter.h"
#include "vtlib/calibration/CalHeaderTag_S.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <nlohmann/json.hpp>

#include <vector>

CalibrationExporter::CalibrationExporter(const std::string& calFile, const std::string& folder,
                                         const std::string& version)
    : calibrationFile(calFile), outputFolder(folder), programVersion(version) {}

std::string CalibrationExporter::startExporting() {
    UniversalCalReader reader(calibrationFile);

    const size_t slash = calibrationFile.find_last_of('/');
    // Only '/' counts as a separator: for "data/site1.cal" the name is "site1.cal" and the output
    // path becomes outputFolder + "/site1.cal.json"; a path without '/' is used whole.
    const std::string name = slash == std::string::npos ? calibrationFile : calibrationFile.substr(slash + 1);
    const std::string outputPath = outputFolder + "/" + name + ".json";

    auto text = [&](const char* tag) { return reader.value(tag).text(); };
    // ReceiverType indexes receiverArray, so any byte value at or above RECEIVER_TYPE_COUNT is
    // written as "Unknown" instead of reading past the table.
    const unsigned row = reader.value("ReceiverType").value.u8;
    const bool sensor = isSensorCal(reader.calibrationType);
    // nlohmann::json keeps its members in key order, which is the order written.
    nlohmann::json head = {
        {"altitude", reader.value("Altitude").value.f},
        {"file_type", sensor ? "sensor calibration" : "receiver calibration"},
        {"file_version", "1.0"},
        {"inst_serial", text("InstSerial")},
        {"instrument_model", text("ReceiverModel")},
        {"instrument_type",
         row < RECEIVER_TYPE_COUNT
             ? fixedFieldText(receiverArray[row].commercialName, sizeof(receiverArray[row].commercialName))
             : std::string("Unknown")},
        {"latitude", reader.value("Latitude").value.f},
        {"longitude", reader.value("Longitude").value.f},
        {"manufacturer", "Veltrop Geophysics"},
        {"num_channels", reader.value("NumberOfConfigChannelsOrAxes").value.u16},
        {"orvanta_version", programVersion},
        {"timestamp_utc", reader.value("Timestamp(UTC)").value.u32},
    };
    // Added after the initializer, yet still written between "orvanta_version" and
    // "timestamp_utc", because the members are kept in key order.
    if (sensor)
        head["sensor_serial"] = text("SensorSerial");

    // One member a line, the first after the brace and the others after a space.
    std::string out = "{";
    // Every member, the last one included, ends with ",\n"; that trailing comma is valid JSON only
    // because the cal_data member is always appended after the loop.
    for (auto it = head.begin(); it != head.end(); ++it) {
        if (it != head.begin())
            out += " ";
        VtJsonWriter::appendString(out, it.key());
        out += ": ";
        VtJsonWriter::append(out, it.value());
        out += ",\n";
    }
    out += getCalData(&reader);
    out += "}";

    // Any VtException from creating, writing or committing the file is replaced by one that names
    // outputPath and carries the writing-failed code.
    try {
        AtomicFileWriter file("CalibrationFile", outputPath, VT_FILE_TEXT);
        file.write(out.data(), out.size());
        file.commit();
    } catch (const VtException&) {
        throw VtException("Cannot write CalibrationFile file " + outputPath,
                          VT_LOCATION("calibration/CalibrationExporter"), VT_WRITING_FAILED);
    }
    return outputPath;
}

std::string CalibrationExporter::getCalData(UniversalCalReader* reader) {
    // Tabs give the nesting depth: one for cal_data, two for each tag object, four for each
    // response object and five for its members.
    std::string out = "\t\"cal_data\": [\n";
    const std::vector<std::string> tags = reader->getAxisOrChannelTags();
    std::vector<double> values;
    // values is reused between calls: each call clears it, copies one column of the table through
    // the member pointer, and prints it as a number array, leaving off the comma when last is
    // true.
    auto array = [&](const char* key, const CalibrationLUT& lut, double CALIBRATION_CALC::*field, bool last) {
        values.clear();
        for (const CALIBRATION_CALC& r : lut.records)
            values.push_back(r.*field);
        out += "\t\t\t\t\t\"";
        out += key;
        out += "\": ";
        VtJsonWriter::appendNumberArray(out, values.data(), values.size());
        out += last ? "\n" : ",\n";
    };

    for (size_t t = 0; t < tags.size(); ++t) {
        const std::string& tag = tags[t];
        // at() throws std::out_of_range when a listed tag has no record, so any mismatch between
        // the tag list and tagRecords aborts the export.
        const CalAxisOrChannel& record = reader->tagRecords.at(tag);
        out += "\t\t{\n\t\t\t\"tag\": ";
        VtJsonWriter::appendString(out, record.getTag());
        out += ",\n\t\t\t\"num_of_responses\": ";
        VtJsonWriter::appendInteger(out, record.numResponses);
        out += ",\n\t\t\t\"chan_data\": [\n";
        // numResponses sets the loop count; responses.at(tag).at(r) throws if fewer response lists
        // are stored for that tag.
        for (int r = 0; r < record.numResponses; ++r) {
            // Each axis of a sensor file is exported as itself, not as the first axis.
            const CalibrationLUT lut = UniversalCalReader::lutFromPoints(reader->responses.at(tag).at(r));
            out += "\t\t\t\t{\n\t\t\t\t\t\"num_records\": ";
            VtJsonWriter::appendInteger(out, static_cast<long long>(lut.records.size()));
            out += ",\n";
            array("freq_Hz", lut, &CALIBRATION_CALC::freq, false);
            array("magnitude", lut, &CALIBRATION_CALC::magnitude, false);
            array("phs_deg", lut, &CALIBRATION_CALC::phase, true);
            // Commas go only between sibling objects, so the last response of a tag and the last
            // tag close without one.
            out += r + 1 < record.numResponses ? "\t\t\t\t},\n" : "\t\t\t\t}\n";
        }
        out += "\t\t\t]\n";
        out += t + 1 < tags.size() ? "\t\t},\n" : "\t\t}\n";
    }
    out += "\t]\n";
    return out;
}
