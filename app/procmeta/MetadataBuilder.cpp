/*
 * Fills a metadata record from processing parameters and turns it into the version-3 JSON
 * document. The document holds one entry per non-empty channel, the scalar settings, and each
 * recording object copied in at the top level under its own key. That top-level key is where
 * MetadataReader looks a recording up by rec_id.
 */
#include "procmeta/MetadataBuilder.h"

#include "common/ProcParams.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {
constexpr double kRadToDeg = 57.29577951308232;

// For example dir\coil.cal becomes dir/coil.cal and yields coil.cal; only the file name is
// written, not the directory.
QString fileNameOnly(const std::string& path) {
    // Calibration paths may come with either separator.
    QString p = QString::fromStdString(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).fileName();
}
} // namespace

MetadataBuilder::MetadataBuilder(const ProcParams& params) {
    uuid = params.uuid;
    loadFailed = false;
    // Start and stop are read as seconds since the epoch in UTC; processDateTime is the moment of
    // building.
    processStart = QDateTime::fromSecsSinceEpoch(params.startTime, Qt::UTC);
    processStop = QDateTime::fromSecsSinceEpoch(params.stopTime, Qt::UTC);
    processDateTime = QDateTime::currentDateTimeUtc();
    programVersion = params.programVersion;
    timeZone = params.timeZone;
    localTime = params.localTime;
    timeZoneOffset = params.utcOffset;
    version = 3;
    hasRemote = params.hasRemote;
    processedSiteName = params.siteName;
    hzType = params.hzType;
    combFilter = params.combFilter;
    timeElapsed = params.timeElapsed;
    processType = int(params.processType);
    referenceType = params.referenceType;
    calibrationUsed = params.calibrationUsed;
    exScalSerial = params.exScalSerial;
    eyScalSerial = params.eyScalSerial;
    // The site location comes from the layout of the first recording only; with no recordings it
    // stays default.
    if (!params.recordings.isEmpty()) {
        const QJsonObject layout = params.recordings.first().value(QStringLiteral("layout")).toObject();
        location = QGeoCoordinate(layout.value(QStringLiteral("lat")).toDouble(),
                                  layout.value(QStringLiteral("lon")).toDouble(),
                                  layout.value(QStringLiteral("elev")).toDouble());
    }
    // Must run last, since the document is built from the fields set above.
    constructJson(params);
}

void MetadataBuilder::constructJson(const ProcParams& params) {
    QJsonArray channelList;
    for (auto it = params.channels.cbegin(); it != params.channels.cend(); ++it) {
        const ChanParams& c = it.value();
        // Parameters flagged empty are not written, so the list may be shorter than
        // params.channels.
        if (c.empty)
            continue;
        QJsonObject ch;
        ch.insert(QStringLiteral("rec_id"), QString::fromStdString(c.recordingId));
        ch.insert(QStringLiteral("tag"), QString::fromStdString(c.tag));
        ch.insert(QStringLiteral("scal"), fileNameOnly(c.sensorCalFile));
        ch.insert(QStringLiteral("rxcal"), fileNameOnly(c.rxCalFile));
        // Azimuth is written in degrees: π/2 radians becomes 90.
        ch.insert(QStringLiteral("azimuth"), c.azimuth * kRadToDeg);
        // The map key is stored as label_id, and the reader turns it back into the component.
        ch.insert(QStringLiteral("label_id"), int(it.key()));
        channelList.append(ch);
    }

    QJsonObject json;
    json.insert(QStringLiteral("channels"), channelList);
    // Only 50 and 60 are kept; any other comb filter setting, such as 0 or 55, is written as 0.
    json.insert(QStringLiteral("comb_filter"), (combFilter == 50 || combFilter == 60) ? int(combFilter) : 0);
    json.insert(QStringLiteral("hasRemote"), hasRemote);
    json.insert(QStringLiteral("processed_site_name"), processedSiteName);
    json.insert(QStringLiteral("process_type"), processType);
    // Every reference type other than magnetic is written as electric.
    json.insert(QStringLiteral("reference_type"),
                referenceType == REFERENCE_MAGNETIC ? QStringLiteral("magnetic") : QStringLiteral("electric"));
    json.insert(QStringLiteral("start"), qint64(processStart.toSecsSinceEpoch()));
    json.insert(QStringLiteral("stop"), qint64(processStop.toSecsSinceEpoch()));
    json.insert(QStringLiteral("processDateTime"), qint64(processDateTime.toSecsSinceEpoch()));
    json.insert(QStringLiteral("processOrvantaVersion"), programVersion);
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("time_elapsed"), qint64(timeElapsed));
    // Any nonzero localTime writes local_time, and the reader treats every value but UTC as local.
    json.insert(QStringLiteral("time_zone"), localTime != 0 ? QStringLiteral("local_time") : QStringLiteral("UTC"));
    json.insert(QStringLiteral("time_zone_offset"), timeZoneOffset);
    json.insert(QStringLiteral("uuid"), uuid);
    json.insert(QStringLiteral("version"), 3);
    json.insert(QStringLiteral("notes"), notes);
    json.insert(QStringLiteral("HzType"), int(hzType));
    json.insert(QStringLiteral("calibration_used"), calibrationUsed);
    json.insert(QStringLiteral("Ex_scal_serial"), exScalSerial);
    json.insert(QStringLiteral("Ey_scal_serial"), eyScalSerial);
    // Recordings are inserted last, each under its key, which must be the rec_id the channel
    // entries name.
    for (auto it = params.recordings.cbegin(); it != params.recordings.cend(); ++it)
        json.insert(it.key(), it.value());
    jsonObj = json;
}
