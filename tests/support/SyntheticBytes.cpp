/*
 * Converts numbers to and from raw little-endian or 24-bit big-endian bytes, and reads, writes,
 * appends to, truncates and patches whole files, so tests can build files and damage them. Each
 * put/get pair is the exact inverse of the other, and the wider readers build on getU32 the way
 * the writers build on putU32. File helpers throw std::runtime_error when a file cannot be opened
 * or fully written. The date helpers convert between UTC calendar fields and 32-bit seconds since
 * 1970, through a day count whose era starts on 0000-03-01.
 */
#include "support/SyntheticBytes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvtest {

void putU16(uint8_t* p, uint16_t v) {
    // Least significant byte first: 0x1234 is stored as 34 12.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putI32(uint8_t* p, int32_t v) {
    putU32(p, static_cast<uint32_t>(v));
}

void putF32(uint8_t* p, float v) {
    uint32_t bits;
    // memcpy copies the IEEE bit pattern without breaking aliasing rules, so NaN and negative zero
    // survive a put/get round trip.
    std::memcpy(&bits, &v, 4);
    putU32(p, bits);
}

void putF64(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void putBE24(uint8_t* p, int32_t v) {
    // Only the low 24 bits are stored, so a value outside -8388608..8388607 loses its high bits;
    // -2 is written as FF FF FE.
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u >> 16);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u);
}

uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t getI32(const uint8_t* p) {
    return static_cast<int32_t>(getU32(p));
}

float getF32(const uint8_t* p) {
    const uint32_t bits = getU32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double getF64(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

int32_t getBE24(const uint8_t* p) {
    const uint32_t u = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                       (static_cast<uint32_t>(p[2]) << 8);
    // The bytes fill the top 24 bits and the signed shift right by 8 copies the sign down: FF FF
    // FE gives 0xFFFFFE00, which is -512, shifted to -2.
    return static_cast<int32_t>(u) >> 8;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, const char* mode) {
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // An empty vector skips fwrite, whose data pointer may be null; fclose is checked as well,
    // because a buffered write can fail only when the file is flushed.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("writing failed: " + path);
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeBytes(path, bytes, "wb");
}

void appendFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeBytes(path, bytes, "ab");
}

void truncateFileBy(const std::string& path, std::size_t n) {
    const auto size = std::filesystem::file_size(path);
    // Asking to remove n bytes or more leaves an empty file rather than wrapping the unsigned
    // size; a missing file makes file_size throw std::filesystem::error.
    std::filesystem::resize_file(path, n >= size ? 0 : size - n);
}

void patchFileBytes(const std::string& path, std::size_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both input and output keeps the existing contents and requires the file to
    // exist.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("patching failed: " + path);
}

std::size_t fileSize(const std::string& path) {
    return static_cast<std::size_t>(std::filesystem::file_size(path));
}

std::string hexUpper(uint64_t value, int width) {
    char buf[32];
    // The width comes from the '*' argument, so width 0 adds no padding: hexUpper(255, 4) gives
    // "00FF" and hexUpper(255) gives "FF".
    std::snprintf(buf, sizeof buf, "%0*llX", width, static_cast<unsigned long long>(value));
    return buf;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
static int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting from March puts February at the end of the year, so the leap day needs no special
    // case. Tracing 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint32_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The product is taken in 64 bits and then cast, so a time before 1970 or past the 32-bit
    // range wraps modulo 2^32.
    return static_cast<uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::string utcFolderTime(uint32_t t) {
    // This inverts daysFromCivil. Because t is unsigned, z and era are never negative. For t = 0:
    // z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1 and year 369 +
    // 1600 + 1 = 1970, printed as "1970-01-01-000000".
    int64_t z = t / 86400 + 719468;
    const unsigned secs = t % 86400;
    const int64_t era = z / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u-%02u%02u%02u", static_cast<long long>(y), m, d,
                  secs / 3600, (secs / 60) % 60, secs % 60);
    return buf;
}

} // namespace orvtest
