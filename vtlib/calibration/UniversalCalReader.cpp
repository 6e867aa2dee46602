/*
 * Reads, converts and writes binary calibration files made of a header, one block record per tag,
 * and a list of points for each response. Reading goes through tryRead, which turns a legacy
 * receiver or sensor file into the universal layout, writes it back over the original with a
 * backup, and then calls readData. readData fills tagRecords, responseHeaders and storedResponses,
 * then copies them into responses; for receiver calibrations that copy is delay-compensated,
 * sorted and extended. metaList mirrors the header bytes: populateMetaListFromHeader decodes them
 * after each read or write, and updateHeaderFromMetaList encodes edits back before setValue saves.
 * Writes serialise storedResponses, not the compensated copy.
 */
#include "vtlib/calibration/UniversalCalReader.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/ReceiverCalibrationGenerator.h"
#include "vtlib/dsp/EstimationMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {
constexpr double kPi = 3.141592653589793;
// Byte length of a legacy receiver header; its byte 204 holds the channel count.
constexpr size_t kLegacyRxHeader = 205;
// Fixed byte length of one legacy receiver channel record, read whole before any field is taken
// from it.
constexpr size_t kLegacyRxChannel = 65631;
// Largest response count a legacy channel may announce in its record byte 65630; a channel
// announcing more stops the conversion.
constexpr size_t kLegacyRxResponses = 8;
// Distance in bytes between consecutive response blocks of a legacy channel; block r starts at
// byte 79 + r * 8194.
constexpr size_t kLegacyRxResponseStride = 8194;
// Fixed byte length of one legacy sensor axis record.
constexpr size_t kLegacySensorAxis = 8277;
constexpr size_t kLegacySlots = 256;
// Each stored point takes this many bytes, both in universal files and between legacy slots.
constexpr size_t kPointBytes = sizeof(CalResponseRecord_R);

// Removes a file we were writing, never whatever else may sit under its name.
void removeOwnFile(const std::string& path) {
    // The error code keeps filesystem failures from throwing; a failed check or removal is
    // ignored.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::remove(path, ec);
}

// Copies the bytes into a value instead of casting the pointer, so an unaligned offset into a byte
// buffer is read without an aligned access.
template <typename T> T readLE(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Any tag containing "Timestamp" maps to one metaList key. For example, "Timestamp(Local)" and
// "Timestamp" both look up "Timestamp(UTC)".
std::string normalisedTag(std::string tag) {
    if (tag.find("Timestamp") != std::string::npos)
        return "Timestamp(UTC)";
    return tag;
}

// Builds, but does not throw, the invalid-data exception that every truncated or implausible read
// reports.
VtException damaged(const std::string& path, const std::string& location) {
    return VtException("The calibration file " + path + " is damaged or incomplete.", location,
                       VT_INVALID_DATA);
}

// Stored points from consecutive legacy slots: three floats each, reserved bytes zero.
std::vector<CalResponseRecord_R> legacyPoints(const uint8_t* slot, size_t count) {
    // Takes its count from one byte of the legacy record, so at most 255 points are read, each
    // kPointBytes after the previous one.
    std::vector<CalResponseRecord_R> points(count);
    for (CalResponseRecord_R& p : points) {
        p.freq = readLE<float>(slot);
        p.real = readLE<float>(slot + 4);
        p.imag = readLE<float>(slot + 8);
        slot += kPointBytes;
    }
    return points;
}

// The block record of a legacy channel or axis record: its three texts and its tag.
CalAxisOrChannel legacyBlock(const uint8_t* src, uint8_t index, uint8_t numResponses) {
    // Value-initialised, so fields not copied below stay zero.
    CalAxisOrChannel rec{};
    setFixedFieldText(rec.text0, sizeof(rec.text0), fixedFieldText(src, 10));
    setFixedFieldText(rec.boardModel, sizeof(rec.boardModel), fixedFieldText(src + 10, 10));
    setFixedFieldText(rec.text20, sizeof(rec.text20), fixedFieldText(src + 20, 10));
    // Eight raw tag bytes are copied unchanged; the same bytes are what the converters read as the
    // tag text.
    std::memcpy(rec.tag, src + 30, 8);
    rec.index = index;
    rec.numResponses = numResponses;
    return rec;
}

// The response header of a legacy record: its label.
CalResponseHeader_R legacyResponseHeader(const uint8_t* src, uint8_t index, uint8_t numPoints) {
    CalResponseHeader_R h{};
    h.index = index;
    // The label sits 8 bytes after the tag, which starts at byte 30 of the record.
    std::memcpy(h.label, src + 38, 8);
    h.numPoints = numPoints;
    return h;
}

std::string modelCodeOf(ReceiverTypes type) {
    // Guards the receiverArray lookup; findReceiverType results reach here unchecked.
    if (type >= RECEIVER_TYPE_COUNT)
        return {}; // an unknown receiver has no model code
    return fixedFieldText(receiverArray[type].modelCode, sizeof(receiverArray[type].modelCode));
}
} // namespace

// Per-board phase delay (seconds) and sample rate, matched by prefix of the block's board model.
// The first matching prefix wins, so "KBX06-C..." picks its own row only because no shorter prefix
// such as "KBX06" is listed.
const UniversalCalReader::BoardDelay_S UniversalCalReader::boardDelays[6] = {
    {"KBX01", 7.5e-5f, 24000.0f},   {"KBX03", 1.252e-5f, 96000.0f},   {"KBX05", 7.5e-5f, 24000.0f},
    {"KBX06-B", 6.0e-6f, 96000.0f}, {"KBX06-C", 1.252e-5f, 96000.0f}, {"KBX06-D", 1.252e-5f, 96000.0f},
};

// Sorts descending by frequency; with stable_sort, points of equal frequency keep their file
// order.
bool compareByFreq(const CalResponseRecord_R& a, const CalResponseRecord_R& b) {
    return a.freq > b.freq;
}

UniversalCalReader::UniversalCalReader() {
    resetHeader();
}

// Reads at once with delay compensation, so construction can throw for an unreadable or damaged
// file.
UniversalCalReader::UniversalCalReader(std::string p) : path(std::move(p)) {
    fixPathBasedOnOS(path);
    resetHeader();
    readData(true);
}

void UniversalCalReader::resetHeader() {
    // A freshly reset header reads as universal: version 7, and a header length above 255 because
    // the header reaches at least byte 255, which tryRead counts as universal.
    std::memset(header, 0, sizeof(header));
    header[1] = 7;                      // FileVersion
    header[2] = CAL_HEADER_SIZE & 0xFF; // HeaderLength, little-endian
    header[3] = CAL_HEADER_SIZE >> 8;
}

void UniversalCalReader::clearTagData() {
    tagRecords.clear();
    responseHeaders.clear();
    responses.clear();
    storedResponses.clear();
}

std::string UniversalCalReader::getReadPermissionErrorMessage(const std::string& p) {
    return "Can't save changes.\nEither you don't have permission to read from " + p +
           " or the location is not readable.";
}

// Skips the read when the normalised path is already loaded and force is false; the compensate
// flag then has no effect.
bool UniversalCalReader::readData(std::string p, bool force, bool compensate) {
    fixPathBasedOnOS(p);
    if (p == path && !force)
        return true;
    path = p;
    return readData(compensate);
}

// Only the first four bytes decide the format: byte 1 is the version and bytes 2 to 3 the header
// length.
bool UniversalCalReader::tryRead(std::string p) {
    fixPathBasedOnOS(p);
    std::ifstream in(p, std::ios::binary);
    if (!in.is_open())
        throw VtException(getReadPermissionErrorMessage(p), "calibration/UniversalCalReader:47",
                          VT_READING_FAILED);
    uint8_t head[4] = {};
    in.read(reinterpret_cast<char*>(head), 4);
    const bool complete = in.gcount() == 4;
    in.close();
    if (!complete)
        throw damaged(p, VT_LOCATION("calibration/UniversalCalReader"));

    const uint8_t v = head[1];
    const uint16_t n = readLE<uint16_t>(head + 2);
    // For example, version 4 or any header length up to 255 marks a legacy receiver file. Version
    // 7 with a length above 255 is universal, and true is returned without conversion.
    const bool legacyReceiver = v == 4 || n <= 255;
    const bool legacySensor = !legacyReceiver && (v == 1 || v == 3);
    if (!legacyReceiver && !legacySensor)
        return true;
    // converting is set while a conversion runs, and the conversion finishes by calling readData,
    // which calls tryRead again on the rewritten file.
    if (converting) {
        // The file just written is still not universal: stop rather than convert forever.
        std::cout << "Calibration warning: " << p << " could not be converted to the universal format"
                  << std::endl;
        return false;
    }
    converting = true;
    bool ok = false;
    // The flag is reset on both exits so a throwing conversion does not leave later reads refused.
    try {
        ok = legacyReceiver ? convertReceiverToUniversalFromLegacy() : convertSensorToUniversalFromLegacy();
    } catch (...) {
        converting = false;
        throw;
    }
    converting = false;
    return ok;
}

// Returns false only when a legacy file could not be converted; damaged or unreadable files throw.
bool UniversalCalReader::readData(bool compensate) {
    clearTagData();
    if (!tryRead(path))
        return false;
    // A conversion has already read the file; reading it again applies this call's flag.
    clearTagData();

    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw VtException(getReadPermissionErrorMessage(path), "calibration/UniversalCalReader:90",
                          VT_READING_FAILED);

    const std::string location = VT_LOCATION("calibration/UniversalCalReader");
    // Every field read goes through this, so a short file clears the partly filled maps before
    // throwing damaged.
    auto readExactly = [&](void* dst, size_t n) {
        in.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
        if (static_cast<size_t>(in.gcount()) != n) {
            clearTagData();
            throw damaged(path, location);
        }
    };

    uint8_t head[CAL_HEADER_SIZE];
    readExactly(head, sizeof(head));
    std::memcpy(header, head, sizeof(header));
    // The header is decoded before the blocks because calibrationType, set here, decides below
    // whether delay compensation runs.
    populateMetaListFromHeader();

    // Bytes 254 to 255 hold the block count.
    const uint16_t count = readLE<uint16_t>(header + 254);
    for (uint16_t b = 0; b < count; ++b) {
        CalAxisOrChannel rec;
        readExactly(&rec, sizeof(rec));
        const std::string tag = rec.getTag();
        // A repeated tag replaces the earlier block record, but its points are appended to the
        // same responses because first is the current size.
        tagRecords[tag] = rec;
        for (int r = 0; r < rec.numResponses; ++r) {
            CalResponseHeader_R h;
            readExactly(&h, sizeof(h));
            responseHeaders[tag][r] = h;
            std::vector<CalResponseRecord_R>& points = storedResponses[tag][r];
            const size_t first = points.size();
            points.resize(first + h.numPoints);
            if (h.numPoints > 0)
                readExactly(points.data() + first, h.numPoints * kPointBytes);
            // A point the curves cannot use (an infinite or negative frequency, a zero or
            // non-finite response) would break every table built from them.
            for (size_t i = first; i < points.size(); ++i) {
                const double f = points[i].freq;
                const double re = points[i].real, im = points[i].imag;
                if (!(std::isfinite(f) && f > 0.0 && std::isfinite(re) && std::isfinite(im) &&
                      std::hypot(re, im) > 0.0)) {
                    clearTagData();
                    throw damaged(path, location);
                }
            }
        }
    }
    in.close();
    // responses is the working copy that is compensated and sorted; storedResponses stays as read
    // and is what saving writes back.
    responses = storedResponses;

    if (calibrationType == UNIVERSAL_CAL_RX || calibrationType == UNIVERSAL_CAL_HIGH_FREQ_RX) {
        for (auto& tagEntry : responses) {
            const std::string board = tagRecords.at(tagEntry.first).getBoardModel();
            float delay = 0.0f;
            // An unknown board keeps zero delay at 24000 Hz after the warning.
            float rate = 24000.0f;
            bool known = false;
            for (const BoardDelay_S& d : boardDelays) {
                if (board.compare(0, std::strlen(d.prefix), d.prefix) == 0) {
                    delay = d.delay;
                    rate = d.sampleRate;
                    known = true;
                    break;
                }
            }
            if (!known)
                std::cout << "Calibration warning: Unknown board, curve might show distorted phases"
                          << std::endl;
            // The board's own delay minus the fixed sample delay converted to seconds at the
            // board's rate. For KBX03, this is 1.252e-5 − fixedDelaySamples / 96000.
            const float tau = delay - fixedDelaySamples / rate;
            for (auto& resp : tagEntry.second) {
                if (compensate)
                    ReceiverCalibrationGenerator::CompensateForDelay(resp.second, static_cast<double>(tau));
                // Sorting runs whether or not compensation does, so receiver curves are always
                // stored in descending frequency.
                std::stable_sort(resp.second.begin(), resp.second.end(), compareByFreq);
            }
        }
        if (compensate)
            ReceiverCalibrationGenerator::appendSyntheticTails(responses, tagRecords);
    }
    return true;
}

void UniversalCalReader::populateMetaListFromHeader() {
    metaList.clear();
    // The key is always present, empty unless a version 7+ custom-sensor file supplies a code.
    metaList["CustomSensorCode"] = variant::fromText("");

    const std::string sensorName = calHeaderText(header, "SensorType");
    sensorType = 0;
    // An exact name match; every other name goes through the sensor table, and an unmatched name
    // leaves sensorType 0.
    if (sensorName == "KCR-40") {
        sensorType = SENSOR_KCR40H; // the legacy name of that coil
    } else {
        for (const SensorInfo_S& row : sensorArray) {
            if (sensorName == fixedFieldText(row.commercialName, sizeof(row.commercialName))) {
                sensorType = row.id;
                break;
            }
        }
    }

    const uint8_t fileType = header[0];
    const uint8_t fileVersion = header[1];
    if (fileVersion >= 7 && sensorType == SENSOR_CUSTOM)
        metaList["CustomSensorCode"] = variant::fromText(calHeaderText(header, "CustomSensorCode"));

    // K is the receiver type; header[18] is used directly from version 5 onward.
    uint32_t K = header[18];
    if (fileVersion <= 4) {
        // Early files store the receiver's front-panel id; its model code is rewritten too.
        K = findReceiverType(static_cast<int>(header[18]));
        // Rewrites the header in memory, so a later save stores the model code that matches the
        // converted type.
        setCalHeaderText(header, "ReceiverModel", modelCodeOf(static_cast<ReceiverTypes>(K)));
    }

    // For example, fileType 6 with K 10 gives UNIVERSAL_CAL_HIGH_FREQ_RX, while fileType 6 with K
    // 0 gives UNIVERSAL_CAL_LEGACY_RX. File types 16 and 17 are legacy whatever K is.
    const bool highFreq = K == 2 || K == 10 || K == 12;
    if (K != 0 && fileType == 5)
        calibrationType = highFreq ? UNIVERSAL_CAL_HIGH_FREQ_SENSOR : UNIVERSAL_CAL_SENSOR;
    else if (K != 0 && fileType == 6)
        calibrationType = highFreq ? UNIVERSAL_CAL_HIGH_FREQ_RX : UNIVERSAL_CAL_RX;
    else if (fileType == 16 || (K == 0 && fileType == 5))
        calibrationType = UNIVERSAL_CAL_LEGACY_SENSOR;
    else if (fileType == 17 || (K == 0 && fileType == 6))
        calibrationType = UNIVERSAL_CAL_LEGACY_RX;
    else
        calibrationType = UNIVERSAL_CAL_UNKNOWN;

    for (const CalHeaderTag_S& t : calHeaderTags) {
        const std::string name = t.name;
        if (name == "CustomSensorCode")
            continue;
        const uint8_t* p = header + t.offset;
        variant v;
        if (name == "SensorType")
            v = variant::fromText(fileType == 5 || fileType == 16 ? sensorName : std::string("Unknown"));
        else if (name == "ReceiverType")
            v = variant::fromU8(static_cast<uint8_t>(K));
        else if (t.type == variant::UINT8)
            v = variant::fromU8(*p);
        else if (t.type == variant::UINT16)
            v = variant::fromU16(readLE<uint16_t>(p));
        else if (t.type == variant::UINT32)
            v = variant::fromU32(readLE<uint32_t>(p));
        else if (t.type == variant::FLOAT)
            v = variant::fromFloat(readLE<float>(p));
        else
            v = variant::fromText(fixedFieldText(p, static_cast<size_t>(t.width)));
        metaList[name] = v;
    }
}

void UniversalCalReader::updateHeaderFromMetaList() {
    // The rebuilt header carries a current receiver type in byte 18; an early version number
    // would make the next read take it for a front-panel id again.
    auto version = metaList.find("FileVersion");
    // Only an 8-bit version value is bumped; a FileVersion stored under another type is left as it
    // is.
    if (version != metaList.end() && version->second.type == variant::UINT8 && version->second.value.u8 <= 4)
        version->second.value.u8 = 7;

    for (const CalHeaderTag_S& t : calHeaderTags) {
        const std::string name = t.name;
        if (name == "CustomSensorCode")
            continue;
        const variant& v = metaList[name]; // an absent tag is added as 0
        uint8_t* p = header + t.offset;
        if (t.type == variant::TEXT) {
            setFixedFieldText(p, static_cast<size_t>(t.width), v.text());
            continue;
        }
        // Each numeric variant is widened to double and then narrowed to the field's type. A float
        // 3.7 written to a UINT8 field becomes 3, and a text or empty variant writes 0.
        double number = 0.0;
        switch (v.type) {
        case variant::UINT8:
            number = v.value.u8;
            break;
        case variant::UINT16:
            number = v.value.u16;
            break;
        case variant::UINT32:
            number = v.value.u32;
            break;
        case variant::FLOAT:
            number = v.value.f;
            break;
        default:
            break;
        }
        if (t.type == variant::UINT8) {
            *p = static_cast<uint8_t>(number);
        } else if (t.type == variant::UINT16) {
            const uint16_t x = static_cast<uint16_t>(number);
            std::memcpy(p, &x, sizeof(x));
        } else if (t.type == variant::UINT32) {
            const uint32_t x = static_cast<uint32_t>(number);
            std::memcpy(p, &x, sizeof(x));
        } else if (t.type == variant::FLOAT) {
            // A float field takes a float variant directly, avoiding the double round trip.
            const float x = v.type == variant::FLOAT ? v.value.f : static_cast<float>(number);
            std::memcpy(p, &x, sizeof(x));
        }
    }
}

std::list<std::string> UniversalCalReader::tags() const {
    std::list<std::string> names;
    for (const auto& m : metaList)
        names.push_back(m.first);
    return names;
}

// Re-reads with compensation only for a non-empty path that differs; an empty path keeps the
// current file.
void UniversalCalReader::rePoint(std::string p) {
    fixPathBasedOnOS(p);
    if (!p.empty() && p != path)
        readData(p, false, true);
}

variant UniversalCalReader::value(std::string tag, std::string p) {
    rePoint(p);
    tag = normalisedTag(tag);
    const auto it = metaList.find(tag);
    if (it != metaList.end())
        return it->second;
    // An unknown tag is remembered with an empty value, so it appears in tags() from then on.
    metaList[tag] = variant();
    return variant();
}

bool UniversalCalReader::setValue(variant v, std::string tag, std::string p) {
    rePoint(p);
    metaList[normalisedTag(tag)] = v;
    // Re-encodes every header field from metaList, then writes the whole file to the current path,
    // not to p.
    updateHeaderFromMetaList();
    return WriteBinData(path);
}

bool UniversalCalReader::WriteBinData(std::string p) {
    const bool ok = save(p);
    // Re-decodes after writing so metaList reflects normalisations such as the bumped version,
    // even when the save failed.
    populateMetaListFromHeader();
    return ok;
}

std::string UniversalCalReader::serialise() const {
    return serialise(header, tagRecords, responseHeaders, storedResponses);
}

std::string
UniversalCalReader::serialise(const uint8_t* header, const std::map<std::string, CalAxisOrChannel>& blocks,
                              const std::map<std::string, std::map<int, CalResponseHeader_R>>& headers,
                              const Responses& points) {
    // Output is the header, then for each tag in map order its block record, followed by each
    // response's header and point bytes.
    std::string out(reinterpret_cast<const char*>(header), CAL_HEADER_SIZE);
    static const std::vector<CalResponseRecord_R> none;
    for (const auto& tagEntry : blocks) {
        const CalAxisOrChannel& rec = tagEntry.second;
        out.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        const auto pts = points.find(tagEntry.first);
        const auto hdrs = headers.find(tagEntry.first);
        // Runs for the count declared in the block record. A response index without points is
        // written as a header with zero points, and one without a stored header gets a zeroed
        // header.
        for (int r = 0; r < rec.numResponses; ++r) {
            const std::vector<CalResponseRecord_R>* response = &none;
            if (pts != points.end() && pts->second.count(r))
                response = &pts->second.at(r);
            CalResponseHeader_R h{};
            if (hdrs != headers.end() && hdrs->second.count(r))
                h = hdrs->second.at(r);
            h.index = static_cast<uint8_t>(r);
            // Truncates to one byte; save refuses any response above 255 points before calling
            // here.
            h.numPoints = static_cast<uint8_t>(response->size());
            out.append(reinterpret_cast<const char*>(&h), sizeof(h));
            if (!response->empty())
                out.append(reinterpret_cast<const char*>(response->data()), response->size() * kPointBytes);
        }
    }
    return out;
}

bool UniversalCalReader::save(std::string p) {
    fixPathBasedOnOS(p);
    // The check covers every response before anything is written, so a refused save leaves the
    // file untouched.
    for (const auto& t : storedResponses)
        for (const auto& r : t.second)
            if (r.second.size() > 255) {
                std::cout << "Calibration warning: response " << r.first << " of " << t.first
                          << " has more points than a calibration file can hold; nothing saved" << std::endl;
                return false;
            }
    const std::string data = serialise();

    // Opening for reading and writing needs the file to exist already; the data is written from
    // its start.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    if (!f.is_open()) {
        std::cout << "cannot open the file for writing" << std::endl;
        return false;
    }
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    f.flush();
    // Stream state is taken before close so a failed write or flush is reported even if close
    // succeeds.
    const bool written = static_cast<bool>(f);
    f.close();
    if (!written || f.fail()) {
        std::cout << "cannot write the file " << p << std::endl;
        return false;
    }
    return true;
}

std::string UniversalCalReader::getInstSerial() const {
    return calHeaderText(header, "InstSerial");
}

bool UniversalCalReader::setInstSerial(std::string serial, std::string p) {
    rePoint(p);
    setCalHeaderText(header, "InstSerial", serial);
    return WriteBinData(path);
}

bool UniversalCalReader::setSensorSerial(int serial, std::string p) {
    rePoint(p);
    setCalHeaderText(header, "SensorSerial", std::to_string(serial));
    return WriteBinData(path);
}

// Rewrites only the header of p, with byte 110 set to rating. The reader's header is replaced by
// p's, but path and the loaded responses are not changed.
bool UniversalCalReader::setUserRating(unsigned char rating, std::string p) {
    fixPathBasedOnOS(p);
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    if (!f.is_open())
        throw VtException(getReadPermissionErrorMessage(p), "calibration/UniversalCalReader:387",
                          VT_READING_FAILED);
    uint8_t head[CAL_HEADER_SIZE];
    f.read(reinterpret_cast<char*>(head), sizeof(head));
    if (f.gcount() != static_cast<std::streamsize>(sizeof(head))) {
        std::cout << "cannot write the rating: " << p << " is not a calibration file" << std::endl;
        return false;
    }
    std::memcpy(header, head, sizeof(header));
    header[110] = rating;
    // Clears the stream state left by the read before the seek and write.
    f.clear();
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(header), sizeof(header));
    f.flush();
    const bool written = static_cast<bool>(f);
    f.close();
    populateMetaListFromHeader();
    if (!written || f.fail()) {
        std::cout << "cannot write the file " << p << std::endl;
        return false;
    }
    return true;
}

std::list<std::string> UniversalCalReader::axisOrChannelList() const {
    std::list<std::string> list;
    for (const auto& t : tagRecords)
        list.push_back(t.first);
    return list;
}

std::vector<std::string> UniversalCalReader::getAxisOrChannelTags() const {
    std::vector<std::string> list;
    for (const auto& t : tagRecords)
        list.push_back(t.first);
    return list;
}

CalibrationLUT UniversalCalReader::getCalLutByTagByResponse(const std::string& tag, int response) const {
    // A sensor calibration ignores tag and uses its first axis in map order; other types need the
    // exact tag.
    const bool sensor = isSensorCal(calibrationType);
    const auto tagResponses = sensor ? responses.begin() : responses.find(tag);
    if (tagResponses == responses.end())
        throw VtException(sensor ? "The sensor calibration " + path + " holds no axis"
                                 : "The calibration " + path + " holds no channel " + tag,
                          VT_LOCATION("calibration/UniversalCalReader"), VT_CHANNEL_NOT_FOUND);
    const auto points = tagResponses->second.find(response);
    if (points == tagResponses->second.end())
        throw VtException("The calibration " + path + " holds no response " + std::to_string(response) +
                              " for " + tagResponses->first,
                          VT_LOCATION("calibration/UniversalCalReader"), VT_CHANNEL_NOT_FOUND);
    // Throws before this for a missing tag or response index, so an empty table is returned only
    // for a response stored without points.
    return lutFromPoints(points->second);
}

CalibrationLUT UniversalCalReader::lutFromPoints(const std::vector<CalResponseRecord_R>& points) {
    CalibrationLUT lut;
    lut.records.reserve(points.size());
    for (const CalResponseRecord_R& p : points) {
        CALIBRATION_CALC r;
        r.freq = p.freq;
        // Magnitude is the modulus and phase the argument in degrees. For the point (0, 1), the
        // magnitude is 1 and atan2 gives 90°, before unwrapping.
        r.magnitude = std::hypot(static_cast<double>(p.real), static_cast<double>(p.imag));
        r.phase = EstimationMath::angleUnwarp_deg(
            std::atan2(static_cast<double>(p.imag), static_cast<double>(p.real)) * 180.0 / kPi, -180.0);
        lut.records.push_back(r);
    }
    // One sort after all insertions gives the same table as sorting after each one.
    std::sort(lut.records.begin(), lut.records.end(), CalibrationLUT::compareByFreq);
    return lut;
}

UniversalCalibrationType UniversalCalReader::getCalTypeFromRecType(ReceiverTypes type, bool sensor) {
    // The legacy receiver maps to the legacy types; the three listed receivers map to
    // high-frequency types, and every other receiver to the standard ones.
    if (type == RECEIVER_KVR4E)
        return sensor ? UNIVERSAL_CAL_LEGACY_SENSOR : UNIVERSAL_CAL_LEGACY_RX;
    if (type == RECEIVER_KVR4N || type == RECEIVER_ZNL4M || type == RECEIVER_ZT40)
        return sensor ? UNIVERSAL_CAL_HIGH_FREQ_SENSOR : UNIVERSAL_CAL_HIGH_FREQ_RX;
    return sensor ? UNIVERSAL_CAL_SENSOR : UNIVERSAL_CAL_RX;
}

bool UniversalCalReader::replaceLegacyFile() {
    {
        // A file we may not write is reported, not converted behind its protection.
        std::fstream probe(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!probe.is_open()) {
            std::cout << "Calibration warning: " << path
                      << " is a legacy calibration file that cannot be written; it is not converted"
                      << std::endl;
            return false;
        }
    }
    const std::string data = serialise();
    // The converted bytes go to a side file first, so the original is untouched until the final
    // rename.
    const std::string temp = path + ".converting";
    const std::string backup = path + ".bak";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            out.flush();
            out.close();
        }
        // Checked outside the open test, so a temp file that could not be opened is reported as
        // well.
        if (!out) {
            removeOwnFile(temp);
            std::cout << "Calibration warning: cannot write the converted calibration " << temp << std::endl;
            return false;
        }
    }
    {
        // The backup is copied before the rename, so the legacy contents survive under .bak once
        // the original name holds the converted file.
        std::ifstream src(path, std::ios::binary);
        std::ofstream dst(backup, std::ios::binary | std::ios::trunc);
        dst << src.rdbuf();
        dst.flush();
        dst.close();
        if (!src || !dst) {
            removeOwnFile(temp);
            std::cout << "Calibration warning: cannot keep a backup of " << path << " as " << backup
                      << std::endl;
            return false;
        }
    }
    // On a failed rename, the original and the backup both remain and only the temp file is
    // removed.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        removeOwnFile(temp);
        std::cout << "Calibration warning: cannot replace " << path << " by its converted form" << std::endl;
        return false;
    }
    return true;
}

void UniversalCalReader::beginConvertedHeader(uint8_t fileType, const uint8_t* legacyHeader,
                                              size_t calibrationOffset) {
    // A new reader's header: a reader re-pointed from another file would otherwise carry that
    // file's version, altitude and reserved bytes into the converted one.
    resetHeader();
    header[0] = fileType;
    // Header bytes 4 to 7 are carried over unchanged.
    std::memcpy(header + 4, legacyHeader + 4, 4);
    // Legacy byte 18 is converted like an early-version universal header, and the model code is
    // set to match.
    const ReceiverTypes rx = findReceiverType(static_cast<int>(legacyHeader[18]));
    header[18] = static_cast<uint8_t>(rx);
    setCalHeaderText(header, "ReceiverModel", modelCodeOf(rx));
    for (const char* t :
         {"InstSerial", "TimingSerial", "TimingHardwareVer", "TimingPLDwareVer", "TimingMicrowareVer"})
        setCalHeaderText(header, t, calHeaderText(legacyHeader, t));
    // Calibration type, then latitude and longitude after a byte the conversion clears.
    const uint8_t* calibration = legacyHeader + calibrationOffset;
    // The byte at calibration[1] is skipped, and header byte 110, the user rating, stays zero from
    // resetHeader.
    header[109] = calibration[0];
    std::memcpy(header + 111, calibration + 2, 4);
    std::memcpy(header + 115, calibration + 6, 4);
}

bool UniversalCalReader::convertReceiverToUniversalFromLegacy() {
    clearTagData();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw VtException(getReadPermissionErrorMessage(path), "calibration/UniversalCalReader:520",
                          VT_READING_FAILED);
    std::vector<uint8_t> legacyHeader(kLegacyRxHeader);
    in.read(reinterpret_cast<char*>(legacyHeader.data()), static_cast<std::streamsize>(kLegacyRxHeader));
    if (static_cast<size_t>(in.gcount()) != kLegacyRxHeader)
        throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));

    // At most 255 channels, since the count is a single header byte.
    const unsigned count = legacyHeader[204];
    std::map<std::string, std::vector<uint8_t>> kept;
    std::vector<uint8_t> record(kLegacyRxChannel);
    for (unsigned c = 0; c < count; ++c) {
        in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(kLegacyRxChannel));
        if (static_cast<size_t>(in.gcount()) != kLegacyRxChannel)
            throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));
        const std::string tag = fixedFieldText(record.data() + 30, 8);
        // The first record of each tag is kept; later duplicates are read only to advance the
        // stream.
        if (kept.find(tag) == kept.end())
            kept[tag] = record;
    }
    in.close();

    for (const auto& k : kept) {
        // Every kept channel is checked before anything is built, so a bad count leaves the
        // reader's maps empty.
        if (k.second[65630] > kLegacyRxResponses) {
            std::cout << "Calibration warning: channel " << k.first << " of " << path
                      << " announces more responses than a legacy file holds; it is not converted"
                      << std::endl;
            return false;
        }
    }

    // Type 6 is a universal receiver file; for the legacy receiver header, the calibration fields
    // start at byte 59.
    beginConvertedHeader(6, legacyHeader.data(), 59);
    for (const char* t : {"SensorType", "SensorHardwareVer", "SensorFirmwareVer"})
        setCalHeaderText(header, t, "N/A");
    // Count the blocks actually written: duplicate tags are dropped.
    const uint16_t blocks = static_cast<uint16_t>(kept.size());
    std::memcpy(header + 254, &blocks, sizeof(blocks));

    // Block indexes follow tag order in the map, not file order, with no gaps left by dropped
    // duplicates.
    uint8_t k = 0;
    for (const auto& entry : kept) {
        const uint8_t* src = entry.second.data();
        const CalAxisOrChannel rec = legacyBlock(src, k++, src[65630]);
        tagRecords[entry.first] = rec;
        for (int r = 0; r < rec.numResponses; ++r) {
            // Block r starts at byte 79 + 8194 * r, so r = 2 starts at 16467. Its first byte is
            // the point count, and the points follow it.
            const uint8_t* block = src + 79 + kLegacyRxResponseStride * static_cast<size_t>(r);
            // Every response of a channel takes its label from the channel record itself.
            responseHeaders[entry.first][r] = legacyResponseHeader(src, static_cast<uint8_t>(r), block[0]);
            storedResponses[entry.first][r] = legacyPoints(block + 1, block[0]);
        }
    }
    // Same two copies as in readData; replaceLegacyFile serialises storedResponses.
    responses = storedResponses;

    if (!replaceLegacyFile()) {
        clearTagData();
        return false;
    }
    // Re-reading the written file runs tryRead with converting still set, so a file that is still
    // legacy ends with false instead of a loop.
    return readData(true);
}

bool UniversalCalReader::convertSensorToUniversalFromLegacy() {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        throw VtException(getReadPermissionErrorMessage(path), "calibration/UniversalCalReader:425",
                          VT_READING_FAILED);
    uint8_t legacyHeader[CAL_HEADER_SIZE];
    in.read(reinterpret_cast<char*>(legacyHeader), sizeof(legacyHeader));
    if (in.gcount() != static_cast<std::streamsize>(sizeof(legacyHeader)))
        throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));
    const uint16_t axes = readLE<uint16_t>(legacyHeader + 254);
    // A file announcing no axes or more than three is left unconverted, and the read reports
    // false.
    if (axes == 0 || axes > 3)
        return false;

    std::vector<std::vector<uint8_t>> records;
    for (uint16_t a = 0; a < axes; ++a) {
        std::vector<uint8_t> rec(kLegacySensorAxis);
        in.read(reinterpret_cast<char*>(rec.data()), static_cast<std::streamsize>(kLegacySensorAxis));
        if (static_cast<size_t>(in.gcount()) != kLegacySensorAxis)
            throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));
        // The point count is 16 bits in the legacy axis record but must fit the one-byte count of
        // the universal response header.
        const uint16_t points = readLE<uint16_t>(rec.data() + 83);
        if (points > 255) {
            // The universal point count is one byte: 256 would be stored as 0 and lose the axis.
            std::cout << "Calibration warning: axis " << fixedFieldText(rec.data() + 30, 8) << " of " << path
                      << " has " << points
                      << " points, more than a calibration file can hold; it is not converted" << std::endl;
            return false;
        }
        records.push_back(std::move(rec));
    }
    in.close();

    clearTagData();
    // Type 5 is a universal sensor file; for the legacy sensor header, the calibration fields
    // start at byte 109.
    beginConvertedHeader(5, legacyHeader, 109);
    for (const char* t : {"SensorSerial", "SensorType", "SensorHardwareVer", "SensorFirmwareVer"})
        setCalHeaderText(header, t, calHeaderText(legacyHeader, t));

    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* src = records[i].data();
        const std::string tag = fixedFieldText(src + 30, 8);
        // A repeated tag keeps its first axis. Indexes follow file position, so a skipped
        // duplicate leaves a gap in the numbering.
        if (tagRecords.count(tag))
            continue;
        // A legacy axis always becomes a block with exactly one response, index 0.
        tagRecords[tag] = legacyBlock(src, static_cast<uint8_t>(i), 1);
        const uint8_t points = static_cast<uint8_t>(readLE<uint16_t>(src + 83));
        responseHeaders[tag][0] = legacyResponseHeader(src, 0, points);
        storedResponses[tag][0] = legacyPoints(src + 85, points);
    }
    // The block count written is the number of distinct tags, which matches the blocks serialise
    // writes.
    const uint16_t blocks = static_cast<uint16_t>(tagRecords.size());
    std::memcpy(header + 254, &blocks, sizeof(blocks));
    responses = storedResponses;

    if (!replaceLegacyFile()) {
        clearTagData();
        return false;
    }
    return readData(true);
}
