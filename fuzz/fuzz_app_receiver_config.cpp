// Receiver configuration "config.json" with its scheduled recordings and the transmitter
// schedule blobs they carry, read into a configuration tree and written back out of it.
// readFromJSON documents VtException (unreadable, not a configuration; the tree is put back),
// constructJSON VtException for a scheme the receiver does not admit.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "vtlib/base/VtException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/config.json";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    ConfigTreeModel model;
    model.saveOnDestroy = false;
    ConfigJsonFileIO io(&model);
    try {
        io.readFromJSON(orvfuzz::qpath(file));
    } catch (const VtException&) {
        return 0;
    }
    try {
        io.constructJSON();
    } catch (const VtException&) {
    }
    return 0;
}
