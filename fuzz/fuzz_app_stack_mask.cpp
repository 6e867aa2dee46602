// Stack-mask file "mask.bin" of a stacked site, as the stack rejection model opens it: read
// into its workbenches under the site's key (the constructor documents the reader's
// VtException), and the variant that keeps a load error instead.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "csamt/StackRejectionModel.h"
#include "vtlib/base/VtException.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = orvfuzz::qpath(orvfuzz::freshFolder() + "/mask.bin");
    orvfuzz::writeFile(file.toStdString(), std::string(reinterpret_cast<const char*>(data), size));
    const QVector<float> frequencies{9.375f, 9.375f, 9.375f}, rates{150.f, 150.f, 150.f};
    const QVector<unsigned int> starts{1600000000u, 1600000010u, 1600000020u};
    try {
        StackRejectionModel model(file, frequencies, rates, starts, QStringLiteral("GENERIC"));
        model.rowCount();
    } catch (const VtException&) {
    }
    std::unique_ptr<StackRejectionModel> kept(
        StackRejectionModel::openKeepingLoadError(file, frequencies, rates, starts, QStringLiteral("C1")));
    kept->loadError();
    kept->rowCount();
    return 0;
}
