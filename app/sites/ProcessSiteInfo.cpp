/*
 * Builds the read-only metadata dialog of one processed site. The constructor fills every label
 * from the site's metadata through setProcessSite, then makes a calibration model on the site
 * folder. The component tabs it fills emit viewCalibrationRequest, which reaches viewCalibration
 * here and opens the calibration viewer through that model. Nothing is written back to the site.
 */
#include "sites/ProcessSiteInfo.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sites/ProcessSite.h"

#include "ui_ProcessSiteInfo.h"

#include <QDebug>
#include <QPixmap>

namespace {
// Local or UTC processing time uses the first format; start and stop use the second, which adds
// the "(GPS)" mark because they are always read in UTC.
const char* const SHOWN_DATE_FORMAT = "ddd MMM dd yyyy hh:mm:ss";
const char* const GPS_DATE_FORMAT = "ddd MMM dd yyyy hh:mm:ss (GPS)";
} // namespace

ProcessSiteInfo::ProcessSiteInfo(QSharedPointer<ProcessSite> site, QWidget* parent)
    : QDialog(parent), ui(new Ui::ProcessSiteInfo) {
    ui->setupUi(this);
    // Runs before the calibration model exists; a null site leaves every field at its designer
    // text and calModel null, so viewCalibration can then only report a missing file.
    setProcessSite(site);
    if (site)
        calModel = new CalibrationModel(site->getPath(QString()), this);
    connect(ui->recordingComponentTabWidget, &RecordingComponentTabHandler::viewCalibrationRequest, this,
            &ProcessSiteInfo::viewCalibration);
    setWindowTitle(QStringLiteral("Metadata Viewer: %1").arg(site ? site->getSiteName() : QString()));
}

ProcessSiteInfo::~ProcessSiteInfo() {
    delete ui;
}

// For example a highest of 12345.678 gives "12345.7" with six significant digits, and values of a
// million or more switch to exponent form as 'g' does.
QString ProcessSiteInfo::frequencyRangeText(double lowest, double highest) {
    return QStringLiteral("%1 to %2 Hz")
        .arg(VeltropUtil::formatNumberWithDecimals(lowest, 10), QString::number(highest, 'g', 6));
}

void ProcessSiteInfo::setProcessSite(QSharedPointer<ProcessSite> site) {
    if (!site)
        return;
    const ProcmetaData& d = site->procmetaHandler().getData();
    auto recText = [&site](ProcessingComponents c, int column) {
        return site->getRecData(c, column, Qt::DisplayRole).toString();
    };

    // The warning row (label, icon and text) is shown only when the metadata hash did not match;
    // otherwise all three are hidden.
    const bool fileOk = d.hashValid;
    ui->fileStatusLbl->setVisible(!fileOk);
    ui->fileStatusIcon->setVisible(!fileOk);
    ui->fileStatusText->setVisible(!fileOk);
    if (!fileOk) {
        ui->fileStatusIcon->setPixmap(QPixmap(QStringLiteral(":/icons/fugue/exclamation.png")));
        ui->fileStatusText->setText(tr("Unsupported modifications detected in metadata file."));
    }

    ui->uniqueID->setText(d.uuid);
    ui->procSiteName->setText(d.processedSiteName);
    ui->surveyName->setText(recText(Ex, RecordingDataCol::SurveyName));
    ui->compName->setText(recText(Ex, RecordingDataCol::CompanyName));
    ui->pwrGrid->setText(d.combFilterText);
    ui->procType->setText(VeltropUtil::getProcessTypeStringFromType(ProcessType(d.processType)));
    // An empty version shows a greyed "Not Available" instead of a blank field.
    if (d.programVersion.isEmpty()) {
        ui->procVer->setText(tr("Not Available"));
        ui->procVer->setEnabled(false);
    } else {
        ui->procVer->setText(d.programVersion);
    }

    const ItemStatus status = site->getStatus();
    ui->procStatus->setText(VeltropUtil::statusData(Qt::DisplayRole, status).toString());
    // The label paints the status colour behind its text only because autoFillBackground is
    // switched on below; the brush is set for all palette groups so the colour stays when the
    // dialog loses focus.
    const QColor statusColour = VeltropUtil::statusData(Qt::BackgroundRole, status).value<QColor>();
    QPalette palette = ui->procStatus->palette();
    palette.setBrush(QPalette::All, ui->procStatus->backgroundRole(), statusColour);
    ui->procStatus->setPalette(palette);
    ui->procStatus->setAutoFillBackground(true);

    QString tipper = VeltropUtil::getHzSourceType(d.hzType);
    // Ex and Hx from one recording: the tipper came from the local magnetics.
    if (site->getSiteType() == PSITE_MT && d.hzType != HZ_NONE &&
        recText(Ex, RecordingDataCol::UniqueID) == recText(Hx, RecordingDataCol::UniqueID))
        tipper = tr("From Local Magnetics");
    ui->tipperSrc->setText(tipper);

    ui->refType->setText(d.referenceText);
    ui->refLoc->setText(d.hasRemote ? tr("Remote") : tr("Local"));

    // A localTime of 1 shows the processing time in the site's own zone; any other value shows
    // UTC.
    const QDateTime processed = site->getProcessTime(d.localTime == 1 ? Qt::TimeZone : Qt::UTC);
    ui->procDate->setText(processed.isValid() ? processed.toString(QLatin1String(SHOWN_DATE_FORMAT))
                                              : tr("Not available"));
    const QDateTime start = site->getStartTime(Qt::UTC);
    const QDateTime stop = site->getStopTime(Qt::UTC);
    ui->startTime->setText(start.toString(QLatin1String(GPS_DATE_FORMAT)));
    ui->stopTime->setText(stop.toString(QLatin1String(GPS_DATE_FORMAT)));
    // Whole seconds between the UTC start and stop.
    ui->duration->setText(VeltropUtil::getDurationStr(stop.toSecsSinceEpoch() - start.toSecsSinceEpoch(), false));
    ui->freqRange->setText(frequencyRangeText(site->getMinFrequency(), site->getMaxFrequency()));

    // When robust processing is off, the whole group is hidden rather than left with empty values.
    if (d.robustEnabled) {
        ui->robustEnabled->setText(tr("Yes"));
        ui->robustQuality->setText(QString::number(d.robustThreshold, 'g', 6));
        ui->robustRejectionRatio->setText(QString::number(d.robustMaxRejectionRatio, 'g', 6));
        ui->robustAlgorithm->setText(VeltropUtil::getRobustAlgorithmNameFromType(RobustAlgorithm(d.robustTypeId)));
    } else {
        ui->robustGroupBox->hide();
    }
    ui->procNotes->setText(d.notes);

    ui->recordingComponentTabWidget->constructTabs(site);
}

void ProcessSiteInfo::viewCalibration(int serial, UniversalCalibrationType calType) {
    // An unknown type (-1) is only logged; the lookup still runs, and an empty path ends in the
    // warning box.
    if (int(calType) == -1)
        qWarning() << "invalid calibration type detected";
    const QString path = calModel ? calModel->getDefaultCalPath(calType, serial) : QString();
    if (path.isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(this, tr("Calibration file not found"),
                                                     tr("The requested calibration file could not be found."));
        return;
    }
    // Modal and unparented, with editing switched off, opened on the first calibration file the
    // model lists for that serial.
    DialogCalibration viewer(calModel, LayoutMode(0), serial, calType, true, nullptr);
    viewer.selectFirstCalFile();
    viewer.setEnableEditing(false);
    viewer.exec();
}
