/*
 * Maps each header tag name to its byte offset, width and type code in the 256-byte calibration
 * header. The lookup is linear, and the helpers read or write a tag's bytes as fixed-width,
 * NUL-padded text. calHeaderText and setCalHeaderText use the lookup result without checking it,
 * so they need a name that is in the table.
 */
#include "vtlib/calibration/CalHeaderTag_S.h"

#include <algorithm>
#include <cstring>

// The fields are contiguous from byte 0 through byte 142 (133 + 10 = 143), and the last entry
// fills bytes 254 and 255.
const CalHeaderTag_S calHeaderTags[CAL_HEADER_TAG_COUNT] = {
    {"FileType", 0, 1, 0},
    {"FileVersion", 1, 1, 0},
    {"HeaderLength", 2, 2, 1},
    {"Timestamp(UTC)", 4, 4, 2},
    {"InstSerial", 8, 10, 3},
    {"ReceiverType", 18, 1, 0},
    {"TimingSerial", 19, 10, 3},
    {"TimingHardwareVer", 29, 10, 3},
    {"TimingPLDwareVer", 39, 10, 3},
    {"TimingMicrowareVer", 49, 10, 3},
    {"SensorSerial", 59, 10, 3},
    {"SensorType", 69, 10, 3},
    {"SensorHardwareVer", 79, 10, 3},
    {"SensorFirmwareVer", 89, 10, 3},
    {"SensorConfigFingerprint", 99, 10, 3},
    {"CalibrationType", 109, 1, 0},
    {"UserRating", 110, 1, 0},
    {"Latitude", 111, 4, 5},
    {"Longitude", 115, 4, 5},
    {"Altitude", 119, 4, 5},
    {"CalStatus", 123, 1, 0},
    {"KVR4ECombFilter", 124, 1, 0},
    {"ReceiverModel", 125, 8, 3},
    {"CustomSensorCode", 133, 10, 3},
    {"NumberOfConfigChannelsOrAxes", 254, 2, 1},
};

// Compares names with strcmp in table order and returns the first match.
const CalHeaderTag_S* findCalHeaderTag(const char* name) {
    for (const CalHeaderTag_S& t : calHeaderTags)
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

// The field is zeroed before the copy, so a shorter text leaves NUL padding. A text of exactly
// width bytes has no NUL, and fixedFieldText reads it back as the whole field.
void setFixedFieldText(void* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

// For example, "InstSerial" reads bytes 8 to 17 and stops at the first zero byte.
std::string calHeaderText(const uint8_t* header, const char* tag) {
    const CalHeaderTag_S* t = findCalHeaderTag(tag);
    return fixedFieldText(header + t->offset, static_cast<size_t>(t->width));
}

void setCalHeaderText(uint8_t* header, const char* tag, const std::string& text) {
    const CalHeaderTag_S* t = findCalHeaderTag(tag);
    setFixedFieldText(header + t->offset, static_cast<size_t>(t->width), text);
}
