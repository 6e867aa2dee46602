/*
 * Presents a stacked-data site (CSAMT, TDEM or JEX, chosen by the node type) as a tree row whose
 * children are its workbenches. Rows come from the site's workbench model and the columns from the
 * site's recording and channel data. The workbench model is always reached through
 * workbenchModel(), which first loads a JEX site, so every path that needs it gets prepared data.
 * data() checks for a missing site before handing over to display() and raw(), and those two read
 * the site without checking again. The workbench nodes created here read the same model back
 * through their parent node.
 */
#include "sitebrowser/StackedSiteNode.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "procmeta/TechniqueComponents.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "recordings/WarningInfo.h"
#include "sitebrowser/SiteNodeText.h"
#include "sitebrowser/StackedProcessSite.h"
#include "sitebrowser/StackedWorkbenchModel.h"
#include "sitebrowser/StackedWorkbenchNode.h"

#include <vector>

using namespace ChannelDataCols;
using namespace RecordingDataCol;

StackedSiteNode::StackedSiteNode(ProcessDataNode* parent, QSharedPointer<StackedProcessSite> site, int nodeType)
    : ProcessDataNode(parent), m_site(std::move(site)), m_type(nodeType) {}

StackedSiteNode::~StackedSiteNode() = default;

int StackedSiteNode::columnCount() const {
    return 8;
}

int StackedSiteNode::type() const {
    return m_type;
}

QSharedPointer<ProcessSite> StackedSiteNode::getSite() const {
    return m_site;
}

// The component whose workbench model the rows show. Any node type other than CSAMT or TDEM, JEX
// included, falls to JexChan.
ProcessingComponents StackedSiteNode::workbenchComponent() const {
    switch (m_type) {
    case CSAMTSiteNodeType:
        return CsamtE;
    case TDEMSiteNodeType:
        return TdemChan;
    default:
        return JexChan;
    }
}

// Returns null for a site-less node. A JEX site is loaded on every call, and loadSite changes
// nothing after its first use.
StackedWorkbenchModel* StackedSiteNode::workbenchModel() const {
    if (!m_site)
        return nullptr;
    if (m_type == JEXSiteNodeType)
        m_site->loadSite();
    return m_site->getMaskModel(workbenchComponent());
}

// Adds one child per workbench and does nothing when the node has no site or the model is null.
void StackedSiteNode::populate() {
    if (!m_site)
        return;
    // JEX children are addressed by row number. The model is fetched again on each pass, and the
    // loop stops at the first null model or past the last row. A model of three rows gives
    // children 0, 1 and 2.
    if (m_type == JEXSiteNodeType) {
        for (int i = 0;; ++i) {
            StackedWorkbenchModel* model = workbenchModel();
            if (!model || i >= model->rowCount())
                break;
            addChild(new StackedWorkbenchNode(this, JEXWorkbenchNodeType, quint32(i)));
        }
        return;
    }
    StackedWorkbenchModel* model = workbenchModel();
    if (!model)
        return;
    // The workbenches of one channel: those named after its recording and channel tag.
    const ProcessingComponents named = m_type == CSAMTSiteNodeType ? CsamtH : TdemChan;
    // The recording's unique id followed directly by the channel tag, with no separator.
    // filteredWorkbenchIds keeps row 0 and every row whose name contains this text.
    const QString filter = m_site->getRecData(named, UniqueID, Qt::DisplayRole).toString() +
                           m_site->getChanData(named, ChanTag, Qt::DisplayRole).toString();
    const int childType = m_type == CSAMTSiteNodeType ? CSAMTWorkbenchNodeType : TDEMWorkbenchNodeType;
    // These children are addressed by workbench id, not row, so they keep pointing at the same
    // workbench when an earlier one is removed.
    for (quint32 id : model->filteredWorkbenchIds(filter))
        addChild(new StackedWorkbenchNode(this, childType, id));
}

// A JEX site yields one fingerprint, its uuid with 0. The other kinds hand their uuid to
// childFingerprints.
QList<SiteFingerprint> StackedSiteNode::getFingerprintList() const {
    if (m_type == JEXSiteNodeType)
        return {{m_site->getUuid(), 0}};
    return childFingerprints(m_site->getUuid());
}

// Without a site every role goes to the base node, and display() and raw() are never reached.
QVariant StackedSiteNode::data(int column, int role) const {
    if (!m_site)
        return ProcessDataNode::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
        return display(column);
    case Qt::UserRole:
        return raw(column);
    case Qt::FontRole:
        return SiteNodeText::rowFont(true);
    // The id of the model's current workbench, or an empty value when there is no model.
    case ActiveWorkbenchRole: {
        StackedWorkbenchModel* model = workbenchModel();
        return model ? QVariant(model->getCurrentWBID()) : QVariant();
    }
    // A JEX row leaves warnings to the base node; the others take the site's warning info for -1.
    case WarningsRole:
        if (m_type == JEXSiteNodeType)
            break;
        return QVariant::fromValue(m_site->getSiteWarningInfo(-1));
    // A JEX row is never editable. The others are editable only when a model exists and says so.
    case EditableRole: {
        if (m_type == JEXSiteNodeType)
            return false;
        StackedWorkbenchModel* model = workbenchModel();
        return model && model->isEditable();
    }
    default:
        break;
    }
    return ProcessDataNode::data(column, role);
}

// Formats as "instrument - tag". For example, instrument 42 with channel tag Ex gives "42 - Ex".
QString StackedSiteNode::instrumentAndTag(ProcessingComponents c) const {
    return QStringLiteral("%1 - %2")
        .arg(m_site->getRecData(c, InstrumentID, Qt::DisplayRole).toString(),
             m_site->getChanData(c, ChanTag, Qt::DisplayRole).toString());
}

// Display text by column; columns a kind does not fill return an empty QVariant.
QVariant StackedSiteNode::display(int column) const {
    // Both site columns show the site's pointer as "0x" followed by 16 zero-padded hex digits.
    if (column == ConcreteSiteColumn || column == SiteColumn)
        return SiteNodeText::addressText(m_site.data());
    // A JEX row shows only its name and the two pointer columns.
    if (m_type == JEXSiteNodeType)
        return column == NameColumn ? QVariant(m_site->getName()) : QVariant();
    if (column == StartColumn || column == StopColumn || column == DurationColumn)
        return SiteNodeText::timeCell(m_site->getStartTime(Qt::UTC), m_site->getStopTime(Qt::UTC), column,
                                      Qt::DisplayRole);
    // The station (the CSAMT E dipole name or the TDEM station name) followed by the current
    // workbench's name in brackets. Station A1 and workbench W give "A1 - (W)". When no workbench
    // is current, row 0's name is used, and without a model the brackets are empty.
    if (column == NameColumn) {
        StackedWorkbenchModel* model = workbenchModel();
        const QString station = m_type == CSAMTSiteNodeType
                                    ? m_site->getChanData(CsamtE, ChanDipoleName, Qt::DisplayRole).toString()
                                    : m_site->getRecData(TdemChan, StationName, Qt::DisplayRole).toString();
        const QString wb = model ? model->getCurrentWBIndex(0).data(Qt::DisplayRole).toString() : QString();
        return station + " - (" + wb + ")";
    }
    if (m_type == CSAMTSiteNodeType) {
        switch (column) {
        case EChannelColumn:
            return instrumentAndTag(CsamtE);
        case HChannelColumn:
            return instrumentAndTag(CsamtH);
        case StationOffsetColumn:
            // Offset and dipole length are shown with two decimals, so 12.345 becomes "12.35".
            return QString::number(m_site->getChanData(CsamtE, ChanDipoleCentre, Qt::DisplayRole).toDouble(), 'f', 2);
        case DipoleLengthColumn:
            return QString::number(m_site->getChanData(CsamtE, ChanDipoleLength, Qt::DisplayRole).toDouble(), 'f', 2);
        default:
            return {};
        }
    }
    switch (column) {
    case TdemChannelColumn:
        return instrumentAndTag(TdemChan);
    case JexRecordingColumn:
        // The JEX column is filled only when the site's processing metadata lists a JEX channel.
        if (m_site->procmetaHandler().getData().channels.contains(JexChan))
            return instrumentAndTag(JexChan);
        return {};
    case TxFrequencyColumn: {
        // Only the first schedule record's frequency is shown, with up to six significant digits.
        // A frequency of 4 gives "4 Hz" and 0.125 gives "0.125 Hz"; an empty schedule leaves the
        // cell empty.
        const auto schedule = m_site->getRecData(TdemChan, TxScheduleRecords, Qt::DisplayRole)
                                  .value<std::vector<txScheduleRecord_t>>();
        if (schedule.empty())
            return {};
        return QString::number(double(schedule.front().frequency), 'g', 6) + " Hz";
    }
    default:
        return {};
    }
}

// User-role values: ids and pointers that other code reads back, with time columns in seconds.
QVariant StackedSiteNode::raw(int column) const {
    switch (column) {
    // The name column yields the uuid for every kind, JEX included, before the JEX early return
    // below.
    case NameColumn:
        return m_site->getUuid();
    case ConcreteSiteColumn:
        // ConcreteSiteColumn carries the shared pointer as its own type, while SiteColumn carries
        // it cast to the ProcessSite base.
        return QVariant::fromValue(m_site);
    case SiteColumn:
        return QVariant::fromValue(m_site.staticCast<ProcessSite>());
    default:
        break;
    }
    if (m_type == JEXSiteNodeType)
        return {};
    if (column == StartColumn || column == StopColumn || column == DurationColumn)
        return SiteNodeText::timeCell(m_site->getStartTime(Qt::UTC), m_site->getStopTime(Qt::UTC), column,
                                      Qt::UserRole);
    // Channel columns carry the recording's unique id instead of the instrument and tag text.
    const auto recordingId = [this](ProcessingComponents c) {
        return m_site->getRecData(c, UniqueID, Qt::DisplayRole);
    };
    if (m_type == CSAMTSiteNodeType) {
        if (column == EChannelColumn)
            return recordingId(CsamtE);
        if (column == HChannelColumn)
            return recordingId(CsamtH);
        return {};
    }
    switch (column) {
    case TdemChannelColumn:
        return recordingId(TdemChan);
    case JexRecordingColumn:
        if (m_site->procmetaHandler().getData().channels.contains(JexChan))
            return recordingId(JexChan);
        return {};
    // The frequency column has no raw number here; it reuses the display text, for example "4 Hz".
    case TxFrequencyColumn:
        return display(column);
    default:
        return {};
    }
}
