/*
 * Turns nlohmann::json and ordered_json values into compact JSON text whose numbers never depend
 * on the C locale, and writes that text to disk. appendValue walks the value tree recursively and
 * hands each scalar to the public append helpers. Those helpers share formatNumber and
 * formatInteger, which are built on std::to_chars. appendString copies runs of plain ASCII in one
 * append and escapes or replaces every other byte. dump and append are entry points over
 * appendValue, and writeFile dumps the whole value before it opens the output file.
 */
#include "vtlib/base/VtJsonWriter.h"

#include "vtlib/base/AtomicFileWriter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtFile.h"
#include "vtlib/base/VtUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char HEX[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence starting at p (at most `left` bytes), 0 if invalid.
size_t utf8Length(const unsigned char* p, size_t left) {
    // The lead byte picks the length: C2..DF gives 2, E0..EF gives 3 and F0..F4 gives 4; any other
    // byte, including C0, C1 and a stray continuation byte, gives 0. The second byte's range
    // narrows to A0..BF after E0, to 80..9F after ED, to 90..BF after F0 and to 80..8F after F4.
    // Every later byte must be 80..BF. For example, E2 80 A8 returns 3.
    const unsigned char c = p[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // left < n is tested first, so p[1] and later bytes are only read when the whole sequence fits
    // in the text; a sequence cut off at the end returns 0.
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

// Recurses through the tree so every object, at any depth, is written with sorted keys; a json and
// an ordered_json holding the same content give the same text.
template <class Json> void appendValue(std::string& out, const Json& value) {
    using value_t = nlohmann::detail::value_t;
    switch (value.type()) {
    case value_t::object: {
        // nlohmann::json keeps its members sorted already; ordered_json does not.
        std::vector<std::pair<const std::string*, const Json*>> members;
        // Pointers avoid copying keys and subtrees; they stay valid because the const value is not
        // changed while they are in use.
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(&it.key(), &it.value());
        auto byKey = [](const auto& a, const auto& b) { return *a.first < *b.first; };
        // std::string's operator< compares chars as unsigned char, which gives ascending byte
        // order. The is_sorted check skips the sort when members already come in that order.
        if (!std::is_sorted(members.begin(), members.end(), byKey))
            std::stable_sort(members.begin(), members.end(), byKey);
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i)
                out += ", ";
            VtJsonWriter::appendString(out, *members[i].first);
            out += ": ";
            appendValue(out, *members[i].second);
        }
        out += '}';
        break;
    }
    case value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ", ";
            first = false;
            appendValue(out, element);
        }
        out += ']';
        break;
    }
    case value_t::string:
        VtJsonWriter::appendString(out, value.template get_ref<const typename Json::string_t&>());
        break;
    case value_t::boolean:
        out += value.template get<bool>() ? "true" : "false";
        break;
    // Signed and unsigned integers use separate formatters, so a value above LLONG_MAX keeps its
    // exact digits instead of passing through long long.
    case value_t::number_integer:
        VtJsonWriter::appendInteger(out, value.template get<long long>());
        break;
    case value_t::number_unsigned:
        VtJsonWriter::appendUnsigned(out, value.template get<unsigned long long>());
        break;
    // Floating values go through appendNumber, so NaN and infinities become null and finite values
    // get 8 significant digits.
    case value_t::number_float:
        VtJsonWriter::appendNumber(out, value.template get<double>());
        break;
    case value_t::binary: {
        // Not produced by the library; written as an array of its bytes.
        const auto& bytes = value.get_binary();
        out += '[';
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i)
                out += ", ";
            VtJsonWriter::appendInteger(out, bytes[i]);
        }
        out += ']';
        break;
    }
    // null, discarded and any other type are written as null.
    case value_t::null:
    case value_t::discarded:
    default:
        out += "null";
        break;
    }
}

// Each element is converted to double and formatted as by appendNumber, with one buffer reused for
// the whole array. For example, 0.1f widens to 0.100000001490116... and is written as 0.1.
template <class T> void appendArray(std::string& out, const T* values, size_t count) {
    out += '[';
    char buffer[VtJsonWriter::NUMBER_BUFFER_SIZE];
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out.append(", ", 2);
        const char* end = VtJsonWriter::formatNumber(static_cast<double>(values[i]), buffer);
        out.append(buffer, static_cast<size_t>(end - buffer));
    }
    out += ']';
}

} // namespace

// The text of a non-finite value is copied together with its NUL, 5 bytes, and the returned end
// points at the NUL. For finite values, general format with precision 8 picks fixed or exponent
// form as %.8g does: 0.5 gives "0.5" and 1234567891.0 gives "1.2345679e+09". The last buffer byte
// is kept back for the NUL.
char* VtJsonWriter::formatNumber(double value, char* buffer) {
    if (!std::isfinite(value)) {
        std::memcpy(buffer, "null", 5);
        return buffer + 4;
    }
    // Same text as printf "%.8g" in the C locale.
    const auto result =
        std::to_chars(buffer, buffer + NUMBER_BUFFER_SIZE - 1, value, std::chars_format::general, 8);
    *result.ptr = '\0';
    return result.ptr;
}

// The longest long long text, "-9223372036854775808", is 20 characters, which fits in the 31 bytes
// left before the NUL.
char* VtJsonWriter::formatInteger(long long value, char* buffer) {
    const auto result = std::to_chars(buffer, buffer + NUMBER_BUFFER_SIZE - 1, value);
    *result.ptr = '\0';
    return result.ptr;
}

void VtJsonWriter::appendNumber(std::string& out, double value) {
    char buffer[NUMBER_BUFFER_SIZE];
    const char* end = formatNumber(value, buffer);
    out.append(buffer, static_cast<size_t>(end - buffer));
}

void VtJsonWriter::appendInteger(std::string& out, long long value) {
    char buffer[NUMBER_BUFFER_SIZE];
    const char* end = formatInteger(value, buffer);
    out.append(buffer, static_cast<size_t>(end - buffer));
}

// No NUL is written here, so the whole buffer is the conversion limit; the largest unsigned long
// long has 20 digits.
void VtJsonWriter::appendUnsigned(std::string& out, unsigned long long value) {
    char buffer[NUMBER_BUFFER_SIZE];
    const auto result = std::to_chars(buffer, buffer + NUMBER_BUFFER_SIZE, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

void VtJsonWriter::appendNumberArray(std::string& out, const double* values, size_t count) {
    appendArray(out, values, count);
}

void VtJsonWriter::appendNumberArray(std::string& out, const float* values, size_t count) {
    appendArray(out, values, count);
}

void VtJsonWriter::appendString(std::string& out, const std::string& text) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t run = 0; // start of the pending run of bytes copied as they are
    size_t i = 0;
    auto flush = [&](size_t upTo) { out.append(text, run, upTo - run); };
    while (i < size) {
        const unsigned char c = p[i];
        // Printable ASCII other than quote and backslash is left in the pending run; 0x7F also
        // takes this path and is copied unchanged.
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        // The pending run is flushed before anything is escaped, so the output keeps the input
        // order.
        flush(i);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
                out.append(esc, 6);
            }
            }
            ++i;
        } else {
            const size_t n = utf8Length(p + i, size - i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else if (n == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
                out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
                i += 3;
            } else {
                out.append(text, i, n);
                i += n;
            }
        }
        // Moves the run start past the bytes just escaped or copied, so the next flush starts
        // after them.
        run = i;
    }
    // Copies the trailing plain run; an empty text gives "\"\"".
    flush(size);
    out += '"';
}

void VtJsonWriter::append(std::string& out, const nlohmann::json& value) {
    appendValue(out, value);
}
void VtJsonWriter::append(std::string& out, const nlohmann::ordered_json& value) {
    appendValue(out, value);
}

std::string VtJsonWriter::dump(const nlohmann::json& value) {
    std::string out;
    appendValue(out, value);
    return out;
}

std::string VtJsonWriter::dump(const nlohmann::ordered_json& value) {
    std::string out;
    appendValue(out, value);
    return out;
}

// The text is fully built before the AtomicFileWriter is created, and commit is called only after
// the single write returns.
void VtJsonWriter::writeFile(const std::string& path, const nlohmann::json& value, const std::string& kind) {
    const std::string text = dump(value);
    AtomicFileWriter file(kind, path);
    file.write(text.data(), text.size());
    file.commit();
}
