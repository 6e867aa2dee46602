// Decimated readers: the segmented reader, the continuous reader and their container, over
// files 1 and 2 of a 24 kHz (segmented) and a 150 Hz (continuous) level. Which reader runs
// follows the first byte, so one corpus serves all three.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSContinuousReader.h"
#include "vtlib/recording/RDK712DecTSReader.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712DecTSSegmentedReader.h"

// Mutes standard output once, before any input, because the readers report on it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the reader: 0 runs the segmented reader, 1 the continuous one and 2 the
    // container. For example, byte 7 gives 7 % 3 = 1, the continuous reader.
    const unsigned which = data[0] % 3;
    const std::string prefix = orvfuzz::freshFolder() + "/0/10128_5F5E1000_0_";
    // Up to four files follow the selector byte. names[i] gives the extension and file-number
    // digit of the i-th part, so part 2 becomes file 1 of the ".td_150" level.
    const auto files = orvfuzz::parts(data + 1, size - 1, 4);
    const char* const names[4][2] = {{".td_24k", "1"}, {".td_24k", "2"}, {".td_150", "1"}, {".td_150", "2"}};
    for (size_t i = 0; i < files.size(); ++i)
        orvfuzz::writeFile(RDK712DecTSReader::getTsFileName(prefix, unsigned(names[i][1][0] - '0'), names[i][0]),
                           files[i]);
    // Only VtException is caught, so any other exception reaches the fuzzer as a finding.
    try {
        if (which == 0) {
            RDK712DecTSSegmentedReader reader(prefix, 61, false, ".td_24k");
            // The loop body is empty on purpose: it reads at most three blocks and stops at the
            // first empty one.
            for (int k = 0; k < 3 && !reader.getNextBlockSamples().empty(); ++k) {
            }
            // After the sequential reads, a second read starts at an offset from the data's start
            // time.
            reader.readSamplesAt(reader.getDataStartTime() + 60);
        } else if (which == 1) {
            RDK712DecTSContinuousReader reader(prefix, 61, 2, true, ".td_150");
            for (int k = 0; k < 3 && !reader.getNextBlockSamples().empty(); ++k) {
            }
            reader.readSamplesAt(reader.getRecStartTime() + 30);
        } else {
            // The container is handed both extensions, so it opens both levels over the same
            // prefix.
            RDK712DecTSReadersContainer levels(prefix, 1, false, {".td_24k", ".td_150"}, 2);
            levels.readNextBlockOfSamples(0);
            levels.readNextBlockOfSamples(1);
            levels.readFromContinuousFile(100, 1);
            levels.readSamplesAtTimestamp(levels.getRecStartTimestamp() + 58, 1);
        }
    } catch (const VtException&) {
    }
    return 0;
}
