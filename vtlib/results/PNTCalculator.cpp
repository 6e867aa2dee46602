/*
 * Turns averaged cross-power matrices of seven channels into per-pair noise figures.
 * processAvgPowerDump rescales each matrix entry by the unit types of its two channels into
 * m_averagedPowers. processPNT then derives, per frequency, the coherence, amplitude ratio, noise
 * level and both amplitudes of every pair into m_results, which getPNTResults and dumpToCSV read.
 * The configurations are indexed by channel position and need one entry per channel, since at
 * throws otherwise.
 */
#include "vtlib/results/PNTCalculator.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

const char* const CHANNEL_NAMES[PNTResultMatrix::CHANNELS] = {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry"};

} // namespace

PNTCalculator::PNTCalculator(const std::vector<PNTChannelConfig>& configs) : m_configs(configs) {}

std::complex<double> PNTCalculator::scaleCrossPower(std::complex<double> value, unsigned i,
                                                    unsigned j) const {
    const PNTChannelConfig& ci = m_configs.at(i);
    const PNTChannelConfig& cj = m_configs.at(j);
    // Only the magnitude is rescaled and the phase is kept. An electric pair goes from (mV/km)^2
    // to (V/m)^2, since 1 mV/km is 1e-6 V/m, while a calibrated magnetic pair is left as is.
    double m = std::abs(value);
    const double theta = std::arg(value);
    // Cross-powers of electric data are in (mV/km)^2 and magnetic ones in nT^2 or V^2
    // (white-noise tests, in uV^2 as delivered).
    if (ci.channelType != cj.channelType)
        m *= (ci.calibrated || cj.calibrated) ? 1e-6 : 1e-9;
    else if (ci.channelType == CHANNEL_TYPE_ELECTRIC)
        m *= 1e-12;
    else if (!ci.calibrated)
        m *= 1e-6;
    if (std::isnan(m))
        return {m, m};
    double re = m * std::cos(theta);
    double im = m * std::sin(theta);
    // Non-finite products become zero. For example, an infinite magnitude at phase 0 gives an
    // imaginary part of infinity times 0, which is NaN and is set to 0.
    if (std::isnan(re))
        re = 0;
    if (std::isnan(im))
        im = 0;
    return {re, im};
}

void PNTCalculator::processAvgPowerDump(const std::map<double, MatrixMT>& averagedPowers) {
    for (const auto& entry : averagedPowers) {
        // emplace keeps an existing entry, which is then overwritten, so a later dump replaces the
        // frequencies it holds and leaves the others.
        auto inserted = m_averagedPowers.emplace(entry.first, MatrixMT::Zero());
        MatrixMT& target = inserted.first->second;
        for (unsigned i = 0; i < PNTResultMatrix::CHANNELS; ++i)
            for (unsigned j = 0; j < PNTResultMatrix::CHANNELS; ++j)
                target(i, j) = scaleCrossPower(entry.second(i, j), i, j);
    }
}

void PNTCalculator::processPNT(Estimator::SpectraType type) {
    if (m_averagedPowers.empty()) {
        std::cout << "Unable to process : no crosspower matrix-datas found!" << std::endl;
        return;
    }
    if (type == Estimator::RmsAmplitude && m_estimatorParams.empty()) {
        std::cout << "Unable to process : no estimator params found!" << std::endl;
        return;
    }
    constexpr unsigned N = PNTResultMatrix::CHANNELS;
    for (const auto& entry : m_averagedPowers) {
        const double f = entry.first;
        double k = 1;
        if (type == Estimator::RmsAmplitude) {
            // r.m.s. spectra (sqrt(2) / sum of the window) back to spectral density.
            const EstimatorParams_S& p = *m_estimatorParams.at(f);
            const double n = p.windowLength;
            // Example: a window of 1024 samples at 256 Hz with a sum of squares of 384 gives k =
            // 1048576 / 786432, about 1.333. A frequency without estimator parameters makes at
            // throw.
            k = n * n / (8.0 * p.sampleRate * p.windowSumOfSquares);
        }
        double a[N][N];
        for (unsigned i = 0; i < N; ++i)
            for (unsigned j = 0; j < N; ++j)
                a[i][j] = std::abs(entry.second(i, j)) * k;

        PNTResultMatrix result;
        result.frequency = f;
        for (unsigned i = 0; i < N; ++i)
            for (unsigned j = 0; j < N; ++j) {
                // Coherence example: auto-powers 4 and 9 with a cross-power of 6 give sqrt(36 /
                // 36) = 1. A zero auto-power with a nonzero cross-power gives infinity, which is
                // clamped to 1.
                const double ai = std::sqrt(a[i][i]);
                const double aj = std::sqrt(a[j][j]);
                // Rounding can push the coherence of a clean pair just above 1.
                double coherence = std::sqrt(std::abs(a[i][j] * a[i][j] / (a[j][j] * a[i][i])));
                if (coherence > 1.0)
                    coherence = 1.0;
                // The ratio is the smaller amplitude over the larger, so it is at most 1, and
                // equal amplitudes give 1.
                double ratio, larger;
                if (ai > aj) {
                    ratio = aj / ai;
                    larger = ai;
                } else {
                    ratio = ai / aj;
                    larger = aj;
                }
                PNTPairRecord& record = result.at(i, j);
                record = PNTPairRecord{};
                record.frequency = f;
                record.coherence = coherence;
                record.ratio = ratio;
                // Example: coherence 0.75 and a larger amplitude of 2 give sqrt(0.25) * 2 = 1.
                record.noiseLevel = std::sqrt(1.0 - coherence) * larger;
                record.magnitudeChan1 = ai;
                record.magnitudeChan2 = aj;
            }
        m_results[f] = result;
    }
}

std::string PNTCalculator::getSignalUnits(PNTChannelConfig ci, PNTChannelConfig cj) {
    if (ci.channelType != cj.channelType)
        return "Adimensional";
    if (ci.channelType == CHANNEL_TYPE_ELECTRIC)
        return "V/(m*sqrt(Hz))";
    return ci.calibrated ? "nT/sqrt(Hz)" : "V/sqrt(Hz)";
}

std::map<double, PNTPairRecord> PNTCalculator::getPNTResults(ProcessingComponents i,
                                                             ProcessingComponents j) const {
    std::map<double, PNTPairRecord> out;
    for (const auto& entry : m_results)
        out[entry.first] = entry.second.at(unsigned(i), unsigned(j));
    return out;
}

void PNTCalculator::dumpToCSV(const std::string& folder, std::string suffix) const {
    if (suffix.empty())
        suffix = "_PNT_Calculator";
    constexpr unsigned N = PNTResultMatrix::CHANNELS;
    char number[64];
    // One file is written per ordered pair of different channels, 42 in all, named by the two
    // channel names and the suffix, such as ExHy_PNT_Calculator.csv. A file that cannot be opened
    // is skipped without a message.
    for (unsigned i = 0; i < N; ++i)
        for (unsigned j = 0; j < N; ++j) {
            if (i == j)
                continue;
            std::ofstream out(folder + "/" + CHANNEL_NAMES[i] + CHANNEL_NAMES[j] + suffix + ".csv",
                              std::ios::out | std::ios::trunc);
            if (!out.is_open())
                continue;
            const std::string units = getSignalUnits(m_configs.at(i), m_configs.at(j));
            std::string text = "Frequency;Magnitude Chan1 (" + units + ");Magnitude Chan2 (" + units +
                               ");Noise Level;Coherence;Ratio;\n";
            for (const auto& entry : m_results) {
                const PNTPairRecord& r = entry.second.at(i, j);
                for (double v :
                     {r.frequency, r.magnitudeChan1, r.magnitudeChan2, r.noiseLevel, r.coherence, r.ratio}) {
                    std::snprintf(number, sizeof number, "%.15e", v);
                    // Files use the C number format whatever the process locale says.
                    for (char* c = number; *c; ++c)
                        if (*c == ',')
                            *c = '.';
                    text += number;
                    text += ';';
                }
                text += '\n';
            }
            out << text;
        }
}
