/*
 * Exposes the built-in sensor catalogue (sensorArray) as a flat read-only table: the row number is
 * the array index, and each column is read from that entry on demand. Fixed-width name fields
 * become strings without reading past their width, two columns are computed from the type id, and
 * the column enum's key names serve as headers. Rows cannot be inserted.
 */
#include "calibration/SensorModel.h"

#include "calibration/CalibrationMetaTypes.h"
#include "vtlib/base/SensorType.h"

#include <QMetaEnum>

namespace {
// Stops at the first NUL or after width bytes, whichever comes first, so a field filled to full
// width with no terminator yields exactly width characters.
QString fieldText(const char* field, size_t width) {
    return QString::fromLatin1(field, static_cast<int>(qstrnlen(field, static_cast<uint>(width))));
}
} // namespace

SensorModel::SensorModel() : QAbstractTableModel(nullptr) {
    // Runs in the constructor, before any data() call.
    registerCalibrationMetaTypes();
}

int SensorModel::rowCount(const QModelIndex& parent) const {
    // A table: rows have no children.
    return parent.isValid() ? 0 : SENSOR_TYPE_COUNT;
}

int SensorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SensorColsCount;
}

QModelIndex SensorModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex rejects rows and columns out of range and any valid parent, since rows have no
    // children.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

int SensorModel::sortPriority(int id) {
    switch (id) {
    // Listed types rank 0 to 15 in this order; every other id gets 19 and sorts after them.
    case SENSOR_KCR145: return 0;
    case SENSOR_KCR175: return 1;
    case SENSOR_KCR140: return 2;
    case SENSOR_KCR170: return 3;
    case SENSOR_GFM1: return 4;
    case SENSOR_RZK3: return 5;
    case SENSOR_RZK1: return 6;
    case SENSOR_KX4: return 7;
    case SENSOR_KX3: return 8;
    case SENSOR_ZKCR20: return 9;
    case SENSOR_KCR40H: return 10;
    case SENSOR_KCR70H: return 11;
    case SENSOR_NTK3000: return 12;
    case SENSOR_FXL39: return 13;
    case SENSOR_FXG70: return 14;
    case SENSOR_FXG13: return 15;
    default: return 19;
    }
}

bool SensorModel::isThirdParty(int id) {
    return id == SENSOR_FXG70 || id == SENSOR_FXL39 || id == SENSOR_FXG13;
}

QVariant SensorModel::data(const QModelIndex& index, int role) const {
    // Row checked against the catalogue size because it indexes sensorArray directly.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= SensorColsCount)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::UserRole)
        return QVariant();
    const SensorInfo_S& s = sensorArray[index.row()];
    if (role == Qt::UserRole)
        return static_cast<int>(s.id);

    switch (index.column()) {
    case SensorTypeID: return static_cast<int>(s.id);
    case SensorCommercialName: {
        QString name = fieldText(s.commercialName, sizeof(s.commercialName));
        // Reads the release state through a second data call on the same row; a beta sensor
        // appears as "Name (BETA)".
        if (data(this->index(index.row(), SensorReleaseState), Qt::DisplayRole).toInt() == RELEASE_STATE_BETA)
            name += QStringLiteral(" (BETA)");
        return name;
    }
    case SensorCommercialNameShort: return fieldText(s.commercialNameShort, sizeof(s.commercialNameShort));
    case SensorModelNumber: return fieldText(s.modelNumber, sizeof(s.modelNumber));
    case SensorLegacySensorTypeCode: return fieldText(s.legacySensorTypeCode, sizeof(s.legacySensorTypeCode));
    case SensorNewSensorTypeCode: return fieldText(s.newSensorTypeCode, sizeof(s.newSensorTypeCode));
    case SensorNominalGain: return s.nominalGain;
    case SensorLowFreqRangeHz: return s.lowFreqRangeHz;
    case SensorHighFreqRangeHz: return s.highFreqRangeHz;
    case SensorSignalingMode: return QVariant::fromValue(s.signalingMode);
    case SensorPowerSupply: return QVariant::fromValue(s.powerSupply);
    case SensorSignalRange: return QVariant::fromValue(s.signalRange);
    case SensorPinType: return QVariant::fromValue(s.pinType);
    case SensorAxisType: return QVariant::fromValue(s.axisType);
    case SensorReleaseState: return QVariant::fromValue(s.releaseState);
    case SensorIsCalSupported: return s.isCalSupported;
    case SensorSupportedRxClasses: return QVariant::fromValue<quint64>(s.supportedRxClasses);
    // Computed from the id rather than read from the catalogue.
    case SensorSortPriority: return sortPriority(s.id);
    case SensorIsThirdParty: return isThirdParty(s.id);
    case SensorCommsType: return static_cast<int>(s.commsType);
    default: return QVariant();
    }
}

QVariant SensorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Headers are the enum key names, e.g. section 6 gives "SensorNominalGain".
    const char* name = QMetaEnum::fromType<SensorModelCols>().valueToKey(section);
    // SensorColsCount also has a key, so the range check keeps it out of the headers.
    if (!name || section >= SensorColsCount)
        return QVariant();
    return QString::fromLatin1(name);
}

bool SensorModel::insertRows(int, int, const QModelIndex&) {
    // Announcing rows that never appear would make views and proxies map rows that do not exist.
    return false;
}
