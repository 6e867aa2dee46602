/*
 * Builds in-memory processing sites from the recording library and keeps them consistent with it
 * and with the calibration files. recsInserted turns each new top-level CSAMT recording into one
 * CSAMTProcessSite per enabled electric channel, paired with an H channel found through
 * getMagSource and getHChanIdx. It turns each JEX recording into at most one JEXProcessSite. In
 * both cases generateProcmetaData and extractRecData fill a ProcmetaHandler before the sites go
 * into the process model. The other slots react to removed or restored recordings, metadata,
 * sensor, grid-origin and calibration changes. All of them share the one selector: each sets its
 * filter first and only then reads or removes the rows it shows.
 */
#include "csamt/CSAMTSiteController.h"

#include "calibration/CalDataItem.h"
#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "core/VtConstants.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/JEXProcessSite.h"
#include "procmeta/TechniqueComponents.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/SiteControllerProxyModel.h"
#include "sites/ProcmetaHandler.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QCoreApplication>
#include <QDir>
#include <QGeoCoordinate>
#include <QMessageBox>
#include <QPair>
#include <QTimeZone>
#include <QtDebug>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Multiplied into each channel's azimuth in extractRecData, so 90 degrees is stored as about
// 1.5708 radians.
constexpr double kDegToRad = 0.017453292519943295;

// A calibration type outside the six receiver and sensor kinds: no site uses it.
constexpr int kCalTypeOfNoSite = 6;

// Reads another column of the same row; an invalid index gives an empty QVariant, whose toInt,
// toBool and toString give 0, false and an empty string, so lookups chain without validity checks.
QVariant cell(const QModelIndex& row, int column, int role = Qt::DisplayRole) {
    return row.isValid() ? row.sibling(row.row(), column).data(role) : QVariant();
}

// Converts a list of one concrete site type into the base-type list the model takes; an empty list
// makes no insertion call at all.
template <typename Site> void insertSites(ProcessDataModel* model, const QList<QSharedPointer<Site>>& sites) {
    if (!sites.isEmpty())
        model->insertSites(QList<QSharedPointer<StackedProcessSite>>(sites.begin(), sites.end()));
}

// The type of the receiver that recorded one channel of a site.
ReceiverTypes receiverOf(const CSAMTProcessSite& site, ProcessingComponents component) {
    // Read from the site's own procmeta data for that component; text that does not parse as a
    // number gives receiver type 0.
    return ReceiverTypes(site.getRecData(component, RecordingDataCol::RxType, Qt::DisplayRole).toUInt());
}

} // namespace

// The selector is limited to CSAMT and JEX site and workbench nodes. Sites follow the recording
// model through the three connections below, and calibration confirmations are only handled when a
// calibration model was given.
CSAMTSiteController::CSAMTSiteController(RecordingModel* recModel, CalibrationModel* calModel,
                                         ProcessDataModel* procModel, QObject* parent)
    : QObject(parent), m_recModel(recModel), m_calModel(calModel), m_procModel(procModel),
      m_selector(new SiteControllerProxyModel(procModel, this)) {
    m_selector->setDataNodeFilter({CSAMTSiteNodeType, CSAMTWorkbenchNodeType, JEXSiteNodeType, JEXWorkbenchNodeType});
    connect(m_recModel, &QAbstractItemModel::rowsInserted, this, &CSAMTSiteController::recsInserted);
    // The about-to-be-removed signal is used so recordingRemoved can still read the ids and types
    // of the rows that are going.
    connect(m_recModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &CSAMTSiteController::recordingRemoved);
    connect(m_recModel, &RecordingModel::recordingRestored, this, &CSAMTSiteController::recordingRestored);
    if (m_calModel)
        connect(m_calModel, &CalibrationModel::confirmCalChange, this, &CSAMTSiteController::confirmCalibrationChange);
}

CSAMTSiteController::~CSAMTSiteController() = default;

// ---- building ----

void CSAMTSiteController::recsInserted(const QModelIndex& parent, int start, int last) {
    // Only top-level rows are recordings; inserted child rows are channels and create no site
    // here.
    if (parent.isValid())
        return;
    QList<QSharedPointer<CSAMTProcessSite>> csamt;
    QList<QSharedPointer<JEXProcessSite>> jex;
    for (int row = start; row <= last; ++row) {
        const QModelIndex rec = m_recModel->index(row, RC::UniqueID);
        // Recordings of any other type produce no site.
        const int type = cell(rec, RC::RecordingTypeCol).toInt();
        if (type == REC_TYPE_CSAMT)
            csamt += generateCSAMTSites(rec);
        else if (type == REC_TYPE_JEX)
            jex += generateJEXSite(rec);
    }
    insertSites(m_procModel, jex);
    insertSites(m_procModel, csamt);
}

void CSAMTSiteController::knowCalibrations() {
    // Right after a project opens the model may not have listed its folder yet; a site built
    // from its empty answer would compute without receiver and sensor calibrations.
    if (m_calModel)
        m_calModel->readFolderNow();
}

// Gives the recording's folder, then PROCESS_SITES_DIR, each followed by the platform separator,
// so the result always ends in a separator.
QString CSAMTSiteController::basePath(const QModelIndex& recIdx) const {
    return cell(recIdx, RC::FilePath).toString() + QDir::separator() + PROCESS_SITES_DIR + QDir::separator();
}

// Has the calibration folder read first, then resolves the H channel once for the whole recording.
// If no H channel is found, no site is built at all. Otherwise each enabled electric channel gets
// its own site, combining E from this recording with H from hRec, which can be a different
// recording.
QList<QSharedPointer<CSAMTProcessSite>> CSAMTSiteController::generateCSAMTSites(const QModelIndex& recIdx) {
    QList<QSharedPointer<CSAMTProcessSite>> sites;
    if (!recIdx.isValid())
        return sites;
    knowCalibrations();
    const QString base = basePath(recIdx);
    const QModelIndex magIdx = getMagSource(recIdx);
    const QModelIndex hChan = getHChanIdx(recIdx, magIdx);
    if (!hChan.isValid())
        return sites;
    const QModelIndex hRec = hChan.parent();
    // Channels are children of column 0 of the recording row, so the index is moved there before
    // rowCount and index are called.
    const QModelIndex rec0 = recIdx.sibling(recIdx.row(), 0);
    for (int row = 0; row < m_recModel->rowCount(rec0); ++row) {
        const QModelIndex eChan = m_recModel->index(row, CC::ChanTypeCol, rec0);
        if (!cell(eChan, CC::ChanOn).toBool() || cell(eChan, CC::ChanTypeCol).toInt() != CHANNEL_TYPE_ELECTRIC)
            continue;
        ProcmetaData data = generateProcmetaData({{eChan, rec0, CsamtE}, {hChan, hRec, CsamtH}});
        // A CSAMT site sits at its electric dipole's position, while a JEX site takes the
        // recording's location.
        data.location = cell(eChan, CC::ChanDipolePosition, Qt::UserRole).value<QGeoCoordinate>();
        ProcmetaHandler handler;
        handler.loadFromMemory(data);
        sites.append(QSharedPointer<CSAMTProcessSite>::create(base, handler));
    }
    return sites;
}

// Builds at most one site, from the recording's default current channel; none when that channel is
// off or absent, since an invalid index reads as false.
QList<QSharedPointer<JEXProcessSite>> CSAMTSiteController::generateJEXSite(const QModelIndex& recIdx) {
    QList<QSharedPointer<JEXProcessSite>> sites;
    if (!recIdx.isValid())
        return sites;
    knowCalibrations();
    const QString base = basePath(recIdx);
    const QModelIndex rec0 = recIdx.sibling(recIdx.row(), 0);
    const QModelIndex current = getChan(rec0, CHANNEL_TYPE_CURRENT);
    if (!cell(current, CC::ChanOn).toBool())
        return sites;
    ProcmetaData data = generateProcmetaData({{current, rec0, JexChan}});
    data.location = cell(rec0, RC::Location, Qt::UserRole).value<QGeoCoordinate>();
    ProcmetaHandler handler;
    handler.loadFromMemory(data);
    sites.append(QSharedPointer<JEXProcessSite>::create(base, handler));
    return sites;
}

// An empty MagSourceRecording id makes the recording its own H source. An id that recIndex does
// not resolve gives an invalid index, for which getHChanIdx finds no H channel.
QModelIndex CSAMTSiteController::getMagSource(const QModelIndex& recIdx) const {
    const QString id = cell(recIdx, RC::MagSourceRecording, Qt::UserRole).toString();
    if (id.isEmpty())
        return recIdx;
    return m_recModel->recIndex(id, 0);
}

// With a tag, the channel must be enabled and its tag must match exactly. Only the source
// recording is searched, and no match gives an invalid index.
QModelIndex CSAMTSiteController::getHChanIdx(const QModelIndex& recIdx, const QModelIndex& magIdx) const {
    const QString tag = cell(recIdx, RC::MagSourceChannel, Qt::UserRole).toString();
    // Without a tag the source recording's own default H channel serves, never one of the
    // electric recording when the source is another (or missing) recording.
    if (tag.isEmpty())
        return magIdx.isValid() ? getChan(magIdx, CHANNEL_TYPE_MAGNETIC) : QModelIndex();
    if (!magIdx.isValid())
        return QModelIndex();
    const QModelIndex source = magIdx.sibling(magIdx.row(), 0);
    for (int row = 0; row < m_recModel->rowCount(source); ++row) {
        // The index sits on the ChanTag column, so chan.data reads the tag itself.
        const QModelIndex chan = m_recModel->index(row, CC::ChanTag, source);
        if (cell(chan, CC::ChanOn).toBool() && chan.data(Qt::DisplayRole).toString() == tag)
            return chan;
    }
    return QModelIndex();
}

// Collects the enabled channels of the type. A single one is returned whatever its tag. Among
// several, the tag ending in the smallest nonzero digit wins: "H2", "H1" and "H0" give "H1". Tags
// ending in 0 or in a non-digit never win, and no winner gives an invalid index.
QModelIndex CSAMTSiteController::getChan(const QModelIndex& recIdx, ChannelType type) const {
    if (!recIdx.isValid())
        return QModelIndex();
    const QModelIndex rec0 = recIdx.sibling(recIdx.row(), 0);
    QList<QModelIndex> candidates;
    for (int row = 0; row < m_recModel->rowCount(rec0); ++row) {
        const QModelIndex chan = m_recModel->index(row, CC::ChanTypeCol, rec0);
        if (cell(chan, CC::ChanOn).toBool() && cell(chan, CC::ChanTypeCol).toInt() == int(type))
            candidates << chan;
    }
    if (candidates.size() == 1)
        return candidates.first();
    QModelIndex best;
    // 100 exceeds any single digit, so the first qualifying channel always replaces it; the strict
    // comparison keeps the earlier row on equal digits.
    unsigned int bestDigit = 100;
    for (const QModelIndex& chan : candidates) {
        const QString tag = cell(chan, CC::ChanTag).toString();
        bool ok = false;
        const unsigned int digit = tag.right(1).toUInt(&ok);
        if (ok && digit != 0 && digit < bestDigit) {
            bestDigit = digit;
            best = chan;
        }
    }
    return best;
}

// The first component alone supplies the site name, uuid, times and time zone; every component
// then adds its own channel through extractRecData. An empty list returns a default ProcmetaData
// with loadFailed left untouched.
ProcmetaData CSAMTSiteController::generateProcmetaData(const QList<ChanRecComponent>& components) const {
    ProcmetaData data;
    if (components.isEmpty())
        return data;
    const ChanRecComponent& first = components.first();
    data.loadFailed = false;
    data.programVersion = QCoreApplication::applicationVersion();
    // CSAMT sites are named after the E dipole; other recordings take the transmitter type name.
    data.processedSiteName = cell(first.recIdx, RC::RecordingTypeCol).toInt() == REC_TYPE_CSAMT
                                 ? cell(first.chanIdx, CC::ChanDipoleName).toString()
                                 : cell(first.recIdx, RC::TxTypeName).toString();
    // A recording id ABC with channel tag E1 gives the uuid ABC_E1, so sites of the same recording
    // differ by their channel tag.
    data.uuid = cell(first.recIdx, RC::UniqueID).toString() + "_" + cell(first.chanIdx, CC::ChanTag).toString();
    data.processType = 4;
    data.processStart = cell(first.recIdx, RC::StartDateTime, Qt::UserRole).toDateTime();
    data.processStop = cell(first.recIdx, RC::StopDateTime, Qt::UserRole).toDateTime();
    data.processDateTime = QDateTime::currentDateTime();
    // Whole seconds between start and stop: 10:00:00 to 10:30:00 gives 1800.
    data.duration = int(data.processStop.toSecsSinceEpoch() - data.processStart.toSecsSinceEpoch());
    data.version = 3;
    data.timeZone = cell(first.recIdx, RC::Timezone, Qt::UserRole).value<QTimeZone>();
    data.timeZoneName = cell(first.recIdx, RC::Timezone).toString();
    // Any zone that compares unequal to the fixed zero-offset zone counts as local time.
    data.localTime = data.timeZone != QTimeZone(0) ? 1 : 0;
    data.localTimeText = data.localTime ? QStringLiteral("Local Time") : QStringLiteral("GPS");
    // The offset in force when the recording ended.
    data.timeZoneOffset = data.timeZone.isValid() ? data.timeZone.offsetFromUtc(data.processStop)
                                                  : data.processStop.offsetFromUtc();
    for (const ChanRecComponent& c : components)
        extractRecData(data, c);
    return data;
}

// Returns silently for an index of another model or without an item pointer, because the internal
// pointer is cast to a recording tree item. Default receiver and sensor calibrations are looked up
// by receiver type and serial. The channel data is stored per component, while the recording item
// is stored per recording id, so E and H from one recording share one recordingItems entry.
void CSAMTSiteController::extractRecData(ProcmetaData& data, const ChanRecComponent& component) const {
    const QModelIndex& recIdx = component.recIdx;
    if (!recIdx.isValid() || recIdx.model() != m_recModel || !recIdx.internalPointer())
        return;
    auto* recItem = dynamic_cast<RecordingDataItem*>(static_cast<RecordingTreeItem*>(recIdx.internalPointer()));
    if (!recItem)
        return;
    const QString recId = cell(recIdx, RC::UniqueID).toString();
    const QString tag = cell(component.chanIdx, CC::ChanTag).toString();
    const QMap<QString, ChannelInfo> infos = RecDataItemIO::generateChannelInfos(recItem, tag);
    const auto receiver = ReceiverTypes(cell(recIdx, RC::RxType).toUInt());
    const int rxSerial = cell(recIdx, RC::InstrumentID).toInt();
    const int sensorSerial = cell(component.chanIdx, CC::ChanSensorSerial).toInt();

    ChannelProcessInfo info;
    info.azimuth = cell(component.chanIdx, CC::ChanAzimuth).toDouble() * kDegToRad;
    info.recordingId = recId;
    // Without a calibration model both calibration file fields keep their defaults.
    if (m_calModel) {
        info.sensorCalFile = m_calModel->getDefaultSensorCalPath(receiver, sensorSerial);
        info.receiverCalFile = m_calModel->getDefaultRxCalPath(receiver, rxSerial);
    }
    // A tag missing from the generated infos gives a default-constructed ChannelInfo.
    info.channelInfo = infos.value(tag);
    // channelItem is only set for a channel index of this model, and the dynamic_cast leaves it
    // null when the item is not a ChannelDataItem.
    if (component.chanIdx.isValid() && component.chanIdx.model() == m_recModel)
        info.channelItem =
            dynamic_cast<ChannelDataItem*>(static_cast<RecordingTreeItem*>(component.chanIdx.internalPointer()));

    data.recordingIds.insert(component.component, recId);
    data.recordingItems.insert(recId, recItem);
    data.channels.insert(component.component, info);
}

// ---- finding sites ----

QList<QSharedPointer<CSAMTProcessSite>> CSAMTSiteController::selectedSites() const {
    // Uses whatever filter the caller last set. The site is read from the UserRole of the
    // concrete-site column, and sites of other kinds, such as JEX, are skipped.
    QList<QSharedPointer<CSAMTProcessSite>> sites;
    for (int row = 0; row < m_selector->rowCount(); ++row) {
        const auto site = m_selector->index(row, ConcreteSiteColumn).data(Qt::UserRole).value<QSharedPointer<StackedProcessSite>>();
        if (const auto csamt = site.objectCast<CSAMTProcessSite>())
            sites.append(csamt);
    }
    return sites;
}

// Changes the selector filter as a side effect; the set collapses rows that share an id.
QSet<QString> CSAMTSiteController::getCSAMTSiteIDFromRec(const QString& recId) {
    m_selector->setFilter(recId, SiteControllerProxyModel::ByAnyRecording);
    QSet<QString> ids;
    for (int row = 0; row < m_selector->rowCount(); ++row)
        ids.insert(m_selector->index(row, NameColumn).data(Qt::UserRole).toString());
    return ids;
}

void CSAMTSiteController::removeSelectedSites() {
    QList<int> rows;
    // Source rows are collected before any removal, because every removal changes the selector's
    // rows.
    for (int row = 0; row < m_selector->rowCount(); ++row)
        rows << m_selector->mapToSource(m_selector->index(row, 0)).row();
    // The selector sorts: its rows need not follow the model's, nor be consecutive there.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Rows 2, 7 and 4 are removed as 7, 4, 2; removing 2 first would shift the other two rows to 6
    // and 3.
    for (int row : rows)
        m_procModel->removeRows(row, 1);
}

// ---- keeping in step ----

void CSAMTSiteController::recordingRemoved(const QModelIndex& parent, int start, int last) {
    // Only the removal of whole recordings is handled; channel removals are refused with a
    // warning.
    if (parent.isValid()) {
        qWarning() << "Removing channels is not supported in CSAMTSiteController::recordingRemoved";
        return;
    }
    // Every recording of the range, read before any of them goes.
    QList<QPair<QString, int>> recordings;
    for (int row = start; row <= last; ++row) {
        const QModelIndex rec = m_recModel->index(row, RC::UniqueID);
        recordings.append({cell(rec, RC::UniqueID).toString(), cell(rec, RC::RecordingTypeCol).toInt()});
    }
    // A removed CSAMT recording takes every site that uses it as E or as H source, while a removed
    // JEX recording takes only its JEX sites. Other types skip removeSelectedSites, so no leftover
    // filter removes anything.
    for (const auto& rec : recordings) {
        if (rec.second == REC_TYPE_CSAMT)
            m_selector->setFilter(rec.first, SiteControllerProxyModel::ByAnyRecording);
        else if (rec.second == REC_TYPE_JEX)
            m_selector->setFilter(rec.first, SiteControllerProxyModel::ByJexRecording);
        else
            continue;
        removeSelectedSites();
    }
}

void CSAMTSiteController::deleteSitesByRecId(const QString& recId) {
    m_selector->setFilter(recId, SiteControllerProxyModel::ByERecording);
    if (m_selector->rowCount() == 0)
        return;
    removeSelectedSites();
}

// Old sites go first, so an id that no longer resolves ends with no sites rather than stale ones.
// The rebuilt sites read the H source and the calibration folder afresh.
void CSAMTSiteController::rebuildSiteFromRec(const QString& eRecId) {
    deleteSitesByRecId(eRecId);
    const QModelIndex rec = m_recModel->recIndex(eRecId, 0);
    if (!rec.isValid())
        return;
    const auto sites = generateCSAMTSites(rec);
    insertSites(m_procModel, sites);
}

// Scans the top-level recordings for CSAMT recordings whose MagSourceRecording is recId. Only
// those left without any site are rebuilt, so one that kept its sites is never duplicated.
void CSAMTSiteController::recordingRestored(const QString& recId) {
    // The restored row's own sites came with its insertion.
    QStringList electric;
    for (int row = 0; row < m_recModel->rowCount(); ++row) {
        const QModelIndex rec = m_recModel->index(row, RC::UniqueID);
        const QString id = cell(rec, RC::UniqueID).toString();
        if (id != recId && cell(rec, RC::RecordingTypeCol).toInt() == REC_TYPE_CSAMT &&
            cell(rec, RC::MagSourceRecording, Qt::UserRole).toString() == recId)
            electric << id;
    }
    for (const QString& id : qAsConst(electric)) {
        m_selector->setFilter(id, SiteControllerProxyModel::ByERecording);
        if (m_selector->rowCount() == 0)
            rebuildSiteFromRec(id);
    }
}

// A new H source changes every site's procmeta, so all sites of the electric recording are dropped
// and rebuilt. A source without a usable H channel leaves the recording with none.
void CSAMTSiteController::magSourceUpdated(const QModelIndex& eRecIdx) {
    deleteSitesByRecId(cell(eRecIdx, RC::UniqueID, Qt::UserRole).toString());
    const auto sites = generateCSAMTSites(eRecIdx);
    insertSites(m_procModel, sites);
}

// Only sites whose E tag is listed lose their results and are reported. With updateLocation, every
// site of the recording gets its location refreshed and the location signal is emitted even when
// no site matched.
void CSAMTSiteController::metaDataUpdated(const QString& eRecId, const QStringList& eTags, bool updateLocation) {
    m_selector->setFilter(eRecId, SiteControllerProxyModel::ByERecording);
    QStringList changed;
    for (const auto& site : selectedSites()) {
        const QString tag = site->getChanData(CsamtE, CC::ChanTag, Qt::DisplayRole).toString();
        if (eTags.contains(tag)) {
            site->invalidateOutput();
            changed << site->getUuid();
        }
        if (updateLocation)
            site->updateLocation();
    }
    if (updateLocation)
        emit sitesLocationUpdated();
    if (!changed.isEmpty())
        emit sitesOutputUpdated(changed);
}

void CSAMTSiteController::sensorUpdated(const QString& hRecId, const QStringList& hTags) {
    // An empty tag list returns before the selector filter is touched.
    if (hTags.isEmpty())
        return;
    m_selector->setFilter(hRecId, SiteControllerProxyModel::ByHRecording);
    QStringList changed;
    for (const auto& site : selectedSites()) {
        if (!hTags.contains(site->getChanData(CsamtH, CC::ChanTag, Qt::DisplayRole).toString()))
            continue;
        // Only the magnetic calibration is rebuilt; the site's electric calibration is left as it
        // was.
        site->rebuildCalibration(CHANNEL_TYPE_MAGNETIC);
        changed << site->getUuid();
    }
    if (!changed.isEmpty())
        emit sitesOutputUpdated(changed);
}

// Each listed site gets a map from serial text to its default file. E's entry is inserted before
// H's, so when both receivers share serial 1234 only H's path remains under key "1234". Without a
// calibration model the map is empty, yet every site is still passed it and reported.
void CSAMTSiteController::calibrationUpdated() {
    m_selector->setFilter(QString(), SiteControllerProxyModel::ByName);
    QStringList changed;
    for (const auto& site : selectedSites()) {
        QMap<QString, QString> calFiles;
        if (m_calModel) {
            // E and H may come from two receivers: the defaults of both, each by its own type.
            for (const ProcessingComponents component : {CsamtE, CsamtH}) {
                const int rxSerial = site->getRecData(component, RC::InstrumentID, Qt::DisplayRole).toInt();
                // A component absent from the site's procmeta adds no receiver entry.
                if (site->procmetaHandler().getData().channels.contains(component))
                    calFiles.insert(QString::number(rxSerial),
                                    m_calModel->getDefaultRxCalPath(receiverOf(*site, component), rxSerial));
            }
            const int sensorSerial = site->getChanData(CsamtH, CC::ChanSensorSerial, Qt::DisplayRole).toInt();
            // A sensor serial of 0 or below adds no sensor entry.
            if (sensorSerial > 0)
                calFiles.insert(QString::number(sensorSerial),
                                m_calModel->getDefaultSensorCalPath(receiverOf(*site, CsamtH), sensorSerial));
        }
        site->updateCalibration(calFiles);
        changed << site->getUuid();
    }
    if (!changed.isEmpty())
        emit sitesOutputUpdated(changed);
}

void CSAMTSiteController::gridOriginUpdated() {
    m_selector->setFilter(QString(), SiteControllerProxyModel::ByName);
    // Every listed site is refreshed and the signal is emitted even when the list is empty.
    for (const auto& site : selectedSites())
        site->updateLocation();
    emit sitesLocationUpdated();
}

// An action type of 0 prefers the file; any other value deletes it. Affected sites are found by
// serial before anything changes. Confirmation is asked when some site is affected and the file is
// being preferred or is the default. The change is then applied, and finally each affected site is
// given its new default path.
void CSAMTSiteController::confirmCalibrationChange(const QModelIndex& calIndex, int actionType) {
    if (!m_calModel || !calIndex.isValid())
        return;
    const QString action = actionType == 0 ? tr("Preferred") : tr("Deleting");
    const int calType = cell(calIndex, CalDataItem::CalType, Qt::UserRole).toInt();
    // A file of this type matches no site: no sites are looked up and only the calibration model
    // changes.
    const bool affectsSites = calType != kCalTypeOfNoSite;
    const bool sensor = affectsSites && isSensorCal(UniversalCalibrationType(calType));
    // Sensor files match sites by sensor serial, receiver files by instrument id.
    const int serial = cell(calIndex, sensor ? CalDataItem::SensorSerial : CalDataItem::RxSerial).toInt();

    QList<QSharedPointer<CSAMTProcessSite>> sites;
    if (affectsSites) {
        m_selector->setFilter(QString::number(serial),
                              sensor ? SiteControllerProxyModel::BySensorSerial : SiteControllerProxyModel::ByInstrumentId);
        sites = selectedSites();
    }
    const int n = sites.size();
    const bool isDefault = cell(calIndex, CalDataItem::IsDefault).toBool();
    // Deleting a file that is not the default changes no site's default, so only the delete
    // question below is asked.
    if (n > 0 && (actionType == 0 || isDefault)) {
        QString text = action + " " + (sensor ? tr("sensor") : tr("receiver")) + " " + tr("calirbation of") + " " +
                       QString::number(serial) +
                       (actionType == 0 ? tr(" is going to be changed. ") : QStringLiteral(". ")) +
                       QString::number(n) + tr(" CSAMT site") + (n > 1 ? "s " : " ") + tr("will be affected. ") +
                       "\n\n" + tr("Do you wish to continue?");
        QString details = tr("Following CSAMT sites will be recalculated using new calibration:\n");
        // Names come from the selector's rows, still filtered by the serial set above.
        for (int row = 0; row < m_selector->rowCount(); ++row)
            details += m_selector->index(row, NameColumn).data(Qt::DisplayRole).toString() + "\n";
        QMessageBox box(QMessageBox::Question, tr("Confirm calibration change"), text,
                        QMessageBox::Yes | QMessageBox::No);
        box.setDetailedText(details);
        // Declining leaves the model and every site untouched.
        if (box.exec() != QMessageBox::Yes)
            return;
    }

    if (actionType == 0) {
        m_calModel->setDefaultCal(calIndex);
    } else {
        // The delete question comes even after the first one was confirmed; declining it stops
        // before anything is removed.
        const QString fileName = cell(calIndex, CalDataItem::FileName).toString();
        const QString path = m_calModel->calDir().absoluteFilePath(fileName);
        const QString text = QStringLiteral("Are you sure you want to delete this calibration file?\n\n") +
                             "Filename: " + fileName +
                             "\nSerial: " + QString::number(cell(calIndex, CalDataItem::RxSerial).toInt()) +
                             "\nCalibration Type: " + cell(calIndex, CalDataItem::CalType).toString() +
                             "\nTimestamp: " + cell(calIndex, CalDataItem::Timestamp).toString();
        if (QMessageBox::question(nullptr, QStringLiteral("Delete calibration file"), text,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // The entry leaves the model first, then the file leaves the folder.
        m_calModel->removeCalibration(path);
        m_calModel->removeCalibrationFile(path);
    }

    if (!affectsSites)
        return;
    QStringList changed;
    for (const auto& site : sites) {
        // The receiver the file belongs to: the sensor's is H's, a receiver file's is E's or H's.
        const bool ofE =
            !sensor && site->getRecData(CsamtE, RC::InstrumentID, Qt::DisplayRole).toInt() == serial;
        const ReceiverTypes receiver = receiverOf(*site, ofE ? CsamtE : CsamtH);
        // Asked after the change, so the path names the newly preferred file, or whatever default
        // the model gives once the deleted file is gone.
        const QString path = sensor ? m_calModel->getDefaultSensorCalPath(receiver, serial)
                                    : m_calModel->getDefaultRxCalPath(receiver, serial);
        // Only this serial's entry is passed; no other serial of the site is in the map.
        site->updateCalibration({{QString::number(serial), path}});
        changed << site->getUuid();
    }
    if (!changed.isEmpty())
        emit sitesOutputUpdated(changed);
}
