/*
 * Spot-checks the built-in receiver response tables: fixed entries of named
 * frequency/magnitude/phase tables, the shape every board row keeps, and the flat adaptor table.
 * Each board array is read as four RxCalTableRow_S rows, each pointing at its CalEntry_S entries
 * with a count and a low-pass setting. Frequencies are compared exactly; magnitudes and phases are
 * compared to the digits the expected values are written with.
 */
#include "vtlib/calibration/GenericRxCalibrations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(GenericRxCalibrations, KnownRowsOfTheBoardTables) {
    struct Row {
        const char* table;
        const CalEntry_S* entries;
        uint64_t count;
        int index; // -1: the last entry
        double freq, magnitude, phase;
    };
    const Row rows[] = {
        {"KBX01 10K", GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg_COUNT, 0, 10240, 0.671013, -140.051},
        {"KBX01 10K", GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg_COUNT, 1, 9600, 0.738275, -130.806},
        {"KBX01 10K", GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg_COUNT, -1, 1.024e-05, 1.0, -1.08158e-07},
        {"KBX03 17K", GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg,
         GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg_COUNT, 0, 30720, 0.267631, -179.076},
        {"KBX03 17K", GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg,
         GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg_COUNT, -1, 1.024e-05, 1.0, -3.20957e-08},
        {"KBX01 10Hz", GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg_COUNT, 0, 15, 0.392434, -121.641},
        {"KBX01 10Hz", GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg_COUNT, 1, 10, 0.690807, -91.4862},
        {"KBX01 10Hz", GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg,
         GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg_COUNT, -1, 1e-05, 1.0, -7.7805e-05},
    };
    for (const Row& r : rows) {
        // Index -1 selects entry count - 1.
        const CalEntry_S& e = r.entries[r.index < 0 ? r.count - 1 : static_cast<uint64_t>(r.index)];
        // to the digits given: half a unit of the last one
        const double magDigits = 5e-7,
                     phaseDigits = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(r.phase))) - 5);
        EXPECT_EQ(e.freq, r.freq) << r.table << " " << r.index;
        EXPECT_NEAR(e.magnitude, r.magnitude, magDigits) << r.table << " " << r.index;
        EXPECT_NEAR(e.phase, r.phase, phaseDigits) << r.table << " " << r.index;
    }
}

TEST(GenericRxCalibrations, EveryBoardTableRunsDownToTenMicrohertz) {
    struct Board {
        const char* name;
        const RxCalTableRow_S* rows;
        uint64_t counts[4];
        int64_t settings[4];
    };
    const Board boards[] = {{"KBX01", KBX01rxcalArray, {69, 58, 53, 40}, {10000, 1000, 100, 10}},
                            {"KBX03", KBX03rxcalArray, {78, 67, 61, 40}, {17800, 10000, 1000, 10}},
                            {"KBX06B", KBX06BrxcalArray, {77, 67, 59, 40}, {17800, 10000, 1000, 10}},
                            {"KBX06C", KBX06CrxcalArray, {77, 67, 59, 40}, {23000, 10000, 1000, 10}},
                            {"KBX06D", KBX06DrxcalArray, {77, 67, 61, 40}, {11000, 10000, 1000, 10}}};
    for (const Board& b : boards) {
        for (int k = 0; k < 4; ++k) {
            const RxCalTableRow_S& row = b.rows[k];
            const std::string what = std::string(b.name) + " row " + std::to_string(k);
            // Per board, rows 0 to 3 are checked for entry count and low-pass setting, from the
            // highest setting down.
            EXPECT_EQ(row.count, b.counts[k]) << what;
            EXPECT_EQ(row.lpfHz, b.settings[k]) << what;
            // Entries run from high to low frequency with no repeats; ASSERT ends the whole test
            // at the first entry out of order.
            for (uint64_t i = 1; i < row.count; ++i)
                ASSERT_LT(row.entries[i].freq, row.entries[i - 1].freq) << what << " entry " << i;
            // Every row ends between 1e-5 and 1.1e-5 Hz at unity magnitude and near-zero phase, as
            // 1.024e-05 in the rows checked above does.
            const CalEntry_S& last = row.entries[row.count - 1];
            EXPECT_GE(last.freq, 1e-5) << what;
            EXPECT_LE(last.freq, 1.1e-5) << what;
            EXPECT_NEAR(last.magnitude, 1.0, 1e-6) << what;
            EXPECT_NEAR(last.phase, 0.0, 1e-3) << what;
            // a low-pass: nothing above unity worth a mention, lagging below its corners
            for (uint64_t i = 0; i < row.count; ++i) {
                EXPECT_LT(row.entries[i].magnitude, 1.2) << what << " entry " << i;
                // The lag is checked only for entries below 1 Hz.
                if (row.entries[i].freq < 1.0) {
                    EXPECT_LT(row.entries[i].phase, 0.0) << what << " entry " << i;
                }
            }
        }
    }
}

TEST(GenericRxCalibrations, AdaptorBoxIsAFlatGainOfFour) {
    // Declared as a real array, so the range-for below can walk it with no count.
    ASSERT_EQ(GenericCal_KVR4EAdaptorBox_COUNT, 2u);
    EXPECT_EQ(GenericCal_KVR4EAdaptorBox[0].freq, 11000.0);
    EXPECT_EQ(GenericCal_KVR4EAdaptorBox[1].freq, 1e-5);
    for (const CalEntry_S& e : GenericCal_KVR4EAdaptorBox) {
        EXPECT_EQ(e.magnitude, 4.0);
        EXPECT_EQ(e.phase, 0.0);
    }
}
