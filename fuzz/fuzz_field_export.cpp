// Field export: "recmeta.json" and the first stacked file of channel 0, exported to CSV.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/CSFieldExporter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = orvfuzz::freshFolder();
    const std::string folder = root + "/10128_2020-09-13-122640";
    // The input splits into at most two parts. The first becomes recmeta.json and the second, when
    // present, the stacked file. Any further separator stays inside the stacked file.
    const auto files = orvfuzz::parts(data, size, 2);
    orvfuzz::writeFile(folder + "/recmeta.json", files[0]);
    if (files.size() > 1)
        orvfuzz::writeFile(folder + "/0/10128_5F5E1000_0_00000001.stacked", files[1]);
    try {
        // The CSV is written to the root folder, outside the recording folder the exporter reads.
        CSFieldExporter exporter(folder, root + "/fields.csv");
        exporter.processFiles();
    } catch (const VtException&) {
    }
    return 0;
}
