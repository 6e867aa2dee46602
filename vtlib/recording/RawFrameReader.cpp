/*
 * Decodes a channel's raw files, each a 128-byte header followed by 64-byte frames whose bytes
 * 0..59 hold 20 three-byte samples and whose bytes 60..63 hold a frame counter. open selects a
 * file by sequence number, seekToFrame places the position at a frame, peekCounter looks at a
 * counter without consuming the frame, and fill decodes from there, moving on to file sequence + 1
 * whenever one runs out. The open file, its size and one reusable read buffer are the state these
 * calls share; samplesAvailable works from file sizes alone.
 */
#include "vtlib/recording/RawFrameReader.h"

#include "vtlib/recording/RDK712RawTSReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

// 16384 frames of 64 bytes is 1,048,576 bytes, which caps both one fread and the size of the
// buffer.
constexpr uint32_t BLOCK_FRAMES = 16384; // 1 MiB per read

// 0 when fstat fails or the size is not positive, so framesLeftInFile then reports nothing left.
uint64_t sizeOf(std::FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && info.st_size > 0 ? uint64_t(info.st_size) : 0;
}

// memcpy reads the word in host byte order without needing the frame to be aligned; the mask keeps
// the low 28 bits.
inline uint32_t frameCounter(const unsigned char* frame) {
    uint32_t word;
    std::memcpy(&word, frame + 60, 4);
    return word & RawFrameReader::COUNTER_MASK;
}

// Big-endian 24-bit two's complement placed in the top 24 bits of a 32-bit word, so
// the value is the sample times 256 with its sign intact.
inline void decodeSamples(const unsigned char* frame, double* out, uint32_t count, double scale) {
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = frame + 3 * i;
        // Example: bytes FF FF FE give 0xFFFFFE00, which as int32_t is -512; with a scale of 1/256
        // the sample is -2.
        const uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8);
        out[i] = static_cast<int32_t>(word) * scale;
    }
}

} // namespace

RawFrameReader::RawFrameReader(std::string prefix) : m_prefix(std::move(prefix)) {}

// close comes first, so a failed open leaves no file; m_sequence is set either way, so a later
// open(m_sequence + 1) counts from the requested file.
bool RawFrameReader::open(uint32_t sequence) {
    close();
    m_sequence = sequence;
    m_file.reset(std::fopen(fileName().c_str(), "rb"));
    m_fileBytes = m_file ? sizeOf(m_file.get()) : 0;
    return m_file != nullptr;
}

// A torn frame at the end rounds down: a 798-byte file read from offset 128 has 670 bytes left,
// which is 10 frames.
uint64_t RawFrameReader::framesLeftInFile() const {
    const off_t at = m_file ? ftello(m_file.get()) : -1;
    if (at < 0 || uint64_t(at) >= m_fileBytes)
        return 0;
    return (m_fileBytes - uint64_t(at)) / FRAME_BYTES;
}

void RawFrameReader::close() {
    m_file.reset();
}

std::string RawFrameReader::fileName() const {
    return RDK712RawTSReader::getTSFileName(m_prefix, m_sequence);
}

bool RawFrameReader::seekToFrame(uint64_t frameInFile) {
    if (!m_file)
        return false;
    const uint64_t position = HEADER_BYTES + frameInFile * FRAME_BYTES;
    return fseeko(m_file.get(), static_cast<off_t>(position), SEEK_SET) == 0;
}

bool RawFrameReader::peekCounter(uint32_t& counter) {
    unsigned char frame[FRAME_BYTES];
    if (!m_file || std::fread(frame, FRAME_BYTES, 1, m_file.get()) != 1)
        return false;
    counter = frameCounter(frame);
    // Stepping back makes the next fill start at the peeked frame.
    return fseeko(m_file.get(), -static_cast<off_t>(FRAME_BYTES), SEEK_CUR) == 0;
}

// The starting frame applies only to the open file; the loop stops at the first file whose size
// cannot be read and probes files only until limit is reached. Example: 50 frames read from frame
// 10 give 800 samples, a next file of 100 frames adds 2000, and a limit of 1000 returns 1000.
uint64_t RawFrameReader::samplesAvailable(uint64_t frameInFile, uint64_t limit) const {
    uint64_t total = 0;
    uint64_t skip = frameInFile;
    for (uint32_t sequence = m_sequence; total < limit; ++sequence) {
        std::error_code ec;
        const uintmax_t bytes =
            std::filesystem::file_size(RDK712RawTSReader::getTSFileName(m_prefix, sequence), ec);
        if (ec)
            break;
        const uint64_t frames = bytes > HEADER_BYTES ? (bytes - HEADER_BYTES) / FRAME_BYTES : 0;
        total += (frames > skip ? frames - skip : 0) * SAMPLES_PER_FRAME;
        skip = 0;
    }
    return std::min(total, limit);
}

uint64_t RawFrameReader::fill(double* out, uint64_t target, double scale, uint32_t& firstCounter,
                              uint32_t& lastCounter) {
    uint64_t done = 0;
    while (done < target && m_file) {
        uint64_t left = framesLeftInFile();
        if (left == 0) {
            // The size at open may be stale: a recording in progress grows its last file.
            m_fileBytes = sizeOf(m_file.get());
            left = framesLeftInFile();
        }
        if (left == 0) {
            // End of this file: carry on with the next one, if there is one.
            if (!open(m_sequence + 1) || !seekToFrame(0))
                close();
            continue;
        }
        // Ceiling division: 45 samples still wanted asks for (45 + 19) / 20 = 3 frames.
        const uint64_t framesWanted = (target - done + SAMPLES_PER_FRAME - 1) / SAMPLES_PER_FRAME;
        const size_t ask = size_t(std::min<uint64_t>({framesWanted, left, BLOCK_FRAMES}));
        // The buffer only grows, so once it has held a full block no further allocation happens.
        if (ask > m_bufferFrames) {
            m_buffer.reset(new unsigned char[ask * FRAME_BYTES]);
            m_bufferFrames = ask;
        }
        // fread counts whole frames only; a torn frame at the end of a file is dropped.
        const size_t got = std::fread(m_buffer.get(), FRAME_BYTES, ask, m_file.get());
        const unsigned char* frame = m_buffer.get();
        for (size_t f = 0; f < got; ++f, frame += FRAME_BYTES) {
            // The counters are written only when a frame is decoded; when nothing is read they
            // keep the caller's values.
            if (done == 0)
                firstCounter = frameCounter(frame);
            lastCounter = frameCounter(frame);
            const uint64_t remaining = target - done;
            if (remaining >= SAMPLES_PER_FRAME) {
                decodeSamples(frame, out + done, SAMPLES_PER_FRAME, scale);
                done += SAMPLES_PER_FRAME;
            } else {
                // The rest of this frame is dropped: the file is already past the whole frame, so
                // the next fill starts at the following frame.
                decodeSamples(frame, out + done, uint32_t(remaining), scale);
                done += remaining;
            }
        }
        if (got < ask && done < target) {
            // The file ended before its size said (cut while open): go on with the next one.
            if (!open(m_sequence + 1) || !seekToFrame(0))
                close();
        }
    }
    // Less than target means the files ran out, and in that case the reader has been closed.
    return done;
}
