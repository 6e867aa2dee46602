/*
 * Fills the details page of one recording from two sources: the recording's cells in the proxy
 * model, and the "stats" file in its folder, which loadData reads into m_stats. populateUI writes
 * the metadata, builds the channel table, and sets the temperature, battery, GPS and satellite
 * indicators. The numbers come from getStatsForVariable, which reduces the per-minute stats
 * records to count, min, max, sum, mean and a saturation ratio. Table buttons store their channel
 * tag through a signal mapper before the parent dialog is asked for a plot, and
 * getVariableForPlotting builds the series for that tag. m_selectedTag is shared state: it picks
 * the channel for every per-channel lookup.
 */
#include "receditors/RecordingDetailsInfosMT.h"
#include "ui_RecordingDetailsInfosMT.h"

#include "receditors/DetailsCellBrushes.h"
#include "receditors/DialogRecordingDetails.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "common/VtVersion.h"
#include "recmeta/GnssMetaData.h"
#include "recmeta/RecordingGnssCol.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/ChannelMap.h"

#include <QDateTime>
#include <QMap>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalMapper>
#include <QSpacerItem>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

const QString kNoDataTip = QStringLiteral("No data availabe");
const QString kSaturationStyle = QStringLiteral("background-color: #CCCC00;");
const QString kLevelsStyle = QStringLiteral("background-color: #25dd85;");
const QString kCrossIcon = QStringLiteral(":/icons/fugue/cross.png");
const QString kTickIcon = QStringLiteral(":/icons/fugue/tick.png");
const QString kExclamationIcon = QStringLiteral(":/icons/fugue/exclamation.png");

// One minute's value of a quantity read straight from the stats records; none for the others.
std::optional<double> stepValue(RecordingDetailsDataTypes type, const StatsRecord& r, const StatsChannelRecord& c) {
    // Battery is stored in millivolts and returned in volts, so 12150 gives 12.15. TimeSeriesLevel
    // and any other type give nullopt, which ends the loops of both callers.
    switch (type) {
    case Latitude: return double(r.latitude);
    case Longitude: return double(r.longitude);
    case Altitude: return double(r.altitude);
    case BatteryVoltage: return r.batteryMv / 1000.0;
    case InternalTemperature: return double(r.temperature);
    case CpuTemperature: return double(r.cpuTemperature);
    case MissingFrames: return double(c.missingFrames);
    case SaturatedFrames: return double(c.saturation);
    case Satellites: return double(r.satellites);
    default: return std::nullopt;
    }
}

// Position quantities feed the page's averages but are never plotted.
bool isPosition(RecordingDetailsDataTypes type) { return type == Latitude || type == Longitude || type == Altitude; }

// Texts read as hexadecimal numbers and shown in decimal; ok is false for anything else.
QString hexToDecimal(const QString& text, bool* ok) {
    // Parsed in base 16 after trimming blanks: " 1A2F " gives "6703". An empty text or a non-hex
    // character leaves ok false.
    const qulonglong value = text.trimmed().toULongLong(ok, 16);
    return *ok ? QString::number(value) : QString();
}

// A value that is not a number names the first receiver type, and a number outside
// 0..RECEIVER_TYPE_COUNT-1 shows as Unknown. Otherwise the name is read up to its NUL or the full
// field width, so a name that fills its array is not read past its end.
QString receiverName(const QVariant& value) {
    bool ok = false;
    const qlonglong row = value.toLongLong(&ok);
    if (!ok)
        return QString::fromLatin1(receiverArray[0].commercialName);
    if (row < 0 || row >= RECEIVER_TYPE_COUNT)
        return QObject::tr("Unknown (%1)").arg(row);
    const char* name = receiverArray[row].commercialName;
    return QString::fromLatin1(name, static_cast<int>(qstrnlen(name, sizeof receiverArray[row].commercialName)));
}

// Uses the UserRole data when it converts to T, otherwise the display role; a cell holding neither
// gives a default-constructed T.
template <typename T> T cellValue(const QModelIndex& cell) {
    QVariant v = cell.data(Qt::UserRole);
    if (!v.canConvert<T>())
        v = cell.data();
    return v.value<T>();
}

// Up to six significant digits: 12.3456789 shows as 12.3457.
QString g6(double v) {
    return QString::number(v, 'g', 6);
}

// A static empty vector, so chosenChannel can return a reference when no channel matches.
const std::vector<StatsChannelRecord>& noRecords() {
    static const std::vector<StatsChannelRecord> empty;
    return empty;
}

} // namespace

// The widgets are set up before loadData, because loadData fills them at once through populateUI.
RecordingDetailsInfosMT::RecordingDetailsInfosMT(RecordingProxyModel* model, QPersistentModelIndex recording,
                                                 QWidget* parent)
    : RecordingDetailsInfos(model, std::move(recording), parent), ui(new Ui::RecordingDetailsInfosMT) {
    ui->setupUi(this);
    // A first mapper only: updateChannelDetails deletes and replaces it on every fill.
    m_tagMapper = new QSignalMapper(this);

    // Each status button asks the enclosing dialog for the plot of its quantity.
    connect(ui->batteryDetailsBtn, &QPushButton::clicked, this, [this] { openStatusIndicatorPlotDialog(BatteryVoltage); });
    connect(ui->temperatureDetailsBtn, &QPushButton::clicked, this,
            [this] { openStatusIndicatorPlotDialog(InternalTemperature); });
    connect(ui->cpuTempDetailsBtn, &QPushButton::clicked, this, [this] { openStatusIndicatorPlotDialog(CpuTemperature); });
    connect(ui->numSatelliteDetailsBtn, &QPushButton::clicked, this, [this] { openStatusIndicatorPlotDialog(Satellites); });
    ui->channelTable->setFocusPolicy(Qt::NoFocus);
    // The table follows the page's width (its sections stretch) instead of widening the page.
    ui->channelTable->setSizePolicy(QSizePolicy::Ignored, ui->channelTable->sizePolicy().verticalPolicy());
    ui->channelTable->verticalHeader()->hide();
    // Long time texts wrap rather than push the page wider than the dialog.
    ui->startTimeLabel->setWordWrap(true);
    ui->stopTimeLabel->setWordWrap(true);

    // Must run before the CPU check below, which reads the header of the loaded stats.
    loadData();

    // Older files carry no CPU temperature; a file that could not be read says nothing either way.
    if (m_stats.isLoaded() && (m_stats.header()[0] != StatsFileReader::CurrentLayoutMark || m_stats.header()[1] < 2)) {
        // Example: a file with the current layout mark but a layout number of 1 hides all four CPU
        // widgets; 2 or more keeps them.
        for (QWidget* w : std::initializer_list<QWidget*>{ui->cpuTempCaption, ui->cpuTempHelpLabel, ui->cpuTempStatusIcon,
                                                          ui->cpuTempDetailsBtn})
            w->hide();
    }
}

// ui is a raw pointer created in the constructor and deleted here.
RecordingDetailsInfosMT::~RecordingDetailsInfosMT() {
    delete ui;
}

// Reads a cell in the recording's own row through the persistent index, so it follows the
// recording after a re-sort.
QVariant RecordingDetailsInfosMT::recordingValue(int column, int role) const {
    return m_recording.sibling(m_recording.row(), column).data(role);
}

void RecordingDetailsInfosMT::loadData() {
    // The stats file is named "stats" and sits in the recording's folder, joined with the platform
    // separator.
    const QString path = recordingValue(RC::FilePath).toString() + QDir::separator() + QStringLiteral("stats");
    // A failed read only warns and adjusts the buttons; the page is still filled from the model.
    if (!m_stats.read(path))
        updateForNoStatsFile();
    populateUI();
}

// The warning is modal and has no parent window.
void RecordingDetailsInfosMT::updateForNoStatsFile() {
    QMessageBox::warning(nullptr, tr("Could not load statistics"),
                         tr("Orvanta was unable to load the statistics file for this recording. Some details will "
                            "not be available."),
                         QMessageBox::Ok);
    for (QPushButton* b : {ui->batteryDetailsBtn, ui->temperatureDetailsBtn, ui->numSatelliteDetailsBtn})
        b->setEnabled(false);
    for (QPushButton* b : {ui->batteryDetailsBtn, ui->temperatureDetailsBtn, ui->cpuTempDetailsBtn, ui->numSatelliteDetailsBtn})
        b->setToolTip(tr("No data availabe"));
}

// Order matters. The table runs before the status rows and leaves m_selectedTag on the last
// enabled channel in model order, which the per-channel GPS lookups then use. loadSatelliteStatus
// gathers the constellations before its m_stats check, so they are filled even without a stats
// file.
void RecordingDetailsInfosMT::populateUI() {
    fillMetadata();
    updateChannelDetails();
    loadTemperatureStatus();
    loadCpuTemperatureStatus();
    loadBatteryStatus();
    loadGPSData();
    loadSatelliteStatus();
}

void RecordingDetailsInfosMT::fillMetadata() {
    auto text = [this](int column) { return recordingValue(column).toString(); };
    ui->recordingIdLabel->setText(text(RC::UniqueID));
    ui->surveyNameLabel->setText(text(RC::SurveyName));
    ui->stationNameLabel->setText(text(RC::StationName));
    ui->companyNameLabel->setText(text(RC::CompanyName));
    ui->instrumentSerialLabel->setText(text(RC::InstrumentID));
    ui->motherboardModelLabel->setText(text(RC::BoardModel));
    ui->motherboardSerialLabel->setText(text(RC::BoardSerial));
    const QVariant receiver = recordingValue(RC::RxType);
    ui->receiverTypeLabel->setText(receiverName(receiver));
    ui->operatorLabel->setText(text(RC::Operators));
    ui->startTimeLabel->setText(text(RC::StartTimeText));
    ui->stopTimeLabel->setText(text(RC::StopTimeText));
    ui->durationLabel->setText(text(RC::Duration));
    ui->osVersionLabel->setText(text(RC::InstrumentVersion));
    ui->timingModelLabel->setText(text(RC::TimingHardwareVersion));
    ui->timingFirmwareLabel->setText(text(RC::TimingFirmwareVersion));
    bool ok = false;
    // The timing serial is stored in hex and shown in decimal; text that does not parse shows 0.
    const QString serial = hexToDecimal(text(RC::TimingSerial), &ok);
    ui->timingSerialLabel->setText(ok ? serial : QStringLiteral("0"));

    bool typeOk = false;
    // A type that is not a number is treated as MT.
    int type = recordingValue(RC::RecordingTypeCol).toInt(&typeOk);
    if (!typeOk)
        type = REC_TYPE_MT;
    // The station name is hidden for CSAMT recordings only.
    ui->stationNameCaption->setVisible(type != REC_TYPE_CSAMT);
    ui->stationNameLabel->setVisible(type != REC_TYPE_CSAMT);

    bool receiverOk = false;
    // A non-numeric receiver type falls back to 0, the same entry receiverName uses for that case.
    int receiverType = receiver.toInt(&receiverOk);
    if (!receiverOk)
        receiverType = 0;

    // MT shows the decimation text; CSAMT, JEX and TDEM show stacking info; any other type hides
    // the group.
    switch (type) {
    case REC_TYPE_MT: {
        ui->decimationGroup->setTitle(tr("Decimation"));
        const QVariant v = recordingValue(RC::DecimationScheme);
        // The scheme may be stored as its own type or as a plain number.
        const decimationScheme scheme = v.canConvert<decimationScheme>() ? v.value<decimationScheme>()
                                                                         : decimationScheme(v.toUInt());
        const DecimationInterpreter interpreter(static_cast<ReceiverTypes>(receiverType), scheme);
        auto* label = new QLabel(interpreter.getDecimationText(false), ui->decimationGroup);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ui->decimationGrid->addWidget(label, 0, 0);
        break;
    }
    case REC_TYPE_CSAMT:
    case REC_TYPE_JEX:
    case REC_TYPE_TDEM:
        fillStackingInfo(type, receiverType);
        break;
    default:
        ui->decimationGroup->hide();
        break;
    }
}

// Builds the group's grid one row at a time: base sampling rate, then the waveform for TDEM only,
// the number of frequencies and a View button.
void RecordingDetailsInfosMT::fillStackingInfo(int recordingType, int) {
    ui->decimationGroup->setTitle(tr("Stacking Info"));
    const QModelIndex headerCell = m_recording.sibling(m_recording.row(), RC::TxScheduleHeader);
    const QModelIndex recordsCell = m_recording.sibling(m_recording.row(), RC::TxScheduleRecords);
    // Read through cellValue, so a cell holding neither form gives default values.
    const txScheduleHeader_t header = cellValue<txScheduleHeader_t>(headerCell);
    const std::vector<txScheduleRecord_t> records = cellValue<std::vector<txScheduleRecord_t>>(recordsCell);

    QGridLayout* grid = ui->decimationGrid;
    auto caption = [this](const QString& text) {
        auto* l = new QLabel(text, ui->decimationGroup);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto value = [this](const QString& text) {
        auto* l = new QLabel(text, ui->decimationGroup);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    int row = 0;
    grid->addWidget(caption(tr("Base sampling rate:")), row, 0);
    grid->addWidget(value(QString::number(header.sampleRate)), row, 1);
    // The expanding spacer in column 2 keeps the values next to their captions.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 2);
    ++row;
    // Without schedule records there is no waveform to tell.
    if (recordingType == REC_TYPE_TDEM && !records.empty()) {
        grid->addWidget(caption(tr("Tranmitter Waveform: ")), row, 0);
        QString waveform;
        // The first record's flag names the waveform: 1, 2 and 3 are bipolar 50, 33 and 25 %. For
        // any other flag the caption stays and its value cell is left empty.
        switch (records.front().flag) {
        case 1: waveform = tr("TDEM Bipolar 50%"); break;
        case 2: waveform = tr("TDEM Bipolar 33%"); break;
        case 3: waveform = tr("TDEM Bipolar 25%"); break;
        default: break;
        }
        if (!waveform.isEmpty())
            grid->addWidget(value(waveform), row, 1);
        ++row;
    }
    grid->addWidget(caption(tr("Number of frequencies:")), row, 0);
    grid->addWidget(value(QStringLiteral("%1").arg(header.recordCount)), row, 1);
    ++row;
    grid->addWidget(caption(tr("Frequency schedule:")), row, 0);
    auto* view = new QPushButton(tr("View"), ui->decimationGroup);
    view->setObjectName(QStringLiteral("frequencyScheduleViewBtn"));
    grid->addWidget(view, row, 1, Qt::AlignLeft);
    // The lambda holds copies of header and records, so later model changes do not affect it. The
    // dialog is modal and has no parent.
    connect(view, &QPushButton::clicked, this, [header, records] {
        DialogFreqSchedule dialog(header, records, nullptr);
        dialog.exec();
    });
}

// Slot of the tag mapper: sets the channel used by the next per-channel statistics or plot.
void RecordingDetailsInfosMT::tagButtonClicked(QString tag) {
    m_selectedTag = std::move(tag);
}

void RecordingDetailsInfosMT::openStatusIndicatorPlotDialog(RecordingDetailsDataTypes plotType) {
    // The page is the content of the dialog's scroll area: viewport, scroll area, dialog.
    QWidget* p = parentWidget();
    // Two steps up from the parent widget, viewport then scroll area. A page placed anywhere else
    // finds no dialog, and nothing opens.
    for (int i = 0; i < 2 && p; ++i)
        p = p->parentWidget();
    if (auto* dialog = qobject_cast<DialogRecordingDetails*>(p))
        dialog->openStatusIndicatorPlotDialog(plotType, m_constellations);
}

// Returns a channel's records and, in steps, how many minutes can be read. For example, 120
// general records and 118 channel records give 118, so both vectors are safe to index up to
// steps-1.
const std::vector<StatsChannelRecord>& RecordingDetailsInfosMT::chosenChannel(bool perChannel, std::size_t& steps) const {
    steps = 0;
    const auto& channels = m_stats.channelRecords();
    int id = -1;
    // Per channel, the channel map turns m_selectedTag into a stats id; otherwise the first entry
    // of the channel records is used.
    if (perChannel) {
        const ChannelMap map = recordingValue(RC::ChannelMapCol, Qt::UserRole).canConvert<ChannelMap>()
                                   ? recordingValue(RC::ChannelMapCol, Qt::UserRole).value<ChannelMap>()
                                   : recordingValue(RC::ChannelMapCol).value<ChannelMap>();
        id = map[m_selectedTag.toStdString()];
    } else if (!channels.empty()) {
        id = channels.begin()->first;
    }
    // An unknown id, including the initial -1, gives the empty vector and 0 steps.
    const auto it = channels.find(id);
    if (it == channels.end())
        return noRecords();
    steps = std::min(m_stats.records().size(), it->second.size());
    return it->second;
}

VariableStats RecordingDetailsInfosMT::getStatsForVariable(RecordingDetailsDataTypes type, bool perChannel) const {
    VariableStats s;
    const QString id = recordingValue(RC::UniqueID).toString();
    if (!m_stats.isLoaded()) {
        qWarning().noquote() << QStringLiteral("stats file was not loaded, abort statistics fetching. (") + id + ')';
        return s;
    }
    std::size_t n = 0;
    const std::vector<StatsChannelRecord>& channel = chosenChannel(perChannel, n);
    const std::vector<StatsRecord>& records = m_stats.records();
    std::vector<double> values;
    values.reserve(n);
    double sum = 0;
    // Stops at the first minute without a value. For TimeSeriesLevel nothing is gathered, and the
    // empty-values warning follows.
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> v = stepValue(type, records[i], channel[i]);
        if (!v)
            break;
        values.push_back(*v);
        sum += *v;
    }
    if (values.empty()) {
        qWarning().noquote() << QStringLiteral("could not find information about channel ") + m_selectedTag + '(' + id +
                                    QStringLiteral("). Possibly invalid channel id's in stats headers?");
        return s;
    }
    // Sorted only so that the first and last values are the min and max.
    std::sort(values.begin(), values.end());
    s.count = static_cast<int>(values.size());
    s.min = values.front();
    s.max = values.back();
    s.sum = sum;
    s.mean = sum / values.size();
    // -1 means no ratio; only SaturatedFrames computes one.
    s.ratioPercent = -1;

    // Example: the first channel's rate is 1000, so f = 50, and d = 3600 with no decimation, so
    // minutes = 60. With 60 steps, frames = 50 × 3600 = 180000 and a sum of 900 gives 0.5 %. With
    // 59 steps, frames = 50 × 59 × 60 and the ratio is not capped at 100.
    if (type == SaturatedFrames) {
        // Row 0 under the recording: its first channel supplies the sampling rate.
        const QModelIndex first = m_model->index(0, CC::ChanSamplingRate, m_recording.sibling(m_recording.row(), 0));
        const qint64 f = first.data().toInt() / 20;
        qint64 d = recordingValue(RC::Duration, Qt::UserRole).toULongLong();
        if (recordingValue(RC::IsDecimated).toBool())
            d += 1;
        const qint64 minutes = (d + 59) / 60;
        const qint64 steps = static_cast<qint64>(n);
        // A rate below 20 Hz or no duration leaves nothing to share the frames over.
        const double frames = minutes == steps ? double(f) * double(d) : double(f) * double(steps) * 60.0;
        if (frames <= 0)
            s.ratioPercent = -1;
        else if (minutes == steps)
            s.ratioPercent = std::min(100.0, sum / frames * 100.0);
        else
            s.ratioPercent = sum / frames * 100.0;
    }
    return s;
}

// series[0] gets one value per minute, and times start at the start time plus the timezone offset,
// 60 s apart. For TimeSeriesLevel, series 1 to 3 hold the level3 average, maximum and limit, and
// invalidData flags any non-finite value.
RecordingDetailsPlotData RecordingDetailsInfosMT::getVariableForPlotting(RecordingDetailsDataTypes type,
                                                                          bool perChannel) const {
    RecordingDetailsPlotData data;
    data.series.resize(1);
    if (!m_stats.isLoaded())
        return data;
    std::size_t n = 0;
    const std::vector<StatsChannelRecord>& channel = chosenChannel(perChannel, n);
    const std::vector<StatsRecord>& records = m_stats.records();
    double t = double(recordingValue(RC::StartDateTime).toDateTime().toSecsSinceEpoch()) +
               recordingValue(RC::TimezoneOffset).toInt();

    // The gain of the selected channel is the same at every step.
    const QModelIndex chan = m_model->chanIndex(m_recording, m_selectedTag, CC::ChanTag);
    auto chanValue = [&chan](int column) { return chan.sibling(chan.row(), column).data(); };
    // Example: for channel type 0, gain 4, preamp 2 and attenuator 0.5 give g = 4; other types
    // keep the plain gain.
    double g = chanValue(CC::ChanGainCol).toInt();
    if (chan.isValid() && chanValue(CC::ChanTypeCol).toInt() == 0)
        g = g * chanValue(CC::ChanPreAmp).toInt() * chanValue(CC::ChanAttenuator).toDouble();
    double range = 0, totalGain = 0;
    // For TimeSeriesLevel, a zero sensor range doubles g, and the limit line is range divided by
    // total gain at every minute.
    if (type == TimeSeriesLevel) {
        range = chanValue(CC::ChanSensorRange).toDouble();
        totalGain = chanValue(CC::ChanTotalGain).toDouble();
        if (isEqual(range, 0.0))
            g *= 2;
        data.series.resize(4);
        data.channelDc = chanValue(CC::ChanDC).toFloat();
    }

    auto invalid = [](double v) { return !std::isfinite(v); };
    for (std::size_t i = 0; i < n; ++i) {
        const StatsRecord& r = records[i];
        const StatsChannelRecord& c = channel[i];
        double v = 0;
        if (type == TimeSeriesLevel) {
            // Example: a max of 2000 with g = 4 plots 500.
            const double maximum = c.max / g, average = c.level3 / g, limit = range / totalGain;
            data.series[2].append(maximum);
            data.series[1].append(average);
            data.series[3].append(limit);
            data.invalidData = data.invalidData || invalid(maximum) || invalid(average) || invalid(limit);
            v = c.min / g;
        } else {
            // The position is summed up on the page, never plotted.
            const std::optional<double> value = isPosition(type) ? std::nullopt : stepValue(type, r, c);
            // Returns at the first minute without a value, keeping what was built; position types
            // therefore give empty series.
            if (!value)
                return data;
            v = *value;
        }
        data.series[0].append(v);
        data.times.append(t);
        data.invalidData = data.invalidData || invalid(v);
        // One stats record per minute.
        t += 60;
    }
    return data;
}

// A null tooltip leaves the label's existing tooltip; a non-null string, even an empty one,
// replaces it.
void RecordingDetailsInfosMT::setIndicator(QLabel* icon, const QString& pixmap, const QString& toolTip) {
    icon->setPixmap(QPixmap(pixmap));
    if (!toolTip.isNull())
        icon->setToolTip(toolTip);
}

// Cross when a limit is known and the high reaches it; exclamation when the high reaches
// nominalHigh or the low is below -10; tick otherwise. Example: limit 70, high 67, low 5 gives the
// exclamation, since 67 ≥ 65.
void RecordingDetailsInfosMT::showTemperature(const VariableStats& s, bool hasLimit, double limit, double nominalHigh,
                                              QLabel* icon, QLabel* help) {
    if (hasLimit && s.max >= limit)
        setIndicator(icon, kCrossIcon, tr("Maximum operating temperature exceeded"));
    else if (s.max >= nominalHigh || s.min < -10)
        setIndicator(icon, kExclamationIcon, tr("Operating outside of nominal temperature range"));
    else
        setIndicator(icon, kTickIcon);
    help->setText(QStringLiteral("Low: ") + g6(s.min) + QChar(0x00B0) + QStringLiteral("C, High: ") + g6(s.max) +
                  QChar(0x00B0) + QStringLiteral("C"));
}

void RecordingDetailsInfosMT::loadTemperatureStatus() {
    if (!m_stats.isLoaded())
        return;
    const VariableStats s = getStatsForVariable(InternalTemperature, false);
    if (s.count == 0)
        return; // nothing measured: the row keeps "No Data"
    // The first five characters of the timing hardware version, upper-cased: "kbt02-rev3" gives
    // "KBT02" and a limit of 70.
    const QString board = recordingValue(RC::TimingHardwareVersion).toString().left(5).toUpper();
    // A board without a known limit is held to the nominal range only.
    static const QMap<QString, double> limits = {{QStringLiteral("KBT01"), 68}, {QStringLiteral("KBT02"), 70},
                                                 {QStringLiteral("KBT03"), 75}};
    // For boards in the table the nominal high is 65; value() is read only when contains() is
    // true.
    showTemperature(s, limits.contains(board), limits.value(board), 65, ui->temperatureStatusIcon,
                    ui->temperatureHelpLabel);
}

void RecordingDetailsInfosMT::loadCpuTemperatureStatus() {
    if (!m_stats.isLoaded())
        return;
    const VariableStats s = getStatsForVariable(CpuTemperature, false);
    if (s.count == 0)
        return;
    // CPU: 95 is the hard limit and 85 the nominal high.
    showTemperature(s, true, 95, 85, ui->cpuTempStatusIcon, ui->cpuTempHelpLabel);
}

void RecordingDetailsInfosMT::loadBatteryStatus() {
    if (!m_stats.isLoaded())
        return;
    const VariableStats s = getStatsForVariable(BatteryVoltage, false);
    if (s.count == 0)
        return;
    // Judged by the lowest voltage: below 10.7 shows the low icon, below 11.2 the middle one,
    // otherwise full.
    if (s.min < 10.7)
        setIndicator(ui->batteryStatusIcon, QStringLiteral(":/icons/fugue/battery-low.png"));
    else if (s.min < 11.2)
        setIndicator(ui->batteryStatusIcon, QStringLiteral(":/icons/fugue/battery.png"));
    else
        setIndicator(ui->batteryStatusIcon, QStringLiteral(":/icons/fugue/battery-full.png"));
    ui->batteryHelpLabel->setText(QStringLiteral("Low: ") + g6(s.min) + QStringLiteral(" V, High: ") + g6(s.max) +
                                  QStringLiteral(" V"));
}

void RecordingDetailsInfosMT::loadGPSData() {
    if (!m_stats.isLoaded())
        return;
    // Per channel, so the position comes from the channel left in m_selectedTag; each label shows
    // the mean over all minutes.
    const VariableStats latitude = getStatsForVariable(Latitude, true);
    if (latitude.count == 0)
        return; // no position measured: not 0° S, 0° W
    const VariableStats longitude = getStatsForVariable(Longitude, true);
    const VariableStats altitude = getStatsForVariable(Altitude, true);
    ui->latitudeLabel->setText(VeltropUtil::getFormattedLatitudeCoord(latitude.mean));
    ui->longitudeLabel->setText(VeltropUtil::getFormattedLongitudeCoord(longitude.mean));
    ui->altitudeLabel->setText(g6(altitude.mean) + QStringLiteral(" m"));
}

void RecordingDetailsInfosMT::loadSatelliteStatus() {
    // Six GNSS columns from GnssGps on. Each with a non-zero config mode adds "name: max
    // satellites" to the list handed to the plot dialog.
    for (int column = RecordingGnssCol::GnssGps; column <= RecordingGnssCol::GnssGps + 5; ++column) {
        const QModelIndex cell = m_recording.sibling(m_recording.row(), column);
        const GnssMetaData gnss = cellValue<GnssMetaData>(cell);
        if (gnss.configMode != 0)
            m_constellations.append(QStringLiteral("%1: %2").arg(gnss.name).arg(gnss.maxSatellites));
    }
    if (!m_stats.isLoaded())
        return;
    const VariableStats s = getStatsForVariable(Satellites, false);
    if (s.count == 0)
        return;
    // Fewer than four satellites in any minute shows the cross.
    setIndicator(ui->satellitesStatusIcon, s.min < 4 ? kCrossIcon : kTickIcon);
    ui->satellitesHelpLabel->setText(g6(s.min) + QStringLiteral(" - ") + g6(s.max) + QStringLiteral(" satellites"));
}

// True only for versions strictly after v1.27.0, built from < and ==; v1.27.0 itself gets no
// levels.
bool RecordingDetailsInfosMT::hasTimeSeriesLevels() const {
    static const VtVersion first(QStringLiteral("v1.27.0"));
    const VtVersion version(recordingValue(RC::InstrumentVersion).toString());
    return !(version < first) && !(version == first);
}

// The button is placed in a table cell, and the table takes ownership of it.
QPushButton* RecordingDetailsInfosMT::addTableButton(int row, int column, const QString& text, const QString& tag,
                                                     RecordingDetailsDataTypes type) {
    auto* button = new QPushButton(text, ui->channelTable);
    ui->channelTable->setCellWidget(row, column, button);
    // The tag is stored before the plot is asked for: connections run in the order made.
    connect(button, &QPushButton::clicked, m_tagMapper, qOverload<>(&QSignalMapper::map));
    m_tagMapper->setMapping(button, tag);
    connect(button, &QPushButton::clicked, this, [this, type] { openStatusIndicatorPlotDialog(type); });
    return button;
}

void RecordingDetailsInfosMT::updateChannelDetails() {
    QTableWidget* table = ui->channelTable;
    table->clearContents();
    table->setRowCount(0);
    // A fresh mapper for each fill, so no mapping from an earlier fill's buttons remains.
    delete m_tagMapper;
    m_tagMapper = new QSignalMapper(this);
    connect(m_tagMapper, &QSignalMapper::mappedString, this, &RecordingDetailsInfosMT::tagButtonClicked);
    // Sorting is off while rows are filled, otherwise a setItem could move the row being written.
    table->setSortingEnabled(false);

    auto centred = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        return item;
    };
    const bool loaded = m_stats.isLoaded();
    const bool levels = hasTimeSeriesLevels();
    bool anyBadRecords = false;
    bool anyLevels = false;
    const QModelIndex rec = m_recording.sibling(m_recording.row(), 0);
    const int channels = m_model->rowCount(rec);
    for (int c = 0; c < channels; ++c) {
        auto chan = [&](int column) { return m_model->index(c, column, rec).data(); };
        // Channels switched off get no row.
        if (!chan(CC::ChanOn).toBool())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        const QString tag = chan(CC::ChanTag).toString();
        table->setItem(row, TagCol, centred(tag));

        bool ok = false;
        const QString serial = hexToDecimal(chan(CC::ChanSerial).toString(), &ok);
        QTableWidgetItem* serialItem = centred(ok ? serial : QStringLiteral("N/A"));
        serialItem->setBackground(ok ? DetailsCellBrushes::consistent() : DetailsCellBrushes::warning());
        serialItem->setToolTip(ok ? QString() : tr("Unable to detect channel serial number."));
        table->setItem(row, BoardSerialCol, serialItem);

        table->setItem(row, ModelCol, centred(chan(CC::ChanModel).toString()));
        QString firmware = chan(CC::ChanFirmware).toString();
        // A trailing X is dropped from the firmware text: "1.4X" shows as "1.4".
        if (firmware.endsWith(QLatin1Char('X')))
            firmware.chop(1);
        table->setItem(row, FirmwareCol, centred(firmware));

        // Set per row so that the per-channel statistics below read this channel.
        m_selectedTag = tag;

        const VariableStats saturation = loaded ? getStatsForVariable(SaturatedFrames, true) : VariableStats();
        // No Data when there are no stats, no values or no ratio.
        if (!loaded || saturation.count == 0 || saturation.ratioPercent < 0) {
            auto* button = new QPushButton(tr("No Data"), table);
            button->setEnabled(false);
            button->setToolTip(kNoDataTip);
            table->setCellWidget(row, SatCol, button);
        } else {
            QString text = QString::number(saturation.ratioPercent, 'f', 3) + QStringLiteral(" %");
            // A ratio that rounds to 0.000 shows "0 %" only if it is exactly zero, otherwise "~0
            // %". Example: 0.0004 becomes "~0 %". Only exact zero gets a plain cell; every other
            // ratio gets a View button.
            if (text == QLatin1String("0.000 %"))
                text = isEqual(saturation.ratioPercent, 0.0) ? QStringLiteral("0 %") : QStringLiteral("~0 %");
            if (text == QLatin1String("0 %")) {
                QTableWidgetItem* item = centred(text);
                item->setBackground(DetailsCellBrushes::consistent());
                table->setItem(row, SatCol, item);
            } else {
                addTableButton(row, SatCol, text + QStringLiteral(" - View"), tag, SaturatedFrames)
                    ->setStyleSheet(kSaturationStyle);
            }
        }

        // A row gets the Bad Records button only when its channel's missing frames sum above zero.
        if (loaded && getStatsForVariable(MissingFrames, true).sum > 0) {
            QPushButton* button = addTableButton(row, BadRecordsCol, tr("Bad Records"), tag, MissingFrames);
            button->setStyleSheet(kSaturationStyle);
            button->setToolTip(tr("Bad records found in this recording."));
            anyBadRecords = true;
        }

        // Newer firmware gets a levels cell in every row; without stats it is a disabled No Data
        // button.
        if (levels) {
            if (!loaded) {
                auto* button = new QPushButton(tr("No Data"), table);
                button->setEnabled(false);
                button->setToolTip(tr("No data available."));
                table->setCellWidget(row, LevelsCol, button);
            } else {
                addTableButton(row, LevelsCol, tr("View levels"), tag, TimeSeriesLevel)->setStyleSheet(kLevelsStyle);
                table->horizontalHeaderItem(LevelsCol)->setToolTip(tr("levels of each of the channels"));
            }
            anyLevels = true;
        }
    }
    if (anyBadRecords)
        table->horizontalHeaderItem(BadRecordsCol)->setToolTip(tr("Bad records found in this recording."));
    // A column is hidden when no row used it.
    table->setColumnHidden(BadRecordsCol, !anyBadRecords);
    table->setColumnHidden(LevelsCol, !anyLevels);

    table->setSortingEnabled(true);
    // Sections as wide as their texts and buttons, the last one taking what is left: equal
    // shares would cut headers and button texts at the dialog's width.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // The rows are sorted once by tag; no section needs room for a sort arrow.
    table->horizontalHeader()->setSortIndicatorShown(false);
    // Rows are sorted by tag once, after all are inserted.
    table->sortByColumn(TagCol, Qt::AscendingOrder);
    // Runs after sorting, so it reads the rows in their final order.
    validateTableData();
}

// Firmware is always compared across rows. Models are compared across rows for channel maps below
// version 2; from version 2 on, each row is checked against the model the map gives for its tag.
// Table signals are blocked while cells change.
void RecordingDetailsInfosMT::validateTableData() {
    QTableWidget* table = ui->channelTable;
    const QSignalBlocker blocker(table);
    validateDataOnCol(tr("Firmware versions are not common across channels."), FirmwareCol);
    const QVariant mapValue = recordingValue(RC::ChannelMapCol, Qt::UserRole).canConvert<ChannelMap>()
                                  ? recordingValue(RC::ChannelMapCol, Qt::UserRole)
                                  : recordingValue(RC::ChannelMapCol);
    const ChannelMap map = mapValue.value<ChannelMap>();
    if (map.getVersion() < 2) {
        validateDataOnCol(tr("Model versions are not common across channels."), ModelCol);
        return;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* model = table->item(row, ModelCol);
        if (!model)
            continue;
        const QTableWidgetItem* tagItem = table->item(row, TagCol);
        const QString tag = tagItem ? tagItem->text().trimmed() : QString();
        const QString expected = QString::fromStdString(map.getData(tag.toStdString()).model).trimmed();
        if (model->text().trimmed() == expected) {
            model->setBackground(DetailsCellBrushes::consistent());
        } else {
            model->setBackground(DetailsCellBrushes::error());
            model->setToolTip(tr("Detected channel model does not match the expected model. Contact customer support."));
        }
    }
}

// The first non-empty text is the reference, and any later row that differs, an empty one
// included, makes the column uncommon. Empty texts before the first non-empty one are skipped.
// Example: "1.4", "1.4", "1.5" marks all three rows.
void RecordingDetailsInfosMT::validateDataOnCol(const QString& message, const ColumnsHeaders& column) {
    QTableWidget* table = ui->channelTable;
    QString reference;
    bool common = true;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, column);
        if (!item)
            continue;
        if (reference.isEmpty() || reference == item->text())
            reference = item->text();
        else
            common = false;
    }
    // Every item of the column gets the same brush and tooltip; a common column clears the
    // tooltips.
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item)
            continue;
        item->setBackground(common ? DetailsCellBrushes::consistent() : DetailsCellBrushes::warning());
        item->setToolTip(common ? QString() : message);
    }
}
