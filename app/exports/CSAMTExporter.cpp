/*
 * Exports CSAMT processing results in two steps. extractSiteData turns each chosen site and
 * workbench into a CSAMTSiteExportData key and collects that workbench's output under it.
 * saveDataCSV then writes one row per key, output and frequency. saveFieldCSV instead runs
 * CSFieldExporter once for each distinct E or H recording folder behind the keys. exportSitesToCSV
 * runs both steps in that order, because the save functions read only the collected map.
 */
#include "exports/CSAMTExporter.h"

#include "common/RecordingDataCol.h"
#include "common/WriterFile.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionModel.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/CSFieldExporter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Degrees per radian (180 / pi), used to convert phases given in radians.
constexpr double kRadToDeg = 57.29577951308232;
// The largest value a 32-bit unsigned integer holds; it marks a missing or unrepresentable time.
constexpr int64_t kNoTime = 4294967295LL;

// Seconds since 1970 as 32-bit unsigned; anything it cannot hold reads as 4294967295.
int64_t gpsSeconds(const QVariant& value) {
    const QDateTime when = value.toDateTime();
    if (!when.isValid())
        return kNoTime;
    // A time before 1970, or at or past the marker, cannot be stored and also gives the marker.
    // Example: 1970-01-01 00:01:00 UTC gives 60.
    const qint64 s = when.toSecsSinceEpoch();
    return s < 0 || s >= kNoTime ? kNoTime : s;
}

double acceptedPercent(CSAMTProcessSite& site, unsigned int id) {
    // Only the E channel's mask model is asked; a site without one gives NaN.
    const StackRejectionModel* model = site.getMaskModel(CsamtE);
    if (!model)
        return NAN;
    const std::vector<bool> mask = model->getMask(id);
    const auto accepted = std::count(mask.begin(), mask.end(), true);
    // Example: a mask of 8 stacks with 6 accepted gives 75. An empty mask divides 0 by 0 and gives
    // NaN.
    return double(accepted) / double(mask.size()) * 100.0;
}

QString fixed15(double v) { return QString::number(v, 'f', 15); }

// A series shorter than the frequency list still yields a full row, with NaN in its column.
double at(const QVector<double>& series, int i) { return i < series.size() ? series[i] : NAN; }

QString osPath(const QString& path) {
    std::string s = path.toUtf8().toStdString();
    fixPathBasedOnOS(s);
    return QString::fromStdString(s);
}

} // namespace

CSAMTExporter::CSAMTExporter(QString path_) : path(std::move(path_)) {}

bool CSAMTExporter::exportSitesToCSV(const SiteMap& sites, CSAMTSiteExportType type) {
    extractSiteData(sites);
    return type == FieldDataCSVExport ? saveFieldCSV() : saveDataCSV();
}

void CSAMTExporter::extractSiteData(const SiteMap& sites) {
    for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
        CSAMTProcessSite* site = it.key().data();
        if (!site)
            continue;
        for (unsigned int id : it.value()) {
            CSAMTSiteExportData d;
            d.stationId = QStringLiteral("%1 - %2").arg(site->getSiteName(), site->getWbName(id, CsamtE));
            d.siteId = site->getUuid();
            d.workbenchId = id;
            d.startTime = gpsSeconds(site->getRecData(CsamtE, RecordingDataCol::StartDateTime, Qt::DisplayRole));
            d.endTime = gpsSeconds(site->getRecData(CsamtE, RecordingDataCol::StopDateTime, Qt::DisplayRole));
            d.location = site->getLocation();
            d.gridTrueAzimuth = site->getRecData(CsamtE, RecordingDataCol::LineTrueAzimuth, Qt::DisplayRole).toDouble();
            const QString hTag = site->getChanData(CsamtH, 0, Qt::DisplayRole).toString();
            // The last character of the H channel's tag chooses the azimuth column. A tag ending
            // in 4 or higher reads H4Azimuth; any other ending reads H1Azimuth, including a
            // non-digit, which converts to 0.
            const int hColumn =
                hTag.right(1).toInt() > 3 ? RecordingDataCol::H4Azimuth : RecordingDataCol::H1Azimuth;
            d.hAzimuth = site->getRecData(CsamtH, hColumn, Qt::DisplayRole).toDouble();
            d.eRecordingPath = site->getRecData(CsamtE, RecordingDataCol::FilePath, Qt::DisplayRole).toString().toUtf8();
            d.hRecordingPath = site->getRecData(CsamtH, RecordingDataCol::FilePath, Qt::DisplayRole).toString().toUtf8();
            // The mask of the workbench exported, not of the one the model shows.
            d.acceptedStacksPercent = acceptedPercent(*site, id);
            // Keys equal in station, site and workbench id share one entry, so a pair given twice
            // appends its output twice to the same list.
            data[d].append(site->getOutputByID(id));
        }
    }
}

bool CSAMTExporter::saveDataCSV() {
    if (data.isEmpty()) {
        qWarning() << "no data to export in CSAMTExporter::saveCSV";
        return false;
    }
    if (path.isEmpty()) {
        qWarning() << "path empty in CSAMTExporter::saveCSV";
        return false;
    }
    // Line breaks and semicolons in the station id become spaces, so each record stays on one line
    // with its columns in place.
    static const QRegularExpression breaks(QStringLiteral("[\n\r;]"));
    QString text = QStringLiteral(
        "StationID;TimeseriesStart_GPS;TimeseriesEnd_GPS;Latitude[WGS84];Longitude[WGS84];GridTrueAzimuth[deg];"
        "HAzimuth[deg];AcceptedStacks[%];Frequency[Hz];EFieldMagnitude[(V/m)^2];HFieldMagnitue[nT^2];"
        "RhoMagnitude[Ohm.m];ImpMagnitude;Phase[deg];RhoMagnitudeError[Ohm.m];ImpMagnitudeError;PhaseError[deg];"
        "FileVersion\n");
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const CSAMTSiteExportData& d = it.key();
        // The station columns are built once per key and repeated before every frequency row of
        // that key's outputs.
        const QString prefix = QString(d.stationId).replace(breaks, QStringLiteral(" ")) + ';' +
                               QString::number(d.startTime) + ';' + QString::number(d.endTime) + ';' +
                               fixed15(d.location.latitude()) + ';' + fixed15(d.location.longitude()) + ';' +
                               QString::number(d.gridTrueAzimuth, 'g', 6) + ';' +
                               QString::number(d.hAzimuth, 'g', 6) + ';' +
                               QString::number(d.acceptedStacksPercent, 'f', 2) + ';';
        for (const CSAMTProcessOutput* out : it.value()) {
            // Phases not in degrees are taken as radians, and the phase errors are converted with
            // the same factor.
            const double phaseFactor = out->phaseUnit == Degrees ? 1.0 : kRadToDeg;
            for (int i = 0; i < out->frequencies.size(); ++i) {
                const double values[] = {out->frequencies[i],
                                         at(out->meanEPower, i),
                                         at(out->meanHPower, i),
                                         at(out->rhoXY, i),
                                         at(out->impXY, i),
                                         at(out->phaseXY, i) * phaseFactor,
                                         at(out->rhoErrXY, i),
                                         at(out->impErrXY, i),
                                         at(out->phaseErrXY, i) * phaseFactor};
                text += prefix;
                for (double v : values)
                    text += fixed15(v) + ';';
                text += QStringLiteral("1;\n");
            }
        }
    }
    WriterFile::save(path, text.toUtf8(), "CSAMTExporter::saveDataCSV");
    return true;
}

QString CSAMTExporter::fieldFilePath(const QString& chosenPath, const QString& recordingFolder) {
    // The chosen path's last four characters (its ".csv") are dropped before the folder name is
    // added. A path shorter than four characters gives just the name and ".csv".
    return osPath(chosenPath.left(std::max(0, chosenPath.size() - 4)) + QDir(osPath(recordingFolder)).dirName() +
                  QStringLiteral(".csv"));
}

bool CSAMTExporter::saveFieldCSV() {
    QStringList folders;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        for (const QByteArray& raw : {it.key().eRecordingPath, it.key().hRecordingPath}) {
            // E and H recordings may share a folder; each folder is exported once.
            const QString folder = osPath(QString::fromUtf8(raw));
            if (!folders.contains(folder))
                folders << folder;
        }
    for (const QString& folder : folders) {
        CSFieldExporter exporter(folder.toUtf8().toStdString(), fieldFilePath(path, folder).toUtf8().toStdString());
        exporter.processFiles();
    }
    // False only when no folder was collected, as happens with no data.
    return !folders.isEmpty();
}
