/*
 * Fills a read-only dialog with one CSAMT site's metadata and opens calibration and
 * frequency-schedule viewers from its buttons. The constructor loads the project's calibration
 * model and lists the .scal files in the calibration folder. It then hands the site to
 * setCSAMTProcessSite, which reads every value once through the site's record and channel
 * accessors and its procmeta data. The static helpers turn raw values into label text: receiver
 * names, the frequency density and the sensor calibration file lookup. Each calibration button
 * carries a serial and a calibration type, and all of them send viewRequested to viewCalibration,
 * which opens a dialog over the shared model.
 */
#include "csamt/CSAMTSiteInfo.h"

#include "ui_CSAMTSiteInfo.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "common/VeltropUtil.h"
#include "csamt/CSAMTProcessSite.h"
#include "projectsettings/GridManager.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QColor>
#include <QDir>
#include <QGeoCoordinate>
#include <QPalette>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Uses six significant digits, then a degree sign: 12.3456789 gives "12.3457°".
QString withDegree(double value) {
    return QString::number(value, 'g', 6) + QChar(0x00B0);
}
} // namespace

CSAMTSiteInfo::CSAMTSiteInfo(QSharedPointer<CSAMTProcessSite> site, QWidget* parent)
    : QDialog(parent), ui(new Ui_CSAMTSiteInfo) {
    ui->setupUi(this);
    const QDir project = site->getPrjDir();
    const QString calDir = project.absolutePath() + QDir::separator() + QStringLiteral("_calibration_1");
    // The model is parented to the dialog and is also deleted in the destructor. viewCalibration
    // hands this same model to every calibration dialog.
    m_calModel = new CalibrationModel(calDir + QDir::separator(), this);
    // The folder is scanned once, here, so the sensor button reflects the .scal files that existed
    // when the dialog opened.
    m_scalFiles = QDir(calDir).entryList({QStringLiteral("*.scal")}, QDir::Files, QDir::Unsorted);
    setCSAMTProcessSite(site);
    setWindowTitle(tr("Metadata Viewer: %1").arg(site->getName()));
}

CSAMTSiteInfo::~CSAMTSiteInfo() {
    delete m_calModel;
    delete ui;
}

// Walks consecutive pairs and keeps the smallest next/current ratio: {1, 2, 8} gives ratios 2 and
// 4, so the result is 2. With fewer than two frequencies the loop never runs and the largest
// double comes back, which the density label shows as 1.79769e+308.
double CSAMTSiteInfo::calculateFreqDensity(const QList<double>& frequencies) {
    double density = std::numeric_limits<double>::max();
    for (int i = 0; i + 1 < frequencies.size(); ++i) {
        const double ratio = frequencies[i + 1] / frequencies[i];
        if (ratio < density) // NaN and infinity never lower it
            density = ratio;
    }
    return density;
}

QString CSAMTSiteInfo::receiverTypeName(qlonglong type) {
    if (type < 0 || type >= RECEIVER_TYPE_COUNT)
        return tr("Unknown") + QStringLiteral(" (%1)").arg(type);
    // The bounds are checked above, so the index is inside receiverArray.
    const char* name = receiverArray[type].commercialName;
    // The length is capped at the field size, so a name that fills the whole field without a
    // terminating zero still stops at the field's end.
    return QString::fromLatin1(name, int(qstrnlen(name, sizeof(receiverArray[type].commercialName))));
}

QString CSAMTSiteInfo::findSensorCalFile(const QStringList& names, int serial) {
    // Serial 0 means no sensor serial and matches nothing.
    if (serial == 0)
        return QString();
    // The lookarounds keep the serial from matching inside a longer number: 12 matches
    // "coil_12.scal" but not "coil_123.scal" or "112.scal".
    const QRegularExpression whole(QStringLiteral("(?<!\\d)%1(?!\\d)").arg(serial));
    for (const QString& name : names)
        if (whole.match(name).hasMatch())
            return name;
    return QString();
}

void CSAMTSiteInfo::setCSAMTProcessSite(QSharedPointer<CSAMTProcessSite> site) {
    // Both helpers capture site by reference and are used only while this function runs.
    const auto rec = [&](ProcessingComponents c, int column, int role = Qt::DisplayRole) {
        return site->getRecData(c, column, role);
    };
    const auto chan = [&](ProcessingComponents c, int column, int role = Qt::DisplayRole) {
        return site->getChanData(c, column, role);
    };
    const ProcmetaData& meta = site->procmetaHandler().getData();

    ui->recordingID->setText(rec(CsamtE, 0).toString());
    ui->recStationName->setText(rec(CsamtE, 3).toString());
    ui->surveyName->setText(rec(CsamtE, 6).toString());
    ui->operators->setText(rec(CsamtE, 8).toString());
    ui->company->setText(rec(CsamtE, 7).toString());
    // The duration comes from the site's UTC start and stop times, while the start and stop labels
    // show the procmeta processing times.
    const qint64 seconds = site->getStartTime(Qt::UTC).secsTo(site->getStopTime(Qt::UTC));
    ui->duration->setText(VeltropUtil::getDurationStr(seconds, false));
    const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    ui->startTime->setText(meta.processStart.toUTC().toString(timeFormat) + QStringLiteral(" (GPS)"));
    ui->stopTime->setText(meta.processStop.toUTC().toString(timeFormat) + QStringLiteral(" (GPS)"));
    ui->recordingNotes->setPlainText(rec(CsamtE, 9).toString());
    ui->recordingNotes->setReadOnly(true);

    // The location is a QGeoCoordinate carried in the UserRole of the record data, not in its
    // display text.
    const QGeoCoordinate location = rec(CsamtE, 33, Qt::UserRole).value<QGeoCoordinate>();
    ui->rxLatitude->setText(VeltropUtil::getFormattedLatitudeCoord(location.latitude()));
    ui->rxLongitude->setText(VeltropUtil::getFormattedLongitudeCoord(location.longitude()));
    ui->rxAltitude->setText(QStringLiteral("%1 m").arg(QString::number(location.altitude(), 'g', 6)));
    ui->azimuth->setText(withDegree(rec(CsamtE, 83).toDouble()));
    ui->declination->setText(withDegree(rec(CsamtE, 82).toDouble()));

    // GridManager may have no instance for the project. In that case a default GridData with an
    // empty name is used and the grid coordinates stay blank.
    const GridManager* grids = GridManager::getInstance(site->getPrjDir().absolutePath());
    const GridData grid = grids ? grids->getGrid(rec(CsamtE, 87).toString()) : GridData();
    ui->grid->setText(grid.name);
    if (!grid.name.isEmpty()) {
        ui->gridLat->setText(VeltropUtil::getFormattedLatitudeCoord(grid.lat));
        ui->gridLong->setText(VeltropUtil::getFormattedLongitudeCoord(grid.lon));
    }

    ui->elecChannel->setText(chan(CsamtE, 0).toString());
    ui->dipoleName->setText(chan(CsamtE, 43).toString());
    ui->dipoleLength->setText(chan(CsamtE, 44).toString() + QStringLiteral(" m"));
    ui->stationOffset->setText(chan(CsamtE, 45).toString() + QStringLiteral(" m"));
    ui->lineOffset->setText(rec(CsamtE, 79).toString() + QStringLiteral(" m"));

    // A receiver type that does not convert to an integer is passed on as 0.
    const auto receiverType = [&](ProcessingComponents c) {
        const QVariant v = rec(c, 21);
        bool ok = false;
        const qlonglong number = v.toLongLong(&ok);
        return ok ? number : 0;
    };
    ui->elecRxType->setText(receiverTypeName(receiverType(CsamtE)));
    ui->elecRxID->setText(rec(CsamtE, 22).toString());
    ui->elecRxFirmware->setText(rec(CsamtE, 23).toString());

    ui->magChannel->setText(chan(CsamtH, 0).toString());
    ui->sensor->setText(chan(CsamtH, 5).toString());
    const int sensorSerial = chan(CsamtH, 10).toInt();
    ui->serial->setText(QString::number(sensorSerial));

    // The H source recorded by another receiver is "borrowed": its own receiver is shown.
    const bool local = rec(CsamtE, 22).toString() == rec(CsamtH, 22).toString();
    // Receiver type, id and firmware, and the H receiver calibration button below, all read from
    // magReceiver.
    const ProcessingComponents magReceiver = local ? CsamtE : CsamtH;
    ui->magGroupBox->setTitle(local ? tr("Magnetic Component (Local)") : tr("Magnetic Component (Borrowed)"));
    ui->magRxType->setText(receiverTypeName(receiverType(magReceiver)));
    ui->magRxID->setText(rec(magReceiver, 22).toString());
    ui->magRxFirmware->setText(rec(magReceiver, 23).toString());

    // The button is enabled only when the channel names a receiver calibration file and the
    // receiver id converts to a nonzero number. The tooltip depends on the file alone. The
    // calibration type is derived from the receiver type with the sensor flag false.
    const auto setUpRxButton = [&](ViewCalButton* button, ProcessingComponents channel, ProcessingComponents receiver) {
        const QString rxcal = site->getChannelInfo(channel).receiverCalFile;
        const int instrument = rec(receiver, 22).toInt();
        button->setText(tr("View"));
        button->setEnabled(!rxcal.isEmpty() && instrument != 0);
        button->setToolTip(rxcal.isEmpty() ? tr("No matching calibration found") : tr("Matching calibration found"));
        button->setSerial(instrument);
        button->setCalType(UniversalCalReader::getCalTypeFromRecType(ReceiverTypes(receiverType(receiver)), false));
        connect(button, &ViewCalButton::viewRequested, this, &CSAMTSiteInfo::viewCalibration);
    };
    setUpRxButton(ui->elecRxCalBtn, CsamtE, CsamtE);
    setUpRxButton(ui->magRxCalBtn, CsamtH, magReceiver);

    // The sensor button uses the H channel's sensor serial, and its type is derived with the
    // sensor flag true. It is enabled only when a listed .scal name holds that serial.
    ui->magSensorCalBtn->setSerial(sensorSerial);
    ui->magSensorCalBtn->setCalType(
        UniversalCalReader::getCalTypeFromRecType(ReceiverTypes(receiverType(magReceiver)), true));
    const bool sensorFound = !findSensorCalFile(m_scalFiles, sensorSerial).isEmpty();
    ui->magSensorCalBtn->setToolTip(sensorFound ? tr("Matching calibration found")
                                                : tr("No matching calibration found"));
    ui->magSensorCalBtn->setEnabled(sensorFound);
    connect(ui->magSensorCalBtn, &ViewCalButton::viewRequested, this, &CSAMTSiteInfo::viewCalibration);

    const QVariant headerValue = rec(CsamtE, 62);
    const QVariant recordsValue = rec(CsamtE, 63);
    // Values that do not convert to the schedule types fall back to a default header and an empty
    // record list, so the labels show defaults.
    const txScheduleHeader_t header = headerValue.canConvert<txScheduleHeader_t>()
                                          ? headerValue.value<txScheduleHeader_t>()
                                          : txScheduleHeader_t();
    const std::vector<txScheduleRecord_t> records = recordsValue.canConvert<std::vector<txScheduleRecord_t>>()
                                                        ? recordsValue.value<std::vector<txScheduleRecord_t>>()
                                                        : std::vector<txScheduleRecord_t>();
    // The count shown is the header's recordCount, while the minimum, maximum and density below
    // come from the records themselves.
    ui->numOfFreq->setText(QStringLiteral("%1").arg(int(header.recordCount)));
    QList<double> frequencies;
    for (const txScheduleRecord_t& r : records)
        frequencies << double(r.frequency);
    // An empty schedule has no first or last frequency to show.
    ui->minFreq->setText(frequencies.isEmpty() ? QString()
                                               : QString::number(frequencies.first(), 'g', 6) + QStringLiteral(" Hz"));
    // The first and last records fill the minimum and maximum labels; nothing here sorts them.
    ui->maxFreq->setText(frequencies.isEmpty() ? QString()
                                               : QString::number(frequencies.last(), 'g', 6) + QStringLiteral(" Hz"));
    ui->density->setText(QString::number(calculateFreqDensity(frequencies), 'g', 6));
    // The lambda copies the header and records, so the schedule dialog opens from these copies
    // with no link back to the site.
    connect(ui->freqScheduleBtn, &QPushButton::clicked, this, [header, records] {
        DialogFreqSchedule dialog(header, records, nullptr);
        dialog.exec();
    });

    ui->siteStatus->setText(meta.status);
    // The status colour comes from the BackgroundRole of the shared status table. It shows only
    // because autoFillBackground is turned on below, which makes the label paint its palette
    // background.
    const QColor colour = VeltropUtil::statusData(Qt::BackgroundRole, site->getStatus()).value<QColor>();
    QPalette palette = ui->siteStatus->palette();
    palette.setBrush(QPalette::All, ui->siteStatus->backgroundRole(), colour);
    ui->siteStatus->setPalette(palette);
    ui->siteStatus->setAutoFillBackground(true);
    ui->processDate->setText(meta.processDateTime.toString(QStringLiteral("ddd MMM dd yyyy hh:mm:ss")));
    // Only processType 4 changes the layout label; any other value leaves the text set by the
    // form.
    if (meta.processType == 4)
        ui->recordingLayout->setText(tr("CSAMT Scalar"));
    ui->localPowerLineFrequency->setText(rec(CsamtE, 91).toString() + QStringLiteral(" Hz"));
}

void CSAMTSiteInfo::viewCalibration(int serial, UniversalCalibrationType type) {
    // Opens modally over the shared calibration model, with the first matching file selected and
    // editing turned off.
    DialogCalibration dialog(m_calModel, LayoutMode(0), serial, type, true, this);
    dialog.selectFirstCalFile();
    dialog.setEnableEditing(false);
    dialog.exec();
}
