/*
 * Runs the magnetic page: which station supplies Hx and Hy, which band or hand pick names them,
 * and where Hz comes from. It also holds the choice between the local channels and a remote
 * station for the reference. A new magnetic station row drops the earlier hand pick, applies a
 * band again, resets the reference to the local channels and recomputes the time frame. Band
 * changes and the hand-pick dialog write m_channelIndices, m_hzIndex and m_hzSourceMode together,
 * then rerun the page's checks. The stations offered are those the filter, built from the primary
 * recording, admits.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/VtConstants.h"
#include "maps/ProcSetupMap.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/DialogMagSelection.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"
#include "vtlib/engine/MTShared.h"

#include <QDataWidgetMapper>
#include <QSet>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;

// ---------------------------------------------------------------- magnetic page

void DialogProcessSetupWizard::initMagChannelPage() {
    // The filter is set first, so the loop below sees only the admitted stations.
    updateMagFilter();
    QMap<int, QString> names;
    QSet<QString> candidates;
    for (int i = 0; i < m_magProxy->rowCount(); ++i) {
        const QModelIndex row = m_magProxy->index(i, 0);
        // The primary station's own row gets a custom name in the list.
        if (indicesEqual(row, m_primaryIndex))
            names.insert(i, tr("(Primary component station)"));
        // The candidates are station ids. Only their map and timeline items are enabled.
        candidates.insert(idOf(row));
    }
    m_magProxy->setCustomStationNames(names);
    ui->magChannelSelectedMoreButton->setEnabled(true);
    ui->magChannelsLabel->setText(data(m_magIndex, ProcSetupProxyModel::LABEL_COLUMN).toString());
    ui->refChannelsLabel->setText(m_noReferenceText);
    ui->referenceChannelsMoreButton->setEnabled(false);
    ui->referenceChannelsMoreButton->setIcon(m_pixInfo);
    refreshMagPageUI();
    m_timeline->enableItems(candidates);
    ui->map->enableItems(candidates);
}

void DialogProcessSetupWizard::updateMagFilter() {
    ProcSetupFilter filter;
    // The start, stop, decimation, decimation scheme and receiver type all come from the primary
    // recording's cells.
    filter.start = data(m_primaryIndex, RC::StartDateTime, Qt::UserRole).toDateTime();
    filter.stop = data(m_primaryIndex, RC::StopDateTime, Qt::UserRole).toDateTime();
    filter.decimated = data(m_primaryIndex, RC::IsDecimated).toBool();
    filter.decimationScheme = schemeOf(data(m_primaryIndex, RC::DecimationScheme));
    filter.receiverType = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    m_magProxy->setFilter(filter);
    // With no stations admitted, the other-station radio cannot be chosen.
    ui->useNearbyMagChannelsRadio->setEnabled(ui->magStationRefCombo->count() > 0);
}

void DialogProcessSetupWizard::refreshMagPageUI() {
    m_mapTimelineController->selectItem(idOf(m_magIndex));
    refreshStationRoles();
    // The map is told which station is primary and which supplies the magnetic channels.
    ui->map->setMagReference(idOf(m_primaryIndex), idOf(m_magIndex));
    updateWarningForMagPage();
}

void DialogProcessSetupWizard::resetMagChannelPage() {
    // Restores the defaults: the primary's own channels, band 1, and the hand-pick frame hidden.
    ui->usePrimaryMagChannelsRadio->setChecked(true);
    ui->manualMagSelectionFrame->hide();
    ui->useMagBand1Radio->setChecked(true);
}

void DialogProcessSetupWizard::updateWarningForMagPage() {
    // Reached also while another page changes the magnetic choice: only the page's own view checks.
    if (m_currentPage != MagneticPage)
        return;
    clearWarningMap();
    // The sensor check runs only after the mandatory channels pass. Receiver calibration and board
    // warnings are added regardless.
    bool ok = checkMandatoryMags(m_magIndex);
    if (ok)
        ok = checkSiteForValidSensor();
    checkRxcal(m_magIndex);
    checkChanModuleMismatch(m_magIndex, ChannelType(1));
    updateWarningsWidgets(ui->magChannelSelectedMoreButton, ui->magPageWarningsLayout);
    toggleNavButtons(ok);
}

void DialogProcessSetupWizard::magneticSourceChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    // Only the other-station radio enables the combo.
    const bool different = button == ui->useNearbyMagChannelsRadio;
    ui->magStationRefCombo->setEnabled(different);
    if (different) {
        // The mapper moves to the combo's row only when they differ.
        if (m_magMapper->currentIndex() != ui->magStationRefCombo->currentIndex())
            m_magMapper->setCurrentIndex(ui->magStationRefCombo->currentIndex());
    } else {
        // The combo is pointed at the primary's row in the magnetic proxy. A primary the filter
        // hides gives row -1, which clears the combo.
        const int row = m_magProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(m_primaryIndex))).row();
        ui->magStationRefCombo->setCurrentIndex(row);
    }
    // Before the magnetic page is reached, its label keeps the no-reference text.
    if (m_currentPage < MagneticPage)
        ui->magChannelsLabel->setText(m_noReferenceText);
}

void DialogProcessSetupWizard::magMapperIndexChanged(int row) {
    m_magIndex = m_magProxy->index(row, 0);
    dropHandPick(ui->useManualMagBandRadio, {Hx, Hy, Hz});
    updateMagMappings();
    ui->manualMagSelectionFrame->hide();
    // The station's own band; one without either gets the first, whose missing channels its
    // check refuses, rather than keeping the previous station's.
    QAbstractButton* band = ui->useMagBand1Radio;
    // Band 2 is chosen only for a station without H1/H2 but with H4/H5. A station with both pairs,
    // or with neither, gets band 1.
    if (!data(m_magIndex, RC::HasH1H2).toBool() && data(m_magIndex, RC::HasH4H5).toBool())
        band = ui->useMagBand2Radio;
    if (band->isChecked())
        magChannelBandChanged(band, true); // checking it again would not re-apply the band
    else
        band->setChecked(true);
    // A new magnetic station resets the reference to the local channels.
    referenceSourceChanged(ui->useSameRefChansRadio, true);
    refreshMagPageUI();
    // The time frame is recomputed after every change of magnetic station.
    resetTimeframe();
}

void DialogProcessSetupWizard::magChannelBandChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    // x and y are tags on the magnetic station. Hz comes from the primary only when its hzColumn
    // flag is set.
    const auto band = [this](const char* x, const char* y, int hzColumn, const char* z) {
        m_channelIndices[Hx] = channelOf(m_magIndex, QLatin1String(x));
        m_channelIndices[Hy] = channelOf(m_magIndex, QLatin1String(y));
        if (data(m_primaryIndex, hzColumn).toBool()) {
            // A band takes Hz from the primary recording, which its check, label and mode name.
            m_hzIndex = m_primaryIndex;
            m_channelIndices[Hz] = channelOf(m_primaryIndex, QLatin1String(z));
            m_hzSourceMode = HZ_PRIMARY_STATION;
            ui->hzSourceLabel->setText(idOf(m_primaryIndex));
        } else {
            m_channelIndices.remove(Hz);
            m_hzSourceMode = HZ_NONE;
            ui->hzSourceLabel->setText(tr("N/A"));
        }
    };
    // Band 1 takes H1/H2 with H3, and band 2 takes H4/H5 with H6.
    if (button == ui->useMagBand1Radio) {
        band("H1", "H2", RC::HasH3, "H3");
    } else if (button == ui->useMagBand2Radio) {
        band("H4", "H5", RC::HasH6, "H6");
    } else {
        m_channelIndices[Hx] = m_customChannelIndices.value(Hx);
        m_channelIndices[Hy] = m_customChannelIndices.value(Hy);
        if (m_customChannelIndices.contains(Hz)) {
            m_channelIndices[Hz] = m_customChannelIndices.value(Hz);
            // A channel row's parent is its recording row, so that is where the Hz station is
            // taken from.
            m_hzIndex = QPersistentModelIndex(m_customChannelIndices.value(Hz).parent());
            // The mode the custom selection computed: from the primary or another recording.
            m_hzSourceMode = indicesEqual(m_hzIndex, m_primaryIndex) ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;
            ui->hzSourceLabel->setText(idOf(m_hzIndex));
        } else {
            m_channelIndices.remove(Hz);
            m_hzSourceMode = HZ_NONE;
            ui->hzSourceLabel->setText(tr("N/A"));
        }
    }
    updateWarningForMagPage();
}

QList<QModelIndex> DialogProcessSetupWizard::getEnabledChanIndices(const QModelIndex& recording,
                                                                   ChannelType type) const {
    QList<QModelIndex> out;
    if (!recording.isValid())
        return out;
    // Channel rows hang under column 0 of the recording row, so the column-0 sibling is used
    // whatever column was passed.
    const QModelIndex rec = recording.sibling(recording.row(), 0);
    for (int i = 0; i < rec.model()->rowCount(rec); ++i) {
        // A channel type that cannot be read defaults to ChannelType(0).
        if (enumOf<ChannelType>(data(i, CC::ChanTypeCol, rec, Qt::UserRole), ChannelType(0)) == type &&
            data(i, CC::ChanOn, rec, Qt::UserRole).toBool())
            out.append(rec.model()->index(i, 0, rec));
    }
    return out;
}

QList<QPersistentModelIndex> DialogProcessSetupWizard::buildHzCandidateList() {
    QList<QPersistentModelIndex> list;
    for (const QModelIndex& c : getEnabledChanIndices(m_primaryIndex, ChannelType(1)))
        list.append(c);
    // The magnetic station is compared by id, so the same station's channels are not listed twice.
    if (idOf(m_magIndex) != idOf(m_primaryIndex))
        for (const QModelIndex& c : getEnabledChanIndices(m_magIndex, ChannelType(1)))
            list.append(c);
    return list;
}

void DialogProcessSetupWizard::selectCustomMagChannels() {
    // The dialog gets the magnetic station as a source-model index.
    DialogMagSelection dialog(m_recordingProxy, QPersistentModelIndex(m_magProxy->mapToSource(m_magIndex)), this);
    dialog.setHzComboChannels(buildHzCandidateList());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->manualMagSelectionFrame->show();
    ui->useMagBand1Radio->show();
    ui->useMagBand2Radio->show();
    // The names the dialog returns are resolved to channel indices of the magnetic station.
    m_customChannelIndices[Hx] = channelOf(m_magIndex, dialog.getHx());
    m_customChannelIndices[Hy] = channelOf(m_magIndex, dialog.getHy());
    m_channelIndices[Hx] = m_customChannelIndices.value(Hx);
    m_channelIndices[Hy] = m_customChannelIndices.value(Hy);
    ui->hxMagLabel->setText(tr("Hx = %1").arg(dialog.getHx()));
    ui->hyMagLabel->setText(tr("Hy = %1").arg(dialog.getHy()));
    const bool withHz = dialog.getHzIsSelected();
    // Hz may come from another recording than Hx and Hy. Its station is the parent of the chosen
    // channel.
    if (withHz) {
        const QPersistentModelIndex hz = dialog.getHzChanIndex();
        m_hzIndex = QPersistentModelIndex(hz.parent());
        m_customChannelIndices[Hz] = hz;
    } else {
        m_customChannelIndices.remove(Hz);
    }
    // A radio that is already checked would not signal again, so the band is applied directly;
    // otherwise checking the radio applies it.
    if (ui->useManualMagBandRadio->isChecked())
        magChannelBandChanged(ui->useManualMagBandRadio, true);
    else
        ui->useManualMagBandRadio->setChecked(true);
    // Set again after the band is applied, together with the Hz labels this path alone fills.
    if (withHz) {
        const QPersistentModelIndex hz = m_customChannelIndices.value(Hz);
        m_hzSourceMode = indicesEqual(m_hzIndex, m_primaryIndex) ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;
        m_channelIndices[Hz] = hz;
        ui->hzMagLabel->setText(tr("Hz = %1").arg(hz.data().toString()));
        ui->hzSourceLabel->setText(idOf(m_hzIndex));
    } else {
        m_hzSourceMode = HZ_NONE;
        m_channelIndices.remove(Hz);
        ui->hzMagLabel->setText(tr("Hz = %1").arg(tr("N/A")));
        ui->hzSourceLabel->setText(tr("N/A"));
    }
    toggleMagChanInfoUI(QStringLiteral("Hz"), withHz);
    updateMagMappings();
    m_customMagAzimuth = dialog.getAzimuth();
    updateWarningForMagPage();
}

void DialogProcessSetupWizard::referenceSourceChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    // The local-channels choice enables its own radios and disables the remote controls and band
    // stack. A remote choice does the opposite.
    const bool same = button == ui->useSameRefChansRadio;
    ui->channelSourceLbl->setVisible(same);
    ui->useSameMagneticRadio->setEnabled(same);
    ui->useSameElectricRadio->setEnabled(same);
    ui->remoteStationRefCombo->setEnabled(!same);
    ui->useMagneticRefRadio->setEnabled(!same);
    ui->useElectricRefRadio->setEnabled(!same);
    ui->refbandStackedWidget->setVisible(!same);
    // Reached directly, for example from magMapperIndexChanged, while the radio is still
    // unchecked.
    if (same && !ui->useSameRefChansRadio->isChecked()) {
        ui->useSameRefChansRadio->setChecked(true); // comes back here through the group
        return;
    }
    if (same) {
        // With the local channels as reference, Rx and Ry have no channels of their own.
        m_channelIndices.remove(Rx);
        m_channelIndices.remove(Ry);
        // The reference combo points at the local station: the magnetic station for a magnetic
        // local reference, otherwise the primary.
        const QModelIndex local = ui->useSameMagneticRadio->isChecked() ? QModelIndex(m_magIndex)
                                                                        : QModelIndex(m_primaryIndex);
        const int row = m_refProxy->mapFromSource(m_recordingProxy->mapFromSource(toSource(local))).row();
        ui->remoteStationRefCombo->setCurrentIndex(row);
    } else {
        // A remote reference moves the mapper to the combo's station.
        m_refMapper->setCurrentIndex(ui->remoteStationRefCombo->currentIndex());
    }
    if (m_currentPage <= MagneticPage)
        ui->refChannelsLabel->setText(m_noReferenceText);
}

void DialogProcessSetupWizard::resetTimeframe() {
    calculateStartStop();
    // The duration is shown from the seconds between start and stop, for example 3600 for one
    // hour.
    ui->lblDuration->setText(m_span.valid ? VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true)
                                          : tr("Invalid time frame: the recordings share less than one minute"));
}
