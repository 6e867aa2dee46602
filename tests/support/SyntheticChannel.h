#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/SyntheticTsHeader.h"

namespace orvtest {

// A physical value as a function of t, seconds from the recording start.
using Signal = std::function<double(double t)>;

// Units of reader output, numbered as the library numbers them (cast to the library's
// enum with static_cast).
enum class Units : int { AdcCounts = 0, AdcVolts = 1, InputVolts = 2, InputVoltsX10 = 3, InputVoltsX20 = 4 };

enum class ChannelKind { Electric, Magnetic, Current };

// Frames left out of the raw files: frames firstFrame .. firstFrame + count - 1 (counted
// from the recording start) are not written; later frames keep their own counters.
struct FrameGap {
    uint64_t firstFrame = 0;
    uint64_t count = 0;
};

// One record of a ".stacked" file. Samples are volts at the channel input.
struct StackRecord {
    uint32_t numberOfStacks = 1;
    uint32_t reserved = 0;
    float sampleRate = 0.f;
    uint32_t time = 0;
    float txFrequency = 0.f;
    std::vector<float> samples;
    // Sample count written before the samples when it must differ from samples.size()
    // (a damaged last record).
    std::optional<uint32_t> declaredCount;
};

// One channel of a synthetic recording: its board settings (which give the header
// fingerprint and the scale factor), its metadata entry and its content.
//
// Raw samples are computed as: value = signal(n / sampleRate) (or samples[n], or counts[n]
// written as they are), in signalUnits; count = round(value / (scaleFactor(signalUnits) * 256)),
// clamped to 24 bits. A raw reader asked for the same units returns quantised(value),
// negated when polInv is set. Decimated files store float(signal(t)) unscaled.
struct SyntheticChannel {
    SyntheticChannel(int index, std::string tag);

    // identity
    int index = 0;                            // channel folder digit, file-name channel number
    std::string tag;                          // "E1", "H3", "C1"
    ChannelKind kind = ChannelKind::Electric; // from the tag's first letter
    std::optional<uint8_t> headerChannel;     // header byte 24; default: index

    // channel board (header fingerprint and board name)
    std::string boardName = "KBX06-B";
    uint32_t firmware = 0x2a17;
    int gainCode = 0;                                          // byte 0 bits 2-3
    bool preamp = false;                                       // byte 0 bit 4
    bool attenuator = false;                                   // byte 4 bit 0
    bool lpfOn = false;                                        // byte 0 bit 7
    int lpfSelect = 0;                                         // byte 0 bits 0-1
    bool sensorRange5V = false;                                // byte 1 bit 0 (magnetic channels)
    bool differential = false;                                 // byte 1 bit 1
    bool supply7V = false;                                     // byte 1 bit 2
    bool coilCalibration = false;                              // byte 1 bit 4
    std::optional<bool> electricBit;                           // byte 1 bit 3; default: kind == Electric
    std::optional<bool> detectedElectricBit;                   // byte 1 bit 5; default: the same as bit 3
    uint16_t dcRaw = 32768;                                    // bytes 5-6
    std::optional<std::array<uint8_t, 8>> fingerprintOverride; // replaces everything above

    // metadata ("chconfig"/"chans" entry, layout polarity key, channel-map entry)
    std::string ty; // "ty"; default "E" for electric, "M" otherwise
    bool on = true;
    bool polInv = false;
    double length1 = 50.0, length2 = 50.0; // electric: metres from the centre
    double potP = 1200.0, potN = 1300.0;
    int sensorSerial = 0; // magnetic and current
    int sensorType = 0;
    std::string sensorTypeName;
    std::string boardSerial = "KB0042";
    std::string boardFirmware = "3.14";
    std::optional<std::string> expectedModel; // channel-map "model" (map version 2); default boardName
    nlohmann::json chansExtra = nlohmann::json::object(); // merged into the "chans" entry

    // content
    unsigned sampleRate = 24000; // raw rate, Hz
    Units signalUnits = Units::InputVolts;
    Signal signal;               // raw and decimated content; none: zeros
    std::vector<double> samples; // raw content by sample index, used when not empty
    std::vector<int32_t> counts; // raw 24-bit counts written as they are, when not empty
    std::vector<FrameGap> droppedFrames;
    uint32_t firstFrameCounter = 0;        // counter of frame 0 (mod 2^28)
    uint8_t counterHighBits = 0;           // the unused top 4 bits of every counter word
    std::vector<unsigned> skippedRawFiles; // raw sequences not written
    bool writeRaw = true;                  // per channel; the recording decides first
    bool writeDecimated = true;
    std::vector<StackRecord> stacks; // a ".stacked" file is written when not empty
    // Last look at every file header before it is written (extension, sequence).
    std::function<void(SyntheticTsHeader&, const std::string& extension, unsigned sequence)> editHeader;

    // derived from the board settings, as the library defines them
    std::array<uint8_t, 8> fingerprintBytes() const;
    bool electric() const;         // fingerprint byte 1 bit 3
    bool detectedElectric() const; // fingerprint byte 1 bit 5
    double gain() const;
    double attenuatorFactor() const;
    double preampGain() const;
    double sensorRange() const;
    double totalGain() const;         // by bit 3: the channel model's rule
    double detectedTotalGain() const; // by bit 5: the raw readers' rule
    // Multiplier from a stored 32-bit sample (24-bit count x 256) to the units.
    double scaleFactor(Units units) const;          // with totalGain()
    double rawReaderScaleFactor(Units units) const; // with detectedTotalGain()

    // raw content
    double physicalAt(uint64_t n) const; // value of raw sample n before quantisation
    int32_t toCount(double value) const; // value in signalUnits -> 24-bit count
    int32_t countAt(uint64_t n) const;   // the count written for raw sample n
    // As countAt, with countStep() worked out once by the caller (the file writer's loop).
    int32_t countAt(uint64_t n, double step) const;
    double countStep() const; // one 24-bit count in signalUnits
    // A count as a reader returns it in the units (not negated for polInv).
    double countValue(int32_t count, Units units) const;
    // value -> count -> back in signalUnits
    double quantised(double value) const;
    // Raw sample n as a reader returns it in the units, negated when polInv is set.
    double expectedRaw(uint64_t n, Units units) const;
    // Decimated sample at time t as stored (float), as a double; negated when polInv is set.
    double expectedDecimated(double t) const;
    double decimatedValue(double t) const; // float(signal(t)), not negated
};

// Stack records of one transmitter frequency: count records of samplesPerStack samples
// each, record k starting at firstTime + k * timeStep, sample i = signal(i / sampleRate).
std::vector<StackRecord> makeStacks(unsigned count, unsigned samplesPerStack, float sampleRate,
                                    float txFrequency, uint32_t firstTime, uint32_t timeStep,
                                    const Signal& signal, uint32_t numberOfStacks = 16);

} // namespace orvtest
