/*
 * Builds the CSAMT schedule from the chosen power-line table and density. It keeps freqs and
 * records sorted side by side, so one slider index addresses both. Two sliders bound the chosen
 * range and the spin boxes show their frequencies. The mask holds one enabled flag per chosen
 * record, and any change of range resets every flag to on. For a current-planning transmitter,
 * accept leads to a second page whose currents are written back into records before the dialog
 * closes. populateConfigModel then writes the chosen range and mask.
 */
#include "configeditor/CSAMTPrompt.h"

#include "ui_CSAMTPrompt.h"

#include "common/VeltropUtil.h"
#include "configeditor/CsamtFrequencyTables.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/CurrentCurveMan.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/FreqSchedModel.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QPushButton>

#include <algorithm>

CSAMTPrompt::CSAMTPrompt(int baseSampleRate, QWidget* parent)
    : TechniquePrompt(baseSampleRate, parent), ui(new Ui::CSAMTPrompt) {
    ui->setupUi(this);
    toggleFreqErrorMsgVis(false);
    ui->backBtn->hide();
    initCommon(commonWidgets(ui, ui->le_projName), SURVEY_TECHNIQUE_CSAMT);

    refreshFreqSliders();
    // The slider signals are not yet connected here. These two calls therefore do by hand what a
    // slider move does later: set the spin box, reset the mask and update the cycle text.
    setMinFreqValue(0);
    setMaxFreqValue(static_cast<int>(freqs.size()) - 1);
    currentCurve = new CurrentCurveMan(ui->stackedWidget);
    ui->currentManPage->layout()->addWidget(currentCurve);

    connect(ui->cmb_powerLineFreq, qOverload<int>(&QComboBox::currentIndexChanged), this, &CSAMTPrompt::refreshFreqSliders);
    connect(ui->cmb_OctaveFreq, qOverload<int>(&QComboBox::currentIndexChanged), this, &CSAMTPrompt::refreshFreqSliders);
    connect(ui->slide_freqSchedLow, &QSlider::valueChanged, this, &CSAMTPrompt::setMinFreqValue);
    connect(ui->slide_freqSchedHigh, &QSlider::valueChanged, this, &CSAMTPrompt::setMaxFreqValue);
    connect(ui->cmb_txType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        refreshFreqSliders();
        updateButtonBar();
    });
    connect(ui->spn_txSensorSerial, qOverload<int>(&QSpinBox::valueChanged), this, &CSAMTPrompt::updateButtonBar);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &CSAMTPrompt::updateButtonBar);
    connect(ui->btn_ViewFreqTable, &QPushButton::clicked, this, &CSAMTPrompt::showFreqSchedule);
    connect(ui->backBtn, &QPushButton::clicked, this, [this] { ui->stackedWidget->setCurrentIndex(0); });
    connect(ui->okBtn, &QPushButton::clicked, this, &CSAMTPrompt::accept);
    connect(ui->pushButton, &QPushButton::clicked, this, &CSAMTPrompt::reject);
}

CSAMTPrompt::~CSAMTPrompt() {
    delete ui;
}

int CSAMTPrompt::low() const {
    return ui->slide_freqSchedLow->value();
}

int CSAMTPrompt::high() const {
    return ui->slide_freqSchedHigh->value();
}

void CSAMTPrompt::toggleFreqErrorMsgVis(bool visible) {
    ui->freqCountErrorIcon->setVisible(visible);
    ui->freqCountErrorText->setVisible(visible);
}

void CSAMTPrompt::applyFreqsPerOctave() {
    freqs.clear();
    records.clear();
    const int density = ui->cmb_OctaveFreq->currentText().toInt();
    // Combo text 2, 4 or 8 gives a step of 4, 2 or 1 table rows; for example, 2 per octave keeps
    // rows 0, 4, 8 and so on. Text that is not a positive number gives step 1, every row.
    const int step = density > 0 ? 8 / density : 1;
    const bool sixty = powerLineFrequency() == 60;
    const txScheduleRecord_t* table = sixty ? CSAMT_FreqList_60HzPowLine : CSAMT_FreqList_50HzPowLine;
    const int count = sixty ? CSAMT_FreqList_60HzPowLine_Count : CSAMT_FreqList_50HzPowLine_Count;
    for (int row = 0; row < count; row += step) {
        freqs.push_back(static_cast<double>(table[row].frequency));
        records.push_back(table[row]);
    }
    // Both lists are sorted by frequency, so index i of each names the same frequency and the
    // sliders can index records directly.
    std::sort(records.begin(), records.end(),
              [](const txScheduleRecord_t& a, const txScheduleRecord_t& b) { return a.frequency < b.frequency; });
    std::sort(freqs.begin(), freqs.end());
}

void CSAMTPrompt::refreshFreqSliders() {
    applyFreqsPerOctave();
    const int count = static_cast<int>(freqs.size());
    toggleFreqErrorMsgVis(count > kMaxFrequencies);
    updateOkButtonStatus();
    ui->slide_freqSchedLow->setRange(0, count - 1);
    // Once the sliders are connected, a value change here runs setMinFreqValue or setMaxFreqValue,
    // which reset the mask and cycle text themselves.
    ui->slide_freqSchedLow->setValue(0);
    ui->slide_freqSchedHigh->setRange(0, count - 1);
    ui->slide_freqSchedHigh->setValue(count - 1);
    if (count > 0) {
        ui->spn_freqSchedLow->setValue(freqs[static_cast<std::size_t>(low())]);
        ui->spn_freqSchedHigh->setValue(freqs[static_cast<std::size_t>(high())]);
    }
    // A new table keeps no switched-off record of the old one.
    if (mask.isEmpty() || mask.size() != high() - low() + 1)
        mask = QVector<bool>(high() - low() + 1, true);
    updateTransmissionCycle();
}

void CSAMTPrompt::rangeChanged() {
    // The mask is indexed from the low slider, so after a range change the old flags would land on
    // other frequencies; every frequency is switched back on instead.
    mask = QVector<bool>(high() - low() + 1, true);
    updateTransmissionCycle();
    toggleFreqErrorMsgVis(high() - low() + 1 > kMaxFrequencies);
    updateOkButtonStatus();
}

void CSAMTPrompt::setMinFreqValue(int index) {
    // A low slider dragged past the high one is pushed back to it. That setValue re-enters here
    // with index equal to high, so the spin box and mask are updated only once.
    if (high() < index) {
        ui->slide_freqSchedLow->setValue(high());
        return;
    }
    if (index >= 0 && index < static_cast<int>(freqs.size()))
        ui->spn_freqSchedLow->setValue(freqs[static_cast<std::size_t>(index)]);
    rangeChanged();
}

void CSAMTPrompt::setMaxFreqValue(int index) {
    if (index < low()) {
        ui->slide_freqSchedHigh->setValue(low());
        return;
    }
    if (index >= 0 && index < static_cast<int>(freqs.size()))
        ui->spn_freqSchedHigh->setValue(freqs[static_cast<std::size_t>(index)]);
    rangeChanged();
}

void CSAMTPrompt::updateOkButtonStatus() {
    const int serial = ui->spn_txSensorSerial->value();
    // high − low is one less than the number of chosen frequencies. So 0..99 (100 frequencies)
    // still passes and 0..100 (101) does not. A serial of 0 also disables Ok.
    ui->okBtn->setEnabled(serial != 0 && high() - low() < kMaxFrequencies);
    ui->okBtn->setToolTip(serial == 0 ? tr(kSerialTip) : QString());
}

void CSAMTPrompt::updateButtonBar() {
    updateOkButtonStatus();
    const bool currentPage = ui->stackedWidget->currentIndex() == 1;
    // On the first page, with a current-planning transmitter, Ok leads on to the current page, so
    // it reads Next there.
    ui->okBtn->setText(!currentPage && chosenTransmitterType() == kCurrentPlannedTransmitter ? tr("Next") : tr("Ok"));
    ui->backBtn->setVisible(currentPage);
}

std::vector<txScheduleRecord_t> CSAMTPrompt::chosenRecords() const {
    // An empty table or a reversed range gives no records. Otherwise, for example, low 2 and high
    // 5 give records 2 to 5, four of them.
    if (records.empty() || low() < 0 || high() < low())
        return {};
    return std::vector<txScheduleRecord_t>(records.begin() + low(), records.begin() + high() + 1);
}

void CSAMTPrompt::updateTransmissionCycle() {
    const int duration = FreqSchedModel::calculateDuration(header, chosenRecords(), mask);
    ui->freqLegend->setText(tr("Transmission table (cycles every %1)").arg(VeltropUtil::getDurationStr(duration, false)));
}

void CSAMTPrompt::showFreqSchedule() {
    const std::vector<txScheduleRecord_t> chosen = chosenRecords();
    header.recordCount = static_cast<uint8_t>(chosen.size());
    DialogFreqSchedule dialog(header, chosen, mask);
    dialog.exec();
    mask = dialog.getEnabledIndexes();
    updateTransmissionCycle();
}

void CSAMTPrompt::accept() {
    // Page 0 is the frequency page. A current-planning transmitter moves on to the current page
    // with the chosen records instead of closing.
    if (ui->stackedWidget->currentIndex() == 0) {
        if (chosenTransmitterType() == kCurrentPlannedTransmitter) {
            currentCurve->setRecords(chosenRecords());
            ui->stackedWidget->setCurrentIndex(1);
            return;
        }
        QDialog::accept();
        return;
    }
    const QVector<double> currents = currentCurve->getCurrents();
    // Currents come in chosen-range order, so current i goes to records[low + i], never past high.
    for (int i = 0; i < currents.size() && low() + i <= high(); ++i)
        records[static_cast<std::size_t>(low() + i)].current = static_cast<float>(currents.at(i));
    QDialog::accept();
}

void CSAMTPrompt::populateConfigModel(ConfigTreeModel* model) {
    writeHead(model, SURVEY_TECHNIQUE_CSAMT);
    writeSchedule(model, chosenRecords(), mask);
    writeTransmitter(model);
    writeSensorAndDriver(model);
    // Every magnetic channel from H2 up to the receiver's count is switched off; for example, a
    // count of 3 disables H2 and H3. H1 is left as written.
    const int magnetic = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)));
    for (int i = 2; i <= magnetic; ++i)
        model->setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::Enabled, false);
}
