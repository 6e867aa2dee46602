#pragma once

#include "sitebrowser/StackedSiteNode.h"

// The row of a CSAMT site: its workbenches are those of the electric channel.
class CSAMTProcessSiteNode : public StackedSiteNode {
public:
    CSAMTProcessSiteNode(ProcessDataNode* parent, QSharedPointer<StackedProcessSite> site)
        : StackedSiteNode(parent, std::move(site), CSAMTSiteNodeType) {}
};
