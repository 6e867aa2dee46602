/*
 * Base of a processed site kept in a folder. Site name, notes, status, times, channel data and
 * recording data all come from the ProcmetaHandler, which is filled from processing parameters, a
 * given handler or a procmeta file. Every constructor ends with checkForWarnings, and later steps
 * add further bits to warningFlags. Path helpers build file names inside the folder. The folder
 * checks limit removal to a site folder under a project's _process_sites directory.
 */
#include "sites/ProcessSite.h"

#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "receiverconfig/SensorRangeCalculator.h"
#include "sites/CrossPowerFileHandler.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

ProcessSite::ProcessSite(const QString& folderPath_, const ProcParams& params, QObject* parent)
    : ItemInterface(parent), folderPath(folderPath_) {
    kind = 1;
    procmeta.loadFromProcessParams(params);
    // Warnings are checked after the metadata is loaded, since they read its load result and
    // channel boards.
    checkForWarnings();
}

ProcessSite::ProcessSite(const QString& folderPath_, const ProcmetaHandler& handler, QObject* parent)
    : ItemInterface(parent), folderPath(folderPath_), procmeta(handler) {
    kind = 1;
    checkForWarnings();
}

ProcessSite::ProcessSite(const QString& folderPath_, const QString& procmetaPath, QObject* parent)
    : ItemInterface(parent), folderPath(folderPath_) {
    kind = 1;
    procmeta.loadFromProcMetaFile(procmetaPath, QByteArray("nohash"));
    checkForWarnings();
}

ProcessSite::~ProcessSite() {
    // The handler's recording items are released with the site.
    procmeta.deleteRecItems();
}

QString ProcessSite::getName() const {
    return procmeta.getData().processedSiteName;
}
QString ProcessSite::getSiteName() const {
    return procmeta.getData().processedSiteName;
}
QString ProcessSite::getNotes() const {
    return procmeta.getData().notes;
}
QString ProcessSite::getSourceProgram() const {
    return QStringLiteral("Orvanta");
}
QString ProcessSite::getUuid() const {
    return procmeta.getData().uuid;
}
// Process sites have no layout; an empty object is returned with a warning.
QJsonObject ProcessSite::getLayout() const {
    qWarning() << "unexpected getLayout from ps";
    return QJsonObject();
}

QString ProcessSite::recordingIdOf(ProcessingComponents c) const {
    // Column 0 of the recording data, as display text.
    return getRecData(c, 0, Qt::DisplayRole).toString();
}

QString ProcessSite::getTooltip() const {
    QString text = tr("Name: ") + getName() + "\n";
    if (!getNotes().isEmpty())
        text += tr("Notes: ") + getNotes() + "\n";
    // TDEM and JEX sites show their UUID instead of recording IDs.
    if (siteType == PSITE_TDEM || siteType == PSITE_JEX) {
        text += procmeta.getData().uuid;
    } else {
        // CSAMT sites compare components 9 and 10 in place of Ex and Hx.
        const ProcessingComponents e = siteType == PSITE_CSAMT ? ProcessingComponents(9) : Ex;
        const ProcessingComponents h = siteType == PSITE_CSAMT ? ProcessingComponents(10) : Hx;
        // One recording holding both E and H is named once; otherwise the E and H recordings are
        // listed separately.
        if (recordingIdOf(e) == recordingIdOf(h))
            text += tr("Local E & H: ") + recordingIdOf(e);
        else
            text += tr("Local E: ") + recordingIdOf(e) + "\n" + tr("Remote H: ") + recordingIdOf(h);
    }
    // Reference type 0 is shown as E, any other value as M.
    if (procmeta.getData().hasRemote)
        text += tr("\nRemote Reference(%1): %2")
                    .arg(procmeta.getData().referenceType == 0 ? "E" : "M", recordingIdOf(Rx));
    return text;
}

QString ProcessSite::sensorLine(ProcessingComponents c) const {
    const ChannelInfo info = getChannelInfo(c).channelInfo;
    return info.tag + ": " + info.sensorName + "\n";
}

QString ProcessSite::getExtraTooltip() const {
    QString text = tr("Name: ") + getName() + "\n";
    if (!getNotes().isEmpty())
        text += tr("Notes: ") + getNotes() + "\n";
    // Unlike getTooltip, this always uses Ex and Hx and lists the local magnetic sensors.
    if (recordingIdOf(Ex) == recordingIdOf(Hx))
        text += tr("Local E & H: ") + recordingIdOf(Ex) + "\n";
    else
        text += tr("Local E: ") + recordingIdOf(Ex) + "\n" + tr(" Local H: ") + recordingIdOf(Hx) + "\n";
    text += tr("\nLocal sensors: \n") + sensorLine(Hx) + sensorLine(Hy) + sensorLine(Hz);
    const ProcmetaData& d = procmeta.getData();
    if (d.hasRemote) {
        text += tr("\nRemote Reference(") + (d.referenceType == 0 ? "E" : "M") + "): " + recordingIdOf(Rx);
        // Type 1 lists the remote sensors, and type 0 gives the Rx dipole length in up to six
        // significant digits; other types add nothing more.
        if (d.referenceType == 1) {
            text += tr("\n\nRemote sensors: \n") + sensorLine(Rx) + sensorLine(Ry);
        } else if (d.referenceType == 0) {
            const ChannelInfo rx = getChannelInfo(Rx).channelInfo;
            text += tr("\nRx = %1 [%2 m]").arg(rx.tag).arg(rx.dipoleLengthPositive + rx.dipoleLengthNegative, 0, 'g', 6);
        }
    } else {
        text += tr("\nRemote Reference (None)");
    }
    return text;
}

QDateTime ProcessSite::inTimeSpec(const QDateTime& t, Qt::TimeSpec timeSpec) const {
    // Qt::TimeZone means the site's own zone from getTimeZone; any other spec is converted
    // directly.
    return timeSpec == Qt::TimeZone ? t.toTimeZone(getTimeZone()) : t.toTimeSpec(timeSpec);
}

QDateTime ProcessSite::getStartTime(Qt::TimeSpec timeSpec) const {
    return inTimeSpec(procmeta.getData().processStart, timeSpec);
}

QDateTime ProcessSite::getStopTime(Qt::TimeSpec timeSpec) const {
    return inTimeSpec(procmeta.getData().processStop, timeSpec);
}

QDateTime ProcessSite::getProcessTime(Qt::TimeSpec timeSpec) const {
    return inTimeSpec(procmeta.getData().processDateTime, timeSpec);
}

QTimeZone ProcessSite::getTimeZone() const {
    // The recording's own zone keeps daylight saving and is right for a run chosen in UTC too;
    // only metadata without it falls back to the offset stored with the run.
    const ProcmetaData& d = procmeta.getData();
    return d.timeZone.isValid() ? d.timeZone : QTimeZone(d.timeZoneOffset);
}

QGeoCoordinate ProcessSite::getLocation() const {
    return procmeta.getData().location;
}

// The comparison ignores case; any other text, empty included, counts as unapproved.
ItemStatus ProcessSite::statusFromText(const QString& text) {
    if (text.compare(QLatin1String("approved"), Qt::CaseInsensitive) == 0)
        return ITEM_APPROVED;
    if (text.compare(QLatin1String("rejected"), Qt::CaseInsensitive) == 0)
        return ITEM_REJECTED;
    return ITEM_UNAPPROVED;
}

ItemStatus ProcessSite::getStatus() const {
    return statusFromText(procmeta.getData().status);
}

// The workbench number is ignored: every workbench shares the site's status.
int ProcessSite::getWorkbenchStatus(unsigned) {
    return ProcessSite::getStatus();
}

// Every workbench is editable, and any reason text is cleared.
bool ProcessSite::isWorkbenchEditable(unsigned, QString* reason) {
    if (reason)
        reason->clear();
    return true;
}

QString ProcessSite::stationAndTagName(ProcessingComponents c) const {
    return QStringLiteral("%1 - %2")
        .arg(getRecData(c, RecordingDataCol::StationName, Qt::DisplayRole).toString(),
             getChanData(c, ChannelDataCols::ChanTag, Qt::DisplayRole).toString());
}

// Builds the message shown when the mask file cannot be used, with the details after a blank line.
QString ProcessSite::unusableStackMaskReason(const QString& details) {
    return tr("Mask file unsupported, site cannot be edited") + QStringLiteral("\n\nDetails: ") + details;
}

// Only BoardMismatch is reported, as flag 1 with one numbered message; the argument is ignored.
WarningInfo ProcessSite::getSiteWarningInfo(int) {
    WarningInfo info;
    if (warningFlags & BoardMismatch) {
        info.flags = 1;
        info.messages << tr("%1. Unsupported channel board combination. Contact customer support.").arg(1);
    }
    return info;
}

void ProcessSite::setProcmeta(const ProcmetaHandler& handler) {
    procmeta = handler;
}

QVariant ProcessSite::getRecData(ProcessingComponents c, int column, int role) const {
    return procmeta.getData().getRecData(c, column, role);
}

QVariant ProcessSite::getChanData(ProcessingComponents c, int column, int role) const {
    return procmeta.getData().getChanData(c, column, role);
}

ChannelProcessInfo ProcessSite::getChannelInfo(ProcessingComponents c) const {
    return procmeta.getData().getChannelInfo(c);
}

void ProcessSite::checkForWarnings() {
    // A failed procmeta load and a channel-board mismatch each set their own bit; bits already set
    // are kept.
    if (procmeta.getData().loadFailed) {
        qWarning() << "Loading procmeta failed at site:" << folderPath;
        warningFlags |= ProcmetaFailed;
    }
    if (procmeta.hasChannelBoardMismatch())
        warningFlags |= BoardMismatch;
}

void ProcessSite::populateFrequencyRange() {
    // The range every magnetic channel can use: the highest low bound and the lowest high bound.
    const ProcmetaData& data = procmeta.getData();
    bool any = false;
    double lower = 0.0;
    double upper = 0.0;
    for (ProcessingComponents c : {Hx, Hy, Hz, Rx, Ry}) {
        // Components are looked up through their equivalent channel, and one the site lacks is
        // skipped rather than read.
        if (!data.channels.contains(data.getEquivalentChan(c)))
            continue;
        const ChannelInfo& info = getChannelInfo(c).channelInfo;
        SensorRangeCalculator::SensorRangeParams p;
        p.channelType = info.channelType;
        p.sensorType = info.sensorTypeIndex;
        p.lowPass = info.lowPass;
        p.digitalRange = info.digitalRange;
        const FreqRangeStruct r = SensorRangeCalculator::getChannelRange(p);
        // The first channel present seeds both bounds, and each later one can only narrow them,
        // e.g. 0.001 to 1000 Hz and 0.01 to 500 Hz give 0.01 to 500 Hz.
        lower = any ? std::max(lower, r.lower) : r.lower;
        upper = any ? std::min(upper, r.upper) : r.upper;
        any = true;
    }
    // With no magnetic channel or no overlap, the previous limits are left unchanged.
    if (!any)
        return;
    if (lower >= upper) {
        qWarning() << "Site" << getName() << "has no frequency range common to its channels";
        return;
    }
    minFrequency = lower;
    maxFrequency = upper;
}

bool ProcessSite::isAccessible() const {
    // A site counts as accessible while its cross-power file exists.
    return QFileInfo::exists(getPath(QStringLiteral("xp.bin")));
}

QString ProcessSite::getPath(const QString& name) const {
    // An empty name gives the folder itself.
    return name.isEmpty() ? folderPath : folderPath + QDir::separator() + name;
}

// Two levels up, e.g. a folder project/_process_sites/{uuid} gives project.
QDir ProcessSite::getPrjDir() const {
    // By the path alone: the folder may be gone already.
    return QDir(QDir::cleanPath(folderPath + QStringLiteral("/../..")));
}

void ProcessSite::saveProcmeta() {
    procmeta.saveProcmetaToFile(getPath(QStringLiteral("procmeta.json")));
}

// Name and notes are written to procmeta.json at once, then listeners are told of the change.
void ProcessSite::saveNameAndNote(const QString& name, const QString& notes) {
    procmeta.setSiteName(name);
    procmeta.setNotes(notes);
    saveProcmeta();
    emit stateChangedEvent();
}

void ProcessSite::save(ItemStatus status, const QString& name, const QString& notes) {
    // The status is set first so the single save in saveNameAndNote writes it too.
    procmeta.setStatus(status);
    saveNameAndNote(name, notes);
}

// Accepts only an absolute folder that is not a symbolic link and whose parent directory is named
// _process_sites, e.g. /data/p/_process_sites/{id}.
bool ProcessSite::isSiteFolderPath(const QString& path) {
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isSymLink() || info.fileName().isEmpty() || info.fileName() == QLatin1String(".."))
        return false;
    return QFileInfo(info.absolutePath()).fileName() == QLatin1String("_process_sites");
}

bool ProcessSite::removeSiteFolder(const QString& path, const QString& uuid) {
    const QFileInfo info(QDir::cleanPath(path));
    // Both the braced and the bare form of the UUID are accepted as the folder name.
    const QString braced = uuid.startsWith('{') ? uuid : '{' + uuid + '}';
    const bool named = !uuid.isEmpty() && (info.fileName() == braced || info.fileName() == uuid);
    // Removal needs all of these: a site folder path, an existing directory named after the UUID,
    // and the project marker in the directory above _process_sites.
    const bool ok = isSiteFolderPath(path) && info.isDir() && named &&
                    QFileInfo(info.dir().absoluteFilePath(QStringLiteral("../") +
                                                          QLatin1String(VeltropUtil::PROJECT_MARKER_NAME)))
                        .exists();
    if (!ok) {
        qWarning() << "Refusing to remove" << path << ": not the folder of site" << uuid << "in a project";
        return false;
    }
    // remove_all removes symbolic links themselves and never descends through them.
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    std::filesystem::remove_all(std::filesystem::path(QDir::cleanPath(path).toStdString()), error);
    if (error)
        qWarning() << "Removing site folder" << path << "failed:" << QString::fromStdString(error.message());
    return !error;
}

bool ProcessSite::deleteAllFiles() {
    // The site's own UUID names the folder that may be removed.
    return removeSiteFolder(folderPath, getUuid());
}

// On success the file stays open with the header loaded into handler; each failure sets
// XpUnusable.
bool ProcessSite::readCrossPowerHeader(QFile& file, CrossPowerFileHandler& handler) {
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open cross power file ( " << file.fileName() << " )";
        warningFlags |= XpUnusable;
        return false;
    }
    if (!handler.loadHeader(&file)) {
        qWarning() << "Failed loading xp.bin file header.";
        warningFlags |= XpUnusable;
        return false;
    }
    return true;
}
