/*
 * Turns a recording folder into a semicolon-separated table with one row per stack and channel,
 * giving the amplitude and phase at the transmitter frequency. The constructor finds channel
 * subfolders named 0 to 7 and opens one StackedTsReader per folder on its first stacked file. It
 * also takes channel tags from recmeta.json, and readers, channelIndices and channelTags stay
 * parallel, with one entry per channel found. processFiles walks the stack indices in step across
 * all readers and rebuilds the shared estimator through setupFreq whenever the first channel's
 * frequency or stack length changes. stopProcessing clears the running flag, which the loop checks
 * between stacks.
 */
#include "vtlib/results/CSFieldExporter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/recording/JsonRead.h"
#include "vtlib/results/TransmitterBin.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Suffix that marks the one file per channel folder a reader is opened on.
const char* const kFirstStackedSuffix = "_00000001.stacked";
// Fundamental of a unit square wave: 4 / pi.
constexpr double kSquareWaveFundamental = 1.2732395447351628;
// Current channels record the voltage of a 0.1 V/A clamp.
constexpr double kCurrentScale = 10.0;

// Accepts exactly one digit from 0 to 7, so names like "8", "10" or "0a" are skipped; the digit
// later becomes the channel index.
bool isChannelFolderName(const std::string& name) {
    return name.size() == 1 && name[0] >= '0' && name[0] <= '7';
}

// Sorted so that channel order and the choice of first file do not depend on directory order. A
// missing or unreadable folder gives an empty list, and an error partway gives the names read so
// far; neither throws.
std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CSFieldExporter::CSFieldExporter(const std::string& folder, const std::string& output)
    : recordingFolder(folder), outputPath(output) {
    if (folder.empty() || output.empty())
        std::cout << "Warning: Empty path passed in CSFieldExporter" << std::endl;
    std::error_code ec;
    // An empty folder path also fails this check and throws, after the warning above.
    if (!fs::is_directory(folder, ec))
        throw VtException("Invalid or non existent recording folder passed to CSFieldExporter " + folder,
                          VT_LOCATION("fdlib/CSFieldExporter"), VT_INVALID_DIRECTORY);
    const std::unordered_map<uint8_t, std::string> tags = parseRecmetaJSON();

    for (const std::string& name : sortedNames(folder)) {
        if (!isChannelFolderName(name))
            continue;
        // A channel folder with no matching file is skipped, so indices can have gaps (channels 0,
        // 1 and 3, for example).
        const std::string first = findRecFirstFile(folder + "/" + name);
        if (first.empty())
            continue;
        readers.push_back(std::make_unique<StackedTsReader>(first, false, INPUT_VOLTS));
        // The name is a single digit, so "3" gives index 3, which is also the key looked up in the
        // tag map.
        const uint32_t index = static_cast<uint32_t>(name[0] - '0');
        channelIndices.push_back(index);
        const auto tag = tags.find(static_cast<uint8_t>(index));
        // A channel with no tag gets "?", which processFiles treats as a voltage channel because
        // only a leading 'C' marks a current channel.
        channelTags.push_back(tag == tags.end() ? "?" : tag->second);
    }
    // With no readers, samplingRate stays 0 and recordingId stays empty; processFiles then writes
    // only the column header.
    if (readers.empty()) {
        std::cout << VT_LOCATION("fdlib/CSFieldExporter")
                  << ": Could not find any stacked files in recording requested" << std::endl;
        return;
    }
    // The first stack header of the lowest-numbered channel sets the sample rate used for every
    // channel.
    samplingRate = readers.front()->getHeaderAt(0).sampleRate;
    // Normalising and then dropping an empty filename makes "/data/rec42/" give the ID "rec42"
    // instead of an empty string.
    fs::path p = fs::path(folder).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    recordingId = p.filename().string();
}

CSFieldExporter::~CSFieldExporter() = default;

std::unordered_map<uint8_t, std::string> CSFieldExporter::parseRecmetaJSON() const {
    std::unordered_map<uint8_t, std::string> tags;
    std::ifstream in(recordingFolder + "/recmeta.json", std::ios::binary);
    if (!in) {
        std::cout << "ERROR: Recmeta open failed while trying to export CS fields" << std::endl;
        return tags;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Parsed as the channel model does: no exceptions (a number beyond the double range is
    // a parse failure too), lenient reads of what is there.
    const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    if (root.is_discarded()) {
        std::cout << "ERROR: Recmeta parsing failed: not a JSON document within range, scal generating failed."
                  << std::endl;
        return tags;
    }
    // Without an array at channel_map.mapping no tags are returned, and every channel is written
    // with "?".
    const nlohmann::json& mapping = jsonread::field(jsonread::field(root, "channel_map"), "mapping");
    if (!mapping.is_array())
        return tags;
    for (const auto& m : mapping) {
        const nlohmann::json& idx = jsonread::field(m, "idx");
        const nlohmann::json& tag = jsonread::field(m, "tag");
        if (!idx.is_number() || !tag.is_string())
            continue;
        // Only an index within the int range is cast; its low byte names the slot, as before.
        const double index = jsonread::toDouble(idx);
        // A NaN index fails both comparisons and is skipped, as is any value outside the int
        // range.
        if (!(index > double(std::numeric_limits<int>::min()) && index < double(std::numeric_limits<int>::max())))
            continue;
        // The cast truncates and only the low byte is kept. For example, idx 3.7 gives slot 3 and
        // idx 259 also gives slot 3. A later entry for the same slot overwrites an earlier one.
        tags[static_cast<uint8_t>(static_cast<int>(index) & 0xFF)] = tag.get<std::string>();
    }
    return tags;
}

std::string CSFieldExporter::findRecFirstFile(const std::string& channelFolder) {
    const std::string suffix = kFirstStackedSuffix;
    std::string found;
    // Because the names are sorted and each match overwrites the previous one, the last matching
    // name wins when several end in the suffix. The result is an empty string when none match.
    for (const std::string& name : sortedNames(channelFolder))
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found = channelFolder + "/" + name;
    return found;
}

void CSFieldExporter::processFiles() {
    // Any existing file is truncated before anything is written, even if the loop below writes no
    // stacks.
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << "File open error" << std::endl;
        throw VtException("Cannot open the field CSV file " + outputPath,
                          VT_LOCATION("fdlib/CSFieldExporter"), VT_WRITING_FAILED);
    }
    out << "Recording ID;Stack Index;Stack Start [unix_gps_epoch];Tx Frequency [Hz];Channel Idx;Channel Tag;"
           "Amplitude (fundamental Frq);Amplitude units;Phase [rad];Equiv Squarewave amplitude;\n";

    // No channel: the header alone.
    std::vector<Stack> stacks(readers.size());
    // stackIndex is a member and is never reset, so a second call continues from where the
    // previous one stopped.
    while (running && !readers.empty()) {
        // The first reader's stack count bounds the loop for all channels; each reader is read at
        // the same index.
        if (stackIndex >= readers.front()->getNumberOfStacks()) {
            running = false;
            break;
        }
        for (std::size_t i = 0; i < readers.size(); ++i) {
            stacks[i] = readers[i]->readStackAt(stackIndex);
            if (i == 0) {
                const double f = stacks[0].frequency;
                const unsigned int len = static_cast<unsigned int>(stacks[0].samples.size());
                // The initial currentFrequency of -1 and currentLength of 0 force a build on the
                // first stack. After that, the estimator is rebuilt only when the first channel's
                // frequency or length changes.
                if (!(currentFrequency == f) || len != currentLength) {
                    setupFreq(stacks[0].frequency, len);
                    currentFrequency = f;
                    currentLength = len;
                }
            }
        }
        // running can be cleared from another thread while the stacks are being read, so the check
        // is repeated before estimating.
        if (!running)
            break;
        const std::vector<std::complex<double>> est = calcFreq(stacks);
        for (std::size_t i = 0; i < readers.size(); ++i) {
            const std::string& tagText = channelTags[i];
            // For a current channel, the clamp voltage is scaled to amperes: 0.05 V peak becomes
            // 0.5 A peak.
            const bool current = !tagText.empty() && tagText[0] == 'C';
            double amplitude = std::hypot(est[i].real(), est[i].imag());
            if (current)
                amplitude *= kCurrentScale;
            // The last column divides by 4/pi. A fundamental of 1.2732 V peak corresponds to a 1 V
            // square wave.
            out << recordingId << ';' << stackIndex << ';' << stacks[i].startTime << ';'
                << stacks[i].frequency << ';' << channelIndices[i] << ';' << tagText << ';' << amplitude
                << ';' << (current ? "Ampere_peak" : "Volts_peak") << ';'
                << std::atan2(est[i].imag(), est[i].real()) << ';' << amplitude / kSquareWaveFundamental
                << ";\n";
        }
        // A failed write stops the loop; the check after the flush then throws.
        if (!out)
            break;
        ++stackIndex;
    }
    out.flush();
    if (!out)
        throw VtException("Failed writing the field CSV file " + outputPath,
                          VT_LOCATION("fdlib/CSFieldExporter"), VT_WRITING_FAILED);
}

void CSFieldExporter::setupFreq(float frequency, unsigned int n) {
    // A single target bin is computed for the transmitter frequency at this stack length and
    // sample rate.
    const std::vector<unsigned int> target{
        transmitterBin(frequency, n, samplingRate, VT_LOCATION("fdlib/CSFieldExporter"))};
    // Uncalibrated, so one estimator, reset before each stack, serves every channel.
    estimator = std::make_unique<Estimator>(n, samplingRate, n, 0.0, 'H', 1.0, CalibrationLUT(), false,
                                            target, Estimator::PeakAmplitude);
}

std::vector<std::complex<double>> CSFieldExporter::calcFreq(const std::vector<Stack>& stacks) {
    // One complex value is produced per channel, in reader order.
    std::vector<std::complex<double>> out(stacks.size());
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        // every channel's stack is one window of the length the estimators were built for
        if (stacks[i].samples.size() != currentLength)
            throw VtException("Incompatible stacked data", VT_LOCATION("fdlib/CSFieldExporter"),
                              VT_INVALID_INPUT);
        // The single shared estimator is cleared so that one channel's data does not carry into
        // the next channel's estimate.
        estimator->reset();
        const Estimator::Estimates& e = estimator->process_buffer(stacks[i].samples.data(), currentLength);
        // Only one target bin was requested, so the first value of the first entry is that
        // channel's complex estimate.
        out[i] = e.at(0).at(0);
    }
    return out;
}
