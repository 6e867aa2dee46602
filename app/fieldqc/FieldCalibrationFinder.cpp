/*
 * Collects calibration files from a recording's folder, from the folder that holds it and from
 * that folder's other subfolders, then answers lookups by calibration type and serial number.
 * scan() keeps only files whose header passes isUniversalFormat, and for each one it stores the
 * type, numeric serial, default mark and path. find() walks those entries in scan order, so the
 * recording's own folder is searched before its parent and siblings.
 */
#include "fieldqc/FieldCalibrationFinder.h"

#include "vtlib/calibration/UniversalCalReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A rating byte of 5 or more marks the default of its serial number, as the calibration library
// reads it.
constexpr int kMarkedFrom = 5;

// Reading a file of the older formats converts it in place; viewing field data never writes, so
// such a file is passed over here.
bool isUniversalFormat(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return false;
    // Byte 1 is the version; bytes 2 and 3 form a little-endian 16-bit header length, so the bytes
    // 0x2C 0x01 give 300.
    const auto version = quint8(head[1]);
    const quint16 headerLength = quint16(quint8(head[2]) | (quint8(head[3]) << 8));
    // Passes only when the version is not 1, 3 or 4 and the header length exceeds 255: version 2
    // with length 300 passes, and version 2 with length 200 does not.
    return !(version == 4 || headerLength <= 255) && version != 1 && version != 3;
}

} // namespace

FieldCalibrationFinder::FieldCalibrationFinder(const QString& recordingFolder) {
    const QDir recording(recordingFolder);
    // An empty or missing folder leaves no entries, so every lookup answers empty; at a root, cdUp
    // fails and only the folder itself is scanned.
    if (recordingFolder.isEmpty() || !recording.exists())
        return;
    scan(recording.absolutePath());
    QDir holder(recording.absolutePath());
    if (!holder.cdUp())
        return;
    scan(holder.absolutePath());
    const QString own = QFileInfo(recording.absolutePath()).fileName();
    // The recording's own folder is skipped here because it was already scanned first.
    for (const QString& beside : holder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
        if (beside != own)
            scan(holder.absoluteFilePath(beside));
}

void FieldCalibrationFinder::scan(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.scal"), QStringLiteral("*.rx_cal"), QStringLiteral("*.rxcal")},
                                            QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (!isUniversalFormat(path))
            continue;
        try {
            UniversalCalReader reader(path.toStdString());
            const UniversalCalibrationType type = reader.calibrationType;
            const bool sensor = isSensorCal(type);
            // Sensor files are keyed by SensorSerial and all others by InstSerial; a serial that
            // does not parse as an integer drops the file.
            const QString serial =
                QString::fromStdString(reader.value(sensor ? "SensorSerial" : "InstSerial").text()).trimmed();
            bool ok = false;
            const int number = serial.toInt(&ok);
            if (!ok)
                continue;
            const variant rating = reader.value("UserRating");
            // A rating stored as any type other than an unsigned byte counts as unmarked.
            const bool marked = rating.type == variant::UINT8 && rating.value.u8 >= kMarkedFrom;
            m_entries.append({type, number, marked, path});
        } catch (const std::exception& e) {
            // A damaged file is no calibration; the evaluation says which one it lacks.
            qWarning().noquote() << "Calibration file passed over:" << path << e.what();
        }
    }
}

// A marked match returns at once, so when two marked files share a type and serial, the earlier
// scanned one wins; otherwise the first match found is kept.
QString FieldCalibrationFinder::find(UniversalCalibrationType type, int serial) const {
    QString first;
    for (const Entry& e : m_entries) {
        if (e.type != type || e.serial != serial)
            continue;
        if (e.marked)
            return e.path;
        if (first.isEmpty())
            first = e.path;
    }
    return first;
}

QString FieldCalibrationFinder::receiverCalPath(ReceiverTypes receiver, int serial) const {
    return find(UniversalCalReader::getCalTypeFromRecType(receiver, false), serial);
}

QString FieldCalibrationFinder::sensorCalPath(ReceiverTypes receiver, int serial) const {
    return find(UniversalCalReader::getCalTypeFromRecType(receiver, true), serial);
}
