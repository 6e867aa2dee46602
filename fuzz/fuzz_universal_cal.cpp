// Universal calibration reader and the legacy conversions: one calibration file (a legacy
// one is converted on disk first), read with and without compensation.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/cal.cal";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        UniversalCalReader reader;
        if (reader.readData(file, false, size % 2 == 0)) {
            for (const std::string& tag : reader.getAxisOrChannelTags())
                for (int r = 0; r < 4; ++r)
                    try {
                        reader.getCalLutByTagByResponse(tag, r);
                    } catch (const VtException&) {
                    }
            for (const std::string& tag : reader.tags())
                reader.value(tag);
            reader.getInstSerial();
        }
    } catch (const VtException&) {
    }
    return 0;
}
