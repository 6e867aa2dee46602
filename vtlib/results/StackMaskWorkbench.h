#pragma once

#include "vtlib/results/StackMaskNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A named set of keep/reject flags, one byte per stack (a long recording has many stacks,
// so no object per flag).
class StackMaskWorkbench : public StackMaskNode {
public:
    static constexpr const char* GENERIC_CATEGORY = "GENERIC";

    StackMaskWorkbench(int32_t id, std::string name, uint8_t status, std::string key,
                       const std::shared_ptr<StackMaskNode>& parent);

    int32_t id = 0;                          // 0 is the untouched workbench
    std::string name;                        // shown to the user
    uint8_t status = 0;                      // approval state: 0 unapproved, 1 approved, 2 rejected
    std::string key;                         // key of the model that made the workbench
    std::string category = GENERIC_CATEGORY; // not stored in the file
    std::vector<uint8_t> flags;              // per stack: 1 accepted, 0 rejected
};
