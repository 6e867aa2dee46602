/*
 * Holds the built-in receiver table and two lookups into it: one compares the first five
 * characters of an instrument text with each row's model code, the other maps a front-panel id
 * through a fixed 14-entry array.
 */
#include "vtlib/base/ReceiverTypes.h"

#include <cstring>

// Rows follow the order of their ids, so receiverArray[id] is the row for id.
const ReceiverInfo_S receiverArray[RECEIVER_TYPE_COUNT] = {
    {RECEIVER_KVR4E, "KVR4E", "KVR-4E", 24000, 2, 3, 0},
    {RECEIVER_KVR4M, "ZMK03", "KVR-4M", 24000, 2, 3, 0},
    {RECEIVER_KVR4N, "ZMK06", "KVR-4N", 96000, 2, 3, 0},
    {RECEIVER_KVR1M, "ZMK07", "KVR-1M", 24000, 2, 0, 0},
    {RECEIVER_KVR6E, "ZMK05", "KVR-6E", 24000, 2, 6, 0},
    {RECEIVER_ZNL6E, "ZSW02", "ZNL-6E", 24000, 5, 3, 0},
    {RECEIVER_ZNL6, "ZSW01", "ZNL-6", 24000, 5, 3, 0},
    {RECEIVER_KVR6, "ZMK01", "KVR-6", 24000, 2, 6, 0},
    {RECEIVER_JEX1, "JEX01", "JEX-1", 24000, 0, 0, 1},
    {RECEIVER_KVR4M_DATA_SHARE, "ZMK08", "KVR-4M Data Share", 24000, 2, 3, 0},
    {RECEIVER_ZNL4M, "ZSW04", "ZNL-4M", 96000, 2, 3, 0},
    {RECEIVER_ZKJ31A, "ZKJ31", "ZKJ31-A", 24000, 8, 0, 0},
    {RECEIVER_ZT40, "ZSW05", "ZT40", 96000, 5, 3, 0},
};

ReceiverTypes findReceiverType(const std::string& text) {
    const std::string head = text.substr(0, 5);
    for (const auto& row : receiverArray) {
        // strnlen stops at the array size, so a code filling all 8 bytes stays bounded; the
        // lengths must match exactly, so a text shorter than a code never matches it.
        const size_t len = strnlen(row.modelCode, sizeof(row.modelCode));
        if (head.size() == len && head.compare(0, len, row.modelCode, len) == 0)
            return row.id;
    }
    return RECEIVER_UNKNOWN;
}

ReceiverTypes findReceiverType(int panelId) {
    static const ReceiverTypes byPanel[14] = {
        RECEIVER_KVR4E, RECEIVER_KVR6,  RECEIVER_KVR6,  RECEIVER_ZNL6, RECEIVER_ZNL6,
        RECEIVER_KVR4M, RECEIVER_KVR4M, RECEIVER_KVR6,  RECEIVER_KVR6, RECEIVER_ZNL6,
        RECEIVER_ZNL6,  RECEIVER_KVR4M, RECEIVER_KVR4M, RECEIVER_KVR6,
    };
    // Ids outside 1 to 14 would index past the array.
    if (panelId < 1 || panelId > 14)
        return RECEIVER_UNKNOWN;
    return byPanel[panelId - 1];
}
