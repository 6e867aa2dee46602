/*
 * Derives each synthetic channel's board fingerprint, gains and scale factors, then from them the
 * 24-bit counts written to raw files and the values a reader should return. fingerprintBytes is
 * built from the board fields unless an override replaces it. gain, attenuatorFactor and
 * preampGain read their settings back from those bytes, so an override also changes the scaling.
 * Two scale paths exist: totalGain follows the electric bit (bit 3) and detectedTotalGain follows
 * bit 5, so a test can make the writer and the reader disagree. Raw content comes first from
 * counts, then from samples, then from the signal, and is quantised by countStep. makeStacks fills
 * stacked-file records from a signal.
 */
#include "support/SyntheticChannel.h"

#include <cmath>
#include <utility>

namespace orvtest {

namespace {
bool startsWith(const std::string& s, const char* prefix) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test; an empty
    // prefix always matches.
    return s.rfind(prefix, 0) == 0;
}

// Boards of the first generation use the wide gain steps and the exact 0.1 attenuator.
bool firstGenerationBoard(const std::string& name) {
    return startsWith(name, "KBX01") || startsWith(name, "KBX03") || startsWith(name, "KBX05-A");
}

constexpr double kTwoPowMinus31 = 1.0 / 2147483648.0;

// Nearest 24-bit count of a value, saturated.
int32_t quantise(double value, double step) {
    // Written as !(step > 0.0) so that a NaN step also returns 0, as does a NaN or infinite value.
    if (!(step > 0.0) || !std::isfinite(value))
        return 0;
    // nearbyint follows the current rounding mode; in the default mode a value of exactly 2.5
    // steps rounds to 2. The result is then clamped to the signed 24-bit range.
    const double c = std::nearbyint(value / step);
    if (c > 8388607.0)
        return 8388607;
    if (c < -8388608.0)
        return -8388608;
    return static_cast<int32_t>(c);
}
} // namespace

SyntheticChannel::SyntheticChannel(int idx, std::string t) : index(idx), tag(std::move(t)) {
    // An empty tag, or any first letter other than H or C, gives an electric channel.
    const char c = tag.empty() ? 'E' : tag[0];
    kind = c == 'H' ? ChannelKind::Magnetic : c == 'C' ? ChannelKind::Current : ChannelKind::Electric;
}

bool SyntheticChannel::electric() const {
    // When an override is set, its bits win over both electricBit and kind.
    if (fingerprintOverride)
        return ((*fingerprintOverride)[1] >> 3) & 1;
    return electricBit.value_or(kind == ChannelKind::Electric);
}

bool SyntheticChannel::detectedElectric() const {
    if (fingerprintOverride)
        return ((*fingerprintOverride)[1] >> 5) & 1;
    return detectedElectricBit.value_or(electric());
}

std::array<uint8_t, 8> SyntheticChannel::fingerprintBytes() const {
    if (fingerprintOverride)
        return *fingerprintOverride;
    std::array<uint8_t, 8> b{};
    // Masking keeps each field in its own bits, so a gainCode of 5 is stored as code 1.
    b[0] = static_cast<uint8_t>((lpfOn ? 0x80 : 0) | (lpfSelect & 3) | ((gainCode & 3) << 2) |
                                (preamp ? 0x10 : 0));
    b[1] = static_cast<uint8_t>((sensorRange5V ? 0x01 : 0) | (differential ? 0x02 : 0) |
                                (supply7V ? 0x04 : 0) | (electric() ? 0x08 : 0) |
                                (coilCalibration ? 0x10 : 0) | (detectedElectric() ? 0x20 : 0));
    b[4] = attenuator ? 1 : 0;
    b[5] = static_cast<uint8_t>(dcRaw & 0xFF);
    b[6] = static_cast<uint8_t>(dcRaw >> 8);
    return b;
}

double SyntheticChannel::gain() const {
    static const double wide[4] = {1, 4, 16, 32};
    static const double narrow[4] = {1, 4, 6, 8};
    // With gain code 2, a KBX01 board gives 16 while the default KBX06-B gives 6.
    const int code = (fingerprintBytes()[0] >> 2) & 3;
    return firstGenerationBoard(boardName) ? wide[code] : narrow[code];
}

double SyntheticChannel::attenuatorFactor() const {
    if (!(fingerprintBytes()[4] & 1))
        return 1.0;
    // Only first-generation boards use exactly 0.1; every other board name, including an empty
    // one, gets the other factor.
    return firstGenerationBoard(boardName) ? 0.1 : 0.10013402259237986;
}

double SyntheticChannel::preampGain() const {
    // The preamplifier counts only on electric channels; a magnetic channel with bit 4 set still
    // gets 1.
    if (!electric() || !(fingerprintBytes()[0] & 0x10))
        return 1.0;
    // KBX05 and KBX06 boards carry the x8 preamplifier; KBX01, KBX03 and unknown boards x4.
    return startsWith(boardName, "KBX05") || startsWith(boardName, "KBX06") ? 8.0 : 4.0;
}

double SyntheticChannel::sensorRange() const {
    // Electric channels always use a 10 V range; bit 0 of byte 1 affects only the other kinds.
    if (electric())
        return 10.0;
    return (fingerprintBytes()[1] & 1) ? 5.0 : 10.0;
}

double SyntheticChannel::totalGain() const {
    return electric() ? attenuatorFactor() * preampGain() * gain() : gain();
}

double SyntheticChannel::detectedTotalGain() const {
    return detectedElectric() ? attenuatorFactor() * preampGain() * gain() : gain();
}

static double scaleFor(Units units, double range, double totalGain) {
    switch (units) {
    case Units::AdcCounts:
        // 1/256 undoes the shift by 8, so a stored sample becomes its 24-bit count.
        return 0.00390625;
    case Units::AdcVolts:
        // Example: with a range of 10 and a total gain of 1, one count (256 stored units) is 10 /
        // 2^23, about 1.19e-6 V; InputVoltsX10 divides by 0.1 and so multiplies this by 10.
        return range * kTwoPowMinus31;
    case Units::InputVolts:
        return range * kTwoPowMinus31 / totalGain;
    case Units::InputVoltsX10:
        return range * kTwoPowMinus31 / totalGain / 0.1;
    case Units::InputVoltsX20:
        return range * kTwoPowMinus31 / totalGain / 0.05;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from a number.
    return 0.0;
}

double SyntheticChannel::scaleFactor(Units units) const {
    return scaleFor(units, sensorRange(), totalGain());
}

double SyntheticChannel::rawReaderScaleFactor(Units units) const {
    return scaleFor(units, sensorRange(), detectedTotalGain());
}

double SyntheticChannel::physicalAt(uint64_t n) const {
    if (!samples.empty())
        return n < samples.size() ? samples[n] : 0.0;
    return signal ? signal(static_cast<double>(n) / sampleRate) : 0.0;
}

double SyntheticChannel::countStep() const {
    return scaleFactor(signalUnits) * 256.0;
}

int32_t SyntheticChannel::toCount(double value) const {
    return quantise(value, countStep());
}

int32_t SyntheticChannel::countAt(uint64_t n) const {
    return countAt(n, countStep());
}

int32_t SyntheticChannel::countAt(uint64_t n, double step) const {
    // Explicit counts are returned without clamping and take precedence over samples and the
    // signal.
    if (!counts.empty())
        return n < counts.size() ? counts[n] : 0;
    return quantise(physicalAt(n), step);
}

double SyntheticChannel::countValue(int32_t count, Units units) const {
    // Scaled with detectedTotalGain, so when bit 5 differs from bit 3 this differs from
    // quantised(), which uses totalGain.
    return static_cast<double>(count * 256) * rawReaderScaleFactor(units);
}

double SyntheticChannel::quantised(double value) const {
    return static_cast<double>(toCount(value) * 256) * scaleFactor(signalUnits);
}

double SyntheticChannel::expectedRaw(uint64_t n, Units units) const {
    const double scale = rawReaderScaleFactor(units);
    return static_cast<double>(countAt(n) * 256) * (polInv ? -scale : scale);
}

double SyntheticChannel::decimatedValue(double t) const {
    // The round trip through float reproduces the precision that a decimated file stores.
    return static_cast<double>(static_cast<float>(signal ? signal(t) : 0.0));
}

double SyntheticChannel::expectedDecimated(double t) const {
    const double v = decimatedValue(t);
    return polInv ? -v : v;
}

std::vector<StackRecord> makeStacks(unsigned count, unsigned samplesPerStack, float sampleRate,
                                    float txFrequency, uint32_t firstTime, uint32_t timeStep,
                                    const Signal& signal, uint32_t numberOfStacks) {
    std::vector<StackRecord> out(count);
    for (unsigned k = 0; k < count; ++k) {
        StackRecord& r = out[k];
        r.numberOfStacks = numberOfStacks;
        r.sampleRate = sampleRate;
        // Record times are computed in uint32 and can wrap; sample i is taken at i / sampleRate in
        // every record, so all records hold the same samples.
        r.time = firstTime + k * timeStep;
        r.txFrequency = txFrequency;
        r.samples.resize(samplesPerStack);
        for (unsigned i = 0; i < samplesPerStack; ++i)
            r.samples[i] = static_cast<float>(signal ? signal(i / static_cast<double>(sampleRate)) : 0.0);
    }
    return out;
}

} // namespace orvtest
