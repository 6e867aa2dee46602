/*
 * Collects the name, output parameter and rotation of a new workbench. The Create button is
 * enabled only while the name matches VALID_NAME_REGEX, and accept also refuses a name already in
 * the list passed in. The rotation spin box follows the phase unit and is enabled only for a
 * non-impedance parameter with rotation type 0, which is also the only case where getRotation
 * returns its value.
 */
#include "xpeditor/DialogNewWorkbench.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "ui_DialogNewWorkbench.h"

#include <QCursor>
#include <QPushButton>
#include <QToolTip>

#include <cmath>

DialogNewWorkbench::DialogNewWorkbench(const QString& name, QStringList names, bool tipperOffered, PhaseUnit unit,
                                       QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogNewWorkbench>()), m_names(std::move(names)) {
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Create"));
    ui->workbenchNameInput->setRegExpValidator(QRegExp(VALID_NAME_REGEX));
    ui->workbenchNameInput->setValidatorToolTip(VALID_NAME_MESSAGE);
    ui->workbenchNameInput->setText(name);
    ui->workbenchNameInput->selectAll();
    ui->workbenchNameInput->setFocus();

    // getOutputMode casts the combo index to OutputMode, so these items must stay in the enum's
    // order; Tipper is added last and only when offered.
    ui->parameterToEditComboBox->addItem(tr("Resistivity"));
    ui->parameterToEditComboBox->addItem(tr("Impedance"));
    if (tipperOffered)
        ui->parameterToEditComboBox->addItem(tr("Tipper"));

    // Both units span the same angles: ±π/4 rad in π/36 steps equals ±45° in 5° steps.
    if (unit == Radians) {
        ui->rotationAngleSpinbox->setSuffix(QStringLiteral(" rad"));
        ui->rotationAngleSpinbox->setRange(-M_PI / 4, M_PI / 4);
        ui->rotationAngleSpinbox->setSingleStep(M_PI / 36);
    } else {
        ui->rotationAngleSpinbox->setSuffix(QStringLiteral(" \u00B0"));
        ui->rotationAngleSpinbox->setRange(-45.0, 45.0);
        ui->rotationAngleSpinbox->setSingleStep(5.0);
    }
    // rotationInfo becomes visible again only when Impedance is chosen.
    ui->rotationTypeInfo->hide();
    ui->rotationInfo->hide();

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DialogNewWorkbench::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &DialogNewWorkbench::reject);
    connect(ui->parameterToEditComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogNewWorkbench::parameterToEditChanged);
    connect(ui->rotationTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogNewWorkbench::rotationTypeChanged);
    // Clicking an info button shows its tool tip at the cursor instead of waiting for a hover.
    for (QToolButton* info : {ui->rotationTypeInfo, ui->rotationInfo})
        connect(info, &QToolButton::clicked, this,
                [info] { QToolTip::showText(QCursor::pos(), info->toolTip(), info); });
    connect(ui->workbenchNameInput, &QLineEdit::textChanged, this, &DialogNewWorkbench::updateCreateButton);
    // Called once so the button matches the name given at construction.
    updateCreateButton();
}

DialogNewWorkbench::~DialogNewWorkbench() = default;

QString DialogNewWorkbench::getWorkbenchName() const {
    return ui->workbenchNameInput->text();
}

OutputMode DialogNewWorkbench::getOutputMode() const {
    return OutputMode(ui->parameterToEditComboBox->currentIndex());
}

double DialogNewWorkbench::getRotation() const {
    // Example: Resistivity with type 0 and 10 in the box returns 10; Impedance, or any type other
    // than 0, returns 0.
    if (getOutputMode() == OutputImpedance || getRotationType() != 0)
        return 0.0;
    return ui->rotationAngleSpinbox->value();
}

int DialogNewWorkbench::getRotationType() const {
    return ui->rotationTypeComboBox->currentIndex();
}

void DialogNewWorkbench::parameterToEditChanged(int idx) {
    const bool impedance = idx == OutputImpedance;
    ui->rotationInfo->setVisible(impedance);
    ui->rotationTypeComboBox->setEnabled(!impedance);
    ui->rotationTypeInfo->setEnabled(!impedance);
    ui->rotationAngleSpinbox->setEnabled(!impedance && getRotationType() == 0);
}

void DialogNewWorkbench::rotationTypeChanged(int idx) {
    ui->rotationAngleSpinbox->setEnabled(idx == 0 && getOutputMode() != OutputImpedance);
}

void DialogNewWorkbench::updateCreateButton() {
    const QString text = ui->workbenchNameInput->text();
    // exactMatch requires the whole text to match, not just a part of it.
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!text.isEmpty() && QRegExp(VALID_NAME_REGEX).exactMatch(text));
}

void DialogNewWorkbench::accept() {
    // The comparison is case sensitive, so "Bench" is allowed beside "bench"; on a duplicate the
    // dialog stays open.
    if (m_names.contains(getWorkbenchName(), Qt::CaseSensitive)) {
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Duplicate Workbench Name"),
            tr("A workbench of this name already exists. Enter a different workbench name."));
        return;
    }
    QDialog::accept();
}
