#pragma once

#include "sitebrowser/ProcessDataNode.h"
#include "sites/SiteFingerprint.h"
#include "vtlib/base/ProcessingComponents.h"

class StackedProcessSite;
class StackedWorkbenchModel;

// The row of a stacked-data site (CSAMT, TDEM or JEX; told by the node type); its children are
// the workbenches of the site's workbench model.
class StackedSiteNode : public ProcessDataNode {
public:
    StackedSiteNode(ProcessDataNode* parent, QSharedPointer<StackedProcessSite> site, int nodeType);
    ~StackedSiteNode() override;

    int columnCount() const override;
    QVariant data(int column, int role) const override;
    int type() const override;
    QSharedPointer<ProcessSite> getSite() const override;

    void populate();
    QList<SiteFingerprint> getFingerprintList() const;
    const QSharedPointer<StackedProcessSite>& stackedSite() const { return m_site; }
    // The component whose workbench model the rows show: CSAMT electric, TDEM channel or JEX.
    ProcessingComponents workbenchComponent() const;
    StackedWorkbenchModel* workbenchModel() const;

private:
    QVariant display(int column) const;
    QVariant raw(int column) const;
    QString instrumentAndTag(ProcessingComponents c) const;

    QSharedPointer<StackedProcessSite> m_site;
    int m_type;
};
