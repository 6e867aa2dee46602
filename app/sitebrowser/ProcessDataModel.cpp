/*
 * Exposes the processed sites as a Qt item model over a tree of ProcessDataNode rows under an
 * invisible root, with sites at the top level and workbenches beneath them. insertSites appends
 * site rows and builds their workbench children. For MT, CSAMT and TDEM sites it also connects the
 * site's workbench-list signals to addWorkbench and removeWorkbench, which keep the child rows in
 * step. Model indexes carry the node pointer, so nodeOf turns any index back into its node. Rows
 * are found by key: a site by its id, a workbench by its id as decimal text.
 */
#include "sitebrowser/ProcessDataModel.h"

#include "sitebrowser/CSAMTProcessSiteNode.h"
#include "sitebrowser/JEXProcessSiteNode.h"
#include "sitebrowser/MTProcessSiteNode.h"
#include "sitebrowser/MTWorkbenchNode.h"
#include "sitebrowser/StackedProcessSite.h"
#include "sitebrowser/StackedWorkbenchModel.h"
#include "sitebrowser/StackedWorkbenchNode.h"
#include "sitebrowser/TDEMProcessSiteNode.h"
#include "recordings/WarningInfo.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"

ProcessDataModel::ProcessDataModel(QObject* parent) : QAbstractItemModel(parent), m_root(new ProcessDataNode) {
    // Registered so these types can travel by name through queued signals and QVariant.
    qRegisterMetaType<SiteFingerprint>("SiteFingerprint");
    qRegisterMetaType<QList<SiteFingerprint>>("QList<SiteFingerprint>");
    qRegisterMetaType<WarningInfo>("WarningInfo");
}

ProcessDataModel::~ProcessDataModel() {
    // Disconnects first, so no workbench signal reaches addWorkbench or removeWorkbench while the
    // tree under m_root is being deleted.
    for (const auto& list : qAsConst(m_connections))
        for (const QMetaObject::Connection& c : list)
            disconnect(c);
    delete m_root;
}

// Maps a site kind to the node type of its rows; any other kind gives -1, which matches no row.
int ProcessDataModel::nodeTypeOfKind(PSiteType kind) {
    switch (kind) {
    case PSITE_MT:
        return MTSiteNodeType;
    case PSITE_CSAMT:
        return CSAMTSiteNodeType;
    case PSITE_TDEM:
        return TDEMSiteNodeType;
    case PSITE_JEX:
        return JEXSiteNodeType;
    default:
        return -1;
    }
}

void ProcessDataModel::insertSites(const QList<QSharedPointer<MTProcessSite>>& sites) {
    if (sites.isEmpty())
        return;
    const int n = m_root->childCount();
    // New sites go after the existing rows; e.g. with 3 rows and 2 sites the inserted range is
    // rows 3 to 4.
    beginInsertRows(QModelIndex(), n, n + sites.size() - 1);
    for (const QSharedPointer<MTProcessSite>& site : sites) {
        auto* node = new MTProcessSiteNode(m_root, site);
        // The children are built before the node joins the tree, so they are part of the rows this
        // insertion announces.
        node->populate();
        m_root->addChild(node);
        connectWorkbenchSignals(node);
    }
    endInsertRows();
}

void ProcessDataModel::insertSites(const QList<QSharedPointer<StackedProcessSite>>& sites) {
    // Null sites and unsupported kinds are dropped first, so the row range announced below matches
    // the nodes actually appended.
    QList<QSharedPointer<StackedProcessSite>> known;
    for (const auto& site : sites) {
        const PSiteType kind = site ? site->getSiteType() : PSITE_PNT;
        if (kind == PSITE_CSAMT || kind == PSITE_TDEM || kind == PSITE_JEX)
            known.append(site);
        else
            qWarning() << "Unsupported type of site passed to ProcessDataModel::insertSites";
    }
    if (known.isEmpty())
        return;
    const int n = m_root->childCount();
    beginInsertRows(QModelIndex(), n, n + known.size() - 1);
    for (const auto& site : known) {
        StackedSiteNode* node = nullptr;
        if (site->getSiteType() == PSITE_CSAMT)
            node = new CSAMTProcessSiteNode(m_root, site);
        else if (site->getSiteType() == PSITE_TDEM)
            node = new TDEMProcessSiteNode(m_root, site);
        else
            node = new JEXProcessSiteNode(m_root, site);
        node->populate();
        m_root->addChild(node);
        connectWorkbenchSignals(node);
    }
    endInsertRows();
}

void ProcessDataModel::connectWorkbenchSignals(ProcessDataNode* node) {
    const QSharedPointer<ProcessSite> site = node->getSite();
    // The lambdas hold only a weak pointer, so they do not keep the site alive, and a signal that
    // arrives after the site is gone is ignored.
    const QWeakPointer<ProcessSite> weak = site;
    const auto add = [this, weak](int id) {
        if (const auto s = weak.toStrongRef())
            addWorkbench({s->getUuid(), quint32(id)});
    };
    const auto remove = [this, weak](int id) {
        if (const auto s = weak.toStrongRef())
            removeWorkbench({s->getUuid(), quint32(id)});
    };
    // The map entry is created for every node, so JEX rows and rows with no workbench source end
    // up with an empty list.
    QList<QMetaObject::Connection>& list = m_connections[node];
    if (node->type() == MTSiteNodeType) {
        CPProxyModel* view = static_cast<MTProcessSiteNode*>(node)->mtSite()->getWorkbenchView();
        if (!view)
            return;
        list << connect(view, &CPProxyModel::wbRowAdded, this, add);
        list << connect(view, &CPProxyModel::wbRowRemoved, this, remove);
    } else if (node->type() == CSAMTSiteNodeType || node->type() == TDEMSiteNodeType) {
        StackedWorkbenchModel* model = static_cast<StackedSiteNode*>(node)->workbenchModel();
        if (!model)
            return;
        list << connect(model, &StackedWorkbenchModel::addingWB, this, add);
        list << connect(model, &StackedWorkbenchModel::removingWB, this, remove);
    }
}

ProcessDataNode* ProcessDataModel::siteNode(const QString& siteId) const {
    return m_root->childByID(siteId);
}

void ProcessDataModel::addWorkbench(SiteFingerprint fingerprint) {
    // Picks the node class from the site row's type. JEX sites and ids with no site row leave the
    // tree unchanged.
    ProcessDataNode* site = siteNode(fingerprint.siteId);
    if (!site)
        return;
    ProcessDataNode* node = nullptr;
    switch (site->type()) {
    case TDEMSiteNodeType:
        node = new StackedWorkbenchNode(site, TDEMWorkbenchNodeType, fingerprint.workbenchId);
        break;
    case CSAMTSiteNodeType:
        node = new StackedWorkbenchNode(site, CSAMTWorkbenchNodeType, fingerprint.workbenchId);
        break;
    case MTSiteNodeType:
        node = new MTWorkbenchNode(site, static_cast<MTProcessSiteNode*>(site)->mtSite()->getWorkbenchView(),
                                   int(fingerprint.workbenchId));
        break;
    default:
        qWarning() << "Unsupported type of node passed in ProcessDataModel::addWorkbench";
        return;
    }
    const int c = site->childCount();
    // The parent index is built directly from the site node, and the new row goes at the end.
    beginInsertRows(createIndex(site->row(), 0, site), c, c);
    site->addChild(node);
    endInsertRows();
}

void ProcessDataModel::removeWorkbench(SiteFingerprint fingerprint) {
    ProcessDataNode* site = siteNode(fingerprint.siteId);
    // Workbench keys are the id as decimal text, e.g. id 7 is looked up as "7".
    ProcessDataNode* child = site ? site->childByID(QString::number(fingerprint.workbenchId)) : nullptr;
    if (!child)
        return;
    const int r = child->row();
    beginRemoveRows(createIndex(site->row(), 0, site), r, r);
    // removeChildren also rebuilds the site's key map, because the rows after r move up by one.
    site->removeChildren(r, 1);
    endRemoveRows();
}

QModelIndex ProcessDataModel::indexOfSite(const QString& siteId) const {
    ProcessDataNode* site = siteNode(siteId);
    return site ? createIndex(site->row(), 0, site) : QModelIndex();
}

QModelIndex ProcessDataModel::indexOfWorkbench(const SiteFingerprint& fingerprint) const {
    ProcessDataNode* site = siteNode(fingerprint.siteId);
    ProcessDataNode* child = site ? site->childByID(QString::number(fingerprint.workbenchId)) : nullptr;
    return child ? createIndex(child->row(), 0, child) : QModelIndex();
}

QList<ProcessSiteSource::Site> ProcessDataModel::getSites(PSiteType kind) const {
    // Collects the name and id of each site row of the given kind, in row order; rows whose node
    // yields no site are skipped.
    QList<Site> list;
    if (kind == PSITE_PNT) {
        qWarning() << "PNT site not supported by ProcessDataModel:getSites";
        return list;
    }
    const int type = nodeTypeOfKind(kind);
    for (int i = 0; i < m_root->childCount(); ++i) {
        ProcessDataNode* node = m_root->child(i);
        if (node->type() != type)
            continue;
        if (const QSharedPointer<ProcessSite> site = node->getSite())
            list.append({site->getName(), site->getUuid()});
    }
    return list;
}

QStringList ProcessDataModel::siteIds() const {
    QStringList ids;
    for (int i = 0; i < m_root->childCount(); ++i)
        ids << m_root->child(i)->data(0, Qt::UserRole).toString();
    return ids;
}

ProcessDataNode* ProcessDataModel::nodeOf(const QModelIndex& index) const {
    // An invalid index stands for the root, so the top-level site rows are the root's children.
    return index.isValid() ? static_cast<ProcessDataNode*>(index.internalPointer()) : m_root;
}

QModelIndex ProcessDataModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    ProcessDataNode* child = nodeOf(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ProcessDataModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    ProcessDataNode* parentNode = nodeOf(index)->parentNode();
    // Site rows have the root as parent, and Qt expects that parent as the invalid index.
    if (!parentNode || parentNode == m_root)
        return {};
    return createIndex(parentNode->row(), 0, parentNode);
}

int ProcessDataModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, following Qt's tree model convention.
    if (parent.column() > 0)
        return 0;
    return nodeOf(parent)->childCount();
}

int ProcessDataModel::columnCount(const QModelIndex& parent) const {
    // The parent's node decides how many columns its child rows have.
    return nodeOf(parent)->columnCount();
}

QVariant ProcessDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    return nodeOf(index)->data(index.column(), role);
}

bool ProcessDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the open flag can be set.
    if (role != SiteOpenRole || !index.isValid())
        return false;
    ProcessDataNode* node = nodeOf(index);
    // A workbench's open state is its site's, so setting it on an MT workbench row sets the parent
    // site's flag instead.
    if (node->type() == MTWorkbenchNodeType && node->parentNode())
        node = node->parentNode();
    node->setOpen(value.toBool());
    emit dataChanged(index, index, {});
    return true;
}

QVariant ProcessDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Sections 0 to 16 have titles. A title with a slash covers both the site and the workbench
    // meaning of its column, and any other section gets a fixed placeholder.
    switch (section) {
    case 0:
        return tr("Site / Workbench Name");
    case 1:
        return tr("Reference / Status");
    case 2:
        return tr("Filter / Geophysical Param");
    case 3:
        return tr("Sensor");
    case 4:
        return tr("Has Remote");
    case 5:
        return tr("Tipper");
    case 6:
        return tr("E Channel / Status");
    case 7:
        return tr("H Channel");
    case 8:
        return tr("Station Offset [m]");
    case 9:
        return tr("Dipole Length [m]");
    case 10:
        return tr("H Channel");
    case 11:
        return tr("JEX Recording");
    case 12:
        return tr("Tx Frequency");
    case 13:
        return tr("Start Date (GPS)");
    case 14:
        return tr("End Date (GPS)");
    case 15:
        return tr("Duration");
    case 16:
        return tr("Date Processed (UTC)");
    default:
        return tr("Placeholder header");
    }
}

bool ProcessDataModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Rejects empty, negative or overlong ranges; e.g. row 2 with count 3 needs at least 5 rows
    // and removes rows 2 to 4.
    if (row < 0 || count < 1 || row + count > rowCount(parent))
        return false;
    ProcessDataNode* node = nodeOf(parent);
    beginRemoveRows(parent, row, row + count - 1);
    // Each removed row's connections are taken out of the map and broken before its node is
    // deleted, since the map is keyed by the node's address.
    for (int r = row; r < row + count; ++r) {
        const ProcessDataNode* gone = node->child(r);
        for (const QMetaObject::Connection& c : m_connections.take(gone))
            disconnect(c);
    }
    // For MT site rows this also calls deleteAllFiles on the site.
    node->removeChildren(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags ProcessDataModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Items get only the base flags, so no cell is editable through the view.
    return QAbstractItemModel::flags(index);
}
