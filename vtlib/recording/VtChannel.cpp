/*
 * Describes one channel folder of a recording. The first data file found in the folder, picked by
 * extension, supplies a binary header with firmware, fingerprint, channel number and rate;
 * recording metadata JSON from the parent folder supplies times, location, board and sensor
 * details, dipole length and polarity; a statistics file there supplies per-channel minimum and
 * maximum values. prepare runs these in the order they need: the header first, since metadata
 * matching uses the header's channel number, then the version-based channel-number correction,
 * then the statistics, which match the corrected number, and last the scale factor, which needs
 * the fingerprint and the data units. The getters forward to the fingerprint and metadata, so they
 * mean something only after that loading.
 */
#include "vtlib/recording/VtChannel.h"

#include "vtlib/base/TimeSeriesConstants.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/JsonRead.h"
#include "vtlib/recording/ScaleFactors.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>

using jsonread::field;

namespace {

// Metadata is looked for under the first name, then under the second, both beside the channel
// folder.
const char* const METADATA_COPY = "orvanta_recmeta.json";
const char* const METADATA_RECEIVER = "recmeta.json";
const char* const STATISTICS = "stats";

// Adds a dot and compares against the extension constants: full rate sets decimated to false, any
// listed decimated kind sets it to true, and no match leaves it unchanged.
bool isDataExtension(const std::string& extension, bool& decimated) {
    const std::string dotted = "." + extension;
    if (dotted == TS_EXTENSION_FULLRATE) {
        decimated = false;
        return true;
    }
    for (const std::string* candidate :
         {&TS_EXTENSION_TD1, &TS_EXTENSION_TD10, &TS_EXTENSION_TD160, &TS_EXTENSION_96k, &TS_EXTENSION_24k,
          &TS_EXTENSION_2400, &TS_EXTENSION_150, &TS_EXTENSION_30}) {
        if (dotted == *candidate) {
            decimated = true;
            return true;
        }
    }
    return false;
}

// Unsigned decimal from the start of the text, saturated; 0 when it starts otherwise.
uint32_t leadingNumber(const std::string& text) {
    // Example: "19rc" gives 19, "abc" gives 0, and "99999999999" stops at 4294967295.
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = std::min<uint64_t>(value * 10 + uint64_t(c - '0'), 0xFFFFFFFFu);
    }
    return uint32_t(value);
}

} // namespace

// Only this form sets the data units; the other leaves them at their default and takes the version
// as given.
VtChannel::VtChannel(std::string path, VtChannelDataUnits units) : m_path(std::move(path)) {
    fixPathBasedOnOS(m_path);
    metadata.dataUnits = units;
}

VtChannel::VtChannel(std::string path, BackendVersion_S& version)
    : m_path(std::move(path)), m_version(version) {
    fixPathBasedOnOS(m_path);
}

RxChanModuleType VtChannel::getChanModuleType() const {
    return m_fingerprint.getChanModule();
}
double VtChannel::getAttenuator() const {
    return m_fingerprint.getAttenuator();
}
double VtChannel::getPreamp() const {
    return m_fingerprint.getPreampGain();
}
double VtChannel::getGain() const {
    return m_fingerprint.getGain();
}
int VtChannel::getLPF() const {
    return m_fingerprint.getLPF();
}
double VtChannel::getDC() const {
    return m_fingerprint.getDC();
}
double VtChannel::getSensorRange() const {
    return m_fingerprint.getSensorRange();
}
ChannelType VtChannel::getChannelType() const {
    return m_fingerprint.getChannelType();
}
ChannelType VtChannel::channelType() const {
    return getChannelType();
}
uint32_t VtChannel::getStartTime() const {
    return metadata.start;
}
uint32_t VtChannel::getStopTime() const {
    return metadata.stop;
}
std::string VtChannel::getInstrumentID() const {
    return metadata.instrumentId;
}
double VtChannel::getAltitude() const {
    return metadata.altitude;
}
double VtChannel::getLongtitude() const {
    return metadata.longitude;
}
double VtChannel::getLatitude() const {
    return metadata.latitude;
}
int VtChannel::getChannelNumber() const {
    return m_channelNumber;
}

// Example: a channel path "rec/3" gives "rec/3/../stats", a file in the recording folder.
std::string VtChannel::siblingPath(const char* name) const {
    return m_path + "/../" + name;
}

// Returns the first entry, in listing order, that starts with a digit and whose extension (the
// whole name when there is no dot) is a data extension. It also records whether that file is
// decimated, for loadHeaderVariables to use. Any listing error gives an empty name.
std::string VtChannel::validateRecording(std::string path) {
    fixPathBasedOnOS(path);
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    if (error)
        return {};
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(error)) {
        if (error)
            return {};
        std::string name = it->path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
        bool decimated = false;
        if (isDataExtension(extension, decimated)) {
            metadata.decimated = decimated;
            fixPathBasedOnOS(name);
            return name;
        }
    }
    return {};
}

void VtChannel::loadHeaderVariables(std::string filePath) {
    fixPathBasedOnOS(filePath);
    std::ifstream file(filePath, std::ios::in | std::ios::binary);
    if (!file.is_open())
        throw VtException("Could not read file: " + filePath, VT_LOCATION("VtChannel"), VT_INVALID_DATA);
    tsHeaderV1_S header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    // Example: a header rate of 2399.6 rounds to 2400; the range test keeps the later conversion
    // to uint32_t defined.
    const double rate = std::round(tsHeaderSampleRate(header));
    // A torn header or an impossible rate is damage, not a channel we can scale.
    if (file.gcount() != std::streamsize(sizeof header) || !std::isfinite(rate) || rate < 0.0 ||
        rate > 4294967295.0)
        throw VtException("Time series file contains invalid data: " + filePath, VT_LOCATION("VtChannel"),
                          VT_INVALID_DATA);
    m_firmware = header.firmware;
    m_fingerprint = VtChannelFingerPrint(header.fingerprint, header.boardName);
    m_channelNumber = header.channelNumber;
    std::memcpy(m_rawFingerprint, header.fingerprint, sizeof m_rawFingerprint);
    m_sampleRate = uint32_t(rate);
    // Decimated files carry a scheme in their header and full-rate ones get 0, which relies on
    // validateRecording having set metadata.decimated first.
    m_decimationScheme = metadata.decimated ? header.decimationScheme : 0u;
}

// Example: "v0.19.0-rc1" splits into "v0", "19" and "0-rc1", and dropping the first character
// gives numbers 0, 19, 0 and suffix "rc1". "v1.2" gives 1, 2 and a padded 0, and empty text gives
// the single number 0. The suffix is written only when a dash is found, and parts after the first
// dash are ignored.
void VtChannel::parseVersionFromString(std::string text, BackendVersion_S& version) {
    version.text = text;
    version.numbers.clear();
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t dot = text.find('.', begin);
        parts.push_back(text.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
        if (dot == std::string::npos)
            break;
        begin = dot + 1;
    }
    // The first character is dropped whatever it is.
    if (!parts[0].empty())
        parts[0].erase(0, 1); // the 'v'
    for (const std::string& part : parts) {
        const size_t dash = part.find('-');
        if (dash != std::string::npos) {
            version.numbers.push_back(leadingNumber(part.substr(0, dash)));
            version.suffix = part.substr(dash + 1);
            break;
        }
        version.numbers.push_back(leadingNumber(part));
    }
    if (version.numbers.size() == 2)
        version.numbers.push_back(0);
}

void VtChannel::fixChannelID() {
    // An unknown version (missing or empty "sw_version") is not taken as an old one.
    const std::vector<uint32_t>& n = m_version.numbers;
    // Examples: 0.18.5 and 0.19.0 lower the number by one, while 0.19.1 and 1.x do not. Each call
    // lowers it again, so it belongs right after a fresh header load.
    if (n.empty() || n[0] != 0 || n.size() < 2)
        return;
    if (n[1] < 19 || (n[1] == 19 && n.size() >= 3 && n[2] == 0))
        --m_channelNumber;
}

void VtChannel::loadFirstFileHeader() {
    const std::string file = validateRecording(m_path);
    if (file.empty())
        throw VtException("Cannot open " + m_path + ", because the data files are missing or damaged.",
                          VT_LOCATION("VtChannel"), VT_INVALID_DATA);
    loadHeaderVariables(m_path + "/" + file);
}

// Header and correction only, using the version given to the constructor; no metadata is read.
void VtChannel::loadHeader() {
    loadFirstFileHeader();
    fixChannelID();
}

// The whole file is read only when its size is known and within MAX_METADATA_BYTES. The file is
// closed either way, and parsing runs without exceptions, so malformed JSON returns false.
bool VtChannel::parseJsonMetadata(std::ifstream& file) {
    std::string text;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size >= 0 && size <= MAX_METADATA_BYTES)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    file.close();
    if (size < 0 || size > MAX_METADATA_BYTES)
        return false;
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded())
        return false;

    const nlohmann::json& timing = field(root, "timing");
    metadata.start = jsonread::toUInt32(field(root, "start"));
    metadata.stop = jsonread::toUInt32(field(root, "stop"));
    metadata.instrumentId = jsonread::toString(field(root, "instid"));
    metadata.longitude = jsonread::toDouble(field(timing, "gps_lon"));
    metadata.altitude = jsonread::toDouble(field(timing, "gps_alt"));
    metadata.latitude = jsonread::toDouble(field(timing, "gps_lat"));
    metadata.timingSerial = jsonread::toString(field(timing, "tm_serial"));
    metadata.timingHwVersion = jsonread::toString(field(timing, "tm_hw_ver"));
    metadata.timingCpldVersion = jsonread::toString(field(timing, "tm_cpld"));
    metadata.timingFwVersion = jsonread::toString(field(timing, "tm_fw_ver"));
    metadata.legacyReceiver = jsonread::toBool(field(root, "is_kvr4e"));
    parseVersionFromString(jsonread::toString(field(root, "sw_version")), m_version);

    // Equal start and stop times are accepted.
    if (metadata.stop < metadata.start)
        throw VtException("Invalid start and stop time found.", VT_LOCATION("VtChannel"), VT_INVALID_DATA);

    metadata.channelMap.loadFromJson(root);

    const std::string model = jsonread::toString(field(root, "receiver_model"));
    if (!model.empty()) {
        metadata.receiverType = findReceiverType(model);
        metadata.receiverModel = model;
    } else {
        // Without a model string the panel id picks the type, and the model code is read up to 8
        // characters without needing a terminating NUL.
        metadata.receiverType = findReceiverType(jsonread::toInt(field(root, "panelid")));
        metadata.receiverModel = metadata.receiverType < RECEIVER_TYPE_COUNT
                                     ? std::string(receiverArray[metadata.receiverType].modelCode,
                                                   strnlen(receiverArray[metadata.receiverType].modelCode, 8))
                                     : std::string();
    }

    const nlohmann::json& layout = field(root, "layout");
    const int layoutType = jsonread::toInt(field(layout, "Layout_Type"));
    // Entries are matched with the channel number as the header gives it.
    const std::string mapTag = metadata.channelMap[int(m_channelNumber)];
    const nlohmann::json& chans = field(field(root, "chconfig"), "chans");
    // With no tag for this channel the loop is skipped, so channelTag and the board fields keep
    // their earlier values. Every entry with the matching tag is applied, and the last one wins.
    if (chans.is_array() && !mapTag.empty()) {
        for (const nlohmann::json& entry : chans) {
            if (jsonread::toString(field(entry, "tag")) != mapTag)
                continue;
            metadata.boardSerial = jsonread::toString(field(entry, "ser"));
            metadata.boardHardware = jsonread::toString(field(entry, "hw"));
            metadata.boardFirmware = jsonread::toString(field(entry, "fw"));
            metadata.channelTag = jsonread::toString(field(entry, "tag"));
            const bool magneticBoard = channelType() == CHANNEL_TYPE_MAGNETIC;
            // Example: an electric entry with length1 50 and length2 50 gives 100; layout type 2
            // fixes the length at 100, and a magnetic board fixes it at 1.
            if (jsonread::toString(field(entry, "ty")) == "E") {
                if (magneticBoard)
                    metadata.dipoleLength = 1.0f;
                else if (layoutType == 2)
                    metadata.dipoleLength = 100.0f;
                else
                    metadata.dipoleLength = float(jsonread::toDouble(field(entry, "length1"))) +
                                            float(jsonread::toDouble(field(entry, "length2")));
            } else {
                // Any entry not typed "E" is read as a magnetic sensor even on an electric board;
                // the warning is the only other effect.
                if (!magneticBoard)
                    std::cout
                        << "Warning: channel " << metadata.channelTag << " of " << m_path
                        << " is described as a magnetic sensor but its board records an electric channel"
                        << std::endl;
                metadata.sensorSerial = jsonread::toInt(field(entry, "serial"));
                metadata.sensorTypeName = jsonread::toString(field(entry, "type_name"));
                metadata.sensorType = jsonread::toInt(field(entry, "type"));
                metadata.dipoleLength = 1.0f;
            }
        }
    }
    // Example: tag "Ex" reads the layout key "Ex_PolInv".
    metadata.polarityInverted = jsonread::toBool(field(layout, metadata.channelTag + "_PolInv"));
    return true;
}

// Fresh vectors on each call, left empty when the statistics file is missing. Each record is
// tsHeaderV1_S-sized, and only records for this channel with both values within ±100 are kept, in
// file order.
void VtChannel::loadMinMax() {
    m_overallMin = std::make_shared<std::vector<double>>();
    m_overallMax = std::make_shared<std::vector<double>>();
    std::ifstream file(siblingPath(STATISTICS), std::ios::in | std::ios::binary);
    if (!file.is_open())
        return;
    tsHeaderV1_S record;
    while (file.read(reinterpret_cast<char*>(&record), sizeof record)) {
        const bool plausible = record.minValue >= -100.0f && record.minValue <= 100.0f &&
                               record.maxValue >= -100.0f && record.maxValue <= 100.0f;
        if (record.channelNumber == m_channelNumber && plausible) {
            m_overallMin->push_back(record.minValue);
            m_overallMax->push_back(record.maxValue);
        }
    }
}

void VtChannel::prepare() {
    // Cleared first so an exception anywhere below leaves the channel marked unprepared.
    prepared = false;
    loadFirstFileHeader();

    std::string metadataPath = siblingPath(METADATA_COPY);
    std::ifstream metadataFile(metadataPath, std::ios::in | std::ios::binary);
    if (!metadataFile.is_open()) {
        metadataPath = siblingPath(METADATA_RECEIVER);
        metadataFile.open(metadataPath, std::ios::in | std::ios::binary);
    }
    if (!metadataFile.is_open())
        throw VtException("Could not parse recording metadata file " + metadataPath, VT_LOCATION("VtChannel"),
                          VT_INVALID_RECMETA);
    if (!parseJsonMetadata(metadataFile))
        throw VtException("Could not parse recording metadata file " + metadataPath, VT_LOCATION("VtChannel"),
                          VT_INVALID_RECMETA);
    // Runs after metadata parsing, since parseJsonMetadata sets m_version from "sw_version".
    fixChannelID();
    loadMinMax();
    // Example in input volts: a sensor range of 10 and a total gain of 4 give 10 / 2^31 / 4 per
    // stored count.
    scaleFactor = getScaleFactorFromADCInt32(metadata.dataUnits, getSensorRange(), getTotalGain());
    setFinalScaleFactor();
    prepared = true;
}

double VtChannel::getTotalGain() const {
    // Magnetic channels use the gain alone; the others multiply attenuator, preamp and gain.
    if (channelType() == CHANNEL_TYPE_MAGNETIC)
        return getGain();
    return getAttenuator() * getPreamp() * getGain();
}

void VtChannel::setFinalScaleFactor() {
    m_finalScaleFactor = metadata.polarityInverted ? -scaleFactor : scaleFactor;
}

void VtChannel::setInvertedPolarity(bool inverted) {
    metadata.polarityInverted = inverted;
    setFinalScaleFactor();
}

std::string VtChannel::getChanFirmware() const {
    char text[16];
    // Hexadecimal without a prefix, e.g. 0x1a2b gives "1a2b".
    std::snprintf(text, sizeof text, "%x", m_firmware);
    return text;
}

void VtChannel::setDipoleLength(float length) {
    // Magnetic channels keep a length of 1 whatever is asked.
    metadata.dipoleLength = channelType() == CHANNEL_TYPE_MAGNETIC ? 1.0f : length;
}

double VtChannel::getMaximumVoltageOfChannel() const {
    // Example: a range of 10 and a total gain of 4 give 2.5.
    return getSensorRange() / getTotalGain();
}
