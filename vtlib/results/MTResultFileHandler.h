#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/results/MTResultHeader.h"
#include "vtlib/results/PhaseUnit.h"
#include "vtlib/results/SignalOut.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The MT result file, a processed MT site's plot cache: the final averaged cross-power
// matrix of every frequency, from which results, amplitudes and coherences are computed
// on demand. Versions 5 and 6 hold MTResultContent records; versions 0 to 3 hold computed
// results (MTResultLegacyContentReader) and are answered from the file. Load and save
// report failure by returning false; the file layer throws VtException when a file
// cannot be opened.
class MTResultFileHandler {
public:
    static const std::string MT_RESULT_TYPE_NAME; // "MT Result"
    static constexpr unsigned MAX_RECORDS = 65535;

    MTResultFileHandler() = default;
    explicit MTResultFileHandler(const std::string& path);
    virtual ~MTResultFileHandler();

    bool load(const std::string& path);
    // Written under a temporary name and moved over the target once complete, as version 6, or as
    // version 5 when it holds that version (a result loaded as such and not computed anew).
    bool save(const std::string& path);
    MTResultHeader populateHeaderData() const;

    MTOutParams getMTResult(double frequency) const;
    std::map<double, MTOutParams> getMTResults() const;
    SignalOut getSignalResult(double frequency) const;

    // `notes` are "name;value" lines written above the table's header line.
    static bool saveToCsv(std::string path, std::map<double, MTOutParams> results, PhaseUnit unit,
                          double lowerFrequency, double upperFrequency, bool tipper,
                          const std::vector<std::pair<std::string, std::string>>& notes = {});
    static double getFormattedPhase(PhaseUnit unit, double radians);

    bool isLegacy() const { return version <= 3; }

    // The file last loaded; load and save use it when given an empty path.
    std::string path;

    // Header fields, as loaded or at the defaults of a new file.
    uint8_t version = MTResultHeader::CURRENT_VERSION;
    int32_t carriedInt = 0;
    std::string text1, text2, text3; // at most 63, 249 and 99 characters are stored
    uint16_t numRecords = 0;
    int16_t carriedShort1 = -1;
    int8_t carriedByte = 1;
    int16_t carriedShort2 = -1;
    uint16_t combined = 1;

    // The owner puts the final average of each frequency here, keyed by its frequency.
    std::map<double, CrossPowerAvgOut> results;
    // Per frequency, the overlap inflation of the estimator that made its windows
    // (MTProcessing::overlapInflations); not stored in the file, the owner sets it. A
    // frequency without one counts its windows as independent.
    std::map<double, double> overlapInflations;

    // The MT result of one average whose windows overlap with the given inflation; the
    // defaults when it used no estimate.
    static MTOutParams mtParams(double frequency, const CrossPowerAvgOut& average, double overlapInflation);
};
