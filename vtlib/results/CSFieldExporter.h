#pragma once

#include "vtlib/dsp/Estimator.h"
#include "vtlib/recording/StackedTsReader.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Writes the controlled-source field of every stack of every channel of a CSAMT recording
// folder as semicolon-separated text: amplitude and phase at the transmitter frequency
// (uncalibrated, volts peak, or amperes for current channels) and the amplitude of the
// square wave with that fundamental.
class CSFieldExporter {
public:
    // Throws VtException when the folder does not exist or a channel file cannot be read.
    CSFieldExporter(const std::string& recordingFolder, const std::string& outputPath);
    ~CSFieldExporter();

    // Writes the whole file. Throws VtException when it cannot be written; lines written
    // before a read error stay in the file.
    void processFiles();
    // May be called from another thread while processFiles runs.
    void stopProcessing() { running = false; }

private:
    // Channel tags by channel index from the recording's metadata; empty when unreadable.
    std::unordered_map<uint8_t, std::string> parseRecmetaJSON() const;
    static std::string findRecFirstFile(const std::string& channelFolder);
    void setupFreq(float frequency, unsigned int stackLength);
    std::vector<std::complex<double>> calcFreq(const std::vector<Stack>& stacks);

    std::string recordingFolder;
    std::string outputPath;
    std::vector<uint32_t> channelIndices;
    std::vector<std::unique_ptr<StackedTsReader>> readers;
    uint32_t stackIndex = 0;
    double samplingRate = 0;
    std::atomic<bool> running{true};
    double currentFrequency = -1;
    unsigned int currentLength = 0;
    std::unique_ptr<Estimator> estimator;
    std::vector<std::string> channelTags; // per reader; "?" when the metadata has none
    std::string recordingId;
};
