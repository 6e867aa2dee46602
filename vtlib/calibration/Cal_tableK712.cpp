/*
 * Builds both K712 schedules when constructed: a flat sensor table from fixed frequency and
 * duration pairs, and four internal groups, each tied to a pair of fingerprint texts. makeStep
 * reads the object's sampleRate, which the member initializer sets before the init methods run.
 * Each step starts at a running cursor, which advances by the step's duration plus one second, or
 * by the group's gapAfter after a group's last step. The cursor's final value is kept as the run
 * length. addFreqsFor96K then edits the built internal groups in place.
 */
#include "vtlib/calibration/Cal_tableK712.h"

#include <cmath>

namespace {
struct StepDef {
    double frequency;
    int64_t duration;
};

// The durations add up to 1976 s; with the 34 one-second gaps the sensor cursor ends at 2010.
const StepDef sensorSteps[34] = {
    {10240, 4},  {9600, 4},  {9216, 4},   {8192, 4},   {7680, 4},    {6400, 4},   {6144, 4},
    {5120, 5},   {4096, 4},  {3200, 5},   {2048, 4},   {1440, 5},    {1024, 4},   {768, 4},
    {512, 4},    {225, 5},   {144, 6},    {110, 5},    {90, 5},      {24, 6},     {15, 10},
    {10, 10},    {7.8, 10},  {2, 16},     {1.4, 20},   {1, 40},      {0.78, 40},  {0.2, 40},
    {0.14, 100}, {0.1, 100}, {0.08, 100}, {0.02, 400}, {0.014, 500}, {0.01, 500},
};
// From the 1.4 Hz step on, the sample counts are rounded rather than truncated.
constexpr int firstRoundedSensorStep = 24;

struct GroupDef {
    const char* electric;
    const char* magnetic;
    std::vector<StepDef> steps;
    int64_t gapAfter; // seconds between the group's last step and the next group
};

const GroupDef internalGroups[4] = {
    {"00390000",
     "00150000",
     {{10240, 4},
      {9600, 4},
      {9216, 4},
      {8192, 4},
      {7680, 4},
      {6400, 4},
      {6144, 4},
      {5120, 5},
      {4096, 4},
      {3200, 5},
      {2048, 4},
      {1440, 5},
      {1024, 4},
      {768, 4}},
     1},
    {"81390000",
     "811D0000",
     {{2048, 4}, {1440, 5}, {1024, 4}, {768, 4}, {512, 4}, {225, 5}, {144, 6}, {110, 5}},
     1},
    {"82390000", "821D0000", {{225, 5}, {144, 6}, {110, 5}, {90, 5}, {24, 6}, {15, 10}}, 2},
    {"83390000", "831D0000", {{15, 10}, {10, 10}, {7.8, 10}, {2, 16}, {1.4, 20}, {0.2, 80}}, 1},
};

// In exact arithmetic q equals duration × rate, since cycles is duration × frequency. The
// floating-point result can land just below that integer, where truncation loses one sample and
// rounding does not.
int32_t samplesOf(double cycles, double rate, double frequency, bool round) {
    const double q = cycles * rate / frequency;
    return static_cast<int32_t>(round ? std::round(q) : q);
}

// Writes the values and then a 0 terminator, so a list may hold at most 15 values in the 16-slot
// array.
void setHarmonics(CalFreqStep_S& s, std::initializer_list<int32_t> h) {
    int i = 0;
    for (int32_t v : h)
        s.harmonics[i++] = v;
    s.harmonics[i] = 0;
}
} // namespace

Cal_tableK712::Cal_tableK712(double rate) : sampleRate(rate) {
    initSensorCalTable();
    initReceiverInternalCalTable();
}

// Value-initialization leaves every harmonic at 0, which is an empty list. For example, 10240 Hz
// for 4 s gives 40960 cycles and 4 × sampleRate samples.
CalFreqStep_S Cal_tableK712::makeStep(double frequency, int64_t duration, int64_t start,
                                      bool roundSamples) const {
    CalFreqStep_S s{};
    s.frequency = frequency;
    s.start = start;
    s.duration = duration;
    s.sampleRate = sampleRate;
    s.numCycles = static_cast<double>(duration) * frequency;
    s.numSamples = samplesOf(s.numCycles, sampleRate, frequency, roundSamples);
    return s;
}

// Starts run 0, 5, 10, ... because each step adds its duration plus a one-second gap; only index
// 24 and later round their sample counts.
void Cal_tableK712::initSensorCalTable() {
    sensorCursor = 0;
    for (int i = 0; i < 34; ++i) {
        const StepDef& d = sensorSteps[i];
        sensorCalTable.push_back(
            makeStep(d.frequency, d.duration, sensorCursor, i >= firstRoundedSensorStep));
        sensorCursor += d.duration + 1;
    }
}

// The cursor runs on across groups, so group 1 starts at 73 s. Internal steps always truncate
// their sample counts.
void Cal_tableK712::initReceiverInternalCalTable() {
    internalCursor = 0;
    for (const GroupDef& g : internalGroups) {
        CalStepGroup_S group;
        group.electricFingerprint = g.electric;
        group.magneticFingerprint = g.magnetic;
        for (size_t i = 0; i < g.steps.size(); ++i) {
            const StepDef& d = g.steps[i];
            group.steps.push_back(makeStep(d.frequency, d.duration, internalCursor, false));
            internalCursor += d.duration + (i + 1 == g.steps.size() ? g.gapAfter : 1);
        }
        internalCalTable.push_back(group);
    }
}

// The indexes assume the group sizes as built: 14, 8, 6 and 6 steps. Steps 0 to 8 of group 0 are
// 10240 Hz down to 4096 Hz; steps 0 to 3 of group 1 are 2048 Hz to 768 Hz; steps 0 to 3 of group 2
// are 225 Hz to 90 Hz.
void Cal_tableK712::addFreqsFor96K() {
    if (internalCalTable.size() != 4)
        return;
    std::vector<CalFreqStep_S>& g0 = internalCalTable[0].steps;
    std::vector<CalFreqStep_S>& g1 = internalCalTable[1].steps;
    std::vector<CalFreqStep_S>& g2 = internalCalTable[2].steps;
    std::vector<CalFreqStep_S>& g3 = internalCalTable[3].steps;
    for (size_t i = 0; i <= 8; ++i)
        setHarmonics(g0[i], {3});
    setHarmonics(g1[0], {3, 5, 7});
    setHarmonics(g1[1], {3, 9});
    setHarmonics(g1[2], {3, 5});
    setHarmonics(g1[3], {3, 5});
    for (size_t i = 0; i <= 3; ++i)
        setHarmonics(g2[i], {3, 5});

    // The low steps are analysed over their first half (1.4 Hz) and first quarter (0.2 Hz).
    CalFreqStep_S& s4 = g3[4];
    // Start is unchanged, so each step keeps its beginning. The 1.4 Hz step goes from 20 s and 28
    // cycles to 10 s and 14 cycles, and the 0.2 Hz step from 80 s and 16 cycles to 20 s and 4
    // cycles.
    s4.numCycles *= 0.5;
    s4.duration >>= 1;
    s4.numSamples = samplesOf(s4.numCycles, s4.sampleRate, s4.frequency, false);
    CalFreqStep_S& s5 = g3[5];
    s5.numCycles *= 0.25;
    s5.duration >>= 2;
    s5.numSamples = samplesOf(s5.numCycles, s5.sampleRate, s5.frequency, false);
}
