/*
 * One channel row of the recording tree, with some columns derived rather than stored. The
 * constructor seeds the tag, the dipole name and zero electrode positions. data() computes the
 * sensor name, the formatted resistances, the dipole length, centre and geographic position, and
 * the on-request warnings. It reads the azimuth, layout origin and line values from the parent
 * recording row. setData sends azimuth writes to the recording row and splits dipole length and
 * centre writes into the stored halves and electrode positions, so the order in which length and
 * centre are set matters. Header texts are marked for translation and translated at run time.
 */
#include "recordings/ChannelDataItem.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "maps/GeonamesCity.h"
#include "recordings/RecordingDataItem.h"

#include "vtlib/base/SensorType.h"

#include <QGeoCoordinate>
#include <QPointF>

using namespace ChannelDataCols;

namespace {

// The built-in sensor catalogue, built once and shared by every row: a model and proxy per
// call would make every repaint of a large library slow. Never deleted, so rows read it
// safely until the very end of the program.
const SensorProxyModel& sharedSensorCatalogue() {
    // A function-local static is initialised once, on the first call, and that initialisation is
    // thread-safe under C++11.
    static SensorProxyModel* proxy = [] {
        auto* model = new SensorModel();
        return new SensorProxyModel(model);
    }();
    return *proxy;
}

// The recording column that holds a channel's azimuth: E1's for every electric channel, H4's
// for magnetic channels numbered above 3, H1's for the others.
int azimuthColumn(const QString& tag, int channelType) {
    // The channel type 0 is the electric case. Only the tag's second character is compared: "H5"
    // goes to H4, while "H2", "H10" and a one-character tag go to H1.
    if (channelType == 0)
        return RecordingDataCol::E1Azimuth;
    if (tag.size() > 1 && tag.at(1) > QLatin1Char('3'))
        return RecordingDataCol::H4Azimuth;
    return RecordingDataCol::H1Azimuth;
}

} // namespace

// Both ChanTag and ChanDipoleName start as the tag. The six line and station electrode positions
// start at 0, so a new channel's dipole centre and position start at the layout origin.
ChannelDataItem::ChannelDataItem(const QString& tag, SiteTreeItemTypes type, RecordingDataItem* parent)
    : RecordingTreeItem(type, parent) {
    setData(ChanTag, tag);
    setData(ChanDipoleName, tag);
    for (int c : {ChanLineIndex, ChanStationIndex, ChanNegElectrodeLPos, ChanNegElectrodeSPos,
                  ChanPosElectrodeLPos, ChanPosElectrodeSPos})
        setData(c, 0);
}

QVariant ChannelDataItem::data(int column, int role) const {
    // UserRole returns raw stored values except for the warnings, the two dipole figures and the
    // geographic position.
    if (role == Qt::UserRole) {
        switch (column) {
        case ChanWarnings: {
            // Type 1 is handled as magnetic and type 0 as electric. Any other value, or no stored
            // type, gives an empty WarningInfo.
            const int type = storedData(ChanTypeCol).toInt();
            if (!storedData(ChanTypeCol).isValid())
                return QVariant::fromValue(WarningInfo());
            if (type == 1)
                return getMagChanWarnings();
            if (type == 0)
                return getElecChanWarnings();
            return QVariant::fromValue(WarningInfo());
        }
        // Length and centre give the same derived number under UserRole as under DisplayRole.
        case ChanDipoleLength:
        case ChanDipoleCentre:
            return data(column, Qt::DisplayRole);
        // The dipole's midpoint is taken in layout coordinates. With both L positions at 0 and S
        // positions of -50 and 50 the midpoint is (0, 0), which maps to the recording's
        // MapLocation. The point is rotated by minus the line's true azimuth before it is passed
        // to findCoordFrom.
        case ChanDipolePosition: {
            const RecordingTreeItem* rec = parent();
            if (!rec)
                return {};
            const QGeoCoordinate origin =
                rec->data(RecordingDataCol::MapLocation, Qt::UserRole).value<QGeoCoordinate>();
            const double l = (storedData(ChanNegElectrodeLPos).toDouble() +
                              storedData(ChanPosElectrodeLPos).toDouble()) / 2.0;
            const double s = (storedData(ChanNegElectrodeSPos).toDouble() +
                              storedData(ChanPosElectrodeSPos).toDouble()) / 2.0;
            const double angle = rec->data(RecordingDataCol::LineTrueAzimuth, Qt::DisplayRole).toDouble();
            // Layout axes (along the line, along the stations) turned onto east and north.
            const QPointF p = VeltropUtil::rotatePointAroundOrig(QPointF(l, s), -angle);
            return QVariant::fromValue(findCoordFrom(origin, p.y(), p.x()));
        }
        default:
            return storedData(column);
        }
    }
    // Roles other than Display, Edit and User give an empty QVariant.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    // The name is never stored: it is looked up from the stored sensor ID in the shared catalogue
    // on each read.
    case ChanSensorTypeName:
        return sharedSensorCatalogue().dataAtSensorID(storedData(ChanSensorTypeIdx).toInt(),
                                                      SensorModel::SensorCommercialName, Qt::DisplayRole);
    case ChanSensorSerial:
        // The serial number is shown as an integer; text that does not parse shows 0.
        return storedData(ChanSensorSerial).toInt();
    case ChanPositiveResistance:
    case ChanNegativeResistance:
        // Resistances are shown as text with three decimals, so 12.5 becomes "12.500".
        return QString::number(storedData(column).toDouble(), 'f', 3);
    case ChanAzimuth: {
        const RecordingTreeItem* rec = parent();
        if (!rec)
            return {};
        // The azimuth lives in the recording row; a channel without a parent has none.
        const int col = azimuthColumn(storedData(ChanTag).toString(), storedData(ChanTypeCol).toInt());
        return rec->data(col, Qt::DisplayRole).toDouble();
    }
    case ChanDipoleLength:
        // The length is the sum of the two halves: 25 + 25 gives 50.
        return storedData(ChanDipoleLengthPos).toDouble() + storedData(ChanDipoleLengthNeg).toDouble();
    case ChanDipoleCentre:
        // The centre is half the length plus the negative electrode's S position. With a length of
        // 50 and a negative S of 75 the centre is 100, which undoes what the centre setter stores.
        return data(ChanDipoleLength, Qt::UserRole).toDouble() / 2.0 +
               storedData(ChanNegElectrodeSPos).toDouble();
    default:
        return storedData(column);
    }
}

void ChannelDataItem::setData(int column, const QVariant& value) {
    switch (column) {
    // An azimuth write changes the recording row and never this row's own cells.
    case ChanAzimuth: {
        RecordingTreeItem* rec = parent();
        if (!rec)
            return;
        const int col = azimuthColumn(storedData(ChanTag).toString(), storedData(ChanTypeCol).toInt());
        rec->setData(col, value);
        // H1 to H3 share their azimuth with H4 as well.
        if (col == RecordingDataCol::H1Azimuth)
            rec->setData(RecordingDataCol::H4Azimuth, value);
        return;
    }
    // A length is split into equal halves (60 gives 30 and 30), so any earlier unequal split is
    // lost. The base setData is called to bypass this override. The electrode S positions are not
    // moved, so set the length before the centre.
    case ChanDipoleLength: {
        const double half = value.toDouble() / 2.0;
        RecordingTreeItem::setData(ChanDipoleLengthPos, half);
        RecordingTreeItem::setData(ChanDipoleLengthNeg, half);
        return;
    }
    // Both electrodes sit on the recording's LineOffset (0 without a parent), and their S
    // positions straddle the centre by half the current length. With a length of 50 and a centre
    // of 100 they become 75 and 125.
    case ChanDipoleCentre: {
        const double lineOffset =
            parent() ? parent()->data(RecordingDataCol::LineOffset, Qt::DisplayRole).toDouble() : 0.0;
        const double halfLength = data(ChanDipoleLength, Qt::DisplayRole).toDouble() / 2.0;
        const double centre = value.toDouble();
        RecordingTreeItem::setData(ChanNegElectrodeLPos, lineOffset);
        RecordingTreeItem::setData(ChanPosElectrodeLPos, lineOffset);
        RecordingTreeItem::setData(ChanNegElectrodeSPos, centre - halfLength);
        RecordingTreeItem::setData(ChanPosElectrodeSPos, centre + halfLength);
        return;
    }
    default:
        RecordingTreeItem::setData(column, value);
    }
}

// Every channel row has the same fixed column count.
int ChannelDataItem::columnCount() const {
    return ChannelDataCols::Count;
}

// Checks are not exclusive: each failing test adds its flag and message. An off channel reports
// nothing.
QVariant ChannelDataItem::getMagChanWarnings() const {
    WarningInfo info;
    if (!storedData(ChanOn).toBool())
        return QVariant::fromValue(info);
    const QString notPresent = QStringLiteral("Not Present");
    const QString configured = data(ChanSensorTypeName, Qt::DisplayRole).toString();
    const QString detected = storedData(ChanSensorTypeDetected).toString();
    // A configured row outside the table counts as the unknown sensor (row 0).
    int row = storedData(ChanSensorTypeConfigured).toInt();
    if (row < 0 || row >= SENSOR_TYPE_COUNT)
        row = 0;
    // The receiver's configured sensor name comes from the built-in table row. The configured name
    // above comes from the ID actually used.
    const QString receiverConfigured = QString::fromLatin1(sensorArray[row].commercialName);

    // A "Not Present" detection normally also differs from the configured name, so the "Sensor
    // mismatch" warning is usually added as well.
    if (detected == notPresent) {
        info.flags |= WarningInfo::Error;
        info.messages << QObject::tr("No signal detected. Check sensor connection");
    }
    if (detected != configured) {
        info.flags |= WarningInfo::Warning;
        info.messages << QObject::tr("Sensor mismatch");
    }
    // This check is skipped when no sensor was detected or when the receiver's configured sensor
    // is "Unknown".
    if (detected != notPresent && receiverConfigured != QLatin1String("Unknown") &&
        detected != receiverConfigured) {
        info.flags |= WarningInfo::Warning;
        info.messages << QObject::tr("Detected sensor (%1) does not match configured sensor (%2)")
                             .arg(detected, receiverConfigured);
    }
    if (storedData(ChanMinSampleValue).toInt() > storedData(ChanMaxSampleValue).toInt()) {
        info.flags |= WarningInfo::Warning;
        info.messages << QObject::tr("Saturation on channel. Reduce gain.");
    }
    // Serial checks run only for sensors with digital communication. A detected serial of 0 skips
    // the first check and a configured serial of 0 skips the second. For example, detected 1234
    // and used 1200 adds "Serial number detected 1234, used 1200".
    if (VeltropUtil::digitalComEnabled(detected)) {
        const int used = storedData(ChanSensorSerial).toInt();
        const int detectedSerial = storedData(ChanSensorSerialDetected).toInt();
        const int configuredSerial = storedData(ChanSensorSerialConfigured).toInt();
        if (detectedSerial != 0 && detectedSerial != used) {
            info.flags |= WarningInfo::Warning;
            info.messages << QObject::tr("Serial number detected %1, used %2").arg(detectedSerial).arg(used);
        }
        if (configuredSerial != 0 && configuredSerial != detectedSerial) {
            info.flags |= WarningInfo::Warning;
            info.messages << QObject::tr("Detected serial number %1, configured %2")
                                 .arg(detectedSerial)
                                 .arg(configuredSerial);
        }
    }
    return QVariant::fromValue(info);
}

// An off channel reports nothing. The saturation check runs before the CSAMT early return, so
// CSAMT dipoles still report it.
QVariant ChannelDataItem::getElecChanWarnings() const {
    WarningInfo info;
    if (!storedData(ChanOn).toBool())
        return QVariant::fromValue(info);
    if (storedData(ChanMinSampleValue).toInt() > storedData(ChanMaxSampleValue).toInt()) {
        info.flags |= WarningInfo::Warning;
        info.messages << QObject::tr("Saturation on channel. Reduce gain.");
    }
    const RecordingTreeItem* rec = parent();
    // Without a parent row the type is -1, so the resistance checks still run.
    const int recType = rec ? rec->data(RecordingDataCol::RecordingTypeCol, Qt::DisplayRole).toInt() : -1;
    // CSAMT dipoles are not checked: their long wires are judged in the CSAMT layout instead.
    if (recType == REC_TYPE_CSAMT)
        return QVariant::fromValue(info);
    // The accepted range is 5 to 10000 ohms inclusive. A missing or unparseable value reads as 0
    // and is out of range, so a channel with no resistances stored asks to check both.
    const auto outOfRange = [](double ohms) { return ohms < 5.0 || ohms > 10000.0; };
    const bool positive = outOfRange(storedData(ChanPositiveResistance).toDouble());
    const bool negative = outOfRange(storedData(ChanNegativeResistance).toDouble());
    if (positive || negative) {
        info.flags |= WarningInfo::Error;
        if (positive && negative)
            info.messages << QObject::tr("Check both positive and negative contact resistance");
        else if (positive)
            info.messages << QObject::tr("Check positive contact resistance");
        else
            info.messages << QObject::tr("Check negative contact resistance");
    }
    return QVariant::fromValue(info);
}

// QT_TRANSLATE_NOOP only marks each text for extraction under the "QObject" context, and
// QObject::tr translates it at run time in that same context. Unlisted columns give an empty
// QVariant.
QVariant ChannelDataItem::headerData(int column) const {
    const char* text = nullptr;
    switch (column) {
    case ChanTag: text = QT_TRANSLATE_NOOP("QObject", "Channel Tag"); break;
    case ChanTypeCol: text = QT_TRANSLATE_NOOP("QObject", "Channel Type"); break;
    case ChanSensorTypeIdx: text = QT_TRANSLATE_NOOP("QObject", "Sensor Type Idx"); break;
    case ChanSensorTypeName: text = QT_TRANSLATE_NOOP("QObject", "Sensor Type Name"); break;
    case ChanSensorTypeDetected: text = QT_TRANSLATE_NOOP("QObject", "Sensor Type Detected"); break;
    case ChanSensorSerial: text = QT_TRANSLATE_NOOP("QObject", "Sensor Serial Number"); break;
    case ChanSensorRange: text = QT_TRANSLATE_NOOP("QObject", "Sensor Range [V]"); break;
    case ChanModel: text = QT_TRANSLATE_NOOP("QObject", "Channel Model"); break;
    case ChanSerial: text = QT_TRANSLATE_NOOP("QObject", "Channel Serial"); break;
    case ChanFirmware: text = QT_TRANSLATE_NOOP("QObject", "Channel Firmware Version"); break;
    case ChanGainCol: text = QT_TRANSLATE_NOOP("QObject", "Gain"); break;
    case ChanPreAmp: text = QT_TRANSLATE_NOOP("QObject", "Pre-Amp"); break;
    case ChanAttenuator: text = QT_TRANSLATE_NOOP("QObject", "Attenuator"); break;
    case ChanDC: text = QT_TRANSLATE_NOOP("QObject", "Chan DC [V]"); break;
    case ChanAC: text = QT_TRANSLATE_NOOP("QObject", "Chan AC [V]"); break;
    case ChanPositiveResistance: text = QT_TRANSLATE_NOOP("QObject", "Positive Resistance"); break;
    case ChanNegativeResistance: text = QT_TRANSLATE_NOOP("QObject", "Negative Resistance"); break;
    case ChanManualAC: text = QT_TRANSLATE_NOOP("QObject", "Manual AC [V]"); break;
    case ChanManualDC: text = QT_TRANSLATE_NOOP("QObject", "Manual DC [V]"); break;
    case ChanDipoleLengthPos: text = QT_TRANSLATE_NOOP("QObject", "Dipole Length (+)"); break;
    case ChanDipoleLengthNeg: text = QT_TRANSLATE_NOOP("QObject", "Dipole Length (-)"); break;
    case ChanSamplingRate: text = QT_TRANSLATE_NOOP("QObject", "Sampling Rate"); break;
    case ChanLowPassFilter: text = QT_TRANSLATE_NOOP("QObject", "Low Pass Filter"); break;
    case ChanDigitalRange: text = QT_TRANSLATE_NOOP("QObject", "Digital Range"); break;
    case ChanSaturatedFrames: text = QT_TRANSLATE_NOOP("QObject", "Saturated Frames"); break;
    case ChanDroppedFrames: text = QT_TRANSLATE_NOOP("QObject", "Dropped Frames"); break;
    case ChanMinSampleValue: text = QT_TRANSLATE_NOOP("QObject", "Min Sample Value"); break;
    case ChanMaxSampleValue: text = QT_TRANSLATE_NOOP("QObject", "Max Sample Value"); break;
    case ChanPolarityInverted: text = QT_TRANSLATE_NOOP("QObject", "Polarity Inverted"); break;
    case ChanAzimuth: text = QT_TRANSLATE_NOOP("QObject", "Azimuth"); break;
    case ChanBasePath: text = QT_TRANSLATE_NOOP("QObject", "Channel Base Absolute Path"); break;
    case ChanFileIndex: text = QT_TRANSLATE_NOOP("QObject", "File Index"); break;
    case ChanReader: text = QT_TRANSLATE_NOOP("QObject", "VtChannel"); break;
    case ChanDipoleLength: text = QT_TRANSLATE_NOOP("QObject", "Dipole Length [m]"); break;
    default: return {};
    }
    return QObject::tr(text);
}
