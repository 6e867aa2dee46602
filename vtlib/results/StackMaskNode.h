#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A node of the in-memory tree of a stack-mask file: the root holds the workbenches, a
// workbench holds the flags of its stacks. Children are owned by their parent; the link back
// to the parent is weak so that a tree dies with the last owner of its root.
class StackMaskNode {
public:
    enum Kind : int32_t {
        Root = 0,
        Item = 1,
        Workbench = 2,
    };

    explicit StackMaskNode(int32_t kind = Root, const std::shared_ptr<StackMaskNode>& parent = nullptr);
    virtual ~StackMaskNode();

    int32_t kind = Root;
    std::weak_ptr<StackMaskNode> parent;
    std::vector<std::shared_ptr<StackMaskNode>> children;
    // Root: per model key, the id of the workbench that is current for it.
    // Workbench: the single entry "GENERIC" -> 0.
    std::map<std::string, int32_t> currentMap;
    // Root: the id the next new workbench gets; 0 elsewhere.
    int32_t counter = 0;
};
