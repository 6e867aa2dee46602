/*
 * Streams a raw channel as consecutive blocks of a fixed number of seconds, one block per call.
 * The constructor checks the first file's header and fixes the scale, frames per second, frames
 * per file and block size. Each read opens the file holding the next second, fills one block and
 * advances by the block length. Frame counters are compared with the frames read, and a frame
 * shift kept across calls moves later blocks to make up for frames missing from the files.
 */
#include "vtlib/recording/RDK712RawTSSteamer.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RawFrameReader.h"

#include <iostream>

RDK712RawTSSteamer::RDK712RawTSSteamer(std::string prefix, unsigned startSecond, unsigned blockSeconds,
                                       bool inverted, VtChannelDataUnits units)
    : m_prefix(std::move(prefix)), m_nextSecond(startSecond), m_blockSeconds(blockSeconds) {
    fixPathBasedOnOS(m_prefix);
    tsHeaderV1_S header;
    if (!RDK712RawTSReader::readFirstHeader(m_prefix, header))
        throw VtException("Failed to open the first time series file",
                          VT_LOCATION("sharedtools/RDK712RawTSSteamer"), VT_INVALID_DATA);
    if (!RDK712RawTSReader::hasUsableSampleRate(header))
        throw VtException("Invalid time series header in file " +
                              RDK712RawTSReader::getTSFileName(m_prefix, 1),
                          VT_LOCATION("sharedtools/RDK712RawTSSteamer"), VT_INVALID_DATA);

    m_sampleRate = RDK712RawTSReader::getSamplingRate(header);
    const double scale = RDK712RawTSReader::scaleFromHeader(header, units);
    m_scale = inverted ? -scale : scale;
    // The rate is truncated to whole samples a second and frames per second use integer division,
    // so any fractional part or remainder of a frame is dropped.
    const uint32_t wholeRate = uint32_t(m_sampleRate);
    m_framesPerSecond = wholeRate / RawFrameReader::SAMPLES_PER_FRAME;
    m_framesPerFile = m_framesPerSecond * RawFrameReader::SECONDS_PER_FILE;
    m_samplesPerBlock = blockSeconds * wholeRate;
    // The reader is built once and reopened for each block.
    m_reader = RawFrameReader(m_prefix);
}

std::vector<double> RDK712RawTSSteamer::readTSSamples() {
    // A non-null pointer is passed so the frame-shift tracking still runs; only the count is
    // dropped.
    unsigned discarded = 0;
    return readTSSamples(&discarded);
}

std::vector<double> RDK712RawTSSteamer::readTSSamples(unsigned* adjustment) {
    std::vector<double> samples;
    readTSSamples(samples, adjustment);
    return samples;
}

void RDK712RawTSSteamer::readTSSamples(std::vector<double>& samples, unsigned* adjustment) {
    int64_t frame = int64_t(m_framesPerSecond) * m_nextSecond + m_frameShift;
    // A backward shift larger than the start position is clamped to frame 0.
    if (frame < 0) {
        std::cout << "WARNING! Requested to slide frames behind recording start, processing might no work"
                  << std::endl;
        frame = 0;
    }
    RawFrameReader& reader = m_reader;
    if (!reader.open(uint32_t(frame / m_framesPerFile + 1))) {
        std::cout << "Cannot open file " << reader.fileName() << ". No values returned." << std::endl;
        samples.clear();
        return;
    }
    const uint64_t frameInFile = uint64_t(frame % m_framesPerFile);
    reader.seekToFrame(frameInFile);
    // Only the first read checks the starting counter; the flag is cleared first so the retry
    // below does not check again.
    if (m_firstRead) {
        m_firstRead = false;
        uint32_t counter = 0;
        if (adjustment && reader.peekCounter(counter)) {
            // A counter ahead of the frame index means that many frames are absent before here:
            // counter 1203 at frame 1200 gives 3, and the read restarts 3 frames earlier. This
            // runs only with a non-null adjustment.
            const uint32_t ahead = (counter - uint32_t(frame)) & RawFrameReader::COUNTER_MASK;
            if (ahead > 0) {
                // Frames are missing before this point: start that many frames earlier.
                std::cout << " Missing frames at start of time segment selected" << std::endl;
                reader.close();
                m_frameShift = -int64_t(ahead);
                readTSSamples(samples, adjustment);
                return;
            }
        }
    }

    // Same size as the last block in the usual case: nothing is zeroed or allocated.
    samples.resize(m_samplesPerBlock);
    uint32_t firstCounter = 0, lastCounter = 0;
    const uint64_t got = reader.fill(samples.data(), m_samplesPerBlock, m_scale, firstCounter, lastCounter);
    // Trims to what was filled, which is short at the end of the data.
    samples.resize(got);

    if (adjustment && !samples.empty()) {
        // Masked difference, so a counter rollover still gives the span: first 100 and last 224
        // give 125 frames.
        const uint32_t span = ((lastCounter - firstCounter) & RawFrameReader::COUNTER_MASK) + 1;
        const uint32_t framesRead = uint32_t(samples.size() / RawFrameReader::SAMPLES_PER_FRAME);
        if (span == framesRead) {
            *adjustment = 0;
            m_adjusted = false;
        } else {
            // The current block keeps its samples; the shift moves the next one.
            *adjustment = span - framesRead;
            m_adjusted = true;
            // The shift accumulates: 125 counted frames with 120 read moves the next block 5 more
            // frames back.
            m_frameShift -= int64_t(span) - int64_t(framesRead);
            std::cout << "Frames adjusted by: " << m_frameShift << std::endl;
        }
    }
    reader.close();
    // A failed open returns earlier without this step, so the next call retries the same second; a
    // short or empty fill still advances.
    m_nextSecond += m_blockSeconds;
}
