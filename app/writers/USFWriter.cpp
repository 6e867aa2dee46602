/*
 * Builds the whole USF text in memory and hands its UTF-8 bytes to WriterFile to save. The text is
 * a file header with the sounding count, then for each sounding a header block of keyed lines and
 * a table of index, time, voltage and error.
 */
#include "writers/USFWriter.h"

#include "vtlib/base/VtException.h"
#include "common/WriterFile.h"

namespace {
// Exponent form with six decimals; for example, 0.00025 gives "2.500000E-04".
QString e(double v) {
    return QString::number(v, 'E', 6);
}
} // namespace

QByteArray USFWriter::text(const QList<USFSounding>& soundings) {
    QString t = "//USF: Universal Sounding Format\n";
    t += "//SOUNDINGS: " + QString::number(soundings.size()) + "\n";
    t += "//END\n";
    for (const USFSounding& s : soundings) {
        t += "/SOUNDING_NAME: " + s.name + "\n";
        t += QString("/ARRAY: ") + (s.offsetLoop ? "OFFSET LOOP" : "CENTRAL LOOP") + "\n";
        t += "/DATE: " + s.date.toString("yyyy-MM-dd") + "\n";
        if (s.hasLocation)
            t += "/LOCATION: " + e(s.longitude) + ", " + e(s.latitude) + ", " + e(s.elevation) + "\n";
        t += "/LOOP_SIZE: " + e(s.loopLength) + ", " + e(s.loopWidth) + "\n";
        t += "/COIL_SIZE: " + e(s.coilArea) + "\n";
        t += "/LOOP_TURNS: " + e(s.loopTurns) + "\n";
        t += "/CURRENT: " + e(s.current) + "\n";
        t += "/FREQUENCY: " + e(s.frequency) + "\n";
        t += "/RAMP_TIME: " + e(s.rampTime) + "\n";
        t += "/TIME_DELAY: " + e(s.timeDelay) + "\n";
        // The point count is the shortest of the three series, so no series is indexed past its
        // end. For example, 20 times, 20 voltages and 18 errors give 18 rows.
        const size_t points = std::min({s.times.size(), s.voltages.size(), s.errors.size()});
        t += "/POINTS: " + QString::number(points) + "\n";
        t += "/LENGTH_UNITS: M\n";
        t += "/VOLTAGE_UNITS: V/M2\n";
        t += "/SWEEPS: 1\n";
        t += "/SWEEP_NUMBER: 1\n";
        t += "/END\n";
        t += "INDEX, TIME, VOLTAGE, ERROR_BAR\n";
        // Rows are numbered from 1, not 0.
        for (size_t i = 0; i < points; ++i)
            t += QString::number(i + 1) + ", " + e(s.times[i]) + ", " + e(s.voltages[i]) + ", " + e(s.errors[i]) + "\n";
    }
    // The count in the file header is the list size, including soundings that have zero points.
    return t.toUtf8();
}

void USFWriter::save(const QString& path, const QList<USFSounding>& soundings) {
    WriterFile::save(path, text(soundings), VT_LOCATION("writers/USFWriter").c_str());
}
