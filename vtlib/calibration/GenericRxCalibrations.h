/*
 * Declares the built-in receiver response tables, each an array of CalEntry_S whose length is
 * fixed by its matching _COUNT constant. It also declares per-board row arrays, each gathering
 * four of those tables with their counts. A caller picks a board family's row array, then a row by
 * the position of its low-pass setting, and reads that row's entries up to count. The adaptor box
 * table belongs to no row array and stands on its own.
 */
#pragma once

#include "vtlib/base/CalEntry_S.h"

#include <cstdint>

// Built-in receiver board responses, one per low-pass setting of each channel board, listed
// from the highest frequency down (frequency in Hz, magnitude, phase in degrees).

constexpr uint64_t GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg_COUNT = 69;
// Each array is declared with its COUNT constant as the bound, so the compiler rejects a
// definition with a different bound; with the bound repeated, a definition holding fewer
// initialisers would be zero-filled at the end.
extern const CalEntry_S
    GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg[GenericCal_KBX01RxCal_10K_Freq_Amp_PhsDeg_COUNT];
// The KBX01 family has four tables, holding 69, 58, 53 and 40 entries.
constexpr uint64_t GenericCal_KBX01RxCal_1K_Freq_Amp_PhsDeg_COUNT = 58;
extern const CalEntry_S
    GenericCal_KBX01RxCal_1K_Freq_Amp_PhsDeg[GenericCal_KBX01RxCal_1K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX01RxCal_100Hz_Freq_Amp_PhsDeg_COUNT = 53;
extern const CalEntry_S
    GenericCal_KBX01RxCal_100Hz_Freq_Amp_PhsDeg[GenericCal_KBX01RxCal_100Hz_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg_COUNT = 40;
extern const CalEntry_S
    GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg[GenericCal_KBX01RxCal_10Hz_Freq_Amp_PhsDeg_COUNT];
// The KBX03 family's four tables hold 78, 67, 61 and 40 entries; the counts are uint64_t, the same
// type as RxCalTableRow_S::count.
constexpr uint64_t GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg_COUNT = 78;
extern const CalEntry_S
    GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg[GenericCal_KBX03RxCal_17K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX03RxCal_10K_Freq_Amp_PhsDeg_COUNT = 67;
extern const CalEntry_S
    GenericCal_KBX03RxCal_10K_Freq_Amp_PhsDeg[GenericCal_KBX03RxCal_10K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX03RxCal_1K_Freq_Amp_PhsDeg_COUNT = 61;
extern const CalEntry_S
    GenericCal_KBX03RxCal_1K_Freq_Amp_PhsDeg[GenericCal_KBX03RxCal_1K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX03RxCal_10Hz_Freq_Amp_PhsDeg_COUNT = 40;
extern const CalEntry_S
    GenericCal_KBX03RxCal_10Hz_Freq_Amp_PhsDeg[GenericCal_KBX03RxCal_10Hz_Freq_Amp_PhsDeg_COUNT];
// KBX06B, KBX06C and KBX06D each pair a 10K, a 1K and a 10Hz table with one higher setting, named
// 17K, 23K and 11K respectively.
constexpr uint64_t GenericCal_KBX06BRxCal_17K_Freq_Amp_PhsDeg_COUNT = 77;
extern const CalEntry_S
    GenericCal_KBX06BRxCal_17K_Freq_Amp_PhsDeg[GenericCal_KBX06BRxCal_17K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06BRxCal_10K_Freq_Amp_PhsDeg_COUNT = 67;
extern const CalEntry_S
    GenericCal_KBX06BRxCal_10K_Freq_Amp_PhsDeg[GenericCal_KBX06BRxCal_10K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06BRxCal_1K_Freq_Amp_PhsDeg_COUNT = 59;
extern const CalEntry_S
    GenericCal_KBX06BRxCal_1K_Freq_Amp_PhsDeg[GenericCal_KBX06BRxCal_1K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06BRxCal_10Hz_Freq_Amp_PhsDeg_COUNT = 40;
extern const CalEntry_S
    GenericCal_KBX06BRxCal_10Hz_Freq_Amp_PhsDeg[GenericCal_KBX06BRxCal_10Hz_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06CRxCal_23K_Freq_Amp_PhsDeg_COUNT = 77;
extern const CalEntry_S
    GenericCal_KBX06CRxCal_23K_Freq_Amp_PhsDeg[GenericCal_KBX06CRxCal_23K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06CRxCal_10K_Freq_Amp_PhsDeg_COUNT = 67;
extern const CalEntry_S
    GenericCal_KBX06CRxCal_10K_Freq_Amp_PhsDeg[GenericCal_KBX06CRxCal_10K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06CRxCal_1K_Freq_Amp_PhsDeg_COUNT = 59;
extern const CalEntry_S
    GenericCal_KBX06CRxCal_1K_Freq_Amp_PhsDeg[GenericCal_KBX06CRxCal_1K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06CRxCal_10Hz_Freq_Amp_PhsDeg_COUNT = 40;
extern const CalEntry_S
    GenericCal_KBX06CRxCal_10Hz_Freq_Amp_PhsDeg[GenericCal_KBX06CRxCal_10Hz_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06DRxCal_11K_Freq_Amp_PhsDeg_COUNT = 77;
extern const CalEntry_S
    GenericCal_KBX06DRxCal_11K_Freq_Amp_PhsDeg[GenericCal_KBX06DRxCal_11K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06DRxCal_10K_Freq_Amp_PhsDeg_COUNT = 67;
extern const CalEntry_S
    GenericCal_KBX06DRxCal_10K_Freq_Amp_PhsDeg[GenericCal_KBX06DRxCal_10K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06DRxCal_1K_Freq_Amp_PhsDeg_COUNT = 61;
extern const CalEntry_S
    GenericCal_KBX06DRxCal_1K_Freq_Amp_PhsDeg[GenericCal_KBX06DRxCal_1K_Freq_Amp_PhsDeg_COUNT];
constexpr uint64_t GenericCal_KBX06DRxCal_10Hz_Freq_Amp_PhsDeg_COUNT = 40;
extern const CalEntry_S
    GenericCal_KBX06DRxCal_10Hz_Freq_Amp_PhsDeg[GenericCal_KBX06DRxCal_10Hz_Freq_Amp_PhsDeg_COUNT];

// One row per position of a board's low-pass settings.
struct RxCalTableRow_S {
    int64_t lpfHz; // descriptive only: rows are selected by position
    // Points at the first entry of one of the tables above; count must equal that table's COUNT,
    // or readers walking the row leave the array.
    const CalEntry_S* entries;
    uint64_t count;
};

// Four rows per board family, matching the four tables declared for each family; a position
// outside 0 to 3 has no row.
extern const RxCalTableRow_S KBX01rxcalArray[4];
extern const RxCalTableRow_S KBX03rxcalArray[4];
extern const RxCalTableRow_S KBX06BrxcalArray[4];
extern const RxCalTableRow_S KBX06CrxcalArray[4];
extern const RxCalTableRow_S KBX06DrxcalArray[4];

// The legacy receiver's sensor adaptor box: a flat gain of 4.
constexpr uint32_t GenericCal_KVR4EAdaptorBox_COUNT = 2;
// Two entries, and it appears in no row array, so nothing reaches it through the per-board lookup.
extern const CalEntry_S GenericCal_KVR4EAdaptorBox[GenericCal_KVR4EAdaptorBox_COUNT];
