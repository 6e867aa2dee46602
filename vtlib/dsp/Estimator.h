#pragma once

#include "vtlib/dsp/EstimatorParams_S.h"
#include "vtlib/dsp/Hann.h"

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CalibrationLUT;

// Complex amplitude of a signal at a few target frequencies: each window of N samples is
// summed against a Hann-weighted complex exponential of a whole number of cycles. Estimates
// come out corrected for window gain, normalisation, field units, the channel's calibration
// and (through addCalResponseAtEstimationFreqs) the decimation filters in front of it.
class Estimator {
public:
    enum SpectraType : int {
        PeakAmplitude = 0,  // x 2 / sum(w)
        RmsAmplitude = 1,   // x sqrt(2) / sum(w); any unknown value behaves like this one
        SpectralDensity = 2 // x sqrt(2) / sqrt(fs * sum(w^2)), units per sqrt(Hz)
    };

    using Estimates = std::vector<std::vector<std::complex<double>>>;

    // Cycle counts per window when none are given: {15, 13, 11, 9}.
    static const std::vector<unsigned int> defaultCycles;

    Estimator(unsigned int windowLength, double sampleRate, unsigned int in_data_len_max, double overlap,
              char channelType, double eLineLength, const CalibrationLUT& calibration, bool fieldUnits,
              const std::vector<unsigned int>& cycles, Estimator::SpectraType spectraType);
    Estimator(unsigned int windowLength, double sampleRate, unsigned int in_data_len_max, double overlap,
              char channelType, double eLineLength, const CalibrationLUT& calibration, bool fieldUnits,
              Estimator::SpectraType spectraType);
    Estimator(const Estimator&) = delete;
    Estimator& operator=(const Estimator&) = delete;

    // Consumes the next in_data_len samples (at most in_data_len_max, else VtException type 4)
    // and returns, per cycle count, the estimates of the windows they completed. The outer
    // list is empty while fewer than N samples are held. The reference stays valid until
    // the next call; nothing is allocated per call.
    const Estimates& process_buffer(const double* samples, unsigned int in_data_len);

    void reset();
    const std::vector<double>& get_frequencies() const { return frequencies; }

    // Divides each frequency's correction by the response of the filters in front of it.
    void addCalResponseAtEstimationFreqs(const std::vector<std::complex<double>>& response);

    void getMaxExtimatesForSamples(double samples, std::map<double, double>& out) const;
    std::map<double, std::shared_ptr<EstimatorParams_S>>& getEstimationParams();
    void print_kernels() const;

    uint32_t getWindowLength() const { return windowLength; }
    uint32_t getHop() const { return hop; }
    uint32_t getOverlapSamples() const { return overlapSamples; }
    double getOverlap() const { return overlap; }
    // How much the overlap of neighbouring windows inflates the variance of an average of
    // many of them: 1 + 2 sum c_j^2, c_j the correlation of the window with itself shifted by
    // j hops (Hann: about 1.06 at 50 %, 3.15 at 85 %). Windows over it are independent ones.
    double getOverlapInflation() const { return overlapInflation(window.windowValues, hop); }
    static double overlapInflation(const std::vector<double>& window, uint32_t hop);
    double getSampleRate() const { return sampleRate; }
    double getUnitScale() const { return unitScale; }
    const std::vector<std::complex<double>>& getCorrection() const { return correction; }

private:
    void initialize(const CalibrationLUT& calibration, bool fieldUnits, SpectraType spectraType);

    uint32_t windowLength;
    double sampleRate;
    uint32_t in_data_len_max;
    double overlap;
    uint32_t overlapSamples = 0;
    uint32_t hop = 0;
    char channelType;
    double eLineLength;
    std::vector<uint32_t> cycles;
    std::vector<double> frequencies;
    Hann window;
    std::vector<std::vector<std::complex<double>>> kernels;
    double unitScale = 1;
    // The samples carried over to the next call (fewer than N), then room for the first
    // N - 1 samples of the next block: only windows that start in the carried samples are
    // read from here, the others straight from the caller's block.
    std::vector<double> buffer;
    uint32_t filled = 0; // samples carried over
    std::vector<std::complex<double>> correction;
    std::map<double, std::shared_ptr<EstimatorParams_S>> params;

    // The kernels again, packed for the inner loop: groups of up to four kernels, per sample
    // the interleaved (re, im) of each kernel of the group; a group of three is padded to four.
    static constexpr unsigned kGroup = 4;
    std::vector<double> packedKernels;
    std::vector<size_t> groupStart; // per group, its offset in packedKernels
    std::vector<unsigned> groupLanes; // per group, values per sample: 2, 4 or 8
    std::vector<double> sums;         // window sums of one group, for the most windows a call completes
    Estimates results;
    Estimates emptyResult;
};
