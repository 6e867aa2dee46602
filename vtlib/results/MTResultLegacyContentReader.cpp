/*
 * Reads the records after the 512-byte header of a legacy MT result file into results and
 * tipperExtras, decoding each 512-byte record by fixed byte offsets. The number read is the
 * smaller of the count the caller passes and the whole records the file size allows. Records whose
 * frequency is not finite are skipped, and a later record with the same frequency replaces an
 * earlier one.
 */
#include "vtlib/results/MTResultLegacyContentReader.h"

#include "vtlib/base/VtFile.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/MTResultFileHandler.h"
#include "vtlib/results/MTResultHeader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

// Copies the eight bytes at offset into a double in host byte order; memcpy accepts any offset,
// aligned or not.
double at(const char* record, unsigned offset) {
    double value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// A complex value is stored as its real part followed by its imaginary part, eight bytes each.
std::complex<double> complexAt(const char* record, unsigned offset) {
    return {at(record, offset), at(record, offset + 8)};
}

} // namespace

MTResultLegacyContentReader::MTResultLegacyContentReader(const std::string& path, unsigned numRecords) {
    if (path.empty())
        return;
    VtFile<VtFStreamWrapper> file(MTResultFileHandler::MT_RESULT_TYPE_NAME, path, VT_FILE_READ,
                                  VT_FILE_BINARY);
    std::string fixed = path;
    fixPathBasedOnOS(fixed);
    std::error_code error;
    // The error_code form turns a size that cannot be read into zero records instead of an
    // exception. Example: a 2148-byte file holds (2148 - 512) / 512 = 3 whole records, and the
    // trailing 100 bytes are ignored.
    const uint64_t size = std::filesystem::file_size(fixed, error);
    const uint64_t available =
        error || size < sizeof(MTResultHeader) ? 0 : (size - sizeof(MTResultHeader)) / RECORD_BYTES;
    const uint64_t count = available < numRecords ? available : numRecords;
    if (count > 0)
        file.stream.seekTo(sizeof(MTResultHeader));

    char record[RECORD_BYTES];
    for (uint64_t k = 0; k < count; ++k) {
        file.read(record, RECORD_BYTES);
        const double frequency = at(record, 0);
        if (!std::isfinite(frequency)) { // a NaN key would break the map's ordering
            std::cout << "Warning: record " << k << " of " << path << " has no usable frequency, skipped"
                      << std::endl;
            continue;
        }
        MTOutParams p; // what a record does not carry stays NaN
        TensorResults& t = p.tensor;
        t.rhoXY = at(record, 8);
        t.varRhoXY = at(record, 16);
        t.phsXY = at(record, 24);
        t.varPhsXY = at(record, 32);
        t.rhoYX = at(record, 40);
        t.varRhoYX = at(record, 48);
        t.phsYX = at(record, 56);
        t.varPhsYX = at(record, 64);
        t.zxx = complexAt(record, 72);
        t.varZxx = at(record, 88);
        t.zxy = complexAt(record, 96);
        t.varZxy = at(record, 112);
        t.zyx = complexAt(record, 120);
        t.varZyx = at(record, 136);
        t.zyy = complexAt(record, 144);
        t.varZyy = at(record, 160);
        p.zStrike = at(record, 168);
        p.zSkew = at(record, 176);
        p.zEllipticity = at(record, 184);
        // Bytes 200-207 and 216-223 are not read.
        p.tipper.magnitude = at(record, 192);
        p.tipper.phase = at(record, 208);
        p.tipper.strike = at(record, 224);
        p.tipper.skew = at(record, 232);
        p.tipper.ellipticity = at(record, 240);
        p.tipper.tzx = complexAt(record, 248);
        p.tipper.tzy = complexAt(record, 264);
        p.rotationAngle = 0;
        p.enabled = false;
        results[frequency] = p;
        tipperExtras[frequency] = {at(record, 280), at(record, 288)};
    }
    if (count < numRecords)
        std::cout << "File " << path << " corrupted: unexpected end of file." << std::endl;
}
