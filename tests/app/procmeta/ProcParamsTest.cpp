// The set-up's record hands the engine its run settings.
#include "common/ProcParams.h"

#include <gtest/gtest.h>

// For each comb, `toMTParams` turns the `qint8` value into a float and keeps -1 for none. It casts
// the reference to `int16_t` and carries the declination, the process type and every robust
// template across.
TEST(ProcParamsTest, MTParamsCarryReferenceCombDeclinationTypeAndTemplates) {
    struct Case {
        qint8 comb;
        ReferenceType reference;
        float expectedComb;
    };
    const Case cases[] = {{-1, REFERENCE_ELECTRIC, -1.0f}, {50, REFERENCE_MAGNETIC, 50.0f}, {60, REFERENCE_ELECTRIC, 60.0f}};
    for (const Case& c : cases) {
        ProcParams p;
        p.combFilter = c.comb;
        p.referenceType = c.reference;
        p.declination = 0.25;
        p.processType = PROCESS_PARALLEL;
        RobustMetadata t;
        t.name = "strict";
        p.robustTemplates << t;
        const MTProcessingParams mt = p.toMTParams();
        EXPECT_FLOAT_EQ(mt.combFilter, c.expectedComb);
        EXPECT_EQ(mt.referenceType, int16_t(c.reference));
        EXPECT_DOUBLE_EQ(mt.declination, 0.25);
        EXPECT_EQ(mt.processType, PROCESS_PARALLEL);
        ASSERT_EQ(mt.robustTemplates.size(), 1u);
        EXPECT_EQ(mt.robustTemplates[0].name, "strict");
    }
}
