/*
 * Writes a synthetic receiver recording folder: per-channel raw files of 24-bit frames, decimated
 * float files for each level, an optional stacked file, and the recmeta, config and stats
 * documents. Path helpers derive every file name from the instrument id, start time, channel index
 * and a hex sequence number, so writers and tests agree on names. write() creates the folders and
 * calls each writer as the recording's and the channel's switches allow. Raw writing skips
 * dropped-frame gaps, and frameAtPosition maps a position in the written frames back to its frame
 * index. The JSON builders fill fixed defaults, then apply merge patches and edit callbacks last,
 * so tests can override any key.
 */
#include "support/SyntheticRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace orvtest {

namespace {

struct ReceiverRow {
    const char* code;
    const char* name;
};
// Matched against the first five characters of a model code; a code not found here gives an empty
// name.
const ReceiverRow kReceivers[] = {{"KVR4E", "KVR-4E"}, {"ZMK03", "KVR-4M"},
                                  {"ZMK06", "KVR-4N"}, {"ZMK07", "KVR-1M"},
                                  {"ZMK05", "KVR-6E"}, {"ZSW02", "ZNL-6E"},
                                  {"ZSW01", "ZNL-6"},  {"ZMK01", "KVR-6"},
                                  {"JEX01", "JEX-1"},  {"ZMK08", "KVR-4M Data Share"},
                                  {"ZSW04", "ZNL-4M"}, {"ZKJ31", "ZKJ31-A"},
                                  {"ZSW05", "ZT40"}};

constexpr double kTwoPi = 6.283185307179586;

// Buffered binary file: one fwrite per call, so big blocks go out in one piece.
class OutFile {
public:
    explicit OutFile(const std::string& path) : m_path(path), m_f(std::fopen(path.c_str(), "wb")) {
        if (!m_f)
            throw std::runtime_error("cannot create " + path);
        // A 1 MiB full buffer, set before any I/O as setvbuf requires, lets the small header write
        // and the body reach the file together.
        std::setvbuf(m_f, nullptr, _IOFBF, 1 << 20);
    }
    ~OutFile() {
        if (m_f)
            std::fclose(m_f);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void write(const void* data, std::size_t n) {
        // A zero-length write is skipped, and a short write throws with the path in the message.
        if (n && std::fwrite(data, 1, n, m_f) != n)
            throw std::runtime_error("writing failed: " + m_path);
    }
    template <std::size_t N> void write(const std::array<uint8_t, N>& a) { write(a.data(), N); }
    // m_f is cleared before fclose, so the destructor does not close the stream again even when
    // fclose fails and this throws. Buffered bytes are only known to be written once this returns.
    void close() {
        FILE* f = m_f;
        m_f = nullptr;
        if (std::fclose(f) != 0)
            throw std::runtime_error("writing failed: " + m_path);
    }

private:
    std::string m_path;
    FILE* m_f;
};

// Copies the channel's gaps ordered by first frame; gaps may overlap, and callers walk them in
// this order.
std::vector<FrameGap> sortedGaps(const SyntheticChannel& ch) {
    std::vector<FrameGap> gaps = ch.droppedFrames;
    std::sort(gaps.begin(), gaps.end(),
              [](const FrameGap& a, const FrameGap& b) { return a.firstFrame < b.firstFrame; });
    return gaps;
}

void writeText(const std::string& path, const std::string& text) {
    OutFile f(path);
    f.write(text.data(), text.size());
    f.close();
}

} // namespace

std::string receiverCommercialName(const std::string& modelCode) {
    // A longer code with any suffix still maps to its base name.
    const std::string code = modelCode.substr(0, 5);
    for (const auto& r : kReceivers)
        if (code == r.code)
            return r.name;
    return {};
}

SyntheticRecording::SyntheticRecording(std::string parentFolder) : m_parent(std::move(parentFolder)) {}

SyntheticChannel& SyntheticRecording::addChannel(int index, const std::string& tag) {
    // Channels keep insertion order, which is the order of the chans and mapping entries in the
    // metadata.
    channels.emplace_back(index, tag);
    return channels.back();
}

void SyntheticRecording::addStandardMTChannels() {
    const char* tags[5] = {"E1", "E2", "H1", "H2", "H3"};
    for (int i = 0; i < 5; ++i) {
        SyntheticChannel& ch = addChannel(i, tags[i]);
        // Each channel gets a sine at its own frequency so read-back data can tell channels apart.
        // Amplitude is 1e-3 for electric and 0.1 otherwise. Only magnetic channels get a sensor
        // type, a name and serial 1000 + index, so H1 gets 1002.
        const double f = 1.0 + 2.0 * i; // 1, 3, 5, 7, 9 Hz
        const double a = ch.kind == ChannelKind::Electric ? 1e-3 : 0.1;
        ch.signal = [f, a](double t) { return a * std::sin(kTwoPi * f * t); };
        if (ch.kind == ChannelKind::Magnetic) {
            ch.sensorType = 1;
            ch.sensorTypeName = "ZKCR-20";
            ch.sensorSerial = 1000 + i;
        }
    }
}

// Returns the first channel with the tag and throws out_of_range when none matches.
SyntheticChannel& SyntheticRecording::channel(const std::string& tag) {
    for (auto& ch : channels)
        if (ch.tag == tag)
            return ch;
    throw std::out_of_range("no synthetic channel " + tag);
}

const SyntheticChannel& SyntheticRecording::channel(const std::string& tag) const {
    return const_cast<SyntheticRecording*>(this)->channel(tag);
}

std::string SyntheticRecording::folderName() const {
    // Unless overridden, the name is the instrument id, an underscore and the start time as
    // utcFolderTime formats it.
    return folderNameOverride.empty() ? instrumentId + "_" + utcFolderTime(start) : folderNameOverride;
}

std::string SyntheticRecording::folderPath() const {
    return m_parent + "/" + folderName();
}

std::string SyntheticRecording::channelFolder(const SyntheticChannel& ch) const {
    return folderPath() + "/" + std::to_string(ch.index);
}

std::string SyntheticRecording::filePrefix(const SyntheticChannel& ch) const {
    // Every data file of a channel shares this prefix: instrument id, start time and channel index
    // in upper-case hex, each followed by an underscore.
    return channelFolder(ch) + "/" + instrumentId + "_" + hexUpper(start) + "_" +
           hexUpper(static_cast<uint64_t>(ch.index)) + "_";
}

std::string SyntheticRecording::rawFilePath(const SyntheticChannel& ch, unsigned sequence) const {
    // Raw files use the same naming as decimated ones, with the .bin extension.
    return decimatedFilePath(ch, ".bin", sequence);
}

std::string SyntheticRecording::decimatedFilePath(const SyntheticChannel& ch, const std::string& extension,
                                                  unsigned sequence) const {
    return filePrefix(ch) + hexUpper(sequence, 8) + extension;
}

std::string SyntheticRecording::stackedFilePath(const SyntheticChannel& ch) const {
    // A channel has one stacked file, always with sequence 1.
    return decimatedFilePath(ch, ".stacked", 1);
}

std::string SyntheticRecording::recmetaPath() const {
    return folderPath() + "/" + recmetaFileName;
}
std::string SyntheticRecording::configPath() const {
    return folderPath() + "/config.json";
}
std::string SyntheticRecording::statsPath() const {
    return folderPath() + "/stats";
}

std::vector<SyntheticLevel> SyntheticRecording::levels() const {
    return schemeLevels(decimationScheme);
}

unsigned SyntheticRecording::secondsPerFile(const std::string& extension) const {
    const auto it = secondsPerFileByExtension.find(extension);
    // A per-extension override wins; any other extension uses decimatedSecondsPerFile.
    return it != secondsPerFileByExtension.end() ? it->second : decimatedSecondsPerFile;
}

bool SyntheticRecording::rawWanted() const {
    // Unless set explicitly, raw files are written only when the decimation scheme has no levels.
    return writeRaw.value_or(levels().empty());
}

uint64_t SyntheticRecording::rawFrameCount(const SyntheticChannel& ch) const {
    // A raw frame holds 20 samples, so frames per second is sampleRate / 20 in integer division.
    // For example, 2400 Hz for 600 s gives 120 * 600 = 72000 frames.
    return static_cast<uint64_t>(durationSeconds) * (ch.sampleRate / 20);
}

uint64_t SyntheticRecording::rawFramesPerFile(const SyntheticChannel& ch) const {
    return static_cast<uint64_t>(rawSecondsPerFile) * (ch.sampleRate / 20);
}

// Maps a position among the written frames to its frame index by pushing the frame past each gap
// that starts at or before it. end clips overlapping gaps so no frame is counted twice. For
// example, with gaps {10,5} and {12,10}, the second is clipped to frames 15..21, so position 10
// maps to 10 + 5 + 7 = 22.
int64_t SyntheticRecording::frameAtPosition(const SyntheticChannel& ch, uint64_t position) const {
    const std::vector<FrameGap> gaps = sortedGaps(ch);
    uint64_t frame = position;
    uint64_t end = 0; // frames below end are settled
    for (const FrameGap& g : gaps) {
        const uint64_t first = std::max(g.firstFrame, end);
        const uint64_t last = g.firstFrame + g.count;
        if (last <= first)
            continue;
        if (first > frame)
            break;
        frame += last - first;
        end = last;
    }
    // A frame past the end of the recording gives -1.
    return frame < rawFrameCount(ch) ? static_cast<int64_t>(frame) : -1;
}

uint32_t SyntheticRecording::segmentTime(const SyntheticLevel& level, unsigned k) const {
    // Segment k starts segmentStartOffset seconds after start, plus k whole periods of the level.
    return start + segmentStartOffset + k * level.period;
}

unsigned SyntheticRecording::segmentCount(const SyntheticLevel& level) const {
    if (!level.segmented || level.period == 0)
        return 0;
    const double span = static_cast<double>(durationSeconds) - segmentStartOffset;
    unsigned n = 0;
    // Counts segments whose full length fits after the offset, and the 1e-9 slack admits one
    // ending exactly at the end. For example, 600 s, offset 0, period 60 and 30 s segments: n = 9
    // fits (570), n = 10 would need 630, so there are 10 segments.
    while (n * static_cast<double>(level.period) + level.segmentSeconds <= span + 1e-9)
        ++n;
    return n;
}

uint32_t SyntheticRecording::decimatedReaderStart() const {
    // One second after start for header versions up to 2, otherwise start itself.
    return start + (headerVersion <= 2 ? 1 : 0);
}

SyntheticTsHeader SyntheticRecording::baseHeader(const SyntheticChannel& ch) const {
    // Fields common to every file type; each writer then sets file type, sample size and its own
    // fields. The header channel is the channel index unless headerChannel is set.
    SyntheticTsHeader h;
    h.version = headerVersion;
    h.startTime = start;
    h.channel = ch.headerChannel.value_or(static_cast<uint8_t>(ch.index));
    h.boardName = ch.boardName;
    h.firmware = ch.firmware;
    h.fingerprint = ch.fingerprintBytes();
    h.setSampleRate(ch.sampleRate);
    h.longitude = static_cast<float>(longitude);
    h.latitude = static_cast<float>(latitude);
    h.altitude = static_cast<float>(altitude);
    h.scheme = decimationScheme;
    return h;
}

// ---------------------------------------------------------------------------- metadata

nlohmann::json SyntheticRecording::chansEntry(const SyntheticChannel& ch) const {
    // Builds one chans entry, used by both recmeta and config so the two agree. An empty ty is
    // filled from the kind, electric entries carry lengths and potentials, and others carry sensor
    // fields. chansExtra is merge-patched last, so it can override a key or, with null, remove it.
    nlohmann::json e;
    const bool isE = ch.kind == ChannelKind::Electric;
    e["tag"] = ch.tag;
    e["ty"] = ch.ty.empty() ? (isE ? "E" : "M") : ch.ty;
    e["on"] = ch.on ? 1 : 0;
    e["hw"] = ch.boardName;
    e["ser"] = ch.boardSerial;
    e["fw"] = ch.boardFirmware;
    e["ga"] = ch.gain();
    e["pg"] = ch.preampGain();
    e["at"] = ch.attenuator ? 1 : 0;
    e["dc"] = ch.dcRaw;
    // lp is 0 while the filter is off, otherwise the selected filter.
    e["lp"] = ch.lpfOn ? ch.lpfSelect : 0;
    e["sampleRate"] = ch.sampleRate;
    e["polInv"] = ch.polInv;
    if (isE) {
        e["length1"] = ch.length1;
        e["length2"] = ch.length2;
        e["pot_p"] = ch.potP;
        e["pot_n"] = ch.potN;
    } else {
        e["type"] = ch.sensorType;
        e["type_name"] = ch.sensorTypeName;
        e["serial"] = ch.sensorSerial;
        e["model_detected_digital"] = "";
        e["model_detected_analog"] = "";
    }
    e.merge_patch(ch.chansExtra);
    return e;
}

nlohmann::json SyntheticRecording::recmetaJson() const {
    nlohmann::json j;
    j["version"] = recmetaVersion;
    j["instid"] = instrumentId;
    j["start"] = start;
    // stop defaults to start plus the duration. receiver_model, panelid and rec_status appear only
    // when set.
    j["stop"] = stop.value_or(start + durationSeconds);
    j["sw_version"] = swVersion;
    if (!receiverModel.empty())
        j["receiver_model"] = receiverModel;
    if (panelId)
        j["panelid"] = *panelId;
    j["surveyTechnique"] = surveyTechnique;
    if (recStatus)
        j["rec_status"] = *recStatus;
    j["timing"] = {{"tm_serial", "TM2087"},
                   {"tm_hw_ver", "TMB-3"},
                   {"cpld", "7"},
                   {"tm_cpld", "7"},
                   {"tm_fw_ver", "2.4.1"},
                   {"gps_lat", latitude},
                   {"gps_lon", longitude},
                   {"gps_alt", altitude},
                   {"gnss_constellations", {{"GPS", {{"configMode", 1}, {"max_satellite", 12}}}}}};
    j["motherboard"] = {{"mb_hw_ver", "MB-5"}, {"mb_serial", "MB1187"}, {"mb_fw_ver", "1.9.0"}};

    nlohmann::json layout = {{"Layout_Type", layoutType},
                             {"Station_Name", stationName},
                             {"Survey_Name", "Synthetic survey"},
                             {"E_Azimuth", 0.0},
                             {"H1_Azimuth", 0.0},
                             {"lat", latitude},
                             {"lon", longitude},
                             {"elev", altitude},
                             {"timezone", "UTC"},
                             {"version", 6}};
    nlohmann::json chans = nlohmann::json::array();
    nlohmann::json mapping = nlohmann::json::array();
    for (const auto& ch : channels) {
        // Each channel's polarity appears twice: as tag_PolInv in the layout and as polInv in its
        // entry.
        layout[ch.tag + "_PolInv"] = ch.polInv;
        chans.push_back(chansEntry(ch));
        nlohmann::json m = {{"tag", ch.tag}, {"idx", ch.index}};
        // Mapping entries name a model only from channel map version 2 on, using expectedModel or
        // else the board name.
        if (channelMapVersion >= 2)
            m["model"] = ch.expectedModel.value_or(ch.boardName);
        mapping.push_back(m);
    }
    j["layout"] = layout;
    j["chconfig"] = {{"chans", chans}, {"config_index", 0}, {"name", "chconfig"}};
    if (writeChannelMap) {
        j["channel_map"] = {
            {"mapping", mapping}, {"receiver_model", receiverModel}, {"version", channelMapVersion}};
    }
    j["decimation"] = decimationJson(decimationScheme);
    // Order matters: recmetaExtra patches the defaults, then editRecmeta sees the finished
    // document, which is how makeLegacyRecmeta reshapes it.
    j.merge_patch(recmetaExtra);
    if (editRecmeta)
        editRecmeta(j);
    return j;
}

nlohmann::json SyntheticRecording::configJson() const {
    nlohmann::json chans = nlohmann::json::array();
    for (const auto& ch : channels)
        chans.push_back(chansEntry(ch));
    nlohmann::json entry = {
        {"chanconfig", chans},
        {"config_index", 0},
        {"decimation", decimationJson(decimationScheme)},
        {"layout", {{"Layout_Type", layoutType}, {"Station_Name", stationName}, {"Notes", ""}}},
        {"schedule_name", "Default"}};
    nlohmann::json j = {
        {"version", 20},
        {"orvanta_version", "v2.56.1.3"},
        {"receiver", receiverName.empty() ? receiverCommercialName(receiverModel) : receiverName},
        {"surveyTechnique", surveyTechnique},
        {"schedule", "Auto"},
        {"timezone", "UTC"},
        {"timezone_offset", 0},
        {"power_recovery_enabled", false},
        {"GNSS", {{"GPS", 1}, {"QZSS", 0}, {"BeiDou", 0}, {"Galileo", 0}, {"GLONASS", 0}, {"version", 1}}},
        {"config", nlohmann::json::array({entry})}};
    if (editConfig)
        editConfig(j);
    return j;
}

// ---------------------------------------------------------------------------- writing

std::string SyntheticRecording::write() const {
    fs::create_directories(folderPath());
    // Every channel folder is created even when the channel writes no files. Raw files need both
    // the channel's switch and rawWanted, and decimated files need both writeDecimated switches.
    for (const auto& ch : channels) {
        fs::create_directories(channelFolder(ch));
        if (ch.writeRaw && rawWanted())
            writeRawFiles(ch);
        if (ch.writeDecimated && writeDecimated)
            writeDecimatedFiles(ch);
        if (!ch.stacks.empty())
            writeStackedFile(ch);
    }
    if (writeRecmeta)
        writeRecmetaFile();
    if (writeConfig)
        writeConfigFile();
    if (stats)
        writeStatsFile();
    return folderPath();
}

void SyntheticRecording::writeRecmetaFile() const {
    // Each file writer can also be called alone, so it creates the folder itself.
    fs::create_directories(folderPath());
    writeText(recmetaPath(), recmetaJson().dump(4));
}

void SyntheticRecording::writeConfigFile() const {
    fs::create_directories(folderPath());
    writeText(configPath(), configJson().dump(4));
}

void SyntheticRecording::writeStatsFile() const {
    // Without stats, a direct call writes nothing.
    if (!stats)
        return;
    fs::create_directories(folderPath());
    stats->write(statsPath());
}

// Each frame is 64 bytes: 20 big-endian 24-bit counts, then a 32-bit counter. The counter's top 4
// bits come from counterHighBits, and its low 28 bits are firstFrameCounter plus the frame index.
// Frames inside gaps are left out, so each file holds perFile written frames.
void SyntheticRecording::writeRawFiles(const SyntheticChannel& ch) const {
    // Below 20 Hz a second holds no whole frame, and the integer division would give zero frames.
    if (ch.sampleRate < 20)
        throw std::runtime_error("raw sample rate below one frame per second");
    const uint64_t totalFrames = rawFrameCount(ch);
    const uint64_t perFile = rawFramesPerFile(ch);
    if (totalFrames == 0 || perFile == 0)
        return;

    const std::vector<FrameGap> gaps = sortedGaps(ch);
    std::size_t gapIdx = 0;

    std::vector<uint8_t> buf;
    buf.reserve(static_cast<std::size_t>(perFile * 64));
    unsigned sequence = 1;
    // flush always advances the sequence, so a skipped file leaves a hole in the numbering instead
    // of shifting later files.
    auto flush = [&]() {
        const bool skipped = std::find(ch.skippedRawFiles.begin(), ch.skippedRawFiles.end(), sequence) !=
                             ch.skippedRawFiles.end();
        if (!skipped) {
            SyntheticTsHeader h = baseHeader(ch);
            h.fileType = 1;
            h.bytesPerSample = 3;
            h.secondsPerFile = static_cast<uint16_t>(rawSecondsPerFile);
            if (ch.editHeader)
                ch.editHeader(h, ".bin", sequence);
            OutFile f(rawFilePath(ch, sequence));
            f.write(h.encode());
            f.write(buf.data(), buf.size());
            f.close();
        }
        buf.clear();
        ++sequence;
    };

    const double step = ch.countStep();
    const uint32_t high = static_cast<uint32_t>(ch.counterHighBits & 0xF) << 28;
    uint64_t written = 0;
    for (uint64_t frame = 0; frame < totalFrames; ++frame) {
        // Moves past gaps already behind the frame. A frame inside the current gap jumps to the
        // gap's last frame, and the loop's ++frame lands just after it.
        while (gapIdx < gaps.size() && frame >= gaps[gapIdx].firstFrame + gaps[gapIdx].count)
            ++gapIdx;
        if (gapIdx < gaps.size() && frame >= gaps[gapIdx].firstFrame) {
            frame = gaps[gapIdx].firstFrame + gaps[gapIdx].count - 1;
            continue;
        }
        const std::size_t at = buf.size();
        buf.resize(at + 64);
        uint8_t* p = buf.data() + at;
        const uint64_t n0 = frame * 20;
        for (int i = 0; i < 20; ++i)
            putBE24(p + 3 * i, ch.countAt(n0 + i, step));
        // For example, with counterHighBits 0x3 and firstFrameCounter 0x0FFFFFFF, frame 1 gets
        // 0x30000000 because the low bits wrap.
        putU32(p + 60, high | ((ch.firstFrameCounter + static_cast<uint32_t>(frame)) & 0x0FFFFFFFu));
        if (++written % perFile == 0)
            flush();
    }
    // A final partial file holds the remaining frames.
    if (!buf.empty())
        flush();
}

// Builds a header once per level and copies it per file, so editHeader changes stay per file.
// Segmented levels write a 32-byte block (start time, sample count, the rest zero) plus n floats
// per segment. Continuous levels write one second of samples per second from second 1, so second 0
// is never written. Files with nothing in them are still written empty.
void SyntheticRecording::writeDecimatedFiles(const SyntheticChannel& ch) const {
    for (const SyntheticLevel& level : levels()) {
        const unsigned S = secondsPerFile(level.extension);
        if (S == 0)
            throw std::runtime_error("decimated files need at least one second per file");
        SyntheticTsHeader h = baseHeader(ch);
        h.fileType = 2;
        h.bytesPerSample = 4;
        h.secondsPerFile = static_cast<uint16_t>(S);
        h.decimationLevel = level.headerLevel;
        h.setSampleRate(level.samplingRate);
        const double R = level.samplingRate;

        std::vector<uint8_t> body;
        unsigned sequence = 1;
        auto flushTo = [&](unsigned seq) {
            SyntheticTsHeader fh = h;
            if (ch.editHeader)
                ch.editHeader(fh, level.extension, seq);
            OutFile f(decimatedFilePath(ch, level.extension, seq));
            f.write(fh.encode());
            f.write(body.data(), body.size());
            f.close();
            body.clear();
        };

        if (level.segmented) {
            const unsigned n = level.samplesPerSegment;
            const unsigned count = segmentCount(level);
            for (unsigned k = 0; k < count; ++k) {
                const unsigned offset = k * level.period; // from the first segment
                // For example, with S = 600 and period 256, segment 3 at offset 768 goes to file
                // 2.
                const unsigned seq = offset / S + 1;
                while (sequence < seq)
                    flushTo(sequence++);
                const std::size_t at = body.size();
                body.resize(at + 32 + static_cast<std::size_t>(n) * 4);
                uint8_t* p = body.data() + at;
                const uint32_t t0 = segmentTime(level, k);
                putU32(p, t0);
                putU32(p + 4, n);
                // Sample times count seconds from the recording start, as on the continuous
                // levels; a channel without a signal writes zeros.
                const double rel = static_cast<double>(t0 - start);
                for (unsigned i = 0; i < n; ++i)
                    putF32(p + 32 + 4 * i, static_cast<float>(ch.signal ? ch.signal(rel + i / R) : 0.0));
            }
            // The last file is always written, so a level with no segments still gives an empty
            // file 1.
            flushTo(sequence);
        } else {
            const unsigned rate = level.samplingRate;
            for (uint32_t s = 1; s < durationSeconds; ++s) {
                // For example, with S = 300 over 600 s, seconds 1..299 go to file 1 and 300..599
                // to file 2.
                const unsigned seq = s / S + 1;
                while (sequence < seq)
                    flushTo(sequence++);
                const std::size_t at = body.size();
                body.resize(at + static_cast<std::size_t>(rate) * 4);
                uint8_t* p = body.data() + at;
                for (unsigned j = 0; j < rate; ++j)
                    putF32(p + 4 * j, static_cast<float>(ch.signal ? ch.signal(s + j / R) : 0.0));
            }
            flushTo(sequence);
        }
    }
}

void SyntheticRecording::writeStackedFile(const SyntheticChannel& ch) const {
    SyntheticTsHeader h = baseHeader(ch);
    h.fileType = 19;
    h.bytesPerSample = 4;
    if (ch.editHeader)
        ch.editHeader(h, ".stacked", 1);
    std::vector<uint8_t> body;
    for (const StackRecord& r : ch.stacks) {
        const std::size_t at = body.size();
        // Each record is 24 bytes of fields followed by its samples. declaredCount lets the stored
        // count differ from the samples actually written.
        body.resize(at + 24 + r.samples.size() * 4);
        uint8_t* p = body.data() + at;
        putU32(p, r.numberOfStacks);
        putU32(p + 4, r.reserved);
        putF32(p + 8, r.sampleRate);
        putU32(p + 12, r.time);
        putF32(p + 16, r.txFrequency);
        putU32(p + 20, r.declaredCount.value_or(static_cast<uint32_t>(r.samples.size())));
        for (std::size_t i = 0; i < r.samples.size(); ++i)
            putF32(p + 24 + 4 * i, r.samples[i]);
    }
    OutFile f(stackedFilePath(ch));
    f.write(h.encode());
    f.write(body.data(), body.size());
    f.close();
}

} // namespace orvtest
