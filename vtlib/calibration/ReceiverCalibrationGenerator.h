#pragma once

#include "vtlib/calibration/CalAxisOrChannel.h"
#include "vtlib/calibration/CalResponseHeader_R.h"
#include "vtlib/calibration/CalResponseRecord_R.h"
#include "vtlib/calibration/CalStepGroup_S.h"
#include "vtlib/calibration/CalibrationGenerator.h"
#include "vtlib/calibration/EquivalentFilterParams_S.h"
#include "vtlib/calibration/KBXSim_Magnetic.h"

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Turns a receiver internal calibration recording (the built-in schedule, one group per
// selectable low-pass setting) into a receiver calibration file with one response per
// group. Its static functions post-process any receiver calibration on reading.
class ReceiverCalibrationGenerator : public CalibrationGenerator {
public:
    using Responses = std::map<std::string, std::map<int, std::vector<CalResponseRecord_R>>>;
    using EstimateMap = std::map<double, std::vector<std::complex<double>>>;

    explicit ReceiverCalibrationGenerator(const std::map<std::string, std::string>& channels);

    void setup(bool is96k) override;
    std::map<std::string, unsigned int> process(std::string folder, bool force) override;
    void processFreq(const unsigned int& group, const unsigned int& step);
    // Removes the file being written, if any.
    void cleanup();

    // Turns each point's phase by 2 pi f delay (delay in seconds).
    static void CompensateForDelay(std::vector<CalResponseRecord_R>& points, double delay);
    // Fits the second-order low-pass that stands for every response (tag -> index -> f0, Q).
    static std::map<std::string, std::map<int, EquivalentFilterParams_S>> calculateEquivalentResponseParams(
        const Responses& responses, const std::map<std::string, std::string>& boards,
        const std::map<std::string, std::shared_ptr<KBXSim_Magnetic>>& simulations);
    // Extends every response below its lowest point down to 1e-5 Hz, seven points a decade,
    // with the fitted low-pass times the board's common input filter.
    static void appendSyntheticTails(Responses& responses,
                                     const std::map<std::string, CalAxisOrChannel>& tagRecords);

private:
    std::map<std::string, double> totalGains;
    std::vector<CalStepGroup_S> schedule;
    std::map<std::string, std::unique_ptr<EstimateMap>> estimates;
    std::string outputPath;
    std::map<std::string, std::map<int, CalResponseHeader_R>> responseHeaders;
    Responses responses;
    int64_t firstStart = 0;
    int64_t firstStop = 0;
};
