/*
 * Loads, holds and saves an MT result file, which is a packed header followed by one
 * MTResultContent record per frequency. In memory the records are kept as a frequency-ordered map
 * of cross-power averages. load fills the header fields and, for the current and untrimmed
 * versions, the map; files of version 3 or below keep only the header and path, and their results
 * are read on demand through MTResultLegacyContentReader. getMTResult, getMTResults and
 * getSignalResult derive impedance, tipper, amplitude and coherence values from the stored
 * matrices, and saveToCsv writes a table of such results.
 */
#include "vtlib/results/MTResultFileHandler.h"

#include "vtlib/base/AtomicFileWriter.h"
#include "vtlib/base/VtFile.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/engine/MTCoherence.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/MTResultContent.h"
#include "vtlib/results/MTResultLegacyContentReader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>

const std::string MTResultFileHandler::MT_RESULT_TYPE_NAME = "MT Result";

namespace {

void corrupted(const std::string& path) {
    std::cout << "File " << path << " corrupted: unexpected end of file." << std::endl;
}

} // namespace

MTResultFileHandler::MTResultFileHandler(const std::string& path_) {
    load(path_);
}

MTResultFileHandler::~MTResultFileHandler() = default;

// numRecords is capped at MAX_RECORDS, and save writes exactly that many records.
MTResultHeader MTResultFileHandler::populateHeaderData() const {
    MTResultHeader header;
    header.version = version;
    header.carriedInt = carriedInt;
    checkAndSaveString(header.text1, text1, MTResultHeader::TEXT1_BYTES);
    checkAndSaveString(header.text2, text2, MTResultHeader::TEXT2_BYTES);
    checkAndSaveString(header.text3, text3, MTResultHeader::TEXT3_BYTES);
    header.numRecords = uint16_t(results.size() > MAX_RECORDS ? MAX_RECORDS : results.size());
    header.carriedShort1 = carriedShort1;
    header.carriedByte = carriedByte;
    header.carriedShort2 = carriedShort2;
    header.combined = combined;
    return header;
}

bool MTResultFileHandler::load(const std::string& path_) {
    // An empty argument falls back to the path of the last successful load or save target.
    const std::string target = path_.empty() ? path : path_;
    if (target.empty()) {
        std::cout << "Error: Empty path, cannot load MTResult file." << std::endl;
        return false;
    }
    VtFile<VtFStreamWrapper> file(MT_RESULT_TYPE_NAME, target, VT_FILE_READ, VT_FILE_BINARY);
    std::string fixed = target;
    fixPathBasedOnOS(fixed);
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(fixed, error);
    // Counts are checked against the file's size, so a damaged file never reads past its end.
    if (error || size < sizeof(MTResultHeader)) {
        corrupted(target);
        return false;
    }
    MTResultHeader header;
    // The header is read raw and byte for byte, matching its packed layout.
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    version = header.version;
    carriedInt = header.carriedInt;
    text1 = fixedFieldText(header.text1, MTResultHeader::TEXT1_BYTES);
    text2 = fixedFieldText(header.text2, MTResultHeader::TEXT2_BYTES);
    text3 = fixedFieldText(header.text3, MTResultHeader::TEXT3_BYTES);
    numRecords = header.numRecords;
    carriedShort1 = header.carriedShort1;
    carriedByte = header.carriedByte;
    carriedShort2 = header.carriedShort2;
    combined = header.combined;

    // Legacy files keep their header and path; results is left as it was, because legacy results
    // are read on demand.
    if (version <= 3) {
        path = target;
        return true;
    }
    if (version != MTResultHeader::CURRENT_VERSION && version != MTResultHeader::UNTRIMMED_VERSION) {
        std::cout << "Warning: Not supported MTResultFile version " << unsigned(version) << std::endl;
        return false;
    }

    results.clear();
    // Only whole records that fit are read. If the header claims 12 records but only 5 fit, those
    // 5 are loaded and the file is then reported as corrupted.
    const uint64_t available = (size - sizeof(MTResultHeader)) / sizeof(MTResultContent);
    const uint64_t count = available < numRecords ? available : numRecords;
    MTResultContent record;
    for (uint64_t k = 0; k < count; ++k) {
        file.read(reinterpret_cast<char*>(&record), sizeof record);
        // A NaN key would break the map's ordering for every other frequency.
        if (!std::isfinite(record.frequency)) {
            std::cout << "Warning: record " << k << " of " << target << " has no usable frequency, skipped"
                      << std::endl;
            continue;
        }
        // A repeated frequency overwrites the earlier record.
        results[record.frequency] = record.toCpAvgOut();
    }
    if (count < numRecords) {
        corrupted(target);
        // results keep the records read so far, but path is not updated.
        return false;
    }
    if (results.empty())
        std::cout << "Warning: empty MT Result file loaded." << std::endl;
    path = target;
    return true;
}

bool MTResultFileHandler::save(const std::string& path_) {
    if (results.empty()) {
        std::cout << "Error: no data in MTResultFileHandler, nothing to save." << std::endl;
        return false;
    }
    // A legacy uncombined result cannot be written in the current layout.
    if (version <= 3 && combined == 0) {
        std::cout << "Error: legacy UNCOMBINED is read-only, cannot save." << std::endl;
        return false;
    }
    // A version-5 result not computed again since is stored as version 5, so that it is computed
    // again whole once its cross powers can be read; the owner marks a result it computed anew.
    if (version != MTResultHeader::UNTRIMMED_VERSION)
        version = MTResultHeader::CURRENT_VERSION;
    const std::string target = path_.empty() ? path : path_;

    const MTResultHeader header = populateHeaderData();
    if (results.size() > MAX_RECORDS)
        std::cout << "Warning: MT Processing results contain " << results.size()
                  << " frequencies. Only the first " << MAX_RECORDS << " frequencies will be written in "
                  << MT_RESULT_TYPE_NAME << " file" << std::endl;

    // commit runs only after the header and every record have been written fully; each early
    // return skips it.
    AtomicFileWriter file(MT_RESULT_TYPE_NAME, target);
    if (file.write(reinterpret_cast<const char*>(&header), sizeof header) != long(sizeof header)) {
        std::cout << "Warning: MTResultHeader saving incomplete. In saving MTResultFileHandler" << std::endl;
        return false;
    }
    unsigned written = 0;
    for (const auto& entry : results) {
        // The map is ordered by frequency, so when there are more than MAX_RECORDS entries the
        // lowest frequencies are the ones written.
        if (written++ >= header.numRecords)
            break;
        const MTResultContent record(entry.second);
        if (file.write(reinterpret_cast<const char*>(&record), sizeof record) != long(sizeof record)) {
            std::cout << "Warning: MTResultContent saving incomplete. In saving MTResultFileHandler"
                      << std::endl;
            return false;
        }
    }
    file.commit();
    return true;
}

MTOutParams MTResultFileHandler::getMTResult(double frequency) const {
    // Legacy results are read from the file again on every call, looked up by exact frequency.
    if (isLegacy()) {
        const MTResultLegacyContentReader reader(path, numRecords);
        const auto found = reader.results.find(frequency);
        return found == reader.results.end() ? MTOutParams() : found->second;
    }
    const auto found = results.find(frequency);
    if (found == results.end()) {
        // With 17 significant digits the requested frequency prints exactly enough to tell it
        // apart from a nearby stored key.
        std::cout.precision(17);
        std::cout << "Warning: Can not find freq " << frequency << " in MTResultFileHandler::getMTResult"
                  << std::endl;
        return MTOutParams();
    }
    return mtParams(frequency, found->second, overlapInflationAt(overlapInflations, frequency));
}

MTOutParams MTResultFileHandler::mtParams(double frequency, const CrossPowerAvgOut& average,
                                          double overlapInflation) {
    MTOutParams out;
    // An average with no used windows gives default parameters.
    if (average.numUsed == 0)
        return out;
    // The stored radians are converted back to degrees for the computation, and the estimate count
    // is adjusted by the overlap inflation for this frequency.
    ComputeMtParamsFromXpower(frequency, PROC_CHAN_LOCAL, average.matrix,
                              independentEstimates(double(average.numEstimates), overlapInflation),
                              MT_ROTATION_ANGLE, radianToDegrees(average.rotationAngle), out);
    // A tipper formed without a vertical field is absent, not 0.
    if (!holdsVerticalField(average.matrix))
        out.tipper = TipperResults();
    return out;
}

std::map<double, MTOutParams> MTResultFileHandler::getMTResults() const {
    if (isLegacy())
        return MTResultLegacyContentReader(path, numRecords).results;
    std::map<double, MTOutParams> all;
    for (const auto& entry : results)
        all.emplace_hint(all.end(), entry.first,
                         mtParams(entry.first, entry.second, overlapInflationAt(overlapInflations, entry.first)));
    return all;
}

SignalOut MTResultFileHandler::getSignalResult(double frequency) const {
    SignalOut out;
    const auto found = results.find(frequency);
    if (found == results.end()) {
        std::cout << "Warning: frequency not found in MTResultFileHandler::getSignalOut" << std::endl;
        return out;
    }
    if (isLegacy()) {
        std::cout << "Warning: no signal content saved for legacy MT result file" << std::endl;
        return out;
    }
    const CrossPowerAvgOut& average = found->second;
    constexpr unsigned N = MTResultContent::CHANNELS;
    out.amplitudes.resize(N);
    for (unsigned i = 0; i < N; ++i)
        out.amplitudes[i] = average.numUsed == 0 ? 0.0 : std::sqrt(average.matrix(i, i).real());
    for (unsigned i = 0; i < N; ++i)
        for (unsigned j = 0; j < N; ++j)
            out.coherences[i + N * j] = MTCoherence::coherenceFromXPow(average.matrix, i, j);
    out.coherences[49] = MTCoherence::predictedElectricCoh(average.matrix, Ex);
    out.coherences[50] = MTCoherence::predictedElectricCoh(average.matrix, Ey);
    out.coherences[51] = MTCoherence::predictedMagneticCoh(average.matrix, Hx);
    out.coherences[52] = MTCoherence::predictedMagneticCoh(average.matrix, Hy);
    return out;
}

double MTResultFileHandler::getFormattedPhase(PhaseUnit unit, double radians) {
    return unit == Degrees ? radianToDegrees(radians) : radians;
}

bool MTResultFileHandler::saveToCsv(std::string path_, std::map<double, MTOutParams> results_, PhaseUnit unit,
                                    double lowerFrequency, double upperFrequency, bool tipper,
                                    const std::vector<std::pair<std::string, std::string>>& notes) {
    VtFile<VtFStreamWrapper> file(MT_RESULT_TYPE_NAME, path_, VT_FILE_WRITE, VT_FILE_TEXT);
    const std::string u = unit == Radians ? "Radians" : "Degrees";
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(16);
    // Each note becomes a "key;value" line above the column header.
    for (const auto& note : notes)
        text << note.first << ';' << note.second << '\n';
    text << "Frequency [Hz];Magnitude RHO XY [Ohm.m];Magnitude RHO YX [Ohm.m];Phase RHO XY [" << u
         << "];Phase RHO YX [" << u
         << "];Variance Magnitude RHO XY [Ohm.m];Variance Magnitude RHO YX [Ohm.m];"
         << "Variance Phase RHO XY [" << u << "];Variance Phase RHO YX [" << u
         << "];Magnitude IMP XY;Magnitude IMP YX;Variance Magnitude IMP XY;Variance Magnitude IMP YX;";
    if (tipper)
        text << "Magnitude Tipper ZX;Magnitude Tipper ZX Phase [" << u << "];Magnitude Tipper ZY;"
             << "Magnitude Tipper ZY Phase [" << u << "];Tipper Magnitude;Tipper Phase [" << u << "];";
    text << '\n';

    for (const auto& entry : results_) {
        const double f = entry.first;
        // Zero frequencies are always skipped, and a bound of 0 means no limit. With lower 1 and
        // upper 0, every frequency from 1 Hz up is kept.
        if (f == 0 || (lowerFrequency != 0 && f < lowerFrequency) ||
            (upperFrequency != 0 && f > upperFrequency))
            continue;
        const MTOutParams& p = entry.second;
        const TensorResults& t = p.tensor;
        auto phase = [unit](double radians) { return getFormattedPhase(unit, radians); };
        // A variance is in the square of the column's unit.
        auto phaseVariance = [phase](double squareRadians) { return phase(phase(squareRadians)); };
        // A field without a value (a missing error, a phase of nothing) is left empty: spreadsheets
        // read "nan" as text, or as a number.
        const auto field = [&text](double v) {
            if (std::isfinite(v))
                text << v;
            text << ';';
        };
        // The modulus carries half the variance of the complex impedance.
        for (double v : {f, t.rhoXY, t.rhoYX, phase(t.phsXY), phase(t.phsYX), t.varRhoXY, t.varRhoYX,
                         phaseVariance(t.varPhsXY), phaseVariance(t.varPhsYX), std::abs(t.zxy),
                         std::abs(t.zyx), t.varZxy / 2, t.varZyx / 2})
            field(v);
        if (tipper) {
            const TipperResults& tp = p.tipper;
            // Component phases come from atan2 of each complex tipper element, and the overall
            // phase from tp.phase.
            for (double v :
                 {std::abs(tp.tzx), phase(std::atan2(tp.tzx.imag(), tp.tzx.real())), std::abs(tp.tzy),
                  phase(std::atan2(tp.tzy.imag(), tp.tzy.real())), std::abs(tp.magnitude), phase(tp.phase)})
                field(v);
        }
        text << '\n';
    }
    const std::string out = text.str();
    // The file is opened before the text is built; false is returned on a short write or a failed
    // close.
    const long written = file.write(out.data(), out.size());
    const bool closed = file.close();
    return closed && written == long(out.size());
}
