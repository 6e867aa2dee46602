/*
 * Receiver calibration tab: each constructor builds the generated form, describes the receiver
 * kind (settings group, file filter, table columns, plot scales) to the shared CalibrationTab
 * setup, then loads settings. Drawing reads the selected calibration file with UniversalCalReader
 * and hands it to the form's CalibrationManPlot, titled with the serial and, for a channel row,
 * that channel's tag.
 */
#include "calibration/RxCalibrationTab.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalibrationManPlot.h"
#include "calibration/RxCalTreeProxyModel.h"
#include "plots/VtCalPlot.h"
#include "ui_RxCalibrationTab.h"
#include "vtlib/calibration/UniversalCalReader.h"

RxCalibrationTab::RxCalibrationTab(CalibrationModel* model, LayoutMode mode, QWidget* parent)
    : CalibrationTab(UNIVERSAL_CAL_UNKNOWN, 0, model, mode, false, parent) {
    build();
}

RxCalibrationTab::RxCalibrationTab(const UniversalCalibrationType& type, int serial, CalibrationModel* model,
                                   LayoutMode mode, bool defaultOnly, QWidget* parent)
    : CalibrationTab(type, serial, model, mode, defaultOnly, parent) {
    build();
}

RxCalibrationTab::~RxCalibrationTab() = default;

void RxCalibrationTab::build() {
    // The form must exist before setup receives its widgets.
    ui = std::make_unique<Ui::RxCalibrationTab>();
    ui->setupUi(this);
    Kind kind;
    kind.settingsGroup = QStringLiteral("RxCalibrationTab");
    kind.dialogKey = QStringLiteral("ReceiverCalibrationTab");
    kind.fileFilter = QStringLiteral("Cal files (*.rxcal)");
    kind.serialColumn = CalDataItem::RxSerial;
    kind.hasChannelRows = true;
    kind.tableColumns = {CalDataItem::Timestamp, CalDataItem::UserRating, CalDataItem::RxType,
                         CalDataItem::RxSerial,  CalDataItem::Latitude,   CalDataItem::Longitude,
                         CalDataItem::Altitude,  CalDataItem::NearestCity, CalDataItem::TimeZone};
    // Nine labels in the same order as the nine tableColumns.
    kind.tableLabels = QStringList{tr("Timestamp(GPS)"), tr("User Rating"),  tr("Receiver type"),
                        tr("Receiver serial"), tr("Latitude"),    tr("Longitude"),
                        tr("Altitude"),        tr("Nearest city"), tr("Time zone")};
    kind.amplitudeType = NormalizedToOne;
    kind.phaseUpper = 60.0;
    setup({ui->AddButton, ui->SetDefault, ui->ExportCalButton, ui->DeleteButton, ui->treeView, ui->tableWidget,
           ui->splitter, ui->splitter_2, ui->plot},
          kind, new RxCalTreeProxyModel(this));
    // Runs last, after setup has the widgets, Kind and proxy.
    loadSettings();
}

void RxCalibrationTab::prepPlot(CalBaseItem* item) {
    CalBaseItem* file = currentFile();
    // With no file selected nothing is read and the plot keeps what it had.
    if (!file)
        return;
    UniversalCalReader reader;
    reader.readData(currentFilePath().toStdString(), true, true);
    CalibrationManPlot* plot = ui->plot;
    plot->plotDate = file->data(CalDataItem::Timestamp, Qt::DisplayRole).toString();
    QString title = tr("Receiver Calibration - Serial ID %1")
                        .arg(file->data(CalDataItem::RxSerial, Qt::UserRole).toString().toInt());
    // Cleared on every draw so a tag from an earlier channel row does not carry over to a
    // file-level draw.
    plot->selectedTag.clear();
    if (item && item->level() == CalBaseItem::ChanLevel) {
        plot->selectedTag = item->data(0, Qt::DisplayRole).toString();
        title += tr(" Channel Tag %1").arg(plot->selectedTag);
    }
    plot->calPlot()->toggleLegend(true);
    plot->plotTitle = title;
    // Parsed last, once date, title and tag are set.
    plot->parseCalibrationFile(&reader);
}
