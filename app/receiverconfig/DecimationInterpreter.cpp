/*
 * Decodes a decimation scheme, given either as a JSON object or as the packed 32-bit word, into
 * per-rate counts, a period and the library's level list, and words it for display. Both
 * constructors fill the same fields and end with populateDecLevelsInfo. The JSON constructor also
 * packs the word, so the later checks read the word's layout and bits in the same way for either
 * source. Two JSON shapes are read: a "version_1" object with five counts, and an older pair of
 * levels beside the divider id.
 */
#include "receiverconfig/DecimationInterpreter.h"

#include "vtlib/base/TimeSeriesConstants.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cmath>

namespace {

// Set in the word built from a version_1 object, beside the counts packed into bits 4 to 23.
constexpr uint32_t VERSION_1_LAYOUT = 0x40000000u;

// An integral JSON number, else 0 (absent keys, texts, fractions).
qint64 integralValue(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Rejects NaN, infinities, fractions and magnitudes above 9e15, which lies below 2^53, where a
    // double still holds every integer exactly, so the cast cannot overflow. Example: 2.5 and the
    // text "2" both give 0.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return 0;
    return static_cast<qint64>(d);
}

QString tr(const char* text) {
    return QCoreApplication::translate("DecimationInterpreter", text);
}

} // namespace

DecimationInterpreter::DecimationInterpreter(ReceiverTypes type, const QJsonObject& decimation)
    : receiverType(type) {
    qint64 dividerId = integralValue(decimation.value(QStringLiteral("divider_id")));
    // -1 is read as code 0. Only the low four bits enter the word, so an id of 17 would be stored
    // as 1.
    if (dividerId == -1)
        dividerId = 0;
    uint32_t word = static_cast<uint32_t>(dividerId) & 0xFu;

    if (decimation.contains(QStringLiteral("version_1"))) {
        const QJsonObject v1 = decimation.value(QStringLiteral("version_1")).toObject();
        // The masks keep each count inside its field: six bits (0 to 63) for the three burst
        // counts and one bit for the two continuous flags. A count of 64 becomes 0 instead of
        // spilling into the next field.
        interleave96k = static_cast<int>(integralValue(v1.value(QStringLiteral("interleave_96k"))) & 0x3F);
        interleave24k = static_cast<int>(integralValue(v1.value(QStringLiteral("interleave_24k"))) & 0x3F);
        interleave2400 =
            static_cast<int>(integralValue(v1.value(QStringLiteral("interleave_2400"))) & 0x3F);
        interleave150 = static_cast<int>(integralValue(v1.value(QStringLiteral("interleave_150"))) & 1);
        interleave30 = static_cast<int>(integralValue(v1.value(QStringLiteral("interleave_30"))) & 1);
        // The period is taken as written, with no table lookup and no mask.
        period = static_cast<int>(integralValue(v1.value(QStringLiteral("period"))));
        // Version 1 layout: id in bits 0 to 3, 96000 tenths in 4 to 9, 24000 seconds in 10 to 15,
        // 2400 seconds in 16 to 21, the 150 flag in bit 22 and the 30 flag in bit 23. Example: id
        // 2, a 24000 count of 2 and the 150 flag give 2 | 2<<10 | 1<<22 | 0x40000000.
        word |= static_cast<uint32_t>(interleave96k) << 4;
        word |= static_cast<uint32_t>(interleave24k) << 10;
        word |= static_cast<uint32_t>(interleave2400) << 16;
        word |= static_cast<uint32_t>(interleave150) << 22;
        word |= static_cast<uint32_t>(interleave30) << 23;
        word |= VERSION_1_LAYOUT;
    } else {
        interleave24k = static_cast<int>(integralValue(decimation.value(QStringLiteral("interleave_lev0"))) & 0x3F);
        interleave2400 =
            static_cast<int>(integralValue(decimation.value(QStringLiteral("interleave_lev1"))) & 0x3F);
        // The older layout has no 150 field, so every older scheme gets the flag set.
        interleave150 = 1;
        // Older layout: level 0 (24000 s/s) in bits 4 to 9, level 1 (2400 s/s) in bits 10 to 15.
        word |= static_cast<uint32_t>(interleave24k) << 4;
        word |= static_cast<uint32_t>(interleave2400) << 10;
        // The period is looked up with the id itself: an id outside the table has none.
        period = (dividerId >= 0 && dividerId < DECIMATION_PERIOD_COUNT)
                     ? static_cast<int>(decimationPeriodOfCode(static_cast<unsigned>(dividerId)))
                     : 0;
    }
    scheme = decimationScheme(word);
    populateDecLevelsInfo();
}

DecimationInterpreter::DecimationInterpreter(ReceiverTypes type, const decimationScheme& word)
    : scheme(word), receiverType(type) {
    // Layouts 2 and 3 are written nowhere; like the library's level decoding, every
    // non-zero layout reads as version 1.
    if (scheme.isNewForm()) {
        interleave96k = static_cast<int>(scheme.bits4to9());
        interleave24k = static_cast<int>(scheme.bits10to15());
        interleave2400 = static_cast<int>(scheme.bits16to21());
        interleave150 = scheme.bit22() ? 1 : 0;
        interleave30 = scheme.bit23() ? 1 : 0;
    } else {
        // In the older layout bits 4 to 9 hold the 24000 count, not a 96000 one.
        interleave24k = static_cast<int>(scheme.bits4to9());
        interleave2400 = static_cast<int>(scheme.bits10to15());
        interleave150 = 1;
    }
    // This constructor takes the period from the word's code, while the JSON constructor's
    // version_1 branch keeps the written value.
    period = static_cast<int>(decimationPeriodOfCode(scheme.periodCode()));
    populateDecLevelsInfo();
}

bool DecimationInterpreter::hasLevels() const {
    if (scheme.isNewForm())
        return (scheme.scheme & 0x00FFFFFFu) != 0;
    return (scheme.scheme & 0x0000FFF0u) != 0;
}

bool DecimationInterpreter::isFastReceiver() const {
    // The bound check keeps an unknown type from indexing past receiverArray; such a type counts
    // as slow.
    return receiverType < RECEIVER_TYPE_COUNT && receiverArray[receiverType].baseSamplingRate > 24000;
}

void DecimationInterpreter::populateDecLevelsInfo() {
    // With levels, the library's decoding replaces the list. Without levels, one full-rate level
    // at the receiver's base rate (96000 or 24000) is appended, marked continuous, with segment
    // length 0.
    if (hasLevels()) {
        decimationScheme word = scheme;
        decLevelsInfo = getDecimationLevelsInfo(word);
        return;
    }
    DecimationLevel full;
    full.fileExtension = TS_EXTENSION_FULLRATE;
    full.segmentLength = 0;
    full.samplingRate = isFastReceiver() ? 96000 : 24000;
    full.continuous = true;
    full.continuousOnly = false;
    decLevelsInfo.push_back(full);
}

bool DecimationInterpreter::getIsFullRateMode() const {
    return !hasLevels();
}

bool DecimationInterpreter::getIsContinuousMode() const {
    if (!hasLevels())
        return true;
    // With levels, continuity needs period code 1 and exactly one non-zero count. Examples: a 2400
    // count of 60 alone gives true; a 24000 count of 1 alone gives false, since neither flag is
    // set; the 150 flag plus a 2400 count of 20 gives false.
    if (scheme.periodCode() != 1)
        return false;
    const int counts[] = {interleave96k, interleave24k, interleave2400, interleave150, interleave30};
    int nonZero = 0;
    int value = 0;
    for (int c : counts) {
        if (c != 0) {
            ++nonZero;
            value = c;
        }
    }
    if (nonZero != 1)
        return false;
    return value == 60 || (value == 1 && (interleave150 == 1 || interleave30 == 1));
}

QString DecimationInterpreter::getDecimationText(bool ongoing) const {
    const QString recorded = ongoing ? tr("Recording ") : tr("Recorded ");
    const QString sampled = ongoing ? tr("Sampling") : tr("Sampled");

    if (getIsContinuousMode()) {
        QString piece;
        if (hasLevels()) {
            // The first matching count chooses the rate; any other continuous single level, such
            // as 96000 at 60, gives an empty text.
            if (interleave24k == 60)
                piece = tr(" continuously at 24000 samples per second");
            else if (interleave2400 == 60)
                piece = tr(" continuously at 2400 samples per second");
            else if (interleave150 == 1)
                piece = tr(" continuously at 150 samples per second");
            else if (interleave30 == 1)
                piece = tr(" continuously at 30 samples per second");
            else
                return QString();
        } else {
            piece = isFastReceiver() ? tr(" continuously at 96000 samples per second")
                                     : tr(" continuously at 24000 samples per second");
        }
        return sampled + piece;
    }

    // Every line names the table period of the word's code, not the stored "period".
    const int every = static_cast<int>(decimationPeriodOfCode(scheme.periodCode()));
    // %1 takes the number, %2 the plural "s" (empty when the count is one), then %3 the period.
    // Example: a 24000 count of 2 with period 30 gives "2 seconds at 24000 samples/s every 30
    // seconds," and a line break.
    auto burst = [every](const QString& pattern, const QString& number, bool one) {
        return pattern.arg(number, one ? QString() : QStringLiteral("s")).arg(every);
    };
    QString text = recorded;
    if (interleave96k != 0) {
        // Counts are tenths of a second: 1 prints "0.1 seconds", and only 10 prints "1 second".
        const double seconds = interleave96k / 10.0;
        text += burst(tr("%1 second%2 at 96000 samples/s every %3 seconds,\n"),
                      QString::number(seconds, 'g', 6), seconds == 1.0);
    }
    if (interleave24k != 0)
        text += burst(tr("%1 second%2 at 24000 samples/s every %3 seconds,\n"),
                      QString::number(interleave24k), interleave24k == 1);
    if (interleave2400 != 0)
        text += burst(tr("%1 second%2 at 2400 samples/s every %3 seconds,\n"),
                      QString::number(interleave2400), interleave2400 == 1);
    // The continuous pieces follow the comma and line break that end each burst line, hence their
    // leading "and".
    if (interleave150 != 0)
        text += tr("and continuously at 150 samples/s");
    if (interleave30 != 0)
        text += tr("and continuously at 30 samples/s");
    return text;
}
