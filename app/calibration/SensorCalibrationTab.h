#pragma once

#include "calibration/CalibrationTab.h"

#include <memory>

namespace Ui {
class SensorCalibrationTab;
}

// The sensor calibrations of the library: types, serial numbers and files; every axis of the
// selected file is drawn.
class SensorCalibrationTab : public CalibrationTab {
    Q_OBJECT
public:
    SensorCalibrationTab(CalibrationModel* model, LayoutMode mode, QWidget* parent = nullptr);
    SensorCalibrationTab(const UniversalCalibrationType& type, int serial, CalibrationModel* model,
                         LayoutMode mode, bool defaultOnly, QWidget* parent = nullptr);
    ~SensorCalibrationTab() override;

    void prepPlot();

protected:
    void drawCurrentFile(CalBaseItem*) override { prepPlot(); }

private:
    void build();

    std::unique_ptr<Ui::SensorCalibrationTab> ui;
};
