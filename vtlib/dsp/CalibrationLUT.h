#pragma once

#include "vtlib/base/CalEntry_S.h"

#include <complex>
#include <vector>

// One point of a frequency response.
struct CALIBRATION_CALC {
    double freq = 0;                     // Hz
    std::complex<double> response = 0.0; // as the producer sets it; no table operation reads it
    double magnitude = 0;
    double phase = 0; // degrees
};

// A frequency response held as records sorted by ascending frequency: calibrations,
// simulated boards, filter responses and whole-channel system responses.
class CalibrationLUT {
public:
    CalibrationLUT() = default;
    CalibrationLUT(const CalEntry_S* entries, unsigned int count);

    // Inserts in frequency order (after equal frequencies), so a table is sorted after
    // every insertion.
    void addRecord(CALIBRATION_CALC record);
    static bool compareByFreq(const CALIBRATION_CALC& a, const CALIBRATION_CALC& b);

    // Record i; any invalid index prints a message and yields an all-zero record.
    CALIBRATION_CALC& operator[](int i);

    // fromLow: first index whose frequency is strictly above f (last index if none);
    // otherwise last index strictly below f (0 if none). -1 for an empty or unsorted table.
    int findClosestFreqIdx(double f, bool fromLow) const;

    // Response of source at the frequency of target[k], interpolated log-log in magnitude and
    // linearly in phase between source records hint-1 and hint (clamped), extrapolating beyond.
    static std::complex<double> getInterpolatedResponse(const CalibrationLUT& target, unsigned int k,
                                                        const CalibrationLUT& source, unsigned int hint);

    friend CalibrationLUT operator*(const CalibrationLUT& a, const CalibrationLUT& b);
    friend CalibrationLUT operator*=(CalibrationLUT& a, const CalibrationLUT& b);

    void toInverse();
    void invertPhase();
    void unwrapPhases(const double& reference);
    void shiftPhases(const double& degrees);
    void correctDigitalSampleDelay(const double& samples, const double& samplingRate);

    void print() const;

    std::vector<CALIBRATION_CALC> records;
    bool inverted = false;
    bool phaseInverted = false;
    double sampleDelay = 0; // seconds
    CALIBRATION_CALC emptyRecord;
    // Bit 2 asks the estimator to apply this table; set by the system response on the
    // tables it hands out, 0 in a new table and in every product.
    int sourceFlags = 0;
};
