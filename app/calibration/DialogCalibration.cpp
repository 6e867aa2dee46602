/*
 * Shows the calibration library as either a sensor page and a receiver page over the whole
 * library, or a single page filtered to one serial and type. It forwards each page's exportFile
 * request to exportCalibration. That slot asks for a folder, checks the folder can be written,
 * confirms overwriting an existing JSON file, and runs CalibrationExporter, announcing the written
 * path through the tray.
 */
#include "calibration/DialogCalibration.h"

#include "calibration/CalibrationModel.h"
#include "calibration/RxCalibrationTab.h"
#include "calibration/SensorCalibrationTab.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "ui_DialogCalibration.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/CalibrationExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabBar>

// The exporter receives this version in its string form.
VtVersion currentAppVersion() {
    return VtVersion(QCoreApplication::applicationVersion());
}

DialogCalibration::DialogCalibration(CalibrationModel* model, LayoutMode mode, QWidget* parent)
    : QDialog(parent), m_model(model), m_layoutMode(mode) {
    setup();
}

DialogCalibration::DialogCalibration(CalibrationModel* model, LayoutMode mode, int serial,
                                     UniversalCalibrationType type, bool defaultOnly, QWidget* parent)
    : QDialog(parent), m_serial(serial), m_type(type), m_model(model), m_layoutMode(mode), m_defaultOnly(defaultOnly) {
    setup();
}

DialogCalibration::~DialogCalibration() = default;

void DialogCalibration::setup() {
    ui = std::make_unique<Ui::DialogCalibration>();
    ui->setupUi(this);
    // A serial of zero or less means the whole library, with the sensor tab at index 0 and the
    // receiver tab at index 1.
    if (m_serial <= 0) {
        m_sensorTab = new SensorCalibrationTab(m_model, m_layoutMode, this);
        m_rxTab = new RxCalibrationTab(m_model, m_layoutMode, this);
        ui->tabWidget->addTab(m_sensorTab, tr("Sensor Calibration"));
        ui->tabWidget->addTab(m_rxTab, tr("Receiver Calibration"));
    } else if (isSensorCal(m_type)) {
        m_sensorTab = new SensorCalibrationTab(m_type, m_serial, m_model, m_layoutMode, m_defaultOnly, this);
        ui->tabWidget->addTab(m_sensorTab, tr("Sensor Calibration"));
    } else {
        m_rxTab = new RxCalibrationTab(m_type, m_serial, m_model, m_layoutMode, m_defaultOnly, this);
        ui->tabWidget->addTab(m_rxTab, tr("Receiver Calibration"));
    }
    // A single-tab dialog hides its tab bar.
    ui->tabWidget->tabBar()->setAutoHide(m_serial > 0);

    // Counts span the three sensor types and the three receiver types. A library with no sensor
    // calibrations but some receiver ones opens on the receiver tab; e.g. 0 sensor and 2 receiver
    // calibrations select tab 1.
    int sensorSerials = 0;
    for (UniversalCalibrationType t : {UNIVERSAL_CAL_SENSOR, UNIVERSAL_CAL_LEGACY_SENSOR, UNIVERSAL_CAL_HIGH_FREQ_SENSOR})
        sensorSerials += m_model->getNumCalibrationsOfType(t);
    int receiverSerials = 0;
    for (UniversalCalibrationType t : {UNIVERSAL_CAL_RX, UNIVERSAL_CAL_LEGACY_RX, UNIVERSAL_CAL_HIGH_FREQ_RX})
        receiverSerials += m_model->getNumCalibrationsOfType(t);
    if (sensorSerials == 0 && receiverSerials > 0)
        ui->tabWidget->setCurrentIndex(1);

    if (m_sensorTab)
        connect(m_sensorTab, &CalibrationTab::exportFile, this, &DialogCalibration::exportCalibration);
    if (m_rxTab)
        connect(m_rxTab, &CalibrationTab::exportFile, this, &DialogCalibration::exportCalibration);
}

// Each page present selects its first file, or redraws the one it already shows.
void DialogCalibration::selectFirstCalFile() {
    if (m_sensorTab)
        m_sensorTab->selectTopLevelCalFile();
    if (m_rxTab)
        m_rxTab->selectTopLevelCalFile();
}

void DialogCalibration::setEnableEditing(bool enable) {
    if (m_sensorTab)
        m_sensorTab->setEnableEditing(enable);
    if (m_rxTab)
        m_rxTab->setEnableEditing(enable);
}

void DialogCalibration::exportCalibration(const QString& file) {
    const QString folder = VtFileDialog::getExistingDirectory(tr("Export calibration"), nullptr,
                                                              tr("Select target directory"), QString(),
                                                              QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog ends the export quietly. An unwritable folder throws instead.
    if (folder.isEmpty())
        return;
    if (!VeltropUtil::isPathWritable(folder))
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, folder),
                          VT_LOCATION("calibration/DialogCalibration"), VT_WRITING_FAILED);

    // Exactly the name the exporter writes; the calibration's name is no pattern.
    const QString target = QFileInfo(file).fileName() + QStringLiteral(".json");
    // An existing file of that name needs an explicit Yes; Escape counts as Cancel.
    if (QFileInfo(QDir(folder).filePath(target)).isFile()) {
        QMessageBox box(QMessageBox::Warning, tr("Duplicate Files Found"),
                        tr("The exported calibration file already exists in the folder\n%1\nWould you like to "
                           "overwrite the file?")
                            .arg(folder),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setEscapeButton(QMessageBox::Cancel);
        if (VtExceptionHandler::presenter()->execBox(box) != QMessageBox::Yes)
            return;
    }

    // The exporter gets the source file, the folder and the running version. The tray shows the
    // path the exporter returns, not the one checked above.
    CalibrationExporter exporter(file.toStdString(), folder.toStdString(), currentAppVersion().toString().toStdString());
    const QString written = QString::fromStdString(exporter.startExporting());
    TrayMessageHook::push(tr("Exported calibration"), tr("Exported to file: ") + QDir::toNativeSeparators(written));
}
