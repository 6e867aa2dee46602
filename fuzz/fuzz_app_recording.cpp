// A recording folder as the library imports it: its metadata (the program's own copy
// "orvanta_recmeta.json" when the first byte is odd, else the receiver's "recmeta.json", which
// is converted and upgraded) and its "stats" file, validated and read into a recording row, and
// the stats file read on its own. RecDataIO documents VtException; the stats reader nothing.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "recmeta/RecDataIO.h"
#include "recmeta/StatsFileReader.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "vtlib/base/VtException.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool own = data[0] & 1;
    const auto files = orvfuzz::parts(data + 1, size - 1, 2);
    const std::string project = orvfuzz::freshFolder() + "/project";
    const std::string folder = project + "/10128_2020-09-13-122640";
    orvfuzz::writeFile(folder + "/" + (own ? RecDataIO::OwnFileName : RecDataIO::ReceiverFileName), files[0]);
    if (files.size() > 1)
        orvfuzz::writeFile(folder + "/stats", files[1]);
    const QString path = orvfuzz::qpath(folder);

    StatsFileReader stats(path + "/stats");
    stats.records();

    RecordingLoader loader{QDir(orvfuzz::qpath(project))};
    RecordingLoader::ImportValidateOptions options;
    options.reportAllFolders = true;
    try {
        if (!loader.validateRecording(path, options))
            return 0;
        std::unique_ptr<RecordingDataItem> item(RecordingLoader::populateRecItem(path));
    } catch (const VtException&) {
    }
    return 0;
}
