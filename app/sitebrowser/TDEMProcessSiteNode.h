#pragma once

#include "sitebrowser/StackedSiteNode.h"

// The row of a TDEM site: its workbenches are those of the receiver channel.
class TDEMProcessSiteNode : public StackedSiteNode {
public:
    TDEMProcessSiteNode(ProcessDataNode* parent, QSharedPointer<StackedProcessSite> site)
        : StackedSiteNode(parent, std::move(site), TDEMSiteNodeType) {}
};
