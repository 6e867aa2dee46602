/*
 * Checks how a channel fingerprint (eight bytes, or their hexadecimal text, together with a board
 * name) is decoded into gains, sensor kind, range, supply, low-pass corner and DC offset, and how
 * the scale-factor helpers turn stored samples or instrument volts into other units. Every
 * fingerprint case goes through the small factory below, so a case only lists the bytes it needs.
 * The same bytes are decoded differently per board family, so each case names its board.
 * Uninitialised fingerprints and unsupported units are checked for their fallback values and for
 * the warnings they print to stdout.
 */
#include "vtlib/recording/ScaleFactors.h"
#include "vtlib/recording/VtChannelFingerPrint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// The array parameter zero-fills whatever the brace list leaves out, so {0x1C, 0x28} means bytes 2
// to 7 are zero.
VtChannelFingerPrint fingerprint(std::array<uint8_t, 8> bytes, const char* board) {
    return VtChannelFingerPrint(bytes.data(), board);
}

// One expected decoding. The total gain is the product of the other three factors, e.g. 32 * 8 *
// 1.0 = 256 for the first case.
struct GainCase {
    std::array<uint8_t, 8> bytes;
    const char* board;
    double gain, preamp, attenuator, totalGain;
};

// The same byte 0 decodes differently by family: 0x1C gives a gain of 32 on KBX05 but 8 on KBX06.
// The attenuator factor also changes with the board even though its bits are equal.
TEST(VtChannelFingerPrint, GainsFollowTheBoardFamily) {
    const GainCase cases[] = {
        // gain code 3, preamplifier on, electric on both kind bits
        {{0x1C, 0x28}, "KBX05-A1", 32, 8, 1.0, 256},
        {{0x1C, 0x28}, "KBX06-B", 8, 8, 1.0, 64},
        {{0x08, 0x28}, "KBX03-B", 16, 1, 1.0, 16},
        {{0x14, 0x28}, "KBX01-A", 4, 4, 1.0, 16},
        // attenuator on: exact 0.1 on the first-generation boards, the measured divider otherwise
        {{0x00, 0x28, 0, 0, 0x01}, "KBX03-C", 1, 1, 0.1, 0.1},
        {{0x00, 0x28, 0, 0, 0x01}, "KBX06-C", 1, 1, 0.10013402259237986, 0.10013402259237986},
        // magnetic (bits 3 and 5 clear): no preamplifier, total gain is the gain alone
        {{0x1C, 0x00, 0, 0, 0x01}, "KBX06-B", 8, 1, 0.10013402259237986, 8},
    };
    // Several cases share their bytes, so tagging each failure with the board tells the cases
    // apart.
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.board);
        const VtChannelFingerPrint fp = fingerprint(c.bytes, c.board);
        // The three factors are compared exactly. The total is a product of doubles, so it is only
        // compared to within a few ulps.
        EXPECT_EQ(fp.getGain(), c.gain);
        EXPECT_EQ(fp.getPreampGain(), c.preamp);
        EXPECT_EQ(fp.getAttenuator(), c.attenuator);
        EXPECT_DOUBLE_EQ(fp.getTotalGain(), c.totalGain);
    }
}

// Byte 1 alone sets the channel kind, the sensor range, whether the sensor is differential, the
// sensor supply and coil calibration.
TEST(VtChannelFingerPrint, KindRangeAndSupplyBits) {
    EXPECT_EQ(fingerprint({0, 0x01}, "KBX06-B").getSensorRange(), 5.0);  // magnetic, 5 V
    EXPECT_EQ(fingerprint({0, 0x00}, "KBX06-B").getSensorRange(), 10.0); // magnetic, 10 V
    EXPECT_EQ(fingerprint({0, 0x09}, "KBX06-B").getSensorRange(), 10.0); // electric ignores bit 0
    const VtChannelFingerPrint fp = fingerprint({0, 0x16}, "KBX06-B");
    EXPECT_EQ(fp.getChannelType(), CHANNEL_TYPE_MAGNETIC);
    EXPECT_TRUE(fp.getSensorDiffential());
    EXPECT_EQ(fp.getSensorPower(), 7.0);
    EXPECT_TRUE(fp.getCoilCalibrationOn());
    // the detected kind (bit 5) is read on its own
    EXPECT_EQ(fingerprint({0, 0x20}, "KBX06-B").getDetectedChannelType(), CHANNEL_TYPE_ELECTRIC);
    // The channel type and the detected type come from different bits. 0x20 sets only bit 5, so
    // the detected kind is electric while the channel type stays magnetic. 0x09 and 0x28 are
    // electric because bit 3 is set.
    EXPECT_EQ(fingerprint({0, 0x20}, "KBX06-B").getChannelType(), CHANNEL_TYPE_MAGNETIC);
}

// The corner comes from the family and from the low bits of byte 0. Code 1 gives 1000 Hz on KBX05
// but 10000 Hz on KBX03, and code 0 with bit 7 clear gives 10000, 17800, 23000 or 11000 Hz
// depending on the board. -1 marks any combination that is not recognised.
TEST(VtChannelFingerPrint, LowPassCornerByBoardAndCode) {
    struct Case {
        uint8_t byte0;
        const char* board;
        int corner;
    } cases[] = {
        {0x00, "KBX01-A", 10000},
        {0x81, "KBX05-B", 1000},
        {0x82, "KBX05-B", 100},
        {0x83, "KBX01-A", 10},
        {0x00, "KBX03-A", 17800},
        {0x81, "KBX03-A", 10000},
        {0x82, "KBX03-A", 1000},
        {0x00, "KBX06-A", 17800},
        {0x00, "KBX06-C", 23000},
        {0x00, "KBX06-D", 11000},
        {0x81, "KBX06-D", 10000},
        {0x83, "KBX06-B", 10},
        // unrecognised: code 0 with bit 7 set, an unknown KBX06 variant, an unknown family
        {0x80, "KBX05-A", -1},
        {0x00, "KBX06-X", -1},
        {0x00, "ABC12-A", -1},
    };
    for (const Case& c : cases) {
        // The byte is printed in decimal, e.g. 0x81 appears as 129.
        SCOPED_TRACE(std::string(c.board) + " " + std::to_string(c.byte0));
        // Byte 1 stays 0x28 (electric) in every case, so only byte 0 and the board change.
        EXPECT_EQ(fingerprint({c.byte0, 0x28}, c.board).getLPF(), c.corner);
    }
}

// Bytes 5 and 6 hold the offset low byte first: {0x00, 0xC0} reads as 0xC000.
TEST(VtChannelFingerPrint, DcOffsetOfElectricAndMagneticChannels) {
    // 0x8000 is mid-scale: 0 V whatever the channel
    EXPECT_NEAR(fingerprint({0x10, 0x28, 0, 0, 0, 0x00, 0x80}, "KBX06-B").getDC(), 0.0, 1e-12);
    // 0xC000 is +1.25 V at the converter; electric with the x8 preamplifier: 1.25 / (8 * 0.25)
    EXPECT_NEAR(fingerprint({0x10, 0x28, 0, 0, 0, 0x00, 0xC0}, "KBX06-B").getDC(), 0.625, 1e-12);
    // magnetic, 5 V range: 1.25 / (2.5 / 5)
    EXPECT_NEAR(fingerprint({0x00, 0x01, 0, 0, 0, 0x00, 0xC0}, "KBX06-B").getDC(), 2.5, 1e-12);
}

// Eight hexadecimal characters fill bytes 0 to 3, and bytes 4 to 7 stay zero. Case does not
// matter: "ff" reads as 0xFF.
TEST(VtChannelFingerPrint, TextFormAndUninitialisedDefaults) {
    const VtChannelFingerPrint fromText("1C28A0ff", "KBX06-B");
    ASSERT_TRUE(fromText.isInitialized());
    EXPECT_EQ(fromText.bytes()[0], 0x1C);
    EXPECT_EQ(fromText.bytes()[2], 0xA0);
    EXPECT_EQ(fromText.bytes()[3], 0xFF);
    EXPECT_EQ(fromText.bytes()[4], 0x00);
    EXPECT_EQ(fromText.getGain(), 8);
    // a pair that is not hexadecimal gives its leading digits
    EXPECT_EQ(VtChannelFingerPrint("1Cz8G0AA", "KBX06-B").bytes()[1], 0x0);
    EXPECT_EQ(VtChannelFingerPrint("1C8zG0AA", "KBX06-B").bytes()[1], 0x8);

    // Seven characters leave the fingerprint uninitialised, and the getters below then return
    // zeros and the electric kind.
    const VtChannelFingerPrint unset("1C28A0F", "KBX06-B"); // 7 characters
    EXPECT_FALSE(unset.isInitialized());
    // The gain getters print a warning when the fingerprint is not initialised. Capturing stdout
    // lets the test check that text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(unset.getGain(), 0.0);
    EXPECT_EQ(unset.getTotalGain(), 0.0);
    EXPECT_EQ(unset.getChannelType(), CHANNEL_TYPE_ELECTRIC);
    EXPECT_EQ(unset.getLPF(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: VtChannelFingerPrint is not initialized! Gain is zero!"), std::string::npos);
    // A null byte pointer also leaves the fingerprint uninitialised instead of being read.
    EXPECT_FALSE(VtChannelFingerPrint(nullptr, "KBX06-B").isInitialized());
}

// count is one step of a signed 32-bit full scale (1 / 2^31). Every case uses a 10 V range and a
// total gain of 4. ADC counts ignore both: they are the stored value divided by 256. INPUT_VOLTS
// is 10 / 2^31 / 4, about 1.164e-9. The x10 and x20 units further divide by 0.1 and 0.05, and an
// unknown unit gives 0.
TEST(ScaleFactors, FromStoredSamplesAndFromInputVolts) {
    const double count = 1.0 / 2147483648.0;
    struct Case {
        VtChannelDataUnits units;
        double expected;
    } cases[] = {
        {ADC_COUNTS, 1.0 / 256.0},
        {ADC_VOLTS, 10 * count},
        {INPUT_VOLTS, 1.1641532182693481e-09}, // 10 V range over a total gain of 4
        {INPUT_VOLTS_X10, 10 * count / 4 / 0.1},
        {INPUT_VOLTS_X20, 10 * count / 4 / 0.05},
        {VtChannelDataUnits(7), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(getScaleFactorFromADCInt32(c.units, 10.0, 4.0), c.expected) << c.units;

    // Instrument volts scale by 1, 10 or 20. An unknown unit quietly gives 1, while ADC_VOLTS also
    // gives 1 but prints a warning with no trailing newline.
    EXPECT_EQ(getScaleFactorFromInstrVolt(INPUT_VOLTS), 1.0);
    EXPECT_EQ(getScaleFactorFromInstrVolt(INPUT_VOLTS_X10), 10.0);
    EXPECT_EQ(getScaleFactorFromInstrVolt(INPUT_VOLTS_X20), 20.0);
    EXPECT_EQ(getScaleFactorFromInstrVolt(VtChannelDataUnits(9)), 1.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(getScaleFactorFromInstrVolt(ADC_VOLTS), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "warning: unsupported conversion in getScaleFactorFromInstrVolt");
}

} // namespace
