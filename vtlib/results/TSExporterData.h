#pragma once

#include "vtlib/recording/StackedTsReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What to export of one recording as time-series JSON. Every map is keyed by the names
// the recording gives its channels.
struct TSExporterData {
    std::string outputFolder;
    std::string recordingId;     // part of every file name; "recording_id"
    std::string programVersion;  // "orvanta_version"
    std::string instrumentType;  // "instrument_type"
    std::string dataUnits = "V"; // not read: the files always say "V"
    uint32_t startTime = 0;      // seconds since 1970 (UTC)
    uint32_t stopTime = 0;
    uint32_t startOffset = 0; // seconds from the recording start to the first sample exported
    uint32_t stopOffset = 0;  // seconds from the recording start to the end of the export
    std::map<std::string, std::string> channelPaths; // channel folder of each exported channel
    std::map<std::string, int32_t> sensorSerials;    // magnetic channels
    std::map<std::string, float> dipoleLengths;      // electric channels, metres
    std::map<std::string, float> extraDC;            // volts
    int32_t recordingKind = 0;                       // 0 MT, 1 CSAMT, 2 JEX
    std::vector<std::string> levelExtensions;        // one per decimation level, in level order
    uint32_t segmentLength = 0;                      // seconds per segment (MT)
    std::map<std::string, bool> readerFlags;         // per channel; false when missing
    std::map<std::string, std::string> stations;     // station of an electric channel (CSAMT)
    // Open readers of a stacked recording. Shared so that copies of the request stay
    // valid; the exporter lets go of its share when it is destroyed.
    std::map<std::string, std::shared_ptr<StackedTsReader>> stackedReaders;
};
