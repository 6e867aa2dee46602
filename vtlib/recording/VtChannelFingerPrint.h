#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/RxChanModuleType.h"

#include <string>

// The 8 bytes of a time-series header that record how the channel board was set when
// the file was written, with the board's name. A plain value; decoders of a
// fingerprint that was never initialised warn on stdout and give a neutral value.
class VtChannelFingerPrint {
public:
    VtChannelFingerPrint();
    // Copies 8 bytes and the first 8 characters of the name; a null byte pointer
    // leaves the fingerprint uninitialised.
    VtChannelFingerPrint(const unsigned char* bytes, const char* boardName);
    // Exactly 8 hexadecimal characters give bytes 0 to 3; any other length leaves the
    // fingerprint uninitialised.
    VtChannelFingerPrint(const std::string& text, const char* boardName);

    ChannelType getChannelType() const;
    ChannelType getDetectedChannelType() const;
    double getSensorRange() const;
    double getGain() const;
    double getAttenuator() const;
    double getPreampGain() const;
    double getTotalGain() const;
    RxChanModuleType getChanModule() const;
    bool getCoilCalibrationOn() const;
    bool getSensorDiffential() const;
    double getSensorPower() const;
    double getDC() const;
    int getLPF() const;

    bool isInitialized() const { return m_initialized; }
    const unsigned char* bytes() const { return m_bytes; }
    std::string boardName() const { return m_boardName; }

private:
    bool checkInitialized(const char* what) const;
    bool usesFirstGainColumn() const;

    unsigned char m_bytes[8];
    char m_boardName[9];
    bool m_initialized;
};
