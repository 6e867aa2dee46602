/*
 * Loads a parameter table into key-ordered maps, either from the built-in DEFAULT_ROWS or from a
 * file whose first record decides between version 1 and version 2. The version found is kept in
 * m_version, and every reader method checks it to choose between m_v1 and m_v2. Values stay as raw
 * little-endian bytes inside each entry: valueToStr turns them into text, V1StrtoVal turns text
 * back, and the typed getters parse that text again with leadingNumber. saveTo writes only the
 * version-1 map and then a terminator record. The free functions at the end compare legacy file
 * names, and compare the times of two tables to decide whether two recordings follow each other.
 */
#include "vtlib/recording/KVR4ETBL.h"

#include "vtlib/base/AtomicFileWriter.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtFile.h"
#include "vtlib/base/VtUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>

// Passed as the first argument to VtFile and AtomicFileWriter, and used in the error text of
// setTBLFile.
const std::string KVR4ETBL::TBL_FILE_STR = "TBL";

namespace {

// In both versions, a record whose first key byte equals this value ends the table; saveTo writes
// it into an otherwise zero record.
constexpr uint8_t TERMINATOR = 3;
constexpr uint8_t V2_MAGIC[8] = {0x03, 0x00, 0x2E, 0x54, 0x42, 0x4C, 0x32, 0x25}; // 3, 0, ".TBL2%"
// Version-2 entries are read from this offset, one V2 record in, so the magic record is skipped
// and never stored as an entry.
constexpr size_t V2_FIRST_ENTRY = sizeof(TableEntryV2KVR4); // the magic fills the first record

// Codes held in each entry's kind byte; valueToStr and V1StrtoVal handle TEXT and any unlisted
// code in their default branch.
enum Kind : uint8_t { INTEGER = 0, REAL = 1, SHORT_TEXT = 2, TEXT = 3, TEXT12 = 4, DATE_TIME = 5 };

// Values are little-endian in the file whatever the host.
uint64_t readLE(const uint8_t* p, int bytes) {
    // Builds the value from the highest-addressed byte down, so p[0] ends in the lowest 8 bits:
    // bytes {0x02, 0x01} with bytes 2 give 0x0102 = 258.
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Writes the lowest byte first and shifts v right at each step, so only the low `bytes` bytes of v
// are stored and any higher bits are dropped.
void writeLE(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v & 0xFF);
}

// Reassembles the bytes as an integer first, so the double reads the same on a big-endian host;
// memcpy copies the bit pattern without aliasing a uint64_t as a double.
double readDouble(const uint8_t* p) {
    const uint64_t bits = readLE(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void writeDouble(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    writeLE(p, bits, 8);
}

// Parses only the leading number under the classic locale, after skipping leading whitespace, so
// "12.5 m" gives 12.5 as a double and 12 as an int. A text that does not start with a number, or
// that the stream rejects, gives T{}, which is 0.
template <typename T> T leadingNumber(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value))
        return T{};
    return value;
}

// Formats one value field of `size` bytes into buffer (KVR4ETBL::VALUE_TEXT_SIZE bytes).
void valueToStr(uint8_t kind, const uint8_t* value, size_t size, char* buffer) {
    // Stops at the first NUL or after min(size, limit) bytes and then terminates buffer; with
    // limit 15, at most 16 bytes of the 32-byte buffer are written.
    const auto copyText = [&](size_t limit) {
        const size_t n = strnlen(reinterpret_cast<const char*>(value), std::min(size, limit));
        std::memcpy(buffer, value, n);
        buffer[n] = '\0';
    };
    switch (kind) {
    case INTEGER:
        // The low 4 bytes are read as int32_t, so stored bytes FF FF FF FF print as -1.
        std::snprintf(buffer, KVR4ETBL::VALUE_TEXT_SIZE, "%d", static_cast<int32_t>(readLE(value, 4)));
        break;
    // to_chars gets one byte less than the buffer holds; if the text does not fit, r.ptr is that
    // last argument, so the NUL still lands inside the buffer.
    case REAL: {
        // "%.10g" without the C locale's say in the decimal point.
        const auto r = std::to_chars(buffer, buffer + KVR4ETBL::VALUE_TEXT_SIZE - 1, readDouble(value),
                                     std::chars_format::general, 10);
        *r.ptr = '\0';
        break;
    }
    case SHORT_TEXT:
    case TEXT12:
        copyText(15);
        break;
    case DATE_TIME:
        AMXTimeToStr(readLE(value, 8), buffer);
        break;
    default:
        copyText(size);
        break;
    }
}

// One row of the built-in table: number is used only for INTEGER and REAL, text only for
// SHORT_TEXT and TEXT12, and DATE_TIME rows keep an all-zero value.
struct DefaultRow {
    const char* key;
    uint8_t attributes[6];
    uint8_t kind;
    double number; // integer or real default
    const char* text;
};

// clang-format off
const DefaultRow DEFAULT_ROWS[] = {
    {"RQST", {0x03, 0, 0x05, 0x01, 0, 0}, INTEGER, 2, ""},
    {"SITE", {0x01, 0, 0x02, 0x01, 0, 0}, SHORT_TEXT, 0, ""},
    {"FILE", {0x01, 0, 0x01, 0x01, 0, 0}, SHORT_TEXT, 0, ""},
    {"STIM", {0x01, 0, 0x02, 0x0b, 0, 0}, DATE_TIME, 0, ""},
    {"ETIM", {0x01, 0, 0x02, 0x0c, 0, 0}, DATE_TIME, 0, ""},
    {"HTIM", {0x01, 0, 0x02, 0x0d, 0, 0}, DATE_TIME, 0, ""},
    {"ETMH", {0x01, 0, 0x02, 0x0e, 0, 0}, DATE_TIME, 0, ""},
    {"HSMP", {0x01, 0, 0x02, 0x0f, 0, 0}, INTEGER, 30, ""},
    {"SGIN", {0x01, 0, 0xf0, 0x01, 0, 0}, INTEGER, 0, ""},
    {"EGNC", {0x01, 0, 0x03, 0x01, 0, 0}, INTEGER, 1, ""},
    {"HGNC", {0x01, 0, 0x03, 0x02, 0, 0}, INTEGER, 1, ""},
    {"ACDC", {0x01, 0, 0x03, 0x05, 0, 0}, INTEGER, 1, ""},
    {"ACDH", {0x01, 0, 0x03, 0x06, 0, 0}, INTEGER, 1, ""},
    {"LPFR", {0x01, 0, 0x03, 0x07, 0, 0}, INTEGER, 16, ""},
    {"LFRQ", {0x01, 0, 0x03, 0x08, 0, 0}, INTEGER, 60, ""},
    {"K3SR", {0x01, 0, 0x03, 0x09, 0, 0}, INTEGER, 0, ""},
    {"L2NS", {0x01, 0, 0x03, 0x0a, 0, 0}, INTEGER, 2, ""},
    {"L3NS", {0x01, 0, 0x03, 0x0b, 0, 0}, INTEGER, 2, ""},
    {"L4NS", {0x01, 0, 0x03, 0x0c, 0, 0}, INTEGER, 16, ""},
    {"XDOS", {0x03, 0, 0x05, 0x03, 0, 0}, INTEGER, 0, ""},
    {"CMPY", {0x01, 0, 0x02, 0x02, 0, 0}, TEXT12, 0, ""},
    {"SRVY", {0x01, 0, 0x02, 0x03, 0, 0}, TEXT12, 0, ""},
    {"EAZM", {0x01, 0, 0x01, 0x08, 0, 0}, REAL, 0.0, ""},
    {"EXLN", {0x01, 0, 0x01, 0x09, 0, 0}, REAL, 1.0, ""},
    {"EYLN", {0x01, 0, 0x01, 0x0a, 0, 0}, REAL, 1.0, ""},
    {"HAZM", {0x01, 0, 0x01, 0x0b, 0, 0}, REAL, 0.0, ""},
    {"HXSN", {0x01, 0, 0x01, 0x0c, 0, 0}, SHORT_TEXT, 0, "ZKCR"},
    {"HYSN", {0x01, 0, 0x01, 0x0d, 0, 0}, SHORT_TEXT, 0, "ZKCR"},
    {"HZSN", {0x01, 0, 0x01, 0x0e, 0, 0}, SHORT_TEXT, 0, "ZKCR"},
    {"CCLT", {0x01, 0, 0x06, 0x03, 0, 0}, INTEGER, 2, ""},
    {"NREF", {0x01, 0, 0x01, 0x10, 0, 0}, INTEGER, 3, ""},
    {"CPHC", {0x01, 0, 0x06, 0x0b, 0, 0}, REAL, 0.0, ""},
    {"HNOM", {0x01, 0, 0x06, 0x09, 0, 0}, REAL, 100.0, ""},
    {"HAMP", {0x01, 0, 0x06, 0x0a, 0, 0}, REAL, -0.206, ""},
    {"CCMN", {0x01, 0, 0x06, 0x06, 0, 0}, REAL, 0.0, ""},
    {"CCMX", {0x01, 0, 0x06, 0x07, 0, 0}, REAL, 0.0, ""},
    {"PMIT", {0x01, 0, 0x02, 0x04, 0, 0}, TEXT12, 0, ""},
    {"LOUT", {0x01, 0, 0x02, 0x05, 0, 0}, TEXT12, 0, ""},
    {"DECL", {0x01, 0, 0x01, 0x0f, 0, 0}, REAL, 0.0, ""},
    {"DXAC", {0x01, 0, 0x01, 0x02, 0, 0}, REAL, 0.0, ""},
    {"DXDC", {0x01, 0, 0x01, 0x03, 0, 0}, REAL, 0.0, ""},
    {"DYAC", {0x01, 0, 0x01, 0x04, 0, 0}, REAL, 0.0, ""},
    {"DYDC", {0x01, 0, 0x01, 0x05, 0, 0}, REAL, 0.0, ""},
    {"SITN", {0x01, 0, 0x02, 0x06, 0, 0}, SHORT_TEXT, 0, ""},
    {"SITF", {0x01, 0, 0x02, 0x07, 0, 0}, SHORT_TEXT, 0, ""},
    {"MTSR", {0x01, 0, 0x02, 0x08, 0, 0}, INTEGER, 0, ""},
    {"EXR",  {0x01, 0, 0x01, 0x06, 0, 0}, INTEGER, 10, ""},
    {"EYR",  {0x01, 0, 0x01, 0x07, 0, 0}, INTEGER, 10, ""},
    {"FLEN", {0x01, 0, 0x05, 0x03, 0, 0}, INTEGER, 0, ""},
    {"LCHP", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 0, ""},
    {"PZLT", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 1, ""},
    {"MAXR", {0x01, 0, 0x00, 0x00, 0, 0}, REAL, 0.0, ""},
    {"FNAM", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 0, ""},
    {"ATYP", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 0, ""},
    {"TBVO", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 1, ""},
    {"TECH", {0x01, 0, 0x00, 0x00, 0, 0}, INTEGER, 5, ""},
};
// clang-format on

TableEntryV1KVR4 makeEntry(const DefaultRow& row) {
    // Zero-filling the record leaves unused key and value bytes at 0, and strncpy with size - 1
    // keeps a NUL at the end of key; a three-letter key such as "EXR" is padded with zeros.
    TableEntryV1KVR4 e{};
    std::strncpy(e.key, row.key, sizeof(e.key) - 1);
    std::memcpy(e.attributes, row.attributes, sizeof(e.attributes));
    e.kind = row.kind;
    // An INTEGER default is narrowed through int32_t, so HSMP's 30 is stored as bytes 1E 00 00 00;
    // a REAL default stores the double's bit pattern.
    if (row.kind == INTEGER)
        writeLE(e.value, static_cast<uint32_t>(static_cast<int32_t>(row.number)), 4);
    else if (row.kind == REAL)
        writeDouble(e.value, row.number);
    else if (row.kind == SHORT_TEXT || row.kind == TEXT12)
        std::strncpy(reinterpret_cast<char*>(e.value), row.text, sizeof(e.value) - 1);
    return e;
}

// Stops at the first NUL or at N characters, so a key that fills the whole array with no NUL still
// gives a bounded string.
template <size_t N> std::string keyOf(const char (&key)[N]) {
    return std::string(key, strnlen(key, N));
}

// A zero byte counts as a key byte, so keys shorter than four characters that are padded with NULs
// still pass the version-1 check.
bool isKeyByte(unsigned char c) {
    return c == 0 || std::isalnum(c);
}

// Sample rates of the bands an "MTSR" code records; empty for an unknown code.
std::vector<unsigned> ratesOfCode(int code) {
    switch (code) {
    case 0:
    case 3:
        return {150, 2400, 24000};
    case 1:
        return {15, 150, 2400};
    case 2:
        return {2400, 24000};
    default:
        return {};
    }
}

} // namespace

// With an empty path the table takes the defaults and m_path stays empty.
KVR4ETBL::KVR4ETBL(std::string path) : m_path(std::move(path)) {
    if (m_path.empty())
        setDefaultTBL();
    else
        setTBLFile(m_path);
}

// Assigns each default row into m_v1 without clearing it first; keys already present that are not
// in DEFAULT_ROWS remain, and m_v2 and m_path are left as they were.
void KVR4ETBL::setDefaultTBL() {
    m_version = 1;
    for (const auto& row : DEFAULT_ROWS)
        m_v1[row.key] = makeEntry(row);
    m_fromFile = false;
}

void KVR4ETBL::setTBLFile(const std::string& path) {
    if (path.empty()) {
        setDefaultTBL();
        return;
    }
    // Both maps are cleared before the file is opened, so if opening or reading then fails they
    // stay empty.
    m_v1.clear();
    m_v2.clear();

    VtFile<VtFStreamWrapper> file(TBL_FILE_STR, path, VT_FILE_READ, VT_FILE_BINARY);
    // One version-1 record is the shortest table there is (an empty table is its
    // terminator alone), and it covers the version-2 magic.
    uint8_t head[sizeof(TableEntryV1KVR4)];
    // The probe is read and then the stream is rewound to 0, so version-1 reading starts again
    // with the first record.
    file.read(reinterpret_cast<char*>(head), sizeof(head));
    file.stream.seekTo(0);

    if (std::memcmp(head, V2_MAGIC, sizeof(V2_MAGIC)) == 0) {
        m_version = 2;
        // Failure to seek past the magic record throws, with the stream's own message in the text.
        if (!file.stream.seekTo(static_cast<long long>(V2_FIRST_ENTRY)))
            throw VtException("TBL file read error: " + file.stream.message,
                              VT_LOCATION("sharedtools/KVR4ETBL"), VT_FILE_READING_FAILED);
        // Reads whole records until one starts with the terminator; when a key appears twice, the
        // later record replaces the earlier one in the map.
        for (;;) {
            TableEntryV2KVR4 entry;
            file.read(reinterpret_cast<char*>(&entry), sizeof(entry));
            if (static_cast<uint8_t>(entry.key[0]) == TERMINATOR)
                break;
            m_v2[keyOf(entry.key)] = entry;
        }
    } else if (head[0] == TERMINATOR || (isKeyByte(head[0]) && isKeyByte(head[1]) && isKeyByte(head[2]) &&
                                         isKeyByte(head[3]) && head[4] == 0)) {
        m_version = 1;
        for (;;) {
            TableEntryV1KVR4 entry;
            file.read(reinterpret_cast<char*>(&entry), sizeof(entry));
            if (static_cast<uint8_t>(entry.key[0]) == TERMINATOR)
                break;
            m_v1[keyOf(entry.key)] = entry;
        }
    } else {
        // Version 0 with empty maps makes getParaNameList and getValueStr report that there is no
        // data.
        m_version = 0;
        file.close();
        throw VtException("File: " + path + " is not a valid " + TBL_FILE_STR + " file.",
                          "sharedtools/KVR4ETBL:84", VT_INVALID_DATA);
    }
    file.close();
    // m_path and m_fromFile change only after a complete read.
    m_path = path;
    m_fromFile = true;
}

// Keys come out in std::map order, sorted by byte value; for version 0 a message is printed and
// the vector is empty.
std::vector<std::string> KVR4ETBL::getParaNameList() const {
    std::vector<std::string> keys;
    if (m_version == 1) {
        for (const auto& kv : m_v1)
            keys.push_back(kv.first);
    } else if (m_version == 2) {
        for (const auto& kv : m_v2)
            keys.push_back(kv.first);
    } else {
        std::cout << "No valid TBL data. Returning empty vector." << std::endl;
    }
    return keys;
}

// The zeroed buffer guarantees termination; the version-2 branch prints its warning on every call,
// not once.
std::string KVR4ETBL::getValueStr(const std::string& key) const {
    char buffer[VALUE_TEXT_SIZE] = {0};
    if (m_version == 2) {
        std::cout << "Warning: loosely supported TBL format v2" << std::endl;
        const auto it = m_v2.find(key);
        if (it == m_v2.end())
            return std::string();
        V2ValtoStr(it->second, buffer);
    } else if (m_version == 1) {
        const auto it = m_v1.find(key);
        if (it == m_v1.end())
            return std::string();
        V1ValtoStr(it->second, buffer);
    } else {
        std::cout << "No valid TBL data. Returning empty vector." << std::endl;
        return std::string();
    }
    return buffer;
}

void KVR4ETBL::V1ValtoStr(const TableEntryV1KVR4& entry, char* buffer) const {
    valueToStr(entry.kind, entry.value, sizeof(entry.value), buffer);
}

void KVR4ETBL::V2ValtoStr(const TableEntryV2KVR4& entry, char* buffer) const {
    valueToStr(entry.kind, entry.value, sizeof(entry.value), buffer);
}

TableEntryV1KVR4 KVR4ETBL::getV1Value(const std::string& key) const {
    const auto it = m_v1.find(key);
    return it == m_v1.end() ? TableEntryV1KVR4{} : it->second;
}

TableEntryV2KVR4 KVR4ETBL::getV2Value(const std::string& key) const {
    const auto it = m_v2.find(key);
    return it == m_v2.end() ? TableEntryV2KVR4{} : it->second;
}

// The kind already stored in the entry chooses the conversion, not the key; putText copies at most
// `chars` characters and zero-fills through index nulAt. So "ABCDEFGHIJ" as SHORT_TEXT stores
// "ABCDEFGH" with a NUL at byte 8.
void KVR4ETBL::V1StrtoVal(const std::string& text, TableEntryV1KVR4& entry) const {
    const auto putText = [&](size_t chars, size_t nulAt) {
        const size_t n = std::min(text.size(), chars);
        std::memcpy(entry.value, text.data(), n);
        std::memset(entry.value + n, 0, nulAt + 1 - n);
    };
    switch (entry.kind) {
    case INTEGER:
        // Parsed as long long and then narrowed to 32 bits, so "-1" stores FF FF FF FF, and a text
        // with no leading number stores 0.
        writeLE(entry.value, static_cast<uint32_t>(static_cast<int32_t>(leadingNumber<long long>(text))), 4);
        break;
    case REAL:
        writeDouble(entry.value, leadingNumber<double>(text));
        break;
    case SHORT_TEXT:
        putText(8, 8);
        break;
    case TEXT12:
        putText(12, 12);
        break;
    case DATE_TIME:
        writeLE(entry.value, AMXStrToTime(text.c_str()), 8);
        break;
    default: {
        const size_t n = std::min<size_t>(text.size(), 12);
        std::memcpy(entry.value, text.data(), n);
        entry.value[n] = 0;
        break;
    }
    }
}

// The whole record is replaced as given, key bytes and kind included; the map key stays the lookup
// key even when entry.key differs, and saveTo writes entry.key.
bool KVR4ETBL::setV1Value(const std::string& key, const TableEntryV1KVR4& entry) {
    const auto it = m_v1.find(key);
    if (it == m_v1.end())
        return false;
    it->second = entry;
    return true;
}

bool KVR4ETBL::setV2Value(const std::string& key, const TableEntryV2KVR4& entry) {
    const auto it = m_v2.find(key);
    if (it == m_v2.end())
        return false;
    it->second = entry;
    return true;
}

// path is taken by value so fixPathBasedOnOS can adjust this copy. Only m_v1 is written, so a
// table read as version 2 saves as the terminator alone.
bool KVR4ETBL::saveTo(std::string path) const {
    fixPathBasedOnOS(path);
    // Written beside the target and renamed over it, so a failed save leaves the old
    // table as it was.
    std::unique_ptr<AtomicFileWriter> file;
    try {
        // A VtException raised while creating the writer is replaced by one with VT_INVALID_DATA;
        // exceptions from write and commit pass through unchanged.
        file = std::make_unique<AtomicFileWriter>(TBL_FILE_STR, path);
    } catch (const VtException&) {
        throw VtException("Could not read file: " + path, "sharedtools/KVR4ETBL:291", VT_INVALID_DATA);
    }
    for (const auto& kv : m_v1)
        file->write(reinterpret_cast<const char*>(&kv.second), sizeof(kv.second));
    TableEntryV1KVR4 terminator{};
    terminator.key[0] = static_cast<char>(TERMINATOR);
    file->write(reinterpret_cast<const char*>(&terminator), sizeof(terminator));
    file->commit();
    // Reaching this line means success; every failure leaves as an exception, so the result is
    // always true.
    return true;
}

// The value goes from bytes to text through getValueStr and back to a time through AMXStrTotime_t;
// the result is cut to 32 bits.
uint32_t KVR4ETBL::getStartTime() const {
    return static_cast<uint32_t>(AMXStrTotime_t(getValueStr("FTIM")));
}

uint32_t KVR4ETBL::getEndTime() const {
    return static_cast<uint32_t>(AMXStrTotime_t(getValueStr("ETIM")));
}

// Only Hx, Hy and Hz have a sensor key; any other component gives 0 without a lookup.
unsigned KVR4ETBL::getSensorType(ProcessingComponents component) const {
    const char* key = component == Hx   ? "HXSN"
                      : component == Hy ? "HYSN"
                      : component == Hz ? "HZSN"
                                        : nullptr;
    if (!key)
        return 0;
    return static_cast<unsigned>(parseSensorType(getValueStr(key)));
}

// EXLN and EYLN are REAL in the defaults; 1.0 formats as "1" and parses as 1, while "1.5" gives 1
// because parsing stops at the dot.
uint32_t KVR4ETBL::getDipoleLen(ProcessingComponents component) const {
    const char* key = component == Ex ? "EXLN" : component == Ey ? "EYLN" : nullptr;
    if (!key)
        return 0;
    return leadingNumber<uint32_t>(getValueStr(key));
}

// Only codes 1 to 3 are reported; for example, MTSR "2" fills rates with {2400, 24000} and returns
// 2, while a missing key or an unknown code gives empty rates and 0.
uint8_t KVR4ETBL::getSamplingRate(std::vector<unsigned>& rates) const {
    // Code 0 lists the same bands as 3 but is reported as no code.
    const int code = leadingNumber<int>(getValueStr("MTSR"));
    rates = code >= 1 && code <= 3 ? ratesOfCode(code) : std::vector<unsigned>();
    return rates.empty() ? 0 : static_cast<uint8_t>(code);
}

// Unlike getSamplingRate, code 0 yields its list {150, 2400, 24000} here.
std::vector<unsigned> KVR4ETBL::getSamplingRateVector() const {
    return ratesOfCode(leadingNumber<int>(getValueStr("MTSR")));
}

// NREF 2, 3 and 4 map to 0, 1 and 2; any other value, including 0 from a missing key, gives 1. The
// default of 3 therefore gives 1.
int KVR4ETBL::northReference() const {
    const int n = leadingNumber<int>(getValueStr("NREF"));
    return (n >= 2 && n <= 4) ? n - 2 : 1;
}

// A missing or non-numeric EAZM stores 0 in angle.
int KVR4ETBL::getERotationAngle(double& angle) const {
    angle = leadingNumber<double>(getValueStr("EAZM"));
    return northReference();
}

int KVR4ETBL::getDeclination(double& angle) const {
    angle = leadingNumber<double>(getValueStr("DECL"));
    return northReference();
}

namespace {

// "ddmm.mmm,H" (latitude, degreeDigits 2) or "dddmm.mmm,H" (longitude, 3).
double parseCoordinate(const std::string& t, size_t degreeDigits, char negative) {
    // For "4807.038,N" with degreeDigits 2: degrees "48" gives 48, minutes "07" gives 7, and
    // substr(5, 3) skips the dot to give 38 thousandths. The value is 48 + 7.038 / 60, about
    // 48.1173, and t[9] is 'N', so it stays positive.
    const int degrees = leadingNumber<int>(t.substr(0, degreeDigits));
    const unsigned minutes = leadingNumber<unsigned>(t.substr(degreeDigits, 2));
    const unsigned thousandths = leadingNumber<unsigned>(t.substr(degreeDigits + 3, 3));
    // The receiver's firmware computes the fraction in single precision.
    const double fraction = static_cast<double>(static_cast<float>(thousandths) / 1000.0f);
    const double value = degrees + (minutes + fraction) / 60.0;
    return t[degreeDigits + 7] == negative ? -value : value;
}

} // namespace

double KVR4ETBL::getLatitude() const {
    const std::string t = getValueStr("LATG");
    // At least 10 characters are required so that t[9], the hemisphere letter that parseCoordinate
    // reads, exists.
    if (t.size() < 10) {
        std::cout << "Invalid value in LATG, TBL file corrupted?" << std::endl;
        return 0.0;
    }
    return parseCoordinate(t, 2, 'S');
}

double KVR4ETBL::getLongitude() const {
    const std::string t = getValueStr("LNGG");
    // At least 11 characters are required so that t[10] exists for the three-digit degrees form,
    // e.g. "01131.000,E".
    if (t.size() < 11) {
        std::cout << "Invalid value in LNGG, TBL file corrupted?" << std::endl;
        return 0.0;
    }
    return parseCoordinate(t, 3, 'W');
}

// A name without a dot is taken whole as the extension; "ABCD0001.TS" gives an empty text because
// nothing follows "TS". The comparison is case-sensitive.
std::string fileBandSeqNum(const std::string& name) {
    if (name == "." || name == "..")
        return std::string();
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    if (ext.compare(0, 2, "TS") != 0 || ext.size() < 2)
        return std::string();
    return ext.substr(2, 1);
}

std::string fileBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isValidSN(const std::string& text) {
    for (unsigned char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Equal characters at i give true; otherwise the result is true only when the character after i in
// a is 'A'. For example, a "AB1A" and b "AB2C" at i 2 give true.
bool checkSequenceIntegrity(const std::string& a, const std::string& b, int i) {
    if (i < 0)
        return false;
    const size_t p = static_cast<size_t>(i);
    if (p >= a.size() || p >= b.size())
        return false;
    if (a[p] == b[p])
        return true;
    return p + 1 < a.size() && a[p + 1] == 'A';
}

// Scans from i down to 0 and stops at the first position where a's character is one above b's,
// passing over every other difference. For example, a "AB3" and b "AB2" at i 2 find j 2 and return
// true, because 'B' equals 'B' one position earlier. A match at position 0 returns false.
bool checkForNextInSeq(const std::string& a, const std::string& b, int i) {
    if (i < 0 || static_cast<size_t>(i) >= a.size() || static_cast<size_t>(i) >= b.size())
        return false;
    for (int j = i; j >= 0; --j) {
        if (static_cast<unsigned char>(a[j]) == static_cast<unsigned char>(b[j]) + 1) {
            if (j == 0)
                return false;
            return a[j - 1] == b[j - 1] || a[j] == 'A';
        }
    }
    return false;
}

// Each path is loaded as a full table (an empty path gives the defaults). The test is strict: with
// lA 1000, sB 1020 and h 30, the gap of 20 gives true, but a gap of 0 or of exactly h gives false.
bool hasSequence(const std::string& pathA, const std::string& pathB) {
    const KVR4ETBL a(pathA), b(pathB);
    const int64_t sA = a.getStartTime(), sB = b.getStartTime();
    const int64_t lA = AMXStrTotime_t(a.getValueStr("LTIM"));
    const int64_t lB = AMXStrTotime_t(b.getValueStr("LTIM"));
    const std::string hsmp = b.getValueStr("HSMP");
    // errno is reset so that an ERANGE seen afterwards comes from this strtoll; text with no
    // digits also throws.
    errno = 0;
    char* end = nullptr;
    const long long h = std::strtoll(hsmp.c_str(), &end, 10);
    if (end == hsmp.c_str() || errno == ERANGE)
        throw VtException("Invalid HSMP value in TBL file: " + pathB, VT_LOCATION("sharedtools/KVR4ETBL"),
                          VT_INVALID_ARGUMENT);
    if (sB - lA > 0 && sB - lA < h)
        return true;
    return lB - sA > 0 && lB - sA < h;
}
