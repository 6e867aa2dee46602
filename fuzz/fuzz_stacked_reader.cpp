// Stacked reader: one .stacked file, every stack read.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/StackedTsReader.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/0/10128_5F5E1000_0_00000001.stacked";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        StackedTsReader reader(file, false, INPUT_VOLTS);
        for (unsigned k = 0; k < reader.getNumberOfStacks() && k < 64; ++k)
            reader.readStackAt(k);
        reader.readStackAt(reader.getNumberOfStacks());
    } catch (const VtException&) {
    }
    return 0;
}
