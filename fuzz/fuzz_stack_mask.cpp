// Stack-mask file: read into its tree.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/StackMaskFileHandler.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/mask.bin";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        // The same file is read twice, first with the defaults and then with 16 as the second
        // argument. A VtException from the first read skips the second.
        StackMaskFileHandler::read(file);
        StackMaskFileHandler::read(file, 16);
    } catch (const VtException&) {
    }
    return 0;
}
