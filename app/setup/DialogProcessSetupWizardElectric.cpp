/*
 * Runs the electric page, which picks the Ex/Ey pair of the primary station by band or by hand and
 * points the Ex and Ey mappers at those channels. The page also edits the electrode sensor serials
 * and decides, together with the other pages, whether Back and Next are enabled. Band radios and
 * the hand-pick dialog write m_channelIndices, and updateElecMappings follows every change.
 * updateWarningForElePage reruns the checks and passes their result to toggleNavButtons. The file
 * also holds the role labels of the map items and the map-click handler that moves the station
 * combo of the current page.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationModel.h"
#include "common/RecordingDataCol.h"
#include "core/VtConstants.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtProcSetupMapItem.h"
#include "recordings/MapTimelineController.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "setup/DialogExEyChannelSelection.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"
#include "vtlib/engine/MTShared.h"

#include <QButtonGroup>
#include <QDataWidgetMapper>
#include <QLabel>

namespace RC = RecordingDataCol;
using RowValue::enumOf;

// ---------------------------------------------------------------- electric page

void DialogProcessSetupWizard::initEleChannelPage() {
    // Pages ahead show the no-reference text, and their more buttons stay disabled until their own
    // page setup enables them.
    for (QLabel* l : {ui->magChannelsLabel, ui->refChannelsLabel, ui->timeframeLabel})
        l->setText(m_noReferenceText);
    for (QToolButton* b :
         {ui->magChannelSelectedMoreButton, ui->referenceChannelsMoreButton, ui->processingTimeframeMoreButton}) {
        b->setEnabled(false);
        b->setIcon(m_pixInfo);
    }
    refreshElePageUI();
    // Any station may be primary, so all map and timeline items are enabled. Later pages enable
    // only their candidates.
    ui->map->setAllItemsEnabled(true);
    m_timeline->setAllItemsEnabled(true);
}

void DialogProcessSetupWizard::updateWarningForElePage() {
    clearWarningMap();
    // Only the mandatory check decides Next. The receiver calibration and board checks warn only.
    const bool ok = checkMandatoryElecs(m_primaryIndex);
    checkRxcal(m_primaryIndex);
    checkChanModuleMismatch(m_primaryIndex, ChannelType(0));
    updateWarningsWidgets(ui->primaryStationElecMoreButton, ui->primaryPageWarningsLayout);
    toggleNavButtons(ok);
}

void DialogProcessSetupWizard::refreshElePageUI() {
    updateWarningForElePage();
    m_mapTimelineController->selectItem(idOf(m_primaryIndex));
    refreshStationRoles();
}

void DialogProcessSetupWizard::eleChannelBandChanged(QAbstractButton* button, bool checked) {
    if (!checked)
        return;
    // E1/E2 and E3/E4 are the default bands. Any other checked button is the manual radio, which
    // takes the stored hand pick; when there is none, value() gives invalid indices and the mapper
    // labels are cleared.
    if (button == ui->e1e2PrimarySelectRadioBtn) {
        m_channelIndices[Ex] = channelOf(m_primaryIndex, QStringLiteral("E1"));
        m_channelIndices[Ey] = channelOf(m_primaryIndex, QStringLiteral("E2"));
    } else if (button == ui->e3e4PrimarySelectRadioBtn) {
        m_channelIndices[Ex] = channelOf(m_primaryIndex, QStringLiteral("E3"));
        m_channelIndices[Ey] = channelOf(m_primaryIndex, QStringLiteral("E4"));
    } else {
        m_channelIndices[Ex] = m_customChannelIndices.value(Ex);
        m_channelIndices[Ey] = m_customChannelIndices.value(Ey);
    }
    updateElecMappings();
}

// A pick made by hand names channels of the station it was made on: it goes with that station, or
// a station without those channels would pass its page on the hidden pick.
void DialogProcessSetupWizard::dropHandPick(QAbstractButton* manual, std::initializer_list<int> components) {
    // A checked button in an exclusive group cannot be unchecked, so exclusivity is lifted around
    // setChecked(false).
    if (manual->isChecked()) {
        // An exclusive group keeps its one checked button.
        QButtonGroup* group = manual->group();
        if (group)
            group->setExclusive(false);
        manual->setChecked(false);
        if (group)
            group->setExclusive(true);
    }
    // Only the given components are removed; hand picks of other pages stay.
    for (int component : components)
        m_customChannelIndices.remove(component);
}

void DialogProcessSetupWizard::updateElecMappings() {
    // A mapper keeps its row when given none, which would show another station's channel.
    const auto point = [](QDataWidgetMapper* mapper, const QPersistentModelIndex& channel,
                          std::initializer_list<QLabel*> labels) {
        if (channel.isValid()) {
            // A valid channel moves the mapper to its row. Otherwise the labels are blanked.
            mapper->setCurrentIndex(channel.row());
            return;
        }
        for (QLabel* label : labels)
            label->clear();
    };
    point(m_exMapper, m_channelIndices.value(Ex), {ui->exLengthLabel, ui->potResExNorthLabel, ui->potResExSouthLabel});
    point(m_eyMapper, m_channelIndices.value(Ey), {ui->eyLengthLabel, ui->potResEyEastLabel, ui->potResEyWestLabel});
}

void DialogProcessSetupWizard::selectCustomElectricChannels() {
    DialogExEyChannelSelection dialog(this);
    dialog.setRow(m_primaryProxy, m_primaryIndex.row());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The names the dialog returns are resolved to channel indices of the primary recording.
    m_customChannelIndices[Ex] = channelOf(m_primaryIndex, dialog.getSelectedEx());
    m_customChannelIndices[Ey] = channelOf(m_primaryIndex, dialog.getSelectedEy());
    ui->manualPrimarySelectRadioBtn->show();
    ui->manualPrimarySelectRadioBtn->setChecked(true);
    // The pair is assigned here too, because a radio that is already checked emits no change when
    // checked again.
    m_channelIndices[Ex] = m_customChannelIndices.value(Ex);
    m_channelIndices[Ey] = m_customChannelIndices.value(Ey);
    // The radio text lists the pick, for example "Ex = E1" over "Ey = E3".
    ui->manualPrimarySelectRadioBtn->setText(tr("Ex = %1\nEy = %2")
                                                 .arg(m_customChannelIndices.value(Ex).data().toString(),
                                                      m_customChannelIndices.value(Ey).data().toString()));
    updateElecMappings();
    updateWarningForElePage();
}

void DialogProcessSetupWizard::editElecSerialNumbers() {
    // Stack page 1 is the serial editor. While it shows, toggleNavButtonsForPrimaryPage keeps Next
    // disabled, because it requires stack page 0.
    ui->primaryStationStackedWidget->setCurrentIndex(1);
    // Label text that is zero or not a number, such as "N/A", gives 0 and leaves the spin box
    // unchanged.
    if (const int n = ui->exSerialLbl->text().toInt())
        ui->exCalSerialSpinBox->setValue(n);
    if (const int n = ui->eySerialLbl->text().toInt())
        ui->eyCalSerialSpinBox->setValue(n);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::saveElecSerialNumbers() {
    // A zero serial is shown as N/A, which editElecSerialNumbers reads back as 0.
    const auto text = [this](const QSpinBox* spin) {
        return spin->value() != 0 ? spin->text() : tr("N/A");
    };
    ui->exSerialLbl->setText(text(ui->exCalSerialSpinBox));
    ui->eySerialLbl->setText(text(ui->eyCalSerialSpinBox));
    // Returning to stack page 0 lets Next be enabled again.
    ui->primaryStationStackedWidget->setCurrentIndex(0);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::updateElecCalIcon(QToolButton* button, int serial) {
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(m_primaryIndex, RC::RxType), RECEIVER_UNKNOWN);
    // Without a calibration model the cross icon is shown. The outcome is also kept in the
    // "calibrationFound" property.
    const bool found = m_calibrationModel && m_calibrationModel->defaultSensCalExists(receiver, serial);
    button->setIcon(QIcon(found ? QStringLiteral(":/icons/fugue/tick.png") : QStringLiteral(":/icons/fugue/cross.png")));
    button->setProperty("calibrationFound", found);
}

void DialogProcessSetupWizard::toggleNavButtons() {
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::toggleNavButtons(bool canContinue) {
    // Back is disabled only on the first page.
    ui->buttonBack->setEnabled(m_currentPage != ElectricPage);
    // false disables Next whatever the page. true lets the page decide.
    if (!canContinue) {
        ui->buttonNext->setEnabled(false);
        return;
    }
    switch (m_currentPage) {
    case ElectricPage:
        toggleNavButtonsForPrimaryPage();
        break;
    case MagneticPage:
        toggleNavButtonsForMagPage();
        break;
    case TimeframePage:
        // A span of a minute or less offers nothing to process.
        ui->buttonNext->setEnabled(m_span.valid);
        ui->buttonNext->setText(tr("&Next"));
        ui->buttonNext->setToolTip(QString());
        break;
    case OtherParamsPage:
        ui->buttonNext->setEnabled(!ui->resultsNameEdit->text().isEmpty());
        ui->buttonNext->setText(tr("&Process"));
        ui->buttonNext->setToolTip(tr("Start processing"));
        break;
    // The reference page falls here, so Next is enabled whenever its checks passed.
    default:
        ui->buttonNext->setEnabled(true);
        break;
    }
}

void DialogProcessSetupWizard::toggleNavButtonsForPrimaryPage() {
    // Decided without adding a warning: the page's check has already listed its own.
    ui->buttonNext->setEnabled(ui->primaryStationStackedWidget->currentIndex() == 0 &&
                               checkMandatoryElecs(m_primaryIndex, false));
}

void DialogProcessSetupWizard::toggleNavButtonsForMagPage() {
    // With the other-station radio checked and no station in the combo (index -1), Next stays
    // disabled.
    ui->buttonNext->setEnabled(
        !(ui->useNearbyMagChannelsRadio->isChecked() && ui->magStationRefCombo->currentIndex() == -1));
}

void DialogProcessSetupWizard::refreshStationRoles() {
    const QString p = idOf(m_primaryIndex);
    const QString m = idOf(m_magIndex);
    const QString r = idOf(m_refIndex);
    QString refPart;
    // An electric reference gives R(E) and a magnetic reference gives R(H). With neither radio
    // checked no reference role is shown.
    if (ui->useElectricRefRadio->isChecked() || ui->useSameElectricRadio->isChecked())
        refPart = QStringLiteral("R(E)");
    else if (ui->useMagneticRefRadio->isChecked() || ui->useSameMagneticRadio->isChecked())
        refPart = QStringLiteral("R(H)");
    const auto& items = ui->map->getMapItems();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // Map items are listed per station id. Empty lists and items that are not
        // VtProcSetupMapItem are skipped.
        if (it.value().isEmpty())
            continue;
        auto* item = qobject_cast<VtProcSetupMapItem*>(it.value().first());
        if (!item)
            continue;
        const QString& id = it.key();
        QString role;
        // Roles are joined with ':'. On the reference page, a primary station that is also the
        // magnetic station and the electric reference gets "P" then "P:M" then "P:M:R(E)".
        if (id == p)
            role = QStringLiteral("P");
        if (id == m && m_currentPage > ElectricPage)
            role = id == p ? QStringLiteral("P:M") : QStringLiteral("M");
        if (id == r && m_currentPage == ReferencePage && !refPart.isEmpty()) {
            if (!role.isEmpty())
                role += QLatin1Char(':');
            role += refPart;
        }
        item->setItemStationRole(role);
    }
}

void DialogProcessSetupWizard::mapSelectionChanged(QPersistentModelIndex source_idx) {
    // The clicked source index is mapped into the recording proxy, then into the current page's
    // proxy.
    const QModelIndex rec = m_recordingProxy->mapFromSource(source_idx);
    QComboBox* combo = nullptr;
    ProcSetupProxyModel* proxy = nullptr;
    QAbstractButton* radio = nullptr;
    switch (m_currentPage) {
    case ElectricPage:
        combo = ui->primaryStationElecRefCombo;
        proxy = m_primaryProxy;
        break;
    case MagneticPage:
        combo = ui->magStationRefCombo;
        proxy = m_magProxy;
        radio = ui->useNearbyMagChannelsRadio;
        break;
    case ReferencePage:
        combo = ui->remoteStationRefCombo;
        proxy = m_refProxy;
        radio = ui->useNewRefChansRadio;
        break;
    default:
        return;
    }
    const int row = proxy->mapFromSource(rec).row();
    // A row below zero means the station is not offered on this page, and the same row means there
    // is nothing to change.
    if (row < 0 || row == combo->currentIndex())
        return;
    // Choosing another station on the map first checks the page's other-station radio. The
    // electric page has no such radio.
    if (radio && !radio->isChecked())
        radio->setChecked(true);
    combo->setCurrentIndex(row);
}
