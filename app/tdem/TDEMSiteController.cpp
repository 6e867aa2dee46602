/*
 * Builds TDEM process sites from the recording library and keeps them in step with it. Each
 * switched-on magnetic channel of a TDEM recording becomes one site, with the first channel of its
 * linked JEX recording as a second component when a link exists. Site lookups go through
 * m_siteProxy, whose filter each caller sets just before reading it. The slots listen to the
 * recording model: removals drop or rebuild sites, and changed stop times let sites follow a grown
 * recording.
 */
#include "tdem/TDEMSiteController.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/SiteControllerProxyModel.h"
#include "sites/ProcmetaHandler.h"
#include "tdem/TDEMProcessSite.h"
#include "vtlib/base/ChannelType.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGeoCoordinate>
#include <QTimeZone>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Pi over 180. Channel azimuths are read in degrees and stored in radians.
constexpr double kDegreesToRadians = 0.017453292519943295;

// The TxLink cell may hold a QPersistentModelIndex or a plain QModelIndex. Any other content
// yields an invalid index, which callers treat as no link.
QModelIndex linkedJex(const QModelIndex& recording) {
    const QVariant link = recording.sibling(recording.row(), RC::TxLink).data(Qt::DisplayRole);
    if (link.canConvert<QPersistentModelIndex>())
        return QModelIndex(link.value<QPersistentModelIndex>());
    return link.value<QModelIndex>();
}
} // namespace

// The proxy only passes TDEM and JEX site and workbench nodes, so a filter by recording id counts
// nothing else.
TDEMSiteController::TDEMSiteController(RecordingModel* recordings, ProcessDataModel* sites, QObject* parent)
    : QObject(parent), m_recordings(recordings), m_sites(sites),
      m_siteProxy(new SiteControllerProxyModel(sites, this)) {
    m_siteProxy->setDataNodeFilter({TDEMSiteNodeType, TDEMWorkbenchNodeType, JEXSiteNodeType, JEXWorkbenchNodeType});
    // Connected to rowsAboutToBeRemoved rather than rowsRemoved, because removeSites reads each
    // row's type and id and so needs the rows still present.
    connect(recordings, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TDEMSiteController::removeSites);
    connect(recordings, &QAbstractItemModel::dataChanged, this, &TDEMSiteController::followRecordings);
}

TDEMSiteController::~TDEMSiteController() = default;

// An empty list inserts nothing. All new sites go to the model in one insertSites call.
void TDEMSiteController::generateSites(QList<QModelIndex> recordings) {
    QList<QSharedPointer<StackedProcessSite>> added;
    for (const QModelIndex& recording : recordings) {
        const QString id = recording.sibling(recording.row(), RC::UniqueID).data(Qt::DisplayRole).toString();
        // A recording that any existing site already references is skipped, so calling this twice
        // for the same recording adds no second set of sites.
        m_siteProxy->setFilter(id, SiteControllerProxyModel::ByAnyRecording);
        if (m_siteProxy->rowCount() != 0)
            continue;
        for (const QSharedPointer<TDEMProcessSite>& site : generateSites(recording))
            added.append(site);
    }
    if (!added.isEmpty())
        m_sites->insertSites(added);
}

// Recordings with no qualifying channel give an empty list. Each site path is the recording
// folder, the channel's file index and a trailing separator, for example "/data/r1" and index 3
// give "/data/r1/3/" where the separator is '/'.
QList<QSharedPointer<TDEMProcessSite>> TDEMSiteController::generateSites(const QModelIndex& recording) {
    QList<QSharedPointer<TDEMProcessSite>> sites;
    const QModelIndex rec = recording.sibling(recording.row(), 0);
    const QString folder = rec.sibling(rec.row(), RC::FilePath).data(Qt::DisplayRole).toString();
    const QModelIndex jex = linkedJex(rec);
    // Linked only when the index belongs to a model and has a non-negative row and column.
    const bool linked = jex.model() && jex.row() >= 0 && jex.column() >= 0;
    const QModelIndex jexRecording = linked ? jex.sibling(jex.row(), 0) : QModelIndex();
    // Every TDEM channel is paired with row 0 of the JEX recording, whatever its own row.
    const QModelIndex jexChannel = linked ? m_recordings->index(0, CC::ChanTypeCol, jexRecording) : QModelIndex();
    const int channels = m_recordings->rowCount(rec);
    for (int i = 0; i < channels; ++i) {
        const QModelIndex channel = m_recordings->index(i, CC::ChanTypeCol, rec);
        const QString sitePath = folder + QDir::separator() +
                                 channel.sibling(i, CC::ChanFileIndex).data(Qt::DisplayRole).toString() +
                                 QDir::separator();
        // Channels that are switched off or are not magnetic produce no site.
        if (!channel.sibling(i, CC::ChanOn).data(Qt::DisplayRole).toBool() ||
            channel.sibling(i, CC::ChanTypeCol).data(Qt::UserRole).toInt() != CHANNEL_TYPE_MAGNETIC)
            continue;
        // The TDEM component must come first: generateProcmetaData takes names, times and time
        // zone from the first component.
        QList<ChanRecComponent> components{{channel, rec, TdemChan}};
        if (linked)
            components.append({jexChannel, jexRecording, JexChan});
        ProcmetaData metadata = generateProcmetaData(components);
        // The location is set after generation, from this channel's dipole position rather than
        // any recording-level value.
        metadata.location = channel.sibling(i, CC::ChanDipolePosition).data(Qt::UserRole).value<QGeoCoordinate>();
        ProcmetaHandler handler;
        handler.loadFromMemory(metadata);
        sites.append(QSharedPointer<TDEMProcessSite>::create(sitePath, handler));
    }
    return sites;
}

// An empty list returns metadata with only loadFailed cleared. With station "S1", id "R7" and tag
// "Hz", the site is named "S1 - Hz" and gets uuid "R7_Hz".
ProcmetaData TDEMSiteController::generateProcmetaData(QList<ChanRecComponent> components) {
    ProcmetaData metadata;
    metadata.loadFailed = false;
    if (components.isEmpty())
        return metadata;
    const QModelIndex rec = components.first().recording;
    const QModelIndex channel = components.first().channel;
    const auto recData = [&](int column, int role = Qt::DisplayRole) {
        return rec.sibling(rec.row(), column).data(role);
    };
    const QString tag = channel.sibling(channel.row(), CC::ChanTag).data(Qt::DisplayRole).toString();
    metadata.programVersion = QCoreApplication::applicationVersion();
    metadata.processedSiteName = recData(RC::StationName).toString() + QStringLiteral(" - ") + tag;
    metadata.uuid = recData(RC::UniqueID).toString() + QStringLiteral("_") + tag;
    metadata.processType = 5;
    metadata.processStart = recData(RC::StartDateTime, Qt::UserRole).toDateTime();
    metadata.processStop = recData(RC::StopDateTime, Qt::UserRole).toDateTime();
    metadata.processDateTime = QDateTime::currentDateTime();
    // This is whole seconds from start to stop; it is negative if stop precedes start.
    metadata.duration = int(metadata.processStart.secsTo(metadata.processStop));
    metadata.version = 3;
    metadata.timeZone = recData(RC::Timezone, Qt::UserRole).value<QTimeZone>();
    metadata.timeZoneName = recData(RC::Timezone).toString();
    // Any zone other than the fixed zero-offset zone counts as local time; a zero-offset zone is
    // labelled GPS.
    metadata.localTime = metadata.timeZone != QTimeZone(0) ? 1 : 0;
    metadata.localTimeText = metadata.localTime ? QStringLiteral("Local Time") : QStringLiteral("GPS");
    // The offset is taken at the stop time, so a daylight-saving change within the recording uses
    // the stop's offset.
    metadata.timeZoneOffset = metadata.processStop.toTimeZone(metadata.timeZone).offsetFromUtc();
    for (const ChanRecComponent& c : components)
        extractRecData(metadata, c);
    return metadata;
}

// Returns leaving metadata unchanged when the recording index is invalid or belongs to another
// model, when its item is not a RecordingDataItem, or when the channel index is invalid. Entries
// are keyed by component, and the recording item by id, so a second component from the same
// recording shares one entry in recordingItems.
void TDEMSiteController::extractRecData(ProcmetaData& metadata, ChanRecComponent component) {
    if (!component.recording.isValid() || component.recording.model() != m_recordings)
        return;
    auto* recording = dynamic_cast<RecordingDataItem*>(m_recordings->getParentItem(component.recording));
    if (!recording || !component.channel.isValid())
        return;
    // The cast result is stored as is, so channelItem can be null if the item is of another type.
    auto* channelItem = dynamic_cast<ChannelDataItem*>(m_recordings->getParentItem(component.channel));
    const QString recId = recording->data(RC::UniqueID, Qt::DisplayRole).toString();
    const QString tag = component.channel.sibling(component.channel.row(), CC::ChanTag).data(Qt::DisplayRole).toString();
    ChannelProcessInfo info;
    info.azimuth =
        component.channel.sibling(component.channel.row(), CC::ChanAzimuth).data(Qt::DisplayRole).toDouble() *
        kDegreesToRadians;
    info.recordingId = recId;
    info.channelInfo = RecDataItemIO::generateChannelInfos(recording, tag).value(tag);
    info.channelItem = channelItem;
    metadata.recordingIds[component.component] = recId;
    metadata.recordingItems[recId] = recording;
    metadata.channels[component.component] = info;
}

// Acts only on top-level recording rows, and only when the changed column span includes
// StopDateTime. For example, columns 0 to StopDateTime qualify, but a change confined to columns
// after it does not.
void TDEMSiteController::followRecordings(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (topLeft.parent().isValid() || topLeft.column() > RC::StopDateTime || bottomRight.column() < RC::StopDateTime)
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex row = m_recordings->index(r, 0);
        if (row.sibling(r, RC::RecordingTypeCol).data(Qt::UserRole).toInt() != REC_TYPE_TDEM)
            continue;
        const QString id = row.sibling(r, RC::UniqueID).data(Qt::DisplayRole).toString();
        QList<QString> grown;
        // A site counts as grown only when followGrownRecording returns true. sitesGrown is
        // emitted once per recording with all such channel tags, and never with an empty list.
        for (const QSharedPointer<TDEMProcessSite>& site : m_sites->getSites<TDEMProcessSite>(PSITE_TDEM))
            if (site->getRecData(TdemChan, RC::UniqueID, Qt::DisplayRole).toString() == id &&
                site->followGrownRecording())
                grown << site->getChanData(TdemChan, CC::ChanTag, Qt::DisplayRole).toString();
        if (!grown.isEmpty())
            emit sitesGrown(id, grown);
    }
}

// Only top-level JEX and TDEM recordings matter. For a TDEM recording, every site that references
// it is removed. For a JEX recording, each TDEM site linked to it is removed, its TDEM recording
// is unlinked, and it is rebuilt without the JEX component.
void TDEMSiteController::removeSites(const QModelIndex& parent, int start, int last) {
    if (parent.isValid() || last < start)
        return;
    for (int r = start; r <= last; ++r) {
        const QModelIndex row = m_recordings->index(r, 0);
        const int type = row.sibling(r, RC::RecordingTypeCol).data(Qt::UserRole).toInt();
        if (type != REC_TYPE_JEX && type != REC_TYPE_TDEM)
            continue;
        const QString id = row.sibling(r, RC::UniqueID).data(Qt::DisplayRole).toString();
        QList<QModelIndex> unlinked;
        if (type == REC_TYPE_TDEM) {
            m_siteProxy->setFilter(id, SiteControllerProxyModel::ByAnyRecording);
            // Removes from the last proxy row down, so the rows still to be removed keep their
            // positions.
            for (int i = m_siteProxy->rowCount() - 1; i >= 0; --i)
                m_siteProxy->removeRows(i, 1);
        } else {
            // i is not advanced after a removal, because the next row then moves into position i.
            for (int i = 0; i < m_sites->rowCount();) {
                const QModelIndex site = m_sites->index(i, JexRecordingColumn);
                if (site.data(NodeTypeRole).toInt() != TDEMSiteNodeType || site.data(Qt::UserRole).toString() != id) {
                    ++i;
                    continue;
                }
                const QString tdemId = m_sites->index(i, TdemChannelColumn).data(Qt::UserRole).toString();
                m_sites->removeRows(i, 1);
                const QModelIndex tdem = m_recordings->recIndex(tdemId, 0);
                if (!tdem.isValid())
                    continue;
                // The link must be cleared before regeneration, otherwise linkedJex would still
                // find the JEX recording being removed.
                m_recordings->setData(tdem.sibling(tdem.row(), RC::TxLink), QVariant(), Qt::EditRole);
                // Several sites of one TDEM recording share it, so it is listed once and rebuilt
                // once.
                if (!unlinked.contains(tdem))
                    unlinked.append(tdem);
            }
        }
        // In the TDEM branch this list is empty, so nothing is generated.
        generateSites(unlinked);
    }
}
