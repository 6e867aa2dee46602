#pragma once

#include "sitebrowser/StackedSiteNode.h"

// The row of a transmitter-current (JEX) site; it names one fingerprint whatever its rows.
class JEXProcessSiteNode : public StackedSiteNode {
public:
    JEXProcessSiteNode(ProcessDataNode* parent, QSharedPointer<StackedProcessSite> site)
        : StackedSiteNode(parent, std::move(site), JEXSiteNodeType) {}
};
