// Filter and group files of a project: the recording library's filters ("RecFilters", first
// byte 0 mod 3), the legacy groups file it falls back to ("groups", 1), and the saved groups of
// a processed-data tab (2). Reading documents nothing (a damaged file reads as empty); the
// filters are written back, which documents VtException (type 15) for a failed write.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "filters/ProcessGroupModel.h"
#include "filters/RecFilterFileHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "vtlib/base/VtException.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int which = data[0] % 3;
    const std::string folder = orvfuzz::freshFolder();
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (which == 2) {
        orvfuzz::writeFile(folder + "/_process_sites/groups", bytes);
        ProcessGroupModel groups(orvfuzz::qpath(folder + "/_process_sites/groups"), nullptr);
        for (int row = 0; row < groups.rowCount(); ++row)
            groups.data(groups.index(row), Qt::UserRole);
        return 0;
    }
    orvfuzz::writeFile(folder + (which == 0 ? "/RecFilters" : "/groups"), bytes);
    RecFilterFileHandler handler(orvfuzz::qpath(folder), nullptr);
    const QList<RecordingFilterLayer*> layers = handler.readFiltersFromFile();
    QList<ModelFilterLayer*> asLayers;
    for (RecordingFilterLayer* layer : layers)
        asLayers.append(layer);
    try {
        handler.writeFiltersToFile(asLayers);
    } catch (const VtException&) {
    }
    qDeleteAll(layers);
    return 0;
}
