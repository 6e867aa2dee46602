#pragma once

#include "vtlib/results/PNTResultMatrix.h"

#include <cstdint>
#include <map>
#include <string>

// The PNT result file of a processed parallel-noise-test site ("pnt_result.bin"): a
// 512-byte header (type 13, version 1, the site UUID, the number of frequencies) and one
// PNTResultMatrix per frequency in ascending order. Load and save report failure by
// returning false; the file layer throws VtException when a file cannot be opened.
class PNTResultFileHandler {
public:
    static constexpr const char* FILE_KIND = "PNT Result";
    static constexpr uint8_t FILE_TYPE = 13;
    static constexpr uint8_t FILE_VERSION = 1;
    static constexpr unsigned UUID_BYTES = 250;
    static constexpr unsigned MAX_RECORDS = 65535;

#pragma pack(push, 1)
    struct Header {
        uint8_t fileType = FILE_TYPE;
        uint8_t version = FILE_VERSION;
        char siteUUID[UUID_BYTES] = {};
        uint16_t numRecords = 0;
        uint8_t reserved[258] = {};
    };
#pragma pack(pop)
    static_assert(sizeof(Header) == 512, "the PNT result header is 512 bytes");

    PNTResultFileHandler() = default;
    virtual ~PNTResultFileHandler();

    void setSiteUUID(const std::string& uuid);
    std::string getSiteUUID() const;

    void setResultData(const std::map<double, PNTResultMatrix>& data);
    const std::map<double, PNTResultMatrix>& getResultData() const;

    // Written under a temporary name and moved over path once complete.
    bool saveToFile(const std::string& path);
    bool loadFromFile(const std::string& path);

    bool isLoaded() const {
        return loaded;
    }
    const Header& header() const {
        return m_header;
    }

private:
    bool loaded = false;
    Header m_header;
    std::map<double, PNTResultMatrix> results;
};
