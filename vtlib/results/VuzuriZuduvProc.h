#pragma once

#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/Estimator.h"
#include "vtlib/recording/StackedTsReader.h"
#include "vtlib/results/VuzuriZuduvResult.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Scalar CSAMT from stacked recordings: the E and H stacks are lined up on a common start
// time, walked in step, and every used stack is evaluated at the transmitter frequency
// with one calibrated single-bin estimate per channel (E in mV/km, H in nT). The powers and
// the cross-spectrum of every stack are kept per frequency; results come from them.
class VuzuriZuduvProc {
public:
    // Opens the files and lines their stacks up. stackMask[j] tells whether H stack j is
    // used (empty: all). Throws VtException for inconsistent arguments or files.
    VuzuriZuduvProc(const std::vector<std::string>& eFiles, const std::vector<bool>& eReversed,
                    const std::string& hFile, bool hReversed,
                    const std::vector<CalibrationLUT>& eCalibrations,
                    const std::vector<double>& dipoleLengths, const CalibrationLUT& hCalibration,
                    const std::vector<bool>& stackMask);
    ~VuzuriZuduvProc();

    // Runs to the end of the H file or to stopProcessing; estimates made before an error
    // are kept.
    void processFiles();
    // May be called from another thread while processFiles runs.
    void stopProcessing() { running = false; }
    void incrementAllStackIndices();

    std::map<double, VuzuriZuduvEstResult> getProcessingResultsByFreq() const { return estimates; }
    VuzuriZuduvResult getVuzuriZuduvResultAtFreq(double frequency, ErrBarType type) const;
    std::map<double, VuzuriZuduvResult> getVuzuriZuduvResults(ErrBarType type) const;

private:
    void setupFreq(float frequency, unsigned int stackLength);
    // Throws VtException when an E stack does not match the H stack in frequency, start
    // or length.
    void calcFreq(const std::vector<Stack>& eStacks, const Stack& hStack,
                  std::vector<std::complex<double>>& eEstimates, std::complex<double>& hEstimate);

    std::vector<std::unique_ptr<StackedTsReader>> eReaders;
    std::unique_ptr<StackedTsReader> hReader;
    std::vector<std::unique_ptr<Estimator>> eEstimators;
    std::unique_ptr<Estimator> hEstimator;
    double samplingRate = 0;
    std::vector<CalibrationLUT> eCalibrations;
    std::vector<double> dipoleLengths;
    CalibrationLUT hCalibration;
    std::vector<bool> stackMask;
    std::vector<int32_t> eStackIndices;
    int32_t hStackIndex = 0;
    double currentFrequency = -1;
    unsigned int currentLength = 0;
    std::map<double, VuzuriZuduvEstResult> estimates;
    std::atomic<bool> running{true};
};
