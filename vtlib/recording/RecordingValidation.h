#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Checks that a folder holds a recording the library can read. Messages go to standard
// output or standard error; failures give false or 0.

// Names of the folder's entries that do not begin with '.', in listing order; false
// when the folder cannot be opened.
bool getK712RecDirEntry(std::string folder, std::vector<std::string>& entries);

// A K712 recording: one folder per channel, named by one digit; valid when the channel
// of the first such folder can be prepared. `entries` receives the channel folders.
bool validateK712RecordingByPath(std::string folder, std::vector<std::string>& entries);

// A legacy recording: its table file loads and declares an AMT recording.
bool validateKVR4ERecordingByPath(std::string tablePath);

// Start time of the first and of the last record of a legacy time-series file; 0 when
// the file cannot be read or is damaged.
uint32_t getStartOfKVR4ETimeseries(const std::string& path);
uint32_t getEndOfKVR4ETimeseries(const std::string& path);
