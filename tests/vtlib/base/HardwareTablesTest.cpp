/*
 * Checks the receiver and sensor hardware tables and the lookups built on them. Receiver types are
 * found in two ways: from instrument text by its model-code prefix, and from a panel id between 0
 * and 15. Each table row must sit at its own enum index. Sensor serials map to sensor types. Each
 * sensor's generic calibration per module slot must be either empty or listed by strictly falling
 * frequency.
 */
#include "vtlib/base/GenericCalibrations.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"

#include <gtest/gtest.h>

#include <cstring>

// A full model code followed by a serial matches, while lowercase, truncated or empty text gives
// unknown.
TEST(ReceiverTypes, FindByModelCodeAndPanel) {
    const std::pair<std::string, ReceiverTypes> byText[] = {
        {"ZMK0612345", RECEIVER_KVR4N}, {"KVR4E", RECEIVER_KVR4E},  {"JEX01-7", RECEIVER_JEX1},
        {"ZSW05", RECEIVER_ZT40},       {"ZMK0", RECEIVER_UNKNOWN}, {"", RECEIVER_UNKNOWN},
        {"zmk06", RECEIVER_UNKNOWN},
    };
    for (const auto& c : byText)
        EXPECT_EQ(findReceiverType(c.first), c.second) << c.first;

    // Ids 0 and 15 are unknown, and ids 2 to 14 map in pairs. Any id outside 0 to 15, such as -1,
    // must also give unknown.
    const ReceiverTypes byPanel[16] = {RECEIVER_UNKNOWN, RECEIVER_KVR4E, RECEIVER_KVR6,  RECEIVER_KVR6,
                                       RECEIVER_ZNL6,    RECEIVER_ZNL6,  RECEIVER_KVR4M, RECEIVER_KVR4M,
                                       RECEIVER_KVR6,    RECEIVER_KVR6,  RECEIVER_ZNL6,  RECEIVER_ZNL6,
                                       RECEIVER_KVR4M,   RECEIVER_KVR4M, RECEIVER_KVR6,  RECEIVER_UNKNOWN};
    for (int id = 0; id < 16; ++id)
        EXPECT_EQ(findReceiverType(id), byPanel[id]) << id;
    EXPECT_EQ(findReceiverType(-1), RECEIVER_UNKNOWN);
}

TEST(ReceiverTypes, RowsAreIndexedAndTerminated) {
    // The row size is pinned at 44 bytes, so adding or widening a field fails this check.
    EXPECT_EQ(sizeof(ReceiverInfo_S), 44u);
    for (int r = 0; r < RECEIVER_TYPE_COUNT; ++r) {
        const auto& row = receiverArray[r];
        EXPECT_EQ(static_cast<int>(row.id), r);
        // strnlen, bounded by the buffer, must come out shorter than the buffer, so a terminator
        // lies inside the array.
        EXPECT_LT(strnlen(row.commercialName, sizeof(row.commercialName)), sizeof(row.commercialName));
        EXPECT_TRUE(row.baseSamplingRate == 24000 || row.baseSamplingRate == 96000);
        // Every model code is found again from an instrument text that starts with it.
        EXPECT_EQ(findReceiverType(std::string(row.modelCode) + "00123"), row.id);
    }
    EXPECT_EQ(receiverArray[RECEIVER_JEX1].numCChannels, 1);
    EXPECT_STREQ(receiverArray[RECEIVER_KVR4M_DATA_SHARE].commercialName, "KVR-4M Data Share");
}

TEST(SensorType, ParseLegacySerial) {
    // Unlike receiver codes, lowercase serial prefixes such as "zkcr-" and "bkc-" are accepted.
    // "AMTC" and "KC7" not followed by "C" give unknown.
    const std::pair<std::string, SensorType> cases[] = {
        {"AMT1234", SENSOR_KCR140},  {"AMTC1234", SENSOR_UNKNOWN}, {"COIL-77", SENSOR_KCR40H},
        {"", SENSOR_UNKNOWN},        {"zkcr-0012", SENSOR_ZKCR20}, {"Q7H-1", SENSOR_KCR70H},
        {"KC7C1234", SENSOR_KCR70H}, {"KC71234", SENSOR_UNKNOWN},  {"bkc-22", SENSOR_KCR140},
        {"Q4H5", SENSOR_KCR40H},     {"12345", SENSOR_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseSensorType(c.first), c.second) << c.first;
}

TEST(SensorType, GenericCalibrationColumnIsConsistent) {
    for (int r = 0; r < SENSOR_TYPE_COUNT; ++r) {
        const auto& row = sensorArray[r];
        EXPECT_EQ(static_cast<int>(row.id), r);
        for (int m = 0; m < RX_CHAN_MODULE_SLOTS; ++m) {
            const auto& cal = row.genericCals[m];
            EXPECT_EQ(cal.module, static_cast<uint32_t>(m)) << r;
            // An empty slot needs both a null pointer and a zero count, so loops bounded by count
            // never read through null.
            EXPECT_EQ(cal.entries == nullptr, cal.count == 0) << r << "/" << m;
            // Listed from the highest frequency down.
            for (uint32_t i = 1; i < cal.count; ++i)
                EXPECT_GT(cal.entries[i - 1].freq, cal.entries[i].freq) << r << "/" << m << " at " << i;
        }
    }
    // These spot checks pin table lengths and shared tables: KCR145's legacy slot reuses the
    // WQS02_4E table.
    EXPECT_EQ(sensorArray[SENSOR_ZKCR20].genericCals[RX_MODULE_KBX06_C].count, 68u);
    EXPECT_EQ(sensorArray[SENSOR_ZKCR20].genericCals[RX_MODULE_KBX01].count, 74u);
    EXPECT_EQ(sensorArray[SENSOR_KCR70H].genericCals[RX_MODULE_LEGACY].count, 90u);
    EXPECT_EQ(sensorArray[SENSOR_KCR145].genericCals[RX_MODULE_LEGACY].entries,
              GenericCal_WQS02_4E_Freq_Amp_PhsDeg);
    EXPECT_EQ(sensorArray[SENSOR_NTK3000].genericCals[RX_MODULE_KBX01].entries, nullptr);

    // ZKCR20's table runs from 10240 Hz down to 1e-5 Hz, which fits the falling order checked
    // above.
    const CalEntry_S& first = GenericCal_ZKCR20_Freq_Amp_PhsDeg[0];
    const CalEntry_S& last = GenericCal_ZKCR20_Freq_Amp_PhsDeg[GenericCal_ZKCR20_Freq_Amp_PhsDeg_COUNT - 1];
    EXPECT_DOUBLE_EQ(first.freq, 10240.0);
    EXPECT_DOUBLE_EQ(first.magnitude, 79.1203);
    EXPECT_DOUBLE_EQ(last.freq, 1e-5);
    EXPECT_DOUBLE_EQ(last.phase, 89.9994);
    EXPECT_FLOAT_EQ(sensorArray[SENSOR_KCR40H].lowFreqRangeHz, 0.00001f);
}
