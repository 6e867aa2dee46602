#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Lenient reads of receiver metadata: a missing key, or a value of another type, reads
// as 0, false, an empty text or null, so a damaged file gives neutral values rather
// than an exception.
namespace jsonread {

// The member `key` of an object; null when `object` is not an object or lacks the key.
const nlohmann::json& field(const nlohmann::json& object, const char* key);
const nlohmann::json& field(const nlohmann::json& object, const std::string& key);

// A number truncated towards zero (saturated to the int range); 0 otherwise.
int toInt(const nlohmann::json& value);
// A number truncated towards zero and saturated to 0 .. 2^32-1 (times in seconds).
uint32_t toUInt32(const nlohmann::json& value);
double toDouble(const nlohmann::json& value);
bool toBool(const nlohmann::json& value);
std::string toString(const nlohmann::json& value);

} // namespace jsonread
