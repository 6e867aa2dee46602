#pragma once

#include <QAbstractTableModel>

// The built-in sensor catalogue as a table: one row per sensor type id, one column per
// catalogue field, plus a sort priority and a maker flag derived here. Nothing is stored:
// every value is read from the catalogue when asked for.
class SensorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum SensorModelCols {
        SensorTypeID = 0,
        SensorCommercialName,
        SensorCommercialNameShort,
        SensorModelNumber,
        SensorLegacySensorTypeCode,
        SensorNewSensorTypeCode,
        SensorNominalGain,
        SensorLowFreqRangeHz,
        SensorHighFreqRangeHz,
        SensorSignalingMode,
        SensorPowerSupply,
        SensorSignalRange,
        SensorPinType,
        SensorAxisType,
        SensorReleaseState,
        SensorIsCalSupported,
        SensorSupportedRxClasses,
        SensorSortPriority,
        SensorIsThirdParty,
        SensorCommsType,
        SensorColsCount
    };
    Q_ENUM(SensorModelCols)

    SensorModel();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // Display and tool-tip roles: the column's value; Qt::UserRole: the type id in any column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The catalogue is fixed: nothing can be inserted.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    static int sortPriority(int sensorTypeId);
    static bool isThirdParty(int sensorTypeId);
};
