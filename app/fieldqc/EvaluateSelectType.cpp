/*
 * Each of the four buttons stores its Selection value and then accepts, so an accepted exec()
 * always carries a choice, and a chooser closed any other way keeps NoSelection.
 */
#include "fieldqc/EvaluateSelectType.h"

#include "ui_EvaluateSelectType.h"

EvaluateSelectType::EvaluateSelectType(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EvaluateSelectType>()) {
    ui->setupUi(this);
    connect(ui->pushButtonView, &QPushButton::clicked, this, [this] { choose(ViewData); });
    connect(ui->pushButtonViewCalibration, &QPushButton::clicked, this, [this] { choose(ViewCalibration); });
    connect(ui->pushButtonMonitorReciever, &QPushButton::clicked, this, [this] { choose(MonitorReceiver); });
    connect(ui->pushButtonSelfTest, &QPushButton::clicked, this, [this] { choose(SelfTest); });
}

EvaluateSelectType::~EvaluateSelectType() = default;

// The value is stored before accept() so that it is already set when exec() returns to the opener.
void EvaluateSelectType::choose(int value) {
    selection = value;
    accept();
}
