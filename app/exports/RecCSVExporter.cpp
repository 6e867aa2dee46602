/*
 * Builds a semicolon-separated report of recordings and saves it to a file the user picks.
 * generateCSVHeader must run before row. It sets the magnetic, electric and current column counts,
 * and the TDEM-only and CSAMT-only layouts, from all recordings. row writes its fields under the
 * same conditions, so header and rows line up. createCSV writes the whole text at once and only
 * then stamps each recording's export date.
 */
#include "exports/RecCSVExporter.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "plots/TrayMessageHook.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QGeoCoordinate>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Columns are separated by semicolons, and NA fills a field whose channel is switched off or
// absent.
const QString SEP = QStringLiteral(";");
const QString NA = QStringLiteral("N/A");

// A value may not break its row: line breaks and both separators become blanks.
QString clean(QString value) {
    static const QRegularExpression breaking(QStringLiteral("[\\n\\r,;]"));
    return value.replace(breaking, QStringLiteral(" "));
}

// The fallback is returned when the variant does not convert to int, for example an empty value.
int intOf(const QVariant& v, int fallback) {
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : fallback;
}

// Every field defaults to N/A, so a switched-off channel, or a tag a recording lacks, shows N/A in
// each of its columns.
struct ChannelValues {
    QString dipole = NA;
    QString serial = NA;
    QString station = NA;
    QString azimuth = NA;
    QString distance = NA;
};
} // namespace

RecCSVExporter::RecCSVExporter(QList<RecordingDataItem*> recordings) : m_recordings(std::move(recordings)) {}

QString RecCSVExporter::generateCSVHeader() {
    // The counts are reset, then raised to the largest counts of any recording's receiver type, so
    // every row has room for the recording with the most channels; for example, receivers with 2
    // and 4 E channels give 4 E columns.
    m_electricCount = m_magneticCount = m_currentCount = 0;
    bool other = false, csamt = false, tdem = false;
    for (const RecordingDataItem* rec : qAsConst(m_recordings)) {
        const int rx = intOf(rec->data(RC::RxType, Qt::DisplayRole), 0);
        // A receiver type outside receiverArray adds no channels.
        if (rx >= 0 && rx < RECEIVER_TYPE_COUNT) {
            const ReceiverInfo_S& info = receiverArray[rx];
            m_electricCount = std::max(m_electricCount, int(info.numEChannels));
            m_magneticCount = std::max(m_magneticCount, int(info.numHChannels));
            m_currentCount = std::max(m_currentCount, int(info.numCChannels));
        }
        bool ok = false;
        const int type = rec->data(RC::RecordingTypeCol, Qt::DisplayRole).toInt(&ok);
        // An unreadable type counts as MT, the same as in row().
        if (!ok || type == REC_TYPE_MT)
            other = true;
        else if (type == REC_TYPE_CSAMT)
            csamt = true;
        else if (type == REC_TYPE_TDEM)
            tdem = true;
        else if (type > REC_TYPE_TDEM)
            qWarning() << "Exporting unsupported recording type recmeta to CSV.";
    }
    // TDEM-only needs at least one TDEM recording and no CSAMT, MT or unreadable type; CSAMT-only
    // likewise needs CSAMT and none of the others, so a mix sets neither.
    m_tdemOnly = tdem && !csamt && !other;
    m_csamtOnly = !m_tdemOnly && csamt && !tdem && !other;
    // TDEM-only reports drop the E columns entirely.
    if (m_tdemOnly)
        m_electricCount = 0;

    QStringList titles{QStringLiteral("Recording Type"), QStringLiteral("Station Name"), QStringLiteral("Start Time"),
                       QStringLiteral("Instrument ID")};
    for (int n = 1; n <= m_magneticCount; ++n) {
        titles << QStringLiteral("H%1 serial").arg(n);
        // In TDEM-only reports, station, azimuth and distance columns follow each H serial.
        if (m_tdemOnly)
            titles << QStringLiteral("H%1 Station Name").arg(n) << QStringLiteral("H%1 Azimuth").arg(n)
                   << QStringLiteral("H%1 Distance").arg(n);
    }
    if (m_csamtOnly) {
        titles << QStringLiteral("H1-H3 Azimuth [Deg]");
        // A second azimuth column appears only when some receiver has at least four H channels.
        if (m_magneticCount >= 4)
            titles << QStringLiteral("H4-H6 Azimuth [Deg]");
    }
    if (m_electricCount > 0) {
        for (int n = 1; n <= m_electricCount; ++n)
            titles << QStringLiteral("E%1 dipole [m]").arg(n);
        titles << QStringLiteral("E Azimuth [Deg]");
    }
    for (int n = 1; n <= m_currentCount; ++n)
        titles << QStringLiteral("C%1 serial").arg(n);
    titles << QStringLiteral("Declination [Deg]") << QStringLiteral("Duration") << QStringLiteral("Altitude [m]")
           << QStringLiteral("Latitude [Deg]") << QStringLiteral("Longitude [Deg]") << QStringLiteral("Operator");
    return titles.join(SEP) + QLatin1Char('\n');
}

QString RecCSVExporter::row(const RecordingDataItem* rec) const {
    QMap<QString, ChannelValues> channels;
    // Channels are keyed by their tag, such as H1, E2 or C1, which the loops below look up by
    // number; a later duplicate tag replaces the earlier one.
    for (int i = 0; i < rec->childCount(); ++i) {
        const RecordingTreeItem* ch = rec->child(i);
        const QString tag = ch->data(CC::ChanTag, Qt::DisplayRole).toString();
        ChannelValues v;
        if (ch->data(CC::ChanOn, Qt::DisplayRole).toBool()) {
            // Type 1 fills serial, station, azimuth and distance; type 2 fills only the serial;
            // any other type fills only the dipole length, with six significant digits.
            const int type = intOf(ch->data(CC::ChanTypeCol, Qt::DisplayRole), 0);
            if (type == 1) {
                v.serial = clean(ch->data(CC::ChanSensorSerial, Qt::DisplayRole).toString());
                v.station = clean(ch->data(CC::ChanStationName, Qt::DisplayRole).toString());
                v.azimuth = clean(ch->data(CC::ChanSensorAzimuth, Qt::DisplayRole).toString());
                v.distance = clean(ch->data(CC::ChanSensorDistance, Qt::DisplayRole).toString());
            } else if (type == 2) {
                v.serial = clean(ch->data(CC::ChanSensorSerial, Qt::DisplayRole).toString());
            } else {
                v.dipole = QString::number(ch->data(CC::ChanDipoleLength, Qt::DisplayRole).toDouble(), 'g', 6);
            }
        }
        channels.insert(tag, v);
    }
    const auto text = [rec](int column) { return clean(rec->data(column, Qt::DisplayRole).toString()); };

    bool ok = false;
    // An unreadable type falls back to MT, matching the header's classification.
    int type = rec->data(RC::RecordingTypeCol, Qt::DisplayRole).toInt(&ok);
    if (!ok)
        type = REC_TYPE_MT;
    QStringList fields{clean(VeltropUtil::recordingTypeToString(RecordingType(type))), text(RC::StationName),
                       rec->data(RC::StartDateTime, Qt::UserRole)
                           .toDateTime()
                           .toUTC()
                           .toString(QStringLiteral("ddd MMM dd yyyy hh:mm:ss 'GPS'")),
                       text(RC::InstrumentID)};
    for (int n = 1; n <= m_magneticCount; ++n) {
        const ChannelValues v = channels.value(QStringLiteral("H%1").arg(n));
        fields << v.serial;
        if (m_tdemOnly)
            fields << v.station << v.azimuth << v.distance;
    }
    if (m_csamtOnly) {
        fields << text(RC::H1Azimuth);
        if (m_magneticCount >= 4)
            fields << text(RC::H4Azimuth);
    }
    if (m_electricCount > 0) {
        for (int n = 1; n <= m_electricCount; ++n)
            fields << channels.value(QStringLiteral("E%1").arg(n)).dipole;
        // The choice is made per row: a CSAMT recording takes the line's true azimuth, any other
        // the E1 azimuth, under the same E Azimuth heading.
        fields << text(type == REC_TYPE_CSAMT ? RC::LineTrueAzimuth : RC::E1Azimuth);
    }
    for (int n = 1; n <= m_currentCount; ++n)
        fields << channels.value(QStringLiteral("C%1").arg(n)).serial;
    const QGeoCoordinate at = rec->data(RC::Location, Qt::DisplayRole).value<QGeoCoordinate>();
    // Altitude, latitude and longitude are written with 15 decimals each.
    fields << text(RC::Declination) << text(RC::Duration) << QString::number(at.altitude(), 'f', 15)
           << QString::number(at.latitude(), 'f', 15) << QString::number(at.longitude(), 'f', 15)
           << text(RC::Operators);
    return fields.join(SEP);
}

QString RecCSVExporter::generateCSV() {
    QString out = generateCSVHeader();
    for (const RecordingDataItem* rec : qAsConst(m_recordings))
        out += row(rec) + QLatin1Char('\n');
    return out;
}

bool RecCSVExporter::createCSV() {
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("CSVExporter"), nullptr, QObject::tr("Select target CSV"),
        QStringLiteral("Report %1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
        QObject::tr("CSV Files (*.csv)"), nullptr, QFileDialog::Options(), QStringLiteral("csv"));
    // An empty path means the dialog closed without a choice, so nothing is written and false is
    // returned.
    if (path.isEmpty())
        return false;
    const auto unwritable = [] {
        return VtException("Unable to write to the selected file", VT_LOCATION("exports/RecCSVExporter.cpp"),
                           VT_FILE_WRITING_FAILED);
    };
    // This check runs before the report is built, so an unwritable target fails early with the
    // same exception as a failed write.
    if (!VeltropUtil::isFileWritable(path))
        throw unwritable();

    // The whole report reaches the disk before any recording is marked exported.
    QSaveFile file(path);
    const QByteArray bytes = generateCSV().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves the previous file and throws.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw unwritable();

    for (RecordingDataItem* rec : qAsConst(m_recordings)) {
        const QString folder = rec->data(RC::FilePath, Qt::DisplayRole).toString();
        // A recording whose date cannot be stored is only logged; the report stays written and the
        // loop goes on.
        try {
            RecDataItemIO io(folder, false);
            if (io.updateExportedDate(rec) != SAVE_JSON_SUCCESS)
                qWarning().noquote() << "Export date not stored for" << folder;
        } catch (const VtException& e) {
            qWarning().noquote() << "Export date not stored for" << folder << ":" << QString::fromStdString(e.message);
        }
    }
    TrayMessageHook::push(QObject::tr("Recording Report Generated"),
                          QDir::toNativeSeparators(QObject::tr("File saved to %1").arg(path)));
    // true is returned once the file is in place, even when some export dates were not stored.
    return true;
}
