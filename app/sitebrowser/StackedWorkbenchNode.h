#pragma once

#include "sitebrowser/ProcessDataNode.h"

class StackedWorkbenchModel;

// A workbench of a CSAMT or TDEM site (by id, which stays with the workbench when an earlier
// one goes) or of a JEX site (by row); told by the node type.
class StackedWorkbenchNode : public ProcessDataNode {
public:
    StackedWorkbenchNode(ProcessDataNode* parent, int nodeType, quint32 idOrRow);

    int columnCount() const override;
    QVariant data(int column, int role) const override;
    int type() const override;

private:
    StackedWorkbenchModel* model() const;
    QModelIndex item(int column) const;

    int m_type;
    quint32 m_id;
};
