#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// One FIR low-pass-and-keep-every-D-th stage that carries its history between blocks, so
// a stream fed in blocks of any size (each at most B samples) gives the same outputs as
// one long block. Output m of a stream is the filter output at input sample N - 1 + m D;
// the filter delay is not compensated (it is part of getResponseAtFrequency).
class Decimator {
public:
    // h: N taps with D <= N <= 65535; A: passes gathered per handed-out output (0 means D);
    // B: the largest block per call. Throws VtException type 2 for an impossible set-up.
    Decimator(const double* h, unsigned short N, double inputRate, unsigned short D, unsigned short A,
              unsigned int B);
    Decimator(const Decimator&) = delete;
    Decimator& operator=(const Decimator&) = delete;

    // Feeds n <= B samples (more throws VtException type 4). Returns the outputs of the last
    // A passes, or an empty vector; valid until the next call. Allocates nothing. The outputs
    // are bit for bit those of convolve_and_decimate over the same stream.
    std::vector<double>& process_buffer(const double* x, unsigned int n);

    // Appends the outputs at x[N-1], x[N-1+D], ... that lie within x[0 .. n-1]; the plain
    // reference form of what process_buffer computes.
    void convolve_and_decimate(const double* x, unsigned int n, std::vector<double>& out) const;

    // The most outputs one call can hand out: A * ceil(B / D).
    unsigned int get_process_buffer_max_out_len() const { return maxOutputLength; }
    std::complex<double> getResponseAtFrequency(double f) const;
    void reset();

    double getInputRate() const { return inputRate; }
    double getOutputRate() const { return outputRate; }
    unsigned short getDecimationFactor() const { return D; }
    const std::vector<double>& getCoefficients() const { return h; }

private:
    // Outputs [k0, k0 + count) of the held samples, appended to output.
    void convolvePhases(uint32_t k0, uint32_t count);

    std::vector<double> h;
    uint16_t D;
    // The held samples split by phase: sample j at poly[(j % D) * stride + j / D]. Output k
    // then reads tap i from one contiguous run, poly[tapOffset[i] + k], so neighbouring
    // outputs sit side by side and the sum over outputs vectorises, while each output is
    // still summed in tap order.
    std::vector<double> poly;
    std::vector<uint32_t> tapOffset;
    uint32_t stride = 0;
    uint32_t passCount = 0;
    double outputRate;
    uint32_t maxOutputLength;
    uint16_t nMinusD;
    std::vector<double> output;
    uint32_t A;
    uint32_t heldCount = 0; // samples held; the next block is sample heldCount on
    std::vector<double> emptyVector;
    double inputRate;
    uint32_t B;
};
