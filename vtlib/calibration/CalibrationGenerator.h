#pragma once

#include "vtlib/calibration/CalAxisOrChannel.h"
#include "vtlib/recording/VtChannel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Base of the generators that turn a calibration recording into a calibration file.
// stop() and getProgressSeconds() may be called from another thread.
class CalibrationGenerator {
public:
    explicit CalibrationGenerator(const std::map<std::string, std::string>& channels);
    virtual ~CalibrationGenerator() = default;

    virtual void setup(bool is96k) = 0;
    // Analyses the recording and writes the file into folder; tag -> responses written.
    virtual std::map<std::string, unsigned int> process(std::string folder, bool force) = 0;
    virtual unsigned int getProgressSeconds() const;
    virtual void stop();

protected:
    std::map<std::string, std::string> channelList; // tag -> channel folder
    std::atomic<bool> running{true};
    std::atomic<uint32_t> progress{0}; // seconds analysed, summed over the channels
    // The calibration signal's amplitude relation: a fundamental of amplitude 2/pi per unit.
    const double signalFactor = 0.6366197723675814;
    std::map<std::string, std::unique_ptr<VtChannel>> channels;
    std::map<std::string, std::string> rawPrefixes;
    std::map<std::string, CalAxisOrChannel> channelRecords;
};
