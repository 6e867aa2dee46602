#pragma once

#include <string>

// Extensions of the time-series files a receiver writes, and the weight of one count
// of a 32-bit ADC sample. One copy per source file that includes this header.
static const std::string TS_EXTENSION_96k = ".td_96k";
static const std::string TS_EXTENSION_24k = ".td_24k";
static const std::string TS_EXTENSION_2400 = ".td_2400";
static const std::string TS_EXTENSION_150 = ".td_150";
static const std::string TS_EXTENSION_30 = ".td_30";
static const std::string TS_EXTENSION_TD1 = ".td1";
static const std::string TS_EXTENSION_TD10 = ".td10";
static const std::string TS_EXTENSION_TD160 = ".td160";
static const std::string TS_EXTENSION_FULLRATE = ".bin";
static const std::string TS_EXTENSION_STACKED = ".stacked";

// 2^-31
static constexpr double oneOverTwoPowThirtyOne = 1.0 / 2147483648.0;
