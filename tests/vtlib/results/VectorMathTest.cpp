/*
 * Checks the column statistics, element-wise sums and averages of the vector helpers, and the
 * exceptions they raise on rows of unequal length. Each statistics case compares the column counts
 * of mean and spread before any values, so no rows and all-empty rows must both give zero columns.
 * The exception cases check the message text, the recorded location and the exception type
 * together.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/VectorMath.h"

#include <gtest/gtest.h>

using Rows = std::vector<std::vector<double>>;

TEST(VectorMath, DataMatrixStats) {
    struct Case {
        Rows rows;
        std::vector<double> mean, stdDev;
    };
    // The last two cases, no rows at all and three empty rows, must both give empty mean and
    // spread vectors rather than a throw.
    const Case cases[] = {
        // one row: a third of the mean, in single precision, stands in for the spread
        {{{3, 6}}, {3, 6}, {1.0000000298023224, 2.0000000596046448}},
        {{{1, 2}, {3, 2}}, {2, 2}, {1, 0}},
        // population deviation (divisor N): {1, 2, 3, 4} gives sqrt(1.25)
        {{{1}, {2}, {3}, {4}}, {2.5}, {1.118033988749895}},
        {{}, {}, {}},
        {{{}, {}, {}}, {}, {}},
    };
    for (const auto& c : cases) {
        const DataMatrixStats s = getDataMatrixStats(c.rows);
        ASSERT_EQ(s.mean.size(), c.mean.size());
        ASSERT_EQ(s.stdDev.size(), c.stdDev.size());
        for (size_t j = 0; j < c.mean.size(); ++j) {
            EXPECT_DOUBLE_EQ(s.mean[j], c.mean[j]) << "column " << j;
            // The 1e-7 tolerance absorbs the single-precision one-row values; for the two-row
            // case, column {1, 3} about mean 2 gives 1 and column {2, 2} gives 0.
            EXPECT_NEAR(s.stdDev[j], c.stdDev[j], 1e-7) << "column " << j;
        }
    }
    // Exact equality pins the single-row result bit for bit: one third of 1, rounded to float and
    // then widened to double.
    EXPECT_EQ(getDataMatrixStats({{1.0}}).stdDev[0], 0.3333333432674408);
}

TEST(VectorMath, AddAndAverage) {
    EXPECT_EQ(addVectors(std::vector<double>{1, 2}, std::vector<double>{3, 4}), (std::vector<double>{4, 6}));
    EXPECT_TRUE(addVectors(std::vector<double>{}, std::vector<double>{}).empty());
    // Sums column by column across all rows: 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12.
    EXPECT_EQ(addVectors(Rows{{1, 2}, {3, 4}, {5, 6}}), (std::vector<double>{9, 12}));
    EXPECT_TRUE(addVectors(Rows{}).empty());
    EXPECT_EQ(averageVectorsByElement({{2, 4}, {4, 8}}), (std::vector<double>{3, 6}));
    // longer rows contribute their first L elements only
    EXPECT_EQ(averageVectorsByElement({{2, 4}, {4, 8, 100}}), (std::vector<double>{3, 6}));
    EXPECT_TRUE(averageVectorsByElement({}).empty());
    // An empty first row leaves nothing to average, even though the second row has an element.
    EXPECT_TRUE(averageVectorsByElement({{}, {1}}).empty());
}

TEST(VectorMath, UnequalLengthsThrowInvalidArgument) {
    // A normal return fails the test, and an exception of another type escapes the catch and fails
    // it too.
    auto expectThrow = [](auto&& call, const char* message, const char* location) {
        try {
            call();
            FAIL() << "no exception for " << message;
        } catch (const VtException& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.location, location);
            EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        }
    };
    expectThrow(
        [] {
            addVectors(std::vector<double>{1}, std::vector<double>{1, 2});
        },
        "Vectors must have the same size for element-wise addition.", "sharedtools/VectorMath:14");
    expectThrow(
        [] {
            addVectors(Rows{{1, 2}, {1}});
        },
        "Vectors must have the same size for element-wise addition.", "sharedtools/VectorMath:30");
    expectThrow(
        [] {
            getDataMatrixStats({{1, 2}, {3}});
        },
        "All inner vectors must have the same length.", "sharedtools/VectorMath:57");
    // An empty first row against a one-element row also counts as unequal lengths, with the same
    // message and location as the case above.
    expectThrow(
        [] {
            getDataMatrixStats({{}, {3}});
        },
        "All inner vectors must have the same length.", "sharedtools/VectorMath:57");
}
