/*
 * Presents one workbench of an MT site as a three-column row of name, status and output mode, all
 * read from the site's workbench view by id on every call.
 */
#include "sitebrowser/MTWorkbenchNode.h"

#include "common/ItemStatus.h"
#include "common/VeltropUtil.h"
#include "recordings/WarningInfo.h"
#include "sitebrowser/SiteNodeText.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"
#include "sites/ProcessSite.h"

#include <QObject>

MTWorkbenchNode::MTWorkbenchNode(ProcessDataNode* parent, CPProxyModel* view, int workbenchId)
    : ProcessDataNode(parent), m_view(view), m_id(workbenchId) {}

int MTWorkbenchNode::columnCount() const {
    return 3;
}

int MTWorkbenchNode::type() const {
    return MTWorkbenchNodeType;
}

QVariant MTWorkbenchNode::viewData(int role) const {
    // Looks the workbench up by id each time, so the row keeps pointing at the same workbench
    // after the view's rows move. With no view every role is empty.
    return m_view ? m_view->data(m_view->indexByID(unsigned(m_id)), role) : QVariant();
}

QVariant MTWorkbenchNode::data(int column, int role) const {
    // Deferred so the status is read only for the cells that use it.
    const auto status = [this] { return ItemStatus(viewData(StatusRole).toInt()); };
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return viewData(WorkbenchNameRole);
        if (column == 1)
            return VeltropUtil::statusData(Qt::DisplayRole, status());
        if (column == 2)
            return getParamText(viewData(OutputModeRole).toInt());
        break;
    case Qt::BackgroundRole:
        if (column == 1)
            return VeltropUtil::statusData(Qt::BackgroundRole, status());
        break;
    case Qt::UserRole:
        if (column == 0)
            return viewData(WorkbenchIdRole);
        if (column == 1)
            return viewData(StatusRole);
        if (column == 2)
            return viewData(OutputModeRole);
        break;
    case Qt::FontRole:
        return SiteNodeText::rowFont(false);
    case SiteOpenRole:
        // Reports the parent site's open flag, because a workbench has none of its own.
        return siteOpen();
    case WarningsRole: {
        // Asks the parent site for the warnings of this workbench id.
        const QSharedPointer<ProcessSite> site = parentNode() ? parentNode()->getSite() : nullptr;
        return site ? QVariant::fromValue(site->getSiteWarningInfo(m_id)) : QVariant();
    }
    case EditableRole:
        return viewData(EditingTypeRole).toInt() != 0;
    default:
        break;
    }
    // Decoration and tooltip come from the base class, which reads WarningsRole back through this
    // method.
    return ProcessDataNode::data(column, role);
}

QString MTWorkbenchNode::getParamText(int outputMode) const {
    // Workbench 0 names the parameters of the whole site. It reads the parent's column 5 UserRole,
    // headed Tipper, and adds Tipper to the text when that value is true.
    if (m_id == 0) {
        const bool tipper = parentNode() && parentNode()->data(5, Qt::UserRole).toBool();
        return tipper ? QObject::tr("Resistivity/Impedance/Tipper") : QObject::tr("Resistivity/Impedance");
    }
    switch (outputMode) {
    case 2:
        return QObject::tr("Tipper");
    case 1:
        return QObject::tr("Impedance");
    case 0:
        return QObject::tr("Resistivity");
    default:
        return QStringLiteral("---");
    }
}
