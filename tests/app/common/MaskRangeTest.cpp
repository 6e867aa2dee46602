/*
 * Pins down the value rules of the two mask range types. Magnitude-phase masks compare with a
 * tolerance, time masks compare and sort by their times alone, both travel inside QVariant, and
 * both have a QDebug output.
 */
#include "QtPrinters.h"
#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "common/VeltropUtil.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>

TEST(MaskRange, MagnitudePhaseEqualityIsRelative) {
    const MPMaskRange base{0, 100, 200, 10, 50};
    struct Case {
        MPMaskRange other;
        bool equal;
    };
    const Case cases[] = {
        {{0, 100.00005, 200, 10, 50}, true}, // 5e-5 below 2e-4
        {{1, 100, 200, 10, 50}, false},      // another curve
        {{0, 100, 200, 10, 50.001}, false},
        {{0, -100, 200, 10, 50}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(base != c.other, !c.equal);
    }
    // A gap of 1e-5 fails at 1 while 5e-5 passes at 100, so the allowed difference scales with the
    // value instead of being fixed.
    EXPECT_FALSE((MPMaskRange{0, 1, 2, 3, 4} == MPMaskRange{0, 1.00001, 2, 3, 4})); // 1e-5 over 2e-6
    // Curves 1 and 2 both mean YX, yet differ.
    EXPECT_FALSE((MPMaskRange{1, 1, 2, 3, 4} == MPMaskRange{2, 1, 2, 3, 4}));
    // A zero limit never agrees, not even with itself.
    const MPMaskRange zero{0, 0, 2, 3, 4};
    EXPECT_FALSE(zero == zero);
}

TEST(MaskRange, TimeMasksCompareByTimesAndSortByStart) {
    // The first field differs yet the masks are equal, so equality looks only at start and end.
    EXPECT_TRUE((TimeMaskRange{0, 10, 20} == TimeMaskRange{1, 10, 20}));
    EXPECT_TRUE((TimeMaskRange{0, 10, 20} != TimeMaskRange{0, 10, 21}));

    const TimeMaskRange a{0, 5, 9}, b{0, 5, 30};
    // Equal starts with different ends order neither way, so the comparator ranks by start time
    // only, and std::sort may leave such ties in either order.
    EXPECT_FALSE(VeltropUtil::compareTimeMaskRange(a, b));
    EXPECT_FALSE(VeltropUtil::compareTimeMaskRange(b, a));

    QList<TimeMaskRange> masks{{0, 30, 40}, {1, 10, 12}, {0, 20, 25}};
    // Starts 30, 10 and 20 sort to 10, 20, 30.
    std::sort(masks.begin(), masks.end(), VeltropUtil::compareTimeMaskRange);
    EXPECT_EQ(masks[0].startTime, 10u);
    EXPECT_EQ(masks[2].startTime, 30u);
}

TEST(MaskRange, TravelInVariantsAndPrint) {
    QMap<double, MPMaskRange> sectors;
    sectors.insert(1.5, MPMaskRange{1, -1, 5, 350, 10});
    const QVariant v = QVariant::fromValue(sectors);
    EXPECT_EQ((v.value<QMap<double, MPMaskRange>>().value(1.5).phaseStart), 350);
    const QVariant t = QVariant::fromValue(QList<TimeMaskRange>{{0, 1, 2}});
    EXPECT_EQ(t.value<QList<TimeMaskRange>>().size(), 1);
    // A type id at or above QMetaType::User means the name was registered at run time.
    EXPECT_GE(QMetaType::type("TimeMaskRange"), int(QMetaType::User));

    QString out;
    QDebug(&out) << MPMaskRange{1, -1, 5.5, 350, 10};
    EXPECT_EQ(out.trimmed(), "VtMPMaskRange(YX, -1, 5.5, 350, 10)");
    out.clear();
    QDebug(&out) << TimeMaskRange{0, 0, 60};
    EXPECT_TRUE(out.startsWith("TimeMaskRange(XY, QDateTime(")) << out.toStdString();
}
