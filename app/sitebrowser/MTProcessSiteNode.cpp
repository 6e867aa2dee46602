/*
 * Presents one processed MT site as a tree row and builds its workbench child rows. populate fills
 * the children once from the site's workbench view; later additions and removals reach the tree
 * through the model. data sends display text to display and sortable or object values to raw. Both
 * read the site's processing metadata at the time of the call, so nothing is cached in the node.
 */
#include "sitebrowser/MTProcessSiteNode.h"

#include "recordings/WarningInfo.h"
#include "sitebrowser/MTWorkbenchNode.h"
#include "sitebrowser/SiteNodeText.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "vtlib/base/SensorType.h"

#include <QObject>

#include <cstring>

namespace {
QString sensorModelName(int type) {
    // A sensor type outside the table falls back to the first row. strnlen caps the read at the
    // field's size, so a name that fills the whole field without a terminator still yields at most
    // that many characters.
    if (type < 0 || type >= int(SENSOR_TYPE_COUNT))
        type = 0;
    const SensorInfo_S& row = sensorArray[type];
    return QString::fromLatin1(row.commercialName, int(strnlen(row.commercialName, sizeof row.commercialName)));
}
} // namespace

MTProcessSiteNode::MTProcessSiteNode(ProcessDataNode* parent, QSharedPointer<MTProcessSite> site)
    : ProcessDataNode(parent), m_site(std::move(site)) {}

MTProcessSiteNode::~MTProcessSiteNode() = default;

// The number of columns given to the view for this node's child rows.
int MTProcessSiteNode::columnCount() const {
    return 10;
}

int MTProcessSiteNode::type() const {
    return MTSiteNodeType;
}

QSharedPointer<ProcessSite> MTProcessSiteNode::getSite() const {
    return m_site;
}

// Adds one workbench child per row of the site's workbench view, in view order, each keyed by the
// id in WorkbenchIdRole. Without a site or a view the row gets no children.
void MTProcessSiteNode::populate() {
    CPProxyModel* view = m_site ? m_site->getWorkbenchView() : nullptr;
    if (!view)
        return;
    for (int i = 0; i < view->rowCount(); ++i)
        addChild(new MTWorkbenchNode(this, view, view->data(view->index(i, 0), WorkbenchIdRole).toInt()));
}

QList<SiteFingerprint> MTProcessSiteNode::getFingerprintList() const {
    return childFingerprints(m_site->getUuid());
}

QVariant MTProcessSiteNode::data(int column, int role) const {
    // Without a site, only the base roles are answered.
    if (!m_site)
        return ProcessDataNode::data(column, role);
    CPProxyModel* view = m_site->getWorkbenchView();
    // The view's selected index backs ActiveWorkbenchRole and EditableRole; when nothing is
    // selected they give an empty value and false.
    const QModelIndex selected = view ? view->getSelectedIndex() : QModelIndex();
    switch (role) {
    case Qt::DisplayRole:
        return display(column);
    case Qt::UserRole:
        return raw(column);
    case Qt::FontRole:
        return SiteNodeText::rowFont(true);
    case ActiveWorkbenchRole:
        return selected.isValid() ? view->data(selected, WorkbenchIdRole) : QVariant();
    case WarningsRole:
        // -1 asks for the site's own warnings, where a workbench row passes its own id.
        return QVariant::fromValue(m_site->getSiteWarningInfo(-1));
    case EditableRole:
        return selected.isValid() && view->data(selected, EditingTypeRole).toInt() != 0;
    default:
        return ProcessDataNode::data(column, role);
    }
}

QVariant MTProcessSiteNode::display(int column) const {
    const ProcmetaData& meta = m_site->procmetaHandler().getData();
    switch (column) {
    case NameColumn: {
        CPProxyModel* view = m_site->getWorkbenchView();
        // The selected workbench's name is appended, e.g. site "A" with workbench "B" shows "A -
        // (B)"; with no view it shows "A - ()".
        const QString wb = view ? view->data(view->getSelectedIndex(), WorkbenchNameRole).toString() : QString();
        return m_site->getName() + " - (" + wb + ")";
    }
    case ReferenceColumn:
        switch (int(meta.referenceType)) {
        case REFERENCE_MAGNETIC:
            return QObject::tr("Magnetic");
        case REFERENCE_ELECTRIC:
            return QObject::tr("Electric");
        default:
            return QStringLiteral("--");
        }
    case FilterColumn:
        return meta.combFilterText;
    case SensorColumn:
        // The sensor model shown is the one on the Hx channel.
        return sensorModelName(m_site->getChannelInfo(Hx).channelInfo.sensorTypeIndex);
    case RemoteColumn:
        return meta.hasRemote ? QObject::tr("Yes") : QObject::tr("No");
    case TipperColumn:
        return m_site->hasTipper() ? QObject::tr("Yes") : QObject::tr("No");
    case StartColumn:
    case StopColumn:
    case DurationColumn:
        // Start, stop and duration share one helper, which picks the part to show from the column.
        return SiteNodeText::timeCell(m_site->getStartTime(Qt::UTC), m_site->getStopTime(Qt::UTC), column,
                                      Qt::DisplayRole);
    case ProcessedColumn:
        // The processing time is shown only when the metadata holds a valid one.
        return meta.processDateTime.isValid() ? SiteNodeText::minuteText(m_site->getProcessTime(Qt::UTC))
                                              : QObject::tr("Not available");
    case ConcreteSiteColumn:
    case SiteColumn:
        return SiteNodeText::addressText(m_site.data());
    default:
        return {};
    }
}

// Gives the Qt::UserRole values: the id, enum numbers, flags and the site objects, instead of
// translated text.
QVariant MTProcessSiteNode::raw(int column) const {
    const ProcmetaData& meta = m_site->procmetaHandler().getData();
    switch (column) {
    case NameColumn:
        return m_site->getUuid();
    case ReferenceColumn:
        return int(meta.referenceType);
    case RemoteColumn:
        return meta.hasRemote;
    case TipperColumn:
        return m_site->hasTipper();
    case StartColumn:
    case StopColumn:
    case DurationColumn:
        return SiteNodeText::timeCell(m_site->getStartTime(Qt::UTC), m_site->getStopTime(Qt::UTC), column,
                                      Qt::UserRole);
    case ProcessedColumn:
        // Seconds since the epoch once processed; an unprocessed site yields 0u.
        return meta.processDateTime.isValid() ? uint(m_site->getProcessTime(Qt::UTC).toSecsSinceEpoch()) : 0u;
    case ConcreteSiteColumn:
        // ConcreteSiteColumn carries the MT site type and SiteColumn the same site upcast to
        // ProcessSite, so a reader can take either pointer type from its column.
        return QVariant::fromValue(m_site);
    case SiteColumn:
        return QVariant::fromValue(m_site.staticCast<ProcessSite>());
    default:
        return {};
    }
}
