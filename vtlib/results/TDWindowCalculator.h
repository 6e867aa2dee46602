#pragma once

#include "vtlib/results/TDWindowTimeRef.h"

#include <vector>

// Gate windows over one half period of a bipolar TDEM waveform: an on-time window, a
// transition window, logarithmically spaced gates in the off-time and a tail window.
// The waveform's first sample lies an eighth of a period before the switch-off.
// Window w runs from edge w - 1 to edge w; window 0 has no width.
class TDWindowCalculator {
public:
    void init(unsigned short gateCount, double frequency, double samplingRate, double systemDelay,
              double rampTime, double stackTimeDelay, double manualGateDelay, TDWindowTimeRef timeRef);

    // Rescales the gate count from its 10-per-decade base; returns the value in force
    // (1 ... 40), or 0 before init.
    unsigned int setWindowsPerDecade(unsigned int windowsPerDecade);

    void setRampTime(double rampTime);
    void setStackTimeDelay(double stackTimeDelay);
    void setManualGateDelay(double manualGateDelay);
    void setTimeRefID(TDWindowTimeRef timeRef);

    // The ramp as init would store it: not negative, at most 5 % of a quarter period.
    double getCappedRampTime(double rampTime) const;
    // That cap for a frequency, in microseconds.
    static double getMaxCappedRampTime(double frequency);

    void calcTDWindowTimes();

    // One average per window; empty when the wave is shorter than a half period.
    // The second half period is added with inverted sign. Throws VtException before init.
    std::vector<double> GetWindowAveragesFromWave(const std::vector<double>& wave) const;

    bool initialised = false;
    unsigned short baseGateCount = 0;
    unsigned short gateCount = 0;
    unsigned short edgeCount = 0;
    std::vector<double> windowEdges;   // s from the first sample of a stack
    std::vector<double> windowCentres; // s from the switch-off
    double frequency = 0;
    double samplingRate = 0;
    double systemDelay = 0;
    double rampTime = 0;
    double stackTimeDelay = 0;
    double manualGateDelay = 0;
    TDWindowTimeRef timeRef = FromRampStart;
    double timeOffset = 0;
    unsigned int windowsPerDecade = 10;
    double onTimeStart = 0.0;
    double onTimeEnd = 0.125;
    double offTimeStart = 0.125;
    double offTimeEnd = 0.375;
};
