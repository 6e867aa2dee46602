// PNT result file: loaded and its records walked.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/PNTResultFileHandler.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/site.pnt";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        PNTResultFileHandler handler;
        // Records are walked only after a successful load. Visiting each key touches every entry
        // of the result map, and the site id is read first.
        if (handler.loadFromFile(file)) {
            handler.getSiteUUID();
            for (const auto& r : handler.getResultData())
                (void)r.first;
        }
    } catch (const VtException&) {
    }
    return 0;
}
