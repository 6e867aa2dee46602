#pragma once

// Kind of a worker thread. The values are compared with numbers elsewhere: 0 to 2 count as imports
// for the copy queue.
enum VtThreadType : int {
    VT_THREAD_RECORDING_COPY = 1,
    VT_THREAD_MT_PROCESSING = 3,
    VT_THREAD_REALTIME_MT = 6,
};

inline bool isImportThreadType(VtThreadType type) {
    return type >= 0 && type <= 2;
}
