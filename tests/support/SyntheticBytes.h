#pragma once

// Byte-level helpers shared by the synthetic writers and by tests that decode or damage
// the written files by hand. Everything is little-endian unless the name says otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

void putU16(uint8_t* p, uint16_t v);
void putU32(uint8_t* p, uint32_t v);
void putF32(uint8_t* p, float v);
void putF64(uint8_t* p, double v);
void putI32(uint8_t* p, int32_t v);
// 24-bit two's complement, big-endian (the raw sample layout)
void putBE24(uint8_t* p, int32_t v);

uint16_t getU16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);
int32_t getI32(const uint8_t* p);
float getF32(const uint8_t* p);
double getF64(const uint8_t* p);
// Signed 24-bit value of 3 big-endian bytes (not multiplied by 256).
int32_t getBE24(const uint8_t* p);

std::vector<uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void appendFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Removes the last n bytes of a file (for truncated-file cases).
void truncateFileBy(const std::string& path, std::size_t n);
// Overwrites bytes at an offset of an existing file.
void patchFileBytes(const std::string& path, std::size_t offset, const std::vector<uint8_t>& bytes);
std::size_t fileSize(const std::string& path);

// Upper-case hexadecimal; width 0 means no padding.
std::string hexUpper(uint64_t value, int width = 0);
// UTC time as "yyyy-MM-dd-HHmmss".
std::string utcFolderTime(uint32_t secondsSince1970);
// Seconds since 1970 of a UTC date and time.
uint32_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace orvtest
