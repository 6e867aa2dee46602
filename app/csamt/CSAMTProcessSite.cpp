/*
 * Binds one CSAMT site's stacked E and H recordings to their stack masks, calibrations and
 * per-workbench results. Mask models, system responses and data paths are built lazily by
 * loadSite, which the getters call first, so those getters can throw the library's exception. Each
 * workbench has an output, an up-to-date flag and a generation counter; markStale advances the
 * generation so a result computed from older inputs is not stored. Results come either
 * synchronously, with the caller blocking on the pool, or through the single watcher, whose
 * finished slot emits outputAvailable with the output or a failure text.
 */
#include "csamt/CSAMTProcessSite.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "csamt/StackRejectionModel.h"
#include "csamt/StackedChannel.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/recording/decimationScheme.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include <QDir>
#include <QException>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtDebug>

#include <memory>

namespace {

// The library's exception does not derive from QException, so the pool would turn it into an
// unhandled exception without its text; this carries the text to the GUI thread.
class CsamtTaskException : public QException {
public:
    // The library error's message, location and type are kept so that QFuture can clone and
    // rethrow this exception on the reading thread with the original text.
    CsamtTaskException(std::string message, std::string location, VtExceptionType type)
        : m_error(std::move(message), std::move(location), type) {}
    void raise() const override { throw *this; }
    CsamtTaskException* clone() const override { return new CsamtTaskException(*this); }
    const char* what() const noexcept override { return m_error.what(); }
    const VtException& error() const { return m_error; }

private:
    VtException m_error;
};

const QString kFailed = QStringLiteral("CSAMT processing failed:");
const QString kUnknownFailure = QStringLiteral("Unknown Exception in processing CSAMT. Aborted.");

// A recording cell that holds the type (found by its registered name, so this file needs no
// declaration of the recording rows' types) or a number; 0 when it holds nothing convertible.
template <typename T> T enumFrom(const QVariant& value, const char* typeName) {
    // Example: a cell holding the registered type is returned as is; a cell holding 3 or "3" gives
    // T(3); an empty or non-numeric cell gives T(0).
    const int id = QMetaType::type(typeName);
    if (id != QMetaType::UnknownType && value.userType() == id)
        return *static_cast<const T*>(value.constData());
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return T(ok ? number : 0);
}

} // namespace

CSAMTProcessSite::CSAMTProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent)
    : StackedProcessSite(sitePath, handler, parent) {
    siteType = PSITE_CSAMT;
    qRegisterMetaType<CSAMTProcessOutput*>("CSAMTProcessOutput*");
    const auto& channels = procmeta.getData().channels;
    // Without both channels the site is flagged as failed and the watcher stays unconnected, so no
    // asynchronous result of this site is delivered to csamtProcFinished.
    if (channels.contains(CsamtE) && channels.contains(CsamtH)) {
        populateFrequencyRange();
        connect(&m_csamtWatcher, &QFutureWatcher<CsamtResult>::finished, this, &CSAMTProcessSite::csamtProcFinished);
    } else {
        warningFlags |= ProcmetaFailed;
        qWarning() << "CSAMTSite err::InvalidMetadata";
    }
}

CSAMTProcessSite::~CSAMTProcessSite() {
    qDeleteAll(m_maskModels);
    m_maskModels.clear();
    qDeleteAll(m_systemResponses);
    m_systemResponses.clear();
    // A computation still running owns its inputs; its result is dropped with the watcher.
    m_csamtWatcher.disconnect(this);
}

// ---- loading ----

void CSAMTProcessSite::loadSite() {
    // A call that returns early for a missing stacked file leaves the flag false, so the next
    // getter retries the whole load, system responses included.
    if (m_siteLoaded)
        return;
    for (ProcessingComponents c : {CsamtE, CsamtH}) {
        // Any previous response of the channel is deleted first; a failed build leaves the channel
        // without one and its reason stays in m_responseErrors.
        delete m_systemResponses.take(c);
        if (SystemResponse* response = newSystemResponse(c))
            m_systemResponses.insert(c, response);
    }
    const QString ePath = getStackedTsFilepath(CsamtE);
    const QString hPath = getStackedTsFilepath(CsamtH);
    if (ePath.isEmpty() || hPath.isEmpty()) {
        qWarning().noquote() << "couldn't fine ts file path for e/h " + ePath + " " + hPath;
        warningFlags |= ProcmetaFailed;
        return;
    }
    m_dataPaths[CsamtE] = ePath.toUtf8().toStdString();
    m_dataPaths[CsamtH] = hPath.toUtf8().toStdString();
    // Both paths must be found before any mask model is opened; the E model's tag is built from
    // two cells of the H channel, not of E.
    const QString eTag = getRecData(CsamtH, 0, Qt::DisplayRole).toString() +
                         getChanData(CsamtH, 0, Qt::DisplayRole).toString();
    // A model already built stays when the other one fails; the next call builds the missing one.
    if (!m_maskModels.contains(CsamtE))
        initChanMaskModel(CsamtE, eTag);
    if (!m_maskModels.contains(CsamtH))
        initChanMaskModel(CsamtH, QStringLiteral("Generic"));
    m_siteLoaded = true;
}

// Can throw whatever loadSite throws; null when the model of that component could not be built.
StackRejectionModel* CSAMTProcessSite::getMaskModel(ProcessingComponents component) {
    loadSite();
    return m_maskModels.value(component, nullptr);
}

std::string CSAMTProcessSite::getDataPath(ProcessingComponents component) {
    loadSite();
    return m_dataPaths.value(component);
}

SystemResponse* CSAMTProcessSite::getSystemResp(ProcessingComponents component) {
    loadSite();
    return m_systemResponses.value(component, nullptr);
}

QString CSAMTProcessSite::getChannelPath(ProcessingComponents component) const {
    const auto& channels = procmeta.getData().channels;
    // An absent component gives an empty path, which getStackedTsFilepath turns into the
    // ProcmetaFailed flag.
    if (!channels.contains(component))
        return QString();
    return StackedChannel::channelFolder(channels.value(component),
                                         getRecData(component, 96, Qt::DisplayRole).toString());
}

QString CSAMTProcessSite::getStackedTsFilepath(ProcessingComponents component) {
    // An empty result sets ProcmetaFailed on the site as a side effect.
    const QString path = StackedChannel::singleStackedFile(getChannelPath(component));
    if (path.isEmpty())
        warningFlags |= ProcmetaFailed;
    return path;
}

void CSAMTProcessSite::initChanMaskModel(ProcessingComponents component, const QString& tag) {
    // The new model is parented to the site; the old one is deleted only after the new one opened,
    // so an open that throws keeps the old model in place.
    StackRejectionModel* model =
        StackedChannel::openMaskModel(m_dataPaths.value(component), getChannelPath(component), tag, this);
    delete m_maskModels.take(component);
    m_maskModels.insert(component, model);
}

// ---- calibration ----

SystemResponse* CSAMTProcessSite::newSystemResponse(ProcessingComponents component) {
    // Only E and H have a response; any other component gives null without touching
    // m_responseErrors.
    if (component != CsamtE && component != CsamtH) {
        qWarning() << "Unsupported chan in CSAMTProcessSite::newSystemResponse";
        return nullptr;
    }
    const auto receiver = enumFrom<ReceiverTypes>(getRecData(component, 21, Qt::DisplayRole), "ReceiverTypes");
    const QDateTime recorded = getRecData(component, 11, Qt::DisplayRole).toDateTime();
    const auto filter = enumFrom<ExtFilterType>(getRecData(component, 53, Qt::DisplayRole), "ExtFilterType");
    const QString version = getRecData(component, 23, Qt::DisplayRole).toString();
    const auto scheme = enumFrom<decimationScheme>(getRecData(component, 40, Qt::DisplayRole), "decimationScheme");
    const ChanParams params = getChannelInfo(component).toChanParams(receiver, recorded, filter, version, scheme);
    // The old reason is dropped before trying, so a successful rebuild lifts the refusal in
    // gatherArgs.
    m_responseErrors.remove(component);
    try {
        return new SystemResponse({{component, params}}, ProcessType(4), false);
    } catch (const VtException& e) {
        // Computing without this channel's calibration would look right and be wrong: the
        // computation refuses with this reason until the response can be built.
        m_responseErrors[component] = QString::fromStdString(e.message);
        qWarning().noquote() << "System response of the CSAMT site failed:" << QString::fromStdString(e.message);
        return nullptr;
    }
}

void CSAMTProcessSite::rebuildCalibration(ChannelType type) {
    const ProcessingComponents component = type == CHANNEL_TYPE_MAGNETIC ? CsamtH : CsamtE;
    delete m_systemResponses.take(component);
    if (SystemResponse* response = newSystemResponse(component))
        m_systemResponses.insert(component, response);
    // Every known workbench becomes stale and its generation advances, so a result still computing
    // with the old response is neither stored nor reported as current.
    for (auto it = m_outputUpToDate.begin(); it != m_outputUpToDate.end(); ++it)
        markStale(it.key());
}

void CSAMTProcessSite::updateCalibration(const QMap<QString, QString>& calFiles) {
    if (!procmeta.getData().channels.contains(CsamtH)) {
        qWarning() << "CSAMT site metadata may be corrupted. cannot updateCalibration";
        return;
    }
    // E and H may be recorded by two receivers: each channel follows its own receiver's file.
    const auto receiverChanged = [&](ProcessingComponents component) {
        if (!procmeta.getData().channels.contains(component))
            return false;
        const QString instrument =
            getRecData(component, RecordingDataCol::InstrumentID, Qt::DisplayRole).toString();
        const auto file = calFiles.constFind(instrument);
        if (file == calFiles.constEnd() || *file == getChannelInfo(component).receiverCalFile)
            return false;
        procmeta.setRxCal(component, *file);
        return true;
    };
    const bool eReceiverChanged = receiverChanged(CsamtE);
    bool hChanged = receiverChanged(CsamtH);
    const ChannelProcessInfo h = getChannelInfo(CsamtH);
    const QString serial = getChanData(CsamtH, ChannelDataCols::ChanSensorSerial, Qt::DisplayRole).toString();
    // The H sensor file is matched by the sensor serial, independently of the receiver; either
    // change sets hChanged.
    if (calFiles.contains(serial) && calFiles.value(serial) != h.sensorCalFile) {
        procmeta.setSCal(CsamtH, serial, calFiles.value(serial));
        hChanged = true;
    }
    // Rebuilding after both checks keeps one rebuild, and one round of staleness, per channel.
    if (eReceiverChanged)
        rebuildCalibration(CHANNEL_TYPE_ELECTRIC);
    if (hChanged)
        rebuildCalibration(CHANNEL_TYPE_MAGNETIC);
}

// ---- metadata and workbenches ----

void CSAMTProcessSite::updateLocation() {
    procmeta.setLocation(getChanData(CsamtE, 48, Qt::UserRole).value<QGeoCoordinate>());
    procmeta.setSiteName(getChanData(CsamtE, 43, Qt::DisplayRole).toString());
}

void CSAMTProcessSite::save(ItemStatus status) {
    procmeta.setStatus(status);
}

int CSAMTProcessSite::getWorkbenchStatus(unsigned workbenchId) {
    StackRejectionModel* model = nullptr;
    // A load failure is logged and treated like a missing model, so the caller gets -1 instead of
    // an exception; a status that is not an integer also gives -1.
    try {
        model = getMaskModel(CsamtE);
    } catch (const std::exception& e) {
        qWarning().noquote() << "CSAMT site" << getName() << "cannot be loaded:" << e.what();
    }
    const QVariant status =
        model ? model->indexByID(workbenchId, StackRejectionModel::WbStatus).data(Qt::UserRole) : QVariant();
    bool ok = false;
    const int value = status.toInt(&ok);
    return status.isValid() && ok ? value : -1;
}

bool CSAMTProcessSite::isWorkbenchEditable(unsigned, QString* reason) {
    QString details;
    // Editable only when the E mask loaded without error; reason receives the wrapped load error,
    // or is cleared when editable.
    try {
        const StackRejectionModel* model = getMaskModel(CsamtE);
        details = model ? model->loadError() : tr("The site has no stack mask.");
    } catch (const std::exception& e) {
        details = QString::fromUtf8(e.what());
    }
    if (reason)
        *reason = details.isEmpty() ? QString() : unusableStackMaskReason(details);
    return details.isEmpty();
}

ItemStatus CSAMTProcessSite::getStatus() const {
    // Read while the tree and the map paint: a damaged file is reported once, not per repaint.
    auto* self = const_cast<CSAMTProcessSite*>(this);
    try {
        self->loadSite();
    } catch (const std::exception& e) {
        self->warningFlags |= ProcmetaFailed;
        if (!m_statusErrorLogged)
            qWarning().noquote() << "CSAMT site" << getName() << "cannot be loaded:" << e.what();
        m_statusErrorLogged = true;
        return ITEM_UNAPPROVED;
    }
    const StackRejectionModel* model = m_maskModels.value(CsamtE, nullptr);
    if (!model) {
        if (!m_statusErrorLogged)
            qWarning().noquote() << "CSAMT site" << getName() << "has no stack mask: status unapproved";
        m_statusErrorLogged = true;
        return ITEM_UNAPPROVED;
    }
    bool ok = false;
    // Read from the E model's current workbench; a non-integer or a value outside
    // ITEM_UNAPPROVED..ITEM_REJECTED also falls back to unapproved.
    const int status = model->getCurrentWBIndex(1).data(Qt::UserRole).toInt(&ok);
    return ok && status >= ITEM_UNAPPROVED && status <= ITEM_REJECTED ? ItemStatus(status) : ITEM_UNAPPROVED;
}

WarningInfo CSAMTProcessSite::getSiteWarningInfo(int workbenchId) {
    const StackRejectionModel* model = m_maskModels.value(CsamtE, nullptr);
    // No E model means no warnings at all, not even the base class's.
    if (!model)
        return WarningInfo();
    WarningInfo info = ProcessSite::getSiteWarningInfo(workbenchId);
    if (!model->loadError().isEmpty()) {
        info.flags |= 0x02;
        info.messages << model->loadError();
    }
    return info;
}

QString CSAMTProcessSite::getWbName(unsigned int wbID, ProcessingComponents component) {
    StackRejectionModel* model = m_maskModels.value(component, nullptr);
    if (!model) {
        qWarning() << "No stack mask to name workbench" << wbID << "in CSAMTProcessSite::getWbName";
        return QString();
    }
    // An id not in the model gives an invalid index and so an empty name.
    return model->indexByID(wbID, 0).data(Qt::DisplayRole).toString();
}

void CSAMTProcessSite::setActiveWorkbench(unsigned int wbID) {
    StackRejectionModel* model = m_maskModels.value(CsamtE, nullptr);
    if (!model) {
        qWarning() << "No stack mask to activate workbench" << wbID << "in CSAMTProcessSite::setActiveWorkbench";
        return;
    }
    const QModelIndex index = model->indexByID(wbID, 0);
    if (!index.isValid()) {
        qWarning() << "Trying to set invalid WB" << wbID << "in CSAMTProcessSite::setActiveWorkbench";
        return;
    }
    model->setCurrentWBIndex(index);
    emit stateChangedEvent();
    model->save();
}

void CSAMTProcessSite::removeWorkbench(unsigned int wbID, ProcessingComponents component) {
    StackRejectionModel* model = m_maskModels.value(component, nullptr);
    if (!model) {
        qWarning() << "No stack mask to remove workbench" << wbID << "in CSAMTProcessSite::removeWorkbench";
        return;
    }
    // The output is brought up to date before the row goes; then all three per-workbench entries
    // are erased, so a watched result for it later lands in the removed-workbench branch of
    // csamtProcFinished.
    loadOutput(wbID);
    model->removeWorkbench(int(wbID));
    m_outputUpToDate.remove(wbID);
    m_outputs.remove(wbID);
    m_generation.remove(wbID);
}

// ---- results ----

void CSAMTProcessSite::markStale(unsigned int wbID) {
    // operator[] creates missing entries: the first call for a workbench gives it generation 1 and
    // a stale flag.
    m_outputUpToDate[wbID] = false;
    ++m_generation[wbID];
}

void CSAMTProcessSite::registerWorkbench(unsigned int wbID) {
    // An existing output keeps its old data until a new result replaces it.
    if (!m_outputs.contains(wbID))
        m_outputs.insert(wbID, CSAMTProcessOutput());
    markStale(wbID);
}

bool CSAMTProcessSite::areResultsUpToDate(unsigned int wbID) {
    // The first query of an unknown workbench registers it, so the answer is false and the caller
    // recomputes.
    if (!m_outputUpToDate.contains(wbID))
        registerWorkbench(wbID);
    return m_outputUpToDate.value(wbID);
}

void CSAMTProcessSite::requestOutputByID(unsigned int wbID) {
    // A load failure still registers the workbench, and the failure text is delivered after this
    // call returns.
    try {
        loadSite();
    } catch (const VtException& e) {
        if (!m_outputUpToDate.contains(wbID))
            registerWorkbench(wbID);
        reportFailureLater(QString::fromStdString(e.message));
        return;
    }
    if (!m_outputUpToDate.contains(wbID))
        registerWorkbench(wbID);
    // A current result is emitted immediately, inside this call; otherwise the computation runs in
    // the pool and arrives through csamtProcFinished.
    if (m_outputUpToDate.value(wbID)) {
        emit outputAvailable(&m_outputs[wbID], QString());
        return;
    }
    recalculateOutput(wbID, false);
}

CSAMTProcessOutput* CSAMTProcessSite::getOutputByID(unsigned int wbID) {
    loadSite();
    loadOutput(wbID);
    // Blocks on the pool when stale; on failure the previous, possibly empty, output is returned.
    return &m_outputs[wbID];
}

void CSAMTProcessSite::loadOutput(unsigned int wbID) {
    // An id the E model does not know gets only a stale flag and a generation here, no output
    // entry.
    if (!m_outputUpToDate.contains(wbID)) {
        const StackRejectionModel* model = m_maskModels.value(CsamtE, nullptr);
        if (model && model->indexByID(wbID, 0).isValid())
            registerWorkbench(wbID);
        else
            markStale(wbID);
    }
    // Synchronous: the calling thread waits for the pool task.
    if (!m_outputUpToDate.value(wbID))
        recalculateOutput(wbID, true);
}

void CSAMTProcessSite::reloadOutput(unsigned int wbID, bool markStaleFirst) {
    // Only known workbenches are forced stale; an unknown one goes through loadOutput's
    // registration.
    if (markStaleFirst && m_outputUpToDate.contains(wbID))
        markStale(wbID);
    loadOutput(wbID);
}

void CSAMTProcessSite::loadOutputs() {
    const StackRejectionModel* model = m_maskModels.value(CsamtE, nullptr);
    if (!model || model->rowCount() == 0) {
        qWarning() << "Trying to load output when mask model is not ready in CSAMTProcessSite::loadOutputs";
        return;
    }
    // Fast path only when there are as many known workbenches as rows and all of them are current.
    bool allCurrent = m_outputUpToDate.size() == model->rowCount();
    for (bool upToDate : m_outputUpToDate)
        allCurrent = allCurrent && upToDate;
    if (allCurrent)
        return;
    QList<unsigned int> ids;
    // Ids are read from the UserRole of column 0; each stale one is then computed synchronously,
    // one after another.
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(Qt::UserRole).toUInt();
    for (unsigned int id : ids)
        loadOutput(id);
}

void CSAMTProcessSite::invalidateOutput() {
    // Advancing every generation also invalidates a computation already in flight.
    for (auto it = m_outputUpToDate.begin(); it != m_outputUpToDate.end(); ++it)
        markStale(it.key());
}

CalibrationLUT CSAMTProcessSite::calibrationOf(ProcessingComponents component) {
    // Uses the first response set's table for this component; without one an empty table is used
    // and the warning is logged.
    SystemResponse* response = m_systemResponses.value(component, nullptr);
    if (response) {
        const auto sets = response->getSystemResponses();
        if (!sets.empty()) {
            const auto it = sets.front().find(component);
            if (it != sets.front().end())
                return it->second;
        }
    }
    qWarning() << "No system response for" << (component == CsamtE ? "E" : "H")
               << "in CSAMTProcessSite::recalculateOutput: computed with a flat response";
    return CalibrationLUT();
}

bool CSAMTProcessSite::gatherArgs(unsigned int wbID, CsamtProcArgs& args, QString& reason) {
    StackRejectionModel* eModel = m_maskModels.value(CsamtE, nullptr);
    StackRejectionModel* hModel = m_maskModels.value(CsamtH, nullptr);
    // Each refusal fills reason, which the caller prefixes with kFailed.
    if (!m_siteLoaded || !eModel || !hModel) {
        reason = tr("the stacked files of the site could not be loaded");
        return false;
    }
    // wbID 0 skips the existence check.
    if (wbID != 0 && !eModel->indexByID(wbID, 0).isValid()) {
        reason = tr("workbench %1 does not exist").arg(wbID);
        return false;
    }
    // A channel whose system response failed refuses the computation with that response's error
    // text.
    for (ProcessingComponents c : {CsamtE, CsamtH})
        if (m_responseErrors.contains(c)) {
            reason = m_responseErrors.value(c);
            return false;
        }
    const QString ePath = getStackedTsFilepath(CsamtE);
    const QString hPath = getStackedTsFilepath(CsamtH);
    if (ePath.isEmpty() || hPath.isEmpty()) {
        reason = tr("the stacked files of the site could not be found");
        return false;
    }
    args.wbID = wbID;
    // E is passed as one-element lists because this site has a single E channel.
    args.eFilePaths = {QDir::toNativeSeparators(ePath).toUtf8().toStdString()};
    args.ePolarityInverted = {getChanData(CsamtE, ChannelDataCols::ChanPolarityInverted, Qt::DisplayRole).toBool()};
    args.hFilePath = hPath.toUtf8().toStdString();
    args.hPolarityInverted = getChanData(CsamtH, ChannelDataCols::ChanPolarityInverted, Qt::DisplayRole).toBool();
    args.eCalibrations = {calibrationOf(CsamtE)};
    double dipole = getChanData(CsamtE, ChannelDataCols::ChanDipoleLength, Qt::DisplayRole).toDouble();
    // A zero length is replaced by 1 and logged, so the computation never receives zero.
    if (isEqual(dipole, 0, 0)) {
        qWarning() << "Total Dipole length = 0 in CSAMTProcessSite::recalculateOutput";
        dipole = 1;
    }
    args.dipoleLengths = {dipole};
    args.hCalibration = calibrationOf(CsamtH);

    MaskTimes times;
    // The same recording id means E and H stacks match one to one and no trimming by time is
    // needed.
    times.sameRecording =
        getRecData(CsamtE, RecordingDataCol::UniqueID, Qt::DisplayRole).toString() ==
        getRecData(CsamtH, RecordingDataCol::UniqueID, Qt::DisplayRole).toString();
    if (!times.sameRecording) {
        times.eStart = getRecData(CsamtE, RecordingDataCol::StartDateTime, Qt::UserRole).toDateTime();
        times.eStop = getRecData(CsamtE, RecordingDataCol::StopDateTime, Qt::UserRole).toDateTime();
        times.hStart = getRecData(CsamtH, RecordingDataCol::StartDateTime, Qt::UserRole).toDateTime();
        times.hStop = getRecData(CsamtH, RecordingDataCol::StopDateTime, Qt::UserRole).toDateTime();
        // H stack times come from the H model's current workbench, while the E flags come from the
        // requested workbench.
        const QModelIndex hWb = hModel->getCurrentWBIndex(0);
        const int stacks = hModel->rowCount(hWb);
        times.hStackTimes.reserve(size_t(stacks));
        for (int row = 0; row < stacks; ++row)
            times.hStackTimes.push_back(hModel->index(row, StackRejectionModel::StackTime, hWb).data(Qt::UserRole).toUInt());
    }
    args.stackMask = mergeStackMasks(eModel->getMask(wbID), hModel->getCurrentMask(), times);
    return true;
}

// Starts from the H flags; for different recordings, H stacks at or before E's start or after E's
// stop are cleared, and E's flags are laid over H from the first H stack after E's start. Example:
// H times 100 to 500 s in steps of 100, all true, E from 250 to 450 s, E flags [true, false]:
// stacks 0, 1 and 4 are cleared, offset is 2, giving [false, false, true, false, false].
std::vector<bool> CSAMTProcessSite::mergeStackMasks(const std::vector<bool>& eFlags,
                                                    const std::vector<bool>& hFlags, const MaskTimes& times) {
    std::vector<bool> mask = hFlags;
    size_t offset = 0;
    if (!times.sameRecording) {
        const size_t stacks = std::min(mask.size(), times.hStackTimes.size());
        if (times.hStart < times.eStart) {
            const qint64 eStart = times.eStart.toSecsSinceEpoch();
            size_t i = 0;
            for (; i < stacks && qint64(times.hStackTimes[i]) <= eStart; ++i)
                mask[i] = false;
            // When every H stack is at or before E's start, the offset falls back to 0 while the
            // leading stacks stay cleared.
            offset = i < stacks ? i : 0;
        }
        if (times.eStop < times.hStop) {
            const qint64 eStop = times.eStop.toSecsSinceEpoch();
            size_t i = 0;
            while (i < stacks && qint64(times.hStackTimes[i]) <= eStop)
                ++i;
            for (; i < stacks; ++i)
                mask[i] = false;
        }
    }
    // As the stack editor has always merged: the H stack's own flag, not the one cleared above.
    for (size_t k = 0; k < eFlags.size() && offset + k < mask.size(); ++k)
        mask[offset + k] = eFlags[k] && hFlags[offset + k];
    return mask;
}

void CSAMTProcessSite::reportFailureLater(const QString& reason) {
    const QString text = kFailed + reason;
    // Queued so the failure reaches listeners after the current call returns, like an asynchronous
    // result; a cancel in between suppresses it.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            if (!m_cancelled)
                emit outputAvailable(nullptr, text);
        },
        Qt::QueuedConnection);
}

void CSAMTProcessSite::storeResult(const CsamtResult& result) {
    // result.first is the workbench id the task was started with.
    m_outputs[result.first].setVuzuriZuduvResults(result.second);
    m_outputUpToDate[result.first] = true;
}

void CSAMTProcessSite::recalculateOutput(unsigned int wbID, bool waitForResult) {
    CsamtProcArgs args;
    QString reason;
    // With waitForResult a refusal is only logged, since synchronous callers read the output
    // directly.
    if (!gatherArgs(wbID, args, reason)) {
        if (waitForResult)
            qWarning().noquote() << kFailed + reason;
        else
            reportFailureLater(reason);
        return;
    }
    // args is copied into the task, so the pool thread never reads the site's members.
    QFuture<CsamtResult> future = QtConcurrent::run(QThreadPool::globalInstance(), &processCsamtQFuture, args);
    if (!waitForResult) {
        // One computation is watched at a time: a new setFuture replaces the watched id,
        // generation and future.
        m_watchedWbID = wbID;
        m_watchedGeneration = m_generation.value(wbID);
        m_csamtWatcher.setFuture(future);
        return;
    }
    // If the generation differs once the result is ready, the result is discarded and the
    // workbench stays stale.
    const quint64 generation = m_generation.value(wbID);
    try {
        const CsamtResult result = future.result();
        if (m_generation.value(wbID) == generation)
            storeResult(result);
    } catch (const CsamtTaskException& e) {
        qWarning().noquote() << kFailed + QString::fromStdString(e.error().message);
    } catch (const VtException& e) {
        qWarning().noquote() << kFailed + QString::fromStdString(e.message);
    } catch (...) {
        qWarning().noquote() << kUnknownFailure;
    }
}

CSAMTProcessSite::CsamtResult CSAMTProcessSite::processCsamtQFuture(CsamtProcArgs args) {
    // Runs in a pool thread; the library's exception is rewrapped so QFuture can carry it to the
    // thread that reads the result.
    try {
        VuzuriZuduvProc proc(args.eFilePaths, args.ePolarityInverted, args.hFilePath, args.hPolarityInverted,
                             args.eCalibrations, args.dipoleLengths, args.hCalibration, args.stackMask);
        proc.processFiles();
        return CsamtResult(args.wbID, proc.getProcessingResultsByFreq());
    } catch (const VtException& e) {
        throw CsamtTaskException(e.message, e.location, e.type);
    }
}

void CSAMTProcessSite::csamtProcFinished() {
    // After a cancel nothing is stored or emitted.
    if (m_cancelled)
        return;
    // The id and generation were recorded when the future was set.
    const unsigned int wbID = m_watchedWbID;
    if (!m_outputUpToDate.contains(wbID)) {
        qWarning() << "CSAMT result of removed workbench" << wbID << "dropped";
        return;
    }
    if (m_generation.value(wbID) != m_watchedGeneration) {
        // Masks, calibration or metadata changed while it ran: answer with a current result.
        if (m_outputUpToDate.value(wbID))
            emit outputAvailable(&m_outputs[wbID], QString());
        else
            recalculateOutput(wbID, false);
        return;
    }
    try {
        // result() rethrows the task's exception here, so each failure becomes outputAvailable
        // with a null output and a text.
        const CsamtResult result = m_csamtWatcher.future().result();
        storeResult(result);
        emit outputAvailable(&m_outputs[result.first], QString());
    } catch (const CsamtTaskException& e) {
        emit outputAvailable(nullptr, kFailed + QString::fromStdString(e.error().message));
    } catch (const VtException& e) {
        emit outputAvailable(nullptr, kFailed + QString::fromStdString(e.message));
    } catch (...) {
        emit outputAvailable(nullptr, kUnknownFailure);
    }
}

void CSAMTProcessSite::cancelCsamtProcFutures() {
    // The flag also silences queued failure reports and later finished signals; cancel stops only
    // a task not yet started, and waitForFinished then blocks until a running one returns.
    m_cancelled = true;
    QFuture<CsamtResult> future = m_csamtWatcher.future();
    future.cancel();
    future.waitForFinished();
}
