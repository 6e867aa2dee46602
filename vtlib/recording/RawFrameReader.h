#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Walks the 64-byte frames of one channel's raw files (file after file) and decodes
// their samples. Shared by the stretch reader and the block streamer; reads in large
// blocks so the decode loop, not the file calls, sets the pace.
class RawFrameReader {
public:
    static constexpr uint32_t FRAME_BYTES = 64;
    static constexpr uint32_t SAMPLES_PER_FRAME = 20;
    static constexpr uint32_t HEADER_BYTES = 128;
    static constexpr uint32_t COUNTER_MASK = 0x0FFFFFFF;
    static constexpr uint32_t SECONDS_PER_FILE = 60;

    explicit RawFrameReader(std::string prefix);

    // Opens file `sequence` of the channel; false when it cannot be opened.
    bool open(uint32_t sequence);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    std::string fileName() const;
    uint32_t sequence() const { return m_sequence; }

    // Positions the open file at a frame of that file.
    bool seekToFrame(uint64_t frameInFile);
    // Reads the counter of the frame at the current position and steps back to it.
    bool peekCounter(uint32_t& counter);

    // Samples the open file and the files after it hold from frameInFile on, at most limit
    // (file sizes only; nothing is read).
    uint64_t samplesAvailable(uint64_t frameInFile, uint64_t limit) const;

    // Decodes samples into out[0..target) from the current position, moving on to the
    // next file at the end of each one, until the target is reached or a file is
    // missing. Returns the count decoded; counters of the first and last frame used.
    uint64_t fill(double* out, uint64_t target, double scale, uint32_t& firstCounter, uint32_t& lastCounter);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    std::string m_prefix;
    uint32_t m_sequence = 0;
    // Frames the open file holds after the current position, from its size at open.
    uint64_t framesLeftInFile() const;

    std::unique_ptr<std::FILE, Closer> m_file;
    uint64_t m_fileBytes = 0;
    // One read buffer for the reader's life: grown to what a read asks and the file holds,
    // at most a block, and never cleared (fread fills what is decoded).
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_bufferFrames = 0;
};
