/*
 * Turns one TDEM receiver channel, and the transmitter-current (JEX) recording linked to it when
 * there is one, into per-workbench results for the plots. loadSite builds, once, the
 * stack-rejection model over the channel's stacked file. Each workbench of that model supplies a
 * mask, and recalculateOutput runs the TDEM processor on the file with that mask and the
 * recording's loop, current and ramp metadata. It keeps the output and the inputs it came from, so
 * a repeat with the same inputs does nothing. The transmitter waveform is averaged from the JEX
 * stacks inside the TDEM recording's span and kept until invalidateJEXCache, which
 * followGrownRecording calls when the recording grew; the getters hand out copies, graph sources
 * pointing into the stored outputs, and padded axis ranges.
 */
#include "tdem/TDEMProcessSite.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "csamt/StackRejectionModel.h"
#include "csamt/StackedChannel.h"
#include "recordings/RecordingDataItem.h"
#include "tdem/StackMaskWorkbenchList.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/StackedTsReader.h"
#include "vtlib/results/VectorMath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// The one stacked file name inside a channel folder; the mask model, getDataPath and the JEX
// reader all append it to their channel's ChanBasePath.
const char* const kStackedName = "00000001.stacked";

QVector<double> toQVector(const std::vector<double>& v) {
    return QVector<double>(v.cbegin(), v.cend());
}

// Appends each value of from to to, multiplied by factor, or divided by it when divide is set;
// e.g. 0.002 with factor 1000 and divide false becomes 2, and 5e-6 with factor 2.5 and divide true
// becomes 2e-6.
void appendScaled(QVector<double>& to, const std::vector<double>& from, double factor, bool divide) {
    to.reserve(to.size() + int(from.size()));
    for (double v : from)
        to.append(divide ? v / factor : v * factor);
}

// Sample delay of the receiver; the processor's default record leaves it 0.
constexpr int16_t kSampleDelay = 37;

// The starting processor inputs: given to a workbench added while workbench 0 has no recorded
// inputs, and used as the base that recalculateOutput overwrites field by field.
TDEMProcessor::TdemProcessingMeta defaultMeta() {
    TDEMProcessor::TdemProcessingMeta m;
    m.loopTurns = 0;
    m.delaySamples = kSampleDelay;
    m.windowsPerDecade = 10;
    m.computeResistivity = true;
    m.timeRef = TDWindowTimeRef(0);
    return m;
}
} // namespace

TDEMProcessSite::TDEMProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent)
    : StackedProcessSite(sitePath, handler, parent) {
    siteType = PSITE_TDEM;
}

TDEMProcessSite::~TDEMProcessSite() = default;

// The m_siteLoaded guard makes repeat calls free, so every getter below may call this first.
void TDEMProcessSite::loadSite() {
    if (m_siteLoaded)
        return;
    // The model's tag is the recording's unique ID followed directly by the channel tag, both as
    // displayed.
    const QString tag = getRecData(TdemChan, RC::UniqueID, Qt::DisplayRole).toString() +
                        getChanData(TdemChan, CC::ChanTag, Qt::DisplayRole).toString();
    // Set first: a folder without its stacked file is not listed again on every call.
    m_siteLoaded = true;
    initChanMaskModel(TdemChan, tag);
}

// Rebuilding a component replaces its model: a missing or unreadable stacked file leaves null in
// its place and sets ProcmetaFailed, which getSiteWarningInfo reports.
void TDEMProcessSite::initChanMaskModel(ProcessingComponents component, const QString& tag) {
    // The model lists the stacks of the very file the computation reads.
    const QString stacked = getChanData(component, CC::ChanBasePath, Qt::DisplayRole).toString() +
                            QLatin1String(kStackedName);
    StackRejectionModel* model = nullptr;
    if (!QFileInfo(stacked).isFile()) {
        qWarning() << "Unexpected number of files found when loading channel stacked time series";
        warningFlags |= ProcmetaFailed;
    } else {
        try {
            model = StackedChannel::openMaskModel(stacked.toUtf8().toStdString(), QDir(folderPath).path(), tag, this);
        } catch (const VtException& e) {
            qWarning().noquote() << "TDEM site" << getUuid() << "cannot read its stacked file:" << e.what();
            warningFlags |= ProcmetaFailed;
        }
    }
    // The old model goes through deleteLater rather than delete, so it lives until control returns
    // to the event loop; the TdemChan workbench list is rebuilt over the new model, or left null
    // without one.
    if (StackRejectionModel* old = m_chanMaskModels.value(component))
        old->deleteLater();
    m_chanMaskModels[component] = model;
    if (component == TdemChan) {
        delete m_workbenchList;
        m_workbenchList = model ? new StackMaskWorkbenchList(model, this) : nullptr;
    }
    // A workbench added in the model gets workbench 0's output and inputs through addWorkbench.
    if (model)
        connect(model, &StackRejectionModel::addingWB, this, [this](int id) { addWorkbench(uint(id)); });
}

// Takes the recording's stop when it is valid and differs, recomputing the duration from
// processStart and the offset in the site's time zone; e.g. a start at 10:00 and a new stop at
// 10:30 give a duration of 1800 s.
bool TDEMProcessSite::followGrownRecording() {
    ProcmetaData& data = procmeta.getData();
    const QDateTime stop = getRecData(TdemChan, RC::StopDateTime, Qt::UserRole).toDateTime();
    bool changed = false;
    if (stop.isValid() && stop != data.processStop) {
        data.processStop = stop;
        data.duration = int(data.processStart.secsTo(stop));
        data.timeZoneOffset = stop.toTimeZone(data.timeZone).offsetFromUtc();
        changed = true;
    }
    // A site not loaded yet reads the grown file when it is.
    if (StackRejectionModel* model = m_siteLoaded ? m_chanMaskModels.value(TdemChan) : nullptr) {
        try {
            if (StackedChannel::appendNewStacks(getDataPath(TdemChan), *model) > 0) {
                m_stackSeriesValid = false;
                changed = true;
            }
        } catch (const VtException& e) {
            qWarning().noquote() << "TDEM site" << getUuid() << "cannot read its grown stacked file:" << e.what();
        }
    }
    // The transmitter's stacks are taken within the site's span.
    if (changed)
        invalidateJEXCache();
    return changed;
}

// Loads the site on first use; only TdemChan gets an entry, so any other component returns null.
StackRejectionModel* TDEMProcessSite::getStackMaskModel(ProcessingComponents component) {
    loadSite();
    return m_chanMaskModels.value(component);
}

StackedWorkbenchModel* TDEMProcessSite::getMaskModel(ProcessingComponents component) {
    loadSite();
    return component == TdemChan ? m_workbenchList : nullptr;
}

// Reads the workbench's cell in the given column; an unknown workbench ID or a site without a
// model gives an invalid QVariant.
QVariant TDEMProcessSite::getWbData(uint workbenchId, int column, ProcessingComponents component) {
    StackRejectionModel* model = getStackMaskModel(component);
    if (!model)
        return {};
    const QModelIndex index = model->indexByID(workbenchId, column);
    return index.isValid() ? index.data(Qt::DisplayRole) : QVariant();
}

// Seeds a new workbench with workbench 0's output and inputs, so while its mask equals workbench
// 0's, recalculateOutput finds the inputs unchanged and computes nothing. The [] on m_wbOutputs
// inserts an empty output for 0 when it has none.
void TDEMProcessSite::addWorkbench(uint workbenchId) {
    m_wbOutputs[workbenchId] = m_wbOutputs[0];
    m_wbProcMeta[workbenchId] = m_wbProcMeta.contains(0) ? m_wbProcMeta.value(0) : defaultMeta();
}

// Drops the workbench from the model and its output; its entry in m_wbProcMeta stays.
void TDEMProcessSite::removeWorkbench(uint workbenchId, ProcessingComponents component) {
    if (StackRejectionModel* model = getStackMaskModel(component))
        model->removeWorkbench(int(workbenchId));
    m_wbOutputs.remove(workbenchId);
}

// An ID without a row in the model only logs a warning. The state-change signal goes out before
// the model is written to its mask file.
void TDEMProcessSite::setActiveWorkbench(uint workbenchId) {
    StackRejectionModel* model = getStackMaskModel(TdemChan);
    const QModelIndex index = model ? model->indexByID(workbenchId, 0) : QModelIndex();
    if (!index.isValid()) {
        qWarning() << "Trying to set invalid WB" << workbenchId << "in TDEMProcessSite::setActiveWorkbench";
        return;
    }
    model->setCurrentWBIndex(index);
    emit stateChangedEvent();
    model->save();
}

// The const_cast is needed because getStackMaskModel may load the site on its first call. The
// status is the current workbench's WbStatus cell; no model or a non-integer cell gives
// ItemStatus(0).
ItemStatus TDEMProcessSite::getStatus() const {
    auto* self = const_cast<TDEMProcessSite*>(this);
    StackRejectionModel* model = self->getStackMaskModel(TdemChan);
    if (!model)
        return ItemStatus(0);
    bool ok = false;
    const int status = model->getCurrentWBIndex(StackRejectionModel::WbStatus).data(Qt::UserRole).toInt(&ok);
    return ok ? ItemStatus(status) : ItemStatus(0);
}

// Adds to the base warnings only the ProcmetaFailed bit of the site's own flags, then the model's
// state: no model adds the file-count message once, a model with a load error adds that error.
WarningInfo TDEMProcessSite::getSiteWarningInfo(int workbenchId) {
    loadSite();
    WarningInfo info = ProcessSite::getSiteWarningInfo(workbenchId);
    info.flags |= warningFlags & ProcmetaFailed;
    StackRejectionModel* model = m_chanMaskModels.value(TdemChan);
    if (!model) {
        info.flags |= ProcmetaFailed;
        const QString text = tr("Unexpected number of files found when loading channel stacked time series");
        if (!info.messages.contains(text))
            info.messages << text;
    } else if (!model->loadError().isEmpty()) {
        info.flags |= ProcmetaFailed;
        info.messages << model->loadError();
    }
    return info;
}

// Sets the status in procmeta only; unlike setActiveWorkbench, nothing is saved to the mask file.
void TDEMProcessSite::save(ItemStatus status) {
    procmeta.setStatus(status);
}

// -1 stands for no model, no row with that ID, or a status cell that is not an integer.
int TDEMProcessSite::getWorkbenchStatus(unsigned workbenchId) {
    const StackRejectionModel* model = getStackMaskModel(TdemChan);
    const QVariant status =
        model ? model->indexByID(workbenchId, StackRejectionModel::WbStatus).data(Qt::UserRole) : QVariant();
    bool ok = false;
    const int value = status.toInt(&ok);
    return status.isValid() && ok ? value : -1;
}

// All workbenches share the one model, so the ID is ignored: editable exactly when the model
// exists and loaded without error; otherwise reason, when given, gets the load error or the
// no-mask text wrapped by unusableStackMaskReason.
bool TDEMProcessSite::isWorkbenchEditable(unsigned, QString* reason) {
    const StackRejectionModel* model = getStackMaskModel(TdemChan);
    const QString details = model ? model->loadError() : tr("The site has no stack mask.");
    if (reason)
        *reason = details.isEmpty() ? QString() : unusableStackMaskReason(details);
    return details.isEmpty();
}

// Loads the site first, so the path names the same file the model was opened on; the UTF-8
// conversion keeps non-ASCII folder names for the std::string readers.
std::string TDEMProcessSite::getDataPath(ProcessingComponents component) {
    loadSite();
    return (getChanData(component, CC::ChanBasePath, Qt::DisplayRole).toString() + QLatin1String(kStackedName))
        .toUtf8()
        .toStdString();
}

// Finds, by its tag, the channel of the component's equivalent in the site's recording and returns
// the recording folder joined with the channel's file index as an absolute path, e.g. folder rec
// and index 3 give rec/3 made absolute; any missing link gives an empty string.
QString TDEMProcessSite::getChannelPath(ProcessingComponents component) const {
    const ProcmetaData& data = procmeta.getData();
    const ProcessingComponents c = data.getEquivalentChan(component);
    if (!data.channels.contains(c))
        return QString();
    const RecordingDataItem* recording = data.getRecItem(c);
    const QString tag = data.channels.value(c).channelInfo.tag;
    if (!recording)
        return QString();
    for (int i = 0; i < recording->childCount(); ++i) {
        const RecordingTreeItem* child = recording->child(i);
        if (child && child->data(CC::ChanTag, Qt::DisplayRole).toString() == tag)
            return QDir(recording->data(RC::FilePath, Qt::DisplayRole).toString() + QDir::separator() +
                        QString::number(child->data(CC::ChanFileIndex, Qt::DisplayRole).toInt()))
                .absolutePath();
    }
    return QString();
}

// Empties the transmitter series and the time gates and clears m_jexCacheValid, so the next
// recalculateOutput rebuilds them; workbench outputs are left as they are.
void TDEMProcessSite::invalidateJEXCache() {
    m_txStacks.resize(0);
    m_txWaveform.resize(0);
    m_txWaveformTime.resize(0);
    m_timeGates.clear();
    m_jexCacheValid = false;
}

// Counts every read in m_jexReads, failed ones included. The reader applies the JEX channel's
// polarity flag.
bool TDEMProcessSite::buildJexCache() {
    ++m_jexReads;
    const std::string path =
        (getChanData(JexChan, CC::ChanBasePath, Qt::DisplayRole).toString() + QLatin1String(kStackedName))
            .toUtf8()
            .toStdString();
    StackedTsReader reader(path, getChanData(JexChan, CC::ChanPolarityInverted, Qt::DisplayRole).toBool(),
                           VtChannelDataUnits(3));
    const unsigned stacks = reader.getNumberOfStacks();
    // Returning false leaves m_jexCacheValid unset, so recalculateOutput stops and its next call
    // tries the file again.
    if (stacks == 0) {
        qWarning() << "No stacks read for JEX recording";
        return false;
    }
    // The analog delay of the JEX channel's module type shifts the start of the time axis.
    const double delay = double(TDEMProcessor::getChannelAnalogSystemDelay(
        RxChanModuleType(getChanData(JexChan, CC::ChanModuleTypeCol, Qt::DisplayRole).toInt())));
    const StackHeader_S first = reader.getHeaderAt(0);
    const double fs = double(first.sampleRate), f0 = double(first.frequency);
    m_txStacks.resize(0);
    m_txWaveform.resize(0);
    m_txWaveformTime.resize(0);
    // A header without frequency or sampling rate gives no time axis: no waveform, but the
    // receiver computation goes on.
    if (!(f0 > 0) || !(fs > 0)) {
        qWarning() << "JEX stack header without transmitter frequency or sampling rate:" << f0 << fs;
        return true;
    }
    // Start of the transmitter time axis; e.g. f0 = 25 Hz, fs = 10000 Hz and no analog delay give
    // -0.005 + 0.0037 = -0.0013 s.
    const double t0 = -0.125 / f0 + (double(kSampleDelay) / fs - delay);
    const qint64 start = getRecData(TdemChan, RC::StartDateTime, Qt::DisplayRole).toDateTime().toSecsSinceEpoch();
    const qint64 stop = getRecData(TdemChan, RC::StopDateTime, Qt::DisplayRole).toDateTime().toSecsSinceEpoch();
    std::vector<std::vector<double>> used;
    // Only stacks whose header start time lies in [start, stop) of the TDEM recording are kept,
    // each one in m_txStacks and all of them averaged sample by sample into m_txWaveform.
    for (unsigned i = 0; i < stacks; ++i) {
        const qint64 stamp = reader.getHeaderAt(i).startTime;
        if (stamp < start || stamp >= stop)
            continue;
        Stack stack = reader.readStackAt(i);
        m_txStacks.append(toQVector(stack.samples));
        used.push_back(std::move(stack.samples));
    }
    m_txWaveform = toQVector(averageVectorsByElement(used));
    m_txWaveformTime.reserve(m_txWaveform.size());
    // One time per averaged sample, stepping by 1/fs: with fs = 10000 the times are t0, t0 +
    // 0.0001 s, and so on.
    double t = t0;
    while (m_txWaveformTime.size() < m_txWaveform.size()) {
        m_txWaveformTime.append(t);
        t += 1.0 / fs;
    }
    return true;
}

// Two input records count as the same when every listed processor input matches; delaySamples is
// not compared, and with compareMask false the stack mask is left out, which is how the per-stack
// series cache decides on reuse.
bool TDEMProcessSite::sameInputs(const TDEMProcessor::TdemProcessingMeta& a, const TDEMProcessor::TdemProcessingMeta& b,
                                 bool compareMask) const {
    return isEqual(a.rampTime, b.rampTime, 0) && isEqual(a.manualGateDelay, b.manualGateDelay, 0) &&
           isEqual(a.loopLength, b.loopLength, 0) && isEqual(a.loopWidth, b.loopWidth, 0) &&
           isEqual(a.rxArea, b.rxArea, 0) && isEqual(a.txCurrent, b.txCurrent, 0) && a.loopTurns == b.loopTurns &&
           a.windowsPerDecade == b.windowsPerDecade && a.invertPolarity == b.invertPolarity &&
           a.computeResistivity == b.computeResistivity && a.timeRef == b.timeRef &&
           (!compareMask || a.stackMask == b.stackMask);
}

// Builds the processor inputs from the recordings and returns early when the workbench's last
// inputs match, mask included; otherwise runs the processor over the TDEM stacked file and copies
// its series into the workbench's output. A site without a model throws VtException; an unknown
// workbench only logs.
void TDEMProcessSite::recalculateOutput(uint workbenchId) {
    StackRejectionModel* model = getStackMaskModel(TdemChan);
    if (!model)
        throw VtException(tr("The stacked time series of TDEM site %1 cannot be read").arg(getName()).toStdString(),
                          VT_LOCATION("tdem/TDEMProcessSite"), VT_FAILED_TO_OPEN_FILE);
    if (!model->indexByID(workbenchId, 0).isValid()) {
        qWarning() << "No workbench" << workbenchId << "to compute in TDEM site" << getUuid();
        return;
    }
    const bool hasJex = procmeta.getData().hasRecData(JexChan);
    TDEMProcessor::TdemProcessingMeta meta = defaultMeta();
    meta.timeRef = TDWindowTimeRef(1);
    // With OverrideTxMetadata set, the manual gate delay applies and the transmitter values still
    // come from the TDEM recording; otherwise a linked JEX recording supplies them.
    ProcessingComponents source = TdemChan;
    if (getRecData(TdemChan, RC::OverrideTxMetadata, Qt::DisplayRole).toBool())
        meta.manualGateDelay = getRecData(TdemChan, RC::ManualGateDelay, Qt::DisplayRole).toDouble();
    else if (hasJex)
        source = JexChan;
    const double ramp = getRecData(source, RC::TxRampTime, Qt::DisplayRole).toDouble();
    // The ramp is read in microseconds and passed in seconds: 150 becomes 0.00015; a NaN ramp
    // counts as 0.
    meta.rampTime = std::isnan(ramp) ? 0.0 : ramp * 1e-6;

    // The transmitter cache is built before the inputs comparison, so a site whose JEX file holds
    // no stacks computes nothing at all.
    if (hasJex && !m_jexCacheValid) {
        if (!buildJexCache())
            return;
        m_jexCacheValid = true;
    }
    // Read every time: a cached current would be 0 A for a workbench copied from a workbench 0
    // that was never computed.
    meta.txCurrent = getRecData(source, RC::TxCurrent, Qt::DisplayRole).toDouble();
    meta.loopLength = getRecData(source, RC::TxLoopLength, Qt::DisplayRole).toDouble();
    meta.loopWidth = getRecData(source, RC::TxLoopWidth, Qt::DisplayRole).toDouble();
    meta.loopTurns = getRecData(source, RC::TxLoopTurns, Qt::DisplayRole).toUInt();
    const QVariant windows = getRecData(TdemChan, RC::WindowsPerDecade, Qt::DisplayRole);
    // 10 windows per decade when the recording gives no value.
    meta.windowsPerDecade = windows.isValid() ? windows.toUInt() : 10u;
    meta.rxArea = getRecData(TdemChan, RC::DecayNormalisation, Qt::DisplayRole).toDouble();
    meta.invertPolarity = getChanData(TdemChan, CC::ChanPolarityInverted, Qt::DisplayRole).toBool();
    meta.stackMask = model->getMask(workbenchId);

    // Unchanged inputs: only the time gates are refilled, when invalidateJEXCache emptied them,
    // from the processor's last run.
    const auto cached = m_wbProcMeta.constFind(workbenchId);
    if (cached != m_wbProcMeta.cend() && sameInputs(meta, *cached, true)) {
        if (m_timeGates.empty())
            m_timeGates = m_tdemProcessor.getData(TDEMProcessor::GateEdges, 0);
        return;
    }

    // The [] creates the output of a workbench computed for the first time; clear drops its
    // previous results before they are replaced.
    TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    out.clear();
    ++m_computations;
    m_tdemProcessor.processData(getDataPath(TdemChan), meta, false);
    out.rxWaveformTime = toQVector(m_tdemProcessor.getData(TDEMProcessor::WaveformTime, 0));
    out.rxWaveform = toQVector(m_tdemProcessor.getData(TDEMProcessor::Waveform, 0));
    out.resistivity = toQVector(m_tdemProcessor.getData(TDEMProcessor::Resistivity, 0));
    out.resistivityStdev = toQVector(m_tdemProcessor.getData(TDEMProcessor::ResistivityStdv, 0));
    // Gate centres are multiplied by 1000 into decayTimeMs; decay and its deviation are divided by
    // the receiver area, e.g. 4e-3 over an area of 100 gives 4e-5.
    appendScaled(out.decayTimeMs, m_tdemProcessor.getData(TDEMProcessor::GateCentre, 0), 1000.0, false);
    appendScaled(out.decay, m_tdemProcessor.getData(TDEMProcessor::Decay, 0), meta.rxArea, true);
    appendScaled(out.decayStdev, m_tdemProcessor.getData(TDEMProcessor::DecayStdv, 0), meta.rxArea, true);

    // The per-stack series do not depend on the mask: one copy serves every workbench.
    if (!m_stackSeriesValid || !sameInputs(meta, m_stackMeta, false)) {
        m_stackDecays.clear();
        m_stackWaveforms.clear();
        const int stacks = int(meta.stackMask.size());
        m_stackDecays.reserve(stacks);
        m_stackWaveforms.reserve(stacks);
        // The processor keeps a stack's gates from gate 1 on, the decay from gate 3 to the last but
        // one: the per-stack decay is cut to the decay's gates so that it plots on the same times.
        const int gates = out.decayTimeMs.size();
        for (int i = 0; i < stacks; ++i) {
            std::vector<double> gateValues = m_tdemProcessor.getData(TDEMProcessor::StackGates, unsigned(i));
            // E.g. with 20 decay gates a stack of 25 gate values keeps values 2 to 21; a stack
            // with fewer than 22 values is kept whole.
            if (int(gateValues.size()) >= gates + 2)
                gateValues = std::vector<double>(gateValues.begin() + 2, gateValues.begin() + 2 + gates);
            QVector<double> decay;
            appendScaled(decay, gateValues, meta.rxArea, true);
            m_stackDecays.append(decay);
            m_stackWaveforms.append(toQVector(m_tdemProcessor.getData(TDEMProcessor::StackWaveform, unsigned(i))));
        }
        // Recorded so that a later computation differing only in its mask reuses these series.
        m_stackMeta = meta;
        m_stackSeriesValid = true;
    }
    // Each workbench's output gets its own copy of the shared series.
    out.stackDecays = m_stackDecays;
    out.stackWaveforms = m_stackWaveforms;

    if (m_timeGates.empty())
        m_timeGates = m_tdemProcessor.getData(TDEMProcessor::GateEdges, 0);
    // Stored last, so a computation that throws leaves the old inputs in place and the next call
    // computes again.
    m_wbProcMeta[workbenchId] = meta;
}

// ---- series, sources and ranges ----

const QVector<double>& TDEMProcessSite::stackSeries(const QVector<QVector<double>>& series, int stackIndex) const {
    // An out-of-range stack index gives the member m_empty, whose reference stays valid as long as
    // the site.
    if (stackIndex < 0 || stackIndex >= series.size())
        return m_empty;
    return series.constData()[stackIndex];
}

// Transmitter time and time gates are shared by all workbenches; everything else comes from the
// workbench's stored output, and an unknown workbench or a type without a case gives an empty
// vector.
QVector<double> TDEMProcessSite::getData(TDEMDataTypes type, uint workbenchId, int stackIndex) const {
    if (type == TxWaveformTime)
        return m_txWaveformTime;
    if (type == TimeGates)
        return toQVector(m_timeGates);
    const auto it = m_wbOutputs.constFind(workbenchId);
    if (it == m_wbOutputs.cend())
        return {};
    const TdemWorkbenchOutput& out = *it;
    switch (type) {
    case RxWaveformTime:
        return out.rxWaveformTime;
    case RxWaveform:
        return out.rxWaveform;
    case DecayTime:
        return out.decayTimeMs;
    case Decay:
        return out.decay;
    case DecayStdev:
        return out.decayStdev;
    case Resistivity:
        return out.resistivity;
    case ResistivityStdev:
        return out.resistivityStdev;
    case RxWaveformStack:
        return stackSeries(out.stackWaveforms, stackIndex);
    case DecayStack:
        return stackSeries(out.stackDecays, stackIndex);
    default:
        return {};
    }
}

// The graph sources point at the vectors stored in m_wbOutputs, not copies: a later recomputation
// changes what the plot shows, and the pointers must not be used after removeWorkbench drops the
// entry. The [] inserts an empty output for an unknown ID.
GraphDataSources TDEMProcessSite::getRxWaveformData(uint workbenchId) {
    const TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    GraphDataSources s;
    s.keys = &out.rxWaveformTime;
    s.values = &out.rxWaveform;
    return s;
}

// Transmitter sources are the same for every workbench and empty until a JEX cache has been built.
GraphDataSources TDEMProcessSite::getTxWaveformData() {
    GraphDataSources s;
    s.keys = &m_txWaveformTime;
    s.values = &m_txWaveform;
    return s;
}

GraphDataSources TDEMProcessSite::getDecayData(uint workbenchId) {
    const TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    GraphDataSources s;
    s.keys = &out.decayTimeMs;
    s.values = &out.decay;
    s.errors = &out.decayStdev;
    return s;
}

// Resistivity plots against the same gate-centre times as the decay.
GraphDataSources TDEMProcessSite::getResistivityData(uint workbenchId) {
    const TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    GraphDataSources s;
    s.keys = &out.decayTimeMs;
    s.values = &out.resistivity;
    s.errors = &out.resistivityStdev;
    return s;
}

GraphDataSources TDEMProcessSite::getDecayStackDataGraph(uint workbenchId, int stackIndex) {
    const TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    GraphDataSources s;
    s.keys = &out.decayTimeMs;
    s.values = &stackSeries(out.stackDecays, stackIndex);
    return s;
}

GraphDataSources TDEMProcessSite::getRxWaveformStackDataGraph(uint workbenchId, int stackIndex) {
    const TdemWorkbenchOutput& out = m_wbOutputs[workbenchId];
    GraphDataSources s;
    s.keys = &out.rxWaveformTime;
    s.values = &stackSeries(out.stackWaveforms, stackIndex);
    return s;
}

// Every transmitter stack shares the averaged waveform's time axis.
GraphDataSources TDEMProcessSite::getTxWaveformStackDataGraph(int stackIndex) {
    GraphDataSources s;
    s.keys = &m_txWaveformTime;
    s.values = &stackSeries(m_txStacks, stackIndex);
    return s;
}

// Time and waveform axes are linear; decay time is rounded out to whole decades, and decay and
// resistivity get one extra decade at each end.
QPair<double, double> TDEMProcessSite::getDataRange(TDEMDataTypeRanges range, uint workbenchId) const {
    switch (range) {
    case TxWaveformTimeRange:
        return getLinearRanges(m_txWaveformTime);
    case RxWaveformTimeRange:
        return getLinearRanges(getData(RxWaveformTime, workbenchId));
    case TxWaveformRange:
        return getLinearRanges(m_txWaveform);
    case RxWaveformRange:
        return getLinearRanges(getData(RxWaveform, workbenchId));
    case DecayTimeRange:
        return getPowerOf10Ranges(getData(DecayTime, workbenchId), 0);
    case DecayRange:
        return getPowerOf10Ranges(getData(Decay, workbenchId), 1);
    case ResistivityRange:
        return getPowerOf10Ranges(getData(Resistivity, workbenchId), 1);
    default:
        return {0.0, 0.0};
    }
}

// Pads the span by half of it on each side: {2, 6} gives {0, 8}. A flat or empty series gets 1
// instead, e.g. {3, 3} gives {2, 4} and an empty one {-1, 1}.
QPair<double, double> TDEMProcessSite::getLinearRanges(const QVector<double>& values) {
    double lo = 0, hi = 0;
    if (!values.isEmpty()) {
        const auto mm = std::minmax_element(values.cbegin(), values.cend());
        lo = *mm.first;
        hi = *mm.second;
    }
    const double span = hi - lo;
    const double margin = isEqual(span, 0, 0) ? 1.0 : span * 0.5;
    return {lo - margin, hi + margin};
}

// Rounds out to powers of ten, the lower end from the smallest positive value and the upper from
// the largest, each widened by extraDecades: {0.003, 0.5} with 1 gives {1e-4, 10}. Without a
// positive value the upper end is 0.
QPair<double, double> TDEMProcessSite::getPowerOf10Ranges(const QVector<double>& values, int extraDecades) {
    double low = 10000, high = 0;
    for (double v : values) {
        if (v > 0 && v < low)
            low = v;
        high = std::max(high, v);
    }
    const double upper = high > 0 ? std::pow(10.0, std::ceil(std::log10(high)) + extraDecades) : 0.0;
    return {std::pow(10.0, std::floor(std::log10(low)) - extraDecades), upper};
}

// E.g. ten boundaries keep the fourth to the ninth, six values.
std::vector<double> TDEMProcessSite::drawnTimeGates(const std::vector<double>& boundaries) {
    if (boundaries.size() < 4)
        return {};
    return std::vector<double>(boundaries.begin() + 3, boundaries.end() - 1);
}
