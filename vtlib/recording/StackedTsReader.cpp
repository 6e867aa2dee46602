/*
 * Opens a stacked file, checks its file header, then walks the stacks once, recording each 20-byte
 * header, the offset of its samples and its count while seeking past the samples. readStackAt
 * later seeks straight to one stack and scales its floats by the factor chosen in the constructor,
 * negated for inverted polarity. The stream is shared between calls, so its error flags are
 * cleared before each read.
 */
#include "vtlib/recording/StackedTsReader.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/ScaleFactors.h"

#include <cstring>
#include <new>

StackedTsReader::StackedTsReader(std::string path, bool inverted, VtChannelDataUnits units) {
    // Stored floats are in input volts, and the ADC units below INPUT_VOLTS cannot be reached from
    // them.
    if (units < INPUT_VOLTS)
        throw VtException("Unsupported unit type for StackedTsReader " + path,
                          VT_LOCATION("sharedtools/StackedTsReader"), VT_INVALID_INPUT);
    m_scale = inverted ? -getScaleFactorFromInstrVolt(units) : getScaleFactorFromInstrVolt(units);

    fixPathBasedOnOS(path);
    m_stream.open(path, std::ios::in | std::ios::binary);
    if (!m_stream.is_open())
        throw VtException("Failed to open the time series file " + path,
                          VT_LOCATION("sharedtools/StackedTsReader"), VT_INVALID_DATA);
    m_stream.read(reinterpret_cast<char*>(&m_fileHeader), sizeof m_fileHeader);
    if (m_stream.gcount() != std::streamsize(sizeof m_fileHeader) || m_fileHeader.fileType != 19)
        throw VtException("Requested file: " + path + " is not stacked time series.",
                          VT_LOCATION("sharedtools/StackedTsReader"), VT_INVALID_DATA_FILE);

    m_stream.seekg(0, std::ios::end);
    // The size is taken once and bounds each stack's count in readStackAt.
    m_fileSize = uint64_t(std::streamoff(m_stream.tellg()));
    m_stream.seekg(sizeof m_fileHeader, std::ios::beg);

    // Headers and counts only; the samples are skipped.
    while (m_stream.good()) {
        StackHeader_S header;
        uint32_t count = 0;
        if (!m_stream.read(reinterpret_cast<char*>(&header), sizeof header))
            break;
        if (!m_stream.read(reinterpret_cast<char*>(&count), sizeof count))
            break;
        // The offset just after the count is the first sample byte.
        const std::streamoff position = m_stream.tellg();
        if (!m_stream.seekg(std::streamoff(uint64_t(count) * 4), std::ios::cur))
            break;
        m_stackHeaders.push_back(header);
        m_samplePositions.push_back(int64_t(position));
        m_sampleCounts.push_back(count);
    }
    // The scan ends at end-of-file, so the flags are cleared here or every later read would fail.
    m_stream.clear();
}

StackedTsReader::~StackedTsReader() = default;

StackHeader_S StackedTsReader::getHeaderAt(unsigned index) const {
    if (index >= m_stackHeaders.size())
        return StackHeader_S{};
    return m_stackHeaders[index];
}

Stack StackedTsReader::readStackAt(unsigned index) {
    if (index >= m_stackHeaders.size())
        throw VtException("Invalid stack index requested for reading: " + std::to_string(index),
                          VT_LOCATION("sharedtools/StackedTsReader"), VT_INVALID_ARGUMENT);
    const StackHeader_S& header = m_stackHeaders[index];
    Stack stack;
    stack.numStacked = header.numStacked;
    stack.sampleRate = header.sampleRate;
    stack.startTime = header.startTime;
    stack.frequency = header.frequency;

    const uint64_t position = uint64_t(m_samplePositions[index]);
    const uint64_t byteCount = uint64_t(m_sampleCounts[index]) * 4;
    // A count beyond the end of the file (a torn last stack) reads as no samples,
    // without sizing a buffer from it.
    if (position > m_fileSize || byteCount > m_fileSize - position)
        return stack;

    m_stream.clear();
    m_stream.seekg(std::streamoff(position), std::ios::beg);
    std::vector<float> raw;
    try {
        // An allocation failure is turned into a VtException.
        raw.resize(m_sampleCounts[index]);
    } catch (const std::bad_alloc&) {
        throw VtException("Insuficient memory for data buffer", VT_LOCATION("sharedtools/StackedTsReader"),
                          VT_RUNTIME_ERROR);
    }
    // A short read yields the header fields with no samples, and the flags are cleared for the
    // next call.
    if (!m_stream.read(reinterpret_cast<char*>(raw.data()), std::streamsize(byteCount))) {
        m_stream.clear();
        return stack;
    }
    stack.samples.resize(raw.size());
    // Example: 0.5 stored, read in INPUT_VOLTS_X10 with inverted polarity, gives 0.5 * -10 = -5.
    for (size_t i = 0; i < raw.size(); ++i)
        stack.samples[i] = raw[i] * m_scale;
    return stack;
}
