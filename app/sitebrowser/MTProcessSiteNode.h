#pragma once

#include "sitebrowser/ProcessDataNode.h"
#include "sites/SiteFingerprint.h"

class MTProcessSite;

// The row of a processed MT site; its children are the workbenches of the site's workbench view.
class MTProcessSiteNode : public ProcessDataNode {
public:
    MTProcessSiteNode(ProcessDataNode* parent, QSharedPointer<MTProcessSite> site);
    ~MTProcessSiteNode() override;

    int columnCount() const override;
    QVariant data(int column, int role) const override;
    int type() const override;
    QSharedPointer<ProcessSite> getSite() const override;

    void populate();
    QList<SiteFingerprint> getFingerprintList() const;
    const QSharedPointer<MTProcessSite>& mtSite() const { return m_site; }

private:
    QVariant display(int column) const;
    QVariant raw(int column) const;

    QSharedPointer<MTProcessSite> m_site;
};
