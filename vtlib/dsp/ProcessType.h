#pragma once

#include <cstdint>

// Kind of an MT run; 1 and 3 are the parallel kinds (no rotation, missing slots filled).
// The recording layout adds 4 (scalar CSAMT) and 5 (TDEM), which never reach the engine.
enum ProcessType : uint32_t {
    PROCESS_ORTHOGONAL = 0,
    PROCESS_PARALLEL = 1,
    PROCESS_WHITE_NOISE = 2,
    PROCESS_PARALLEL_WHITE_NOISE = 3,
    PROCESS_SCALAR_CSAMT = 4,
    PROCESS_TDEM = 5,
};

inline bool isParallelProcessType(ProcessType t) {
    return t == PROCESS_PARALLEL || t == PROCESS_PARALLEL_WHITE_NOISE;
}
