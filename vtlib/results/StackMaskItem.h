#pragma once

#include "vtlib/results/StackMaskNode.h"

#include <cstdint>
#include <memory>

// The keep/reject flag of one stack within a workbench.
class StackMaskItem : public StackMaskNode {
public:
    StackMaskItem(uint8_t flag, const std::shared_ptr<StackMaskNode>& parent);

    uint8_t flag = 1; // 1 accepted, 0 rejected
};
