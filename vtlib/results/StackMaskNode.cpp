/*
 * Stores the node's kind and keeps only a weak link to its parent.
 */
#include "vtlib/results/StackMaskNode.h"

StackMaskNode::StackMaskNode(int32_t kind_, const std::shared_ptr<StackMaskNode>& parent_)
    : kind(kind_), parent(parent_) {}

StackMaskNode::~StackMaskNode() = default;
