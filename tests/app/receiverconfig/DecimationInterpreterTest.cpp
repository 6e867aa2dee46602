// Reading decimation objects and scheme words, and describing the schemes.
#include "receiverconfig/DecimationInterpreter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Parses JSON text into an object. Text that is not a JSON object gives an empty object.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Builds a version-1 object. divider_id and "version" sit at the top level, and the period, the
// five interleave counts and a second "version" sit under "version_1".
QJsonObject version1(int dividerId, int period, int i96k, int i24k, int i2400, int i150, int i30) {
    QJsonObject v1{{"period", period},          {"interleave_96k", i96k}, {"interleave_24k", i24k},
                   {"interleave_2400", i2400}, {"interleave_150", i150}, {"interleave_30", i30},
                   {"version", 1}};
    return QJsonObject{{"divider_id", dividerId}, {"version", 1}, {"version_1", v1}};
}

QString text(const DecimationInterpreter& d, bool ongoing) {
    return d.getDecimationText(ongoing);
}

} // namespace

TEST(DecimationInterpreterTest, DescriptionsOfTellingSchemes) {
    struct Case {
        QJsonObject object;
        ReceiverTypes receiver;
        const char* recorded;
    };
    // The older layout with divider 1 reads as 2 s at 24000 and 10 s at 2400 every 60 s. Version-1
    // periods come from the divider: 1 gives 60, 2 gives 30 and 13 gives 600. A 2400 count of 60
    // in a 60 s period reads as continuous sampling. All-zero schemes sample at full rate: 24000
    // on KVR4M, and 96000 on KVR4N and ZT40.
    const Case cases[] = {
        {json(R"({"divider_id":1,"interleave_lev0":2,"interleave_lev1":10})"), RECEIVER_KVR4M,
         "Recorded 2 seconds at 24000 samples/s every 60 seconds,\n10 seconds at 2400 samples/s every 60 "
         "seconds,\nand continuously at 150 samples/s"},
        {version1(1, 60, 0, 1, 0, 1, 0), RECEIVER_KVR4M,
         "Recorded 1 second at 24000 samples/s every 60 seconds,\nand continuously at 150 samples/s"},
        {version1(2, 30, 2, 2, 0, 1, 0), RECEIVER_KVR4N,
         "Recorded 0.2 seconds at 96000 samples/s every 30 seconds,\n2 seconds at 24000 samples/s every 30 "
         "seconds,\nand continuously at 150 samples/s"},
        {version1(13, 600, 0, 1, 20, 0, 1), RECEIVER_KVR4M,
         "Recorded 1 second at 24000 samples/s every 600 seconds,\n20 seconds at 2400 samples/s every 600 "
         "seconds,\nand continuously at 30 samples/s"},
        {version1(1, 60, 0, 0, 0, 0, 1), RECEIVER_KVR4M, "Sampled continuously at 30 samples per second"},
        {version1(1, 60, 0, 0, 60, 0, 0), RECEIVER_KVR4M, "Sampled continuously at 2400 samples per second"},
        {version1(0, 0, 0, 0, 0, 0, 0), RECEIVER_KVR4M, "Sampled continuously at 24000 samples per second"},
        {json(R"({"divider_id":0,"interleave_lev0":0,"interleave_lev1":0})"), RECEIVER_KVR4M,
         "Sampled continuously at 24000 samples per second"},
        {version1(0, 0, 0, 0, 0, 0, 0), RECEIVER_KVR4N, "Sampled continuously at 96000 samples per second"},
        {json(R"({"divider_id":0})"), RECEIVER_ZT40, "Sampled continuously at 96000 samples per second"},
    };
    for (const Case& c : cases) {
        const DecimationInterpreter d(c.receiver, c.object);
        const QString expected = QString::fromUtf8(c.recorded);
        EXPECT_EQ(text(d, false), expected);
        // The ongoing form swaps the first word. The 9 characters of "Recorded " become "Recording
        // ", and the 7 of "Sampled" become "Sampling".
        QString ongoing = expected;
        if (ongoing.startsWith("Recorded "))
            ongoing.replace(0, 9, "Recording ");
        else
            ongoing.replace(0, 7, "Sampling");
        EXPECT_EQ(text(d, true), ongoing);
    }
}

TEST(DecimationInterpreterTest, ObjectGivesWordAndMembers) {
    const DecimationInterpreter d(RECEIVER_KVR4N, version1(2, 30, 2, 2, 0, 1, 0));
    EXPECT_EQ(d.scheme.scheme, 0x40400822u);
    EXPECT_EQ(d.period, 30);
    EXPECT_EQ(d.interleave96k, 2);
    EXPECT_EQ(d.interleave24k, 2);
    EXPECT_EQ(d.interleave150, 1);
    // The three levels appear in the order of their rates, from 96k down to 150.
    ASSERT_EQ(d.decLevelsInfo.size(), 3u);
    EXPECT_EQ(d.decLevelsInfo[0].fileExtension, ".td_96k");
    EXPECT_EQ(d.decLevelsInfo[2].fileExtension, ".td_150");

    // Counts keep their low six bits, the switches their lowest bit.
    const DecimationInterpreter masked(RECEIVER_KVR4M, version1(1, 60, 0, 65, 0, 3, 2));
    EXPECT_EQ(masked.interleave24k, 1);
    EXPECT_EQ(masked.interleave150, 1);
    EXPECT_EQ(masked.interleave30, 0);

    // The older layout always has its 150 samples/s level, with no bit for it.
    const DecimationInterpreter older(RECEIVER_KVR4M, json(R"({"divider_id":1,"interleave_lev0":2})"));
    EXPECT_EQ(older.scheme.scheme, 0x21u);
    EXPECT_EQ(older.interleave150, 1);
    EXPECT_EQ(older.period, 60);
    EXPECT_FALSE(older.getIsContinuousMode());
}

TEST(DecimationInterpreterTest, WordRoundTripKeepsMembersButThePeriod) {
    // Every object is read, then rebuilt from its scheme word alone. All counts and levels
    // survive. The period, however, becomes the DecimationPeriods entry for the word's period
    // code.
    const QJsonObject objects[] = {version1(2, 30, 2, 2, 0, 1, 0), version1(13, 600, 0, 1, 20, 0, 1),
                                   version1(1, 45, 0, 1, 0, 1, 0), version1(0, 0, 0, 0, 0, 0, 0),
                                   json(R"({"divider_id":2,"interleave_lev0":2,"interleave_lev1":5})")};
    for (const QJsonObject& o : objects) {
        const DecimationInterpreter a(RECEIVER_KVR4M, o);
        const DecimationInterpreter b(RECEIVER_KVR4M, a.scheme);
        EXPECT_EQ(b.scheme.scheme, a.scheme.scheme);
        EXPECT_EQ(b.interleave96k, a.interleave96k);
        EXPECT_EQ(b.interleave24k, a.interleave24k);
        EXPECT_EQ(b.interleave2400, a.interleave2400);
        EXPECT_EQ(b.interleave150, a.interleave150);
        EXPECT_EQ(b.interleave30, a.interleave30);
        EXPECT_EQ(b.period, static_cast<int>(DecimationPeriods[a.scheme.periodCode()]));
        EXPECT_EQ(b.decLevelsInfo, a.decLevelsInfo);
    }
    // "period" 45 is kept from the object while the text names the table period.
    const DecimationInterpreter odd(RECEIVER_KVR4M, version1(1, 45, 0, 1, 0, 1, 0));
    EXPECT_EQ(odd.period, 45);
    EXPECT_TRUE(odd.getDecimationText(false).contains("every 60 seconds"));
}

TEST(DecimationInterpreterTest, TenthsAtNinetySixKilohertz) {
    // 96k counts are tenths of a second: 10 gives 1 second and 15 gives 1.5 seconds.
    const DecimationInterpreter ten(RECEIVER_KVR4N, version1(2, 30, 10, 0, 0, 1, 0));
    EXPECT_TRUE(ten.getDecimationText(false).startsWith("Recorded 1 second at 96000 samples/s every 30 seconds,\n"));
    const DecimationInterpreter fifteen(RECEIVER_KVR4N, version1(2, 30, 15, 0, 0, 1, 0));
    EXPECT_TRUE(
        fifteen.getDecimationText(false).startsWith("Recorded 1.5 seconds at 96000 samples/s every 30 seconds,\n"));
}

TEST(DecimationInterpreterTest, FullRateAndEmptyLevelSchemes) {
    // A word with no levels is full rate and continuous. It has a single .bin level at the
    // receiver's full rate, 24000 on KVR4M, and period 1.
    const DecimationInterpreter slow(RECEIVER_KVR4M, decimationScheme(0x40000000u));
    EXPECT_TRUE(slow.getIsFullRateMode());
    EXPECT_TRUE(slow.getIsContinuousMode());
    ASSERT_EQ(slow.decLevelsInfo.size(), 1u);
    EXPECT_EQ(slow.decLevelsInfo[0].fileExtension, ".bin");
    EXPECT_EQ(slow.decLevelsInfo[0].samplingRate, 24000u);
    EXPECT_TRUE(slow.decLevelsInfo[0].continuous);
    EXPECT_EQ(slow.period, 1);

    // KVR4N, ZNL4M and ZT40 read the same empty word at 96000, while an unknown receiver falls
    // back to 24000.
    for (ReceiverTypes fast : {RECEIVER_KVR4N, RECEIVER_ZNL4M, RECEIVER_ZT40}) {
        const DecimationInterpreter d(fast, decimationScheme(0u));
        ASSERT_EQ(d.decLevelsInfo.size(), 1u);
        EXPECT_EQ(d.decLevelsInfo[0].samplingRate, 96000u);
    }
    EXPECT_EQ(DecimationInterpreter(RECEIVER_UNKNOWN, decimationScheme(0u)).decLevelsInfo[0].samplingRate, 24000u);

    // A version-1 period code alone counts as levels: not full rate, not continuous.
    const DecimationInterpreter bare(RECEIVER_KVR4M, version1(2, 30, 0, 0, 0, 0, 0));
    EXPECT_FALSE(bare.getIsFullRateMode());
    EXPECT_FALSE(bare.getIsContinuousMode());
    EXPECT_TRUE(bare.decLevelsInfo.empty());
    // With no levels, the text ends right after its opening word.
    EXPECT_EQ(bare.getDecimationText(false), "Recorded ");

    // "version_1" that is no object: a version-1 scheme without counts and period 0.
    const DecimationInterpreter notObject(RECEIVER_KVR4M, json(R"({"divider_id":1,"version_1":5})"));
    EXPECT_EQ(notObject.scheme.scheme, 0x40000001u);
    EXPECT_EQ(notObject.period, 0);
}

TEST(DecimationInterpreterTest, PeriodIndexOutsideTheTableReadsNothingPastIt) {
    // The low four bits of the divider are checked against 14. −2 and 14 give 14, 15 gives 15, and
    // 99 gives 3, so only 99 falls below it. Every older object still ends with period 0 and with
    // text that begins with its 2 s at 24000.
    for (int dividerId : {-2, 14, 15, 99}) {
        const QJsonObject older{{"divider_id", dividerId}, {"interleave_lev0", 2}, {"interleave_lev1", 10}};
        const DecimationInterpreter a(RECEIVER_KVR4M, older);
        const bool inTable = (dividerId & 0xF) < 14;
        EXPECT_EQ(a.period, 0) << dividerId;
        EXPECT_FALSE(a.decLevelsInfo.empty() && inTable) << dividerId;
        EXPECT_TRUE(a.getDecimationText(false).startsWith("Recorded 2 seconds at 24000 samples/s every ")) << dividerId;

        // A version-1 object keeps its own period of 60, whatever the divider.
        const DecimationInterpreter b(RECEIVER_KVR4M, version1(dividerId, 60, 0, 1, 0, 1, 0));
        EXPECT_EQ(b.period, 60) << dividerId;
        EXPECT_FALSE(b.getDecimationText(false).isEmpty()) << dividerId;
    }
    for (uint32_t word : {0x4040040Eu, 0x4040040Fu, 0x0000002Eu, 0x0000002Fu}) {
        // Each of these words yields period 0 and no levels, and its text still names a period of
        // 0 seconds.
        const DecimationInterpreter d(RECEIVER_KVR4M, decimationScheme(word));
        EXPECT_EQ(d.period, 0) << std::hex << word;
        EXPECT_TRUE(d.decLevelsInfo.empty()) << std::hex << word;
        EXPECT_TRUE(d.getDecimationText(false).contains("every 0 seconds")) << std::hex << word;
    }
}

TEST(DecimationInterpreterTest, EveryNonZeroLayoutReadsAsVersionOne) {
    // The other two words differ from 0x40400401 only in their two highest bits, yet every member
    // and the text match it.
    const DecimationInterpreter v1(RECEIVER_KVR4M, decimationScheme(0x40400401u));
    for (uint32_t word : {0x80400401u, 0xC0400401u}) {
        const DecimationInterpreter d(RECEIVER_KVR4M, decimationScheme(word));
        EXPECT_EQ(d.interleave96k, v1.interleave96k);
        EXPECT_EQ(d.interleave24k, v1.interleave24k);
        EXPECT_EQ(d.interleave2400, v1.interleave2400);
        EXPECT_EQ(d.interleave150, v1.interleave150);
        EXPECT_EQ(d.interleave30, v1.interleave30);
        EXPECT_EQ(d.period, v1.period);
        EXPECT_EQ(d.decLevelsInfo, v1.decLevelsInfo);
        EXPECT_EQ(d.getIsContinuousMode(), v1.getIsContinuousMode());
        EXPECT_EQ(d.getDecimationText(false), v1.getDecimationText(false));
    }
    EXPECT_EQ(v1.getDecimationText(false),
              "Recorded 1 second at 24000 samples/s every 60 seconds,\nand continuously at 150 samples/s");
}
