/*
 * Checks shared constants against literal expectations: the recording-folder pattern against a
 * valid name and near misses, the name pattern against each forbidden character, and a few fixed
 * names, colours and one number.
 */
#include "core/VtConstants.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(SharedConstants, RecordingFolderPattern) {
    const QRegularExpression pattern(RECORDING_DIR_REGEX);
    // Each rejected name differs from the accepted one in one respect: digit count, time length,
    // trailing character, separators, leading dot, or emptiness.
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"10128_2020-09-13-122640", true},   {"1012_2020-09-13-122640", false},
        {"10128_2020-09-13-12264", false},   {"10128_2020-09-13-122640x", false},
        {"10128-2020-09-13-122640", false},  {"10128_2020_09_13_122640", false},
        {".10128_2020-09-13-122640", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pattern.match(c.name).hasMatch(), c.matches) << c.name;
}

TEST(SharedConstants, ValidNamePattern) {
    const QRegularExpression pattern(VALID_NAME_REGEX);
    EXPECT_TRUE(pattern.match("Site 12-b").hasMatch());
    EXPECT_FALSE(pattern.match("").hasMatch());
    for (const char* bad : {"a/b", "a\\b", "a*b", "a:b", "a<b", "a>b", "a|b", "a?b", "a\"b"})
        EXPECT_FALSE(pattern.match(bad).hasMatch()) << bad;
    EXPECT_EQ(VALID_NAME_MESSAGE, "Cannot contain any of the characters: \n \\ / : * ? < > | \"");
}

TEST(SharedConstants, NamesAndColours) {
    EXPECT_EQ(STATUS_COLORS[0], "#FFE600");
    EXPECT_EQ(STATUS_COLORS[2], "#FF3D0D");
    EXPECT_EQ(ORV_RECMETA_FILE, "orvanta_recmeta.json");
    EXPECT_EQ(TS_EXTENSION_2400, ".td_2400");
    // Expected to equal 1 / 2147483648.
    EXPECT_DOUBLE_EQ(oneOverTwoPowThirtyOne, 4.656612873077393e-10);
}
