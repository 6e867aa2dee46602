/*
 * Shows one tab of the metadata viewer: a table with a row per channel and, below it, the
 * recording behind the selected row. The constructor wires the selection before populateTable
 * runs, so selecting the first row at the end of populating fills the recording panels at once.
 * Each row stores its component on its column 0 item, which the selection handler reads back to
 * look up the recording and channel info kept from construction. The table's calibration buttons
 * and the receiver button all forward viewRequested as viewCalibrationRequest.
 */
#include "sites/RecordingComponentTabWidget.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "recordings/RecordingDataItem.h"
#include "sites/ViewCalButton.h"
#include "ui_RecordingComponentTabWidget.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/dsp/ExternalFilter.h"
#include "vtlib/engine/MTShared.h"

#include <QGeoCoordinate>
#include <QItemSelectionModel>

namespace {
QString notAvailable() {
    return RecordingComponentTabWidget::tr("Not Available");
}
// Plain QString::arg formatting of a double, used for every number shown without a fixed
// precision.
QString general(double value) {
    return QStringLiteral("%1").arg(value);
}
} // namespace

RecordingComponentTabWidget::RecordingComponentTabWidget(QMap<ProcessingComponents, RecordingDataItem*> recordings,
                                                         const QMap<ProcessingComponents, ChannelProcessInfo>& channels,
                                                         PSiteType siteType, int exScalSerial, int eyScalSerial,
                                                         QWidget* parent)
    : QWidget(parent), m_recordings(std::move(recordings)), m_channels(channels), m_siteType(siteType),
      m_exScalSerial(exScalSerial), m_eyScalSerial(eyScalSerial), ui(new Ui::RecordingComponentTabWidget) {
    ui->setupUi(this);
    // No receiver calibration type until a row is selected.
    ui->rxCalBtn->setCalType(UNIVERSAL_CAL_UNKNOWN);
    QPalette palette = ui->tableWidget->palette();
    // The Inactive group is included so the selected row stays highlighted when the table loses
    // focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, QColor(153, 204, 255));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    ui->tableWidget->setPalette(palette);
    connect(ui->tableWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // A cleared selection keeps the panels on the last recording.
                if (selected == deselected || selected.indexes().isEmpty())
                    return;
                // Whatever cell was clicked, column 0 of its row holds the component in
                // Qt::UserRole.
                const QModelIndex index = selected.indexes().first().siblingAtColumn(0);
                setRecordingFromSelection(ProcessingComponents(index.data(Qt::UserRole).toInt()));
            });
    connect(ui->rxCalBtn, &ViewCalButton::viewRequested, this, &RecordingComponentTabWidget::viewCalibrationRequest);
    populateTable();
}

RecordingComponentTabWidget::~RecordingComponentTabWidget() {
    delete ui;
}

QString RecordingComponentTabWidget::receiverName(int receiverType) {
    // Out-of-range types show "Unknown" instead of reading past the table; the name is a
    // fixed-size field, so its length is bounded by the field size in case no terminator is
    // present.
    if (receiverType < 0 || receiverType >= RECEIVER_TYPE_COUNT)
        return tr("Unknown");
    const ReceiverInfo_S& row = receiverArray[receiverType];
    return QString::fromLatin1(row.commercialName, int(qstrnlen(row.commercialName, sizeof row.commercialName)));
}

QString RecordingComponentTabWidget::filterName(int filterType) {
    // The same bound check, against the filter table's element count.
    constexpr int count = int(sizeof ExternalFilter::filterArray / sizeof ExternalFilter::filterArray[0]);
    if (filterType < 0 || filterType >= count)
        return tr("Unknown");
    const auto& entry = ExternalFilter::filterArray[filterType];
    return QString::fromLatin1(entry.name, int(qstrnlen(entry.name, sizeof entry.name)));
}

int RecordingComponentTabWidget::receiverTypeOf(ProcessingComponents component) const {
    const RecordingDataItem* item = m_recordings.value(component, nullptr);
    bool ok = false;
    // 0 when the component has no recording or the stored type is not a number.
    const int type = item ? item->data(RecordingDataCol::RxType, Qt::UserRole).toInt(&ok) : 0;
    return ok ? type : 0;
}

void RecordingComponentTabWidget::populateTable() {
    QTableWidget* table = ui->tableWidget;
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
    // Cleared first so a second call starts empty; without channels the table stays empty.
    if (m_channels.isEmpty())
        return;
    // The first channel's type picks the columns; a tab of any other type gets no rows at all.
    const ChannelType type = m_channels.first().channelInfo.channelType;
    QStringList headers{"Tag", "Polarity Inverted", "Gain", "LPF [Hz]", "DC [V]", "Saturated Frames", "Dropped Frames"};
    if (type == CHANNEL_TYPE_MAGNETIC)
        headers << "Sensor Range" << "Sensor Type" << "Sensor Serial" << "Calibration";
    else if (type == CHANNEL_TYPE_ELECTRIC)
        headers << "Pot Resistance(+)" << "Pot Resistance(-)" << "Dipole Length [m]";
    else
        return;
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    QStringList labels;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        // Electric tabs gain a Calibration column (index 10) the first time a channel has a sensor
        // calibration file; it is added before the row so addChannel sees it.
        if (type == CHANNEL_TYPE_ELECTRIC && !it->sensorCalFile.isEmpty() && !headers.contains("Calibration")) {
            headers << "Calibration";
            table->setColumnCount(headers.size());
            table->setHorizontalHeaderLabels(headers);
        }
        table->insertRow(table->rowCount());
        // addChannel fills the last row, so the row is inserted first, and the component is stored
        // on the column 0 item only after addChannel has created it.
        addChannel(it.key());
        table->item(table->rowCount() - 1, 0)->setData(Qt::UserRole, int(it.key()));
        labels << QString::fromStdString(MTLabelToString(it.key()));
    }
    // Only MT sites label rows by component; other kinds keep the default numbering.
    if (m_siteType == PSITE_MT)
        table->setVerticalHeaderLabels(labels);
    table->resizeColumnsToContents();
    // Triggers the selection handler, which fills the recording panels for the first row.
    table->selectRow(0);
}

void RecordingComponentTabWidget::addChannel(ProcessingComponents component) {
    QTableWidget* table = ui->tableWidget;
    const int row = table->rowCount() - 1;
    const ChannelProcessInfo& process = m_channels[component];
    const ChannelInfo& info = process.channelInfo;
    // Each call writes new items into the last row of the table.
    const auto set = [&](int column, const QString& text) { table->setItem(row, column, new QTableWidgetItem(text)); };
    set(0, info.tag.isEmpty() ? notAvailable() : info.tag);
    set(1, info.polarityInverted ? tr("Yes") : tr("No"));
    set(2, VeltropUtil::formatGainText(info.gain, info.attenuation, info.preGain));
    set(3, info.lowPass != 0.0 ? general(info.lowPass) : notAvailable());
    set(4, info.dcCode != 0
               ? general(getChanDC(info.dcCode, info.channelType, info.sensorRange, info.preGain, info.attenuation))
               : notAvailable());
    set(5, QString::number(info.saturatedFrames, 'g', 6));
    set(6, QString::number(info.droppedFrames, 'g', 6));
    // Magnetic rows look the sensor type up in a fresh sensor model for its frequency range;
    // serial text that is not a number gives serial 0 on the calibration button.
    if (info.channelType == CHANNEL_TYPE_MAGNETIC) {
        SensorModel sensors;
        SensorProxyModel proxy(&sensors);
        const QVariant low = proxy.dataAtSensorID(info.sensorTypeIndex, SensorModel::SensorLowFreqRangeHz, Qt::DisplayRole);
        const QVariant high = proxy.dataAtSensorID(info.sensorTypeIndex, SensorModel::SensorHighFreqRangeHz, Qt::DisplayRole);
        set(7, QStringLiteral("%1 to %2 Hz")
                   .arg(VeltropUtil::formatNumberWithDecimals(low.toDouble(), 10), general(high.toDouble())));
        set(8, info.sensorName);
        set(9, info.sensorSerial);
        table->setCellWidget(row, 10, createViewCalBtn(process.sensorCalFile, info.sensorSerial.toInt(), component));
    } else {
        set(7, QStringLiteral("%1 %2").arg(general(info.positiveResistance), QChar(0x03A9)));
        set(8, QStringLiteral("%1 %2").arg(general(info.negativeResistance), QChar(0x03A9)));
        set(9, general(process.dipoleLength));
        // An electric calibration button needs a nonzero Ex or Ey serial and the Calibration
        // column; Ex uses Ex's serial and any other component uses Ey's.
        if ((m_exScalSerial != 0 || m_eyScalSerial != 0) && table->columnCount() > 10)
            table->setCellWidget(row, 10, createViewCalBtn(process.sensorCalFile,
                                                           component == Ex ? m_exScalSerial : m_eyScalSerial, component));
    }
}

ViewCalButton* RecordingComponentTabWidget::createViewCalBtn(const QString& calibrationFile, int serial,
                                                            ProcessingComponents component) {
    // The calibration type follows the component's receiver type, which is 0 when it has no
    // recording.
    const auto type = UniversalCalReader::getCalTypeFromRecType(ReceiverTypes(receiverTypeOf(component)), true);
    auto* button = new ViewCalButton(this, serial, type);
    connect(button, &ViewCalButton::viewRequested, this, &RecordingComponentTabWidget::viewCalibrationRequest);
    // Without a calibration file the button stays, disabled, showing "Not Available".
    button->setText(calibrationFile.isEmpty() ? notAvailable() : tr("View"));
    button->setEnabled(!calibrationFile.isEmpty());
    return button;
}

void RecordingComponentTabWidget::setRecordingFromSelection(ProcessingComponents component) {
    const RecordingDataItem* item = m_recordings.value(component, nullptr);
    // A component without a recording leaves the panels as they were.
    if (!item)
        return;
    const ChannelProcessInfo& process = m_channels[component];
    const auto text = [item](int column) { return item->data(column, Qt::DisplayRole).toString(); };
    const auto time = [item](int column) {
        // Times are shown converted to UTC with the GPS mark.
        return item->data(column, Qt::DisplayRole).toDateTime().toUTC().toString("MMM dd yyyy hh:mm:ss (GPS)");
    };
    ui->recID->setText(text(RecordingDataCol::UniqueID));
    ui->stationName->setText(text(RecordingDataCol::StationName));
    ui->surveyName->setText(text(RecordingDataCol::SurveyName));
    ui->operators->setText(text(RecordingDataCol::Operators));
    ui->startTime->setText(time(RecordingDataCol::StartDateTime));
    ui->stopTime->setText(time(RecordingDataCol::StopDateTime));
    ui->duration->setText(text(RecordingDataCol::Duration));
    bool ok = false;
    const int filter = item->data(RecordingDataCol::ElectricFilterType, Qt::UserRole).toInt(&ok);
    // A filter type that is not a number falls back to type 0.
    ui->extElecFilter->setText(filterName(ok ? filter : 0));
    const QGeoCoordinate where = item->data(RecordingDataCol::Location, Qt::UserRole).value<QGeoCoordinate>();
    // A recording without a position fix shows no "nan".
    const bool located = where.isValid();
    ui->lat->setText(located ? QStringLiteral("%1 %2").arg(general(where.latitude()), QChar(0x00B0)) : notAvailable());
    ui->lon->setText(located ? QStringLiteral("%1 %2").arg(general(where.longitude()), QChar(0x00B0)) : notAvailable());
    // Altitude can be missing on its own, so it is checked for NaN apart from the position.
    ui->alt->setText(located && !qIsNaN(where.altitude()) ? QStringLiteral("%1 m").arg(general(where.altitude()))
                                                          : notAvailable());
    ui->azimuth->setText(QString::number(process.azimuth, 'f', 2));
    ui->declination->setText(
        QString::number(item->data(RecordingDataCol::Declination, Qt::DisplayRole).toDouble(), 'f', 6));
    const int receiver = receiverTypeOf(component);
    ui->rxType->setText(receiverName(receiver));
    ui->rxSerial->setText(text(RecordingDataCol::InstrumentID));
    ui->rxFW->setText(text(RecordingDataCol::InstrumentVersion));
    const bool hasRxCal = !process.receiverCalFile.isEmpty();
    ui->rxCalBtn->setText(hasRxCal ? tr("View") : notAvailable());
    ui->rxCalBtn->setEnabled(hasRxCal);
    ui->rxCalBtn->setCalType(UniversalCalReader::getCalTypeFromRecType(ReceiverTypes(receiver), false));
    // An instrument ID that is not a number gives serial 0.
    ui->rxCalBtn->setSerial(text(RecordingDataCol::InstrumentID).toInt());
    ui->recNotes->setPlainText(text(RecordingDataCol::Notes));
}
