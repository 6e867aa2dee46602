// Cross-power file "xp.bin" of a processed site: header, index, records of every frequency and
// the digest check, as a site reads them. Only loadData documents an exception (VtException
// when the file cannot be opened).
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "sites/CrossPowerFileHandler.h"
#include "vtlib/base/VtException.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = orvfuzz::qpath(orvfuzz::freshFolder() + "/xp.bin");
    orvfuzz::writeFile(file.toStdString(), std::string(reinterpret_cast<const char*>(data), size));
    {
        CrossPowerFileHandler handler(file);
        QFile xp(file);
        if (xp.open(QIODevice::ReadOnly) && handler.loadHeader(&xp)) {
            handler.getJsonBlockLength();
            for (const auto& entry : handler.getIndex())
                handler.loadCrossPower(&xp, entry.first);
        }
    }
    CrossPowerFileHandler handler(file);
    try {
        if (handler.loadData()) {
            if (CrossPowerFileHandler::CrossPowerMap* records = handler.getCPData()) {
                QFile xp(file);
                if (xp.open(QIODevice::ReadOnly))
                    for (const auto& frequency : *records)
                        handler.loadCrossPower(&xp, frequency.first);
            }
        }
    } catch (const VtException&) {
    }
    handler.verifyFile();
    return 0;
}
