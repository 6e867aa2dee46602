/*
 * Free helpers for tolerant number comparison, string and path handling, fixed-width text fields,
 * frequency lists and raw channel offsets. They are independent of each other, except that
 * cleanFreqs and getChanDC both rely on isEqual with its default tolerance.
 */
#include "vtlib/base/VtUtils.h"

#include "vtlib/base/VtException.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {
constexpr double PI = 3.141592653589793;
constexpr double DOUBLE_EPSILON = 2.220446049250313e-16;
constexpr double SMALLEST_NORMAL = 2.2250738585072014e-308;
} // namespace

// The comparison is relative to |a + b|. For example, 1 and 1 + 1e-15 differ by about 1.1e-15,
// which is within 10 × eps × 2 ≈ 4.4e-15, so they are equal. Against 0, d equals s, so the default
// mode is true only when the other value is 0 or no larger than the smallest normal double.
bool isEqual(double a, double b, double tolerance) {
    const double d = std::fabs(a - b);
    const double s = std::fabs(a + b);
    if (tolerance != 0.0)
        return d <= tolerance * s;
    return d <= 10.0 * DOUBLE_EPSILON * s || d <= SMALLEST_NORMAL;
}

std::string getZavivodVersion() {
    return "v2.56.1.2";
}

// Applied on every OS, with no check of which OS is running.
void fixPathBasedOnOS(std::string& path) {
    std::replace(path.begin(), path.end(), '\\', '/');
}

// Takes the text after the last dot only, so "a.tar.gz" gives ".gz".
std::string getFileExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        throw VtException("File name has no extension: " + name, VT_LOCATION("sharedtools/VtUtils"),
                          VT_INDEX_OUT_OF_RANGE);
    return name.substr(dot);
}

bool has_suffix(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string right(const std::string& text, int n) {
    if (n <= 0)
        return std::string();
    if (static_cast<size_t>(n) >= text.size())
        return text;
    return text.substr(text.size() - static_cast<size_t>(n));
}

// The cast to unsigned char keeps bytes above 0x7F out of toupper's undefined negative range; the
// result follows the current C locale.
std::string toUpper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The error_code overload makes a missing or unreadable path return false instead of throwing.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool exists(const std::string& path) {
    std::ifstream f(path, std::ios_base::in | std::ios_base::binary);
    return f.is_open();
}

double degreeToRadians(double degrees) {
    return degrees * PI / 180.0;
}
double radianToDegrees(double radians) {
    return radians * 180.0 / PI;
}

// With width 8, "ABCDEFGHIJ" copies 8 bytes, then field[7] is set to 0, leaving "ABCDEFG" and a
// warning that names 7. A text of exactly 8 characters is also cut, so the field always ends in
// NUL; "ABC" gets 5 zero bytes and no warning.
void checkAndSaveString(char* field, const std::string& text, int width) {
    if (!field || width <= 0)
        return;
    const size_t w = static_cast<size_t>(width);
    const size_t n = std::min(text.size(), w);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, w - n);
    if (text.size() >= w) {
        std::cout << "Input string exceed " << (width - 1) << " char, truncated." << std::endl;
        field[w - 1] = '\0';
    }
}

// Each removal scans the whole list, and erase with remove_if drops every matching value while
// keeping the order of the rest. For example, factor 2 with removals {50} removes each value equal
// to 100.
std::vector<double> cleanFreqs(std::vector<double> freqs, double factor, std::vector<double> removals) {
    for (double r : removals) {
        const double target = r * factor;
        freqs.erase(
            std::remove_if(freqs.begin(), freqs.end(), [target](double f) { return isEqual(f, target); }),
            freqs.end());
    }
    return freqs;
}

// The raw count maps linearly to volts: 0 gives -2.5 V, 32768 gives 0 V and 65535 gives about
// 2.49992 V. For the magnetic and current cases the result is volts × sensorRange / 2.5, so range
// 10 and 1.25 V give 5. A zero range leaves the divisor at 1. For the electric case, gain 4 with
// attenuator 1 gives a divisor of 1.
double getChanDC(uint16_t raw, ChannelType type, double sensorRange, double preampGain, double attenuator) {
    const double volts = raw * 5.0 / 65536.0 - 2.5;
    switch (type) {
    case CHANNEL_TYPE_MAGNETIC:
    case CHANNEL_TYPE_CURRENT: {
        double divisor = 1.0;
        if (isEqual(sensorRange, 0.0))
            std::cout << "Warning: Unsupported channel type passed in utils::getChanDC" << std::endl;
        else
            divisor = 2.5 / sensorRange;
        return volts / divisor;
    }
    case CHANNEL_TYPE_ELECTRIC:
        return volts / (preampGain * 0.25 * attenuator);
    default:
        std::cout << "Warning: Unsupported channel type passed in utils::getChanDC" << std::endl;
        return volts;
    }
}

// strnlen stops at width, so a field with no zero byte is read only up to its end.
std::string fixedFieldText(const void* field, size_t width) {
    const char* c = static_cast<const char*>(field);
    return std::string(c, strnlen(c, width));
}
