#pragma once

#include "calibration/SensorModel.h"
#include "receiverconfig/TimezoneList.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <QDialog>
#include <QVector>

#include <vector>

class ConfigTreeModel;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class SensorProxyModel;
class TransmitterModel;
class TxProxyModel;

// What the CSAMT and TDEM prompts ask alike before a controlled-source configuration is
// edited: survey name, power line, time zone, transmitter driver and transmitter with their
// serials and current sensor, remembered from the last configuration; and the fields both
// write into the configuration.
class TechniquePrompt : public QDialog {
    Q_OBJECT
public:
    ~TechniquePrompt() override;

    // The zone menu of the time-zone button; the n-th action of its group is zone n.
    QMenu* initTzMenu();
    const txScheduleHeader_t& scheduleHeader() const { return header; }

    static constexpr const char* kSerialTip = "A valid serial number must be entered";

public slots:
    void updateTxOptions();
    void setTxSensorName(int index);

protected:
    // The widgets of the derived form that the common behaviour works on.
    struct CommonWidgets {
        QLineEdit* projectName = nullptr;
        QComboBox* powerLine = nullptr;
        QPushButton* timezoneButton = nullptr;
        QComboBox* driver = nullptr;
        QComboBox* transmitter = nullptr;
        QSpinBox* txSerial = nullptr;
        QLabel* sensorName = nullptr;
        QSpinBox* sensorSerial = nullptr;
    };

    TechniquePrompt(int baseSampleRate, QWidget* parent);

    // Both forms name the common widgets alike, apart from the project name.
    template <class Form> static CommonWidgets commonWidgets(Form* form, QLineEdit* projectName) {
        CommonWidgets widgets;
        widgets.projectName = projectName;
        widgets.powerLine = form->cmb_powerLineFreq;
        widgets.timezoneButton = form->btn_selectTz;
        widgets.driver = form->cmbJexType;
        widgets.transmitter = form->cmb_txType;
        widgets.txSerial = form->spn_txSerial;
        widgets.sensorName = form->lbl_txSensorType;
        widgets.sensorSerial = form->spn_txSensorSerial;
        return widgets;
    }

    // After the form is built: power-line data, the zone menu, the transmitter lists for the
    // technique mask and the remembered values, then the common connections.
    void initCommon(const CommonWidgets& widgets, quint64 techniqueMask);
    // The type id of the chosen transmitter, -1 without one.
    int chosenTransmitterType() const;
    int chosenDriverId() const;
    int powerLineFrequency() const;

    // The fields written before the schedule (technique, survey, power line, zone), the
    // schedule with its header, and the transmitter serial and type.
    void writeHead(ConfigTreeModel* model, int technique) const;
    void writeSchedule(ConfigTreeModel* model, const std::vector<txScheduleRecord_t>& records, const QVector<bool>& mask);
    void writeTransmitter(ConfigTreeModel* model) const;
    // Current-sensor serial, then the driver id.
    void writeSensorAndDriver(ConfigTreeModel* model) const;

    CommonWidgets common;
    TimezoneList timezones;
    QActionGroup* tzGroup = nullptr;
    TransmitterModel* txModel = nullptr;
    TxProxyModel* txProxy = nullptr;
    SensorModel sensorModel;
    SensorProxyModel* sensorProxy = nullptr;
    txScheduleHeader_t header;

private:
    void selectTimezone(int index);
};
