/*
 * Implements the MT processed site: opening it from its folder, storing a newly processed site,
 * and computing and caching the results of each workbench. Opening reads the header of "xp.bin" to
 * decide whether the site can be used, then builds the mask, its mapper and the workbench view.
 * Results are loaded on first use through loadOutputs, which reads each workbench's plot cache and
 * computes a stale one again from the cross powers. finishAndSave writes procmeta.json, xp.bin,
 * the unedited plot cache and the mask in that order. Results that cannot be stored are collected
 * in m_unstoredResults and reported once. The overlap inflation factors come from the metadata or
 * from the recording and are copied into every new output.
 */
#include "sites/MTProcessSite.h"

#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "sites/CPFinalResults.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/MaskItemRole.h"
#include "sites/RobustMaskData.h"
#include "sites/VTMask.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/KVRZNL6Processing.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/MTResultHeader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double radToDeg = 57.29577951308232;
// Used as the first part of every error location, as "processing/MTProcessSite:<n>".
const char* const location = "processing/MTProcessSite";
// The run's window layout kept in the site's metadata, so that a site moved without its recording
// (a site archive, a recording deleted or renamed) keeps honest errors. Older readers skip it.
const QLatin1String inflationKey("overlap_inflation");
// Two parallel arrays of the same length, paired by index: frequency i has factor i.
const QLatin1String inflationFrequencies("frequencies");
const QLatin1String inflationFactors("factors");
// Whether the site's spectra hold a vertical field, noted when the site is made, so that the site
// table tells a tipper without reading results.
const QLatin1String verticalFieldKey("vertical_field");

// False for an empty map. True as soon as one frequency's average matrix holds a vertical field.
bool anyVerticalField(const std::map<double, CrossPowerAvgOut>& averages) {
    return std::any_of(averages.begin(), averages.end(),
                       [](const auto& entry) { return holdsVerticalField(entry.second.matrix); });
}

// Empty when the metadata keeps none, or keeps something no run could have made.
std::map<double, double> keptInflations(const QJsonObject& metadata) {
    // A missing key gives an empty object and empty arrays, so the loop adds nothing and the
    // result is empty.
    const QJsonObject kept = metadata.value(inflationKey).toObject();
    const QJsonArray frequencies = kept.value(inflationFrequencies).toArray();
    const QJsonArray factors = kept.value(inflationFactors).toArray();
    if (frequencies.size() != factors.size())
        return {};
    std::map<double, double> out;
    for (int i = 0; i < frequencies.size(); ++i) {
        // A missing or non-numeric entry reads as -1 or 0, which fails the check below. For
        // example, frequencies [1.0, 2.0] with factors [1.5, 0.8] give an empty map, because 0.8
        // is below 1.
        const double f = frequencies.at(i).toDouble(-1.0);
        const double factor = factors.at(i).toDouble(0.0);
        // Overlapping windows are never worth more than independent ones: a factor is at least 1.
        if (!std::isfinite(f) || f <= 0.0 || !std::isfinite(factor) || factor < 1.0)
            return {};
        // A frequency listed twice keeps its first factor.
        out.emplace(f, factor);
    }
    return out;
}

QString fileName(const char* name) {
    return QString::fromLatin1(name);
}

// The first part of the names of a raw channel's files. The site's recording rows come from its
// metadata, which keeps no folder: the recording is then the project's folder of that name, two
// levels above the site's own.
QString rawChannelPrefix(const ProcessSite& site, ProcessingComponents c) {
    QString recording = site.getRecData(c, RecordingDataCol::FilePath, Qt::DisplayRole).toString();
    if (recording.isEmpty())
        recording = QDir::cleanPath(site.getFolderPath() + "/../../" +
                                    site.getRecData(c, 0, Qt::DisplayRole).toString());
    // For a channel base path "/a/b/chan/run1", this gives the folder name "chan" and the file
    // part "run1", so the result is "<recording>/chan/run1".
    const QFileInfo prefix(site.getChanData(c, ChannelDataCols::ChanBasePath, Qt::UserRole).toString());
    return recording + QDir::separator() + QFileInfo(prefix.path()).fileName() + QDir::separator() +
           prefix.fileName();
}
} // namespace

// The site of a run in progress. Its files, mask and outputs are made later by finishAndSave.
MTProcessSite::MTProcessSite(const QString& folderPath_, const ProcParams& params, QObject* parent)
    : ProcessSite(folderPath_, params, parent) {
    siteType = PSITE_MT;
}

MTProcessSite::MTProcessSite(const QString& folderPath_, const ProcmetaHandler& handler, QObject* parent)
    : ProcessSite(folderPath_, handler, parent) {
    siteType = PSITE_MT;
    const QString procmetaPath = getPath(fileName("procmeta.json"));
    const bool procmetaExists = QFileInfo::exists(procmetaPath);
    {
        // The file is opened only so that an unreadable one is reported. procmetaExists was taken
        // earlier, so it reflects the folder as it was before any rebuild below.
        QFile procmetaFile(procmetaPath);
        if (!procmetaFile.open(QIODevice::ReadOnly))
            qWarning() << "Failed to open procmeta.json file ( " << procmetaPath << " )";
    }
    const QString xpPath = getPath(QStringLiteral("xp.bin"));
    QFile xp(xpPath);
    CrossPowerFileHandler handlerXp(xpPath);
    // A header that cannot be read returns before initializeMask, so the site is left without a
    // mask, mapper or view.
    if (!readCrossPowerHeader(xp, handlerXp))
        return;
    const int version = handlerXp.getVersion();
    // A newer file is never read with an older layout, whatever the metadata says.
    if (version > int(CrossPowerFileHandler::FILE_VERSION)) {
        qWarning() << "site" << folderPath << "is unavailable. Trying to load an unsupported xp.bin version"
                   << version;
        warningFlags |= NewerFormat;
        return;
    }
    if (version < int(CrossPowerFileHandler::LEGACY_VERSION)) {
        qWarning() << "site" << folderPath << "is unavailable. Trying to load an unsupported xp.bin version"
                   << version;
        warningFlags |= XpUnusable;
        return;
    }
    // A version 3 file can rebuild the metadata. A version 4 or 5 file with no procmeta.json
    // cannot be used. A version 4 or 5 file whose metadata has invalid channel types carries on
    // with that metadata.
    if (!procmetaExists || procmeta.hasInvalidChanTypes()) {
        if (version == int(CrossPowerFileHandler::LEGACY_VERSION)) {
            // Copied before loadFromV3xpbin overwrites the metadata, so the user's name, notes and
            // status can be put back.
            const ProcmetaData previous = procmeta.getData();
            if (procmeta.loadFromV3xpbin(&xp)) {
                // What the user set on an existing "procmeta.json" survives the rebuild.
                if (procmetaExists && !previous.loadFailed) {
                    procmeta.setSiteName(previous.processedSiteName);
                    procmeta.setNotes(previous.notes);
                    procmeta.getData().status = previous.status;
                }
                // A failed write is only logged: the site still opens with the rebuilt metadata in
                // memory.
                try {
                    saveProcmeta();
                } catch (const VtException& e) {
                    qWarning() << "Writing the rebuilt procmeta.json failed:" << e.what();
                }
            }
        } else if (!procmetaExists) {
            qWarning() << "site" << folderPath
                       << "is unavailable. Trying to load an unsupported xp.bin version" << version;
            warningFlags |= XpUnusable;
            return;
        }
    }
    // A mismatch between the metadata and the hash stored in xp.bin only raises a flag; the site
    // still loads.
    if (!procmeta.validateProcMetaJsonHash(handlerXp.getStoredMetaHash()))
        warningFlags |= HashMismatch;
    m_xpVersion = version;
    supported = procmeta.getData().isSupportedProcess;
    initializeMask();
}

QString MTProcessSite::getPlotCacheFileName(const QString& folder, int id) {
    // Folder "/p/s" and id 3 give "/p/s/plot_cache_3.bin", with the platform's separator. A
    // negative id wraps through unsigned, so -1 gives 4294967295.
    return folder + QDir::separator() + "plot_cache_" + QString::number(unsigned(id)) + ".bin";
}

void MTProcessSite::showError(const QString& message, int line, int type) {
    VtExceptionHandler::getInstance()->showError(message, QStringLiteral("%1:%2").arg(location).arg(line),
                                                 VtExceptionType(type));
}

void MTProcessSite::failNewSite(const QString& message, int line, int type) {
    showError(message, line, type);
    // Removes the site's files after telling the user, so a site that failed is not found at the
    // next opening.
    deleteAllFiles();
}

void MTProcessSite::failNotStored(const QString& file, const QString& reason) {
    failNewSite(tr("Site %1 was processed, but Orvanta could not store it: its file %2 could not be written. "
                   "The site is not kept; process it again once that file can be written.\n\n%3")
                    .arg(getName(), file, reason),
                172, VT_WRITING_FAILED);
}

bool MTProcessSite::finishAndSave(const std::map<double, CrossPowerAvgOut>& averages,
                                  const SegmentMap& segments, const RobustList& robust) {
    if (!isSiteFolderPath(folderPath)) {
        showError(tr("Processing failed for site %1. The site folder \"%2\" is not inside a project.")
                      .arg(getName(), folderPath),
                  38, VT_INVALID_DIRECTORY);
        return false;
    }
    // The factors and the vertical-field flag go into the metadata before it is saved. The hash
    // below is then taken from the metadata as written, and it is stored in the xp.bin header for
    // validateProcMetaJsonHash to check at opening.
    keepOverlapInflations();
    keepVerticalField(averages);
    try {
        saveProcmeta();
    } catch (const VtException& e) {
        failNewSite(QString::fromStdString(e.message), 37, e.type);
        return false;
    }
    CrossPowerFileHandler xp(getPath(fileName("xp.bin")));
    const QByteArray hash = procmeta.generateProcMetaJsonHash();
    // This is checked after procmeta.json is written, so failNewSite also removes that file again.
    if (segments.empty()) {
        failNewSite(tr("Processing failed for site %1. No cross powers generated").arg(getName()), 38,
                    VT_UNKNOWN_ERROR);
        return false;
    }
    QString failure;
    // Passing `failure` makes the handler return its reason instead of showing it, so the user
    // sees a single message that names the file.
    if (!xp.writeFile(segments, hash, &failure)) {
        qWarning() << "writeCrossPowerDump failed";
        failNotStored(xp.getPath(), failure);
        return false;
    }
    // newOutput carries the overlap inflations, so the stored cache holds them.
    MTProcessOutput output = newOutput();
    output.setAvgMatrices(averages);
    bool saved = false;
    try {
        saved = output.save(getPlotCacheFileName(folderPath, 0));
    } catch (const VtException& e) {
        qWarning() << "Writing the unedited plot cache failed:" << e.what();
        failure = QString::fromStdString(e.message);
    }
    m_outputs[0] = output;
    if (!saved) {
        qWarning() << " ProcessSite::finish failed to create a valid processed site.";
        // Its folder goes with it: a site left half written would turn up at the next opening
        // after the user was told it is not kept.
        failNotStored(getPlotCacheFileName(folderPath, 0),
                      failure.isEmpty() ? tr("The file could not be written.") : failure);
        return false;
    }
    // The file was just written in the current format.
    m_xpVersion = CrossPowerFileHandler::FILE_VERSION;
    // The mask, mapper and view must exist before savePreProcessedRobust, which adds workbenches
    // through them.
    initializeMask();
    // With robust filters, savePreProcessedRobust writes the mask itself. Without any, the mask is
    // written here holding only the unedited workbench.
    QString maskFailure = savePreProcessedRobust(segments, robust);
    if (robust.empty())
        maskFailure = saveMask(); // the site's "mask" exists from the start, with its unedited workbench
    // Set here so that loadOutputs does not reread from disk the outputs just computed.
    outputsLoaded = true;
    populateFrequencyRange();
    // The results stand without the mask file, but the user learns that the workbenches are not stored.
    if (!maskFailure.isEmpty())
        showError(
            tr("Site %1 was processed, but Orvanta could not write its mask file %2. The site's workbenches "
               "and their statuses are not stored until that file can be written.\n\n%3")
                .arg(getName(), getPath(fileName("mask")), maskFailure),
            171, VT_WRITING_FAILED);
    // Robust workbench results that storeResult could not write are reported here, after the site
    // is complete.
    reportUnstoredResults();
    return true;
}

void MTProcessSite::keepUnreadMaskFile() {
    const QString path = getPath(fileName("mask"));
    QFile mask(path);
    if (!mask.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = mask.readAll();
    mask.close();
    // The site is built at every opening: the same unread content is kept once, not once per opening.
    const QDir folder(folderPath);
    // Sizes are compared first, so only a copy of equal size is read to compare its content.
    for (const QFileInfo& kept : folder.entryInfoList({fileName("mask.unread*")}, QDir::Files)) {
        if (kept.size() != content.size())
            continue;
        QFile earlier(kept.absoluteFilePath());
        if (earlier.open(QIODevice::ReadOnly) && earlier.readAll() == content)
            return;
    }
    // The copy is written under the path VeltropUtil::freePath gives for "mask.unread", which the
    // pattern above matches at the next opening.
    const QString copy = VeltropUtil::freePath(path + ".unread");
    if (!QFile::copy(path, copy))
        qWarning() << "Could not keep a copy of the unread mask file" << path;
}

void MTProcessSite::initializeMask() {
    m_mask = new VTMask(getPath(fileName("mask")), getUuid(), this);
    const quint32 maskErrors = m_mask->loadError();
    // The mask's load error bits are merged into the site's warning flags.
    warningFlags |= int(maskErrors);
    // An unreadable or corrupt mask file is copied aside before anything can save over it.
    if (maskErrors & (VTMask::LoadNotLoaded | VTMask::LoadCorrupted))
        keepUnreadMaskFile();
    m_mapper = new CPModelMapper(m_mask, this);
    m_view = new CPProxyModel(m_mapper, CPWorkbench, this);
    m_view->setSourceModel(m_mask->model());
    // The status of the unedited workbench, in row 0, is kept in procmeta.json, not in the mask.
    // It is copied into the model here, and save() writes it back to procmeta.
    m_mask->model()->setData(m_mask->model()->index(0, 0), int(statusFromText(procmeta.getData().status)),
                             StatusRole);
    m_activeWorkbench = m_mask->getSelectedWorkbenchID(OutputNone);
    // Keeps m_activeWorkbench following the view's selection. The m_mask check covers a selection
    // made after the mask is gone.
    connect(m_view, &CPProxyModel::selectionChanged, this, [this](const QModelIndex&, const QModelIndex&) {
        if (m_mask)
            m_activeWorkbench = m_mask->getSelectedWorkbenchID(OutputNone);
    });
}

void MTProcessSite::replaceMask(VTMask* mask) {
    VTMask* oldMask = m_mask;
    CPModelMapper* oldMapper = m_mapper;
    m_mask = mask;
    // The new mapper is made and bound to the view before the old mapper and mask are deleted, so
    // the view never holds a deleted mapper.
    m_mapper = new CPModelMapper(m_mask, this);
    if (m_view)
        m_view->rebind(m_mapper);
    delete oldMapper;
    delete oldMask;
    m_activeWorkbench = m_mask->getSelectedWorkbenchID(OutputNone);
}

QString MTProcessSite::saveMask() {
    return writeMask(0);
}

// `withoutWorkbench` is the id to leave out of the file, and 0 leaves none out. An unwritable mask
// returns a reason without touching the file.
QString MTProcessSite::writeMask(unsigned withoutWorkbench) {
    if (!m_mask || !m_maskWritable)
        return tr("Its content could not be read when the site was opened, so it is not written over.");
    try {
        if (m_mask->save(withoutWorkbench))
            return QString();
    } catch (const VtException& e) {
        return QString::fromStdString(e.message);
    }
    // After a refused save, the reason is chosen in this order: a newer file, too many time
    // ranges, then a general failure.
    if (m_mask->loadError() & VTMask::LoadNewerVersion)
        return tr("It was written by a newer version of Orvanta.");
    if (m_mask->tooManyTimeRanges(withoutWorkbench))
        return tr("A time mask holds more time ranges at one frequency than the file can store.");
    return tr("The file could not be written.");
}

QString MTProcessSite::removeWorkbench(unsigned id) {
    // Id 0 is the unedited workbench and can never be deleted.
    if (!m_view || id == 0 || m_mapper->findRowByID(CPWorkbench, id) < 0)
        return tr("The site has no workbench %1 to delete.").arg(id);
    // The file is written without the workbench first: a refused write leaves it listed, in
    // the file and here alike, so no later save can drop it behind the user's back.
    const QString failure = writeMask(id);
    if (!failure.isEmpty())
        return failure;
    // The row, the in-memory output and the plot cache are dropped only after the file no longer
    // lists the workbench. A cache file that cannot be removed is ignored.
    m_view->removeRow(m_view->indexByID(id));
    m_outputs.remove(id);
    QFile::remove(getPlotCacheFileName(folderPath, int(id)));
    return QString();
}

QString MTProcessSite::savePreProcessedRobust(const SegmentMap& segments, const RobustList& robust) {
    if (!m_mask || !m_mapper || !m_view) {
        qWarning() << "mask not initialized when trying to save robust mask! Failed";
        return tr("The site's masks were not set up.");
    }
    if (robust.empty())
        return QString();
    // The new workbench shows resistivity with rotation 0 and rotation type -1.
    QMap<int, QVariant> data;
    data.insert(OutputModeRole, QVariant::fromValue(OutputResistivity));
    data.insert(RotationRole, 0.0);
    data.insert(RotationTypeRole, -1);
    m_view->addRow(tr("Robust"), data);
    // The new workbench is addressed as id 1 here and when its output is stored in m_outputs[1].
    m_view->select(m_view->indexByID(1));

    // A second proxy over the same model, filtered to robust filter rows. It lives only for this
    // call.
    CPProxyModel robustView(m_mapper, CPRobustFilter);
    robustView.setSourceModel(m_mask->model());
    int selected = 1;
    for (size_t k = 0; k < robust.size(); ++k) {
        const RobustMetadata& meta = robust[k].first;
        QMap<double, RobustMaskData> perFrequency;
        for (const auto& entry : robust[k].second)
            perFrequency.insert(entry.first, entry.second);
        // Columns hold the per-frequency masks, the algorithm, the threshold and the maximum
        // rejection ratio. Each row is named like "name [1.5]".
        QMap<int, QVariant> row;
        row.insert(0, QVariant::fromValue(perFrequency));
        row.insert(1, int(meta.algorithm));
        row.insert(2, meta.threshold);
        row.insert(3, meta.maxRejectionRatio);
        robustView.addRow(
            QStringLiteral("%1 [%2]").arg(QString::fromStdString(meta.name)).arg(meta.threshold), row);
        // The filter marked default is selected as row k + 1, and row 1 is selected when none is
        // marked. With several defaults, the last one wins.
        if (meta.isDefault)
            selected = int(k) + 1;
    }
    m_mapper->selectRow(selected, CPRobustFilter);

    MTProcessOutput output = newOutput();
    // The robust workbench's output is computed with its filter selected, and generateProcOutput
    // stores its plot cache.
    generateProcOutput(m_view->getSelectedIndex(), segments, output);
    m_outputs[1] = output;
    // Selection goes back to row 0 before the write, so the unedited workbench is the one stored
    // as selected.
    m_mapper->selectRow(0, CPWorkbench);
    return saveMask();
}

void MTProcessSite::loadOutputs() {
    // An inaccessible site leaves the flag unset, so a later call tries again.
    if (outputsLoaded || !isAccessible())
        return;
    loadProcessOutputs();
    outputsLoaded = true;
    // Told once the outputs are in place: while the box is up the page may draw, which asks for them.
    reportUnstoredResults();
}

void MTProcessSite::loadProcessOutputs() {
    populateFrequencyRange();
    if (!m_mask)
        return;
    MTProcessOutput output = newOutput();
    // The unedited result comes from its cache or is computed again from xp.bin. When neither
    // works, every workbench would be computed against nothing.
    if (!resultsFileUpToDate(0, output) && !genUneditedCache(output)) {
        qWarning() << "Unedited Result not present and cannot be regenerated. Mask cannot be loaded.";
        // The mapper and the view move to the replacement; the unread file stays as it is.
        m_maskWritable = false;
        replaceMask(new VTMask(QString(), getUuid(), this));
        return;
    }
    m_outputs[0] = output;

    // The cross powers are read once, only when a workbench needs them, and released after.
    CrossPowerFileHandler xp(getPath(fileName("xp.bin")));
    bool xpTried = false;
    const SegmentMap* segments = nullptr;
    const SegmentMap none;
    // Row 0 is the unedited workbench, already handled above.
    for (int i = 1; i < m_view->rowCount(); ++i) {
        const QModelIndex row = m_view->index(i, 0);
        const unsigned id = row.data(WorkbenchIdRole).toUInt();
        MTProcessOutput wbOutput = newOutput();
        if (!resultsFileUpToDate(id, wbOutput)) {
            qWarning() << "Workbench #" << i << "plot cache out-dated/missing/corrupted. Regenerating...";
            if (!xpTried) {
                xpTried = true;
                try {
                    segments = xp.getCPData();
                } catch (const VtException& e) {
                    qWarning() << "Reading the cross powers failed:" << e.what();
                }
            }
            // Without its cross powers an older but whole result is kept rather than the unedited one.
            const bool older = wbOutput.resultHandler.version == MTResultHeader::UNTRIMMED_VERSION &&
                               !wbOutput.resultHandler.results.empty();
            if (segments || !older) {
                wbOutput = newOutput();
                generateProcOutput(row, segments ? *segments : none, wbOutput);
            }
        }
        m_view->setData(row, wbOutput.resultHandler.combined != 0 ? 33 : 0, 255);
        m_outputs[id] = wbOutput;
    }
}

QMap<unsigned, MTProcessOutput>& MTProcessSite::getOutputContainer() {
    // Both accessors load the outputs first. operator[] inserts an empty output for an id that has
    // none.
    loadOutputs();
    return m_outputs;
}

MTProcessOutput& MTProcessSite::getOutputByID(unsigned id) {
    loadOutputs();
    return m_outputs[id];
}

QString MTProcessSite::getWbName(unsigned id) const {
    return m_view ? m_view->indexByID(id).data(WorkbenchNameRole).toString() : QString();
}

ItemStatus MTProcessSite::getStatus() const {
    if (!m_view)
        return ITEM_UNAPPROVED;
    // The status of the selected workbench. It is unapproved without a view or without a stored
    // status.
    const QVariant status = m_view->getSelectedIndex().data(StatusRole);
    return status.isValid() ? ItemStatus(status.toInt()) : ITEM_UNAPPROVED;
}

int MTProcessSite::getWorkbenchStatus(unsigned workbenchId) {
    const QVariant status = m_view ? m_view->indexByID(workbenchId).data(StatusRole) : QVariant();
    bool ok = false;
    const int value = status.toInt(&ok);
    // -1 when there is no view, no such workbench, or no integer status.
    return status.isValid() && ok ? value : -1;
}

bool MTProcessSite::isWorkbenchEditable(unsigned workbenchId, QString* reason) {
    const QVariant editing = m_view ? m_view->indexByID(workbenchId).data(EditingTypeRole) : QVariant();
    bool ok = false;
    // Only a workbench whose editing type reads as a non-zero integer counts as editable.
    const bool combined = editing.isValid() && editing.toInt(&ok) != MTEditingUncombined && ok;
    if (reason)
        *reason =
            combined ? QString() : tr("Uncombined mode no longer supported, workbench cannot be edited");
    return combined;
}

WarningInfo MTProcessSite::getSiteWarningInfo(int workbenchId) {
    WarningInfo info = ProcessSite::getSiteWarningInfo(workbenchId);
    // A negative id means the active workbench.
    const unsigned id = workbenchId < 0 ? m_activeWorkbench : unsigned(workbenchId);
    const QVariant editing = m_view ? m_view->indexByID(id).data(EditingTypeRole) : QVariant();
    bool ok = false;
    const int type = editing.toInt(&ok);
    if (!editing.isValid() || !ok || type == 0) {
        info.flags |= 1;
        // Messages are numbered after those of the base class. Two earlier messages make this one
        // "3.".
        info.messages << tr("%1. Uncombined mode no longer supported, workbench cannot be edited")
                             .arg(info.messages.size() + 1);
    }
    const QString errorBars = errorBarWarning();
    if (!errorBars.isEmpty()) {
        info.flags |= 1;
        info.messages << QStringLiteral("%1. %2").arg(info.messages.size() + 1).arg(errorBars);
    }
    return info;
}

bool MTProcessSite::resultsFileUpToDate(unsigned id, MTProcessOutput& output) {
    const QString path = getPlotCacheFileName(folderPath, int(id));
    if (!QFileInfo::exists(path))
        return false;
    try {
        if (!output.load(path))
            return false;
    } catch (...) {
        showError(QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, path)),
                  319, VT_INVALID_DATA_FILE);
        return false;
    }
    const unsigned version = output.resultHandler.version;
    // A newer cache is never used. A current cache is always used. An UNTRIMMED_VERSION cache is
    // used only for the unedited result. Any older cache is used only for an edited workbench that
    // is not combined, since such a workbench is not edited.
    if (version > MTResultHeader::CURRENT_VERSION)
        return false;
    if (version == MTResultHeader::CURRENT_VERSION)
        return true;
    // An edited workbench stored before its count took a robust filter's trimming into account
    // is computed again whole: its errors would be too narrow, and a frequency the editor
    // recomputes would be counted otherwise than the rest. The unedited result has no filter.
    if (version == MTResultHeader::UNTRIMMED_VERSION)
        return id == 0;
    return id != 0 && output.resultHandler.combined == 0;
}

bool MTProcessSite::genUneditedCache(MTProcessOutput& output) {
    qWarning() << "Unedited plot cache out-dated/missing/corrupted. Regenerating...";
    CrossPowerFileHandler xp(getPath(fileName("xp.bin")));
    // A file that fails verification marks the site XpUnusable, and no result is taken from it.
    if (!xp.verifyFile()) {
        qWarning() << "Could not regenerate plot cache, xp.bin file is corrupt";
        warningFlags |= XpUnusable;
        return false;
    }
    const SegmentMap* segments = nullptr;
    try {
        segments = xp.getCPData();
    } catch (const VtException& e) {
        qWarning() << "Reading the cross powers failed:" << e.what();
    }
    if (!segments || segments->empty()) {
        qWarning() << "Unable to load all Cross Powers data when generating unedited plot cache file";
        return false;
    }
    std::map<double, CrossPowerAvgOut> finals;
    for (const auto& entry : *segments) {
        // A frequency without records has no result.
        if (entry.second.empty())
            continue;
        // Every record is kept: no mask and no rotation apply to the unedited result.
        const std::vector<bool> all(entry.second.size(), true);
        finals[entry.first] =
            MTEditing::GetMaskedFinalMatrix(entry.first, entry.second, all, 0.0, MT_ROTATION_NONE, true);
    }
    output.setAvgMatrices(finals);
    // The results stand for this session even when they cannot be stored; the user is told.
    storeResult(output, 0);
    return true;
}

void MTProcessSite::storeResult(MTProcessOutput& output, unsigned id) {
    const QString path = getPlotCacheFileName(folderPath, int(id));
    QString failure;
    bool saved = false;
    try {
        saved = output.save(path);
    } catch (const VtException& e) {
        failure = QString::fromStdString(e.message);
    }
    if (saved)
        return;
    qWarning() << "Unable to save data into plot cache file" << path << failure;
    // Each failed path is noted in native form, followed by the reason when there is one.
    m_unstoredResults << (failure.isEmpty()
                              ? QDir::toNativeSeparators(path)
                              : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), failure));
}

void MTProcessSite::reportUnstoredResults() {
    if (m_unstoredResults.isEmpty())
        return;
    // The list is emptied before the box is shown, so a call made again while the box is up finds
    // nothing to report.
    const QStringList files = std::exchange(m_unstoredResults, QStringList());
    showError(tr("Orvanta could not store results of site %1: they are computed again from its cross powers "
                 "whenever the site is opened, until these files can be written.\n\n%2")
                  .arg(getName(), files.join(QLatin1Char('\n'))),
              532, VT_WRITING_FAILED);
}

const std::map<double, double>& MTProcessSite::overlapInflations() {
    if (m_overlapInflationsKnown)
        return m_overlapInflations;
    // Marked known before the lookup, so an empty result is cached as well and the recording is
    // not laid out again on every call.
    m_overlapInflationsKnown = true;
    m_overlapInflations = keptInflations(procmeta.getData().jsonObj);
    if (!m_overlapInflations.empty())
        return m_overlapInflations;
    const float comb = float(procmeta.getData().combFilter);
    try {
        if (getRecData(Ex, RecordingDataCol::IsDecimated, Qt::DisplayRole).toBool()) {
            const QVariant v = getRecData(Ex, RecordingDataCol::DecimationScheme, Qt::UserRole);
            // The scheme may be stored either as a decimationScheme or as a plain unsigned number.
            const decimationScheme scheme =
                v.canConvert<decimationScheme>() ? v.value<decimationScheme>() : decimationScheme(v.toUInt());
            m_overlapInflations = MTK712DecimatedProcessing::schemeOverlapInflations(scheme, comb);
        } else {
            // At the rate of the file header, as the run took it.
            m_overlapInflations =
                KVRZNL6Processing::rawOverlapInflations(rawChannelPrefix(*this, Ex).toStdString(), comb);
        }
    } catch (const VtException& e) {
        // A layout that fails leaves the map empty, which errorBarWarning then reports.
        qWarning() << "The windows of the site's recording cannot be laid out again:" << e.what();
        m_overlapInflations.clear();
    }
    return m_overlapInflations;
}

QString MTProcessSite::errorBarWarning() {
    // A site without its recording rows (not yet bound to a library) has nothing to lay out.
    if (!procmeta.getData().hasRecData(Ex) || !overlapInflations().empty())
        return QString();
    return tr(
        "The windows of the site's recording cannot be laid out again: its error bars count overlapping "
        "windows as independent and are too narrow");
}

void MTProcessSite::keepOverlapInflations() {
    QJsonObject& metadata = procmeta.getData().jsonObj;
    // The key is removed before overlapInflations() runs. A first call made here therefore lays
    // the windows out from the recording, instead of reading back the old metadata.
    metadata.remove(inflationKey);
    const std::map<double, double>& inflations = overlapInflations();
    if (inflations.empty())
        return;
    QJsonArray frequencies, factors;
    for (const auto& entry : inflations) {
        frequencies.append(entry.first);
        factors.append(entry.second);
    }
    metadata.insert(inflationKey,
                    QJsonObject{{inflationFrequencies, frequencies}, {inflationFactors, factors}});
}

void MTProcessSite::keepVerticalField(const std::map<double, CrossPowerAvgOut>& averages) {
    procmeta.getData().jsonObj.insert(verticalFieldKey, anyVerticalField(averages));
}

bool MTProcessSite::hasTipper() const {
    // No vertical channel means no tipper. Otherwise the unedited results in memory decide.
    // Without them the stored flag decides, and metadata that has no flag counts as having a
    // tipper.
    if (procmeta.getData().hzType == HZ_NONE)
        return false;
    const auto unedited = m_outputs.constFind(0);
    if (unedited != m_outputs.cend() && !unedited->resultHandler.results.empty())
        return anyVerticalField(unedited->resultHandler.results);
    const QJsonValue kept = procmeta.getData().jsonObj.value(verticalFieldKey);
    return kept.isBool() ? kept.toBool() : true;
}

MTProcessOutput MTProcessSite::newOutput() {
    MTProcessOutput output;
    output.resultHandler.overlapInflations = overlapInflations();
    return output;
}

CPFinalResultsParams MTProcessSite::finalResultsParams(const QModelIndex& workbench) const {
    CPFinalResultsParams params;
    const QDateTime start = getStartTime(Qt::UTC);
    // The start time is 0 when it is invalid or not after the epoch.
    params.startTime =
        start.isValid() && start.toSecsSinceEpoch() > 0 ? quint64(start.toSecsSinceEpoch()) : 0;
    params.timeOffset = qint32(procmeta.getData().timeZoneOffset);
    params.phaseUnit = m_mask ? m_mask->phaseUnit() : Degrees;
    // The mask model holds the rotation in its own unit; the engine takes degrees.
    const double angle = workbench.data(RotationRole).toDouble();
    // For example, 0.5 rad becomes about 28.65 degrees.
    params.rotationAngle = params.phaseUnit == Radians ? angle * radToDeg : angle;
    params.rotation = MtRotation(workbench.data(RotationTypeRole).toInt());
    return params;
}

void MTProcessSite::generateProcOutput(const QModelIndex& workbench, const SegmentMap& segments,
                                       MTProcessOutput& output) {
    if (!m_mask || !workbench.isValid())
        return;
    const CPFinalResultsParams params = finalResultsParams(workbench);
    // Seeded with the unedited output, which is empty when m_outputs has no id 0.
    CPFinalResults results(m_outputs.value(0), m_mask, params);
    const OutputMode mode = OutputMode(workbench.data(OutputModeRole).toUInt());
    // An index from m_view is mapped to the mask model, where the mask keeps its groups.
    const QModelIndex group =
        m_view && workbench.model() == m_view ? m_view->mapToSource(workbench) : workbench;
    QVector<double> times;
    // For each frequency, the segment results are computed, the masks are refreshed with the
    // segment times, and the masks are then applied. Frequencies without records are skipped.
    for (const auto& entry : segments) {
        const std::vector<CrossPowerOut_t>& records = entry.second;
        if (records.empty())
            continue;
        results.updateCurrentCpOutput(entry.first, records, mode);
        times.resize(int(records.size()));
        for (int k = 0; k < times.size(); ++k)
            times[k] = results.segmentTime(records[size_t(k)].time);
        m_mask->refreshMasksForFreq(entry.first, times, results.segmentResults(), records.size(), mode,
                                    group);
        results.maskResults(entry.first, records);
    }
    // Called once after every frequency is refreshed.
    m_mask->flush();
    output = results.output();
    if (segments.empty()) {
        // Nothing was computed: the unedited results stand in for this session. Not stored, and
        // marked as a result still to compute, so that no save stores them as this workbench's.
        output.resultHandler.version = MTResultHeader::UNTRIMMED_VERSION;
        return;
    }
    output.resultHandler.version = MTResultHeader::CURRENT_VERSION;
    // Stored under the workbench's own id. A failed write goes to m_unstoredResults.
    storeResult(output, workbench.data(WorkbenchIdRole).toUInt());
}

bool MTProcessSite::setActiveWorkbench(unsigned id, QString* failure) {
    if (!m_view)
        return false;
    const int row = m_mapper->findRowByID(CPWorkbench, id);
    if (row < 0)
        return false;
    const unsigned stored = m_activeWorkbench;
    m_view->select(m_view->index(row, 0));
    m_activeWorkbench = id;
    const QString reason = saveMask();
    // When the write fails, the previous workbench is selected again. stateChangedEvent is emitted
    // in either case.
    if (!reason.isEmpty()) {
        // Not kept for this session only: it would be gone at the next opening.
        const int previous = m_mapper->findRowByID(CPWorkbench, stored);
        if (previous >= 0)
            m_view->select(m_view->index(previous, 0));
        m_activeWorkbench = stored;
    }
    emit stateChangedEvent();
    if (failure)
        *failure = reason;
    return reason.isEmpty();
}

QString MTProcessSite::save(unsigned id, ItemStatus status, const QString& name, const QString& notes) {
    QString failure;
    const QModelIndex row = m_view ? m_view->indexByID(id) : QModelIndex();
    // Edited workbenches keep their status in the mask file, and a failed write restores the old
    // status. The unedited workbench keeps its status in procmeta.
    if (id != 0) {
        const QVariant stored = row.data(StatusRole);
        if (m_view)
            m_view->setData(row, int(status), StatusRole);
        failure = saveMask();
        if (!failure.isEmpty() && m_view)
            m_view->setData(row, stored, StatusRole);
    } else {
        if (m_view)
            m_view->setData(row, int(status), StatusRole);
        procmeta.setStatus(status);
    }
    // Name and notes are saved even when the mask write failed. The returned reason covers only
    // the mask.
    saveNameAndNote(name, notes);
    return failure;
}

void MTProcessSite::getGraphData(SiteGraphData& data, const ProcessOutput& output, FreqRangeStruct range,
                                 PhaseUnit unit, bool tipperHidden) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool convert = output.phaseUnit != unit;
    auto phase = [&](double v) -> double {
        if (!convert)
            return v;
        // Converted through float. For example, 1 rad becomes 57.29578 degrees.
        return unit == Degrees ? double(float(v) * 57.29578f) : double(float(v) * 0.017453292f);
    };
    ProcessOutput source = output; // shares the series
    const QList<QVector<double>*> in = source.allSeries();
    ProcessOutput target;
    const QList<QVector<double>*> out = target.allSeries();
    // Only frequencies within the range, bounds included, are copied.
    for (int i = 0; i < output.frequencies.size(); ++i) {
        const double f = output.frequencies[i];
        if (f < range.lower || f > range.upper)
            continue;
        // Series 0 to 30 are copied, and a value missing from a series becomes NaN. Series 9 to
        // 16, 26, 28 and 30 are converted as phases, and series 25 and above are blanked when the
        // tipper is hidden.
        for (int s = 0; s <= 30; ++s) {
            double v = in[s]->value(i, nan);
            const bool tipper = s >= 25;
            const bool isPhase = (s >= 9 && s <= 16) || s == 26 || s == 28 || s == 30;
            if (tipper && tipperHidden)
                v = nan;
            else if (isPhase)
                v = phase(v);
            out[s]->append(v);
        }
    }
    // Only the SiteGraphData part of target is copied into data, so the fields data adds beyond it
    // are kept.
    static_cast<SiteGraphData&>(data) = static_cast<SiteGraphData&>(target);
    data.tipperBlanked = tipperHidden;
}
