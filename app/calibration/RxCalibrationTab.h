#pragma once

#include "calibration/CalibrationTab.h"

#include <memory>

namespace Ui {
class RxCalibrationTab;
}

// The receiver calibrations of the library: types, serial numbers, files and their channels; a
// channel row draws that channel alone.
class RxCalibrationTab : public CalibrationTab {
    Q_OBJECT
public:
    RxCalibrationTab(CalibrationModel* model, LayoutMode mode, QWidget* parent = nullptr);
    RxCalibrationTab(const UniversalCalibrationType& type, int serial, CalibrationModel* model, LayoutMode mode,
                     bool defaultOnly, QWidget* parent = nullptr);
    ~RxCalibrationTab() override;

    void prepPlot(CalBaseItem* item);

protected:
    void drawCurrentFile(CalBaseItem* selected) override { prepPlot(selected); }

private:
    void build();

    std::unique_ptr<Ui::RxCalibrationTab> ui;
};
