/*
 * Stores the channel map; progress and running are atomics, so other threads may poll progress and
 * call stop.
 */
#include "vtlib/calibration/CalibrationGenerator.h"

CalibrationGenerator::CalibrationGenerator(const std::map<std::string, std::string>& list)
    : channelList(list) {}

unsigned int CalibrationGenerator::getProgressSeconds() const {
    return progress.load();
}

void CalibrationGenerator::stop() {
    running.store(false);
}
