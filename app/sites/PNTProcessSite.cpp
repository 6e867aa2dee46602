/*
 * Creates and loads parallel-noise-test sites and writes their CSV header metadata. A new run is
 * built from processing parameters and saved by finishAndSave. An existing site is opened from its
 * metadata handler by checking the cross-power header, loading the result file and comparing the
 * stored metadata hash. Failures set XpUnusable in the inherited warning flags.
 */
#include "sites/PNTProcessSite.h"

#include "common/ProcParams.h"
#include "sites/CrossPowerFileHandler.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

PNTProcessSite::PNTProcessSite(const QString& folderPath_, const ProcParams& params, QObject* parent)
    : ProcessSite(folderPath_, params, parent) {
    siteType = PSITE_PNT;
    // Configurations are set now so cross-power results can be loaded into the output before
    // saving.
    output.setupChannelConfigurations(procmeta.getData());
}

PNTProcessSite::PNTProcessSite(const QString& folderPath_, const ProcmetaHandler& handler, QObject* parent)
    : ProcessSite(folderPath_, handler, parent) {
    siteType = PSITE_PNT;
    const QString xpPath = getPath(QStringLiteral("xp.bin"));
    QFile xp(xpPath);
    CrossPowerFileHandler handlerXp(xpPath);
    // Without a readable cross-power header the site stays unloaded; readCrossPowerHeader has
    // already set the warning.
    if (!readCrossPowerHeader(xp, handlerXp))
        return;
    bool loaded = false;
    try {
        loaded = output.loadFromFile(getResultFilePath(), procmeta.getData());
    } catch (const VtException& e) {
        qWarning() << "PNT result file could not be opened:" << e.what();
    }
    if (!loaded) {
        qWarning() << "Loading pnt output failed at site:" << folderPath;
        warningFlags |= XpUnusable;
        // The output is reset so no partly loaded results remain.
        output = PNTProcessOutput();
        return;
    }
    outputsLoaded = true;
    // A hash mismatch only warns; the loaded results are kept.
    if (!procmeta.validateProcMetaJsonHash(handlerXp.getStoredMetaHash()))
        warningFlags |= HashMismatch;
    populateFrequencyRange();
}

QString PNTProcessSite::getResultFilePath() const {
    return getPath(QStringLiteral("pnt_result") + ".bin");
}

// Logs, deletes the whole site folder and marks the cross powers unusable; returns false for the
// caller to pass on.
bool PNTProcessSite::fail(const char* message) {
    qWarning() << message;
    deleteAllFiles();
    warningFlags |= XpUnusable;
    return false;
}

bool PNTProcessSite::finishAndSave(const ProcParams& params, const SegmentMap& segments) {
    // Checked first because each failure below deletes the folder through fail.
    if (!isSiteFolderPath(folderPath)) {
        qWarning() << "PNT site folder" << folderPath << "is not inside a project; nothing saved";
        warningFlags |= XpUnusable;
        return false;
    }
    procmeta.loadFromProcessParams(params);
    try {
        saveProcmeta();
    } catch (const VtException& e) {
        qWarning() << e.what();
        return fail("procmeta.json save failed in PNTProcessSite::finishAndSave, removing everything");
    }
    bool saved = false;
    try {
        saved = output.saveResultsToFile(getResultFilePath());
    } catch (const VtException& e) {
        qWarning() << e.what();
    }
    if (!saved)
        return fail("PNT result file save failed in PNTProcessSite::finishAndSave, removing everything");
    // Written last, with the hash of the metadata saved above, so a later load can compare them.
    CrossPowerFileHandler xp(getPath(QStringLiteral("xp.bin")));
    if (!xp.writeFile(segments, procmeta.generateProcMetaJsonHash()))
        return fail("xp bin save failed in PNTProcessSite::finishAndSave, removing everything");
    populateFrequencyRange();
    return true;
}

QString PNTProcessSite::getHeaderMetadata(ProcessingComponents c1, ProcessingComponents c2) const {
    const QStringList head{"Channel",          "Recording ID",       "Instrument ID",    "Serial",
                           "Calibration Type", "Electric Dipole[m]", "Start Date (GPS)", "End Date (GPS)"};
    // Three lines: the column names, then channel c1's values, then channel c2's.
    return head.join(';') + "\n" + getChannelHeaderMetadata(c1) + "\n" + getChannelHeaderMetadata(c2);
}

QString PNTProcessSite::getChannelHeaderMetadata(ProcessingComponents c) const {
    const ChannelProcessInfo info = getChannelInfo(c);
    const ChannelInfo& ch = info.channelInfo;
    const bool magnetic = ch.channelType == CHANNEL_TYPE_MAGNETIC;
    // Calibration is N/A for non-magnetic channels. Magnetic ones show None when no calibration
    // was used, Nominal without a file name, else Real with the file name.
    QString calibration = QStringLiteral("N/A");
    if (magnetic) {
        const QString calName = QFileInfo(info.sensorCalFile).fileName();
        if (!procmeta.getData().calibrationUsed)
            calibration = QStringLiteral("None");
        else
            calibration = calName.isEmpty() ? QStringLiteral("Nominal") : "Real (" + calName + ")";
    }
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // An electric channel's dipole length is the sum of its two halves, e.g. 50 + 50 gives 100;
    // the times are the run's start and stop in UTC.
    return QStringList{ch.tag,
                       info.recordingId,
                       ch.instrumentId,
                       magnetic ? ch.sensorSerial : QStringLiteral("N/A"),
                       calibration,
                       magnetic ? QStringLiteral("N/A")
                                : QStringLiteral("%1").arg(ch.dipoleLengthPositive + ch.dipoleLengthNegative),
                       getStartTime(Qt::UTC).toString(format),
                       getStopTime(Qt::UTC).toString(format)}
        .join(';');
}
