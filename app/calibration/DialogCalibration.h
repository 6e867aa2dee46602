#pragma once

#include "calibration/CalibrationMetaTypes.h"
#include "common/VtVersion.h"
#include "plots/LayoutMode.h"

#include <QDialog>
#include <memory>

class CalibrationModel;
class RxCalibrationTab;
class SensorCalibrationTab;

namespace Ui {
class DialogCalibration;
}

// The running program's version, parsed from the application's version text.
VtVersion currentAppVersion();

// The "Calibration Viewer": the sensor and receiver calibrations of a library in two tabs, or
// those of one serial number of one type in a single tab; exports a file to JSON on request.
class DialogCalibration : public QDialog {
    Q_OBJECT
public:
    DialogCalibration(CalibrationModel* model, LayoutMode mode, QWidget* parent = nullptr);
    DialogCalibration(CalibrationModel* model, LayoutMode mode, int serial, UniversalCalibrationType type,
                      bool defaultOnly, QWidget* parent = nullptr);
    ~DialogCalibration() override;

    void selectFirstCalFile();
    void setEnableEditing(bool enable);

    SensorCalibrationTab* sensorTab() const { return m_sensorTab; }
    RxCalibrationTab* receiverTab() const { return m_rxTab; }

public slots:
    // Asks for a folder and writes the file there as "<name>.json"; VtException "Writing Failed"
    // for a folder that cannot be written.
    void exportCalibration(const QString& file);

private:
    void setup();

    std::unique_ptr<Ui::DialogCalibration> ui;
    int m_serial = 0;
    UniversalCalibrationType m_type = UNIVERSAL_CAL_UNKNOWN;
    CalibrationModel* m_model;
    LayoutMode m_layoutMode;
    SensorCalibrationTab* m_sensorTab = nullptr;
    RxCalibrationTab* m_rxTab = nullptr;
    bool m_defaultOnly = false;
};
