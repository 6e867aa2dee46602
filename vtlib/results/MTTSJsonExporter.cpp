/*
 * Writes the decimated time series of an MT recording, with one reader container per channel and
 * one JSON file per decimation level. startExporting opens every container and writes each file's
 * header with beginMasterJson. It then walks the segments between the start and stop offsets,
 * reading one block per channel for each level and appending it with appendChannelData, and
 * finally closes the files with endAllMasterJson. Per level, m_levelStarts holds the time stamp of
 * the next segment and m_levelHasSegment whether a separator is due. Cancellation is checked
 * between reads and leaves the files without their closing brackets.
 */
#include "vtlib/results/MTTSJsonExporter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtJsonWriter.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

const char* const LOCATION = "sharedtools/TimeSeriesExporter";

} // namespace

MTTSJsonExporter::MTTSJsonExporter(TSExporterData data) : m_data(std::move(data)) {}

void MTTSJsonExporter::startExporting() {
    requireChannelPaths(m_data);
    for (const auto& channel : m_data.channelPaths) {
        // A channel missing from readerFlags gets false.
        const auto flag = m_data.readerFlags.find(channel.first);
        m_containers[channel.first] = std::make_unique<RDK712DecTSReadersContainer>(
            channel.second, m_data.startOffset, flag != m_data.readerFlags.end() && flag->second,
            m_data.levelExtensions, m_data.segmentLength);
    }
    // The first channel in map order, that is by name, supplies the rate, start time and
    // coordinates of every level.
    RDK712DecTSReadersContainer& first = *m_containers.begin()->second;
    const unsigned levels = unsigned(m_data.levelExtensions.size());
    for (unsigned i = 0; i < levels; ++i) {
        const unsigned rate = first.getSamplingRate(i);
        const std::string path =
            m_data.outputFolder + "/" + m_data.recordingId + "_" + std::to_string(rate) + ".ts.json";
        m_files.push_back(std::make_unique<TSJsonFile>(path));
        m_exportedFiles.push_back(path);
        m_levelStarts.push_back(first.readers().at(i)->getReaderStartTimestamp());
        m_levelHasSegment.push_back(false);
        beginMasterJson(*m_files.back(), std::to_string(rate));
    }

    if (!m_cancelled) {
        // Only whole segments are written: with start 0, length 1000 and stop 2500, segments start
        // at 0 and 1000, and the last 500 samples are dropped.
        std::vector<std::vector<double>> blocks(m_containers.size());
        // 64-bit so that an offset near the top of the 32-bit range cannot wrap round.
        for (uint64_t e = m_data.startOffset; e + m_data.segmentLength <= m_data.stopOffset;
             e += m_data.segmentLength) {
            for (unsigned i = 0; i < levels && !m_cancelled; ++i) {
                size_t k = 0;
                for (auto& container : m_containers) {
                    if (m_cancelled)
                        break;
                    std::vector<double>& block = blocks[k++];
                    // A read that throws is treated like an empty block, and either one ends the
                    // export with VtException before m_finished is set.
                    try {
                        block = container.second->readNextBlockOfSamples(i);
                    } catch (const std::exception&) {
                        block.clear();
                    }
                    if (block.empty())
                        throw VtException(
                            "Invalid data. Your time series data may be incomplete or corrupted.",
                            VT_LOCATION(LOCATION), VT_INVALID_DATA);
                }
                if (m_cancelled)
                    break;
                // The time stamp written is the level's reader start plus the segment length times
                // the number of segments already written.
                appendChannelData(blocks, i, m_levelStarts[i]);
                m_levelStarts[i] += m_data.segmentLength;
            }
            // Counted once per segment, after all levels are written.
            ++m_progress;
            if (m_cancelled)
                break;
        }
    }
    if (!m_cancelled)
        endAllMasterJson();
    m_finished = true;
}

void MTTSJsonExporter::beginMasterJson(TSJsonFile& file, const std::string& rateText) {
    RDK712DecTSReadersContainer& first = *m_containers.begin()->second;
    std::string& out = file.text();
    appendHeaderStart(out, "timeseries_segmented", "3", m_data);
    // The coordinates go out as one string: latitude and longitude with six decimals, separated by
    // a comma.
    out += ",\n\t\"coords\": \"";
    appendFixed6(out, first.getLatitude());
    out += ", ";
    appendFixed6(out, first.getLongitude());
    out += "\",\n";
    out += "\t\"data_units\": \"V\",\n";
    out += "\t\"sampling_freq\": " + rateText + ",\n";
    out += "\t\"start_time\": " + std::to_string(m_data.startTime) + ",\n";
    out += "\t\"stop_time\": " + std::to_string(m_data.stopTime) + ",\n";

    // Keyed by the rate as text, so "150" sorts before "2400" and "30".
    nlohmann::json levelStarts = nlohmann::json::object();
    const auto& readers = first.readers();
    for (unsigned i = 0; i < readers.size(); ++i)
        levelStarts[std::to_string(first.getSamplingRate(i))] = readers[i]->getReaderStartTimestamp();
    nlohmann::json serials = nlohmann::json::object();
    for (const auto& sensor : m_data.sensorSerials)
        serials[sensor.first] = std::to_string(sensor.second);
    out += "\t\"decimation_levels_start\": ";
    VtJsonWriter::append(out, levelStarts);
    out += ",\n\t\"sensor_serials\": ";
    VtJsonWriter::append(out, serials);
    out += ",\n\t\"dipole_length_m\": ";
    VtJsonWriter::append(out, nlohmann::json(m_data.dipoleLengths));
    out += ",\n\t\"extra_DC_V\": ";
    VtJsonWriter::append(out, nlohmann::json(m_data.extraDC));
    out += ",\n\t\"data\": [\n";
    file.flush();
}

void MTTSJsonExporter::appendChannelData(const std::vector<std::vector<double>>& blocks, unsigned level,
                                         unsigned time) {
    TSJsonFile& file = *m_files.at(level);
    std::string& out = file.text();
    // Every segment except a level's first is preceded by a comma, which keeps the data array
    // valid JSON.
    if (m_levelHasSegment[level])
        out += ",\n";
    m_levelHasSegment[level] = true;
    out += "\t\t{\n";
    file.flush();
    size_t k = 0;
    for (const auto& channel : m_containers) {
        if (m_cancelled)
            return;
        if (k)
            out += '\n';
        out += "\t\t\t";
        VtJsonWriter::appendString(out, channel.first);
        out += ": ";
        // Blocks are matched to channels by position, so they must come in the map order that
        // startExporting filled them in.
        const std::vector<double>& block = blocks.at(k++);
        out.reserve(out.size() + block.size() * 16 + 2);
        VtJsonWriter::appendNumberArray(out, block.data(), block.size());
        // Each channel's array ends with a comma because time_stamp follows as the object's last
        // member.
        out += ',';
        file.flush();
    }
    if (m_cancelled)
        return;
    out += "\n\t\t\t\"time_stamp\": ";
    VtJsonWriter::appendUnsigned(out, time);
    out += "\n\t\t}";
    file.flush();
}

void MTTSJsonExporter::endAllMasterJson() {
    for (auto& file : m_files) {
        if (!file->isOpen())
            continue;
        file->text() += "\n\t]\n}";
        file->close();
    }
}
