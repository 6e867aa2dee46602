#include "vtlib/calibration/UniversalCalReader.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/ReceiverCalibrationGenerator.h"
#include "vtlib/engine/EstimationMath.h"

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
constexpr size_t kLegacyRxHeader = 205;
constexpr size_t kLegacyRxChannel = 65631;
constexpr size_t kLegacyRxResponses = 8;
constexpr size_t kLegacyRxResponseStride = 8194;
constexpr size_t kLegacySensorAxis = 8277;
constexpr size_t kLegacySlots = 256;
constexpr size_t kPointBytes = sizeof(CalResponseRecord_R);

// Removes a file we were writing, never whatever else may sit under its name.
void removeOwnFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::remove(path, ec);
}

template <typename T> T readLE(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

std::string fieldText(const uint8_t* p, size_t width) {
    const char* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, width));
}

void copyText(char* dst, size_t width, const uint8_t* src, size_t srcWidth) {
    std::memset(dst, 0, width);
    const std::string t = fieldText(src, srcWidth);
    std::memcpy(dst, t.data(), std::min(t.size(), width));
}

std::string normalisedTag(std::string tag) {
    if (tag.find("Timestamp") != std::string::npos)
        return "Timestamp(UTC)";
    return tag;
}

VtException damaged(const std::string& path, const std::string& location) {
    return VtException("The calibration file " + path + " is damaged or incomplete.", location,
                       VT_INVALID_DATA);
}

// Stored point from a legacy slot: three floats, reserved bytes zero.
CalResponseRecord_R legacyPoint(const uint8_t* slot) {
    CalResponseRecord_R p{};
    p.freq = readLE<float>(slot);
    p.real = readLE<float>(slot + 4);
    p.imag = readLE<float>(slot + 8);
    return p;
}

std::string modelCodeOf(ReceiverTypes type) {
    if (type >= RECEIVER_TYPE_COUNT)
        return {}; // an unknown receiver has no model code
    const ReceiverInfo_S& row = receiverArray[type];
    return std::string(row.modelCode, strnlen(row.modelCode, sizeof(row.modelCode)));
}
} // namespace

const UniversalCalReader::BoardDelay_S UniversalCalReader::boardDelays[6] = {
    {"KBX01", 7.5e-5f, 24000.0f},   {"KBX03", 1.252e-5f, 96000.0f},   {"KBX05", 7.5e-5f, 24000.0f},
    {"KBX06-B", 6.0e-6f, 96000.0f}, {"KBX06-C", 1.252e-5f, 96000.0f}, {"KBX06-D", 1.252e-5f, 96000.0f},
};

bool compareByFreq(const CalResponseRecord_R& a, const CalResponseRecord_R& b) {
    return a.freq > b.freq;
}

UniversalCalReader::UniversalCalReader() {
    resetHeader();
}

UniversalCalReader::UniversalCalReader(std::string p) : path(std::move(p)) {
    fixPathBasedOnOS(path);
    resetHeader();
    readData(true);
}

void UniversalCalReader::resetHeader() {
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

bool UniversalCalReader::readData(std::string p, bool force, bool compensate) {
    fixPathBasedOnOS(p);
    if (p == path && !force)
        return true;
    path = p;
    return readData(compensate);
}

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
    const bool legacyReceiver = v == 4 || n <= 255;
    const bool legacySensor = !legacyReceiver && (v == 1 || v == 3);
    if (!legacyReceiver && !legacySensor)
        return true;
    if (converting) {
        // The file just written is still not universal: stop rather than convert forever.
        std::cout << "Calibration warning: " << p << " could not be converted to the universal format"
                  << std::endl;
        return false;
    }
    converting = true;
    bool ok = false;
    try {
        ok = legacyReceiver ? convertReceiverToUniversalFromLegacy() : convertSensorToUniversalFromLegacy();
    } catch (...) {
        converting = false;
        throw;
    }
    converting = false;
    return ok;
}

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
    populateMetaListFromHeader();

    const uint16_t count = readLE<uint16_t>(header + 254);
    for (uint16_t b = 0; b < count; ++b) {
        CalAxisOrChannel rec;
        readExactly(&rec, sizeof(rec));
        const std::string tag = rec.getTag();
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
        }
    }
    in.close();
    responses = storedResponses;

    if (calibrationType == UNIVERSAL_CAL_RX || calibrationType == UNIVERSAL_CAL_HIGH_FREQ_RX) {
        for (auto& tagEntry : responses) {
            const std::string board = tagRecords.at(tagEntry.first).getBoardModel();
            float delay = 0.0f;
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
            const float tau = delay - fixedDelaySamples / rate;
            for (auto& resp : tagEntry.second) {
                if (compensate)
                    ReceiverCalibrationGenerator::CompensateForDelay(resp.second, static_cast<double>(tau));
                std::stable_sort(resp.second.begin(), resp.second.end(), compareByFreq);
            }
        }
        if (compensate)
            ReceiverCalibrationGenerator::appendSyntheticTails(responses, tagRecords);
    }
    return true;
}

std::string UniversalCalReader::headerText(const char* tag) const {
    const CalHeaderTag_S* t = findCalHeaderTag(tag);
    return fieldText(header + t->offset, static_cast<size_t>(t->width));
}

void UniversalCalReader::setHeaderText(const char* tag, const std::string& text) {
    const CalHeaderTag_S* t = findCalHeaderTag(tag);
    std::memset(header + t->offset, 0, static_cast<size_t>(t->width));
    std::memcpy(header + t->offset, text.data(), std::min(text.size(), static_cast<size_t>(t->width)));
}

void UniversalCalReader::populateMetaListFromHeader() {
    metaList.clear();
    metaList["CustomSensorCode"] = variant::fromText("");

    const std::string sensorName = headerText("SensorType");
    sensorType = 0;
    if (sensorName == "KCR-40") {
        sensorType = SENSOR_KCR40H; // the legacy name of that coil
    } else {
        for (const SensorInfo_S& row : sensorArray) {
            if (sensorName ==
                std::string(row.commercialName, strnlen(row.commercialName, sizeof(row.commercialName)))) {
                sensorType = row.id;
                break;
            }
        }
    }

    const uint8_t fileType = header[0];
    const uint8_t fileVersion = header[1];
    if (fileVersion >= 7 && sensorType == SENSOR_CUSTOM)
        metaList["CustomSensorCode"] = variant::fromText(headerText("CustomSensorCode"));

    uint32_t K = header[18];
    if (fileVersion <= 4) {
        // Early files store the receiver's front-panel id; its model code is rewritten too.
        K = findReceiverType(static_cast<int>(header[18]));
        setHeaderText("ReceiverModel", modelCodeOf(static_cast<ReceiverTypes>(K)));
    }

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
            v = variant::fromText(fieldText(p, static_cast<size_t>(t.width)));
        metaList[name] = v;
    }
}

void UniversalCalReader::updateHeaderFromMetaList() {
    // The rebuilt header carries a current receiver type in byte 18; an early version number
    // would make the next read take it for a front-panel id again.
    auto version = metaList.find("FileVersion");
    if (version != metaList.end() && version->second.type == variant::UINT8 && version->second.value.u8 <= 4)
        version->second.value.u8 = 7;

    for (const CalHeaderTag_S& t : calHeaderTags) {
        const std::string name = t.name;
        if (name == "CustomSensorCode")
            continue;
        const variant& v = metaList[name]; // an absent tag is added as 0
        uint8_t* p = header + t.offset;
        if (t.type == variant::TEXT) {
            std::memset(p, 0, static_cast<size_t>(t.width));
            const std::string text = v.text();
            std::memcpy(p, text.data(), std::min(text.size(), static_cast<size_t>(t.width)));
            continue;
        }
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
    metaList[tag] = variant();
    return variant();
}

bool UniversalCalReader::setValue(variant v, std::string tag, std::string p) {
    rePoint(p);
    metaList[normalisedTag(tag)] = v;
    updateHeaderFromMetaList();
    return WriteBinData(path);
}

bool UniversalCalReader::WriteBinData(std::string p) {
    const bool ok = save(p);
    populateMetaListFromHeader();
    return ok;
}

std::string UniversalCalReader::serialise() const {
    std::string out(reinterpret_cast<const char*>(header), sizeof(header));
    static const std::vector<CalResponseRecord_R> none;
    for (const auto& tagEntry : tagRecords) {
        const CalAxisOrChannel& rec = tagEntry.second;
        out.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        const auto pts = storedResponses.find(tagEntry.first);
        const auto hdrs = responseHeaders.find(tagEntry.first);
        for (int r = 0; r < rec.numResponses; ++r) {
            const std::vector<CalResponseRecord_R>* points = &none;
            if (pts != storedResponses.end() && pts->second.count(r))
                points = &pts->second.at(r);
            CalResponseHeader_R h{};
            if (hdrs != responseHeaders.end() && hdrs->second.count(r))
                h = hdrs->second.at(r);
            h.index = static_cast<uint8_t>(r);
            h.numPoints = static_cast<uint8_t>(points->size());
            out.append(reinterpret_cast<const char*>(&h), sizeof(h));
            if (!points->empty())
                out.append(reinterpret_cast<const char*>(points->data()), points->size() * kPointBytes);
        }
    }
    return out;
}

bool UniversalCalReader::save(std::string p) {
    fixPathBasedOnOS(p);
    for (const auto& t : storedResponses)
        for (const auto& r : t.second)
            if (r.second.size() > 255) {
                std::cout << "Calibration warning: response " << r.first << " of " << t.first
                          << " has more points than a calibration file can hold; nothing saved" << std::endl;
                return false;
            }
    const std::string data = serialise();

    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    if (!f.is_open()) {
        std::cout << "cannot open the file for writing" << std::endl;
        return false;
    }
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    f.flush();
    const bool written = static_cast<bool>(f);
    f.close();
    if (!written || f.fail()) {
        std::cout << "cannot write the file " << p << std::endl;
        return false;
    }
    return true;
}

std::string UniversalCalReader::getInstSerial() const {
    return headerText("InstSerial");
}

bool UniversalCalReader::setInstSerial(std::string serial, std::string p) {
    rePoint(p);
    setHeaderText("InstSerial", serial.substr(0, 10));
    return WriteBinData(path);
}

bool UniversalCalReader::setSensorSerial(int serial, std::string p) {
    rePoint(p);
    setHeaderText("SensorSerial", std::to_string(serial).substr(0, 10));
    return WriteBinData(path);
}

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
    const std::map<int, std::vector<CalResponseRecord_R>>* tagResponses = nullptr;
    if (isSensorCal(calibrationType)) {
        if (responses.empty())
            throw std::out_of_range("map::at");
        tagResponses = &responses.begin()->second;
    } else {
        tagResponses = &responses.at(tag);
    }
    return lutFromPoints(tagResponses->at(response));
}

CalibrationLUT UniversalCalReader::lutFromPoints(const std::vector<CalResponseRecord_R>& points) {
    CalibrationLUT lut;
    lut.records.reserve(points.size());
    for (const CalResponseRecord_R& p : points) {
        CALIBRATION_CALC r;
        r.freq = p.freq;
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
    const std::string temp = path + ".converting";
    const std::string backup = path + ".bak";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            out.flush();
            out.close();
        }
        if (!out) {
            removeOwnFile(temp);
            std::cout << "Calibration warning: cannot write the converted calibration " << temp << std::endl;
            return false;
        }
    }
    {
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
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        removeOwnFile(temp);
        std::cout << "Calibration warning: cannot replace " << path << " by its converted form" << std::endl;
        return false;
    }
    return true;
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

    const unsigned count = legacyHeader[204];
    std::map<std::string, std::vector<uint8_t>> kept;
    std::vector<uint8_t> record(kLegacyRxChannel);
    for (unsigned c = 0; c < count; ++c) {
        in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(kLegacyRxChannel));
        if (static_cast<size_t>(in.gcount()) != kLegacyRxChannel)
            throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));
        const std::string tag = fieldText(record.data() + 30, 8);
        if (kept.find(tag) == kept.end())
            kept[tag] = record;
    }
    in.close();

    for (const auto& k : kept) {
        if (k.second[65630] > kLegacyRxResponses) {
            std::cout << "Calibration warning: channel " << k.first << " of " << path
                      << " announces more responses than a legacy file holds; it is not converted"
                      << std::endl;
            return false;
        }
    }

    // Start from a new reader's header: a reader re-pointed from another file would otherwise
    // carry that file's version, altitude and reserved bytes into the converted one.
    resetHeader();
    header[0] = 6;
    std::memcpy(header + 4, legacyHeader.data() + 4, 4);
    setHeaderText("InstSerial", fieldText(legacyHeader.data() + 8, 10));
    const ReceiverTypes rx = findReceiverType(static_cast<int>(legacyHeader[18]));
    header[18] = static_cast<uint8_t>(rx);
    setHeaderText("TimingSerial", fieldText(legacyHeader.data() + 19, 10));
    setHeaderText("TimingHardwareVer", fieldText(legacyHeader.data() + 29, 10));
    setHeaderText("TimingPLDwareVer", fieldText(legacyHeader.data() + 39, 10));
    setHeaderText("TimingMicrowareVer", fieldText(legacyHeader.data() + 49, 10));
    setHeaderText("SensorSerial", "");
    setHeaderText("SensorType", "N/A");
    setHeaderText("SensorHardwareVer", "N/A");
    setHeaderText("SensorFirmwareVer", "N/A");
    header[109] = legacyHeader[59];
    header[110] = 0;
    std::memcpy(header + 111, legacyHeader.data() + 61, 4);
    std::memcpy(header + 115, legacyHeader.data() + 65, 4);
    setHeaderText("ReceiverModel", modelCodeOf(rx));
    // Count the blocks actually written: duplicate tags are dropped.
    const uint16_t blocks = static_cast<uint16_t>(kept.size());
    std::memcpy(header + 254, &blocks, sizeof(blocks));

    uint8_t k = 0;
    for (const auto& entry : kept) {
        const uint8_t* src = entry.second.data();
        CalAxisOrChannel rec{};
        copyText(rec.text0, sizeof(rec.text0), src, 10);
        copyText(rec.boardModel, sizeof(rec.boardModel), src + 10, 10);
        copyText(rec.text20, sizeof(rec.text20), src + 20, 10);
        std::memcpy(rec.tag, src + 30, 8);
        rec.index = k++;
        rec.numResponses = src[65630];
        tagRecords[entry.first] = rec;
        for (int r = 0; r < rec.numResponses; ++r) {
            const uint8_t* block = src + 79 + kLegacyRxResponseStride * static_cast<size_t>(r);
            CalResponseHeader_R h{};
            h.index = static_cast<uint8_t>(r);
            std::memcpy(h.label, src + 38, 8);
            h.numPoints = block[0];
            responseHeaders[entry.first][r] = h;
            std::vector<CalResponseRecord_R>& points = storedResponses[entry.first][r];
            for (size_t p = 0; p < h.numPoints; ++p)
                points.push_back(legacyPoint(block + 1 + kPointBytes * p));
        }
    }
    responses = storedResponses;

    if (!replaceLegacyFile()) {
        clearTagData();
        return false;
    }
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
    if (axes == 0 || axes > 3)
        return false;

    std::vector<std::vector<uint8_t>> records;
    for (uint16_t a = 0; a < axes; ++a) {
        std::vector<uint8_t> rec(kLegacySensorAxis);
        in.read(reinterpret_cast<char*>(rec.data()), static_cast<std::streamsize>(kLegacySensorAxis));
        if (static_cast<size_t>(in.gcount()) != kLegacySensorAxis)
            throw damaged(path, VT_LOCATION("calibration/UniversalCalReader"));
        const uint16_t points = readLE<uint16_t>(rec.data() + 83);
        if (points > 255) {
            // The universal point count is one byte: 256 would be stored as 0 and lose the axis.
            std::cout << "Calibration warning: axis " << fieldText(rec.data() + 30, 8) << " of " << path
                      << " has " << points
                      << " points, more than a calibration file can hold; it is not converted" << std::endl;
            return false;
        }
        records.push_back(std::move(rec));
    }
    in.close();

    clearTagData();
    resetHeader(); // as for receivers: nothing of a previously loaded file
    header[0] = 5;
    std::memcpy(header + 4, legacyHeader + 4, 4);
    setHeaderText("InstSerial", fieldText(legacyHeader + 8, 10));
    const ReceiverTypes rx = findReceiverType(static_cast<int>(legacyHeader[18]));
    header[18] = static_cast<uint8_t>(rx);
    static const char* texts[] = {"TimingSerial",       "TimingHardwareVer", "TimingPLDwareVer",
                                  "TimingMicrowareVer", "SensorSerial",      "SensorType",
                                  "SensorHardwareVer",  "SensorFirmwareVer"};
    for (const char* t : texts) {
        const CalHeaderTag_S* tag = findCalHeaderTag(t);
        setHeaderText(t, fieldText(legacyHeader + tag->offset, static_cast<size_t>(tag->width)));
    }
    header[109] = legacyHeader[109];
    header[110] = 0;
    std::memcpy(header + 111, legacyHeader + 111, 4);
    std::memcpy(header + 115, legacyHeader + 115, 4);
    setHeaderText("ReceiverModel", modelCodeOf(rx));

    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* src = records[i].data();
        const std::string tag = fieldText(src + 30, 8);
        if (tagRecords.count(tag))
            continue;
        CalAxisOrChannel rec{};
        copyText(rec.text0, sizeof(rec.text0), src, 10);
        copyText(rec.boardModel, sizeof(rec.boardModel), src + 10, 10);
        copyText(rec.text20, sizeof(rec.text20), src + 20, 10);
        std::memcpy(rec.tag, src + 30, 8);
        rec.index = static_cast<uint8_t>(i);
        rec.numResponses = 1;
        tagRecords[tag] = rec;

        CalResponseHeader_R h{};
        std::memcpy(h.label, src + 38, 8);
        h.numPoints = static_cast<uint8_t>(readLE<uint16_t>(src + 83));
        responseHeaders[tag][0] = h;
        std::vector<CalResponseRecord_R>& points = storedResponses[tag][0];
        for (size_t p = 0; p < h.numPoints; ++p)
            points.push_back(legacyPoint(src + 85 + kPointBytes * p));
    }
    const uint16_t blocks = static_cast<uint16_t>(tagRecords.size());
    std::memcpy(header + 254, &blocks, sizeof(blocks));
    responses = storedResponses;

    if (!replaceLegacyFile()) {
        clearTagData();
        return false;
    }
    return readData(true);
}
