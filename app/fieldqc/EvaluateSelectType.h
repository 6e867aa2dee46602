#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class EvaluateSelectType;
}

// The Field QC chooser: one button per field tool. The opener reads getSelection() after an
// accepted exec(); a closed chooser keeps NoSelection.
class EvaluateSelectType : public QDialog {
    Q_OBJECT
public:
    enum Selection : int {
        ViewData = 0,
        ViewCalibration = 1,
        MonitorReceiver = 2,
        SelfTest = 3,
        NoSelection = 5,
    };

    explicit EvaluateSelectType(QWidget* parent = nullptr);
    ~EvaluateSelectType() override;

    int getSelection() const { return selection; }

private:
    void choose(int value);

    std::unique_ptr<Ui::EvaluateSelectType> ui;
    int selection = NoSelection;
};
