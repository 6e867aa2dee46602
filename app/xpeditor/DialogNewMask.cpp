/*
 * Builds a dialog naming a new magnitude/phase mask and setting optional amplitude and phase
 * limits for its XY and YX curves. Limits bundles the four check boxes and four spin boxes of one
 * curve, so enabling, validation and range building are written once and used for both curves.
 * Phases are entered in degrees and converted to radians when a range is built. The eight limit
 * values are read from the settings group at construction and written back on accept and on reset.
 */
#include "xpeditor/DialogNewMask.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "ui_DialogNewMask.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <cmath>

namespace {
// Degrees in the form, radians in the mask model: the one conversion of this dialog.
double toRadians(double degrees) {
    // 90 degrees gives π/2, about 1.5708.
    return degrees * M_PI / 180.0;
}

// Borrowed pointers into one curve's part of the form; it owns nothing and is built fresh on each
// call.
struct Limits {
    QCheckBox* minAmp;
    QCheckBox* maxAmp;
    QCheckBox* minPhase;
    QCheckBox* maxPhase;
    QDoubleSpinBox* ampMin;
    QDoubleSpinBox* ampMax;
    QDoubleSpinBox* phaseMin;
    QDoubleSpinBox* phaseMax;

    bool enabled() const {
        return minAmp->isChecked() || maxAmp->isChecked() || minPhase->isChecked() || maxPhase->isChecked();
    }
    // Only checked limits are written, so unchecked fields keep MPMaskRange's own values; empty is
    // true when no box is checked. Curve 0 is XY and 1 is YX.
    MPMaskRange range(quint16 curve) const {
        MPMaskRange r;
        r.curve = curve;
        if (minAmp->isChecked())
            r.magMin = ampMin->value();
        if (maxAmp->isChecked())
            r.magMax = ampMax->value();
        if (minPhase->isChecked())
            r.phaseStart = toRadians(phaseMin->value());
        if (maxPhase->isChecked())
            r.phaseEnd = toRadians(phaseMax->value());
        r.empty = !enabled();
        return r;
    }
    bool amplitudesInOrder() const {
        // Fails only when both amplitude limits are checked and the minimum is not strictly below
        // the maximum: 5 and 5 fail; phase limits are never compared.
        return !(minAmp->isChecked() && maxAmp->isChecked()) || ampMin->value() < ampMax->value();
    }
};

Limits xyLimits(const Ui::DialogNewMask& ui) {
    return {ui.enableMinXYAmp, ui.enableMaxXYAmp, ui.enableMinXYPhase, ui.enableMaxXYPhase,
            ui.ampXYMin,       ui.ampXYMax,       ui.phaseXYMin,       ui.phaseXYMax};
}
Limits yxLimits(const Ui::DialogNewMask& ui) {
    return {ui.enableMinYXAmp, ui.enableMaxYXAmp, ui.enableMinYXPhase, ui.enableMaxYXPhase,
            ui.ampYXMin,       ui.ampYXMax,       ui.phaseYXMin,       ui.phaseYXMax};
}

// Key and spin box of each remembered limit.
QList<QPair<QString, QDoubleSpinBox*>> keyed(const Ui::DialogNewMask& ui) {
    return {{"ampXYmin", ui.ampXYMin},     {"ampYXmin", ui.ampYXMin},     {"ampXYmax", ui.ampXYMax},
            {"ampYXmax", ui.ampYXMax},     {"phaseXYmin", ui.phaseXYMin}, {"phaseYXmin", ui.phaseYXMin},
            {"phaseXYmax", ui.phaseXYMax}, {"phaseYXmax", ui.phaseYXMax}};
}
} // namespace

DialogNewMask::DialogNewMask(QString name, QString settingsGroup, QWidget* parent)
    : QDialog(parent), m_settingsGroup(std::move(settingsGroup)), ui(std::make_unique<Ui::DialogNewMask>()) {
    ui->setupUi(this);
    setWindowTitle(tr("New Magnitude/Phase Mask"));
    ui->maskNameInput->setText(name);
    QPushButton* create = ui->buttonBox->addButton(tr("Cre&ate"), QDialogButtonBox::AcceptRole);
    create->setToolTip(tr("Create the mask and close"));
    QPushButton* cancel = ui->buttonBox->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setToolTip(tr("Cancel and close"));
    QPushButton* reset = ui->buttonBox->addButton(tr("&Reset"), QDialogButtonBox::ResetRole);
    reset->setToolTip(tr("Reset settings to default values"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DialogNewMask::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &DialogNewMask::reject);
    connect(reset, &QPushButton::clicked, this, &DialogNewMask::resetSettings);
    // Each check box drives whether its spin box is enabled; the stored values are loaded last,
    // after these connections.
    for (const Limits& l : {xyLimits(*ui), yxLimits(*ui)}) {
        connect(l.minAmp, &QCheckBox::toggled, l.ampMin, &QWidget::setEnabled);
        connect(l.maxAmp, &QCheckBox::toggled, l.ampMax, &QWidget::setEnabled);
        connect(l.minPhase, &QCheckBox::toggled, l.phaseMin, &QWidget::setEnabled);
        connect(l.maxPhase, &QCheckBox::toggled, l.phaseMax, &QWidget::setEnabled);
    }
    ui->maskNameInput->setFocus();
    loadSettings();
}

DialogNewMask::~DialogNewMask() = default;

QString DialogNewMask::getAcceptedName() const {
    return ui->maskNameInput->text();
}

bool DialogNewMask::isXYThresholdEnabled() const {
    return xyLimits(*ui).enabled();
}

bool DialogNewMask::isYXThresholdEnabled() const {
    return yxLimits(*ui).enabled();
}

MPMaskRange DialogNewMask::getXYRange() const {
    return xyLimits(*ui).range(0);
}

MPMaskRange DialogNewMask::getYXRange() const {
    return yxLimits(*ui).range(1);
}

// Settings are saved even when a check fails; the dialog then stays open behind the error box,
// which lists one line per failing curve.
void DialogNewMask::accept() {
    QString message;
    if (!xyLimits(*ui).amplitudesInOrder())
        message += tr("Maximum XY amplitude must be larger than minimum\n");
    if (!yxLimits(*ui).amplitudesInOrder())
        message += tr("Maximum YX amplitude must be larger than minimum\n");
    saveSettings();
    if (message.isEmpty()) {
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Critical, tr("Invalid Settings"), message, QMessageBox::Ok, this);
    VtExceptionHandler::presenter()->execBox(box);
}

// Only the values change; the check boxes keep their states. The defaults are saved at once.
void DialogNewMask::resetSettings() {
    ui->ampXYMin->setValue(0.1);
    ui->ampXYMax->setValue(20000);
    ui->phaseXYMin->setValue(-45);
    ui->phaseXYMax->setValue(135);
    ui->ampYXMin->setValue(0.1);
    ui->ampYXMax->setValue(20000);
    ui->phaseYXMin->setValue(135);
    ui->phaseYXMax->setValue(-45);
    saveSettings();
}

void DialogNewMask::loadSettings() {
    QSettings settings;
    settings.beginGroup(m_settingsGroup);
    // "phaseXYmax" stands for the whole set, since saveSettings writes all eight keys together;
    // without it the form keeps its designer values.
    if (!settings.contains(QStringLiteral("phaseXYmax")))
        return;
    for (const auto& [key, box] : keyed(*ui))
        box->setValue(settings.value(key, 0.0).toDouble());
}

void DialogNewMask::saveSettings() {
    QSettings settings;
    settings.beginGroup(m_settingsGroup);
    // Stored in degrees, as shown in the form, not in the radians of the ranges.
    for (const auto& [key, box] : keyed(*ui))
        settings.setValue(key, box->value());
}
