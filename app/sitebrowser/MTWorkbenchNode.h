#pragma once

#include "sitebrowser/ProcessDataNode.h"

class CPProxyModel;
class QModelIndex;

// One workbench of an MT site, found by id in the site's workbench view at every call.
class MTWorkbenchNode : public ProcessDataNode {
public:
    MTWorkbenchNode(ProcessDataNode* parent, CPProxyModel* view, int workbenchId);

    int columnCount() const override;
    QVariant data(int column, int role) const override;
    int type() const override;

    // The geophysical parameter the workbench is edited for (an OutputMode).
    QString getParamText(int outputMode) const;
    int workbenchId() const { return m_id; }

private:
    QVariant viewData(int role) const;

    CPProxyModel* m_view = nullptr; // belongs to the site
    int m_id = 0;
};
