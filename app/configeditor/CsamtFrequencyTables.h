#pragma once

#include "receiverconfig/txScheduleRecord_t.h"

// The transmitter frequency schedules a CSAMT survey chooses from, one per local power-line
// frequency: 108 rows from the highest frequency down, about eight per octave, with the
// duration and the two transmitter counts of each frequency.
constexpr int CSAMT_FreqList_60HzPowLine_Count = 108;
constexpr int CSAMT_FreqList_50HzPowLine_Count = 108;

extern const txScheduleRecord_t CSAMT_FreqList_60HzPowLine[CSAMT_FreqList_60HzPowLine_Count];
extern const txScheduleRecord_t CSAMT_FreqList_50HzPowLine[CSAMT_FreqList_50HzPowLine_Count];
