#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QSpinBox;
class SensorProxyModel;

// One magnetic channel of a sensor calibration: whether a sensor is calibrated on it, its
// type and, for sensors that do not report it, its serial number. The three controls live in
// the caller's grid; the row widget itself is not shown.
class ChanMetadata : public QWidget {
    Q_OBJECT
public:
    ChanMetadata(SensorProxyModel* sensors, QGridLayout* grid, int row, const QString& tag, bool enabled, int sensorType,
                 int serial, QWidget* parent = nullptr);

    bool isChecked() const;
    // The catalogue id of the chosen sensor; 0 without one.
    int sensorType() const;
    int serial() const;

    QCheckBox* checkBox() const { return check; }
    QComboBox* sensorBox() const { return sensor; }
    QSpinBox* serialBox() const { return serialNumber; }

signals:
    void stateChanged();
    void serialNumEdited();

private:
    void toggled(bool checked);
    void sensorChanged(int row);
    QString automaticSerialTip() const;

    QCheckBox* check = nullptr;
    QComboBox* sensor = nullptr;
    QSpinBox* serialNumber = nullptr;
    SensorProxyModel* sensors = nullptr;
};
