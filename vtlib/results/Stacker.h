#pragma once

#include "vtlib/recording/StackedTsReader.h"

#include <vector>

// Averages a repeating transmitter waveform: samples are cut into stacking periods, the
// equal segments of each period are averaged into one Stack, and every stack is merged into
// a running count-weighted mean, the folded stack. Samples that do not fill a whole period
// wait for the next call.
class Stacker {
public:
    // Throws VtException for a stack size or stacking period of 0, or a period shorter than
    // the stack size (no segment would fit).
    Stacker(unsigned long stackSize, unsigned long stackingPeriod, double samplingRate);

    void setPhase(unsigned int phase);
    void setStackFrequency(float frequency);

    // startTime (s) stamps the first stack this call completes; later ones add their offset.
    const std::vector<Stack>& processBuffer(const std::vector<double>& buffer, unsigned int startTime);

    // One stack per whole stacking period of buffer.
    static std::vector<Stack> stackBuffer(const std::vector<double>& buffer, unsigned long stackSize,
                                          unsigned long stackingPeriod, double samplingRate,
                                          unsigned int phase, unsigned int startTime, float frequency);

    // Merges without checking rate or frequency; throws VtException for a stack whose length
    // differs from the folded stack's.
    const Stack& mergeNewStack(const Stack& stack);
    // Checks length and sampling rate (VtException), warns on another frequency, then merges.
    const Stack& processStack(const Stack& stack);

    void reset();
    void reset(unsigned int startTime);

    std::vector<Stack> retrieveAccumulatedStacks();
    std::vector<Stack> peekAccumulatedStacks() const { return accumulatedStacks; }

    // First half of the folded stack minus its second half, halved: a bipolar period turned
    // into one half period with both polarities averaged.
    std::vector<double> getFoldedResult() const;

    const Stack& getFoldedStack() const { return foldedStack; }

private:
    // Stacks of `periods` whole periods at data; period k of the call is stamped
    // startTime + ((firstPeriod + k) * P) / round(fs).
    static void stackPeriods(const double* data, unsigned long periods, unsigned long firstPeriod,
                             unsigned long stackSize, unsigned long stackingPeriod, double samplingRate,
                             unsigned int phase, unsigned int startTime, float frequency,
                             std::vector<Stack>& out);
    void merge(const Stack& stack);

    unsigned long stackSize;
    unsigned long stackingPeriod;
    unsigned int phase = 0;
    float stackFrequency = 0;
    double samplingRate;
    Stack foldedStack;
    std::vector<double> pendingSamples;
    std::vector<Stack> accumulatedStacks;
};
