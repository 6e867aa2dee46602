/*
 * Lenient readers for recording metadata: a wrong type or a missing key never throws but gives
 * zero, false or an empty string. field returns a shared null for any lookup on a non-object, so
 * lookups chain without checks.
 */
#include "vtlib/recording/JsonRead.h"

#include <cmath>
#include <limits>

namespace jsonread {

namespace {
const nlohmann::json& nullValue() {
    // Static, so the returned reference stays valid after the call.
    static const nlohmann::json null;
    return null;
}
} // namespace

const nlohmann::json& field(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return nullValue();
    const auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

const nlohmann::json& field(const nlohmann::json& object, const std::string& key) {
    return field(object, key.c_str());
}

int toInt(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Unsigned values above INT64_MAX are capped first so the conversion cannot wrap negative.
        // The result is then clamped to the int range, so 3000000000 gives INT_MAX.
        const int64_t v = value.is_number_unsigned()
                              ? int64_t(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                              : value.get<int64_t>();
        if (v > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return int(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (std::isnan(v))
            return 0;
        if (v >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (v <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return int(v);
    }
    return 0;
}

uint32_t toUInt32(const nlohmann::json& value) {
    if (!value.is_number())
        return 0;
    const double v = value.get<double>();
    // This also catches NaN, since every comparison with it is false; negatives and zero give 0.
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    // Truncated, so 3.9 gives 3.
    return uint32_t(v);
}

double toDouble(const nlohmann::json& value) {
    return value.is_number() ? value.get<double>() : 0.0;
}

// Only a JSON boolean counts; a numeric 1 gives false.
bool toBool(const nlohmann::json& value) {
    return value.is_boolean() ? value.get<bool>() : false;
}

std::string toString(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace jsonread
