/*
 * Checks the recording and channels chosen on a page and collects the resulting warnings for that
 * page, then redraws them as a grid of icon and text rows. Every check appends under
 * m_currentPage, so callers clear the page with clearWarningMap first and call
 * updateWarningsWidgets last. Missing mandatory channels and mixing triaxial sensors are blocking,
 * which makes their check return false; callers pass that result to toggleNavButtons. Missing
 * receiver calibrations, unsupported channel boards and differing sensor types only warn.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationMetaTypes.h"
#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "core/VtConstants.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/RowValue.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/recording/ChannelMap.h"

#include <QLabel>
#include <QSpacerItem>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;

// ---------------------------------------------------------------- checks and warnings

QStringList DialogProcessSetupWizard::getEnabledChans(const QModelIndex& recording, ChannelType type) const {
    // Collects the displayed tags of the enabled channels, such as E1 or H2.
    QStringList tags;
    for (const QModelIndex& c : getEnabledChanIndices(recording, type))
        tags << c.data().toString();
    return tags;
}

void DialogProcessSetupWizard::addWarning(const QString& text, bool blocking) {
    m_warningTexts[m_currentPage].append(text);
    m_warningIcons[m_currentPage].append(blocking ? m_pixError : m_pixWarning);
}

bool DialogProcessSetupWizard::checkMandatoryElecs(const QModelIndex& recording, bool warn) {
    // On the reference page only the reference hand pick counts. On every other page the primary
    // hand pick is checked.
    if (m_currentPage == ReferencePage) {
        // The reference page's own manual pick, when both channels are real.
        if (ui->manualRefSelectRadioBtn->isChecked() && m_customChannelIndices.value(REx).isValid() &&
            m_customChannelIndices.value(REy).isValid())
            return true;
    } else if (ui->manualPrimarySelectRadioBtn->isChecked() && m_customChannelIndices.value(Ex).isValid() &&
               m_customChannelIndices.value(Ey).isValid()) {
        return true;
    }
    // Default pairs are E1 with E2, or E3 with E4. Tags E1, E2 and E3 pass on the first pair,
    // while E2 and E3 alone fail.
    const QStringList tags = getEnabledChans(recording, ChannelType(0));
    if ((tags.contains(QLatin1String("E1")) && tags.contains(QLatin1String("E2"))) ||
        (tags.contains(QLatin1String("E3")) && tags.contains(QLatin1String("E4"))))
        return true;
    // Two or more electric channels without a default pair can still be picked by hand; one or
    // none means the recording cannot serve. E2 and E3, for example, give the "select manually"
    // text.
    if (warn)
        addWarning(tags.size() > 1 ? tr("Could not determine the default electric channel combination for Ex and Ey. "
                                        "Select Ex and Ey manually before continuing.")
                                   : tr("The selected recording does not have two mandatory electric channels. "
                                        "Select another recording to continue."),
                   true);
    return false;
}

bool DialogProcessSetupWizard::checkMandatoryMags(const QModelIndex& recording) {
    // The page's own manual pick, when both channels are real.
    const auto picked = [this](int x, int y) {
        return m_customChannelIndices.value(x).isValid() && m_customChannelIndices.value(y).isValid();
    };
    // The hand pick that counts is Hx/Hy on the magnetic page and Rx/Ry on the reference page.
    if ((m_currentPage == MagneticPage && ui->useManualMagBandRadio->isChecked() && picked(Hx, Hy)) ||
        (m_currentPage == ReferencePage && ui->useManualRefBandRadio->isChecked() && picked(Rx, Ry)))
        return true;
    // Default pairs are H1 with H2, or H4 with H5, the same pairs the magnetic band radios assign.
    const QStringList tags = getEnabledChans(recording, ChannelType(1));
    if ((tags.contains(QLatin1String("H1")) && tags.contains(QLatin1String("H2"))) ||
        (tags.contains(QLatin1String("H4")) && tags.contains(QLatin1String("H5"))))
        return true;
    // Unlike the electric check this one has no silent mode: a failure always adds a blocking
    // warning.
    addWarning(tags.size() > 1 ? tr("Could not determine the default magnetic channel combination for Hx and Hy. "
                                    "Select Hx and Hy manually before continuing.")
                               : tr("The selected recording does not have two mandatory magnetic channels. "
                                    "Select another recording to continue."),
               true);
    return false;
}

void DialogProcessSetupWizard::checkRxcal(const QModelIndex& recording) {
    // The recording is named as "(instrument - station)" in the warning text.
    const QString name = QStringLiteral("(%1 - %2)")
                             .arg(data(recording, RC::InstrumentID).toString(),
                                  data(recording, RC::StationName).toString());
    // A receiver type that cannot be read falls back to RECEIVER_UNKNOWN before the lookup.
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(recording, RC::RxType), RECEIVER_UNKNOWN);
    // Without a calibration model the recording counts as having no receiver calibration. The
    // warning never blocks.
    if (!m_calibrationModel ||
        !m_calibrationModel->defaultRxCalExists(receiver, data(recording, RC::InstrumentID).toInt()))
        addWarning(tr(" The selected recording %1 does not have an available receiver calibration file.").arg(name),
                   false);
}

void DialogProcessSetupWizard::checkChanModuleMismatch(const QModelIndex& recording, ChannelType type) {
    // The recording's channel map decides whether the boards of this channel type are unsupported.
    const ChannelMap map = data(recording, RC::ChannelMapCol).value<ChannelMap>();
    if (map.channelBoardMismatch(type))
        addWarning(tr(" The selected channels from recording %1 have unsupported channel boards")
                       .arg(QStringLiteral("(%1 - %2)")
                                .arg(data(recording, RC::InstrumentID).toString(),
                                     data(recording, RC::StationName).toString())),
                   false);
}

bool DialogProcessSetupWizard::checkSiteForValidSensor() {
    QList<int> ids;
    const auto sensorOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorTypeIdx, Qt::UserRole).toInt();
    };
    // An electric reference has no sensors to compare.
    if (m_currentPage == ReferencePage) {
        if (getReferenceType() == REFERENCE_ELECTRIC)
            return true;
        ids << sensorOf(Rx) << sensorOf(Ry);
    } else if (m_currentPage == MagneticPage) {
        ids << sensorOf(Hx) << sensorOf(Hy);
        // Hz is compared only when a channel is assigned to it.
        if (m_channelIndices.value(Hz).isValid())
            ids << sensorOf(Hz);
    } else {
        // Other pages have no magnetic sensors to check.
        return true;
    }
    // Equal ids, for example 5, 5 and 5, pass without a warning. ids holds at least two entries
    // here, so first() exists.
    if (std::all_of(ids.cbegin(), ids.cend(), [&ids](int id) { return id == ids.first(); }))
        return true;
    // Mixed ids block only if any of them is three-axis in the sensor model. Without a sensor
    // model every id counts as single-axis, so only the non-blocking warning follows.
    bool triaxial = false;
    for (int id : qAsConst(ids)) {
        const QVariant axis =
            m_sensorModel ? m_sensorModel->dataAtSensorID(id, SensorModel::SensorAxisType, Qt::DisplayRole) : QVariant();
        triaxial = triaxial || enumOf<AxisType>(axis, AXIS_TYPE_SINGLE) == AXIS_TYPE_THREE;
    }
    if (triaxial) {
        addWarning(tr(" Triaxial sensors cannot be combined with other sensor types for processing. Cannot Continue."),
                   true);
        return false;
    }
    // Mixed single-axis sensors are allowed, with a warning only.
    addWarning(tr(" Not all the sensors in magnetic channels are the same."), false);
    return true;
}

void DialogProcessSetupWizard::checkSensorMatching() {
    // A reference on the local channels has nothing to compare.
    if (ui->useSameRefChansRadio->isChecked())
        return;
    const auto sensorOf = [this](int component) {
        return data(m_channelIndices.value(component), CC::ChanSensorTypeIdx, Qt::UserRole).toInt();
    };
    const bool magnetic = getReferenceType() == REFERENCE_MAGNETIC;
    const int rx = magnetic ? sensorOf(Rx) : 0;
    const int ry = magnetic ? sensorOf(Ry) : 0;
    // Each reference axis is compared with its local axis. Rx 3 against Hx 3 and Ry 4 against Hy
    // 3, for example, gives the warning.
    if (rx != sensorOf(Hx) || ry != sensorOf(Hy))
        addWarning(tr(" Local and reference magnetic sensors type (Hx & Hy) do not match."), false);
}

void DialogProcessSetupWizard::clearWarningMap() {
    // Both maps are cleared, so the page's next checks start empty and stay index-aligned.
    m_warningTexts.remove(m_currentPage);
    m_warningIcons.remove(m_currentPage);
}

void DialogProcessSetupWizard::removeRowFromLayout(QGridLayout* layout, int row) {
    // Takes items from the end until the layout is empty, deleting each widget and each layout
    // item. This empties the whole layout whatever row is given.
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        delete item->widget();
        delete item;
    }
    // The row's height and stretch are reset only when the row is in range, so -1 skips this step.
    if (row >= 0 && row < layout->rowCount()) {
        layout->setRowMinimumHeight(row, 0);
        layout->setRowStretch(row, 0);
    }
}

void DialogProcessSetupWizard::updateWarningsWidgets(QToolButton* button, QGridLayout* layout) {
    // Passing -1 only empties the grid. The loop then flattens the rows left over from an earlier,
    // longer list so they take no space.
    removeRowFromLayout(layout, -1);
    for (int r = 0; r < layout->rowCount(); ++r) {
        layout->setRowMinimumHeight(r, 0);
        layout->setRowStretch(r, 0);
    }
    const QStringList texts = m_warningTexts.value(m_currentPage);
    const QList<QPixmap> icons = m_warningIcons.value(m_currentPage);
    // Row i holds the icon, the wrapped text and an expanding spacer.
    for (int i = 0; i < texts.size(); ++i) {
        auto* icon = new QLabel;
        icon->setPixmap(icons.value(i));
        auto* text = new QLabel(texts.at(i));
        text->setWordWrap(true);
        layout->addWidget(icon, i, 0);
        layout->addWidget(text, i, 1);
        layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Fixed), i, 2);
    }
    // The page's more button shows the icon of the first warning added, or the info icon when
    // there are none.
    button->setIcon(icons.isEmpty() ? m_pixInfo : icons.first());
}
