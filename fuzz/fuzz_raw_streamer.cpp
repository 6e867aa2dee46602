// Raw block streamer: up to three consecutive raw files of one channel, read in 1-s blocks.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string prefix = orvfuzz::freshFolder() + "/0/10128_5F5E1000_0_";
    // Up to three parts become files 1, 2 and 3 under the prefix. A fourth separator stays inside
    // file 3.
    const auto files = orvfuzz::parts(data, size, 3);
    for (size_t i = 0; i < files.size(); ++i)
        orvfuzz::writeFile(RDK712RawTSReader::getTSFileName(prefix, unsigned(i + 1)), files[i]);
    try {
        RDK712RawTSSteamer streamer(prefix, 0, 1, false, INPUT_VOLTS);
        // At most four blocks are read, and an empty block ends the loop early. adjustment is
        // reset to 0 before each call.
        for (int block = 0; block < 4; ++block) {
            unsigned adjustment = 0;
            if (streamer.readTSSamples(&adjustment).empty())
                break;
        }
    } catch (const VtException&) {
    }
    return 0;
}
