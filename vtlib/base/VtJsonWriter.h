#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// The one JSON writer of the library. Compact form with ", " and ": " separators,
// object members in ascending byte order of their keys, integers in decimal, doubles
// as printf "%.8g" and non-finite numbers as null. Independent of the C locale, so a
// host program that sets a comma-decimal locale still writes valid files.
class VtJsonWriter {
public:
    // Room for any number the formatters write, with its terminating NUL.
    static constexpr size_t NUMBER_BUFFER_SIZE = 32;

    // Writes "%.8g" of value (or "null") into buffer, NUL-terminated; returns the end
    // of the text. No allocation.
    static char* formatNumber(double value, char* buffer);
    static char* formatInteger(long long value, char* buffer);

    static void appendNumber(std::string& out, double value);
    static void appendInteger(std::string& out, long long value);
    static void appendUnsigned(std::string& out, unsigned long long value);
    // "[v0, v1, ...]", each value as by appendNumber.
    static void appendNumberArray(std::string& out, const double* values, size_t count);
    static void appendNumberArray(std::string& out, const float* values, size_t count);
    // A quoted JSON string: quote, backslash and control characters escaped, U+2028 and
    // U+2029 as \u2028 and \u2029; bytes that are not UTF-8 become U+FFFD.
    static void appendString(std::string& out, const std::string& text);

    static void append(std::string& out, const nlohmann::json& value);
    static void append(std::string& out, const nlohmann::ordered_json& value);
    static std::string dump(const nlohmann::json& value);
    static std::string dump(const nlohmann::ordered_json& value);

    // Writes the compact text of value to path through a temporary file that replaces
    // path only once fully written. Throws VtException naming `kind` on failure.
    static void writeFile(const std::string& path, const nlohmann::json& value, const std::string& kind);
};
