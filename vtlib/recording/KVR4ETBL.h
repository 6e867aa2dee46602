#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/recording/TableEntryV1KVR4.h"
#include "vtlib/recording/TableEntryV2KVR4.h"
#include "vtlib/recording/amxtds.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The parameter table (".tbl") of a legacy KVR-4E recording: fixed-size entries of a
// key, a value kind and a value. Reads versions 1 and 2 (or a built-in default table),
// formats values as text, offers typed getters and writes version 1 back.
//
// Value kinds: 0 int32, 1 double, 2 text of up to 8 characters, 3 text up to the first
// NUL, 4 text of up to 12 characters, 5 amxtds; any other kind reads as 3.
class KVR4ETBL {
public:
    static const std::string TBL_FILE_STR;
    // Buffer size V1ValtoStr and V2ValtoStr need.
    static constexpr int VALUE_TEXT_SIZE = 32;

    // An empty path loads the built-in defaults; otherwise the file is read and its
    // failures (VtException) propagate.
    explicit KVR4ETBL(std::string path);

    void setDefaultTBL();
    void setTBLFile(const std::string& path);

    uint8_t getFileVersion() const { return m_version; }
    // Path of the file read last (the constructor's path until a file was read).
    const std::string& getPath() const { return m_path; }
    // True after a table was read from a file, false after the defaults were loaded.
    bool isFromFile() const { return m_fromFile; }

    std::vector<std::string> getParaNameList() const;
    // The entry's value as text; empty when the key is absent.
    std::string getValueStr(const std::string& key) const;
    void V1ValtoStr(const TableEntryV1KVR4& entry, char* buffer) const;
    void V2ValtoStr(const TableEntryV2KVR4& entry, char* buffer) const;

    // Copies of the entry; all zero bytes when the key is absent.
    TableEntryV1KVR4 getV1Value(const std::string& key) const;
    TableEntryV2KVR4 getV2Value(const std::string& key) const;
    // Stores text into the entry's value according to the entry's kind.
    void V1StrtoVal(const std::string& text, TableEntryV1KVR4& entry) const;
    // Replace an existing entry; false (nothing changed) when the key is absent.
    bool setV1Value(const std::string& key, const TableEntryV1KVR4& entry);
    bool setV2Value(const std::string& key, const TableEntryV2KVR4& entry);

    // Writes the version-1 entries in key order and the terminator; throws VtException
    // when the file cannot be written.
    bool saveTo(std::string path) const;

    // Seconds since 1970 of "FTIM" / "ETIM"; throw VtException when the entry holds no date.
    uint32_t getStartTime() const;
    uint32_t getEndTime() const;
    unsigned getSensorType(ProcessingComponents component) const;
    uint32_t getDipoleLen(ProcessingComponents component) const;
    uint8_t getSamplingRate(std::vector<unsigned>& rates) const;
    std::vector<unsigned> getSamplingRateVector() const;
    // Store the angle (degrees) of "EAZM" / "DECL"; return the north reference 0, 1 or 2.
    int getERotationAngle(double& angle) const;
    int getDeclination(double& angle) const;
    double getLatitude() const;
    double getLongitude() const;

private:
    int northReference() const;

    std::string m_path;
    uint8_t m_version = 0;
    std::map<std::string, TableEntryV1KVR4> m_v1;
    std::map<std::string, TableEntryV2KVR4> m_v2;
    bool m_fromFile = false;
};

// Legacy file names.

// The band digit after "TS" in the extension ("ABCD0001.TS4" gives "4"), else empty.
std::string fileBandSeqNum(const std::string& name);
// The part after the last '/' or '\'.
std::string fileBaseName(const std::string& path);
// Every character a decimal digit (an empty text is valid).
bool isValidSN(const std::string& text);
// Whether name a may follow name b, comparing at position i (false when i is not a
// position of both names).
bool checkSequenceIntegrity(const std::string& a, const std::string& b, int i);
bool checkForNextInSeq(const std::string& a, const std::string& b, int i);
// Whether the recordings of the two tables follow each other within B's "HSMP" seconds.
bool hasSequence(const std::string& pathA, const std::string& pathB);
