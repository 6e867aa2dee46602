/*
 * Handles the wizard's processing-timeframe page, the page of further parameters, and page
 * navigation. calculateStartStop takes the time spans of the valid primary, magnetic and reference
 * recordings in UTC and combines them with commonSpan. It sets both sliders to that span counted
 * in minutes and resets the processing window to the whole span. From then on the date editors and
 * the sliders each edit m_procStart and m_procStop, and every handler updates the other control
 * with its signals blocked; updateTimeWidgets and updateTimeFrameLabel then redraw the editors and
 * the summary text. nextClicked moves through the pages; on the last page it checks the receiver
 * calibrations and the results name, then calls collectProcParams and accept.
 */
#include "setup/DialogProcessSetupWizard.h"

#include "ui_DialogProcessSetupWizard.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "maps/ProcSetupMap.h"
#include "recordings/Timeline.h"
#include "setup/RowValue.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/engine/MTShared.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace RC = RecordingDataCol;
using RowValue::enumOf;
using namespace TimeframeRules;

namespace {
// nextClicked treats stack index PAGE_COUNT - 1 as the final page, the one that finishes the
// wizard instead of advancing.
constexpr int PAGE_COUNT = 5;
} // namespace

// ---------------------------------------------------------------- time frame

bool DialogProcessSetupWizard::localMode() const {
    return ui->radioLocal->isChecked();
}

// Converts an editor's displayed value back into the form kept in m_procStart and m_procStop,
// using the current zone radio and m_utcOffset; toEditor does the opposite conversion for display.
QDateTime DialogProcessSetupWizard::configureDate(const QDateTime& edited) const {
    return fromEditor(edited, localMode(), m_utcOffset);
}

void DialogProcessSetupWizard::calculateStartStop() {
    QList<QPair<QDateTime, QDateTime>> spans;
    // Invalid indices add no span. Times are converted to UTC, so recordings kept in different
    // zones compare directly.
    for (const QPersistentModelIndex* rec : {&m_primaryIndex, &m_magIndex, &m_refIndex})
        if (rec->isValid())
            spans.append({data(*rec, RC::StartDateTime, Qt::UserRole).toDateTime().toUTC(),
                          data(*rec, RC::StopDateTime, Qt::UserRole).toDateTime().toUTC()});
    m_span = commonSpan(spans);
    m_recStart = m_span.start;
    m_recStop = m_span.stop;
    {
        // Blocked so that setting the ranges and values fires no slider-change handler; the window
        // is assigned directly below instead.
        const QSignalBlocker a(m_sliderStart);
        const QSignalBlocker b(m_sliderStop);
        // Both sliders count whole minutes from the span start. A 90-minute span gives a range of
        // 0..90, with the start slider at 0 and the stop slider at 90.
        m_sliderStart->setRange(0, m_span.minutes);
        m_sliderStop->setRange(0, m_span.minutes);
        m_sliderStart->setValue(0);
        m_sliderStop->setValue(m_span.minutes);
        // The stop slider's distance from the span end, in minutes; it is zero because the stop
        // slider sits at the end.
        m_stopSliderOffset = 0;
        m_procStart = m_span.start;
        m_procStop = m_span.stop;
    }
    // Nothing to choose in a span of a minute or less.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->timeStart, ui->timeStop, m_sliderStart, m_sliderStop})
        w->setEnabled(m_span.valid);
    updateTimeWidgets();
}

void DialogProcessSetupWizard::updateTimeWidgets() {
    // Blocked so that writing the window back into the editors does not re-enter startTimeChanged
    // or stopTimeChanged.
    const QSignalBlocker a(ui->timeStart);
    const QSignalBlocker b(ui->timeStop);
    const bool local = localMode();
    // The sun text is shown only in local mode. It is updated even when the span is invalid.
    ui->lblSun->setText(local ? m_sunText : QString());
    if (!m_span.valid)
        return;
    const auto clock = [local, this](const QDateTime& t) { return toEditor(t, local, m_utcOffset); };
    // Ranges first, widened, so that setting a value is never clipped by the old range.
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStop->setDateTimeRange(clock(m_span.start), clock(m_span.stop));
    ui->timeStart->setDateTime(clock(m_procStart));
    ui->timeStop->setDateTime(clock(m_procStop));
    // The ranges are then narrowed so the start cannot pass the current stop and the stop cannot
    // precede the start. Example: a window of 10:00–11:00 in a span of 09:00–12:00 gives the start
    // editor 09:00–11:00 and the stop editor 10:00–12:00.
    ui->timeStart->setDateTimeRange(clock(m_span.start), clock(m_procStop));
    ui->timeStop->setDateTimeRange(clock(m_procStart), clock(m_span.stop));
}

void DialogProcessSetupWizard::updateTimeFrameLabel() {
    if (!m_span.valid) {
        // With no valid span, the summary is only the duration label's text.
        ui->timeframeLabel->setText(ui->lblDuration->text());
        return;
    }
    // The times come from the editors, so they follow whichever zone mode is selected.
    ui->timeframeLabel->setText(ui->timeStart->dateTime().toString(QStringLiteral("hh:mm:ss")) +
                                QStringLiteral(" - ") +
                                ui->timeStop->dateTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') +
                                ui->lblDuration->text());
}

void DialogProcessSetupWizard::initTimeframePage() {
    ui->processingTimeframeMoreButton->setEnabled(true);
    updateTimeFrameLabel();
    // While this page is shown, map and timeline items are disabled, so the recordings chosen
    // earlier cannot be changed here.
    ui->map->setAllItemsEnabled(false);
    m_timeline->setAllItemsEnabled(false);
    toggleNavButtons(true);
}

void DialogProcessSetupWizard::timeZoneChanged(QAbstractButton*, bool checked) {
    // The handler gets called for the radio being unchecked as well as the one being checked; it
    // reacts only to the checked one, so the redraw happens once per switch.
    if (!checked)
        return;
    updateTimeWidgets();
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::startTimeChanged(QDateTime dt) {
    if (!m_span.valid)
        return;
    QDateTime start = configureDate(dt);
    const QDateTime stop = configureDate(ui->timeStop->dateTime());
    const QSignalBlocker block(m_sliderStart);
    // If the TimeframeRules correction moves the start, the editor is rewritten with its signals
    // blocked, so this handler does not run again for its own change.
    const QDateTime corrected = correctedStart(start, stop);
    if (corrected != start) {
        start = corrected;
        const QSignalBlocker editor(ui->timeStart);
        ui->timeStart->setDateTime(toEditor(start, localMode(), m_utcOffset));
    }
    m_procStart = start;
    // The slider takes the start converted to minutes. Its signals were blocked just above, so
    // startSliderChanged cannot overwrite m_procStart with the rounded minute.
    m_sliderStart->setValue(sliderOf(m_span, m_procStart));
    updateTimeWidgets();
    // The duration shown is the number of seconds from m_procStart to m_procStop.
    ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::stopTimeChanged(QDateTime dt) {
    if (!m_span.valid)
        return;
    QDateTime stop = configureDate(dt);
    const QDateTime start = configureDate(ui->timeStart->dateTime());
    const QSignalBlocker block(m_sliderStop);
    // Mirrors startTimeChanged for the stop end: the TimeframeRules correction, then the editor,
    // the slider and the labels.
    const QDateTime corrected = correctedStop(start, stop);
    if (corrected != stop) {
        stop = corrected;
        const QSignalBlocker editor(ui->timeStop);
        ui->timeStop->setDateTime(toEditor(stop, localMode(), m_utcOffset));
    }
    m_procStop = stop;
    m_sliderStop->setValue(sliderOf(m_span, m_procStop));
    updateTimeWidgets();
    ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
    updateTimeFrameLabel();
}

void DialogProcessSetupWizard::startSliderChanged(int value) {
    if (!m_span.valid)
        return;
    // The start thumb must stay strictly left of the stop thumb. Otherwise it snaps to one minute
    // before the stop: with the stop at 40, dragging the start to 45 sets it to 39.
    if (m_sliderStop->value() > value) {
        m_procStart = startAtSlider(m_span, value);
        updateTimeWidgets();
        ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
        updateTimeFrameLabel();
    } else {
        m_sliderStart->setValue(m_sliderStop->value() - 1);
    }
}

void DialogProcessSetupWizard::stopSliderChanged(int value) {
    if (!m_span.valid)
        return;
    if (m_sliderStart->value() < value) {
        m_procStop = stopAtSlider(m_span, value);
        // Keeps the stop's distance from the span end: with a 90-minute span and a value of 80,
        // the offset is 10.
        m_stopSliderOffset = m_span.minutes - value;
        updateTimeWidgets();
        ui->lblDuration->setText(VeltropUtil::getDurationStr(m_procStart.secsTo(m_procStop), true));
        updateTimeFrameLabel();
    } else {
        // With the start at 20, dragging the stop to 15 moves it to 21.
        m_sliderStop->setValue(m_sliderStart->value() + 1);
    }
}

// ---------------------------------------------------------------- further parameters and navigation

int DialogProcessSetupWizard::getFilter() const {
    // Returns -1 when neither the 50 nor the 60 radio is checked.
    if (ui->rdo50->isChecked())
        return 50;
    if (ui->rdo60->isChecked())
        return 60;
    return -1;
}

void DialogProcessSetupWizard::initOtherParamsPage() {
    // A default name is filled in only when the field is empty, so a name already typed survives
    // later visits to this page.
    if (ui->resultsNameEdit->text().isEmpty()) {
        // Examples: "P=A M=B R= (Local E)" when the reference is the magnetic recording; "P=A M=B
        // R=C (H)" for a separate magnetic reference. The M part is left out when the magnetic
        // recording is the primary.
        QString name = QStringLiteral("P=") + data(m_primaryIndex, RC::StationName).toString();
        if (!indicesEqual(m_magIndex, m_primaryIndex))
            name += QStringLiteral(" M=") + data(m_magIndex, RC::StationName).toString();
        const bool electric = getReferenceType() == REFERENCE_ELECTRIC;
        if (indicesEqual(m_refIndex, m_magIndex))
            name += electric ? QStringLiteral(" R= (Local E)") : QStringLiteral(" R= (Local H)");
        else
            name += QStringLiteral(" R=") + data(m_refIndex, RC::StationName).toString() +
                    (electric ? QStringLiteral(" (E)") : QStringLiteral(" (H)"));
        ui->resultsNameEdit->setText(name);
    }
    toggleNavButtons(true);
}

// True when all four recordings agree: either each has a default receiver calibration or none has.
// With no calibration model, every check is false, so the result is true.
bool DialogProcessSetupWizard::receiverCalsAgree() const {
    const auto has = [this](const QModelIndex& rec) {
        return m_calibrationModel &&
               m_calibrationModel->defaultRxCalExists(enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN),
                                                      data(rec, RC::InstrumentID).toInt());
    };
    const bool e = has(m_primaryIndex);
    return e == has(m_magIndex) && e == has(m_hzIndex) && e == has(m_refIndex);
}

void DialogProcessSetupWizard::nextClicked() {
    const int last = PAGE_COUNT - 1;
    if (m_currentPage < last) {
        if (!ui->buttonNext->isEnabled())
            return;
        // The next page is the stack's current index plus one, and m_currentPage is made to follow
        // it.
        m_currentPage = ui->stackedWidget->currentIndex() + 1;
        ui->stackedWidget->setCurrentIndex(m_currentPage);
        return;
    }
    if (m_currentPage == last) {
        // The warning appears only for a mix of calibrated and uncalibrated receivers. Any answer
        // other than "Process Anyway", including closing the box, returns and leaves the wizard on
        // this page.
        if (!receiverCalsAgree()) {
            QMessageBox box(QMessageBox::Warning, tr("Missing Calibration Files"),
                            tr("WARNING: You are attempting to process data from multiple receivers as one single MT "
                               "tensor, and not all of the receivers have calibrations imported. This could lead to "
                               "processed data distortions") +
                                QStringLiteral("\n\n") +
                                tr("To obtain proper results, import calibrations for all receivers into this "
                                   "project. Please contact Veltrop via") +
                                QLatin1Char(' ') + QLatin1String(SupportAddress) +
                                tr(" if this is not possible.") + QStringLiteral("\n\n") +
                                tr("Do you want to continue?"));
            QPushButton* anyway = box.addButton(tr("Process Anyway"), QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            VtExceptionHandler::presenter()->execBox(box);
            if (box.clickedButton() != anyway)
                return;
        }
        // The name must satisfy the editor's validator. If it does not, a warning is shown and the
        // wizard stays open.
        if (ui->resultsNameEdit->currentTextValid()) {
            collectProcParams();
            accept();
        } else {
            VtExceptionHandler::presenter()->showWarning(this, tr("Invalid site name"),
                                                         VALID_NAME_MESSAGE);
        }
        return;
    }
    // Reached only when m_currentPage is past the last page.
    qWarning() << "Unexpected index for DialogProcessSetupWizard::nextClicked, closing process setup";
    close();
}

void DialogProcessSetupWizard::backClicked() {
    ui->map->clearSelection();
    // Unlike leftKeyClicked, this does not check whether Back is enabled. It also clears the map
    // selection.
    m_currentPage = ui->stackedWidget->currentIndex() - 1;
    ui->stackedWidget->setCurrentIndex(m_currentPage);
}

void DialogProcessSetupWizard::rightKeyClicked() {
    // Keyboard navigation follows the same enabled state as the buttons.
    if (ui->buttonNext->isEnabled())
        nextClicked();
}

void DialogProcessSetupWizard::leftKeyClicked() {
    if (ui->buttonBack->isEnabled())
        backClicked();
}

void DialogProcessSetupWizard::showPlot(int serial) {
    // A serial of 0 counts as no sensor.
    if (serial == 0 || !m_calibrationModel)
        return;
    // On the reference page the reference recording's receiver type is used; on other pages the
    // primary recording's type is used.
    const QModelIndex rec = m_currentPage == ReferencePage ? QModelIndex(m_refIndex) : QModelIndex(m_primaryIndex);
    const ReceiverTypes receiver = enumOf<ReceiverTypes>(data(rec, RC::RxType), RECEIVER_UNKNOWN);
    // Nothing is shown when no default sensor calibration exists for this receiver type and
    // serial.
    if (m_calibrationModel->getDefaultSensorCalPath(receiver, serial).isEmpty())
        return;
    DialogCalibration dialog(m_calibrationModel, LayoutMode(0), serial,
                             UniversalCalReader::getCalTypeFromRecType(receiver, true), true, nullptr);
    dialog.selectFirstCalFile();
    dialog.exec();
}
