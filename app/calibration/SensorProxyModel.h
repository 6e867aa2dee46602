#pragma once

#include <QSortFilterProxyModel>

class SensorModel;

// The sensor catalogue as dialogs list it: without the unknown and withheld rows, only the
// sensors of the requested instrument classes (optionally only those that support
// calibration), ordered by the catalogue's sort priority.
class SensorProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Instrument classes: 2 a receiver's measuring channels; 28 the current sensors of a
    // transmitter-current recording.
    static constexpr quint64 ReceiverChannelClasses = 2;
    static constexpr quint64 TransmitterCurrentClasses = 28;

    SensorProxyModel(SensorModel* source, QObject* parent = nullptr);

    void setSourceModel(SensorModel* source);
    // Without invalidateNow the change shows at the next invalidation.
    void setInstClassFilter(quint64 mask, bool invalidateNow);
    void requiresCalibration(bool required, bool invalidateNow);

    QVariant data(int row, int column, int role) const;
    using QSortFilterProxyModel::data;
    // Any catalogue row, whatever the filter; invalid outside 0 to 18.
    QVariant dataAtSensorID(int sensorTypeId, int column, int role) const;
    // -1 when the sensor is not listed.
    int getRowByType(int sensorTypeId) const;

    bool checkColumn(const QModelIndex& sourceIndex) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    quint64 m_instClassFilter = ReceiverChannelClasses;
    bool m_requiresCalibration = false;
};
