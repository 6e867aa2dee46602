#pragma once

#include "vtlib/recording/RawFrameReader.h"
#include "vtlib/recording/VtChannelDataUnits.h"

#include <cstdint>
#include <string>
#include <vector>

// Delivers consecutive blocks of a channel's raw files and keeps them lined up with
// the receiver's frame counter: when frames are missing, later blocks are read that
// many frames earlier so each block starts at the second it stands for.
class RDK712RawTSSteamer {
public:
    // Throws VtException (invalid data) when file 1 is missing or its header unusable.
    RDK712RawTSSteamer(std::string prefix, unsigned startSecond, unsigned blockSeconds, bool inverted,
                       VtChannelDataUnits units);

    // The next block of blockSeconds * rate samples; adjustment receives how many frames
    // the block's counters ran ahead of the frames read.
    std::vector<double> readTSSamples(unsigned* adjustment);
    std::vector<double> readTSSamples();
    // The same into the caller's vector, which keeps its storage from block to block: no
    // allocation and no zeroing once it has held one block. Empty when nothing was read.
    void readTSSamples(std::vector<double>& samples, unsigned* adjustment);

    double getSampleRate() const { return m_sampleRate; }
    int64_t getFrameShift() const { return m_frameShift; }
    bool wasAdjusted() const { return m_adjusted; }

private:
    std::string m_prefix;
    int64_t m_frameShift = 0;
    bool m_adjusted = false;
    bool m_firstRead = true;
    uint32_t m_framesPerSecond = 0;
    uint32_t m_framesPerFile = 0;
    uint32_t m_nextSecond = 0;
    uint32_t m_blockSeconds = 0;
    double m_sampleRate = 0.0;
    double m_scale = 0.0;
    uint32_t m_samplesPerBlock = 0;
    // Kept from block to block, so its read buffer is made once.
    RawFrameReader m_reader{std::string()};
};
