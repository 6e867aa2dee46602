#pragma once

#include "vtlib/dsp/Filter.h"

#include <cstdint>
#include <string>
#include <vector>

// Direct-form FIR filter over consecutive blocks: after the first N - 1 samples of a stream,
// every input sample gives one output, whatever the block boundaries.
class FilterFIRGeneric : public Filter {
public:
    // Throws VtException type 2 for no coefficients or more than 65535 of them.
    FilterFIRGeneric(const double* h, unsigned short N, double samplingRate, uint32_t maxBlockLength,
                     std::string name);
    FilterFIRGeneric(const std::vector<double>& h, double samplingRate, uint32_t maxBlockLength,
                     std::string name);

    void reset();

    // Throws VtException type 4 for more than the block limit. The returned vector is the
    // filter's own, valid until the next call.
    std::vector<double>& process_buffer(const double* x, unsigned int n);
    std::vector<double>& process_buffer(const std::vector<double>& x);

    // Appends y[i] = sum_k h[k] x[i - k] for i = N - 1 .. n - 1.
    void convolve(const double* x, unsigned int n, std::vector<double>& out) const;

    std::complex<double> getResponseAtFrequency(double f) const override;
    static std::complex<double> getResponse(const std::vector<double>& h, double f, double fs);

    std::string getName() const { return name; }
    const std::vector<double>& getCoefficients() const { return coefficients; }
    double getSamplingRate() const { return samplingRate; }

    static std::complex<double> getOnePoleHighPassResponse(double f, double fc);
    static std::complex<double> getOnePoleLowPassResponse(double f, double fc);
    // Bisection for the corner of a one-pole high-pass whose phase at f is `phase` (radians).
    static double findCornerFrequency(double lo, double hi, double f, double phase);

private:
    // Outputs at positions N - 1 .. n - 1 of x, appended to out.
    void appendOutputs(const double* x, size_t n, std::vector<double>& out) const;

    std::vector<double> coefficients;
    // The non-zero taps and, per tap k, the offset N - 1 - k of its sample from the start of
    // its window. A tap of 0 adds a zero of either sign to a sum that can never be -0, so
    // leaving it out changes no output (for finite samples); a comb filter is mostly zeros.
    std::vector<double> usedTaps;
    std::vector<uint32_t> usedOffsets;
    // The last samples of the stream (fewer than N), then room for the first N - 1 samples
    // of the next block: only outputs near a block's start are formed from here.
    std::vector<double> history;
    uint32_t maxBlockLength;
    uint16_t historyLength; // N - 1
    std::vector<double> output;
    uint32_t held = 0;
    std::string name;
    double samplingRate;
};
