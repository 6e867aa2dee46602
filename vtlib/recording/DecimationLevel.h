#pragma once

#include "vtlib/recording/decimationScheme.h"

#include <cstdint>
#include <string>
#include <vector>

// One decimation level of a recording.
struct DecimationLevel {
    std::string fileExtension;   // ".td_24k" and kin
    uint32_t segmentLength = 0;  // seconds per period (tenths for 96 kHz); the period for 150/30 Hz
    uint32_t samplingRate = 0;   // Hz
    bool continuous = false;     // the segment covers the whole period
    bool continuousOnly = false; // one of the always-continuous low-rate levels

    bool operator==(const DecimationLevel& other) const {
        return fileExtension == other.fileExtension && segmentLength == other.segmentLength &&
               samplingRate == other.samplingRate && continuous == other.continuous &&
               continuousOnly == other.continuousOnly;
    }
};

// The levels a scheme names, fastest first. A scheme whose period code has no period
// (14, 15) names no usable level and gives an empty list.
std::vector<DecimationLevel> getDecimationLevelsInfo(decimationScheme& scheme);

// Highest usable frequency in Hz: half the sample rate of raw data, else the Nyquist
// frequency of the fastest level whose bits are set (read in the new form).
double getDigitalRange(bool decimated, double sampleRate, decimationScheme scheme);
