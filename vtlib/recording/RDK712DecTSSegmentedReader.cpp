/*
 * Reads a segmented decimation level one segment at a time. The constructor loads the header and
 * derives the samples per segment and the first segment timestamp to read. The first
 * getNextBlockSamples call opens the file holding that timestamp and walks its subheaders to it;
 * later calls read the following segment, crossing into the next file when one ends. readSamplesAt
 * repositions to a given segment start and reads that segment. Samples are read as 4-byte floats
 * and returned as doubles, negated when inverted.
 */
#include "vtlib/recording/RDK712DecTSSegmentedReader.h"

#include "vtlib/base/VtException.h"

#include <cstring>
#include <iostream>
#include <new>

RDK712DecTSSegmentedReader::RDK712DecTSSegmentedReader(std::string prefix, unsigned timeOffset, bool inverted,
                                                       std::string extension)
    : RDK712DecTSReader(prefix, timeOffset, inverted, extension) {
    initHeader();
}

void RDK712DecTSSegmentedReader::initHeader() {
    RDK712DecTSReader::initHeader();
    // Segments are found and stepped through by the period: a header without one (a
    // continuous level's, or period code 14 or 15) cannot be read segment by segment.
    if (m_decimationPeriod == 0)
        throw VtException("Time series file has no decimation period: " + currentFileName(),
                          VT_LOCATION("sharedtools/RDK712DecTSSegmentedReader"), VT_INVALID_DATA);
    // Truncates toward zero: 50 Hz over 4.0 s gives 200 samples.
    m_samplesPerSegment = uint32_t(m_sampleRate * m_segmentSeconds);
    if (m_dataStartTime == 0) {
        m_firstTimestampToRead = 0;
    } else if (m_dataStartTime < m_recStartTime) {
        std::cout << "Unexpected dataStartTime < recStartTime! firstReadTimestamp is set to recStartTime."
                  << std::endl;
        m_firstTimestampToRead = m_recStartTime;
    } else {
        // The first segment, dataStart + k * period, at or after the requested start.
        const uint64_t wanted = uint64_t(m_recStartTime) + m_timeOffset;
        uint64_t first = m_dataStartTime;
        if (wanted > first) {
            // Ceiling division rounds up to whole periods: record start 1000, offset 25, data
            // start 1003 and period 10 give wanted 1025, (22 + 9) / 10 = 3 periods, and first
            // 1033.
            const uint64_t periods = (wanted - first + m_decimationPeriod - 1) / m_decimationPeriod;
            first += periods * m_decimationPeriod;
        }
        m_firstTimestampToRead = uint32_t(first);
    }
}

void RDK712DecTSSegmentedReader::setFirstTimeStampToRead(unsigned timestamp) {
    // Timestamps before the recording start are refused; later ones are kept as given, without
    // rounding to a segment start, and the first read finds them only if one equals a segment
    // start.
    if (timestamp < m_recStartTime)
        throw VtException("Invalid timestamp requested for segmented time series file.",
                          VT_LOCATION("sharedtools/RDK712DecTSSegmentedReader"), VT_INVALID_PARAMETER);
    m_firstTimestampToRead = timestamp;
}

void RDK712DecTSSegmentedReader::calculateFileSequence(unsigned seconds) {
    // Files are numbered from 1 and each covers m_secondsPerFile seconds: 125 s with 60 s files
    // gives file 3.
    m_fileSequence = seconds / m_secondsPerFile + 1;
}

bool RDK712DecTSSegmentedReader::seekToNextClosestRecordFromTimeOffset() {
    const uint32_t sinceDataStart = m_firstTimestampToRead - m_dataStartTime;
    // The file is picked by seconds since the data start, then its subheaders are searched for the
    // exact timestamp.
    if (!openFileWithSequence(sinceDataStart / m_secondsPerFile + 1, false)) {
        std::cout << "Could not open the file " << currentFileName() << " to find closest record header."
                  << std::endl;
        return false;
    }
    return jumpAtTimestamp(m_firstTimestampToRead);
}

bool RDK712DecTSSegmentedReader::jumpAtTimestamp(unsigned timestamp) {
    while (true) {
        Subheader sub;
        bool openedNext = false;
        if (!readSubheaderAcrossFiles(sub, &openedNext)) {
            std::cout << "Could not find samples at timestamp : " << timestamp
                      << ". The filename searched was : " << currentFileName() << std::endl;
            return false;
        }
        // Subheader times get the header's time adjustment before comparing, and only an exact
        // segment start matches.
        if (uint64_t(sub.startTime) + m_timeAdjustment == timestamp) {
            // Stepping back over the subheader leaves the stream so the next read sees this
            // segment's subheader again.
            m_stream.seekg(-std::streamoff(SUBHEADER_BYTES), std::ios::cur);
            return true;
        }
        // A non-matching segment's body is skipped using its own sample count.
        m_stream.seekg(std::streamoff(uint64_t(sub.numSamples) * m_bytesPerSample), std::ios::cur);
        // Only the first segment of a following file (with segments) is looked at.
        if (openedNext)
            return false;
    }
}

std::vector<double> RDK712DecTSSegmentedReader::getNextBlockSamples() {
    // Only the first call seeks to the first timestamp; later calls continue where the previous
    // segment ended.
    if (m_notStarted) {
        if (!seekToNextClosestRecordFromTimeOffset())
            return {};
        m_notStarted = false;
    }
    Subheader sub;
    if (!readSubheaderAcrossFiles(sub))
        return {};

    const uint64_t byteCount = uint64_t(sub.numSamples) * m_bytesPerSample;
    // A damaged count must not size a buffer beyond what the file holds.
    if (byteCount > bytesLeftInFile()) {
        std::cout << "cannot read expbytes : " << byteCount << "  from file " << currentFileName()
                  << std::endl;
        return {};
    }
    std::vector<float> raw;
    try {
        // An allocation failure becomes a VtException instead of escaping as std::bad_alloc.
        raw.resize(sub.numSamples);
    } catch (const std::bad_alloc&) {
        throw VtException("Insuficient memory for data buffer",
                          VT_LOCATION("sharedtools/RDK712DecTSSegmentedReader"), VT_RUNTIME_ERROR);
    }
    m_stream.read(reinterpret_cast<char*>(raw.data()), std::streamsize(byteCount));
    // A short read returns nothing and drops the partial segment; the stream stays past what was
    // read.
    if (m_stream.gcount() != std::streamsize(byteCount)) {
        std::cout << "cannot read expbytes : " << byteCount << "  from file " << currentFileName()
                  << std::endl;
        return {};
    }
    std::vector<double> samples(raw.size());
    const double sign = m_inverted ? -1.0 : 1.0;
    for (size_t i = 0; i < raw.size(); ++i)
        samples[i] = sign * raw[i];
    // m_timeOffset advances by one period for each segment returned.
    m_timeOffset += m_decimationPeriod;
    return samples;
}

std::vector<double> RDK712DecTSSegmentedReader::readSamplesAt(unsigned timestamp) {
    // Done in 64 bits so a timestamp before the data start gives a negative value instead of
    // wrapping.
    const int64_t sinceDataStart = int64_t(timestamp) - int64_t(m_dataStartTime);
    if (sinceDataStart < 0)
        throw VtException("Invalid time series read time requested, before data start",
                          VT_LOCATION("sharedtools/RDK712DecTSSegmentedReader"), VT_INVALID_PARAMETER);
    m_timeOffset = uint32_t(sinceDataStart);
    const bool opened = openFileWithSequence(m_timeOffset / m_secondsPerFile + 1, false);
    // Cleared before the jump so getNextBlockSamples reads from the position found here instead of
    // seeking to the first timestamp; it is cleared even when the open or jump fails.
    m_notStarted = false;
    if (opened && jumpAtTimestamp(timestamp))
        return getNextBlockSamples();
    return {};
}
