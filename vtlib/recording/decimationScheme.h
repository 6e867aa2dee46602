#pragma once

#include <cstdint>

// The 32-bit code of a recording's decimation levels, as stored in the receiver's
// configuration, the metadata and every time-series header.
//   bits 0-3   period code, index into DecimationPeriods
//   bits 30-31 set: new form    bits 4-9 96 kHz (tenths of s), 10-15 24 kHz (s),
//                               16-21 2400 Hz (s), 22 150 Hz, 23 30 Hz (continuous)
//   otherwise: old form         bits 4-9 24 kHz (s), 10-15 2400 Hz (s), 150 Hz always
// Converts to and from the bare word so it can be passed wherever a word is expected.
struct decimationScheme {
    uint32_t scheme = 0;

    decimationScheme() = default;
    decimationScheme(uint32_t word) : scheme(word) {}
    operator uint32_t() const { return scheme; }

    bool isNewForm() const { return scheme > 0x3FFFFFFFu; }
    unsigned periodCode() const { return scheme & 0xFu; }
    unsigned bits4to9() const { return (scheme >> 4) & 0x3Fu; }
    unsigned bits10to15() const { return (scheme >> 10) & 0x3Fu; }
    unsigned bits16to21() const { return (scheme >> 16) & 0x3Fu; }
    bool bit22() const { return (scheme >> 22) & 1u; }
    bool bit23() const { return (scheme >> 23) & 1u; }
};

// Decimation periods in seconds, indexed by the period code. Codes 14 and 15 have none.
constexpr unsigned DECIMATION_PERIOD_COUNT = 14;
constexpr uint32_t DecimationPeriods[DECIMATION_PERIOD_COUNT] = {1, 60, 30, 20, 15, 12,   10,
                                                                 6, 5,  4,  3,  2,  3600, 600};

// Period in seconds of a period code; 0 for the invalid codes 14 and 15.
uint32_t decimationPeriodOfCode(unsigned code);

// Period code of a period in seconds; 0xFFFFFFFF when no code has that period.
unsigned DecimationPeriods_getIndexFromValue(unsigned seconds);
