/*
 * Decodes the eight setting bytes of a time-series header, together with the board name, into
 * channel type, gains, sensor range, DC offset and low-pass corner. Each decoder first calls
 * checkInitialized, so a fingerprint built from a null byte pointer or from a text of the wrong
 * length gives its fixed fallback and a warning. Gains and corners depend on the board-name
 * prefix, and getTotalGain and getDC combine the other decoders.
 */
#include "vtlib/recording/VtChannelFingerPrint.h"

#include "vtlib/base/VtUtils.h"

#include <cstring>
#include <iostream>

namespace {

// Zeroes all nine bytes before copying at most eight characters, so the ninth stays NUL even for a
// long name; a null name gives an empty one.
void copyBoardName(char* dest, const char* name) {
    std::memset(dest, 0, 9);
    if (name)
        std::strncpy(dest, name, 8);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Value of the leading hexadecimal digits of a pair; 0 when there are none.
unsigned char parseHexPair(char hi, char lo) {
    // A bad high digit gives 0; a bad low digit keeps the high digit alone, so "7z" gives 7 rather
    // than 0x70.
    const int h = hexDigit(hi);
    if (h < 0)
        return 0;
    const int l = hexDigit(lo);
    return static_cast<unsigned char>(l < 0 ? h : h * 16 + l);
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

VtChannelFingerPrint::VtChannelFingerPrint() : m_bytes{}, m_boardName{}, m_initialized(false) {}

VtChannelFingerPrint::VtChannelFingerPrint(const unsigned char* bytes, const char* boardName)
    : m_bytes{}, m_boardName{}, m_initialized(false) {
    if (!bytes)
        return;
    std::memcpy(m_bytes, bytes, 8);
    copyBoardName(m_boardName, boardName);
    m_initialized = true;
}

VtChannelFingerPrint::VtChannelFingerPrint(const std::string& text, const char* boardName)
    : m_bytes{}, m_boardName{}, m_initialized(false) {
    if (text.size() != 8)
        return;
    // Only bytes 0 to 3 come from the text; bytes 4 to 7 stay zero, so such a fingerprint reports
    // attenuator 1.0 and a raw DC word of 0.
    for (int i = 0; i < 4; ++i)
        m_bytes[i] = parseHexPair(text[2 * i], text[2 * i + 1]);
    copyBoardName(m_boardName, boardName);
    m_initialized = true;
}

bool VtChannelFingerPrint::checkInitialized(const char* what) const {
    if (!m_initialized)
        std::cout << "Warning: VtChannelFingerPrint is not initialized! " << what << std::endl;
    return m_initialized;
}

bool VtChannelFingerPrint::usesFirstGainColumn() const {
    return startsWith(m_boardName, "KBX01") || startsWith(m_boardName, "KBX03") ||
           startsWith(m_boardName, "KBX05-A");
}

ChannelType VtChannelFingerPrint::getChannelType() const {
    if (!checkInitialized("ChannelType is always E!"))
        return CHANNEL_TYPE_ELECTRIC;
    return (m_bytes[1] & 0x08) ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
}

ChannelType VtChannelFingerPrint::getDetectedChannelType() const {
    if (!checkInitialized("DetectedChannelType is always E!"))
        return CHANNEL_TYPE_ELECTRIC;
    return (m_bytes[1] & 0x20) ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
}

double VtChannelFingerPrint::getSensorRange() const {
    if (!checkInitialized("SensorRange is zero!"))
        return 0.0;
    if (getChannelType() != CHANNEL_TYPE_MAGNETIC)
        return 10.0;
    return (m_bytes[1] & 0x01) ? 5.0 : 10.0;
}

double VtChannelFingerPrint::getGain() const {
    if (!checkInitialized("Gain is zero!"))
        return 0.0;
    static const double firstColumn[4] = {1, 4, 16, 32};
    static const double otherBoards[4] = {1, 4, 6, 8};
    // Bits 2 and 3 of byte 0 index the table: byte 0 of 0x08 gives code 2, so 16 on first-column
    // boards and 6 on the others.
    const int code = (m_bytes[0] >> 2) & 0x3;
    return usesFirstGainColumn() ? firstColumn[code] : otherBoards[code];
}

double VtChannelFingerPrint::getAttenuator() const {
    if (!checkInitialized("Attenuator is zero!"))
        return 0.0;
    // Bit 0 of byte 4 switches the attenuator in; clear means no attenuation.
    if (!(m_bytes[4] & 0x01))
        return 1.0;
    return usesFirstGainColumn() ? 0.1 : 0.10013402259237986;
}

double VtChannelFingerPrint::getPreampGain() const {
    if (!checkInitialized("Preamp is zero!"))
        return 0.0;
    // The module ranges below rely on the declared order of the RxChanModuleType values.
    if (getChannelType() == CHANNEL_TYPE_MAGNETIC || !(m_bytes[0] & 0x10))
        return 1.0;
    const int module = getChanModule();
    if (module >= RX_MODULE_KBX01 && module <= RX_MODULE_KBX03_HIGH)
        return 4.0;
    if (module >= RX_MODULE_KBX05_A && module <= RX_MODULE_KBX06_D)
        return 8.0;
    std::cout << "Warning: Unsupported ChannelModuleType, cannot determine preamp, returning 1.0"
              << std::endl;
    return 1.0;
}

double VtChannelFingerPrint::getTotalGain() const {
    if (!checkInitialized("TotalGain is zero!"))
        return 0.0;
    // Uses the detected type (bit 5 of byte 1), while getPreampGain uses the configured type (bit
    // 3), so the two can disagree. Example, electric channel on a first-column board with
    // attenuator on, preamp off and gain code 1: 0.1 × 1 × 4 = 0.4.
    if (getDetectedChannelType() == CHANNEL_TYPE_MAGNETIC)
        return getGain();
    return getAttenuator() * getPreampGain() * getGain();
}

RxChanModuleType VtChannelFingerPrint::getChanModule() const {
    return ::getChanModule(m_boardName);
}

bool VtChannelFingerPrint::getCoilCalibrationOn() const {
    if (!checkInitialized("CoilCalibration is always off!"))
        return false;
    return m_bytes[1] & 0x10;
}

bool VtChannelFingerPrint::getSensorDiffential() const {
    if (!checkInitialized("SensorDiffential is always false!"))
        return false;
    return m_bytes[1] & 0x02;
}

double VtChannelFingerPrint::getSensorPower() const {
    if (!checkInitialized("SensorPower is zero!"))
        return 0.0;
    return (m_bytes[1] & 0x04) ? 7.0 : 15.0;
}

double VtChannelFingerPrint::getDC() const {
    if (!checkInitialized("DC is zero!"))
        return 0.0;
    // Bytes 5 and 6 form a little-endian word: 0x34 and 0x12 give 0x1234.
    const uint16_t raw = static_cast<uint16_t>(m_bytes[5] | (m_bytes[6] << 8));
    return getChanDC(raw, getChannelType(), getSensorRange(), getPreampGain(), getAttenuator());
}

int VtChannelFingerPrint::getLPF() const {
    if (!checkInitialized("LPF is zero!"))
        return 0;
    // With bit 7 of byte 0 set, bits 0 and 1 pick the table entry; code 0 gives -1 even on a known
    // board. Clear means the board's fixed corner.
    const bool high = m_bytes[0] & 0x80;
    const int code = m_bytes[0] & 0x3;
    int corner = -1;
    if (startsWith(m_boardName, "KBX01") || startsWith(m_boardName, "KBX05")) {
        static const int table[4] = {-1, 1000, 100, 10};
        corner = high ? table[code] : 10000;
    } else if (startsWith(m_boardName, "KBX03")) {
        static const int table[4] = {-1, 10000, 1000, 10};
        corner = high ? table[code] : 17800;
    } else if (startsWith(m_boardName, "KBX06")) {
        static const int table[4] = {-1, 10000, 1000, 10};
        if (high) {
            corner = table[code];
        } else {
            // Index 6 is the letter in a name such as "KBX06-C", which gives 23000; any other
            // letter leaves -1.
            switch (m_boardName[6]) {
            case 'A':
            case 'B':
                corner = 17800;
                break;
            case 'C':
                corner = 23000;
                break;
            case 'D':
                corner = 11000;
                break;
            default:
                break;
            }
        }
    }
    // No board name at all (metadata without one) is no board to warn about.
    if (corner < 0 && m_boardName[0] != '\0')
        std::cout << "Warning! Unrecognized Board: " << m_boardName << std::endl;
    return corner;
}
