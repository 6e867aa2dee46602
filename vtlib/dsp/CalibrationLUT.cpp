/*
 * Implements frequency-response tables whose records are kept in ascending frequency. The
 * constructor and addRecord insert in order, findClosestFreqIdx yields indices that can serve as
 * hints to getInterpolatedResponse, and the product operator merges two ascending tables point by
 * point, multiplying each point by the other table's interpolated response. The in-place edits
 * (inverse, phase sign, shift, sample delay) rewrite magnitude or phase of every record. The
 * inversion flags toggle and the delay accumulates, so repeated calls compose.
 */
#include "vtlib/dsp/CalibrationLUT.h"

#include "vtlib/base/VtUtils.h"
#include "vtlib/dsp/EstimationMath.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
constexpr double kPi = 3.141592653589793;

// Magnitude and phase in degrees to a complex value; magnitude 2 at phase 90 gives about (0, 2).
std::complex<double> valueOf(const CALIBRATION_CALC& r) {
    const double p = r.phase * kPi / 180.0;
    return {r.magnitude * std::cos(p), r.magnitude * std::sin(p)};
}

// Argument in degrees, in (-180, 180].
double argDeg(const std::complex<double>& z) {
    const double d = std::atan2(z.imag(), z.real()) * 180.0 / kPi;
    // atan2 gives -180 for a negative real part with a negative-zero imaginary part; mapping it to
    // 180 keeps the range half-open.
    return d == -180.0 ? 180.0 : d;
}

bool isAscending(const CalibrationLUT& t) {
    // Only the end records are compared; an empty table counts as not ascending, so a product with
    // it comes back empty.
    return !t.records.empty() && t.records.front().freq <= t.records.back().freq;
}
} // namespace

CalibrationLUT::CalibrationLUT(const CalEntry_S* entries, unsigned int count) {
    records.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        CALIBRATION_CALC r;
        r.freq = entries[i].freq;
        r.magnitude = entries[i].magnitude;
        r.phase = entries[i].phase;
        addRecord(r);
    }
}

void CalibrationLUT::addRecord(CALIBRATION_CALC record) {
    // A sorted table takes the record at its place; only a table filled through `records`
    // directly needs the full sort.
    if (std::is_sorted(records.begin(), records.end(), compareByFreq)) {
        records.insert(std::upper_bound(records.begin(), records.end(), record, compareByFreq), record);
        return;
    }
    records.push_back(record);
    std::sort(records.begin(), records.end(), compareByFreq);
}

bool CalibrationLUT::compareByFreq(const CALIBRATION_CALC& a, const CALIBRATION_CALC& b) {
    return a.freq < b.freq;
}

CALIBRATION_CALC& CalibrationLUT::operator[](int i) {
    if (i >= 0 && static_cast<size_t>(i) < records.size())
        return records[static_cast<size_t>(i)];
    std::cout << "Invalid CalibrationLUT index! returning Empty CalibrationLUT" << std::endl;
    emptyRecord = CALIBRATION_CALC(); // a caller may have written into it
    return emptyRecord;
}

int CalibrationLUT::findClosestFreqIdx(double f, bool fromLow) const {
    const int n = static_cast<int>(records.size());
    // An empty table has no index, and a single record is the closest whatever f is.
    if (n == 0)
        return -1;
    if (n == 1)
        return 0;
    static const char* unsorted =
        "Cal records is not sorted from low frequency to high. Cannot find Closest FreqIdx. ";
    if (fromLow) {
        // Walks up, checking each adjacent pair as it goes; with frequencies 1, 10, 100, f = 10
        // reaches the end and returns 2, while f = 0.5 returns 0.
        for (int i = 0;; ++i) {
            if (i == n - 1)
                return n - 1;
            if (records[i].freq > records[i + 1].freq) {
                std::cout << unsorted << std::endl;
                return -1;
            }
            if (records[i].freq > f)
                return i;
        }
    }
    // With frequencies 1, 10, 100, f = 50 stops at j = 1, and f = 10 runs down to 0 because the
    // test is strict.
    for (int j = n - 1;; --j) {
        if (j == 0)
            return 0;
        if (records[j - 1].freq > records[j].freq) {
            std::cout << unsorted << std::endl;
            return -1;
        }
        if (f > records[j].freq)
            return j;
    }
}

std::complex<double> CalibrationLUT::getInterpolatedResponse(const CalibrationLUT& target, unsigned int k,
                                                             const CalibrationLUT& source,
                                                             unsigned int hint) {
    const size_t m = source.records.size();
    if (m == 0 || k >= target.records.size())
        return 0.0;
    // A one-record table is taken as flat: there is no slope to extrapolate along.
    if (m == 1)
        return valueOf(source.records[0]);

    const double f = target.records[k].freq;
    // The hint is clamped to [1, m-1] so lo and hi are always two adjacent records; a frequency
    // outside them is extrapolated along that pair.
    size_t u = hint;
    if (u == 0)
        u = 1;
    else if (u >= m)
        u = m - 1;
    const CALIBRATION_CALC& lo = source.records[u - 1];
    const CALIBRATION_CALC& hi = source.records[u];

    double mag;
    if (lo.magnitude > 0 && hi.magnitude > 0 && lo.freq > 0 && hi.freq > 0 && f > 0) {
        mag = std::pow(10.0, EstimationMath::interpol(std::log10(lo.freq), std::log10(hi.freq),
                                                      std::log10(lo.magnitude), std::log10(hi.magnitude),
                                                      std::log10(f)));
    } else {
        // A zero magnitude or frequency has no logarithm; a straight line keeps the value finite.
        mag = EstimationMath::interpol(lo.freq, hi.freq, lo.magnitude, hi.magnitude, f);
    }

    double pl = lo.phase;
    double pu = hi.phase;
    // Takes the short way round: lo at 170 and hi at -170 become -190 and -170, so a 20-degree
    // step is interpolated instead of 340.
    if (std::fabs(pu - pl) > 180.0) {
        if (pu > pl)
            pu -= 360.0;
        else
            pl -= 360.0;
    }
    const double ph = EstimationMath::interpol(lo.freq, hi.freq, pl, pu, f) * kPi / 180.0;
    return {mag * std::cos(ph), mag * std::sin(ph)};
}

CalibrationLUT operator*(const CalibrationLUT& a, const CalibrationLUT& b) {
    CalibrationLUT result;
    if (!isAscending(a) || !isAscending(b))
        return result;

    const size_t na = a.records.size();
    const size_t nb = b.records.size();
    result.records.reserve(na + nb);
    size_t i = 0;
    size_t j = 0;
    while (i < na || j < nb) {
        // Takes from a only while it is strictly lower, so on equal frequencies b's record goes
        // first and a's matching record is then skipped by the check against the last output
        // frequency.
        const bool takeA = j >= nb || (i < na && a.records[i].freq < b.records[j].freq);
        const CalibrationLUT& own = takeA ? a : b;
        const CalibrationLUT& other = takeA ? b : a;
        const size_t idx = takeA ? i : j;
        const size_t otherIdx = takeA ? j : i;
        const CALIBRATION_CALC& rec = own.records[idx];

        if (result.records.empty() || !isEqual(rec.freq, result.records.back().freq, 0)) {
            // The other table's merge position is the next record not yet taken, so the hint
            // segment brackets this frequency; once that table is used up the clamp extrapolates
            // from its last pair.
            const std::complex<double> z = valueOf(rec) * CalibrationLUT::getInterpolatedResponse(
                                                              own, static_cast<unsigned int>(idx), other,
                                                              static_cast<unsigned int>(otherIdx));
            CALIBRATION_CALC out;
            out.freq = rec.freq;
            out.magnitude = std::abs(z);
            out.phase = argDeg(z);
            result.records.push_back(out);
        }
        if (takeA)
            ++i;
        else
            ++j;
    }
    // The merge of two sorted tables is sorted; only the end records of the operands were
    // checked, so a disordered interior still gets the one sort that restores the invariant.
    if (!std::is_sorted(result.records.begin(), result.records.end(), CalibrationLUT::compareByFreq))
        std::sort(result.records.begin(), result.records.end(), CalibrationLUT::compareByFreq);
    return result;
}

CalibrationLUT operator*=(CalibrationLUT& a, const CalibrationLUT& b) {
    a = a * b;
    return a;
}

void CalibrationLUT::toInverse() {
    for (CALIBRATION_CALC& r : records) {
        std::complex<double> z = valueOf(r);
        // A zero response has no inverse; it stays at magnitude 0 and its phase becomes 0.
        if (std::abs(z) != 0.0)
            z = 1.0 / z;
        r.magnitude = std::abs(z);
        r.phase = argDeg(z);
    }
    // Toggled, not set, so inverting twice restores the flag along with the values.
    inverted = !inverted;
}

void CalibrationLUT::invertPhase() {
    for (CALIBRATION_CALC& r : records)
        r.phase = -r.phase;
    phaseInverted = !phaseInverted;
}

void CalibrationLUT::unwrapPhases(const double& reference) {
    for (CALIBRATION_CALC& r : records)
        r.phase = EstimationMath::angleUnwarp_deg(r.phase, reference);
}

void CalibrationLUT::shiftPhases(const double& degrees) {
    for (CALIBRATION_CALC& r : records)
        r.phase += degrees;
}

void CalibrationLUT::correctDigitalSampleDelay(const double& samples, const double& samplingRate) {
    // Delay in seconds, added to each phase as 360·f·delay; 37 samples at 1000 Hz is 0.037 s,
    // adding 133.2 degrees at 10 Hz. Phases are not rewrapped.
    const double delay = samples / samplingRate;
    for (CALIBRATION_CALC& r : records)
        r.phase += 360.0 * r.freq * delay;
    sampleDelay += delay;
}

void CalibrationLUT::print() const {
    for (const CALIBRATION_CALC& r : records)
        std::cout << r.freq << "\t" << r.magnitude << "\t" << r.phase << "\t" << std::endl;
}
