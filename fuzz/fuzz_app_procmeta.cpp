// Processing metadata of a processed site: "procmeta.json" of every version (first byte even),
// or the metadata block of a legacy cross-power file (first byte odd). The loaders document no
// exception: they return false for what they cannot read.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "sites/ProcmetaHandler.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool legacy = data[0] & 1;
    const std::string file = orvfuzz::freshFolder() + (legacy ? "/xp.bin" : "/procmeta.json");
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    ProcmetaHandler handler;
    if (legacy) {
        QFile xp(orvfuzz::qpath(file));
        if (xp.open(QIODevice::ReadOnly))
            handler.loadFromV3xpbin(&xp);
    } else {
        handler.loadFromProcMetaFile(orvfuzz::qpath(file), QByteArray("nohash"));
        ProcmetaHandler hashed;
        hashed.loadFromProcMetaFile(orvfuzz::qpath(file), QByteArray(16, '\x5a'));
        hashed.deleteRecItems();
    }
    handler.hasInvalidChanTypes();
    handler.hasChannelBoardMismatch();
    handler.generateProcMetaJsonHash();
    handler.deleteRecItems();
    return 0;
}
