#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The receiver's software version ("v0.19.1-rc1").
struct BackendVersion_S {
    std::string text;              // as read from "sw_version"
    std::vector<uint32_t> numbers; // major first
    std::string suffix;            // after the first '-', empty when there is none
};
