/*
 * Unit tests for the free helpers in VtUtils: tolerance-based double comparison, path and string
 * helpers, fixed-width string storage, frequency filtering, conversion of raw channel counts,
 * mapping board names to modules, and classing calibration kinds. Most tests build a table of
 * inputs with expected results and loop over it, streaming the inputs into the failure message.
 * Several tests capture stdout with gtest's internal capture to check that a warning prints
 * exactly when expected. Each capture is started right before the call and read right after it, so
 * only that call's output is compared.
 */
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/UniversalCalibrationType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <gtest/gtest.h>

#include <cstring>

// With tol 0.0 the cases still accept a gap of 1e-15 at 1.0 but reject 1e-13, reject 0 vs 1e-300,
// and accept two subnormals. With tol 0.05, 1.0 vs 1.1 passes and 1.0 vs 1.2 fails.
TEST(VtUtils, IsEqual) {
    struct Case {
        double a, b, tol;
        bool equal;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, true},          {1.0, 1.0 + 1e-15, 0.0, true}, {0.0, 1e-300, 0.0, false},
        {1.0, 1.0 + 1e-13, 0.0, false}, {-2.0, -2.0, 0.0, true},       {1.0, 1.1, 0.05, true},
        {1.0, 1.2, 0.05, false},        {1e-310, 2e-310, 0.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEqual(c.a, c.b, c.tol), c.equal) << c.a << " vs " << c.b << " tol " << c.tol;
}

TEST(VtUtils, StringAndPathHelpers) {
    std::string p = "C:\\data\\rec\\1\\a.bin";
    // Backslashes are replaced in place and the drive prefix is kept as it stands.
    fixPathBasedOnOS(p);
    EXPECT_EQ(p, "C:/data/rec/1/a.bin");

    // right returns the last n characters, or the whole string when n exceeds its length.
    EXPECT_EQ(right("abc", 5), "abc");
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("abc", 0), "");
    EXPECT_TRUE(has_suffix("a.td_24k", ".td_24k"));
    // An empty suffix matches any string, and a suffix longer than the string never matches.
    EXPECT_TRUE(has_suffix("a", ""));
    EXPECT_FALSE(has_suffix("k", ".td_24k"));
    EXPECT_EQ(toUpper("zmk06-b1"), "ZMK06-B1");
    // The extension is taken from the last dot, so an earlier dot in a directory name is ignored.
    EXPECT_EQ(getFileExtension("dir.x/a.b.td_24k"), ".td_24k");
    // A name without a dot must throw; FAIL is reached only if nothing was thrown.
    try {
        getFileExtension("noext");
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
    }
    EXPECT_NEAR(degreeToRadians(180.0), 3.141592653589793, 1e-15);
    EXPECT_NEAR(radianToDegrees(3.141592653589793 / 2), 90.0, 1e-12);
}

TEST(VtUtils, CheckAndSaveStringTruncatesWithWarning) {
    // One byte larger than the length passed below and filled with 'x', so any write at index 8
    // shows up.
    char field[9];
    std::memset(field, 'x', sizeof(field));
    testing::internal::CaptureStdout();
    // With length 8 the helper keeps 7 characters plus a terminator: "ABCDEFGHIJ" (10 chars)
    // becomes "ABCDEFG", and the message names 7.
    checkAndSaveString(field, "ABCDEFGHIJ", 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Input string exceed 7 char, truncated.\n");
    EXPECT_STREQ(field, "ABCDEFG");
    EXPECT_EQ(field[8], 'x') << "wrote past the field";

    std::memset(field, 'x', sizeof(field));
    testing::internal::CaptureStdout();
    // A short input is stored silently and the rest of the 8 bytes is zero-filled, as the loop
    // below checks for bytes 3 to 7.
    checkAndSaveString(field, "ABC", 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(field, "ABC");
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(field[i], '\0');
}

TEST(VtUtils, CleanFreqsRemovesEveryNearCopy) {
    // A value a rounding step away from 2 counts as a copy of 2. With base 50 and multiples {1,
    // 3}, 50 and 150 go while 60 and 180 stay, in their input order.
    EXPECT_EQ(cleanFreqs({1, 2, 3, 2.0000000000000004}, 2, {1}), (std::vector<double>{1, 3}));
    EXPECT_EQ(cleanFreqs({50, 150, 60, 180}, 50, {1, 3}), (std::vector<double>{60, 180}));
    EXPECT_TRUE(cleanFreqs({}, 1, {1}).empty());
}

TEST(VtUtils, ChanDC) {
    // Counts map to volts as count*5/65536 - 2.5, so 32768 gives 0 and 49152 gives 1.25. The
    // electric and magnetic cases then scale that 1.25 by 1/0.5 and by 4 through their other
    // arguments.
    EXPECT_DOUBLE_EQ(getChanDC(32768, CHANNEL_TYPE_ELECTRIC, 0.0, 2.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(getChanDC(49152, CHANNEL_TYPE_ELECTRIC, 0.0, 2.0, 1.0), 1.25 / 0.5);
    EXPECT_DOUBLE_EQ(getChanDC(49152, CHANNEL_TYPE_MAGNETIC, 10.0, 1.0, 1.0), 1.25 * 4.0);
    // A full-scale count prints a line containing "Warning" but still returns the plain voltage.
    testing::internal::CaptureStdout();
    const double v = getChanDC(65535, CHANNEL_TYPE_CURRENT, 0.0, 1.0, 1.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
    EXPECT_DOUBLE_EQ(v, 65535 * 5.0 / 65536.0 - 2.5);
}

// The letter after the board family picks the variant. An unknown or missing KBX06 suffix falls
// back to KBX05_A with a warning, and an unknown family falls back to KBX01 with a warning.
TEST(VtUtils, ChanModuleFromBoardName) {
    struct Case {
        const char* board;
        RxChanModuleType module;
        bool warns;
    };
    const Case cases[] = {
        {"KBX01-L", RX_MODULE_KBX01_HIGH, false},
        {"KBX01-K", RX_MODULE_KBX01, false},
        {"KBX03-C", RX_MODULE_KBX03_HIGH, false},
        {"KBX03-B", RX_MODULE_KBX03, false},
        {"KBX05-A", RX_MODULE_KBX05_A, false},
        {"KBX05-B", RX_MODULE_KBX05, false},
        {"KBX06-B", RX_MODULE_KBX06_B, false},
        {"KBX06-C", RX_MODULE_KBX06_C, false},
        {"KBX06-D", RX_MODULE_KBX06_D, false},
        {"KBX06-X", RX_MODULE_KBX05_A, true},
        {"KBX06", RX_MODULE_KBX05_A, true},
        {"QQQ", RX_MODULE_KBX01, true},
        {"", RX_MODULE_KBX01, false}, // no board named: the fallback, nothing to warn of
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(getChanModule(c.board), c.module) << c.board;
        const std::string out = testing::internal::GetCapturedStdout();
        // The whole output must equal the warning line, so a differently worded message counts as
        // no warning.
        EXPECT_EQ(out == "Warning! Unrecognized Board: " + std::string(c.board) + "\n", c.warns)
            << c.board << out;
    }
}

TEST(VtUtils, CalibrationKinds) {
    // Values -2, -1 and 6 lie outside 0..5 and must be neither kind. Inside that range even values
    // are sensor calibrations and odd ones receiver calibrations.
    for (int v = -2; v <= 6; ++v) {
        const auto t = static_cast<UniversalCalibrationType>(v);
        const bool known = v >= 0 && v <= 5;
        EXPECT_EQ(isSensorCal(t), known && v % 2 == 0) << v;
        EXPECT_EQ(isRxCal(t), known && v % 2 == 1) << v;
    }
}
