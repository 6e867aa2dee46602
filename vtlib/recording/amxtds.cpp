/*
 * Converts the packed date-time word of the legacy receivers to and from text, and turns date
 * texts and six-byte record times into seconds since 1970. Calendar arithmetic is done here in UTC
 * through daysFromCivil, so results do not depend on the host's time zone.
 */
#include "vtlib/recording/amxtds.h"

#include "vtlib/base/VtException.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale>
#include <sstream>

namespace {

enum Byte { SECOND = 0, MINUTE, HOUR, DAY, MONTH, YEAR, DATE_FLAG, CENTURY };

// Byte b counted from the least significant, so field(v, HOUR) is bits 16 to 23.
unsigned field(amxtds v, Byte b) {
    return static_cast<unsigned>((v >> (8 * b)) & 0xFF);
}

amxtds pack(const uint8_t bytes[8]) {
    amxtds v = 0;
    // Walks down from byte 7 so bytes[0] ends in the lowest eight bits, the inverse of field.
    for (int b = 7; b >= 0; --b)
        v = (v << 8) | bytes[b];
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date; months outside 1-12 and days
// outside the month are carried over as the C library's calendar conversion does.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Normalise the month into 1..12 first.
    int64_t m0 = m - 1;
    // Example: month 13 of 2019 becomes month 1 of 2020; month 0 becomes month 12 of the year
    // before.
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    m = m0 + 1;
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Check: 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468 + (d - 1);
}

int64_t utcSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The leading decimal number of a text as a standard input stream reads it; 0 if none.
template <typename T> T leadingNumber(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value))
        return T{};
    return value;
}

} // namespace

char* AMXTimeToStr(amxtds v, char* buffer) {
    const unsigned flag = field(v, DATE_FLAG), century = field(v, CENTURY), year = field(v, YEAR),
                   month = field(v, MONTH), day = field(v, DAY), hour = field(v, HOUR),
                   minute = field(v, MINUTE), second = field(v, SECOND);
    // A century of 1 to 18 is rejected; it must be 0 (no date) or 19 to 99.
    const bool valid = flag <= 7 && century <= 99 && year <= 99 && month <= 12 && day <= 31 && hour <= 23 &&
                       minute <= 59 && second <= 59 && (century == 0 || century >= 19);
    if (!valid)
        std::snprintf(buffer, AMX_TIME_TEXT_SIZE, "Invalid Date and Time");
    else if (flag || century || year || month || day)
        std::snprintf(buffer, AMX_TIME_TEXT_SIZE, "%02u%02u/%02u/%02u %02u:%02u:%02u", century, year, month,
                      day, hour, minute, second);
    else
        std::snprintf(buffer, AMX_TIME_TEXT_SIZE, "%02u:%02u:%02u", hour, minute, second);
    return buffer;
}

amxtds AMXStrToTime(const char* text) {
    if (!text)
        return 0;
    // Only the first 20 characters count; any '/' or '-' among them marks a date.
    const std::string head(text, strnlen(text, 20));
    const bool hasDate = head.find_first_of("/-") != std::string::npos;

    long numbers[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    size_t pos = 0;
    while (count < 6 && pos < head.size()) {
        const size_t start = head.find_first_not_of(" -/:", pos);
        if (start == std::string::npos)
            break;
        size_t end = head.find_first_of(" -/:", start);
        if (end == std::string::npos)
            end = head.size();
        // A non-numeric token gives 0 and missing tokens stay 0, so a date alone gets midnight.
        numbers[count++] = std::strtol(head.substr(start, end - start).c_str(), nullptr, 10);
        pos = end;
    }

    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (hasDate) {
        const long y = numbers[0];
        b[CENTURY] = static_cast<uint8_t>(y / 100);
        b[YEAR] = static_cast<uint8_t>(y % 100);
        b[DATE_FLAG] = 1;
        b[MONTH] = static_cast<uint8_t>(numbers[1]);
        b[DAY] = static_cast<uint8_t>(numbers[2]);
        b[HOUR] = static_cast<uint8_t>(numbers[3]);
        b[MINUTE] = static_cast<uint8_t>(numbers[4]);
        b[SECOND] = static_cast<uint8_t>(numbers[5]);
        if (b[CENTURY] < 19 || b[CENTURY] > 99 || b[YEAR] > 99 || b[MONTH] > 12 || b[DAY] >= 32)
            return 0;
        // February 29 needs the year within the century to be a multiple of 4.
        if (b[MONTH] == 2 && (b[DAY] > 29 || (b[DAY] > 28 && b[YEAR] % 4 != 0)))
            return 0;
        if ((b[MONTH] == 4 || b[MONTH] == 6 || b[MONTH] == 9 || b[MONTH] == 11) && b[DAY] > 30)
            return 0;
    } else {
        b[HOUR] = static_cast<uint8_t>(numbers[0]);
        b[MINUTE] = static_cast<uint8_t>(numbers[1]);
        b[SECOND] = static_cast<uint8_t>(numbers[2]);
    }
    if (b[HOUR] >= 24 || b[MINUTE] >= 60 || b[SECOND] >= 60)
        return 0;
    return pack(b);
}

int64_t AMXStrTotime_t(const std::string& text) {
    // A full "yyyy/mm/dd hh:mm:ss" has 19 characters; with exactly 17 the seconds substring is
    // empty and gives 0.
    if (text.size() < 17)
        throw VtException("Invalid date and time in TBL file: \"" + text + "\"",
                          VT_LOCATION("sharedtools/KVR4ETBL"), VT_INDEX_OUT_OF_RANGE);
    const auto year = leadingNumber<unsigned>(text);
    auto part = [&text](size_t at) { return leadingNumber<int>(text.substr(at, 2)); };
    return utcSeconds(year, part(5), part(8), part(11), part(14), part(17));
}

int64_t convertAMXRecTimeToEpoch(const char* t) {
    if (!t)
        return 0;
    const auto s = [t](int i) { return static_cast<int64_t>(static_cast<signed char>(t[i])); };
    // Example: bytes 5, 30, 12, 4, 7, 19 give 2019-07-04 12:30:05 UTC.
    return utcSeconds(2000 + s(5), s(4), s(3), s(2), s(1), s(0));
}
