/*
 * Builds at construction one Hann-weighted complex kernel per cycle count and one correction per
 * frequency that combines normalisation, field units and interpolated calibration, then packs the
 * kernels into groups for VectorKernels::windowSums. process_buffer streams blocks: windows that
 * start in carried-over samples are read from buffer, the rest straight from the caller's block,
 * and each window sum is multiplied by its frequency's correction. After each call the carried
 * tail is rewritten so the next window begins exactly hop samples after the previous one.
 * addCalResponseAtEstimationFreqs divides the corrections built here, so it only has an effect
 * after construction.
 */
#include "vtlib/dsp/Estimator.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/EstimationMath.h"
#include "vtlib/dsp/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {
constexpr double kPi = 3.141592653589793;
} // namespace

const std::vector<unsigned int> Estimator::defaultCycles = {15, 13, 11, 9};

Estimator::Estimator(unsigned int windowLength_, double sampleRate_, unsigned int in_data_len_max_,
                     double overlap_, char channelType_, double eLineLength_,
                     const CalibrationLUT& calibration, bool fieldUnits,
                     const std::vector<unsigned int>& cycles_, Estimator::SpectraType spectraType)
    : windowLength(windowLength_), sampleRate(sampleRate_), in_data_len_max(in_data_len_max_),
      overlap(overlap_), channelType(channelType_), eLineLength(eLineLength_),
      cycles(cycles_.begin(), cycles_.end()), window(3) {
    initialize(calibration, fieldUnits, spectraType);
}

Estimator::Estimator(unsigned int windowLength_, double sampleRate_, unsigned int in_data_len_max_,
                     double overlap_, char channelType_, double eLineLength_,
                     const CalibrationLUT& calibration, bool fieldUnits, Estimator::SpectraType spectraType)
    : Estimator(windowLength_, sampleRate_, in_data_len_max_, overlap_, channelType_, eLineLength_,
                calibration, fieldUnits, defaultCycles, spectraType) {}

void Estimator::initialize(const CalibrationLUT& calibration, bool fieldUnits, SpectraType spectraType) {
    const uint32_t N = windowLength;
    if (N < 3) {
        std::ostringstream msg;
        msg << "Invalid estimator size (" << N << "). Need >= 3";
        throw VtException(msg.str(), "fdlib/Estimator:65", VT_INDEX_OUT_OF_RANGE);
    }
    // The negated form also rejects a NaN overlap.
    if (!(overlap >= 0.0 && overlap < 1.0))
        throw VtException("Invalid estimation overlap, need >=0.0 and <1.0", "fdlib/Estimator:68",
                          VT_INDEX_OUT_OF_RANGE);
    if (in_data_len_max > 2147483647u) {
        std::ostringstream msg;
        msg << "in_data_len_max can be at most" << 2147483647;
        throw VtException(msg.str(), "fdlib/Estimator:73", VT_INDEX_OUT_OF_RANGE);
    }
    // Rejects an H channel whose calibration has three or more records and the 2 bit of
    // sourceFlags set when field units are off.
    if (channelType == 'H' && !fieldUnits && calibration.records.size() >= 3 && (calibration.sourceFlags & 2))
        throw VtException(
            "Incompatible call, requested to apply calibration and also not to output field units",
            "fdlib/Estimator:82", VT_INVALID_ARGUMENT);
    if (channelType == 'E' && eLineLength == 0.0) {
        std::ostringstream msg;
        msg << "Estimator: Invalid e-line length (" << eLineLength << "). Pass a non-zero value [m]";
        throw VtException(msg.str(), "fdlib/Estimator:90", VT_INDEX_OUT_OF_RANGE);
    }

    window.init(N);

    // Truncates; e.g. N = 128 and overlap 0.5 give 64 overlap samples and hop 64. The clamp keeps
    // hop at least 1 should the product round up to N.
    overlapSamples = static_cast<uint32_t>(N * overlap);
    if (overlapSamples >= N)
        overlapSamples = N - 1;
    hop = N - overlapSamples;
    // Carried samples (fewer than N) plus the first N - 1 of a block need at most 2N - 2 slots.
    buffer.assign(2 * static_cast<size_t>(N), 0.0);

    const std::vector<double>& w = window.windowValues;
    kernels.clear();
    for (uint32_t u : cycles) {
        std::vector<std::complex<double>> k(N);
        for (uint32_t i = 0; i < N; ++i)
            k[i] = w[i] * std::exp(std::complex<double>(0.0, u * (-2.0 * kPi) * i / N));
        kernels.push_back(std::move(k));
    }

    frequencies.clear();
    for (uint32_t u : cycles)
        frequencies.push_back(u * sampleRate / N);

    unitScale = 1.0;
    // For E, 1000 / (L * 0.001) with L = 100 m gives a scale of 10000.
    if (fieldUnits) {
        if (channelType == 'H')
            unitScale = 1000.0;
        else if (channelType == 'E')
            unitScale = 1000.0 / (eLineLength * 0.001); // mV/km from V over a line in metres
    }

    double norm;
    if (spectraType == PeakAmplitude)
        norm = 2.0 / window.getSum();
    else if (spectraType == SpectralDensity)
        norm = std::sqrt(2.0) / std::sqrt(sampleRate * window.getSumOfSquares());
    else
        norm = std::sqrt(2.0) / window.getSum();

    const int nCal = static_cast<int>(calibration.records.size());
    correction.clear();
    for (double f : frequencies) {
        std::complex<double> c(unitScale, 0.0);
        c *= norm;
        // With fewer than two calibration records, the correction is only norm times unitScale.
        if (nCal >= 2) {
            const int D = calibration.findClosestFreqIdx(f, true);
            int E = calibration.findClosestFreqIdx(f, false);
            // Beyond either end of the table: extrapolate from its two outermost entries.
            if (D == E)
                E = D != 0 ? nCal - 2 : 1;
            // A negative index from either lookup leaves this frequency uncalibrated.
            if (D >= 0 && E >= 0) {
                const CALIBRATION_CALC& rd = calibration.records[static_cast<size_t>(D)];
                const CALIBRATION_CALC& re = calibration.records[static_cast<size_t>(E)];
                const double mag = EstimationMath::interpol(rd.freq, re.freq, rd.magnitude, re.magnitude, f);
                // Take the short way round between the two phases, so 170 and -170 meet at 180.
                double delta = re.phase - rd.phase;
                // e.g. rd.phase 170 and re.phase -170: delta -340 becomes 20, so the phase is
                // interpolated from 170 to 190.
                delta -= 360.0 * std::trunc(delta / 360.0);
                if (delta > 180.0)
                    delta -= 360.0;
                else if (delta < -180.0)
                    delta += 360.0;
                const double phase =
                    EstimationMath::interpol(rd.freq, re.freq, rd.phase, rd.phase + delta, f);
                // Divides by the interpolated complex response; adding 180 degrees negates the
                // divisor, so the correction also flips the sign.
                c = c / (mag * std::exp(std::complex<double>(0.0, (phase + 180.0) * kPi / 180.0)));
            }
        }
        correction.push_back(c);
    }

    const size_t Q = kernels.size();
    packedKernels.clear();
    groupStart.clear();
    groupLanes.clear();
    // One kernel takes 2 lanes, two take 4, three or four take 8; five cycle counts give groups of
    // 4 and 1 (8 and 2 lanes). Padding lanes stay zero from resize.
    for (size_t g0 = 0; g0 < Q; g0 += kGroup) {
        const size_t inGroup = std::min<size_t>(kGroup, Q - g0);
        const unsigned lanes = inGroup == 1 ? 2 : inGroup == 2 ? 4 : 8;
        groupStart.push_back(packedKernels.size());
        groupLanes.push_back(lanes);
        packedKernels.resize(packedKernels.size() + static_cast<size_t>(N) * lanes, 0.0);
        double* g = packedKernels.data() + groupStart.back();
        for (size_t j = 0; j < inGroup; ++j) {
            for (uint32_t i = 0; i < N; ++i) {
                // Sample i of kernel j sits at i * lanes + 2j as (re, im), so one pass over a
                // window reads every kernel of the group together.
                g[i * lanes + 2 * j] = kernels[g0 + j][i].real();
                g[i * lanes + 2 * j + 1] = kernels[g0 + j][i].imag();
            }
        }
    }

    // The most windows one call can complete: at most N - 1 samples are carried over.
    const size_t maxWindows = in_data_len_max == 0 ? 0 : (in_data_len_max - 1) / hop + 1;
    // sums holds one group at a time, at most 2 * kGroup values per window, and is reused for each
    // group.
    sums.assign(maxWindows * 2 * kGroup, 0.0);
    results.assign(Q, {});
    // Reserving the window bound here lets process_buffer push_back without allocating.
    for (auto& r : results)
        r.reserve(maxWindows);
    emptyResult.clear();
    // Re-initialising drops any carried samples.
    filled = 0;
}

const Estimator::Estimates& Estimator::process_buffer(const double* samples, unsigned int in_data_len) {
    if (in_data_len > in_data_len_max)
        throw VtException("Max size agreement violation, too much data passed to process_buffer()",
                          VT_LOCATION("fdlib/Estimator"), VT_INDEX_OUT_OF_RANGE);
    const uint32_t N = windowLength;
    const uint32_t n = in_data_len;
    // The stream seen so far: buffer[0 .. filled) then samples[0 .. n).
    const uint64_t total = static_cast<uint64_t>(filled) + n;
    // Windows starting in the carried samples reach at most N - 1 samples into the block.
    const uint32_t m = std::min(n, N - 1);
    // Only the first N - 1 block samples are copied next to the carried ones, since no window
    // starting in the carried part reaches further.
    if (m > 0)
        std::memcpy(buffer.data() + filled, samples, m * sizeof(double));
    // Here n < N - filled, so all n samples were copied above and filled only grows.
    if (total < N) {
        filled += n;
        return emptyResult;
    }

    // e.g. N = 8, hop = 4, filled = 6, n = 10: total 16, d = 8, W = 3 windows at stream 0, 4 and
    // 8; W1 = 2, so the window at 8 starts at block sample 8 - 6 = 2.
    const uint32_t d = static_cast<uint32_t>(total - N);
    const uint32_t W = d / hop + 1;
    const uint32_t W1 = std::min(W, (filled + hop - 1) / hop); // windows that start in the carried samples
    // clear keeps capacity, so the reserved storage is reused.
    for (auto& r : results)
        r.clear();
    const size_t Q = kernels.size();
    for (size_t g = 0; g < groupStart.size(); ++g) {
        const unsigned lanes = groupLanes[g];
        const double* k = packedKernels.data() + groupStart[g];
        // Both calls write consecutive window rows of lanes values, the second starting after the
        // W1 rows from buffer.
        VectorKernels::windowSums(buffer.data(), hop, W1, N, k, lanes, sums.data());
        if (W > W1)
            VectorKernels::windowSums(samples + (static_cast<size_t>(W1) * hop - filled), hop, W - W1, N, k, lanes,
                                      sums.data() + static_cast<size_t>(W1) * lanes);
        const size_t q0 = g * kGroup;
        const size_t qEnd = std::min(Q, q0 + kGroup);
        // Kernel q of the group reads its (re, im) pair at lane 2(q - q0) of each window row.
        for (size_t q = q0; q < qEnd; ++q) {
            const unsigned lane = 2 * static_cast<unsigned>(q - q0);
            std::vector<std::complex<double>>& out = results[q];
            const std::complex<double> c = correction[q];
            for (uint32_t w = 0; w < W; ++w) {
                const double* s = sums.data() + static_cast<size_t>(w) * lanes + lane;
                out.push_back(std::complex<double>(s[0], s[1]) * c);
            }
        }
    }

    // Carry over what the next window needs: the stream from W * hop on.
    const uint32_t keep = d % hop + overlapSamples;
    // Continuing the example: keep = 0 + 4, start = 12, copied from block sample 6, so the next
    // window starts at stream 12 = W * hop.
    const uint64_t start = total - keep;
    if (start >= filled)
        std::memcpy(buffer.data(), samples + (start - filled), keep * sizeof(double));
    else // the block was shorter than N - 1, so all of it is in the buffer already
        std::memmove(buffer.data(), buffer.data() + start, keep * sizeof(double));
    filled = keep;
    return results;
}

void Estimator::reset() {
    // Only the carried samples are dropped; kernels, corrections including any filter divisions,
    // and results stay.
    filled = 0;
}

void Estimator::addCalResponseAtEstimationFreqs(const std::vector<std::complex<double>>& response) {
    if (response.size() != correction.size())
        throw VtException(
            "The number of calibrations passed do not correspond to the number of harmonics present",
            "fdlib/Estimator:347", VT_INDEX_OUT_OF_RANGE);
    // Repeated calls compound: each divides the already divided corrections.
    for (size_t i = 0; i < correction.size(); ++i)
        correction[i] = correction[i] / response[i];
}

void Estimator::getMaxExtimatesForSamples(double samples, std::map<double, double>& out) const {
    if (samples < 0)
        throw VtException("Invalid number of samples", "fdlib/Estimator:358", VT_INVALID_PARAMETER);
    // The count is not rounded; e.g. 1000 samples at hop 64 gives 15.625 per frequency.
    const double step = hop != 0 ? hop : windowLength;
    for (double f : frequencies)
        out[f] = samples / step;
}

// Rebuilds every entry on each call, replacing the earlier shared pointers; the map returned is
// the member itself.
std::map<double, std::shared_ptr<EstimatorParams_S>>& Estimator::getEstimationParams() {
    for (double f : frequencies) {
        auto p = std::make_shared<EstimatorParams_S>();
        p->windowLength = windowLength;
        p->sampleRate = sampleRate;
        p->windowSumOfSquares = window.getSumOfSquares();
        p->overlapInflation = getOverlapInflation();
        params[f] = p;
    }
    return params;
}

double Estimator::overlapInflation(const std::vector<double>& window, uint32_t hop) {
    double energy = 0.0;
    for (double w : window)
        energy += w * w;
    if (hop == 0 || energy == 0.0)
        return 1.0;
    // Spectral estimates of windows j hops apart correlate by c_j for noise that is flat
    // across the window's band; their cross-powers then by c_j^2.
    double sum = 0.0;
    // Shifts at or beyond the window length add nothing; e.g. a window of four ones with hop 2:
    // energy 4, c = 2 / 4 = 0.5, sum 0.25, result 1.5.
    for (size_t shift = hop; shift < window.size(); shift += hop) {
        double c = 0.0;
        for (size_t i = 0; i + shift < window.size(); ++i)
            c += window[i] * window[i + shift];
        c /= energy;
        sum += c * c;
    }
    return 1.0 + 2.0 * sum;
}

// Prints each kernel's complex values one per line under its frequency.
void Estimator::print_kernels() const {
    for (size_t q = 0; q < kernels.size(); ++q) {
        std::cout << "  --- kern @ freq " << frequencies[q] << " ---" << std::endl;
        for (const auto& k : kernels[q])
            std::cout << "(" << k.real() << "," << k.imag() << ")" << std::endl;
    }
}
