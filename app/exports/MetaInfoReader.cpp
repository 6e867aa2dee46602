/*
 * Builds the plain-text INFO section that describes one processed site and workbench. It covers
 * the site's identity, duration, coordinates, GPS and temperature ranges, filter and robust
 * settings, rejected cross-powers, and per-channel blocks for the electric, magnetic and reference
 * stations. getHumanReadableInfo takes the procmeta data from the site it is given, while
 * durationSeconds, stationLines, getEData and getHData read the reader's own site member. Each
 * block starts with ">INFO MAXINFO=" followed by the number of lines after it.
 */
#include "exports/MetaInfoReader.h"

#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "recordings/RecordingDataItem.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "vtlib/base/ReceiverTypes.h"

#include <QDir>

#include <cmath>
#include <cstring>

namespace {
// Counts to volts: the electric input spans 2^23 counts per volt of range, the magnetic 2^31.
const double electricCount = std::ldexp(1.0, -23);
const double magneticCount = std::ldexp(1.0, -31);

// Six significant digits, so 1234.5678 becomes "1234.57".
QString num(double v) {
    return QString::number(v, 'g', 6);
}

QString pad(int spaces) {
    return QString(spaces, ' ');
}

// Counts converted in single precision, as the receiver's own tools show them.
QString volts(qint64 counts, float scale) {
    return num(double(float(counts) * scale));
}

// A value that is not a number falls back to row 0, and an ID at or past RECEIVER_TYPE_COUNT gives
// "Unknown". strnlen bounds the read to the name field, so a name that fills the whole field
// without a terminator is cut at the field's size.
QString receiverName(const QVariant& value) {
    bool ok = false;
    const uint id = value.toUInt(&ok);
    const uint row = ok ? id : 0;
    if (row >= uint(RECEIVER_TYPE_COUNT))
        return QStringLiteral("Unknown");
    const char* name = receiverArray[row].commercialName;
    return QString::fromLatin1(name, int(strnlen(name, sizeof receiverArray[row].commercialName)));
}
// "WARNING:" and the site's error-bar warning on a line of its own; empty when it has none.
QString warningLine(MTProcessSite& site) {
    const QString warning = site.errorBarWarning();
    return warning.isEmpty() ? QString() : pad(4) + "WARNING: " + warning + "\n";
}
} // namespace

// Whole seconds between the site's UTC start and stop.
qint64 MetaInfoReader::durationSeconds() const {
    return site->getStopTime(Qt::UTC).toSecsSinceEpoch() - site->getStartTime(Qt::UTC).toSecsSinceEpoch();
}

// Sums the used and the total cross-powers over all frequencies and returns the rejected share as
// a fraction, not a percent. For example, 90 used of 100 gives 0.1, which the caller multiplies by
// 100.
double MetaInfoReader::getTotalRejectedCpPercentage(const std::map<double, CrossPowerAvgOut>& averages) {
    quint64 kept = 0, available = 0;
    for (const auto& entry : averages) {
        kept += entry.second.numUsed;
        available += entry.second.numTotal;
    }
    return double(available - kept) / double(available);
}

QString MetaInfoReader::stationLines(ProcessingComponents component) const {
    const RecordingDataItem* item = site->procmetaHandler().getData().getRecItem(component);
    // A component without its recording shows empty texts.
    const auto column = [item](int c) { return item ? item->data(c, Qt::DisplayRole) : QVariant(); };
    const QString p = pad(9);
    QString text;
    text += p + "RECORDING ID: " + column(RecordingDataCol::UniqueID).toString() + "\n";
    text +=
        p + "INSTRUMENT TYPE: " + (item ? receiverName(column(RecordingDataCol::RxType)) : QString()) + "\n";
    text += p + "STATION NAME: " + column(RecordingDataCol::StationName).toString() + "\n";
    text += p + "OPERATOR: " + column(RecordingDataCol::Operators).toString() + "\n";
    text += p + "AZIMUTH: " + (item ? num(column(RecordingDataCol::E1Azimuth).toDouble()) : QString()) + "\n";
    return text;
}

QString MetaInfoReader::getEData(ProcessingComponents component) {
    const ChannelProcessInfo channel = site->procmetaHandler().getData().getChannelInfo(component);
    const ChannelInfo& c = channel.channelInfo;
    // Volts per count for this channel: the sensor range times 2^-23, divided by the product of
    // pre-gain, attenuation and gain.
    const float scale = float((c.sensorRange * electricCount) / (c.preGain * c.attenuation * c.gain));
    const double duration = double(durationSeconds());
    const QString p = pad(11);
    QString text;
    text += p + "TAG: " + c.tag + "\n";
    text += p + "LENGTH: " + num(c.dipoleLengthPositive + c.dipoleLengthNegative) + " [m]\n";
    // AC is the peak-to-peak span; the maximum is widened to 64 bits before the minimum is
    // subtracted.
    text += p + "AC: " + volts(qint64(c.maxSample) - c.minSample, scale) + " [V]\n";
    text += p + "DC: " + num(c.dcLevel) + " [V]\n";
    text += p + "NEGATIVE RES: " + num(c.negativeResistance) + QString::fromUtf8(" [\u2126]\n");
    text += p + "POSITIVE RES: " + num(c.positiveResistance) + QString::fromUtf8(" [\u2126]\n");
    // The calibration line is left out when no file is set, whereas the magnetic block writes
    // "---" instead.
    if (!channel.sensorCalFile.isEmpty())
        text += p + "CAL NAME: " + channel.sensorCalFile + "\n";
    // Saturated frames as a percent of 20 times the duration in seconds; for example, 40 frames
    // over 100 s give 40 / 2000 * 100 = 2.
    text += p + "SATURATION: " + num(c.saturatedFrames / (20.0 * duration) * 100.0) + "%\n";
    text += p + "MIN VALUE: " + volts(c.minSample, scale) + " [V]\n";
    text += p + "MAX VALUE: " + volts(c.maxSample, scale) + " [V]\n";
    return text;
}

QString MetaInfoReader::getHData(ProcessingComponents component, QString calibrationName) {
    const ChannelProcessInfo channel = site->procmetaHandler().getData().getChannelInfo(component);
    const ChannelInfo& c = channel.channelInfo;
    // The magnetic scale uses 2^-31 and divides by the gain only.
    const float scale = float((c.sensorRange * magneticCount) / c.gain);
    const double duration = double(durationSeconds());
    const QString p = pad(11);
    QString text;
    text += p + "TAG: " + c.tag + "\n";
    text += p + "SENSOR TYPE: " + c.sensorName + "\n";
    text += p + "DETECTED SENSOR TYPE: " + c.sensorNameDetected + "\n";
    text += p + "AC: " + volts(qint64(c.maxSample) - c.minSample, scale) + " [V]\n";
    text += p + "DC: " + num(c.dcLevel) + " [V]" + "\n";
    text += p +
            (calibrationName.isEmpty() ? QStringLiteral("CAL NAME: --- ") : "CAL NAME: " + calibrationName) +
            "\n";
    text += p + "SENSOR SERIAL: " + c.sensorSerial + "\n";
    text += p + "SATURATION: " + num(c.saturatedFrames / (20.0 * duration) * 100.0) + " %\n";
    text += p + "MIN VALUE: " + volts(c.minSample, scale) + " [V]\n";
    text += p + "MAX VALUE: " + volts(c.maxSample, scale) + " [V]\n";
    return text;
}

QString MetaInfoReader::getHumanReadableInfo(const QSharedPointer<MTProcessSite>& s, int workbenchId) {
    const ProcmetaData& m = s->procmetaHandler().getData();
    const RecordingDataItem* ex = m.getRecItem(Ex);
    const auto exColumn = [ex](int c) { return ex ? ex->data(c, Qt::DisplayRole) : QVariant(); };
    const QString p4 = pad(4), p6 = pad(6), p7 = pad(7), p9 = pad(9);
    const QString degree = QString(QChar(0x00B0));

    QString text;
    // The site's whole label: the file's DATAID holds only its station.
    text += p4 + "SITE: " + m.processedSiteName + "\n";
    text += p4 + "PROJECT NAME: " + s->getPrjDir().dirName() + "\n";
    text += p4 + "UNIQUE ID: " + s->getUuid() + "\n";
    text += p4 + "PROCESS DATE: " + s->getProcessTime(Qt::TimeZone).toString("yyyy-MM-dd hh:mm") + "\n";
    text += p4 + "DURATION: " + VeltropUtil::getDurationStr(durationSeconds(), false) + " \n";
    text += p4 + "DECLINATION: " +
            (ex ? QString::number(exColumn(RecordingDataCol::Declination).toInt()) : QString()) + degree +
            "\n";
    QString coordinates;
    if (m.location.isValid()) {
        // The degree-minute-second text is split on ", " and only its first two parts, latitude
        // and longitude, are kept, so any altitude part is dropped. An invalid location leaves the
        // line empty.
        const QStringList parts = m.location.toString(QGeoCoordinate::DegreesMinutesSeconds).split(", ");
        coordinates = parts.value(0) + ", " + parts.value(1);
    }
    text += p4 + "COORDINATES: " + coordinates + "\n";
    // An invalid value, which includes the case of a missing Ex recording, prints "N/A" instead of
    // a range.
    const QVariant gpsMin = exColumn(RecordingDataCol::GpsMin);
    text += p4 + "GPS (MIN - MAX): " +
            (gpsMin.isValid() ? gpsMin.toString() + " - " + exColumn(RecordingDataCol::GpsMax).toString()
                              : QStringLiteral("N/A")) +
            "\n";
    const QVariant tempMin = exColumn(RecordingDataCol::TemperatureMin);
    text += p4 + "TEMPERATURE (MIN - MAX): " +
            (tempMin.isValid() ? tempMin.toString() + degree + " - " +
                                     exColumn(RecordingDataCol::TemperatureMax).toString() + degree
                               : QStringLiteral("N/A")) +
            "\n";
    text += p4 + "COMB FILTER: " + m.combFilterText.toUpper() + "\n";
    text += p4 + "FINE ROBUST: " + (m.robustEnabled ? "ENABLED" : "NONE") + "\n";
    if (m.robustEnabled)
        text += p6 + "ROBUST ALGORITHM: " +
                VeltropUtil::getRobustAlgorithmNameFromType(RobustAlgorithm(m.robustTypeId)) +
                ", RATIO: " + num(double(m.robustMaxRejectionRatio)) +
                ", ATTACK: " + num(double(m.robustThreshold)) + "\n";
    text += p4 + "EDITING WORKBENCH" + "\n";
    const MTProcessOutput& output = s->getOutputByID(unsigned(workbenchId));
    text += p7 + "TOTAL REJECTED CROSSPOWERS: " +
            QString::number(getTotalRejectedCpPercentage(output.resultHandler.results) * 100.0, 'f', 4) +
            "%\n";

    // The workbench's robust settings, as stored when its mask row was made from robust results.
    const CPProxyModel* view = s->getWorkbenchView();
    const QModelIndex row = view ? view->indexByID(unsigned(workbenchId)) : QModelIndex();
    // Only rows with a nonzero robust ID get a line. An attack below 1e-6 counts as no stored
    // settings, and an algorithm that does not read as an integer falls back to type 0. The stored
    // ratio is a fraction and is printed times 100.
    if (row.isValid() && row.data(RobustIdRole).toUInt() != 0) {
        bool ok = false;
        const int algorithm = row.data(RobustAlgorithmRole).toInt(&ok);
        const double attack = row.data(RobustAttackRole).toDouble();
        const double ratio = row.data(RobustRejectRole).toDouble();
        if (attack < 0.000001)
            text += p7 + "ROBUST METADATA NOT AVAILABLE ON THIS MASK" + "\n";
        else
            text += p7 + "ROBUST ALGORITHM: " +
                    VeltropUtil::getRobustAlgorithmNameFromType(RobustAlgorithm(ok ? algorithm : 0)) +
                    ", ATTACK: " + num(attack) + ", RATIO: " + num(ratio * 100.0) + "% \n";
    }

    text += p4 + "STATIONS" + "\n";
    text += p6 + "ELECTRICS" + "\n";
    text += stationLines(Ex);
    text += p9 + "EX" + "\n" + getEData(Ex);
    text += p9 + "EY" + "\n" + getEData(Ey);
    text += p4 + "MAGNETICS" + "\n";
    text += stationLines(Hx);
    // Each magnetic channel, like each reference channel below, is described with the calibration
    // file recorded for it in the procmeta data.
    for (const auto& h : {std::make_pair(Hx, "HX"), std::make_pair(Hy, "HY"), std::make_pair(Hz, "HZ")})
        text += p9 + h.second + "\n" + getHData(h.first, m.getChannelInfo(h.first).sensorCalFile);
    text += p4 + "REFERENCE" + "\n";
    text += stationLines(Rx);
    // A magnetic reference describes RX and RY with the magnetic layout; any other reference type
    // uses the electric layout.
    const bool magneticReference = m.referenceType == REFERENCE_MAGNETIC;
    for (const auto& r : {std::make_pair(Rx, "RX"), std::make_pair(Ry, "RY")})
        text += p9 + r.second + "\n" +
                (magneticReference ? getHData(r.first, m.getChannelInfo(r.first).sensorCalFile)
                                   : getEData(r.first));
    text += warningLine(*s);
    text += "\n";

    // MAXINFO counts every newline of the body, the closing blank line included.
    return QString(">INFO MAXINFO=%1\n").arg(text.count("\n")) + text;
}

// Builds the same kind of block with only the warning in it: 2 counts the warning line and the
// blank line after it. The result is empty when the site has no warning.
QString MetaInfoReader::warningBlock(MTProcessSite& site) {
    const QString line = warningLine(site);
    return line.isEmpty() ? QString() : QStringLiteral(">INFO MAXINFO=2\n") + line + "\n";
}
