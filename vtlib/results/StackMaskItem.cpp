/*
 * Builds an Item node holding one stack's flag under its parent.
 */
#include "vtlib/results/StackMaskItem.h"

StackMaskItem::StackMaskItem(uint8_t flag_, const std::shared_ptr<StackMaskNode>& parent_)
    : StackMaskNode(Item, parent_), flag(flag_) {}
