// Recording metadata through channel preparation: "recmeta.json" and file 1 of a raw channel
// 0, prepared as a channel and its channel map read.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/VtChannel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = orvfuzz::freshFolder() + "/10128_2020-09-13-122640";
    const auto files = orvfuzz::parts(data, size, 2);
    orvfuzz::writeFile(folder + "/recmeta.json", files[0]);
    if (files.size() > 1)
        orvfuzz::writeFile(RDK712RawTSReader::getTSFileName(folder + "/0/10128_5F5E1000_0_", 1), files[1]);
    try {
        VtChannel channel(folder + "/0", INPUT_VOLTS);
        channel.prepare();
    } catch (const VtException&) {
    }
    return 0;
}
