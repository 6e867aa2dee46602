/*
 * The constructor wires the buttons and narrows the decimation list, through the proxy, to the
 * schemes allowed by the first schedule's mode, the base sample rate and the receiver type. It
 * then picks an initial scheme. Every change of scheme calls dataDensityChanged, which sets the
 * disk estimate and the help tooltip. saveConfig calls populateModel and then ConfigJsonFileIO.
 * populateModel stores the tooltip text as the density text, so the saved text is whatever
 * dataDensityChanged set last.
 */
#include "receiverconfig/WNConfigDlg.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"

#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"

#include "ui_WNConfigDlg.h"

namespace {
// Dynamic property on each radio button holding the sensor type that button stands for.
// populateModel reads it back from the checked button.
constexpr const char* SENSOR_PROPERTY = "sensor";
}

WNConfigDlg::WNConfigDlg(ConfigTreeModel* configModel, QWidget* parent)
    : QDialog(parent), ui(new Ui::WNConfigDlg), model(configModel) {
    ui->setupUi(this);
    // The proxy is the parent of the source model, so the source model is deleted with the proxy.
    decProxy.setSourceModel(new DecimationModel(&decProxy));
    ui->decSchemeCmb->setModel(&decProxy);
    ui->decSchemeCmb->setModelColumn(DecimationModel::ShortName);

    connect(ui->btnSave, &QPushButton::clicked, this, &WNConfigDlg::saveConfig);
    // Saving is possible once a noise type is chosen.
    for (QRadioButton* button : {ui->btnBroad, ui->btnHigh, ui->btnLow})
        connect(button, &QRadioButton::clicked, ui->btnSave, &QPushButton::setEnabled);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The sensor values are read back through the button group in populateModel.
    ui->btnBroad->setProperty(SENSOR_PROPERTY, int(SENSOR_KCR145));
    ui->btnHigh->setProperty(SENSOR_PROPERTY, int(SENSOR_ZKCR20));
    ui->btnLow->setProperty(SENSOR_PROPERTY, int(SENSOR_KCR40H));

    const int samplingRate = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::BaseSampleRate)));
    bool ok = false;
    // A missing or unreadable mode or receiver type falls back to 0 before it is cast to its enum.
    int mode = configValueToInt(model->data(model->getScheduledItemIndex(0, ScheduleDataItem::Mode)), &ok);
    if (!ok)
        mode = 0;
    int receiverType = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ReceiverType)), &ok);
    if (!ok)
        receiverType = 0;
    // invalidate re-runs the filter with the new settings before rowCount and getIdxOfDecId are
    // used below.
    decProxy.setFilters(static_cast<RecordingMode>(mode), samplingRate, static_cast<ReceiverTypes>(receiverType));
    decProxy.invalidate();

    // The label and the tooltip are filled only through this connection; starting from no row
    // makes the first choice always announce itself.
    ui->decSchemeCmb->setCurrentIndex(-1);
    // Connected only after the reset to -1, so the reset itself never calls the slot. If `first`
    // stays -1 (no rows), no signal fires and the label stays unset.
    connect(ui->decSchemeCmb, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &WNConfigDlg::dataDensityChanged);
    int first = decProxy.getIdxOfDecId(DecimationModel::DEC_24K_LONGTERM);
    // Where the long-term scheme does not fit (another rate or continuous recording), an empty
    // choice would save scheme 0 unseen: the first offered scheme is shown instead.
    if (first < 0 && decProxy.rowCount() > 0)
        first = 0;
    ui->decSchemeCmb->setCurrentIndex(first);
}

WNConfigDlg::~WNConfigDlg() {
    delete ui;
}

void WNConfigDlg::dataDensityChanged(int index) {
    // `index` is a row of the proxy, not of the source model.
    const double gibPerChannelHour = decProxy.data(index, DecimationModel::CardSpace).toDouble();
    const int channels = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ElectricChannelCount))) +
                         configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)));
    // Example: 0.5 per channel-hour with 3 electric and 3 magnetic channels gives 0.5 × 6 ×
    // 1073741824 = 3221225472 bytes. That count is then split into a value and a prefix letter.
    const auto bytes = static_cast<qint64>(gibPerChannelHour * channels * 1073741824.0);
    double value = static_cast<double>(bytes);
    QChar prefix;
    VeltropUtil::convertBytesToHumanReadable(bytes, &value, &prefix);
    // A null prefix leaves the unit as plain "B".
    const QString unit = prefix.isNull() ? QString() : QString(prefix);
    ui->estDiskUsageLbl->setText(QStringLiteral("%1 %2B / Hour").arg(value, 0, 'f', 2).arg(unit));
    ui->dataDensityHelpBtn->setToolTip(decProxy.data(index, DecimationModel::Description).toString());
}

void WNConfigDlg::populateModel() {
    QAbstractButton* checked = ui->btnGroup->checkedButton();
    bool ok = false;
    // With no checked button, `ok` stays false, so the sensor becomes SENSOR_UNKNOWN.
    int sensor = checked ? checked->property(SENSOR_PROPERTY).toInt(&ok) : 0;
    if (!ok)
        sensor = SENSOR_UNKNOWN;
    // Every magnetic channel tag H1 to Hn of channel group 0 gets the same sensor type.
    const int magnetic = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)));
    for (int i = 1; i <= magnetic; ++i)
        model->setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::SensorTypeId, sensor);

    // Each cell is written in table order with the display role. The scheme cell holds the Id of
    // the combo box's current row.
    const struct {
        QModelIndex index;
        QVariant value;
    } cells[] = {
        {model->getMetaIndex(ConfigMetaItem::SurveyName), ui->surveyNameEntry->text()},
        {model->getMetaIndex(ConfigMetaItem::StationName), ui->siteNameEntry->text()},
        {model->getMetaIndex(ConfigMetaItem::OperatorName), ui->operatorEntry->text()},
        {model->getMetaIndex(ConfigMetaItem::CompanyName), ui->companyEntry->text()},
        {model->getScheduledItemIndex(0, ScheduleDataItem::Notes), ui->configNotesEntry->toPlainText()},
        {model->getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme),
         configValueToInt(decProxy.data(ui->decSchemeCmb->currentIndex(), DecimationModel::Id))},
        {model->getScheduledItemIndex(0, ScheduleDataItem::DensityText), ui->dataDensityHelpBtn->toolTip()},
    };
    for (const auto& cell : cells)
        model->setData(cell.index, cell.value, Qt::DisplayRole);
}

// The model is filled before the write, so it keeps the choices even when the write fails.
void WNConfigDlg::saveConfig() {
    populateModel();
    ConfigJsonFileIO writer(model);
    try {
        // A cancelled file dialog closes the dialog as well.
        writer.writeToJSON();
    } catch (const VtException& e) {
        // Reported here: an exception must not leave a slot. The dialog stays open to retry.
        VtExceptionHandler::getInstance()->displayErr(QString::fromStdString(e.message),
                                                      QString::fromStdString(e.location), e.type);
        return;
    }
    // The dialog closes only after a write that threw nothing.
    accept();
}
