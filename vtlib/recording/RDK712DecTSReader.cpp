/*
 * Base reader for decimated time-series files named prefix + eight hex digits of the sequence +
 * extension. initHeader opens file 1 and takes the recording start, decimation scheme and level
 * from its header. It finds the data start, from the first subheader for segmented levels 0, 1 and
 * 3, or start + 1 for continuous levels 2 and 4. It then checks the header against LEVEL_RATES and
 * opens the file that holds m_timeOffset. openFileWithSequence and openNext manage the single
 * m_stream and m_header that the read methods work on; the static helpers read a file-1 header on
 * their own stream and leave the reader's state alone.
 */
#include "vtlib/recording/RDK712DecTSReader.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/decimationScheme.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The rate each level code stands for (0 24 kHz, 1 2400 Hz, 2 150 Hz, 3 96 kHz, 4 30 Hz);
// a header claiming another rate for its level is damaged and must not size a buffer.
constexpr double LEVEL_RATES[5] = {24000.0, 2400.0, 150.0, 96000.0, 30.0};

bool isSegmentedLevel(unsigned level) {
    return level == 0 || level == 1 || level == 3;
}

bool isContinuousLevel(unsigned level) {
    return level == 2 || level == 4;
}

// Opens a file and reads its header; false when it cannot be opened or is too short.
bool openWithHeader(std::ifstream& file, const std::string& name, tsHeaderV1_S& header) {
    // The header is zeroed first, so a short read leaves zeros after the bytes that did arrive;
    // the result is still false in that case.
    file.open(name, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;
    header = tsHeaderV1_S{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    return file.gcount() == std::streamsize(sizeof header);
}

} // namespace

RDK712DecTSReader::RDK712DecTSReader(const std::string& prefix, unsigned timeOffset, bool inverted,
                                     const std::string& extension)
    : m_prefix(prefix), m_timeOffset(timeOffset), m_inverted(inverted), m_extension(extension) {
    fixPathBasedOnOS(m_prefix);
}

RDK712DecTSReader::~RDK712DecTSReader() = default;

void RDK712DecTSReader::setReadLength_seconds(unsigned) {}

unsigned RDK712DecTSReader::getReadLength_seconds() {
    return 0;
}

// Sequence 26 formats as "0000001A", so prefix "rec" and extension ".TS" give "rec0000001A.TS".
std::string RDK712DecTSReader::getTsFileName(std::string prefix, unsigned sequence,
                                             const std::string& extension) {
    fixPathBasedOnOS(prefix);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X", sequence);
    return prefix + digits + extension;
}

std::string RDK712DecTSReader::getTsFileName(const std::string& prefix, unsigned sequence) {
    return getTsFileName(prefix, sequence, m_extension);
}

std::string RDK712DecTSReader::currentFileName() {
    return getTsFileName(m_prefix, m_fileSequence);
}

// m_fileSequence is set before opening, so after a failure currentFileName and openNext still
// refer to the sequence that was tried.
bool RDK712DecTSReader::openFileWithSequence(unsigned sequence, bool throwOnError) {
    m_fileSequence = sequence;
    const std::string name = currentFileName();
    if (m_stream.is_open())
        m_stream.close();
    m_stream.clear();
    m_stream.open(name, std::ios::in | std::ios::binary);
    if (!m_stream.is_open()) {
        if (throwOnError)
            throw VtException("Failed to open the time series file " + name,
                              VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);
        return false;
    }
    // A short header read closes the stream; m_header may then hold part of the new header.
    m_stream.read(reinterpret_cast<char*>(&m_header), sizeof m_header);
    if (m_stream.gcount() != std::streamsize(sizeof m_header)) {
        m_stream.close();
        if (throwOnError)
            throw VtException("Time series file contains invalid data",
                              VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);
        return false;
    }
    return true;
}

bool RDK712DecTSReader::openNext() {
    return openFileWithSequence(m_fileSequence + 1, false);
}

uint16_t RDK712DecTSReader::getDecimationPeriod() {
    // Version 1 headers keep the scheme in 16 bits; the period code sits in bits 0-3
    // either way.
    const uint32_t scheme = m_headerVersion <= 1 ? (m_decimationScheme & 0xFFFFu) : m_decimationScheme;
    return static_cast<uint16_t>(decimationPeriodOfCode(scheme & 0xFu));
}

// The first 4 raw bytes become startTime and the next 4 become numSamples, in host byte order; on
// a short read, sub is left untouched.
bool RDK712DecTSReader::tryReadSubheader(Subheader& sub) {
    unsigned char raw[SUBHEADER_BYTES];
    m_stream.read(reinterpret_cast<char*>(raw), SUBHEADER_BYTES);
    if (m_stream.gcount() != std::streamsize(SUBHEADER_BYTES))
        return false;
    std::memcpy(&sub.startTime, raw, 4);
    std::memcpy(&sub.numSamples, raw + 4, 4);
    return true;
}

bool RDK712DecTSReader::readSubheaderAcrossFiles(Subheader& sub, bool* openedNext) {
    if (openedNext)
        *openedNext = false;
    if (tryReadSubheader(sub))
        return true;
    // Moves file by file until one yields a subheader; when no next file opens, m_fileSequence has
    // already advanced to the missing sequence.
    while (openNext()) {
        if (openedNext)
            *openedNext = true;
        if (tryReadSubheader(sub))
            return true;
    }
    return false;
}

RDK712DecTSReader::Subheader RDK712DecTSReader::readSubheader() {
    Subheader sub;
    if (readSubheaderAcrossFiles(sub))
        return sub;
    return Subheader{};
}

// Seeks to the end and back to measure; clearing first lets a stream at EOF report its position,
// and a failed tellg (-1) gives 0.
uint64_t RDK712DecTSReader::bytesLeftInFile() {
    m_stream.clear();
    const std::streamoff here = m_stream.tellg();
    m_stream.seekg(0, std::ios::end);
    const std::streamoff end = m_stream.tellg();
    m_stream.seekg(here, std::ios::beg);
    if (here < 0 || end < here)
        return 0;
    return uint64_t(end - here);
}

// Counts 4-byte samples in files 1, 2 and so on until a file is missing or the limit is reached; a
// file no larger than the header adds 0, and the total is capped at limit.
uint64_t RDK712DecTSReader::samplesInFiles(uint64_t limit) const {
    uint64_t total = 0;
    for (unsigned sequence = 1; total < limit; ++sequence) {
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(getTsFileName(m_prefix, sequence, m_extension), ec);
        if (ec)
            break;
        total += bytes > sizeof(tsHeaderV1_S) ? (bytes - sizeof(tsHeaderV1_S)) / 4 : 0;
    }
    return std::min(total, limit);
}

void RDK712DecTSReader::initHeader() {
    if (!m_notStarted)
        throw VtException("Decimated reader init called after reading started",
                          VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_LOGIC_ERROR);
    // If file 1 is missing or its header is short, an exception is thrown.
    openFileWithSequence(1, true);
    m_recStartTime = m_header.startTime;
    m_decimationScheme = m_header.decimationScheme;
    const unsigned level = m_header.decimationLevel;
    if (level > 4)
        throw VtException("Invalid decimation level in time series header",
                          VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);

    // The first subheader may be in file 1 or, when file 1 ends after its header, in file 2; after
    // a find, the stream steps back so the subheader is read again later.
    if (isSegmentedLevel(level)) {
        Subheader sub;
        bool found = tryReadSubheader(sub);
        if (!found)
            found = openFileWithSequence(2, false) && tryReadSubheader(sub);
        m_dataStartTime = found ? sub.startTime : 0;
        if (found)
            m_stream.seekg(-std::streamoff(SUBHEADER_BYTES), std::ios::cur);
    } else {
        m_continuous = true;
        m_dataStartTime = m_recStartTime + 1;
    }
    if (m_dataStartTime == 0)
        std::cout << "Could not find a valid start time when reading a segmented time series" << std::endl;

    m_headerVersion = m_header.headerVersion;
    m_bytesPerSample = m_header.bytesPerSample;
    // For example, header start 1000 on a continuous level gives m_dataStartTime 1001 above; both
    // times then become 1001 and 1002.
    if (m_headerVersion < 3) {
        // These headers carry their times one second early.
        m_timeAdjustment = 1;
        m_dataStartTime += m_timeAdjustment;
        m_recStartTime += m_timeAdjustment;
    }
    populateNumOfSecPerSegment();
    // The period code is bits 0 to 3 of the full scheme, here without the 16-bit masking that
    // getDecimationPeriod applies to old headers.
    m_decimationPeriod = decimationPeriodOfCode(m_decimationScheme & 0xFu);
    // The rounded header rate must equal the level's entry exactly: level 2 needs 150, so a header
    // claiming 149.6 passes but one claiming 300 throws.
    const double rate = std::round(tsHeaderSampleRate(m_header));
    m_secondsPerFile = m_header.secondsPerFile;

    // A damaged header must not reach a division or size a buffer.
    const bool rateUsable = rate == LEVEL_RATES[level];
    // Segmented levels also need 4-byte samples and a nonzero decimation period; continuous levels
    // pass this test on level alone.
    const bool segmentUsable = m_continuous || (m_bytesPerSample == 4 && m_decimationPeriod > 0);
    if (!rateUsable || m_secondsPerFile == 0 || !segmentUsable)
        throw VtException("Time series file contains invalid data: " + currentFileName(),
                          VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);
    m_sampleRate = uint32_t(rate);

    // With offset 250 and 100 seconds per file, file 3 is opened; a missing file throws.
    openFileWithSequence(m_timeOffset / m_secondsPerFile + 1, true);
}

// The bit field is chosen by level and header age; level 3 divides its field by 10, so a field of
// 25 gives 2.5. Levels 2 and 4 leave m_segmentSeconds unchanged.
void RDK712DecTSReader::populateNumOfSecPerSegment() {
    const decimationScheme scheme(m_decimationScheme);
    const bool oldHeader = m_headerVersion <= 1;
    switch (m_header.decimationLevel) {
    case 0:
        m_segmentSeconds = oldHeader ? scheme.bits4to9() : scheme.bits10to15();
        break;
    case 1:
        m_segmentSeconds = oldHeader ? scheme.bits10to15() : scheme.bits16to21();
        break;
    case 3:
        m_segmentSeconds = scheme.bits4to9() / 10.0;
        break;
    case 2:
    case 4:
        break;
    default:
        throw VtException("Invalid decimation level in time series header populateNumOfSecPerSegment",
                          VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);
    }
}

// A missing or short file 1 gives 0; a continuous level gives header start + 1, without the
// one-second adjustment that initHeader applies to old headers.
unsigned RDK712DecTSReader::getStreamStartTime(std::string prefix, const std::string& extension) {
    std::ifstream file;
    tsHeaderV1_S header;
    if (!openWithHeader(file, getTsFileName(prefix, 1, extension), header))
        return 0;
    if (isContinuousLevel(header.decimationLevel))
        return header.startTime + 1;

    // When file 1 holds nothing after its header, the first subheader is read from file 2 after
    // skipping that file's header bytes.
    if (file.peek() == std::ifstream::traits_type::eof()) {
        file.close();
        file.clear();
        file.open(getTsFileName(prefix, 2, extension), std::ios::in | std::ios::binary);
        if (!file.is_open() || !file.seekg(sizeof header))
            return 0;
    }
    unsigned char raw[SUBHEADER_BYTES];
    file.read(reinterpret_cast<char*>(raw), SUBHEADER_BYTES);
    if (file.gcount() != std::streamsize(SUBHEADER_BYTES))
        return 0;
    // The level is checked only after a subheader was read, so an unknown level with no subheader
    // gives 0 instead of throwing.
    if (!isSegmentedLevel(header.decimationLevel))
        throw VtException("Invalid decimation level in time series header getStreamStartTime",
                          VT_LOCATION("sharedtools/RDK712DecTSReader"), VT_INVALID_DATA);
    uint32_t time;
    std::memcpy(&time, raw, 4);
    return time;
}

// A missing or short file 1 also gives false.
bool RDK712DecTSReader::isContinuousDecimated(std::string prefix, std::string extension) {
    std::ifstream file;
    tsHeaderV1_S header;
    return openWithHeader(file, getTsFileName(prefix, 1, extension), header) &&
           isContinuousLevel(header.decimationLevel);
}
