#pragma once

#include "vtlib/calibration/CalFreqStep_S.h"
#include "vtlib/calibration/CalStepGroup_S.h"

#include <cstdint>
#include <vector>

// The calibration schedules built into K712 receivers: the sensor calibration sequence and
// the four groups of the receiver internal calibration. The times are those of the run
// itself, so the generator can cut each step out of a recorded calibration.
class Cal_tableK712 {
public:
    explicit Cal_tableK712(double sampleRate);

    void initSensorCalTable();
    void initReceiverInternalCalTable();
    // Receivers sampling at 96 kHz also analyse odd harmonics and use shorter low steps.
    // Meant to be called once on the schedule as the constructor builds it.
    void addFreqsFor96K();

    std::vector<CalFreqStep_S> sensorCalTable;
    int64_t sensorCursor = 0; // 2010 s when built: the length of the sensor run
    std::vector<CalStepGroup_S> internalCalTable;
    int64_t internalCursor = 0; // 314 s when built: the length of the internal run
    double sampleRate;

private:
    CalFreqStep_S makeStep(double frequency, int64_t duration, int64_t start, bool roundSamples) const;
};
