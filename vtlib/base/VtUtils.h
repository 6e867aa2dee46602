#pragma once

#include "vtlib/base/ChannelType.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Small helpers shared by the whole processing library.

// Tolerant comparison: |a - b| <= tolerance * |a + b|. A tolerance of 0 means ten
// machine epsilons, with the smallest normal double as the absolute floor.
bool isEqual(double a, double b, double tolerance = 0.0);

// Version text of the processing library.
std::string getZavivodVersion();

// Replaces every backslash by '/', in place.
void fixPathBasedOnOS(std::string& path);

// From the last '.' (included) to the end. Throws VtException (index out of range)
// for a name without '.'.
std::string getFileExtension(const std::string& name);

bool has_suffix(const std::string& text, const std::string& suffix);
// The last n characters, or the whole text when it is shorter.
std::string right(const std::string& text, int n);
std::string toUpper(const std::string& text);

bool isDirectory(const std::string& path);
// True when the file can be opened for reading.
bool exists(const std::string& path);

double degreeToRadians(double degrees);
double radianToDegrees(double radians);

// Copies text into a fixed-width, NUL-padded field of `width` characters; a text of
// `width` or more characters is truncated to width - 1 with a warning on stdout.
void checkAndSaveString(char* field, const std::string& text, int width);
// Text of a fixed-width field: up to its first zero byte, or the whole field.
std::string fixedFieldText(const void* field, size_t width);

// Removes from freqs every value equal (isEqual) to r * factor for each r in removals.
std::vector<double> cleanFreqs(std::vector<double> freqs, double factor, std::vector<double> removals);

// DC offset of a channel in input units from its raw 16-bit reading (a count over ±2.5 V).
double getChanDC(uint16_t raw, ChannelType type, double sensorRange, double preampGain, double attenuator);
