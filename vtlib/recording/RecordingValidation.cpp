/*
 * Decides whether a folder or a table file is a recording the library can read, and reads record
 * times from legacy time-series files. The K712 check lists the folder, keeps the one-digit
 * entries and then fully prepares a VtChannel, in input volts, for the first of them, so any
 * exception from that preparation becomes false with a message. The legacy check accepts a table
 * path by its suffix, loads the table and requires an MTSR value of "0". The two time readers take
 * the 32-byte tag at the start of the first or the last record and convert its time through
 * tagTime.
 */
#include "vtlib/recording/RecordingValidation.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/KVR4ETBL.h"
#include "vtlib/recording/VtChannel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

bool getK712RecDirEntry(std::string folder, std::vector<std::string>& entries) {
    fixPathBasedOnOS(folder);
    entries.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return false;
    // An error while stepping ends the listing, but the names gathered so far are kept and true is
    // still returned.
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(error)) {
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        fixPathBasedOnOS(name);
        entries.push_back(name);
    }
    return true;
}

bool validateK712RecordingByPath(std::string folder, std::vector<std::string>& entries) {
    if (!getK712RecDirEntry(folder, entries)) {
        std::cout << "Invalid RDK712 recording! Please Try Again!!!" << std::endl;
        return false;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::string& name) {
                                     // Only names of exactly one character from '0' to '9' stay:
                                     // "3" is kept, while "12" and "a" are dropped.
                                     return name.size() != 1 || name[0] < '0' || name[0] > '9';
                                 }),
                  entries.end());
    // A folder without channel folders is simply not a recording.
    if (entries.empty()) {
        std::cout << "Invalid RDK712 recording! Please Try Again!!!" << std::endl;
        return false;
    }
    fixPathBasedOnOS(folder);
    try {
        // The first channel folder in listing order, which the filesystem decides; nothing here
        // sorts the names.
        VtChannel channel(folder + "/" + entries.front(), INPUT_VOLTS);
        channel.prepare();
        return true;
    } catch (const VtException& e) {
        std::cerr << "\n"
                  << e.message << " at " << e.location << "\n"
                  << "Cannot open recording properly! Please Try Again!!!" << std::endl;
    } catch (...) {
        std::cerr << "Unknown Error when reading recording! Please Try Again!!!" << std::endl;
    }
    return false;
}

bool validateKVR4ERecordingByPath(std::string tablePath) {
    const bool tableName =
        tablePath.size() > 2 && (has_suffix(tablePath, "tbl") || has_suffix(tablePath, "TBL"));
    if (!tableName) {
        std::cout << "Path input is not a *.tbl file!" << std::endl;
        return false;
    }
    try {
        KVR4ETBL table(tablePath);
        // A table whose path comes back empty is handled as one that did not load.
        if (table.getPath().empty()) {
            std::cerr << "Path input is not a valid tbl file!" << std::endl;
            return false;
        }
        // Any other MTSR value falls through to the message and false.
        if (table.getValueStr("MTSR") == "0")
            return true;
        std::cerr << "We only support processing AMT recordings!" << std::endl;
    } catch (const VtException& e) {
        std::cerr << "\n"
                  << e.message << " at " << e.location << "\n"
                  << "Cannot open TBL properly!" << std::endl;
    } catch (...) {
        std::cerr << "Unknown Error when reading TBL!" << std::endl;
    }
    return false;
}

namespace {

constexpr std::streamsize LEGACY_TAG_BYTES = 32;

// Record time of a tag; 0 for a time before 1970 or past what 32 bits hold.
uint32_t tagTime(const char* tag) {
    // Out-of-range times map to 0, the same value callers get for an unreadable file.
    const int64_t seconds = convertAMXRecTimeToEpoch(tag);
    return seconds < 0 || seconds > int64_t(UINT32_MAX) ? 0 : uint32_t(seconds);
}

} // namespace

uint32_t getStartOfKVR4ETimeseries(const std::string& path) {
    try {
        std::ifstream file(path, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return 0;
        // Only the first tag is read; nothing else in the file is checked.
        char tag[LEGACY_TAG_BYTES];
        // A file shorter than one tag has no record to take a time from.
        if (!file.read(tag, LEGACY_TAG_BYTES))
            return 0;
        file.close();
        return tagTime(tag);
    } catch (const std::exception& e) {
        std::cout << "There was an issue finding the start of the timeseries - Unknown Exception:" << e.what()
                  << std::endl;
    }
    return 0;
}

uint32_t getEndOfKVR4ETimeseries(const std::string& path) {
    try {
        std::ifstream file(path, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return 0;
        unsigned char tag[LEGACY_TAG_BYTES];
        if (!file.read(reinterpret_cast<char*>(tag), LEGACY_TAG_BYTES))
            return 0;
        // Bytes 10 and 11 form a little-endian count, and each record is the tag plus 3 bytes per
        // value. Example: bytes 00 01 and byte 12 equal to 5 give 256 * 5 * 3 + 32 = 3872 bytes.
        const uint64_t scans = uint64_t(tag[10]) | (uint64_t(tag[11]) << 8);
        const uint64_t recordSize = LEGACY_TAG_BYTES + scans * tag[12] * 3;
        file.seekg(0, std::ios::end);
        const uint64_t fileSize = uint64_t(std::streamoff(file.tellg()));
        // recordSize is at least 32, so the remainder never divides by zero; a partial record at
        // the end rejects the whole file.
        if (fileSize % recordSize != 0) {
            std::cout << "Data corrupted! File" << path << "not complete!" << std::endl;
            return 0;
        }
        // The size is a positive multiple of the record size, because a tag was read, so this
        // lands on the start of the last record.
        file.seekg(std::streamoff((fileSize / recordSize - 1) * recordSize), std::ios::beg);
        if (!file.read(reinterpret_cast<char*>(tag), LEGACY_TAG_BYTES))
            return 0;
        return tagTime(reinterpret_cast<const char*>(tag));
    } catch (const std::exception& e) {
        std::cout << "There was an issue finding the end of the timeseries - Unknown Exception:" << e.what()
                  << std::endl;
    }
    return 0;
}
