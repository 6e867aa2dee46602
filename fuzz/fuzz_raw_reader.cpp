// Raw stretch reader: up to three consecutive raw files of one channel.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712RawTSReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string prefix = orvfuzz::freshFolder() + "/0/10128_5F5E1000_0_";
    // Up to three parts become files 1, 2 and 3 of channel 0 under the prefix. A further separator
    // stays inside file 3.
    const auto files = orvfuzz::parts(data, size, 3);
    for (size_t i = 0; i < files.size(); ++i)
        orvfuzz::writeFile(RDK712RawTSReader::getTSFileName(prefix, unsigned(i + 1)), files[i]);
    try {
        unsigned missing = 0;
        // Three calls read the same files with different arguments, in input volts and in ADC
        // counts. The third call passes no counter for missing samples.
        RDK712RawTSReader::readTSSamples(prefix, 0, 2, INPUT_VOLTS, false, 0, &missing);
        RDK712RawTSReader::readTSSamples(prefix, 59, 3, ADC_COUNTS, true, -7, &missing);
        RDK712RawTSReader::readTSSamples(prefix, 1, 600, INPUT_VOLTS, false, 3);
    } catch (const VtException&) {
    }
    return 0;
}
