#pragma once

// Synthetic recording folders for tests and benchmarks, written byte by byte from the
// file formats (never through the library's readers), so a test states exactly what a
// reader must return.
//
//     orvtest::TempDir tmp;
//     orvtest::SyntheticRecording rec(tmp.path());   // folder 10128_2020-09-13-122640
//     rec.durationSeconds = 120;                      // two 60-s raw files per channel
//     auto& e1 = rec.addChannel(0, "E1");
//     e1.gainCode = 2;                                // x6 on the default KBX06-B board
//     e1.signal = [](double t) { return 1e-3 * std::sin(2 * M_PI * 8 * t); }; // volts at the input
//     rec.addChannel(2, "H1").signal = [](double t) { return 0.5 * std::cos(t); };
//     const std::string folder = rec.write();        // recmeta.json + channel folders 0 and 2
//
//     // what a raw reader in input volts must give for sample n of E1:
//     double v = e1.expectedRaw(n, orvtest::Units::InputVolts);
//     std::string prefix = rec.filePrefix(e1);        // ".../0/10128_5F5E1000_0_"
//
// Decimated recordings: set decimationScheme (see makeScheme) and the channels get the
// scheme's decimated file families instead of raw files (writeRaw overrides); segment k
// of a segmented level starts at start + segmentStartOffset + k * period and holds
// float(signal(t)) for t measured from start; continuous levels hold seconds 1 ..
// durationSeconds - 1. ".stacked" files come from SyntheticChannel::stacks, the "stats"
// file from stats, "config.json" from writeConfig. Anything else can be changed through
// editRecmeta/editConfig, SyntheticChannel::editHeader and the byte helpers of
// SyntheticBytes.h.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/SyntheticBytes.h"
#include "support/SyntheticChannel.h"
#include "support/SyntheticScheme.h"
#include "support/SyntheticStats.h"
#include "support/SyntheticTable.h"
#include "support/TempDir.h"

namespace orvtest {

class SyntheticRecording {
public:
    explicit SyntheticRecording(std::string parentFolder);

    // identity and time
    std::string instrumentId = "10128";
    uint32_t start = 1600000000; // 2020-09-13 12:26:40 UTC
    uint32_t durationSeconds = 120;
    std::optional<uint32_t> stop;   // "stop"; default start + durationSeconds
    std::string folderNameOverride; // default: instid + "_" + yyyy-MM-dd-HHmmss of start

    // receiver and site ("recmeta.json")
    int recmetaVersion = 12;
    std::string receiverModel = "ZMK03"; // empty: the key is left out
    std::optional<int> panelId;
    std::string swVersion = "v1.70.0";
    int surveyTechnique = 1;
    int layoutType = 0;
    std::string stationName = "SYN01";
    double latitude = 49.2611, longitude = -123.2531, altitude = 87.5;
    bool writeChannelMap = true;
    int channelMapVersion = 1;
    std::optional<std::string> recStatus;
    nlohmann::json recmetaExtra = nlohmann::json::object(); // merged (merge_patch) last but one
    std::function<void(nlohmann::json&)> editRecmeta;       // applied last

    // time-series files
    uint32_t decimationScheme = 0;
    uint8_t headerVersion = 3;    // every time-series header; <= 2: readers add one second
    std::optional<bool> writeRaw; // default: only when the scheme has no decimated level
    bool writeDecimated = true;
    unsigned rawSecondsPerFile = 60;
    unsigned decimatedSecondsPerFile = 360;
    std::map<std::string, unsigned> secondsPerFileByExtension; // per extension, over the above
    unsigned segmentStartOffset = 0;                           // seconds from start to the first segment

    // side files
    bool writeRecmeta = true;
    std::string recmetaFileName = "recmeta.json";
    bool writeConfig = false;
    std::string receiverName; // config.json "receiver"; default from receiverModel
    std::function<void(nlohmann::json&)> editConfig;
    std::optional<SyntheticStats> stats;

    std::deque<SyntheticChannel> channels; // references stay valid as channels are added

    SyntheticChannel& addChannel(int index, const std::string& tag);
    // E1, E2, H1, H2, H3 on channels 0-4 with distinct sines (E: ~mV, H: ~0.1 V).
    void addStandardMTChannels();
    SyntheticChannel& channel(const std::string& tag);
    const SyntheticChannel& channel(const std::string& tag) const;

    // names and paths (valid before writing)
    std::string folderName() const;
    std::string folderPath() const;
    std::string channelFolder(const SyntheticChannel& ch) const;
    // channel folder + "/" + instid + "_" + HEX(start) + "_" + HEX(channel) + "_"
    std::string filePrefix(const SyntheticChannel& ch) const;
    std::string rawFilePath(const SyntheticChannel& ch, unsigned sequence) const;
    std::string decimatedFilePath(const SyntheticChannel& ch, const std::string& extension,
                                  unsigned sequence) const;
    std::string stackedFilePath(const SyntheticChannel& ch) const;
    std::string recmetaPath() const;
    std::string configPath() const;
    std::string statsPath() const;

    std::vector<SyntheticLevel> levels() const; // decimated levels of decimationScheme
    unsigned secondsPerFile(const std::string& extension) const;
    bool rawWanted() const;
    // Number of raw frames per channel (before dropped frames) and per file.
    uint64_t rawFrameCount(const SyntheticChannel& ch) const;
    uint64_t rawFramesPerFile(const SyntheticChannel& ch) const;
    // Frame index (from the recording start) of the frame written at a position of the
    // channel's raw stream (positions count written frames over all files), or -1 past the end.
    int64_t frameAtPosition(const SyntheticChannel& ch, uint64_t position) const;
    // Stored time of segment k of a segmented level (what the subheader holds).
    uint32_t segmentTime(const SyntheticLevel& level, unsigned k) const;
    unsigned segmentCount(const SyntheticLevel& level) const;
    // Start of the recording as the decimated readers see it (+1 s for header version <= 2).
    uint32_t decimatedReaderStart() const;

    nlohmann::json recmetaJson() const;
    nlohmann::json chansEntry(const SyntheticChannel& ch) const;
    nlohmann::json configJson() const;

    // Writes the whole folder and returns its path. Throws std::runtime_error when a file
    // cannot be written.
    std::string write() const;
    void writeRecmetaFile() const;
    void writeConfigFile() const;
    void writeStatsFile() const;
    void writeRawFiles(const SyntheticChannel& ch) const;
    void writeDecimatedFiles(const SyntheticChannel& ch) const;
    void writeStackedFile(const SyntheticChannel& ch) const;
    SyntheticTsHeader baseHeader(const SyntheticChannel& ch) const;

private:
    std::string m_parent;
};

// Model code -> commercial name of the built-in receiver types ("ZMK03" -> "KVR-4M");
// empty for an unknown code.
std::string receiverCommercialName(const std::string& modelCode);

} // namespace orvtest
