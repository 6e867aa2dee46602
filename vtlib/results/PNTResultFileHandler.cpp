/*
 * Moves PNT results between memory and the binary result file. setResultData or loadFromFile fill
 * the frequency-keyed map and the header's record count, and saveToFile writes that raw header
 * followed by each matrix byte for byte. The loaded flag is set only after a complete set or a
 * complete load; getResultData only warns, and never fails, while it is unset. The header also
 * holds the site UUID, so setSiteUUID must come before saveToFile for the UUID to reach the file.
 */
#include "vtlib/results/PNTResultFileHandler.h"

#include "vtlib/base/AtomicFileWriter.h"
#include "vtlib/base/VtFile.h"
#include "vtlib/base/VtUtils.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

PNTResultFileHandler::~PNTResultFileHandler() = default;

void PNTResultFileHandler::setSiteUUID(const std::string& uuid) {
    checkAndSaveString(m_header.siteUUID, uuid, UUID_BYTES);
}

std::string PNTResultFileHandler::getSiteUUID() const {
    return fixedFieldText(m_header.siteUUID, UUID_BYTES);
}

void PNTResultFileHandler::setResultData(const std::map<double, PNTResultMatrix>& data) {
    // The whole map is kept, but the 16-bit count stops at 65535. For example, 70000 frequencies
    // give numRecords 65535, so a later load reads only the first 65535 matrices.
    results = data;
    if (data.size() > MAX_RECORDS) {
        std::cout << "Warning: Too many number of freq(" << data.size()
                  << ") when PNTResultFileHandler::setResultData" << std::endl;
        m_header.numRecords = MAX_RECORDS;
    } else {
        m_header.numRecords = uint16_t(data.size());
    }
    loaded = true;
}

const std::map<double, PNTResultMatrix>& PNTResultFileHandler::getResultData() const {
    // With loaded false the map is empty, or it holds whatever a failed load read before it
    // stopped.
    if (!loaded)
        std::cout
            << "Warning: trying to get result when file not loaded in PNTResultFileHandler::getResultData"
            << std::endl;
    return results;
}

bool PNTResultFileHandler::saveToFile(const std::string& path) {
    // A count of 0 means nothing was set, or an empty map was set; no file is written then.
    if (m_header.numRecords == 0) {
        std::cout << "Warning: no data to save when PNTResultFileHandler::saveToFile" << std::endl;
        return false;
    }
    AtomicFileWriter file(FILE_KIND, path);
    // Header is packed, so sizeof gives exactly the 512 bytes that lie on disk.
    if (file.write(reinterpret_cast<const char*>(&m_header), sizeof m_header) != long(sizeof m_header)) {
        std::cout << "Warning: PNTFileHeader saving incomplete. In saving PNTTResultFileHandler" << std::endl;
        return false;
    }
    // Every entry, also beyond the count in the header, which no load reads back.
    for (const auto& entry : results) {
        // Matrices go out in map order, that is in ascending frequency, each as its packed 6280
        // bytes.
        if (file.write(reinterpret_cast<const char*>(&entry.second), sizeof(PNTResultMatrix)) !=
            long(sizeof(PNTResultMatrix))) {
            std::cout << "Warning: PNTResultMatrix saving incomplete. In saving PNTTResultFileHandler"
                      << std::endl;
            return false;
        }
    }
    // Each failed write above returns before this point, so the file at path is replaced only
    // here.
    file.commit();
    return true;
}

bool PNTResultFileHandler::loadFromFile(const std::string& path) {
    if (path.empty()) {
        std::cout << "Cannot load PNTResult from empty string" << std::endl;
        return false;
    }
    // The constructor opens the file and throws VtException when it cannot; the size below is
    // taken from the path fixed for the OS.
    VtFile<VtFStreamWrapper> file(FILE_KIND, path, VT_FILE_READ, VT_FILE_BINARY);
    std::string fixed = path;
    fixPathBasedOnOS(fixed);
    std::error_code error;
    // This overload of file_size reports a missing or unreadable file through error rather than by
    // throwing.
    const uint64_t size = std::filesystem::file_size(fixed, error);
    if (error || size < sizeof(Header)) {
        std::cout << "PNT file header corrupted. Aborting" << std::endl;
        return false;
    }
    file.read(reinterpret_cast<char*>(&m_header), sizeof m_header);
    if (m_header.numRecords == 0) {
        std::cout << "No frequencies found in PNT header. Aborting." << std::endl;
        return false;
    }
    // Only the records the file holds are read; a shorter file is reported after them.
    const uint64_t available = (size - sizeof(Header)) / sizeof(PNTResultMatrix);
    // For example, a file of 512 + 3 x 6280 + 100 bytes with numRecords 5 gives available 3, and
    // the 100 stray bytes are ignored. Three matrices are read and false is returned.
    const bool truncated = available < m_header.numRecords;
    const uint64_t count = truncated ? available : m_header.numRecords;
    // One heap buffer is reused for every record, so the 6280-byte matrix is not placed on the
    // stack.
    auto record = std::make_unique<PNTResultMatrix>();
    for (uint64_t k = 0; k < count; ++k) {
        file.read(reinterpret_cast<char*>(record.get()), sizeof(PNTResultMatrix));
        if (!std::isfinite(record->frequency)) { // a NaN key would break the map's ordering
            std::cout << "Warning: record " << k << " of " << path << " has no usable frequency, skipped"
                      << std::endl;
            continue;
        }
        // The key is the record's own frequency, so a later record with the same frequency
        // overwrites an earlier one.
        results[record->frequency] = *record;
    }
    // The records read so far stay in the map, but loaded stays false.
    if (truncated) {
        std::cout << "PNT file matrix data corrupted. Aborting" << std::endl;
        return false;
    }
    loaded = true;
    return true;
}
