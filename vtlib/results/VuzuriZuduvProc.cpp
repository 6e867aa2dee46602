/*
 * Pairs the E and H stacks of a stacked CSAMT recording and turns each pair into calibrated
 * single-bin estimates. The constructor opens one reader per file, pads missing E calibrations
 * with a flat table, checks sampling rates and moves every reader to its first stack at or after
 * the latest first-stack start. processFiles then advances all indices in step, and setupFreq
 * rebuilds the estimators whenever frequency or stack length changes. Powers and cross-powers
 * gather in estimates, keyed by exact frequency, and the getters reduce them.
 */
#include "vtlib/results/VuzuriZuduvProc.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/TransmitterBin.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

// Stands in for a missing E response: flat, no phase.
const CalEntry_S kUnityEntries[] = {{1e-6, 1, 0}, {1e6, 1, 0}};

// First stack starting at t or later; the count when there is none.
int32_t firstStackAtOrAfter(const StackedTsReader& reader, uint32_t t) {
    // Stops at the first stack not earlier than t without looking further; e.g. starts 100, 110,
    // 120 with t = 105 give 1.
    const unsigned n = reader.getNumberOfStacks();
    unsigned i = 0;
    while (i < n && reader.getHeaderAt(i).startTime < t)
        ++i;
    return static_cast<int32_t>(i);
}

} // namespace

VuzuriZuduvProc::VuzuriZuduvProc(const std::vector<std::string>& eFiles, const std::vector<bool>& eReversed,
                                 const std::string& hFile, bool hReversed,
                                 const std::vector<CalibrationLUT>& eCals, const std::vector<double>& dipoles,
                                 const CalibrationLUT& hCal, const std::vector<bool>& mask)
    : eCalibrations(eCals), dipoleLengths(dipoles), hCalibration(hCal), stackMask(mask) {
    if (eFiles.empty() || hFile.empty())
        std::cout << "Warning: Empty path passed in VuzuriZuduvProc" << std::endl;
    // one polarity flag, dipole length and at most one table per E file
    if (eFiles.size() != eReversed.size() || dipoleLengths.size() < eFiles.size() ||
        eCalibrations.size() > eFiles.size())
        throw VtException("Invalid E chan parameters passed in VuzuriZuduvProc",
                          VT_LOCATION("fdlib/VuzuriZuduvProc"), VT_INVALID_ARGUMENT);
    // Tables match files by position, so the given ones belong to the first E files and the rest
    // get the flat table.
    while (eCalibrations.size() < eFiles.size())
        eCalibrations.emplace_back(kUnityEntries, 2);

    hReader = std::make_unique<StackedTsReader>(hFile, hReversed, INPUT_VOLTS);
    // `empty` also records an E file without stacks; once it is set, the remaining E files skip
    // the rate check and the run makes no estimates.
    bool empty = hReader->getNumberOfStacks() == 0;
    if (empty)
        std::cout << "Warning: No stacks in " << hFile << std::endl;
    samplingRate = hReader->getHeaderAt(0).sampleRate;
    if (!empty && !(samplingRate > 0 && std::isfinite(samplingRate))) {
        std::ostringstream msg;
        msg << "Invalid sampling rate (" << samplingRate << " Hz) in stacked data " << hFile;
        throw VtException(msg.str(), VT_LOCATION("fdlib/VuzuriZuduvProc"), VT_INVALID_INPUT);
    }
    // t ends as the latest first-stack start; e.g. H starting at 100 and E at 104 give t = 104, so
    // H skips its stacks before 104.
    uint32_t t = hReader->getHeaderAt(0).startTime;

    for (std::size_t i = 0; i < eFiles.size(); ++i) {
        eReaders.push_back(std::make_unique<StackedTsReader>(eFiles[i], eReversed[i], INPUT_VOLTS));
        const StackedTsReader& r = *eReaders.back();
        if (r.getNumberOfStacks() == 0) {
            std::cout << "Warning: No stacks in " << eFiles[i] << std::endl;
            empty = true;
            continue;
        }
        if (empty)
            continue;
        const double rate = r.getHeaderAt(0).sampleRate;
        // An exact comparison, negated so that a NaN rate also throws.
        if (!(rate == samplingRate))
            throw VtException("Incompatible sampling for stacked data", VT_LOCATION("fdlib/VuzuriZuduvProc"),
                              VT_INVALID_INPUT);
        t = std::max(t, r.getHeaderAt(0).startTime);
    }

    hStackIndex = firstStackAtOrAfter(*hReader, t);
    // Every reader needs a stack at or after t; one exhausted reader stops the whole run.
    bool common = hStackIndex < static_cast<int32_t>(hReader->getNumberOfStacks());
    for (const auto& r : eReaders) {
        eStackIndices.push_back(firstStackAtOrAfter(*r, t));
        common = common && eStackIndices.back() < static_cast<int32_t>(r->getNumberOfStacks());
    }
    // Nothing to pair: the run gives no estimates rather than failing on a missing stack.
    if (empty || !common) {
        if (!empty)
            std::cout << "Warning: No common stacks in VuzuriZuduvProc" << std::endl;
        running = false;
    }
}

VuzuriZuduvProc::~VuzuriZuduvProc() = default;

void VuzuriZuduvProc::incrementAllStackIndices() {
    ++hStackIndex;
    for (int32_t& i : eStackIndices)
        ++i;
}

void VuzuriZuduvProc::processFiles() {
    // Points into estimates; std::map insertions leave it valid, and it is fetched again whenever
    // the frequency changes.
    VuzuriZuduvEstResult* entry = nullptr;
    std::vector<Stack> eStacks(eReaders.size());
    std::vector<std::complex<double>> eEst;
    std::complex<double> hEst;
    while (running) {
        if (hStackIndex >= static_cast<int32_t>(hReader->getNumberOfStacks())) {
            running = false;
            break;
        }
        // at() throws std::out_of_range when the mask is shorter than the H stack count; a masked
        // stack also advances the E indices, keeping the pairs aligned.
        if (!stackMask.empty() && !stackMask.at(hStackIndex)) {
            incrementAllStackIndices();
            continue;
        }
        const Stack hStack = hReader->readStackAt(hStackIndex);
        const double f = hStack.frequency;
        const unsigned int len = static_cast<unsigned int>(hStack.samples.size());
        // The estimators depend on both frequency and length, so a change in either rebuilds them;
        // currentFrequency is set only below, after setupFreq has succeeded.
        if (!(currentFrequency == f) || len != currentLength) {
            setupFreq(hStack.frequency, len);
            currentLength = len;
        }
        if (!(currentFrequency == f) || !entry) {
            currentFrequency = f;
            entry = &estimates[f];
        }
        for (std::size_t i = 0; i < eReaders.size(); ++i)
            eStacks[i] = eReaders[i]->readStackAt(eStackIndices[i]);
        // Checked again after the reads, so a stopProcessing() call from another thread during
        // them adds no further estimate.
        if (!running)
            break;
        calcFreq(eStacks, hStack, eEst, hEst);
        // H power and stack time are repeated for each E channel, so all four lists keep one entry
        // per E estimate.
        for (const std::complex<double>& e : eEst) {
            entry->stackTimes.push_back(hStack.startTime);
            entry->ePower.push_back(std::real(e * std::conj(e)));
            entry->hPower.push_back(std::real(hEst * std::conj(hEst)));
            entry->crossPower.push_back(e * std::conj(hEst));
        }
        incrementAllStackIndices();
    }
}

void VuzuriZuduvProc::setupFreq(float frequency, unsigned int n) {
    eEstimators.clear();
    // One target bin serves every channel; e.g. 8 Hz over 2048 samples at 1024 Hz gives bin 16,
    // and an out-of-range frequency throws VtException.
    const std::vector<unsigned int> target{
        transmitterBin(frequency, n, samplingRate, VT_LOCATION("fdlib/VuzuriZuduvProc"))};
    // One E estimator per calibration, and the constructor padded those to one per E file; channel
    // i gets dipoleLengths[i] and eCalibrations[i].
    for (std::size_t i = 0; i < eCalibrations.size(); ++i)
        eEstimators.push_back(std::make_unique<Estimator>(n, samplingRate, n, 0.0, 'E', dipoleLengths[i],
                                                          eCalibrations[i], true, target,
                                                          Estimator::RmsAmplitude));
    hEstimator = std::make_unique<Estimator>(n, samplingRate, n, 0.0, 'H', 1.0, hCalibration, true, target,
                                             Estimator::RmsAmplitude);
}

void VuzuriZuduvProc::calcFreq(const std::vector<Stack>& eStacks, const Stack& hStack,
                               std::vector<std::complex<double>>& eEstimates,
                               std::complex<double>& hEstimate) {
    // Stacks must agree exactly in frequency, start time and sample count, or stacks from
    // different times would be paired.
    for (const Stack& e : eStacks)
        if (e.frequency != hStack.frequency || e.startTime != hStack.startTime ||
            e.samples.size() != hStack.samples.size())
            throw VtException("Incompatible stacked data", VT_LOCATION("fdlib/VuzuriZuduvProc"),
                              VT_INVALID_INPUT);
    // one window over the whole stack at the single target bin
    auto estimate = [](Estimator& est, const Stack& s) {
        // Reset before each stack, since one estimator serves every stack of its channel.
        est.reset();
        const Estimator::Estimates& out =
            est.process_buffer(s.samples.data(), static_cast<unsigned int>(s.samples.size()));
        if (out.empty() || out[0].empty())
            throw VtException("Incompatible stacked data", VT_LOCATION("fdlib/VuzuriZuduvProc"),
                              VT_INVALID_INPUT);
        return out[0][0];
    };
    hEstimate = estimate(*hEstimator, hStack);
    eEstimates.resize(eStacks.size());
    for (std::size_t i = 0; i < eStacks.size(); ++i)
        eEstimates[i] = estimate(*eEstimators[i], eStacks[i]);
}

VuzuriZuduvResult VuzuriZuduvProc::getVuzuriZuduvResultAtFreq(double frequency, ErrBarType type) const {
    // An exact double lookup, so the frequency must equal a stored stack frequency; an unknown one
    // gives an empty set, whose ratio comes out NaN from 0/0.
    const auto it = estimates.find(frequency);
    return calcVuzuriZUDUVResultFromEstimates(
        frequency, it == estimates.end() ? VuzuriZuduvEstResult{} : it->second, type);
}

std::map<double, VuzuriZuduvResult> VuzuriZuduvProc::getVuzuriZuduvResults(ErrBarType type) const {
    std::map<double, VuzuriZuduvResult> out;
    for (const auto& [f, est] : estimates)
        out[f] = calcVuzuriZUDUVResultFromEstimates(f, est, type);
    return out;
}
