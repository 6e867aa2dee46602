#pragma once

#include "vtlib/recording/VtChannelDataUnits.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Header of one stack in a stacked file, as stored (little-endian, 20 bytes).
#pragma pack(push, 1)
struct StackHeader_S {
    uint32_t numStacked; // stacks averaged into this record
    uint32_t reserved;   // stored, not interpreted
    float sampleRate;    // Hz
    uint32_t startTime;  // seconds since 1970
    float frequency;     // transmitter frequency, Hz
};
#pragma pack(pop)
static_assert(sizeof(StackHeader_S) == 20, "stack header must be 20 bytes");

// One stack as read: its header fields and its samples in the reader's units.
struct Stack {
    uint32_t numStacked = 0;
    float sampleRate = 0.0f;
    uint32_t startTime = 0;
    float frequency = 0.0f;
    std::vector<double> samples;
};

// Reads a stacked file (type 19): the 128-byte header, then per stack a 20-byte
// header, a 32-bit sample count and that many floats in volts at the channel input.
// The stacks are indexed once at construction; a read is one seek and one read.
class StackedTsReader {
public:
    StackedTsReader(std::string path, bool inverted, VtChannelDataUnits units);
    virtual ~StackedTsReader();

    unsigned getNumberOfStacks() const { return unsigned(m_stackHeaders.size()); }
    // All fields 0 for an index past the last stack.
    StackHeader_S getHeaderAt(unsigned index) const;
    tsHeaderV1_S getFileHeader() const { return m_fileHeader; }
    Stack readStackAt(unsigned index);

private:
    double m_scale = 1.0;
    std::ifstream m_stream;
    tsHeaderV1_S m_fileHeader{};
    std::vector<StackHeader_S> m_stackHeaders;
    std::vector<int64_t> m_samplePositions; // 64-bit: stacked files pass 2 GiB
    std::vector<uint32_t> m_sampleCounts;
    uint64_t m_fileSize = 0;
};
