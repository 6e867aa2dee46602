/*
 * Runs the reference page of the processing wizard, where one recording and one channel pair
 * become the reference channels Rx/Ry. The reference can be local (the electric or magnetic
 * station) or remote (a station from m_refProxy). m_refIndex holds the chosen row,
 * m_channelIndices[Rx/Ry] the pair in use, and m_customChannelIndices the hand-picked channels:
 * electric ones under REx/REy and magnetic ones under Rx/Ry. Radio and combo slots rewrite those
 * indices and then go through refreshReferenceUI, which updates the map, timeline, labels and page
 * warnings. The file also manages the QDataWidgetMapper label rows for magnetic and reference
 * channels. These are keyed by "H" plus a channel name and re-rooted whenever the chosen
 * recordings change.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "core/VtConstants.h"
#include "maps/ProcSetupMap.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/DialogExEyChannelSelection.h"
#include "setup/DialogMagSelection.h"
#include "setup/LabelDelegate.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"
#include "vtlib/engine/MTShared.h"

#include <QDataWidgetMapper>
#include <QDebug>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;

// ---------------------------------------------------------------- reference page

int DialogProcessSetupWizard::getReferenceType() const {
    // In local mode the same-station electric radio decides the type; in remote mode the
    // electric-reference radio does.
    const bool electric = ui->useSameRefChansRadio->isChecked() ? ui->useSameElectricRadio->isChecked()
                                                                : ui->useElectricRefRadio->isChecked();
    return electric ? REFERENCE_ELECTRIC : REFERENCE_MAGNETIC;
}

void DialogProcessSetupWizard::initRefChannelPage() {
    // The filter is applied first, because the row numbers looked up next depend on it.
    updateRefFilter();
    // Maps the primary recording from source through m_recordingProxy into m_refProxy. A station
    // that the filter hides gives row -1 and so gets no label.
    const int eRow = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_primaryIndex))).row();
    const int mRow = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_magIndex))).row();
    QMap<int, QString> names;
    QSet<QString> ids;
    for (int i = 0; i < m_refProxy->rowCount(); ++i) {
        // One station can provide both components, and then it gets the combined label.
        if (i == eRow && i == mRow)
            names.insert(i, tr("(Electric and magnetic components station)"));
        else if (i == eRow)
            names.insert(i, tr("(Electric components station)"));
        else if (i == mRow)
            names.insert(i, tr("(Magnetic components station)"));
        // Collects the id of every listed station, and only these are enabled on the timeline and
        // the map.
        ids.insert(idOf(m_refProxy->index(i, 0)));
    }
    // All rows labelled, then one re-sort.
    m_refProxy->setCustomStationNames(names);
    ui->referenceChannelsMoreButton->setEnabled(true);
    ui->refChannelsLabel->setText(data(m_refIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    // Picking a reference invalidates the timeframe, so its summary and details button are reset
    // until that page is reached.
    ui->timeframeLabel->setText(m_noReferenceText);
    ui->processingTimeframeMoreButton->setEnabled(false);
    ui->processingTimeframeMoreButton->setIcon(m_pixInfo);
    updateLocalRefLabel();
    refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
    m_timeline->enableItems(ids);
    ui->map->enableItems(ids);
}

void DialogProcessSetupWizard::updateRefFilter() {
    ProcSetupFilter filter;
    // The allowed window is the overlap of the electric and magnetic recordings. For example,
    // electric 10:00–14:00 and magnetic 11:00–15:00 give 11:00–14:00.
    const QDateTime es = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    const QDateTime ms = data(m_magIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    const QDateTime ee = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    const QDateTime me = data(m_magIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    filter.start = qMax(es, ms);
    filter.stop = qMin(ee, me);
    // Reference candidates must also match the electric recording's decimation and receiver type.
    filter.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();
    filter.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    filter.receiverType = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    m_refProxy->setFilter(filter);
}

void DialogProcessSetupWizard::updateLocalRefLabel() {
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    // The label names the electric recording for an electric reference and the magnetic recording
    // otherwise.
    const QModelIndex source = electric ? QModelIndex(m_primaryIndex) : QModelIndex(m_magIndex);
    ui->channelSourceLbl->setText(tr("* %1 channels will be taken from recording %2")
                                      .arg(electric ? tr("Electric") : tr("Magnetic"),
                                           QStringLiteral("(") + data(source, RC::InstrumentID).toString() +
                                               QStringLiteral(" - ") + data(source, RC::StationName).toString() +
                                               QStringLiteral(")")));
}

void DialogProcessSetupWizard::refreshReferenceUI(bool usingMagneticRef) {
    const QString id = idOf(m_refIndex);
    ui->map->updateReferenceLabel(id, usingMagneticRef ? QLatin1Char('H') : QLatin1Char('E'));
    ui->referenceChannelLabel->setText(
        tr("Reference Channels (%1)").arg(usingMagneticRef ? QStringLiteral("H") : QStringLiteral("E")));
    // Reselects only the reference station on the map and timeline, then redraws the roles, the
    // remote link and the warnings.
    m_mapTimelineController->clearAndSelect(id);
    refreshStationRoles();
    ui->map->setRemoteReference(idOf(m_primaryIndex), id);
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::resetRefChannelPage() {
    // Restores the defaults, which are a local magnetic reference with every remote control
    // disabled and the hand-pick frames hidden.
    ui->useMagneticRefRadio->setChecked(true);
    ui->useSameMagneticRadio->setChecked(true);
    ui->useSameRefChansRadio->setChecked(true);
    ui->frameRxRyManual->hide();
    ui->manualRefSelectionFrame->hide();
    ui->remoteStationRefCombo->setEnabled(false);
    ui->useMagneticRefRadio->setEnabled(false);
    ui->useElectricRefRadio->setEnabled(false);
    ui->refbandStackedWidget->hide();
}

void DialogProcessSetupWizard::refMapperIndexChanged(int row) {
    // m_refIndex must be set before updateReferenceMappings, which roots every reference mapper on
    // it.
    m_refIndex = m_refProxy->index(row, 0);
    dropHandPick(ui->manualRefSelectRadioBtn, {REx, REy});
    dropHandPick(ui->useManualRefBandRadio, {Rx, Ry});
    updateReferenceMappings();
    ui->frameRxRyManual->hide();
    ui->manualRefSelectionFrame->hide();
    // The magnetic band page shows only while the stack is on its magnetic page and the new
    // station has magnetics.
    ui->magReferencePage->setVisible(ui->refbandStackedWidget->currentIndex() == 0 &&
                                     data(m_refIndex, RC::HasMagnetic).toBool());
    // A station without magnetics can only serve as an electric reference.
    if (!data(m_refIndex, RC::HasMagnetic).toBool())
        ui->useElectricRefRadio->setChecked(true);
    if (ui->useNewRefChansRadio->isChecked()) {
        const bool electric = ui->useElectricRefRadio->isChecked();
        // The station's own pair; one without either gets the first, whose missing channels the
        // page's check refuses, rather than keeping the previous station's.
        QAbstractButton* magButton = ui->useRefBand1Radio;
        // For example, a station with only H4/H5 gets band 2, and one with H1/H2, both pairs or
        // neither gets band 1.
        if (!data(m_refIndex, RC::HasH1H2).toBool() && data(m_refIndex, RC::HasH4H5).toBool())
            magButton = ui->useRefBand2Radio;
        {
            // Blocking keeps setChecked from raising the group's signal, so Rx/Ry are set once,
            // below, and only for the active type.
            const QSignalBlocker block(ui->remoteMagChannelsButtonGroup);
            magButton->setChecked(true);
        }
        QAbstractButton* elecButton = ui->e1e2RefSelectRadioBtn;
        if (!data(m_refIndex, RC::HasE1E2).toBool() && data(m_refIndex, RC::HasE3E4).toBool())
            elecButton = ui->e3e4RefSelectRadioBtn;
        {
            const QSignalBlocker block(ui->remoteElecChannelsButtonGroup);
            elecButton->setChecked(true);
        }
        if (electric)
            remoteRefEChannelChanged(elecButton, true);
        else
            remoteRefHChannelChanged(magButton, true);
    }
    // The new reference changes the usable overlap, so the timeframe is reset after the UI
    // refresh.
    refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
    resetTimeframe();
}

void DialogProcessSetupWizard::remoteRefEChannelChanged(QAbstractButton* button, bool checked) {
    // An exclusive group also reports the button being unchecked, and only the newly checked one
    // is handled.
    if (!checked)
        return;
    if (button == ui->e1e2RefSelectRadioBtn) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E1"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E2"));
    } else if (button == ui->e3e4RefSelectRadioBtn) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E3"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E4"));
    } else {
        // Electric hand-picks are kept under REx/REy so they don't overwrite the magnetic
        // hand-picks stored under Rx/Ry.
        m_channelIndices[Rx] = m_customChannelIndices.value(REx);
        m_channelIndices[Ry] = m_customChannelIndices.value(REy);
    }
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::remoteRefHChannelChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->useRefBand1Radio) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H1"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H2"));
    } else if (button == ui->useRefBand2Radio) {
        m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H4"));
        m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H5"));
    } else if (button == ui->useManualRefBandRadio) {
        m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
        m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
    } else {
        // An unrecognised button leaves Rx/Ry and the warnings untouched.
        return;
    }
    updateWarningForRefPage();
}

void DialogProcessSetupWizard::assignIndex(QPersistentModelIndex& target, const QPersistentModelIndex& source) {
    // Maps the source recording into whichever sort/filter proxy target belongs to, falling back
    // to m_refProxy when target has none (for instance when it is invalid). The result is invalid
    // if that proxy filters the recording out.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(target.model());
    if (!proxy)
        proxy = m_refProxy;
    target = proxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(source)));
}

void DialogProcessSetupWizard::localReferenceTypeChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    QPersistentModelIndex target = m_refIndex;
    // "Same magnetic" points at the magnetic recording, and any other button at the electric one.
    assignIndex(target, button == ui->useSameMagneticRadio ? m_magIndex : m_primaryIndex);
    // The combo is moved only when the station is listed and not already current.
    if (target.isValid() && target.row() != ui->remoteStationRefCombo->currentIndex())
        ui->remoteStationRefCombo->setCurrentIndex(target.row());
    updateLocalRefLabel();
    // The refresh runs only on the reference page, because its warning step needs that page to be
    // current.
    if (m_currentPage == ReferencePage)
        refreshReferenceUI(getReferenceType() == REFERENCE_MAGNETIC);
}

void DialogProcessSetupWizard::remoteReferenceTypeChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    if (button == ui->useMagneticRefRadio) {
        // Stack page 0 holds the magnetic band choices and page 1 the electric pair choices. The
        // checked choice on the new page decides which Rx/Ry pair is used.
        ui->refbandStackedWidget->setCurrentIndex(0);
        if (ui->useRefBand1Radio->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H1"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H2"));
        } else if (ui->useRefBand2Radio->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("H4"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("H5"));
        } else {
            m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
            m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
        }
    } else {
        ui->refbandStackedWidget->setCurrentIndex(1);
        if (ui->e1e2RefSelectRadioBtn->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E1"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E2"));
        } else if (ui->e3e4RefSelectRadioBtn->isChecked()) {
            m_channelIndices[Rx] = channelOf(m_refIndex, QStringLiteral("E3"));
            m_channelIndices[Ry] = channelOf(m_refIndex, QStringLiteral("E4"));
        } else {
            m_channelIndices[Rx] = m_customChannelIndices.value(REx);
            m_channelIndices[Ry] = m_customChannelIndices.value(REy);
        }
    }
    refreshReferenceUI(button == ui->useMagneticRefRadio);
}

void DialogProcessSetupWizard::selectCustomElecRefChannels() {
    DialogExEyChannelSelection dialog(this);
    dialog.setRow(m_refProxy, m_refIndex.row());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog returns channel names, which are resolved into rows of the current reference
    // station.
    m_customChannelIndices[REx] = channelOf(m_refIndex, dialog.getSelectedEx());
    m_customChannelIndices[REy] = channelOf(m_refIndex, dialog.getSelectedEy());
    m_channelIndices[Rx] = m_customChannelIndices.value(REx);
    m_channelIndices[Ry] = m_customChannelIndices.value(REy);
    ui->frameRxRyManual->show();
    ui->manualRefSelectRadioBtn->show();
    // Checking an already checked radio changes nothing, so in that case the handler is called
    // directly.
    if (ui->manualRefSelectRadioBtn->isChecked())
        remoteRefEChannelChanged(ui->manualRefSelectRadioBtn, true);
    else
        ui->manualRefSelectRadioBtn->setChecked(true);
    ui->manualRefSelectRadioBtn->setText(tr("Rx = %1\nRy = %2")
                                             .arg(m_customChannelIndices.value(REx).data().toString(),
                                                  m_customChannelIndices.value(REy).data().toString()));
}

void DialogProcessSetupWizard::selectCustomMagRefChannels() {
    // The dialog works on the recording-proxy row of the reference station, and Hz is disabled
    // because a reference needs only two channels.
    DialogMagSelection dialog(m_recordingProxy, QPersistentModelIndex(m_refProxy->mapToSource(m_refIndex)), this);
    dialog.setHzEnabled(false);
    dialog.setChannelLabels(QStringLiteral("Rx"), QStringLiteral("Ry"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_customChannelIndices[Rx] = channelOf(m_refIndex, dialog.getHx());
    m_customChannelIndices[Ry] = channelOf(m_refIndex, dialog.getHy());
    m_channelIndices[Rx] = m_customChannelIndices.value(Rx);
    m_channelIndices[Ry] = m_customChannelIndices.value(Ry);
    // Kept for collectProcParams, which applies it to a magnetic reference picked by hand.
    m_customRefAzimuth = dialog.getAzimuth();
    ui->manualRefSelectionFrame->show();
    ui->hxRefLabel->setText(tr("Rx = %1").arg(dialog.getHx()));
    ui->hyRefLabel->setText(tr("Ry = %1").arg(dialog.getHy()));
    if (ui->useManualRefBandRadio->isChecked())
        remoteRefHChannelChanged(ui->useManualRefBandRadio, true);
    else
        ui->useManualRefBandRadio->setChecked(true);
    // Re-roots the reference mappers so the Hx/Hy labels show the new hand-picked rows.
    updateReferenceMappings();
}

void DialogProcessSetupWizard::updateWarningForRefPage() {
    if (m_currentPage != ReferencePage)
        return;
    clearWarningMap();
    const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
    bool ok = true;
    // Mandatory channel and sensor checks run only for a remote station, while the calibration and
    // module checks run for either source.
    if (ui->useNewRefChansRadio->isChecked()) {
        if (electric) {
            ok = checkMandatoryElecs(m_refIndex);
        } else {
            ok = checkMandatoryMags(m_refIndex);
            // The sensor check runs only when the mandatory magnetics pass. Sensor matching runs
            // regardless but doesn't change ok.
            if (ok)
                ok = checkSiteForValidSensor();
            checkSensorMatching();
        }
    }
    checkRxcal(m_refIndex);
    checkChanModuleMismatch(m_refIndex, ChannelType(electric ? 0 : 1));
    updateWarningsWidgets(ui->referenceChannelsMoreButton, ui->refPageWarningsLayout);
    // Navigation is allowed only when the checks that set ok passed.
    toggleNavButtons(ok);
}

// ---------------------------------------------------------------- channel label mappers

bool DialogProcessSetupWizard::isChannelNumHz(const QString& name) {
    // Treats the names "3", "6" and "z" as vertical magnetic channels.
    return name == QLatin1String("3") || name == QLatin1String("6") || name == QLatin1String("z");
}

void DialogProcessSetupWizard::initMagChMapping(const QString& name, LabelDelegate* delegate, bool isRef) {
    // Reference mappers root on the reference station, vertical ones on the electric recording and
    // the rest on the magnetic recording.
    const QModelIndex root =
        mapperRecording(isRef ? m_refIndex : isChannelNumHz(name) ? m_primaryIndex : m_magIndex);
    auto* mapper = new QDataWidgetMapper(this);
    const QString word = isRef ? QStringLiteral("Ref") : QStringLiteral("Mag");
    // For example, name "1" with isRef false looks for h1MagTypeLabel, h1MagSerialLabel and
    // h1MagStatusIcon.
    const QString base = QStringLiteral("h") + name + word;
    auto* type = findChild<QLabel*>(base + QStringLiteral("TypeLabel"));
    auto* serial = findChild<QLabel*>(base + QStringLiteral("SerialLabel"));
    auto* icon = findChild<QLabel*>(base + QStringLiteral("StatusIcon"));
    if (!type || !serial || !icon) {
        qWarning() << "Cannot find UI component in initMagChMapping, mapping failed.";
        // Returns without registering the mapper, so later updates never reach these labels.
        return;
    }
    // The electric list holds every recording and gives the channels' warning pictures.
    mapper->setModel(m_primaryProxy);
    mapper->setItemDelegate(delegate);
    mapper->addMapping(type, CC::ChanSensorTypeName);
    mapper->addMapping(serial, CC::ChanSensorSerial);
    mapper->addMapping(icon, ProcSetupProxyModel::WARNING_COLUMN);
    mapper->setRootIndex(root);
    (isRef ? m_refChannelMappers : m_magChannelMappers).insert(QStringLiteral("H") + name, mapper);
}

void DialogProcessSetupWizard::updateMagMappings() {
    // Numbered keys such as H1 are band channels, and Hx to Hz are hand-picked ones.
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    static const QRegularExpression custom(QStringLiteral("^H[x-z]$"));
    for (auto it = m_magChannelMappers.cbegin(); it != m_magChannelMappers.cend(); ++it) {
        const QString& key = it.key();
        QDataWidgetMapper* mapper = it.value();
        // H3 and H6 follow the electric recording, Hz follows m_hzIndex and every other key
        // follows the magnetic recording.
        const QModelIndex station = key == QLatin1String("H3") || key == QLatin1String("H6") ? QModelIndex(m_primaryIndex)
                                    : key == QLatin1String("Hz")                            ? QModelIndex(m_hzIndex)
                                                                                             : QModelIndex(m_magIndex);
        const QModelIndex rec = mapperRecording(station);
        mapper->setRootIndex(rec);
        if (band.match(key).hasMatch()) {
            const QModelIndex chan = channelOf(rec, key);
            const bool on = chan.isValid() && data(chan, CC::ChanOn, Qt::UserRole).toBool();
            toggleMagChanInfoUI(key, on);
            // The row is moved only for an enabled channel, so a disabled one keeps its old row
            // and shows cleared labels.
            if (on)
                mapper->setCurrentIndex(chan.row());
        } else if (custom.match(key).hasMatch()) {
            // The key is converted to its component to find the hand-picked channel. That
            // channel's own recording becomes the root, since it can differ from the magnetic
            // station, and a key with no pick is left as it was.
            const auto c = m_customChannelIndices.constFind(MTStringToLabel(key.toStdString()));
            if (c != m_customChannelIndices.constEnd() && c.value().isValid() && c.value().model()) {
                const QModelIndex rec2 = mapperRecording(c.value().parent());
                const QModelIndex chan2 = channelOf(rec2, c.value().data().toString());
                mapper->setRootIndex(rec2);
                mapper->setCurrentIndex(chan2.row());
            }
        } else {
            qWarning() << "Trying to updateMagMappings with an unknown tag" << key;
        }
    }
}

void DialogProcessSetupWizard::updateReferenceMappings() {
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    // All reference mappers share the reference station as their root.
    const QModelIndex rec = mapperRecording(m_refIndex);
    for (auto it = m_refChannelMappers.cbegin(); it != m_refChannelMappers.cend(); ++it) {
        const QString& key = it.key();
        QDataWidgetMapper* mapper = it.value();
        mapper->setRootIndex(rec);
        if (band.match(key).hasMatch()) {
            mapper->setCurrentIndex(channelOf(rec, key).row());
        } else if (key == QLatin1String("Hx") || key == QLatin1String("Hy")) {
            // The reference rows named Hx/Hy show the hand-picked Rx/Ry channels and stay
            // unchanged until one is picked.
            const int component = key == QLatin1String("Hx") ? Rx : Ry;
            if (m_customChannelIndices.contains(component))
                mapper->setCurrentIndex(m_customChannelIndices.value(component).row());
        } else {
            qWarning() << "Trying to updateRefMappings with an unknown tag" << key;
        }
    }
}

void DialogProcessSetupWizard::toggleMagChanInfoUI(const QString& tag, bool enabled) {
    // A tag must be "H" followed by at least one character.
    if (tag.size() < 2 || !tag.startsWith(QLatin1Char('H'))) {
        qWarning() << "Invalid channel tag" << tag << "passed in toggleMagChanInfoUI";
        return;
    }
    // Only the second character is used, so "H1" addresses h1MagLabel, h1MagTypeLabel and the
    // other two labels.
    const QString c = tag.mid(1, 1);
    auto* line = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagLabel"));
    auto* type = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagTypeLabel"));
    auto* serial = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagSerialLabel"));
    auto* icon = findChild<QLabel*>(QStringLiteral("h") + c + QStringLiteral("MagStatusIcon"));
    if (!line || !type || !serial || !icon) {
        qWarning() << "Cannot find UI component in toggleMagChanInfoUI, toggle failed.";
        return;
    }
    for (QLabel* l : {line, type, serial, icon})
        l->setEnabled(enabled);
    // The characters 1, 4 and x map to Hx, 2, 5 and y map to Hy, and anything else maps to Hz. For
    // example, H5 becomes Hy.
    const QString component = QStringLiteral("14x").contains(c)   ? QStringLiteral("Hx")
                              : QStringLiteral("25y").contains(c) ? QStringLiteral("Hy")
                                                                  : QStringLiteral("Hz");
    static const QRegularExpression band(QStringLiteral("^H[0-9]$"));
    // An enabled band channel reads e.g. "Hy = H5". An enabled hand-picked tag keeps its text, and
    // a disabled one reads "Hy = N/A" with its type and serial cleared.
    if (enabled && band.match(tag).hasMatch()) {
        line->setText(component + QStringLiteral(" = ") + tag);
    } else if (!enabled) {
        line->setText(component + QStringLiteral(" = N/A"));
        type->clear();
        serial->clear();
    }
}
