#include "vtlib/base/RxChanModuleType.h"

#include <iostream>

namespace {
RxChanModuleType unrecognized(const std::string& name, RxChanModuleType fallback) {
    // A channel whose metadata names no board at all takes the fallback quietly; only a name
    // this table does not know is worth a warning.
    if (!name.empty())
        std::cout << "Warning! Unrecognized Board: " << name << std::endl;
    return fallback;
}
} // namespace

RxChanModuleType getChanModule(std::string boardName) {
    const std::string family = boardName.substr(0, 5);
    // Names too short to carry a variant after the dash get the family's plain module.
    const char variant = boardName.size() > 6 ? boardName[6] : '\0';
    if (family == "KBX01")
        return variant > 'K' ? RX_MODULE_KBX01_HIGH : RX_MODULE_KBX01;
    if (family == "KBX03")
        return variant > 'B' ? RX_MODULE_KBX03_HIGH : RX_MODULE_KBX03;
    if (family == "KBX05")
        return variant == 'A' ? RX_MODULE_KBX05_A : RX_MODULE_KBX05;
    if (family == "KBX06") {
        switch (variant) {
        case 'B':
            return RX_MODULE_KBX06_B;
        case 'C':
            return RX_MODULE_KBX06_C;
        case 'D':
            return RX_MODULE_KBX06_D;
        default:
            return unrecognized(boardName, RX_MODULE_KBX05_A);
        }
    }
    return unrecognized(boardName, RX_MODULE_KBX01);
}
