/*
 * Turns processed sites or library recordings into flat entries and writes them as a KML document
 * of placemarks or as a semicolon-separated CSV table. Each public export first extracts into the
 * entries list, which is appended to and never cleared, and then calls one writer. Both writers
 * show an information box and return false when there are no entries, and return false without a
 * message when the output path is empty. KML leaves out any entry or point that lacks latitude or
 * longitude, while the CSV writes every entry.
 */
#include "exports/MTKmlCsvExporter.h"

#include "common/RecordingType.h"
#include "common/WriterFile.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "recordings/RecordingDataItem.h"
#include "sites/MTProcessSite.h"
#include "vtlib/base/ProcessingComponents.h"

#include <QDebug>
#include <QMessageBox>
#include <QRegularExpression>

#include <cmath>

namespace {

// Recording and channel columns read for the KML of recordings.
constexpr int kRecType = 2;
constexpr int kRecStation = 4;
constexpr int kRecOperator = 8;
constexpr int kRecNotes = 9;
constexpr int kRecStart = 12;
constexpr int kRecStop = 13;
constexpr int kRecInstrument = 22;
constexpr int kRecLocation = 33;
constexpr int kChanOn = 2;
constexpr int kChanStation = 43;
constexpr int kChanPosition = 48;
constexpr int kChanType = 1;

// Replaces every newline, carriage return and semicolon with a space, so one value can neither
// break a CSV row nor add a column; for example "a;b\nc" becomes "a b c".
QString cleaned(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\n\r;]"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

// Text content of the KML; the same cleaning as the CSV, then escaped for XML.
QString xmlText(const QString& text) { return cleaned(text).toHtmlEscaped(); }

// Fixed notation with 15 decimals, so 12.5 is written as 12.500000000000000.
QString number(double v) { return QString::number(v, 'f', 15); }

// Builds one Placemark with its coordinates in longitude, latitude order; the altitude is appended
// only when it is asked for and is not NaN. The name is escaped here, while the description must
// arrive already escaped.
QString placemark(const QString& name, const QString& description, const QGeoCoordinate& at, bool altitude) {
    QString out;
    out += QStringLiteral("\t<Placemark>\n\t\t<name>") + xmlText(name) + QStringLiteral("\t</name>\n");
    out += QStringLiteral("\t\t<description>") + description + QStringLiteral("</description>\n");
    out += QStringLiteral("\t\t<Point>\n\t\t\t<coordinates>") + number(at.longitude()) + "," + number(at.latitude());
    if (altitude && !std::isnan(at.altitude()))
        out += "," + number(at.altitude());
    out += QStringLiteral("</coordinates>\n\t\t</Point>\n\t</Placemark>\n");
    return out;
}

// Only latitude and longitude decide; a missing altitude does not drop a point.
bool hasPosition(const QGeoCoordinate& c) { return !std::isnan(c.latitude()) && !std::isnan(c.longitude()); }

}  // namespace

MTKmlCsvExporter::MTKmlCsvExporter(QString documentName_, QString outputPath_)
    : documentName(std::move(documentName_)), outputPath(std::move(outputPath_)) {}

bool MTKmlCsvExporter::exportSiteToKml(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites) {
    extractSiteData(sites);
    return writeKml();
}

bool MTKmlCsvExporter::exportSiteToCsv(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites) {
    extractSiteData(sites);
    return writeCsv();
}

bool MTKmlCsvExporter::exportRecordingToKml(QList<RecordingDataItem*> recordings) {
    extractRecData(recordings);
    return writeKml();
}

// Makes one entry per non-null site key; the workbench ID lists are not read here. Instrument and
// operator are read from the site's Ex recording.
void MTKmlCsvExporter::extractSiteData(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites) {
    for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
        const QSharedPointer<MTProcessSite>& site = it.key();
        if (!site)
            continue;
        auto entry = std::make_unique<KmlCsvEntry>();
        entry->name = site->getSiteName();
        entry->instrumentId = site->getRecData(Ex, kRecInstrument, Qt::DisplayRole).toString();
        entry->operatorName = site->getRecData(Ex, kRecOperator, Qt::DisplayRole).toString();
        entry->start = site->getStartTime(Qt::UTC);
        entry->stop = site->getStopTime(Qt::UTC);
        entry->notes = site->getNotes();
        entry->location = site->getLocation();
        entries.push_back(std::move(entry));
    }
}

// Only MT recordings take their station as the name; every other type is named "N/A". For CSAMT
// recordings, each child channel that is switched on and has type 0 becomes a point. When no
// channel qualifies, the points stay empty and writeKml falls back to the recording's own
// location.
void MTKmlCsvExporter::extractRecData(const QList<RecordingDataItem*>& recordings) {
    for (RecordingDataItem* rec : recordings) {
        if (!rec)
            continue;
        auto entry = std::make_unique<KmlCsvEntry>();
        const int type = rec->data(kRecType, Qt::DisplayRole).toInt();
        entry->name = type == REC_TYPE_MT ? rec->data(kRecStation, Qt::DisplayRole).toString() : QStringLiteral("N/A");
        entry->instrumentId = rec->data(kRecInstrument, Qt::DisplayRole).toString();
        entry->notes = rec->data(kRecNotes, Qt::DisplayRole).toString();
        entry->start = rec->data(kRecStart, Qt::DisplayRole).toDateTime();
        entry->stop = rec->data(kRecStop, Qt::DisplayRole).toDateTime();
        entry->operatorName = rec->data(kRecOperator, Qt::DisplayRole).toString();
        entry->location = rec->data(kRecLocation, Qt::UserRole).value<QGeoCoordinate>();
        if (type == REC_TYPE_CSAMT) {
            for (int i = 0; i < rec->childCount(); ++i) {
                RecordingTreeItem* chan = rec->child(i);
                if (!chan || !chan->data(kChanOn, Qt::DisplayRole).toBool() ||
                    chan->data(kChanType, Qt::DisplayRole).toInt() != 0)
                    continue;
                auto point = std::make_unique<KmlPoint>();
                point->label = chan->data(kChanStation, Qt::UserRole).toString();
                point->position = chan->data(kChanPosition, Qt::UserRole).value<QGeoCoordinate>();
                entry->points.push_back(std::move(point));
            }
        }
        entries.push_back(std::move(entry));
    }
}

// Returns true, after showing an information box that names the format, only when nothing was
// extracted.
bool MTKmlCsvExporter::emptyProject(const QString& kind) const {
    if (!entries.empty())
        return false;
    QMessageBox box(QMessageBox::Information, QObject::tr("Empty Project"),
                    QObject::tr("The current project does not have any selected recording to export to %1.").arg(kind),
                    QMessageBox::Ok);
    VtExceptionHandler::presenter()->execBox(box);
    return true;
}

bool MTKmlCsvExporter::writeKml() {
    // The empty check runs first, so the box appears even when no path was given.
    if (emptyProject(QStringLiteral("kml")) || outputPath.isEmpty())
        return false;
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n");
    out += QStringLiteral("\t<name>") + documentName.toHtmlEscaped() + QStringLiteral("</name>\n");
    for (const auto& entry : entries) {
        const QString description = xmlText(entry->instrumentId) + " : " + xmlText(entry->notes);
        // An entry with points writes one placemark per point, each sharing the entry's
        // description and carrying no altitude. An entry without points writes one placemark at
        // its location, with the altitude included.
        if (entry->points.empty()) {
            // Map tools refuse a whole file for one "nan" coordinate.
            if (!hasPosition(entry->location)) {
                qWarning() << "KML: no position for" << entry->name << "- left out";
                continue;
            }
            out += placemark(entry->name, description, entry->location, true);
        } else {
            for (const auto& point : entry->points) {
                if (!hasPosition(point->position)) {
                    qWarning() << "KML: no position for" << point->label << "- left out";
                    continue;
                }
                out += placemark(point->label, description, point->position, false);
            }
        }
    }
    out += QStringLiteral("</Document>\n</kml>");
    // WriterFile::save is given the caller's name for its error report; the method returns true
    // once save returns.
    WriterFile::save(outputPath, out.toUtf8(), "MTKmlCsvExporter::writeKml");
    return true;
}

bool MTKmlCsvExporter::writeCsv() {
    if (emptyProject(QStringLiteral("csv")) || outputPath.isEmpty())
        return false;
    QString out = QStringLiteral("Site Name;Instrument ID;Operator;Notes;Start Time;End Time;"
                                 "Latitude;Longitude;Elevation (m)\n");
    const QString timeFormat = QStringLiteral("ddd MMM dd yyyy hh:mm:ss GPS");
    for (const auto& e : entries) {
        const QStringList values = {cleaned(e->name),
                                    cleaned(e->instrumentId),
                                    cleaned(e->operatorName),
                                    cleaned(e->notes),
                                    e->start.toString(timeFormat),
                                    e->stop.toString(timeFormat),
                                    number(e->location.latitude()),
                                    number(e->location.longitude()),
                                    number(e->location.altitude())};
        // Every value, the last one included, is followed by a semicolon, and the altitude is
        // written even when it is missing.
        for (const QString& v : values)
            out += v + ";";
        out += "\n";
    }
    WriterFile::save(outputPath, out.toUtf8(), "MTKmlCsvExporter::writeCsv");
    return true;
}
