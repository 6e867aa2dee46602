/*
 * Shows one workbench of a stacked-data site as a two-column child row. It holds only a node type
 * and an id or row, and fetches the workbench model again through its parent StackedSiteNode on
 * each call. CSAMT and TDEM rows look up their item by workbench id, while JEX rows look it up by
 * row number. Cell values are read from the model's column 0 and column 1 indexes.
 */
#include "sitebrowser/StackedWorkbenchNode.h"

#include "recordings/WarningInfo.h"
#include "sitebrowser/SiteNodeText.h"
#include "sitebrowser/StackedSiteNode.h"
#include "sitebrowser/StackedWorkbenchModel.h"
#include "sites/ProcessSite.h"

StackedWorkbenchNode::StackedWorkbenchNode(ProcessDataNode* parent, int nodeType, quint32 idOrRow)
    : ProcessDataNode(parent), m_type(nodeType), m_id(idOrRow) {}

int StackedWorkbenchNode::columnCount() const {
    return 2;
}

int StackedWorkbenchNode::type() const {
    return m_type;
}

// Null when the parent is not a StackedSiteNode, in which case item() returns an invalid index and
// the cells come out empty.
StackedWorkbenchModel* StackedWorkbenchNode::model() const {
    const auto* site = dynamic_cast<const StackedSiteNode*>(parentNode());
    return site ? site->workbenchModel() : nullptr;
}

QModelIndex StackedWorkbenchNode::item(int column) const {
    StackedWorkbenchModel* m = model();
    if (!m)
        return {};
    // A JEX node's number is a row; for the others it is the id passed to indexByID.
    return m_type == JEXWorkbenchNodeType ? m->index(int(m_id), column) : m->indexByID(m_id, column);
}

QVariant StackedWorkbenchNode::data(int column, int role) const {
    const bool jex = m_type == JEXWorkbenchNodeType;
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0 || column == 1)
            return item(column).data(Qt::DisplayRole);
        break;
    case Qt::BackgroundRole:
        if (column == 1)
            return item(1).data(Qt::BackgroundRole);
        break;
    // Under the user role a JEX row repeats its display texts in place of an id and ItemStatus.
    // Other rows give their id in column 0 and the model's ItemStatus in column 1.
    case Qt::UserRole:
        if (column == 0)
            return jex ? item(0).data(Qt::DisplayRole) : QVariant(m_id);
        if (column == 1)
            return item(1).data(jex ? Qt::DisplayRole : Qt::UserRole);
        break;
    case Qt::FontRole:
        return SiteNodeText::rowFont(false);
    case SiteOpenRole:
        return siteOpen();
    // A JEX row hands warnings to the base node. Other rows show their parent site's warnings for
    // -1, or an empty value when there is no parent or site.
    case WarningsRole:
        if (jex)
            break;
        if (const QSharedPointer<ProcessSite> site = parentNode() ? parentNode()->getSite() : nullptr)
            return QVariant::fromValue(site->getSiteWarningInfo(-1));
        return {};
    // A JEX row hands editability to the base node. Other rows answer through the model, or give
    // an empty value when there is no model.
    case EditableRole:
        if (jex)
            break;
        if (StackedWorkbenchModel* m = model())
            return m->isEditable();
        return {};
    default:
        break;
    }
    return ProcessDataNode::data(column, role);
}
