// EDI spectra: one file parsed. A damaged data line or version text ends the parse with a
// standard exception, as the parser documents.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/EDIParser.h"

#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = orvfuzz::freshFolder() + "/site.edi";
    orvfuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        EDIParser parser;
        parser.parse(file);
    } catch (const VtException&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
