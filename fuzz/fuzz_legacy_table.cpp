// Legacy table: a .tbl file and every value as text.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/KVR4ETBL.h"

#include <stdexcept>
#include <vector>

// Mutes standard output before any input, because the table reader reports on it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/site.tbl";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        KVR4ETBL table(file);
        // Each parameter name the table lists is read back as text, so every value's text form
        // gets exercised.
        for (const std::string& key : table.getParaNameList())
            table.getValueStr(key);
        std::vector<unsigned> rates;
        table.getSamplingRate(rates);
        table.getStartTime();
        table.getEndTime();
        // A single variable receives both the rotation angle and the declination, and neither
        // result is checked.
        double angle = 0;
        table.getERotationAngle(angle);
        table.getDeclination(angle);
        // Components 0 to 4 are each cast to ProcessingComponents and asked for their sensor type
        // and dipole length.
        for (int c = 0; c < 5; ++c) {
            table.getSensorType(ProcessingComponents(c));
            table.getDipoleLen(ProcessingComponents(c));
        }
    } catch (const VtException&) {
    }
    return 0;
}
