/*
 * Shared parts of the time-series exporters: the cancel flags read at destruction, removal of the
 * files listed in m_exportedFiles, number formatting that ignores the locale, and the JSON header
 * opening that every export file shares.
 */
#include "vtlib/results/TimeSeriesExporter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtJsonWriter.h"
#include "vtlib/results/TSExporterData.h"

#include <charconv>
#include <cstdio>

const std::string TimeSeriesExporter::TS_EXP_FILE_TYPE = "TS Exporter File";

TimeSeriesExporter::~TimeSeriesExporter() {
    if (m_cancelled.load())
        removeExportedFiles();
}

void TimeSeriesExporter::cancel() {
    m_cancelled = true;
    // Also marked finished, so a thread polling isFinished() stops waiting on a cancelled export.
    m_finished = true;
}

void TimeSeriesExporter::removeExportedFiles() {
    for (const std::string& path : m_exportedFiles)
        std::remove(path.c_str());
}

void TimeSeriesExporter::appendFixed6(std::string& out, float value) {
    // The largest float, about 3.4e38, needs 39 integer digits plus sign, point and six decimals,
    // which fits in 64; 1.5f gives 1.500000.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

void TimeSeriesExporter::requireChannelPaths(const TSExporterData& data) {
    if (data.channelPaths.empty())
        throw VtException("No channel paths being passed in time series exporter.",
                          VT_LOCATION("sharedtools/TimeSeriesExporter"), VT_INVALID_ARGUMENT);
}

void TimeSeriesExporter::appendHeaderStart(std::string& out, const char* fileType, const char* fileVersion,
                                           const TSExporterData& data) {
    out += "{\n";
    out += "\t\"manufacturer\": \"Veltrop Geophysics\",\n";
    out += "\t\"file_type\": \"";
    out += fileType;
    out += "\",\n";
    out += "\t\"file_version\": \"";
    out += fileVersion;
    out += "\",\n";
    // Fixed text goes in raw, while the request's strings go through VtJsonWriter::appendString,
    // which supplies their quotes; output stops after instrument_type with no comma, for the
    // caller to continue.
    out += "\t\"orvanta_version\": ";
    VtJsonWriter::appendString(out, data.programVersion);
    out += ",\n\t\"recording_id\": ";
    VtJsonWriter::appendString(out, data.recordingId);
    out += ",\n\t\"instrument_type\": ";
    VtJsonWriter::appendString(out, data.instrumentType);
}
