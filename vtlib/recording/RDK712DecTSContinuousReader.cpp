/*
 * Reads a continuous decimated level as one stream of floats that runs across numbered files. The
 * constructor calls initHeader, which opens the file holding m_timeOffset. The first block read
 * seeks to the sample for that offset, and each block then reads m_readLengthSeconds seconds,
 * moving to the next file when one runs out, and advances m_timeOffset. setFirstTimeStampToRead
 * only changes m_timeOffset, and the stream is positioned from it only while m_notStarted is still
 * set.
 */
#include "vtlib/recording/RDK712DecTSContinuousReader.h"

#include "vtlib/base/VtException.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>

RDK712DecTSContinuousReader::RDK712DecTSContinuousReader(const std::string& prefix, unsigned timeOffset,
                                                         unsigned readLengthSeconds, bool inverted,
                                                         const std::string& extension)
    : RDK712DecTSReader(prefix, timeOffset, inverted, extension), m_readLengthSeconds(readLengthSeconds) {
    initHeader();
    if (m_timeOffset == 0)
        throw VtException(
            "Continuous decimated reader cannot start at second 0, filters need samples to initialize",
            VT_LOCATION("sharedtools/RDK712DecTSContinuousReader"), VT_INVALID_PARAMETER);
}

bool RDK712DecTSContinuousReader::setFileStreamPositionToSampleOffset() {
    // File 1 starts one second after the recording start. Samples count as 4 bytes
    // here whatever the header says.
    const int64_t rate = m_sampleRate;
    // With rate 150 and 100 seconds per file, offset 250 lies in file 3 at sample 50 * 150 = 7500,
    // byte 128 + 30000. In file 1, offset 5 gives 750 - 150 = 600, and offset 0 gives -150, so the
    // function returns false.
    const int64_t sampleInFile =
        int64_t(m_timeOffset % m_secondsPerFile) * rate - (m_fileSequence == 1 ? rate : 0);
    // Flags left over from earlier reads are cleared so the seek can succeed.
    m_stream.clear();
    m_stream.seekg(std::streamoff(128 + sampleInFile * 4), std::ios::beg);
    return sampleInFile >= 0 && m_stream.good();
}

void RDK712DecTSContinuousReader::setFirstTimeStampToRead(unsigned timestamp) {
    // A timestamp before the recording start is rejected with a message, and the offset stays
    // unchanged.
    if (timestamp < m_recStartTime) {
        std::cout << "Error!!! Trying to set invalid offset for continuous decimated file." << std::endl;
        return;
    }
    if (timestamp != m_recStartTime + m_timeOffset)
        std::cout << "Warning!!! Trying to set a different offset for continuous decimated file. Normally "
                     "not expected!"
                  << std::endl;
    m_timeOffset = timestamp - m_recStartTime;
}

std::vector<double> RDK712DecTSContinuousReader::readSamplesAt(unsigned timestamp) {
    if (timestamp == m_recStartTime)
        throw VtException(
            "Invalid timestamp passed to time series reader. The requested data may not exist, or the "
            "recording is corrupted.",
            VT_LOCATION("sharedtools/RDK712DecTSContinuousReader"), VT_INVALID_PARAMETER);
    m_timeOffset = timestamp - m_recStartTime;
    // The file is chosen from the offset without throwing; if it cannot be opened or positioned,
    // an empty vector is returned and m_notStarted keeps its value.
    if (openFileWithSequence(m_timeOffset / m_secondsPerFile + 1, false) &&
        setFileStreamPositionToSampleOffset()) {
        m_notStarted = false;
        return getNextBlockSamples();
    }
    return {};
}

std::vector<double> RDK712DecTSContinuousReader::getNextBlockSamples() {
    if (m_notStarted) {
        if (!setFileStreamPositionToSampleOffset())
            return {};
        m_notStarted = false;
    }
    // Grown file by file from what the files hold, never sized by rate x seconds alone.
    const uint64_t byteCount = uint64_t(m_sampleRate) * m_readLengthSeconds * 4;
    std::vector<char> raw;
    uint64_t got = 0;
    while (got < byteCount) {
        // Each read is limited to the bytes left in the current file, so a block that spans files
        // is put together in pieces.
        const uint64_t take = std::min(byteCount - got, bytesLeftInFile());
        try {
            raw.resize(size_t(got + take));
        } catch (const std::bad_alloc&) {
            throw VtException("Insuficient memory for data buffer",
                              VT_LOCATION("sharedtools/RDK712DecTSContinuousReader"), VT_RUNTIME_ERROR);
        }
        m_stream.read(raw.data() + got, std::streamsize(take));
        const uint64_t read = uint64_t(m_stream.gcount());
        got += read;
        // The file held fewer bytes than bytesLeftInFile reported, which counts as damaged data.
        if (read < take)
            throw VtException("Unexpected end of time series reading",
                              VT_LOCATION("sharedtools/RDK712DecTSContinuousReader"), VT_INVALID_DATA);
        if (got == byteCount)
            break;
        // A torn sample at the end of a file would shift every later one.
        got -= got % 4;
        // When there is no next file, the block ends early with the whole samples gathered so far.
        if (!openNext())
            break;
    }
    const size_t count = size_t(got / 4);
    std::vector<double> samples(count);
    // Samples are copied as floats in host byte order, and their sign is flipped when the channel
    // is inverted.
    const double sign = m_inverted ? -1.0 : 1.0;
    for (size_t i = 0; i < count; ++i) {
        float value;
        std::memcpy(&value, raw.data() + 4 * i, 4);
        samples[i] = sign * value;
    }
    // The offset moves by the full read length even when the block came back short.
    m_timeOffset += m_readLengthSeconds;
    return samples;
}
