#pragma once

#include <cstdint>
#include <string>

// Date-time of the legacy receivers. From the least significant byte: second, minute,
// hour, day, month, year within the century, date flag (1 when a date is carried),
// century (0 for a time of day only, else 19 to 99).
typedef uint64_t amxtds;

// Writes "2019/07/04 12:30:05", "12:30:05" for a time of day, or "Invalid Date and Time"
// into buffer, which holds at least AMX_TIME_TEXT_SIZE bytes; returns buffer.
constexpr int AMX_TIME_TEXT_SIZE = 22;
char* AMXTimeToStr(amxtds value, char* buffer);

// Parses "yyyy/mm/dd hh:mm:ss" (or with '-'), a date alone or a time of day alone;
// 0 for an invalid text.
amxtds AMXStrToTime(const char* text);

// Seconds since 1970 (UTC) of a "yyyy/mm/dd hh:mm:ss" text. Throws VtException (index
// out of range) for a text shorter than 17 characters.
int64_t AMXStrTotime_t(const std::string& text);

// Seconds since 1970 of the six-byte record time of a legacy time-series record:
// second, minute, hour, day, month (1-12), year - 2000, as signed bytes, in UTC.
int64_t convertAMXRecTimeToEpoch(const char* recordTime);
