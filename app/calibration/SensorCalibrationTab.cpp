/*
 * Sensor calibration tab: the constructors build the generated form, describe the sensor kind to
 * the shared CalibrationTab setup (file filter, no channel rows, eleven table columns, mV/nT
 * amplitude) and load settings. Drawing reads the selected file with UniversalCalReader and gives
 * it to the form's CalibrationManPlot without a legend, then sets the amplitude axis unit from the
 * sensor type.
 */
#include "calibration/SensorCalibrationTab.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalibrationManPlot.h"
#include "calibration/SensorCalTreeProxyModel.h"
#include "plots/VtCalPlot.h"
#include "ui_SensorCalibrationTab.h"
#include "vtlib/calibration/UniversalCalReader.h"

SensorCalibrationTab::SensorCalibrationTab(CalibrationModel* model, LayoutMode mode, QWidget* parent)
    : CalibrationTab(UNIVERSAL_CAL_UNKNOWN, 0, model, mode, false, parent) {
    build();
}

SensorCalibrationTab::SensorCalibrationTab(const UniversalCalibrationType& type, int serial,
                                           CalibrationModel* model, LayoutMode mode, bool defaultOnly,
                                           QWidget* parent)
    : CalibrationTab(type, serial, model, mode, defaultOnly, parent) {
    build();
}

SensorCalibrationTab::~SensorCalibrationTab() = default;

void SensorCalibrationTab::build() {
    ui = std::make_unique<Ui::SensorCalibrationTab>();
    ui->setupUi(this);
    Kind kind;
    kind.settingsGroup = QStringLiteral("SensorCalibrationTab");
    kind.dialogKey = QStringLiteral("SensorCalibrationTab");
    kind.fileFilter = QStringLiteral("Cal files (*.scal)");
    kind.serialColumn = CalDataItem::SensorSerial;
    // Files have no channel rows beneath them, unlike the receiver tab.
    kind.hasChannelRows = false;
    kind.tableColumns = {CalDataItem::SensorTypeId, CalDataItem::SensorSerial, CalDataItem::Timestamp,
                         CalDataItem::UserRating,   CalDataItem::RxType,       CalDataItem::RxSerial,
                         CalDataItem::Latitude,     CalDataItem::Longitude,    CalDataItem::Altitude,
                         CalDataItem::NearestCity,  CalDataItem::TimeZone};
    // Eleven labels in the same order as the eleven tableColumns.
    kind.tableLabels = QStringList{tr("Sensor type"),     tr("Sensor serial"), tr("Timestamp(GPS)"), tr("User rating"),
                        tr("Receiver type"),   tr("Receiver serial"), tr("Latitude"),     tr("Longitude"),
                        tr("Altitude"),        tr("Nearest city"),  tr("Time zone")};
    kind.amplitudeType = AmplitudeMvNt;
    kind.phaseUpper = 180.0;
    setup({ui->AddButton, ui->SetDefault, ui->ExportCalButton, ui->DeleteButton, ui->treeView, ui->tableWidget,
           ui->splitter, ui->splitter_2, ui->plot},
          kind, new SensorCalTreeProxyModel(this));
    loadSettings();
}

void SensorCalibrationTab::prepPlot() {
    CalBaseItem* file = currentFile();
    // With no file selected it returns before reading, leaving the plot unchanged.
    if (!file)
        return;
    UniversalCalReader reader;
    reader.readData(currentFilePath().toStdString(), true, true);
    CalibrationManPlot* plot = ui->plot;
    plot->plotDate = file->data(CalDataItem::Timestamp, Qt::DisplayRole).toString();
    plot->calPlot()->toggleLegend(false);
    // Unlike the receiver title, the serial here is the display text as it stands.
    plot->plotTitle = tr("Sensor Calibration - Serial ID ") + file->data(CalDataItem::SensorSerial, Qt::DisplayRole).toString();
    plot->parseCalibrationFile(&reader);
    // Sensor type read through UserRole; SENSOR_WZE01 alone gets V/V, every other type mV/nT.
    const bool voltsPerVolt = file->data(CalDataItem::SensorTypeId, Qt::UserRole).toInt() == SENSOR_WZE01;
    // Applied to the top plot's Y axis after parseCalibrationFile.
    plot->calPlot()->setAxisLabel(TopRect, YAxis, tr("Amplitude"), voltsPerVolt ? tr(" V/V") : tr(" mV/nT"));
}
