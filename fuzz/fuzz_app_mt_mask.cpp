// Mask file of a processed MT site ("mask"): every version, the older ones converted in place
// (a version-4 file also looks at the site's plot caches, the optional second part) and then
// read into the mask tree. The loader documents no exception: it sets its load error.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "sites/VTMask.h"

#include <QStandardItemModel>

namespace {
// The site the seeds' masks belong to; another id is refused before anything is read.
const QString SITE_ID = QStringLiteral("{0b7c4d7e-4848-4848-8848-aa4800000048}");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = orvfuzz::freshFolder();
    const auto files = orvfuzz::parts(data, size, 2);
    orvfuzz::writeFile(folder + "/mask", files[0]);
    if (files.size() > 1)
        orvfuzz::writeFile(folder + "/plot_cache_1.bin", files[1]);
    VTMask mask(orvfuzz::qpath(folder + "/mask"), SITE_ID);
    mask.loadError();
    mask.model()->rowCount();
    return 0;
}
