// MT result files, current and legacy: one file loaded and every result asked for.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/site.mtres";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        MTResultFileHandler handler;
        // Results are asked for only when load() reports success. Each key from getMTResults() is
        // then used for both the MT and the signal lookup.
        if (handler.load(file)) {
            const auto results = handler.getMTResults();
            for (const auto& r : results) {
                // Both lookups use keys the handler itself returned, so only the stored entries
                // are read.
                handler.getMTResult(r.first);
                handler.getSignalResult(r.first);
            }
        }
    } catch (const VtException&) {
    }
    return 0;
}
