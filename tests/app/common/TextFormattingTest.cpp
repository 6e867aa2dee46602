/*
 * Tests VeltropUtil's text helpers with tables of inputs and expected strings: durations,
 * coordinates, numbers, byte counts, gains, enum names with their fallbacks, approval colours,
 * time zones, and debug output of a timing status. Each table pins where a format changes and what
 * every helper returns for values outside its known set. The approval helpers map one status to a
 * colour, a brush and a display name, and map names back to a status.
 */
#include "QtPrinters.h"
#include "common/VeltropUtil.h"

#include <QColor>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

TEST(TextFormatting, Durations) {
    // Non-positive durations give an empty text, or only the label. A larger unit is used from 61
    // s (minutes), 61 min (hours) and 25 h (days), so 60 shows as "60s", 3600 as "60m" and 86400
    // as "24h". Parts that are zero are left out: 7205 s is "2h 5s". The label adds "Duration: "
    // in front.
    const std::vector<std::tuple<qint64, bool, const char*>> cases = {
        {0, false, ""},
        {-5, false, ""},
        {0, true, "Duration:"},
        {59, true, "Duration: 59s"},
        {60, false, "60s"},
        {61, false, "1m 1s"},
        {120, false, "2m"},
        {3600, false, "60m"},
        {3659, false, "60m 59s"},
        {3660, false, "1h 1m"},
        {7205, false, "2h 5s"},
        {86400, false, "24h"},
        {89999, false, "24h 59m 59s"},
        {90000, false, "1d 1h"},
        {90061, false, "1d 1h 1m 1s"},
        {172800, true, "Duration: 2d"},
    };
    for (const auto& [seconds, label, expected] : cases)
        EXPECT_EQ(VeltropUtil::getDurationStr(seconds, label), QString(expected)) << seconds;
}

TEST(TextFormatting, Coordinates) {
    const QString deg = QString(QChar(0x00B0));
    // Three decimals, with the sign turned into a hemisphere letter; zero and -0.0004 (which
    // rounds to 0.000) get S and W.
    EXPECT_EQ(VeltropUtil::getFormattedLatitudeCoord(45.12345), "45.123" + deg + "N");
    EXPECT_EQ(VeltropUtil::getFormattedLatitudeCoord(-33.8688), "33.869" + deg + "S");
    EXPECT_EQ(VeltropUtil::getFormattedLatitudeCoord(0), "0.000" + deg + "S");
    EXPECT_EQ(VeltropUtil::getFormattedLongitudeCoord(-0.0004), "0.000" + deg + "W");
    EXPECT_EQ(VeltropUtil::getFormattedLongitudeCoord(151.2093), "151.209" + deg + "E");

    // Degrees-minutes-seconds into colon form; texts without all three marks pass unchanged.
    EXPECT_EQ(VeltropUtil::geoCoordToTimeFormat("45" + deg + " 7' 24.4\""), "45:7:24.4");
    EXPECT_EQ(VeltropUtil::geoCoordToTimeFormat("-12" + deg + " 30' 5\""), "-12:30:5");
    EXPECT_EQ(VeltropUtil::geoCoordToTimeFormat("45" + deg + "7' 24\""), "45" + deg + "7:24");
    EXPECT_EQ(VeltropUtil::geoCoordToTimeFormat("45:07:24"), "45:07:24");
    EXPECT_EQ(VeltropUtil::geoCoordToTimeFormat("45" + deg + " 7' 24"), "45" + deg + " 7' 24");
}

TEST(TextFormatting, NumbersWithJustEnoughDecimals) {
    // The second argument is not a plain count of decimals: 2.7 with 4 gives "3", 0.0123 with 6
    // gives "0.01", and 0 with 3 gives "0.00".
    const std::vector<std::tuple<double, int, const char*>> cases = {
        {0.05, 10, "0.05"}, {10, 10, "10"}, {0, 3, "0.00"}, {0.096, 2, "0.1"},   {0.5, 3, "0.5"},
        {0.001, 2, "0.0"},  {1, 4, "1"},    {2.7, 4, "3"},  {0.0123, 6, "0.01"}, {-1, 2, "-1.0"},
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(VeltropUtil::formatNumberWithDecimals(value, decimals), QString(expected)) << value;
}

TEST(TextFormatting, ByteCounts) {
    struct Case {
        qint64 bytes;
        double value;
        QChar unit;
    };
    // Units step by 1024. Counts below 1024, negatives included, leave both outputs untouched,
    // which the -1 and 'x' starting values reveal.
    const Case cases[] = {
        {1023, -1, 'x'},
        {-5, -1, 'x'},
        {1024, 1, 'k'},
        {1536, 1.5, 'k'},
        {1048576, 1, 'M'},
        {1073741824, 1, 'G'},
        {3LL * 1073741824, 3, 'G'},
    };
    for (const Case& c : cases) {
        double value = -1;
        QChar unit = 'x';
        VeltropUtil::convertBytesToHumanReadable(c.bytes, &value, &unit);
        EXPECT_DOUBLE_EQ(value, c.value) << c.bytes;
        EXPECT_EQ(unit, c.unit) << c.bytes;
    }
}

TEST(TextFormatting, Gains) {
    EXPECT_EQ(VeltropUtil::getGainFromIdx(CHAN_GAIN_X1), 1);
    EXPECT_EQ(VeltropUtil::getGainFromIdx(CHAN_GAIN_X4), 4);
    EXPECT_EQ(VeltropUtil::getGainFromIdx(CHAN_GAIN_X16), 16);
    // An index outside the known gains gives -1.
    EXPECT_EQ(VeltropUtil::getGainFromIdx(static_cast<ChanGain>(3)), -1);

    // A gain of 0 gives "Not Available". Factors that are 1 are left out, and the product follows
    // "=": 0.125 x 8 x 16 = 16. The last case shows the values printed to six significant digits.
    const std::vector<std::tuple<int, double, double, const char*>> texts = {
        {0, 0.5, 2, "Not Available"},           {4, 1, 1, "x4"},
        {4, 0.25, 1, "0.25 x 4 = x1"},          {16, 1, 8, "8 x 16 = x128"},
        {16, 0.125, 8, "0.125 x 8 x 16 = x16"}, {4, 0.3333333, 1, "0.333333 x 4 = x1.33333"},
    };
    for (const auto& [gain, att, pre, expected] : texts)
        EXPECT_EQ(VeltropUtil::formatGainText(gain, att, pre), QString(expected));

    // The attenuator is ON when its factor is not 1 and the preamp is ON when its factor is not 1;
    // NaN in either gives an empty tooltip.
    EXPECT_EQ(VeltropUtil::formatGainTooltip(1, 1), "Attenuator: OFF, Preamp: OFF");
    EXPECT_EQ(VeltropUtil::formatGainTooltip(0.25, 1), "Attenuator: ON, Preamp: OFF");
    EXPECT_EQ(VeltropUtil::formatGainTooltip(1, 8), "Attenuator: OFF, Preamp: ON");
    EXPECT_EQ(VeltropUtil::formatGainTooltip(0.25, 8), "Attenuator: ON, Preamp: ON");
    EXPECT_EQ(VeltropUtil::formatGainTooltip(NAN, 8), "");
    EXPECT_EQ(VeltropUtil::formatGainTooltip(1, NAN), "");
}

TEST(TextFormatting, NamesOfTypesAndFallbacks) {
    // Indices past the named types, 4 and 5 here, give "Unknown".
    const char* processTypes[] = {"Orthogonal",           "Parallel", "White Noise",
                                  "Parallel White Noise", "Unknown",  "Unknown"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(VeltropUtil::getProcessTypeStringFromType(static_cast<ProcessType>(i)), processTypes[i]);
    const char* robust[] = {"Multiple Coherence", "Resistivity Variance", "Partial Coherence",
                            "Ordinary Coherence", "Unknown"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(VeltropUtil::getRobustAlgorithmNameFromType(static_cast<RobustAlgorithm>(i)), robust[i]);
    EXPECT_EQ(VeltropUtil::recordingTypeToString(REC_TYPE_MT), "MT");
    EXPECT_EQ(VeltropUtil::recordingTypeToString(REC_TYPE_TDEM), "TDEM");
    EXPECT_EQ(VeltropUtil::recordingTypeToString(REC_TYPE_UNKNOWN), "Unknown");
    EXPECT_EQ(VeltropUtil::getHzSourceType(HZ_PRIMARY_STATION), "Primary Station");
    EXPECT_EQ(VeltropUtil::getHzSourceType(static_cast<HzType>(3)), "Unknown");

    // TDEM and CSAMT each have one geometry; MT, JEX and an unknown type 9 all get the three MT
    // geometries.
    EXPECT_EQ(VeltropUtil::getLayoutGeometries(REC_TYPE_TDEM), QStringList{"TDEM"});
    EXPECT_EQ(VeltropUtil::getLayoutGeometries(REC_TYPE_CSAMT), QStringList{"Scalar CSAMT"});
    const QStringList mt{"Orthogonal", "Parallel", "White Noise"};
    EXPECT_EQ(VeltropUtil::getLayoutGeometries(REC_TYPE_MT), mt);
    EXPECT_EQ(VeltropUtil::getLayoutGeometries(REC_TYPE_JEX), mt);
    EXPECT_EQ(VeltropUtil::getLayoutGeometries(static_cast<RecordingType>(9)), mt);

    EXPECT_EQ(VeltropUtil::getKVR4EGainStr(2), "High");
    // Values outside each setting's accepted set give "Err.".
    EXPECT_EQ(VeltropUtil::getKVR4EGainStr(3), "Err.");
    EXPECT_EQ(VeltropUtil::getKVR4ECouplingStr(1), "AC");
    EXPECT_EQ(VeltropUtil::getKVR4ECouplingStr(-1), "Err.");
    EXPECT_EQ(VeltropUtil::getKVR4ELPFStr(16), "Weakest");
    EXPECT_EQ(VeltropUtil::getKVR4ELPFStr(20), "Strongest");
    EXPECT_EQ(VeltropUtil::getKVR4ELPFStr(15), "Err.");
    EXPECT_EQ(VeltropUtil::getKVR4EPWLFilterStr(0), "None");
    EXPECT_EQ(VeltropUtil::getKVR4EPWLFilterStr(50), "50Hz");
}

TEST(TextFormatting, ApprovalStates) {
    // Each status has its own background colour.
    EXPECT_EQ(VeltropUtil::statusData(Qt::BackgroundRole, ITEM_APPROVED).value<QColor>(), QColor("#9ACD32"));
    EXPECT_EQ(VeltropUtil::statusData(Qt::BackgroundRole, ITEM_REJECTED).value<QColor>(), QColor("#FF3D0D"));
    EXPECT_EQ(VeltropUtil::statusData(Qt::BackgroundRole, ITEM_UNAPPROVED).value<QColor>(),
              QColor("#FFE600"));
    EXPECT_EQ(VeltropUtil::statusData(Qt::DisplayRole, ITEM_REJECTED).toString(), "Rejected");
    // Roles other than background and display give an invalid QVariant.
    EXPECT_FALSE(VeltropUtil::statusData(Qt::DecorationRole, ITEM_APPROVED).isValid());
    EXPECT_EQ(VeltropUtil::getBrushFromStatus(ITEM_APPROVED).color(), QColor("#9ACD32"));
    EXPECT_EQ(VeltropUtil::getBrushFromStatus(ITEM_APPROVED).style(), Qt::SolidPattern);

    // Name matching ignores case; a name that matches no status, such as "approve", gives
    // ITEM_UNAPPROVED.
    EXPECT_EQ(VeltropUtil::getItemStatusFromName("Approved"), ITEM_APPROVED);
    EXPECT_EQ(VeltropUtil::getItemStatusFromName("REJECTED"), ITEM_REJECTED);
    EXPECT_EQ(VeltropUtil::getItemStatusFromName("approve"), ITEM_UNAPPROVED);
}

TEST(TextFormatting, TimeZones) {
    EXPECT_EQ(VeltropUtil::validateTimeZone("Europe/Berlin"), "Europe/Berlin");
    // Empty and unknown zone names both fall back to "UTC".
    EXPECT_EQ(VeltropUtil::validateTimeZone(""), "UTC");
    EXPECT_EQ(VeltropUtil::validateTimeZone("Nowhere/Atlantis"), "UTC");

    // A fixed January instant means New York is on standard time (-05:00) rather than daylight
    // time.
    const QDateTime winter(QDate(2021, 1, 15), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(VeltropUtil::getLocalTimezoneName(QTimeZone("America/New_York"), "Eastern", winter),
              "Eastern (GMT -05:00)");
    EXPECT_EQ(VeltropUtil::getLocalTimezoneName(QTimeZone("Asia/Kolkata"), "India", winter),
              "India (GMT +05:30)");
    EXPECT_EQ(VeltropUtil::getLocalTimezoneName(QTimeZone("UTC"), "UTC", winter), "UTC (GMT +00:00)");
}

TEST(TextFormatting, DebugOutput) {
    QString out;
    // The status is printed with both field names and values.
    QDebug(&out) << TimingModule_Status_t{42, 7};
    EXPECT_EQ(out.trimmed(), "TimingModule_Status_t( StabilityIdx 42 SatCount 7)");
}
