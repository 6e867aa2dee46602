/*
 * Writes a stacked CSAMT or JEX recording to a single JSON text file by appending hand-laid-out
 * text to the TSJsonFile buffer and flushing it piece by piece. startExporting validates the
 * input; beginMasterJson then writes the header members and appendChannelData writes the data
 * array. Both return early once m_cancelled is set, and in that case the file is not closed. The
 * two helpers in the anonymous namespace add the sensor and station members that only kind 1
 * writes, escaping each name through VtJsonWriter.
 */
#include "vtlib/results/CsamtTSJsonExporter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtJsonWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

// The layout below indents by pieces of text placed around each member. It is written
// member by member, never by editing printed JSON, so names holding quotes, braces,
// commas, colons or blanks come out intact and escaped.

namespace {

// Location label passed with every exception raised here.
const char* const LOCATION = "sharedtools/TimeSeriesExporter";

// "magnetic_sensors": one line per sensor name and serial, its type on the next.
void appendMagneticSensors(std::string& out, const TSExporterData& data) {
    out += "\t\"magnetic_sensors\": {\n\t\t";
    bool first = true;
    // Each serial is written as a JSON string of its decimal digits (1234 becomes "1234"), and
    // every sensor gets the same instrumentType. With no sensors the member is an empty object.
    for (const auto& sensor : data.sensorSerials) {
        if (!first)
            out += ",\n\t\t\t\t ";
        first = false;
        VtJsonWriter::appendString(out, sensor.first);
        out += ": {\"serial\": ";
        VtJsonWriter::appendString(out, std::to_string(sensor.second));
        out += ",\n\t\t\t\t \"type\": ";
        VtJsonWriter::appendString(out, data.instrumentType);
        out += '}';
    }
    out += "\n\t},\n";
}

// "stations": one object per electric channel, one member per line.
void appendStations(std::string& out, const TSExporterData& data) {
    out += "\t\"stations\": [";
    bool first = true;
    // Stations are listed from dipoleLengths, so a station name with no dipole length is not
    // written.
    for (const auto& dipole : data.dipoleLengths) {
        if (!first)
            out += ',';
        first = false;
        // A channel with no station entry is written with an empty station_name.
        const auto station = data.stations.find(dipole.first);
        out += "\n\t\t\t{\n\t\t\t\t\t\"channel\": ";
        VtJsonWriter::appendString(out, dipole.first);
        out += ",\n\t\t\t\t\t\"dipole_length\": ";
        // Whole metres, halves away from zero.
        VtJsonWriter::appendString(out, std::to_string(std::lround(dipole.second)));
        out += ",\n\t\t\t\t\t\"station_name\": ";
        VtJsonWriter::appendString(out, station == data.stations.end() ? std::string() : station->second);
        out += "\n\t\t\t}";
    }
    out += "\n\t],\n";
}

} // namespace

CsamtTSJsonExporter::CsamtTSJsonExporter(TSExporterData data) : m_data(std::move(data)) {}

void CsamtTSJsonExporter::startExporting() {
    requireChannelPaths(m_data);
    if (m_data.stackedReaders.empty())
        throw VtException("No stacked readers being passed in time series exporter.", VT_LOCATION(LOCATION),
                          VT_INVALID_ARGUMENT);
    // A null reader is rejected before the output path is built or any file is created.
    for (const auto& reader : m_data.stackedReaders)
        if (!reader.second)
            throw VtException("No stacked reader for channel " + reader.first + " in time series exporter.",
                              VT_LOCATION(LOCATION), VT_INVALID_ARGUMENT);

    const std::string path = m_data.outputFolder + "/" + m_data.recordingId + ".stack.ts.json";
    TSJsonFile file(path);
    // The path is recorded as soon as the file object exists, even if the export is later
    // cancelled.
    m_exportedFiles.push_back(path);
    beginMasterJson(file);
    appendChannelData(file);
    // A cancelled export is left unclosed, with only the text flushed so far.
    if (!m_cancelled)
        file.close();
    // m_finished is set whether or not the export was cancelled.
    m_finished = true;
}

void CsamtTSJsonExporter::beginMasterJson(TSJsonFile& file) {
    if (m_cancelled)
        return;
    // The receiver position and sample rate are taken from the first reader in the map's key
    // order.
    const tsHeaderV1_S header = m_data.stackedReaders.begin()->second->getFileHeader();
    std::string& out = file.text();
    appendHeaderStart(out, "timeseries_stacked", "1", m_data);
    // Latitude and longitude go into one JSON string separated by a comma and a space.
    out += ",\n\t\"receiver_coord\": \"";
    appendFixed6(out, header.latitude);
    out += ", ";
    appendFixed6(out, header.longitude);
    out += "\",\n";
    out += "\t\"data_units\": \"V\",\n";
    // Only kind 1 writes sensors, stations and the extra DC values.
    if (m_data.recordingKind == 1) {
        appendMagneticSensors(out, m_data);
        appendStations(out, m_data);
        out += "\t\"extra_DC_V\": ";
        VtJsonWriter::append(out, nlohmann::json(m_data.extraDC));
        out += ",\n";
    }
    // The trailing comma relies on the "data" member always following.
    out += "\t\"sampling_rate_Hz\": " + std::to_string(header.sampleRateMantissa) + ",\n";
    file.flush();
}

void CsamtTSJsonExporter::appendChannelData(TSJsonFile& file) {
    if (m_cancelled)
        return;
    std::string& out = file.text();
    out += "\t\"data\": [";
    StackedTsReader& first = *m_data.stackedReaders.begin()->second;
    const unsigned stacks = first.getNumberOfStacks();
    // Channel keys beginning with this letter ('C' for kind 2, 'E' otherwise) are placed on their
    // own line in each stack object.
    const char lineLetter = m_data.recordingKind == 2 ? 'C' : 'E';
    // Each stack written adds this channel count to the progress counter.
    const int32_t channels = int32_t(m_data.stackedReaders.size());

    // Member texts of one stack in byte order of their keys, as a JSON object orders them;
    // a channel named like a header member replaces it. Every stack has the same keys, so
    // the texts are rewritten in place.
    std::map<std::string, std::string> members;
    // References into a std::map stay valid when other keys are inserted, so these three stay
    // bound to their texts throughout the loop.
    std::string& frequency = members["freq_Hz"];
    std::string& numStacked = members["number_of_stacks"];
    std::string& timeStamp = members["time_stamp"];
    // The stack count comes from the first reader, and every reader is read at that same index.
    for (unsigned i = 0; i < stacks; ++i) {
        if (m_cancelled)
            return;
        const StackHeader_S header = first.getHeaderAt(i);
        frequency.clear();
        VtJsonWriter::appendNumber(frequency, header.frequency);
        numStacked.clear();
        VtJsonWriter::appendUnsigned(numStacked, header.numStacked);
        timeStamp.clear();
        VtJsonWriter::appendUnsigned(timeStamp, header.startTime);
        for (const auto& reader : m_data.stackedReaders) {
            const Stack stack = reader.second->readStackAt(i);
            // The channel's key is inserted on the first stack and reused afterwards, because
            // every stack has the same keys.
            std::string& value = members[reader.first];
            value.clear();
            VtJsonWriter::appendNumberArray(value, stack.samples.data(), stack.samples.size());
        }

        out += "\n\t\t{";
        bool firstMember = true;
        // std::map iterates keys in byte order, so "E1" comes before "freq_Hz", which comes before
        // "number_of_stacks".
        for (const auto& member : members) {
            if (!firstMember)
                out += ", ";
            firstMember = false;
            const std::string& key = member.first;
            const bool ownLine = (!key.empty() && key[0] == lineLetter) || key == "freq_Hz" ||
                                 key == "number_of_stacks" || key == "time_stamp";
            if (ownLine)
                out += "\n\t\t\t";
            VtJsonWriter::appendString(out, key);
            out += ": ";
            out += member.second;
        }
        // Every stack object except the last is followed by a comma.
        out += i + 1 < stacks ? "\n\t\t}," : "\n\t\t}";
        file.flush();
        m_progress += channels;
    }
    // Closes the data array and the root object; this is reached only if no cancellation occurred
    // during the loop.
    out += "\n\t]\n}";
}
