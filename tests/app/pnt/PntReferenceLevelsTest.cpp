// Which reference noise pair is drawn beside a measured channel pair.
#include "pnt/PntReferenceLevels.h"

#include <gtest/gtest.h>

using namespace PntReferenceLevels;

namespace {
// Board 7 leads to the KBX06 electric tables and board 1 to the generic ones, as the cases below
// show. The other values match the accepted electric set-up.
ChannelValues electric(int board = 7) {
    ChannelValues v;
    v.channelType = 0;
    v.gain = 1;
    v.preAmp = 0;
    v.lowPassFilter = 10000;
    v.boardModule = board;
    v.dipoleLength = 1.0;
    return v;
}

// This magnetic set-up uses gain 4, 10 kHz and board 1, which leads to the non-KBX06 tables.
ChannelValues magnetic(const QString& sensor = "KCR-140", int board = 1) {
    ChannelValues v;
    v.channelType = 1;
    v.gain = 4;
    v.lowPassFilter = 10000;
    v.boardModule = board;
    v.sensorTypeName = sensor;
    return v;
}

// A null nominal means choose must return no pair, so nothing is drawn.
struct Case {
    const char* name;
    bool guides;
    ChannelValues a;
    ChannelValues b;
    const QVector<double>* nominal; // null: no curves
    const QVector<double>* acceptable;
};
} // namespace

TEST(PntReferenceLevelsTest, RuleChoosesThePairOrNone) {
    // with changes a copy and returns it, leaving the base values untouched.
    auto with = [](ChannelValues v, auto change) {
        change(v);
        return v;
    };
    // For magnetic pairs, only the first channel's board decides the KBX06 tables: 8 against 1
    // uses KBX06, while 1 against 6 does not. For electric pairs, boards 6 against 8 give none. A
    // KCR-140 sensor uses the KCR-1 tables. A mismatched dipole, filter, gain, pre-amp or sensor
    // name, a named calibration file, magnetic gain 1, mixed or type-2 channels, or unchecked
    // guides all give no pair.
    const std::vector<Case> cases{
        {"electric KBX06-C", true, electric(), electric(), &PNT_REF_ELEC_KBX06_NOMINAL, &PNT_REF_ELEC_KBX06_ACCEPTABLE},
        {"electric other board", true, electric(1), electric(1), &PNT_REF_ELEC_NOMINAL, &PNT_REF_ELEC_ACCEPTABLE},
        {"electric 2 m dipole", true, electric(), with(electric(), [](auto& v) { v.dipoleLength = 2; }), nullptr, nullptr},
        {"electric lpf 9999", true, electric(), with(electric(), [](auto& v) { v.lowPassFilter = 9999; }), nullptr, nullptr},
        {"electric gain 2", true, with(electric(), [](auto& v) { v.gain = 2; }), electric(), nullptr, nullptr},
        {"electric pre-amp on", true, electric(), with(electric(), [](auto& v) { v.preAmp = 1; }), nullptr, nullptr},
        {"electric boards differ", true, electric(6), electric(8), nullptr, nullptr},
        {"guides unchecked", false, electric(), electric(), nullptr, nullptr},
        {"electric with magnetic", true, electric(), magnetic(), nullptr, nullptr},
        {"current channels", true, with(electric(), [](auto& v) { v.channelType = 2; }),
         with(electric(), [](auto& v) { v.channelType = 2; }), nullptr, nullptr},
        {"KCR-1 other board, second board ignored", true, magnetic("KCR-140", 1), magnetic("KCR-140", 6),
         &PNT_REF_KCR1_NOMINAL, &PNT_REF_KCR1_ACCEPTABLE},
        {"KCR-1 on KBX06", true, magnetic("KCR-140", 8), magnetic("KCR-140", 1), &PNT_REF_KCR1_KBX06_NOMINAL,
         &PNT_REF_KCR1_KBX06_ACCEPTABLE},
        {"other sensor", true, magnetic("KMS-9", 1), magnetic("KMS-9", 1), &PNT_REF_MAG_NOMINAL, &PNT_REF_MAG_ACCEPTABLE},
        {"other sensor on KBX06", true, magnetic("KMS-9", 6), magnetic("KMS-9", 6), &PNT_REF_MAG_KBX06_NOMINAL,
         &PNT_REF_MAG_KBX06_ACCEPTABLE},
        {"sensor names differ", true, magnetic("KCR-140"), magnetic("KCR-170"), nullptr, nullptr},
        {"calibration file named", true, magnetic(), with(magnetic(), [](auto& v) { v.sensorCalFile = "c.txt"; }),
         nullptr, nullptr},
        {"magnetic gain 1", true, with(magnetic(), [](auto& v) { v.gain = 1; }), magnetic(), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const Pair p = choose(c.guides, c.a, c.b);
        EXPECT_EQ(p.nominal, c.nominal) << c.name;
        EXPECT_EQ(p.acceptable, c.acceptable) << c.name;
        // isValid must agree with a non-null nominal, so in every case the pair is either complete
        // or absent.
        EXPECT_EQ(p.isValid(), c.nominal != nullptr) << c.name;
    }
}

TEST(PntReferenceLevelsTest, TablesHoldOneLevelPerFrequency) {
    // The eight reference frequencies descend from 10 kHz to 0.01 Hz, and every table gives one
    // level per frequency in that same order.
    ASSERT_EQ(PNT_REF_FREQUENCIES, (QVector<double>{10000, 5200, 900, 100, 10, 1, 0.1, 0.01}));
    for (const QVector<double>* v :
         {&PNT_REF_ELEC_NOMINAL, &PNT_REF_ELEC_ACCEPTABLE, &PNT_REF_ELEC_KBX06_NOMINAL, &PNT_REF_ELEC_KBX06_ACCEPTABLE,
          &PNT_REF_MAG_NOMINAL, &PNT_REF_MAG_ACCEPTABLE, &PNT_REF_MAG_KBX06_NOMINAL, &PNT_REF_MAG_KBX06_ACCEPTABLE,
          &PNT_REF_KCR1_NOMINAL, &PNT_REF_KCR1_ACCEPTABLE, &PNT_REF_KCR1_KBX06_NOMINAL, &PNT_REF_KCR1_KBX06_ACCEPTABLE})
        EXPECT_EQ(v->size(), 8);
    // The first level is the one at 10 kHz and the last the one at 0.01 Hz; these are the values
    // the tab's reference curves are checked against.
    EXPECT_DOUBLE_EQ(PNT_REF_ELEC_KBX06_NOMINAL.first(), 5e-08);
    EXPECT_DOUBLE_EQ(PNT_REF_ELEC_KBX06_NOMINAL.last(), 1.5e-06);
    EXPECT_DOUBLE_EQ(PNT_REF_ELEC_KBX06_ACCEPTABLE.first(), 1e-07);
    EXPECT_DOUBLE_EQ(PNT_REF_ELEC_KBX06_ACCEPTABLE.last(), 3e-06);
    // A KCR-1 sensor on the KBX06 boards is accepted up to the other sensors' nominal level.
    EXPECT_EQ(PNT_REF_KCR1_KBX06_ACCEPTABLE, PNT_REF_MAG_NOMINAL);
}
