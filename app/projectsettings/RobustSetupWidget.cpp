/*
 * Edits one robust setting through a name field, a rule combo box fed by RobustModel, a threshold
 * spin box and a percent spin box. getMetadata reads the form into a RobustMetadata and
 * setMetadata fills the form from one. Every form change emits dataChanged, except while
 * setMetadata runs. customName records whether the user typed the name, which decides whether
 * choosing another rule renames the setting.
 */
#include "projectsettings/RobustSetupWidget.h"

#include "ui_RobustSetupWidget.h"

#include "projectsettings/RobustModel.h"

#include <QCollator>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

RobustSetupWidget::RobustSetupWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::RobustSetupWidget), robustModel(new RobustModel(this)) {
    registerRobustMetadataMetaType();
    ui->setupUi(this);
    ui->robustMaskField->setFocus();

    // The combo lists the model's name column, so its currentData(Qt::UserRole) is the rule
    // number.
    ui->robustComboBox->setModel(robustModel->model());
    ui->robustComboBox->setModelColumn(RobustModel::NameColumn);
    ui->robustComboBox->setCurrentIndex(0);
    // The field is filled before the signals are connected, so construction emits no dataChanged.
    ui->robustMaskField->setText(ui->robustComboBox->currentText());

    ui->robustThresholdInfo->setToolTip(RobustModel::getTooltipForQualityFactor());
    ui->maxRejectRatioInfo->setToolTip(RobustModel::getTooltipForMaxRejectRatio());
    ui->robustAlgorithmInfo->setToolTip(robustModel->getRobustAlgorithTooltip(0));
    for (VtInfoButton* info : {ui->robustAlgorithmInfo, ui->robustThresholdInfo, ui->maxRejectRatioInfo})
        connect(info, &QToolButton::clicked, info, &VtInfoButton::showTooltip);

    // textEdited fires only when the user types, so only the user can mark the name custom.
    // textChanged, connected below, also fires on programmatic changes.
    connect(ui->robustMaskField, &QLineEdit::textEdited, this, &RobustSetupWidget::textEdited);
    connect(ui->robustComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RobustSetupWidget::comboIndexChanged);
    connect(ui->robustMaskField, &QLineEdit::textChanged, this, &RobustSetupWidget::dataChanged);
    connect(ui->robustComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RobustSetupWidget::dataChanged);
    connect(ui->robustSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &RobustSetupWidget::dataChanged);
    connect(ui->maxRejectRatioSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &RobustSetupWidget::dataChanged);
}

RobustSetupWidget::~RobustSetupWidget() = default;

int RobustSetupWidget::percentFromRatio(double ratio) {
    // NaN and values of zero or below show 0 %.
    if (!(ratio > 0.0)) // also NaN
        return 0;
    // Example: 0.29 * 100 is 28.999999999999996, which truncation would show as 28 and lround
    // shows as 29. A ratio of 1.5 is capped at 100.
    return static_cast<int>(std::lround(std::min(ratio, 1.0) * 100.0));
}

RobustMetadata RobustSetupWidget::getMetadata() const {
    RobustMetadata setting;
    const QVariant algorithm = ui->robustComboBox->currentData(Qt::UserRole);
    // With no current item the data is invalid, and rule number 0 is used.
    setting.algorithm = static_cast<RobustAlgorithm>(algorithm.isValid() ? algorithm.toInt() : 0);
    setting.threshold = ui->robustSpinBox->value();
    setting.maxRejectionRatio = ui->maxRejectRatioSpin->value() / 100.0;
    setting.name = ui->robustMaskField->text().toStdString();
    // The form knows nothing of the default flag; the template list sets it.
    setting.isDefault = false;
    return setting;
}

void RobustSetupWidget::setMetadata(RobustMetadata setting) {
    // This blocks only this widget's own signals. Child signals still run, so comboIndexChanged
    // may rename the field, which the setText below then overrides.
    const bool wasBlocked = blockSignals(true);
    // A rule the combo does not list gives index -1, leaving no rule chosen.
    ui->robustComboBox->setCurrentIndex(ui->robustComboBox->findData(static_cast<int>(setting.algorithm),
                                                                      Qt::UserRole, Qt::MatchExactly));
    ui->robustSpinBox->setValue(setting.threshold);
    // The spin box clamps what it cannot show (values past 100 % or below 0 %).
    ui->maxRejectRatioSpin->setValue(percentFromRatio(setting.maxRejectionRatio));
    ui->robustMaskField->setText(QString::fromStdString(setting.name));
    // The name counts as custom when it differs from the chosen rule's name under the locale's
    // collation. With no rule chosen, any non-empty name counts.
    customName = QCollator().compare(ui->robustMaskField->text(), ui->robustComboBox->currentText()) != 0;
    blockSignals(wasBlocked);
}

void RobustSetupWidget::textEdited() {
    customName = true;
}

void RobustSetupWidget::comboIndexChanged(int index) {
    // With index -1 the field is emptied and the tooltip is cleared, since the model returns
    // nothing for that row.
    if (!customName)
        ui->robustMaskField->setText(ui->robustComboBox->itemText(index));
    ui->robustAlgorithmInfo->setToolTip(robustModel->getRobustAlgorithTooltip(index));
}
