/*
 * Builds the HEAD section of a PLT file as text: a ">HEAD" line and a blank line, one indented
 * KEY=value line per field, then a closing blank line. Names, company, country and program fields
 * are quoted, while dates, coordinates and elevation are written bare.
 */
#include "writers/PLTHeader.h"

#include "writers/ResultHeaderFields.h"

#include <QCoreApplication>

namespace {
QString line(const QString& key, const QString& value, bool quoted) {
    return "    " + key + "=" + (quoted ? "\"" + value + "\"" : value) + "\n";
}
} // namespace

QString PLTHeader::write(const ResultHeaderFields& f) {
    QString text = ">HEAD\n\n";
    text += line("DATAID", f.siteName, true);
    text += line("ACQBY", f.company, true);
    text += line("FILEBY", f.fileBy, true);
    text += line("ACQDATE", f.acqDate, false);
    text += line("FILEDATE", f.fileDate, false);
    text += line("COUNTRY", f.country, true);
    text += line("LAT", f.latitude, false);
    text += line("LON", f.longitude, false);
    text += line("ELEV", f.elevation, false);
    text += line("UNITS", "M", false);
    text += line("STDVERS", "SEG 1.0", true);
    text += line("PROGVERS", QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion(), true);
    // An empty value with quoting gives PROGDATE="" rather than a bare key.
    text += line("PROGDATE", QString(), true);
    // Matches the 1.0E32 that PLTExporter writes into every cell whose value is not finite.
    text += line("EMPTY", "1.0E+32", false);
    text += "\n";
    return text;
}
