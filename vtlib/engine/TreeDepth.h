#pragma once

#include <cstdint>

// How far down a decimated-level tree is built: a lower-rate level of the same recording
// covers the band below. Compared as integers; below 0 acts like 0, above 3 like 3.
enum TreeDepth : int32_t {
    TREE_DEPTH_0 = 0,
    TREE_DEPTH_1 = 1,
    TREE_DEPTH_2 = 2,
    TREE_DEPTH_3 = 3,
};
