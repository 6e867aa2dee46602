/*
 * Builds a workbench node under its parent, with its current map holding only the generic entry
 * from the start.
 */
#include "vtlib/results/StackMaskWorkbench.h"

#include <utility>

StackMaskWorkbench::StackMaskWorkbench(int32_t id_, std::string name_, uint8_t status_, std::string key_,
                                       const std::shared_ptr<StackMaskNode>& parent_)
    : StackMaskNode(Workbench, parent_), id(id_), name(std::move(name_)), status(status_),
      key(std::move(key_)) {
    currentMap[GENERIC_CATEGORY] = 0;
}
