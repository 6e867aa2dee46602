/*
 * Gathers the wizard's choices into the processing parameters and builds the read-only detail
 * pop-ups for the electric, magnetic, reference and timeframe pages. collectProcParams reads the
 * selected recording indices, channel indices, custom azimuths and widget values and writes them
 * into m_procParams. Calibration paths come from m_calibrationModel, or are empty when there is
 * none. Each details pop-up pairs a build function that fills a WizardMoreDialog row by row with a
 * slot that runs it modally. Every pop-up except the timeframe one ends with that page's stored
 * warnings.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/VtConstants.h"
#include "maps/Geoname.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"
#include "setup/WizardMoreDialog.h"
#include "vtlib/engine/MTShared.h"

#include <QCoreApplication>
#include <QLocale>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;
using namespace TimeframeRules;

namespace {
// Multiplying a degree value by this gives radians, e.g. 90 becomes about 1.5708.
constexpr double DEG_TO_RAD = 0.017453292519943295; // pi / 180
} // namespace

// ---------------------------------------------------------------- parameters

void DialogProcessSetupWizard::collectProcParams() {
    // Writes straight into the member, so any field set only under a condition below (Hz, remote
    // channels, robust templates) keeps its earlier value when that condition is false.
    ProcParams& p = m_procParams;
    const QString eId = idOf(m_primaryIndex);
    const QString mId = idOf(m_magIndex);
    const QString rId = idOf(m_refIndex);
    // Each recording's metadata is read from the file at its FilePath column and stored as JSON.
    const auto metadata = [](const QModelIndex& rec) {
        RecDataItemIO io(data(rec, RC::FilePath).toString(), false);
        return io.json();
    };
    p.recordings.insert(eId, metadata(m_primaryIndex));
    // When the magnetic or reference recording is the electric one, it is not inserted a second
    // time under the same id.
    if (mId != eId)
        p.recordings.insert(mId, metadata(m_magIndex));
    if (rId != eId)
        p.recordings.insert(rId, metadata(m_refIndex));

    p.hzType = HzType(m_hzSourceMode);
    p.referenceType = ReferenceType(getReferenceType());
    p.magneticFromOtherRecording = !indicesEqual(m_primaryIndex, m_magIndex);
    // True only when an Rx entry exists and still points at a model row.
    p.hasRemote = m_channelIndices.contains(Rx) && m_channelIndices.value(Rx).isValid();
    p.processType = m_processType;
    p.calibrationUsed = m_processType == PROCESS_ORTHOGONAL;
    // The times are stored as seconds since the epoch in 32-bit unsigned fields.
    p.startTime = quint32(m_procStart.toSecsSinceEpoch());
    p.stopTime = quint32(m_procStop.toSecsSinceEpoch());
    // The chosen clock: the site's zone in local mode, GPS time otherwise; its own offset at the
    // chosen start, whatever clock the start was entered on.
    const QTimeZone zone = localMode() ? m_siteTimeZone : QTimeZone(0);
    p.timeZone = zone;
    p.localTime = zoneType(zone);
    // The offset is taken at the processing start, so a zone with daylight saving gets the offset
    // in force on that date.
    p.utcOffset = zoneOffsetAt(zone, m_procStart);
    p.combFilter = qint8(getFilter());
    p.siteName = ui->resultsNameEdit->text();
    // The recording's declination is in degrees and is stored in radians, e.g. 10 becomes about
    // 0.1745.
    p.declination = data(m_primaryIndex, RC::Declination).toDouble() * DEG_TO_RAD;
    p.programVersion = QCoreApplication::applicationVersion();
    p.exScalSerial = ui->exCalSerialSpinBox->value();
    p.eyScalSerial = ui->eyCalSerialSpinBox->value();

    const auto receiverOf = [](const QModelIndex& rec) {
        return enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN);
    };
    // Gives an empty path when no calibration model is set, and the same holds for sensorPath.
    const auto rxPath = [this, &receiverOf](const QModelIndex& rec) {
        return m_calibrationModel ? m_calibrationModel->getDefaultRxCalPath(receiverOf(rec), data(rec, RC::InstrumentID).toInt())
                                  : QString();
    };
    const auto sensorPath = [this](ReceiverTypes receiver, int serial) {
        return m_calibrationModel ? m_calibrationModel->getDefaultSensorCalPath(receiver, serial) : QString();
    };
    // Takes the sensor serial from the channel row assigned to the given component.
    const auto serialOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorSerial).toInt();
    };
    const ReceiverTypes eRx = receiverOf(m_primaryIndex);
    const ReceiverTypes mRx = receiverOf(m_magIndex);
    const ReceiverTypes rRx = receiverOf(m_refIndex);
    p.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    p.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();

    // Builds one component's parameters from its channel row plus the receiver and sensor
    // calibration paths.
    const auto put = [&p, this](ProcessingComponents c, const QString& rx, const QString& sensor) {
        p.channels.insert(c, ProcSetupProxyModel::buildParamsFromChannel(m_channelIndices.value(c), rx, sensor));
    };
    // Electric sensors take their serials from the two spin boxes rather than from the channel
    // rows, and both use the electric recording's receiver.
    put(Ex, rxPath(m_primaryIndex), sensorPath(eRx, p.exScalSerial));
    put(Ey, rxPath(m_primaryIndex), sensorPath(eRx, p.eyScalSerial));
    put(Hx, rxPath(m_magIndex), sensorPath(mRx, serialOf(Hx)));
    put(Hy, rxPath(m_magIndex), sensorPath(mRx, serialOf(Hy)));
    const bool manualMag = ui->useManualMagBandRadio->isChecked();
    // This runs after put so that the single custom azimuth replaces each channel's own azimuth.
    if (manualMag) {
        p.channels[Hy].azimuth = m_customMagAzimuth * DEG_TO_RAD;
        p.channels[Hx].azimuth = m_customMagAzimuth * DEG_TO_RAD;
    }
    if (p.hzType != HZ_NONE) {
        // Hz is calibrated with the receiver that recorded it.
        const QModelIndex hzRec = m_channelIndices.value(Hz).parent();
        put(Hz, rxPath(hzRec), sensorPath(receiverOf(hzRec), serialOf(Hz)));
        if (manualMag)
            p.channels[Hz].azimuth = m_customMagAzimuth * DEG_TO_RAD;
    }
    if (p.hasRemote) {
        put(Rx, rxPath(m_refIndex), sensorPath(rRx, serialOf(Rx)));
        put(Ry, rxPath(m_refIndex), sensorPath(rRx, serialOf(Ry)));
        // The custom reference azimuth is applied only to a magnetic reference, so electric
        // reference channels keep their own azimuth.
        if (ui->useManualRefBandRadio->isChecked() && p.referenceType == REFERENCE_MAGNETIC) {
            p.channels[Ry].azimuth = m_customRefAzimuth * DEG_TO_RAD;
            p.channels[Rx].azimuth = m_customRefAzimuth * DEG_TO_RAD;
        }
    }
    if (ui->enableRobustTemplatesChkBox->isChecked()) {
        const std::vector<RobustMetadata> robusts = ui->robustTemplateMan->getRobusts();
        p.robustTemplates = QList<RobustMetadata>(robusts.cbegin(), robusts.cend());
    }
}

// ---------------------------------------------------------------- details pop-ups

void DialogProcessSetupWizard::addPageWarnings(WizardMoreDialog& dialog, int page) {
    // Texts and icons are parallel lists per page; a missing icon comes back as a null pixmap.
    const QStringList texts = m_warningTexts.value(page);
    const QList<QPixmap> icons = m_warningIcons.value(page);
    for (int i = 0; i < texts.size(); ++i)
        dialog.addWarningRow(texts.at(i), icons.value(i));
}

void DialogProcessSetupWizard::buildPrimaryDetails(WizardMoreDialog& dialog) {
    const QModelIndex ex = m_channelIndices.value(Ex);
    const QModelIndex ey = m_channelIndices.value(Ey);
    // Rows appear in the order they are added.
    dialog.addRow(tr("Station Name:"), data(m_primaryIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    dialog.addRow(tr("Electric channels selected:"),
                  QStringLiteral("Ex = %1 , Ey = %2").arg(ex.data().toString(), ey.data().toString()));
    dialog.addRow(tr("Ex dipole length:"), data(ex, CC::ChanDipoleLength).toString());
    dialog.addRow(tr("Ey dipole length:"), data(ey, CC::ChanDipoleLength).toString());
    // The positive and negative resistances are labelled North and South for Ex and East and West
    // for Ey.
    dialog.addRow(tr("North resistance:"), data(ex, CC::ChanPositiveResistance).toString());
    dialog.addRow(tr("South resistance:"), data(ex, CC::ChanNegativeResistance).toString());
    dialog.addRow(tr("East resistance:"), data(ey, CC::ChanPositiveResistance).toString());
    dialog.addRow(tr("West resistance:"), data(ey, CC::ChanNegativeResistance).toString());
    addPageWarnings(dialog, ElectricPage);
}

void DialogProcessSetupWizard::morePrimary() {
    WizardMoreDialog dialog(tr("Electric Components Details"), this);
    buildPrimaryDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::addMagChannelDetails(WizardMoreDialog& dialog, const QModelIndex& channel,
                                                    const QString& name, ReceiverTypes receiverType) {
    // A channel counts as enabled only when its index is valid and its ChanOn user-role flag is
    // set. Otherwise its rows show "Not Enabled" or "N/A".
    const bool enabled = channel.isValid() && data(channel, CC::ChanOn, Qt::UserRole).toBool();
    dialog.addRow(tr("%1 sensor type:").arg(name),
                  enabled ? data(channel, CC::ChanSensorTypeName).toString() : tr("Not Enabled"));
    dialog.addRow(tr("%1 serial:").arg(name), enabled ? data(channel, CC::ChanSensorSerial).toString() : tr("N/A"));
    QString found = tr("N/A");
    // "tick" when a calibration model exists and returns a non-empty sensor path for this receiver
    // and serial, and "cross" otherwise.
    if (enabled)
        found = m_calibrationModel && !m_calibrationModel
                                           ->getDefaultSensorCalPath(receiverType,
                                                                     data(channel, CC::ChanSensorSerial).toInt())
                                           .isEmpty()
                    ? QStringLiteral("tick")
                    : QStringLiteral("cross");
    dialog.addRow(tr("%1 calibration file found:").arg(name), found);
}

void DialogProcessSetupWizard::buildMagneticDetails(WizardMoreDialog& dialog) {
    dialog.addRow(tr("Primary station:"), data(m_primaryIndex, RC::StationName).toString());
    dialog.addRow(tr("Magnetic channels source:"),
                  indicesEqual(m_magIndex, m_primaryIndex)
                      ? tr("Local Magnetics")
                      : tr("Borrowed Magnetics (%1)").arg(m_magProxy->getCustomStationName(m_magIndex)));
    const ReceiverTypes magRx = enumOf<ReceiverTypes>(data(m_magIndex, RC::RxType), RECEIVER_UNKNOWN);
    addMagChannelDetails(dialog, m_channelIndices.value(Hx), QStringLiteral("Hx"), magRx);
    addMagChannelDetails(dialog, m_channelIndices.value(Hy), QStringLiteral("Hy"), magRx);
    const bool hasHz = m_channelIndices.contains(Hz);
    // Passing an invalid index when no Hz is assigned makes its rows read "Not Enabled". The
    // receiver for Hz comes from m_hzIndex, not from the magnetic recording.
    addMagChannelDetails(dialog, hasHz ? QModelIndex(m_channelIndices.value(Hz)) : QModelIndex(),
                         QStringLiteral("Hz"),
                         enumOf<ReceiverTypes>(data(m_hzIndex, RC::RxType), RECEIVER_UNKNOWN));
    dialog.addRow(tr("Selected magnetic channls:"),
                  QStringLiteral("Hx = %1, Hy = %2, Hz = %3")
                      .arg(m_channelIndices.value(Hx).data().toString(), m_channelIndices.value(Hy).data().toString(),
                           hasHz ? m_channelIndices.value(Hz).data().toString() : tr("N/A")));
    addPageWarnings(dialog, MagneticPage);
}

void DialogProcessSetupWizard::moreMagnetic() {
    WizardMoreDialog dialog(tr("Magnetic Components Details"), this);
    buildMagneticDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::buildReferenceDetails(WizardMoreDialog& dialog) {
    // In local mode the pair is Ex/Ey or Hx/Hy of the wizard's own channels; in remote mode it is
    // the assigned Rx/Ry.
    const bool local = ui->useSameRefChansRadio->isChecked();
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    QString source;
    QModelIndex first, second;
    if (local) {
        source = electric ? tr("Local (Electric)") : tr("Local (Magnetic)");
        first = m_channelIndices.value(electric ? Ex : Hx);
        second = m_channelIndices.value(electric ? Ey : Hy);
    } else {
        source = electric ? tr("Remote (Electric)") : tr("Remote (Magnetic)");
        first = m_channelIndices.value(Rx);
        second = m_channelIndices.value(Ry);
    }
    dialog.addRow(tr("Reference source:"), source);
    dialog.addRow(tr("Selected channels:"),
                  QStringLiteral("Rx = %1, Ry = %2").arg(first.data().toString(), second.data().toString()));
    if (electric) {
        dialog.addRow(tr("Rx dipole length:"), data(first, CC::ChanDipoleLength).toString());
        dialog.addRow(tr("Ry dipole length:"), data(second, CC::ChanDipoleLength).toString());
        dialog.addRow(tr("North resistance:"), data(first, CC::ChanPositiveResistance).toString());
        dialog.addRow(tr("South resistance:"), data(first, CC::ChanNegativeResistance).toString());
        dialog.addRow(tr("East resistance:"), data(second, CC::ChanPositiveResistance).toString());
        dialog.addRow(tr("West resistance:"), data(second, CC::ChanNegativeResistance).toString());
    } else {
        // Magnetic reference channels are listed like the magnetic page, using the reference
        // recording's receiver for the calibration lookup.
        const ReceiverTypes refRx = enumOf<ReceiverTypes>(data(m_refIndex, RC::RxType), RECEIVER_UNKNOWN);
        addMagChannelDetails(dialog, first, QStringLiteral("Rx"), refRx);
        addMagChannelDetails(dialog, second, QStringLiteral("Ry"), refRx);
    }
    addPageWarnings(dialog, ReferencePage);
}

void DialogProcessSetupWizard::moreReference() {
    WizardMoreDialog dialog(tr("Reference Components Details"), this);
    buildReferenceDetails(dialog);
    dialog.exec();
}

void DialogProcessSetupWizard::buildTimeframeDetails(WizardMoreDialog& dialog) {
    if (localMode()) {
        const Geoname city = data(m_primaryIndex, RC::ClosestCity, Qt::UserRole).value<Geoname>();
        // The closest city's zone name is preferred, with the site zone's id as fallback.
        const QString zoneName = city.timeZone.isEmpty() ? QString::fromLatin1(m_siteTimeZone.id()) : city.timeZone;
        dialog.addRow(tr("Time zone: "), zoneName + QLatin1Char(' ') + gpsOffsetText(m_utcOffset));
    } else {
        dialog.addRow(tr("Time zone:"), tr("GPS"));
    }
    // The C locale keeps the month abbreviations the same whatever the user's locale.
    const QLocale c(QLocale::C);
    dialog.addRow(tr("Start:"), c.toString(ui->timeStart->dateTime(), QStringLiteral("MMM dd hh:mm:ss")));
    dialog.addRow(tr("Stop:"), c.toString(ui->timeStop->dateTime(), QStringLiteral("MMM dd hh:mm:ss")));
    // The duration comes from the stored start and stop rather than from the edit widgets.
    dialog.addRow(tr("Duration:"), VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), false));
}

void DialogProcessSetupWizard::moreTimeframe() {
    WizardMoreDialog dialog(tr("Timeframe Details"), this);
    buildTimeframeDetails(dialog);
    dialog.exec();
}
