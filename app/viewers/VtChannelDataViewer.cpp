/*
 * Shows channel time series in chunks of a chosen length, from raw or decimated files, for one
 * recording or for enabled channels of several recordings cut to their common span. Loading
 * gathers channel objects into eChannels and otherChannels and builds plot groups. finishLoading
 * then sets up raw or decimated reading, the start-time box, the slider and the stop label. The
 * start-time box holds the chunk start. The buttons, slider and refresh button move it and call
 * refresh, which reads every channel there, can filter with power-line taps, builds the time axis
 * and updates the plot. Each decimated level is a combo entry whose item data hold its rate,
 * record length, decimation period and whether it is segmented.
 */
#include "viewers/VtChannelDataViewer.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "plots/VtTimeSeriesPlot.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSReader.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/VtChannel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QToolBar>
#include <QVBoxLayout>

#include <QApplication>
#include <QMessageBox>
#include <QSignalBlocker>

#include "vtlib/dsp/Decimator.h"

#include <algorithm>
#include <cmath>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

// Builds the widgets only. refresh returns at once until loading has filled dataTypeBox.
VtChannelDataViewer::VtChannelDataViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent)
    : QWidget(parent, Qt::Window), m_range(range) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Channel Data Viewer"));
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    // Prev/Next disable the toolbar when clicked; this 150 ms single-shot timer turns it back on
    // afterwards.
    toolbarTimer.setInterval(150);
    toolbarTimer.setSingleShot(true);
    connect(&toolbarTimer, &QTimer::timeout, this, [this] { disableToolbar(false); });

    auto* bar = new QToolBar(this);
    bar->addWidget(new QLabel(tr(" Mode: "), bar));
    modeBox = new QComboBox(bar);
    modeBox->setObjectName(QStringLiteral("modeBox"));
    modeBox->addItems({tr("Time Series"), tr("Spectra")});
    bar->addWidget(modeBox);
    dataTypeLabelAction = bar->addWidget(new QLabel(tr("  Data Type: "), bar));
    dataTypeBox = new QComboBox(bar);
    dataTypeBox->setObjectName(QStringLiteral("dataTypeBox"));
    dataTypeBoxAction = bar->addWidget(dataTypeBox);
    bar->addWidget(new QLabel(tr("  Sample Rate: "), bar));
    // This text shows until setupForRawK712 or setupForDecimatedK712 writes the real rate.
    sampleRateLabel = new QLabel(QStringLiteral("24000"), bar);
    sampleRateLabel->setObjectName(QStringLiteral("sampleRateLabel"));
    bar->addWidget(sampleRateLabel);
    bar->addWidget(new QLabel(tr("Hz "), bar));
    bar->addSeparator();
    bar->addWidget(new QLabel(tr("Power Line Filter: "), bar));
    powerLineBox = new QComboBox(bar);
    powerLineBox->setObjectName(QStringLiteral("powerLineBox"));
    powerLineBox->addItems({tr("Off"), tr("On")});
    powerLineBox->setToolTip(tr("Enable a comb filter frequency to apply on visible time series data\n"
                                "Note: this will slow down the refreshing of plot data"));
    bar->addWidget(powerLineBox);
    bar->addSeparator();
    stopLabel = new QLabel(tr(" Recording Stop at:"), bar);
    stopLabel->setObjectName(QStringLiteral("stopLabel"));
    bar->addWidget(stopLabel);

    // The chunk shown and its navigation on a bar of their own: on one bar they fell behind its
    // overflow button on a laptop screen.
    auto* timeBar = new QToolBar(this);
    timeBar->addWidget(new QLabel(tr(" Viewing time from(GPS) "), timeBar));
    startTimeBox = new QDateTimeEdit(timeBar);
    startTimeBox->setObjectName(QStringLiteral("startTimeBox"));
    startTimeBox->setTimeSpec(Qt::UTC);
    startTimeBox->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    timeBar->addWidget(startTimeBox);
    durationLabel = new QLabel(tr(" Duration(s) "), timeBar);
    durationLabel->setObjectName(QStringLiteral("durationLabel"));
    timeBar->addWidget(durationLabel);
    durationBox = new QDoubleSpinBox(timeBar);
    durationBox->setObjectName(QStringLiteral("durationBox"));
    // The range is 0.1 to 3600 s with a default of 14. duration follows the box only on
    // editingFinished, not on each keystroke. Decimated levels narrow the range later.
    durationBox->setRange(0.1, 3600);
    durationBox->setValue(14);
    durationBox->setMinimumWidth(20);
    durationBoxAction = timeBar->addWidget(durationBox);
    refreshButton = new QPushButton(tr("&Refresh"), timeBar);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setToolTip(tr("Refresh at current start time"));
    timeBar->addWidget(refreshButton);
    prevButton = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/arrow-180.png")), tr("&Previous Chunk"), timeBar);
    prevButton->setObjectName(QStringLiteral("prevButton"));
    prevButton->setToolTip(tr("View previous chunk"));
    prevButton->setEnabled(false);
    timeBar->addWidget(prevButton);
    nextButton = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/arrow.png")), tr("&Next Chunk"), timeBar);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    nextButton->setToolTip(tr("View next chunk"));
    timeBar->addWidget(nextButton);

    // The power-line filter is unavailable in spectra mode; the modeBox handler keeps it in step
    // after this.
    if (mode == ViewSpectra) {
        modeBox->setCurrentIndex(1);
        powerLineBox->setEnabled(false);
    }

    connect(durationBox, &QDoubleSpinBox::editingFinished, this, [this] { duration = durationBox->value(); });
    // Turning the filter on or off reads the chunk again at the same start.
    connect(powerLineBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        powerLineFilterOn = i == 1;
        refresh();
    });
    // For a long chunk the user is asked first; answering No resets duration and skips the read.
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        if (askLongChunk(Ask::Refresh))
            refresh();
    });
    // The toolbar is disabled before moving. moveTimeslot reads synchronously, and the timer turns
    // the toolbar back on 150 ms after the click.
    connect(prevButton, &QPushButton::clicked, this, [this] {
        toolbarTimer.start();
        disableToolbar(true);
        moveTimeslot(false);
    });
    connect(nextButton, &QPushButton::clicked, this, [this] {
        toolbarTimer.start();
        disableToolbar(true);
        moveTimeslot(true);
    });

    slider = new TimerSingleSlider(Qt::Horizontal, 700, this);
    slider->setObjectName(QStringLiteral("slider"));
    slider->SetEnableToolTip(true);
    const auto tipText = [this](int v) { return toUtc(v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); };
    connect(slider, &QAbstractSlider::sliderPressed, this,
            [this, tipText] { slider->updateHandleTooltip(tipText(slider->value())); });
    // While dragging, only the tooltip and start box move; data is read on release or when the
    // wheel stops. verifyDateTime moves a position at the recording stop back by duration.
    connect(slider, &QAbstractSlider::valueChanged, this, [this, tipText](int v) {
        slider->updateHandleTooltip(tipText(v));
        updateDateTime(verifyDateTime(toUtc(v)));
    });
    connect(slider, &QAbstractSlider::sliderReleased, this, [this] {
        updateDateTime(verifyDateTime(toUtc(slider->value())));
        processTimeSliderRelease();
    });
    connect(slider, &TimerSingleSlider::mouseWheelStoppedScrolling, this,
            &VtChannelDataViewer::processTimeSliderRelease);

    plot = new VtTimeSeriesPlot(range, mode, this);
    // Plot wheel events pass their bool straight through, disabling the toolbar while scrolling
    // and enabling it afterwards.
    connect(plot, &VtTimeSeriesPlot::mouseWheelEvent, this, &VtChannelDataViewer::disableToolbar);
    connect(modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        plot->viewModeChanged(static_cast<ChannelDataViewMode>(i));
        powerLineBox->setEnabled(i != 1);
        refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(bar);
    layout->addWidget(timeBar);
    layout->addWidget(slider);
    layout->addWidget(plot, 1);
}

// containers holds owning raw pointers to the decimated readers.
VtChannelDataViewer::~VtChannelDataViewer() {
    qDeleteAll(containers);
    containers.clear();
}

ChannelDataViewMode VtChannelDataViewer::mode() const {
    return static_cast<ChannelDataViewMode>(modeBox->currentIndex());
}

// A segmented level reads one whole record per chunk, so its length comes from the current entry's
// RecordLengthRole, not from the duration box.
double VtChannelDataViewer::getTimeslotLength() const {
    if (segmented)
        return dataTypeBox->currentData(RecordLengthRole).toDouble();
    return duration;
}

// Returns a UTC date-time for the given epoch seconds, passing through the recording's time zone
// when that zone is valid.
QDateTime VtChannelDataViewer::toUtc(int64_t secs) const {
    const QTimeZone zone = recIndex.sibling(recIndex.row(), RC::Timezone).data(Qt::UserRole).value<QTimeZone>();
    QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (zone.isValid())
        t = t.toTimeZone(zone);
    return t.toUTC();
}

// If loading fails, the object deletes itself and rethrows; the caller's pointer is no longer
// valid afterwards.
void VtChannelDataViewer::loadRecording(const QPersistentModelIndex& index) {
    try {
        doLoadRecording(index);
    } catch (...) {
        delete this; // never shown; its readers go with it
        throw;
    }
}

void VtChannelDataViewer::loadRecordings(QList<QPersistentModelIndex> chanIdxList) {
    try {
        doLoadRecordings(chanIdxList);
    } catch (...) {
        delete this;
        throw;
    }
}

// The channel object comes from the model's ChanReader column; a null one throws. Type 0 goes to
// eChannels and every other type to otherChannels. A repeated key overwrites the earlier entry.
void VtChannelDataViewer::addChannel(const QModelIndex& chan, const QString& key) {
    auto ch = chan.sibling(chan.row(), CC::ChanReader).data().value<std::shared_ptr<VtChannel>>();
    if (!ch)
        throw VtException("Channel " + key.toStdString() + " could not be read.", "VtChannelDataViewer::addChannel",
                          VT_INVALID_DATA);
    if (chan.sibling(chan.row(), CC::ChanTypeCol).data().toInt() == 0)
        eChannels.insert(key, ch);
    else
        otherChannels.insert(key, ch);
}

// The recording must have a verified decimation scheme. The title is the recording's text with
// survey and station appended when they are not empty, e.g. "R1 - North - ST05".
void VtChannelDataViewer::doLoadRecording(const QPersistentModelIndex& index) {
    if (!index.isValid()) {
        close();
        return;
    }
    const QModelIndex rec = index.sibling(index.row(), 0);
    if (!rec.sibling(rec.row(), RC::DecimationSchemeVerified).data().toBool())
        throw VtException("Some time series files are missing.", "VtChannelDataViewer::loadRecording",
                          VT_INVALID_DATA);
    recIndex = rec;
    QString title = rec.data().toString();
    for (int col : {int(RC::SurveyName), int(RC::StationName)}) {
        const QString text = rec.sibling(rec.row(), col).data().toString();
        if (!text.isEmpty())
            title += QStringLiteral(" - ") + text;
    }
    setWindowTitle(title);
    const int tags = static_cast<int>(rec.sibling(rec.row(), RC::ChannelMapCol).data().value<ChannelMap>().getChannelTagList().size());
    const QAbstractItemModel* model = rec.model();
    // Rows are limited both by the tag count and by the rows actually present under the recording.
    for (int i = 0; i < tags && i < model->rowCount(rec); ++i) {
        const QModelIndex chan = model->index(i, 0, rec);
        if (chan.sibling(i, CC::ChanOn).data().toBool())
            addChannel(chan, chan.sibling(i, CC::ChanTag).data().toString());
    }
    if (eChannels.isEmpty() && otherChannels.isEmpty())
        throw VtException("No channels found.", "VtChannelDataViewer::loadRecording", VT_INVALID_DATA);
    // Both groups are always added here, even if one is empty; the multi path adds only groups
    // that are not empty.
    plot->addMultiPlot(tr("E Channels"), describe(eChannels, true), 2, QStringLiteral("V"));
    plot->addMultiPlot(tr("H Channels"), describe(otherChannels, false), 3, QStringLiteral("V"));
    finishLoading();
}

void VtChannelDataViewer::doLoadRecordings(const QList<QPersistentModelIndex>& chanIdxList) {
    setWindowTitle(tr("Multi Instrument Time Series Viewer"));
    multiRecording = true;
    std::vector<uint32_t> starts, stops;
    for (const QPersistentModelIndex& chanIdx : chanIdxList) {
        // recIndex ends as the last channel's recording. finishLoading uses it for IsDecimated,
        // the time zone and the file extensions of all channels.
        const QModelIndex rec = chanIdx.parent().sibling(chanIdx.parent().row(), 0);
        recIndex = rec;
        // Checked before ChanOn, so even a disabled channel of an unverified recording aborts the
        // load.
        if (!rec.sibling(rec.row(), RC::DecimationSchemeVerified).data().toBool())
            throw VtException("Some time series files are missing.", "VtChannelDataViewer::loadRecordings",
                              VT_INVALID_DATA);
        if (!chanIdx.sibling(chanIdx.row(), CC::ChanOn).data().toBool())
            continue;
        // The key is "<tag>-<InstrumentID>", so equal tags from different instruments stay
        // separate.
        const QString key = chanIdx.sibling(chanIdx.row(), CC::ChanTag).data().toString() + QStringLiteral("-") +
                            rec.sibling(rec.row(), RC::InstrumentID).data().toString();
        // A later channel under the same key replaces the earlier one (the readers are made later,
        // from these maps, so nothing is left behind).
        eChannels.remove(key);
        otherChannels.remove(key);
        addChannel(chanIdx.sibling(chanIdx.row(), 0), key);
        // Only enabled channels reach this point, so starts and stops describe just the channels
        // shown. These times come from the UserRole data.
        starts.push_back(static_cast<uint32_t>(
            rec.sibling(rec.row(), RC::StartDateTime).data(Qt::UserRole).toDateTime().toSecsSinceEpoch()));
        stops.push_back(static_cast<uint32_t>(
            rec.sibling(rec.row(), RC::StopDateTime).data(Qt::UserRole).toDateTime().toSecsSinceEpoch()));
    }
    if (eChannels.isEmpty() && otherChannels.isEmpty())
        throw VtException("No channels found.", "VtChannelDataViewer::loadRecordings", VT_INVALID_DATA);
    if (!eChannels.isEmpty())
        plot->addMultiPlot(tr("E Channels"), describe(eChannels, true), 0, QStringLiteral("V"));
    if (!otherChannels.isEmpty())
        plot->addMultiPlot(tr("H Channels"), describe(otherChannels, false), 0, QStringLiteral("V"));
    // The common span runs from the latest start to the earliest stop. For example, starts 100 and
    // 120 with stops 500 and 480 give 120..480. Both vectors are non-empty here, because each
    // channel added also pushed its times.
    recStart = *std::max_element(starts.begin(), starts.end());
    recStop = *std::min_element(stops.begin(), stops.end());
    if (recStart > recStop) {
        // Every span and slider range below would wrap around.
        QMessageBox::warning(nullptr, tr("Channel Data Viewer"), tr("The selected channels have no common time span."));
        close();
        return;
    }
    finishLoading();
}

// Sets up either decimated levels or the single RAW entry, then bounds the start box and slider to
// recStart..recStop. A zero-length span closes the window without showing it.
void VtChannelDataViewer::finishLoading() {
    if (recIndex.sibling(recIndex.row(), RC::IsDecimated).data().toBool()) {
        setupForDecimatedK712();
    } else {
        dataTypeLabelAction->setVisible(false);
        dataTypeBoxAction->setVisible(false);
        setupForRawK712();
    }
    if (recStart == recStop) {
        qWarning() << "Invalid start stop time. Data viewer closing.";
        close();
        return;
    }
    startTimeBox->setTimeSpec(Qt::UTC);
    startTimeBox->setDateTimeRange(toUtc(recStart), toUtc(recStop));
    startTimeBox->setDateTime(toUtc(recStart));
    stopLabel->setText(tr(" Recording Stop: ") + toUtc(recStop).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    {
        // Blocked so that setting the range and value does not run the slider handlers before the
        // first refresh.
        const QSignalBlocker block(slider);
        slider->setRange(static_cast<int>(recStart), static_cast<int>(recStop));
        slider->setValue(static_cast<int>(recStart));
    }
    // shownStart records the last start actually read; askLongChunk puts the slider back there.
    shownStart = recStart;
    showMaximized();
    refresh();
}

// Builds each channel's plot label. Electric gain is attenuator × preamp × gain, e.g. 0.5 × 10 × 4
// shows "x20" with both switches ON. Other channels show the sensor name and the gain as an
// integer.
QMap<QString, QString> VtChannelDataViewer::describe(const QMap<QString, std::shared_ptr<VtChannel>>& channels,
                                                     bool electric) const {
    QMap<QString, QString> out;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        const VtChannel& c = *it.value();
        QString text;
        if (electric) {
            const double gain = c.getAttenuator() * c.getPreamp() * c.getGain();
            text = QStringLiteral("Total Dipole:") + QString::number(c.metadata.dipoleLength, 'g', 6) +
                   QStringLiteral(" m Gain: x") + QString::number(gain, 'g', 4) + QStringLiteral("(Attenuator ") +
                   (c.getAttenuator() < 1 ? "ON" : "OFF") + QStringLiteral(" Preamp ") +
                   (c.getPreamp() > 1 ? "ON" : "OFF") + QStringLiteral(") DC Offset: ") +
                   QString::number(c.getDC(), 'g', 2) + QStringLiteral("V LPF: ") + QString::number(c.getLPF()) +
                   QStringLiteral("Hz");
        } else {
            text = QString::fromStdString(c.metadata.sensorTypeName) + QStringLiteral(" Gain: x") +
                   QString::number(static_cast<int>(c.getGain())) + QStringLiteral(" DC Offset: ") +
                   QString::number(c.getDC(), 'g', 2) + QStringLiteral("V LPF: ") + QString::number(c.getLPF()) +
                   QStringLiteral("Hz");
        }
        out.insert(it.key(), text);
    }
    return out;
}

// A single recording takes its span from the display data of its start and stop columns, while the
// multi path has already set the common span. Reading first covers the full span: dataStart =
// recStart and endLimit = recStop.
uint32_t VtChannelDataViewer::setupK712Common() {
    if (!multiRecording) {
        recStart = static_cast<uint32_t>(
            recIndex.sibling(recIndex.row(), RC::StartDateTime).data().toDateTime().toSecsSinceEpoch());
        recStop = static_cast<uint32_t>(
            recIndex.sibling(recIndex.row(), RC::StopDateTime).data().toDateTime().toSecsSinceEpoch());
    }
    dataStart = recStart;
    endLimit = recStop;
    return recStart;
}

// Builds each channel's file prefix. Converting to native separators and back leaves it with
// forward slashes.
static std::string channelPrefix(const VtChannel& c) {
    const QString p = QString::fromStdString(RDK712RawTSReader::getTSFullPath(
        c.getPath(), c.getInstrumentID(), static_cast<unsigned>(c.getChannelNumber()), c.getStartTime()));
    return QDir::fromNativeSeparators(QDir::toNativeSeparators(p)).toStdString();
}

// Raw data has a single "RAW" entry. Its rate is read from the first electric channel, or the
// first other channel when there are no electric ones, and its decimation period is 0.
void VtChannelDataViewer::setupForRawK712() {
    setupK712Common();
    dataTypeBox->addItem(QStringLiteral("RAW"));
    double rate = 24000.0;
    const auto& first = !eChannels.isEmpty() ? eChannels : otherChannels;
    if (!first.isEmpty())
        rate = RDK712RawTSReader::getSamplingRate(channelPrefix(*first.first()));
    sampleRateLabel->setText(QString::number(rate, 'g', 6));
    dataTypeBox->setItemData(0, rate, SampleRateRole);
    dataTypeBox->setItemData(0, 0, DecimationPeriodRole);
}

// Replaces every container with one per channel that reads the given number of seconds. It records
// that length so parseDecimatedDataK712 reopens only when the length changes. It returns the
// prefix of the channel opened last, which is in otherChannels when there is one.
std::string VtChannelDataViewer::openDecimatedReaders(unsigned seconds) {
    const QVector<std::string> exts =
        recIndex.sibling(recIndex.row(), RC::TimeSeriesExtensions).data().value<QVector<std::string>>();
    const std::vector<std::string> extList(exts.begin(), exts.end());
    qDeleteAll(containers);
    containers.clear();
    std::string lastPrefix;
    for (const auto* channels : {&eChannels, &otherChannels})
        for (auto it = channels->cbegin(); it != channels->cend(); ++it) {
            lastPrefix = channelPrefix(*it.value());
            containers.insert(it.key(), new RDK712DecTSReadersContainer(
                                            lastPrefix, 1, it.value()->metadata.polarityInverted, extList, seconds));
        }
    containersReadSeconds = seconds;
    return lastPrefix;
}

void VtChannelDataViewer::setupForDecimatedK712() {
    setupK712Common();
    dataTypeBox->clear();
    const QVector<std::string> exts =
        recIndex.sibling(recIndex.row(), RC::TimeSeriesExtensions).data().value<QVector<std::string>>();
    const std::vector<std::string> extList(exts.begin(), exts.end());
    // The first containers read duration truncated to whole seconds, e.g. 14.7 s reads 14.
    const std::string lastPrefix = openDecimatedReaders(static_cast<unsigned>(duration));
    // Loading has already required at least one channel, so containers is not empty. The first
    // container supplies every level's rate and record length.
    RDK712DecTSReadersContainer* first = containers.first();
    for (int i = 0; i < static_cast<int>(extList.size()); ++i) {
        QString name = QString::fromStdString(extList[static_cast<size_t>(i)]).toUpper();
        // Three extensions get display names, and any other is upper-cased without its dot. The
        // entry's Qt::UserRole holds the level index i that readers are asked for.
        if (name == ".TD1")
            name = ".TD_24K";
        else if (name == ".TD10")
            name = ".TD_2400";
        else if (name == ".TD160")
            name = ".TD_150";
        name = name.toUpper().remove('.');
        dataTypeBox->addItem(name, i);
        const unsigned level = static_cast<unsigned>(i);
        dataTypeBox->setItemData(i, first->getSamplingRate(level), SampleRateRole);
        dataTypeBox->setItemData(i, first->getRecordLengthSec(level), RecordLengthRole);
        dataTypeBox->setItemData(i, first->getDecimationPeriod(), DecimationPeriodRole);
        // A level counts as segmented when the last prefix's file for that extension is not
        // continuous.
        dataTypeBox->setItemData(
            i, !RDK712DecTSReader::isContinuousDecimated(lastPrefix, extList[level]),
            SegmentedRole);
        bool anyValid = false;
        for (RDK712DecTSReadersContainer* c : containers)
            anyValid = anyValid || c->getDataStartTimestamp(level) != 0;
        // A level where every container reports start timestamp 0 has its item flags (role
        // Qt::UserRole − 1 in the combo's standard model) set to 0, which disables that entry. It
        // also gets a tooltip explaining why.
        if (!anyValid) {
            dataTypeBox->setItemData(i, 0, Qt::UserRole - 1);
            dataTypeBox->setItemData(i, tr("Invalid data found in all channels for data type %1").arg(name),
                                     Qt::ToolTipRole);
        }
    }
    // With one level there is nothing to choose, so the chooser is hidden.
    if (extList.size() == 1) {
        dataTypeLabelAction->setVisible(false);
        dataTypeBoxAction->setVisible(false);
    }
    durationBoxAction->setEnabled(false);
    // The first chunk is read once the window is set up, not on this selection.
    dataTypeBox->setCurrentIndex(dataTypeBox->count() - 1);
    connect(dataTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { updateOnDecLvlIdxChange(i); });
    sampleRateLabel->setText(QString::number(dataTypeBox->currentData(SampleRateRole).toInt()));
    updateOnDecLvlIdxChange(dataTypeBox->currentIndex(), false);
}

// On a segmented level the duration box is capped at the record length; otherwise it is capped at
// the recording span. For example, a 5 s record caps the box at 5 whatever the default. The value
// is reset to the smaller of the cap and defaultDecDuration.
void VtChannelDataViewer::updateOnDecLvlIdxChange(int index, bool doRefresh) {
    segmented = dataTypeBox->currentData(SegmentedRole).toBool();
    const double top = segmented ? dataTypeBox->currentData(RecordLengthRole).toDouble()
                                 : static_cast<double>(recStop) - static_cast<double>(recStart);
    durationBox->setRange(0.1, std::max(0.1, top));
    durationBox->setValue(std::min(durationBox->maximum(), defaultDecDuration));
    duration = durationBox->value();
    durationBoxAction->setEnabled(!segmented);
    decComboIndexChanged(index);
    if (doRefresh)
        refresh();
}

// Shows the chosen level's rate and names the box by mode: a segmented level counts seconds of one
// record, and a continuous level uses a free duration.
void VtChannelDataViewer::decComboIndexChanged(int index) {
    sampleRateLabel->setText(QString::number(dataTypeBox->itemData(index, SampleRateRole).toInt()));
    durationLabel->setText(segmented ? tr(" # of seconds ") : tr(" Duration(s) "));
    durationBoxAction->setEnabled(!segmented);
}

void VtChannelDataViewer::updateDateTime(QDateTime datetime) { startTimeBox->setDateTime(datetime); }


// ---------------------------------------------------------------------------
// Chunks

namespace {
// Sets the override cursor and disables the window while a chunk is read; undone on every exit.
// The cursor may be given back early (before a message box) through the shared flag.
class BusyWindow {
public:
    BusyWindow(QWidget* w, bool& cursorSet) : m_w(w), m_cursorSet(cursorSet) {
        m_w->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    // The cursor is restored only if populateData has not already done so, so the restore never
    // happens twice.
    ~BusyWindow() {
        if (m_cursorSet)
            QApplication::restoreOverrideCursor();
        m_cursorSet = false;
        m_w->setEnabled(true);
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    QWidget* m_w;
    // Refers to the viewer's waitCursorSet, shared with populateData.
    bool& m_cursorSet;
};

// Returned by powerlineTaps for rate 150.
const std::vector<double> kTableA = {
    0.0, 0.000161117226, -5.26590831e-19, -0.00161979651, -0.00187854257, 0.00309847136, 0.00762866431,
    -5.66407578e-18, -0.0152700806, -0.0127755054, 0.0170253172, 0.0364808389, -1.2497565e-17, -0.0658215616,
    -0.0577085507, 0.0904111492, 0.300222465, 0.400092028, 0.300222465, 0.0904111492, -0.0577085507,
    -0.0658215616, -1.2497565e-17, 0.0364808389, 0.0170253172, -0.0127755054, -0.0152700806, -5.66407578e-18,
    0.00762866431, 0.00309847136, -0.00187854257, -0.00161979651, -5.26590831e-19, 0.000161117226, 0.0};

// Returned by powerlineTaps for every rate except 150.
const std::vector<double> kTableB = {
    0.0, 1.146643334344e-05, 4.8159680438716e-05, 7.0951498745996e-05, 0.0, -0.00022639489692465,
    -0.000570593070542985, -0.000843882357908127, -0.000742644459879189, 1e-18, 0.001387330856962112,
    0.002974017320060804, 0.003876072294410999, 0.003078546062261788, -2e-18, -0.004911281747189231,
    -0.009897689392343489, -0.012239432700612913, -0.009302643950572093, 5e-18, 0.013947257358995015,
    0.027649479941983943, 0.03404598583008031, 0.026173578588735643, -7e-18, -0.043288592274982135,
    -0.09661213412829246, -0.14846009853944367, -0.1861786641905512, 0.8000224116864472, -0.18617866419055124,
    -0.14846009853944367, -0.09661213412829246, -0.04328859227498213, -7e-18, 0.026173578588735653,
    0.034045985830080325, 0.027649479941983936, 0.013947257358995019, 5e-18, -0.009302643950572094,
    -0.01223943270061292, -0.009897689392343489, -0.004911281747189235, -2e-18, 0.00307854606226179,
    0.003876072294411004, 0.002974017320060808, 0.001387330856962112, 1e-18, -0.000742644459879189,
    -0.000843882357908127, -0.000570593070542984, -0.00022639489692465, 0.0, 7.0951498745996e-05,
    4.8159680438716e-05, 1.146643334344e-05, 0.0};
} // namespace

const std::vector<double>& VtChannelDataViewer::powerlineTaps(int rate) {
    return rate == 150 ? kTableA : kTableB;
}

// Fewer samples than taps returns an empty vector, which populateData then reports as a channel
// with no data.
std::vector<double> VtChannelDataViewer::filterPowerline(const std::vector<double>& samples, int rate) {
    const std::vector<double>& taps = powerlineTaps(rate);
    if (samples.size() < taps.size())
        return {};
    // The block must hold the whole vector: a segment can be longer than the duration says.
    Decimator filter(taps.data(), static_cast<unsigned short>(taps.size()), static_cast<double>(rate), 1, 1,
                     static_cast<unsigned int>(samples.size()));
    return filter.process_buffer(samples.data(), static_cast<unsigned int>(samples.size()));
}

bool VtChannelDataViewer::isDecimated() const {
    return recIndex.sibling(recIndex.row(), RC::IsDecimated).data().toBool();
}

// The start-time box holds the current chunk start; every read and move starts from it.
int64_t VtChannelDataViewer::chunkStart() const {
    return startTimeBox->dateTime().toSecsSinceEpoch();
}

int VtChannelDataViewer::samplingRate() const {
    return dataTypeBox->currentData(SampleRateRole).toInt();
}

// A segmented level moves by its decimation period; otherwise the step is duration truncated, e.g.
// 14.7 s moves 14.
int64_t VtChannelDataViewer::step() const {
    if (segmented)
        return dataTypeBox->currentData(DecimationPeriodRole).toInt();
    return static_cast<int64_t>(duration);
}

// True when no next chunk exists. That is the case when the chunk end passes endLimit, reaches
// endLimit on a continuous level, or equals recStop. For example, start 100 with duration 14 and a
// continuous endLimit of 114 gives true.
bool VtChannelDataViewer::endTest(int64_t s) const {
    const double length = segmented ? static_cast<double>(step()) : duration;
    const double end = static_cast<double>(s) + length;
    return end > endLimit || (end == endLimit && !segmented) || end == recStop;
}

// A time at exactly recStop is moved back by duration so a whole chunk fits, e.g. recStop 1000
// with duration 14 gives 986.
QDateTime VtChannelDataViewer::verifyDateTime(const QDateTime& dt) const {
    if (dt.toSecsSinceEpoch() == static_cast<int64_t>(recStop))
        return dt.addSecs(-static_cast<int64_t>(duration));
    return dt;
}

// The latest first timestamp at the current level across all containers, so every channel has data
// from then on; it is 0 without containers.
uint32_t VtChannelDataViewer::segmentedStartTime() const {
    const unsigned level = dataTypeBox->currentData(Qt::UserRole).toUInt();
    uint32_t latest = 0;
    for (RDK712DecTSReadersContainer* c : containers)
        latest = std::max<uint32_t>(latest, c->getDataStartTimestamp(level));
    return latest;
}

uint32_t VtChannelDataViewer::findClosestDecimatedK712Timestamp(int64_t t) const {
    const int64_t period = dataTypeBox->currentData(DecimationPeriodRole).toInt();
    const int64_t c = std::clamp<int64_t>(t, recStart, recStop);
    if (period <= 0)
        return static_cast<uint32_t>(c);
    const double q = static_cast<double>(c - static_cast<int64_t>(dataStart)) / static_cast<double>(period);
    const int64_t r = dataStart + period * static_cast<int64_t>(std::round(q));
    if (r < static_cast<int64_t>(recStop))
        return static_cast<uint32_t>(r);
    return static_cast<uint32_t>(dataStart + period * static_cast<int64_t>(std::floor(q)));
}

// BusyWindow disables the window and shows the wait cursor until every exit, including exceptions
// from the parsers. After the read, the buttons and slider follow the start that was actually
// used.
void VtChannelDataViewer::refresh() {
    if (dataTypeBox->count() == 0)
        return; // nothing loaded yet
    BusyWindow busy(this, waitCursorSet);
    plot->updateViewingMetadata(samplingRate(), duration);
    if (isDecimated())
        parseDecimatedDataK712();
    else
        parseRawDataK712();
    startTimeBox->setMaximumDateTime(toUtc(endLimit));
    const int64_t s = chunkStart();
    prevButton->setEnabled(s != recStart && s != dataStart);
    nextButton->setEnabled(!endTest(s));
    const QSignalBlocker block(slider);
    // For segmented levels across recordings, the slider starts at the latest first record, so it
    // cannot point before data that every channel has.
    if (segmented && multiRecording)
        slider->setRange(static_cast<int>(segmentedStartTime()), static_cast<int>(endLimit));
    slider->setValue(static_cast<int>(s));
    shownStart = static_cast<uint32_t>(s);
}

// There is one time point per sample of the longest channel. With no samples at all, length × rate
// points are still made so the plot has an axis. With the filter on, the axis shifts by the filter
// delay: 35 taps give 17 samples, about 0.113 s at 150 S/s.
void VtChannelDataViewer::fillTimeAxis(int64_t t, const QMap<QString, std::vector<double>>& data, int rate) {
    size_t count = 0;
    for (const auto& v : data)
        count = std::max(count, v.size());
    double offset = 0.0;
    if (count == 0)
        count = static_cast<size_t>(std::max(1.0, getTimeslotLength() * rate));
    else if (powerLineFilterOn)
        offset = (powerlineTaps(rate).size() - 1) / 2.0; // the filter's delay
    timeAxis.resize(static_cast<int>(count));
    const double r = rate > 0 ? rate : 1.0;
    for (int i = 0; i < timeAxis.size(); ++i)
        timeAxis[i] = static_cast<double>(t) + (i + offset) / r;
}

// Raw data always uses item 0's rate. The read of duration seconds starts at t, kept between
// dataStart and endLimit minus the chunk length. The subtraction is done in signed values so that
// a chunk longer than the span cannot wrap.
void VtChannelDataViewer::parseRawDataK712() {
    const int rate = dataTypeBox->itemData(0, SampleRateRole).toInt();
    // Signed, and never past the last whole chunk nor before the data start.
    const int64_t latest = static_cast<int64_t>(endLimit) - static_cast<int64_t>(getTimeslotLength());
    // For example, endLimit 1000, length 14 and a box at 995 give t = 986.
    const int64_t t = std::max<int64_t>(dataStart, std::min<int64_t>(chunkStart(), latest));
    QMap<QString, std::shared_ptr<VtChannel>> all = eChannels;
    for (auto it = otherChannels.cbegin(); it != otherChannels.cend(); ++it)
        all.insert(it.key(), it.value());
    QMap<QString, std::vector<double>> data;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        std::vector<double> samples;
        try {
            const VtChannel& c = *it.value();
            // Each channel is read from its own start time. A channel starting after t reads from
            // its first sample.
            const int64_t from = std::max<int64_t>(0, t - static_cast<int64_t>(c.getStartTime()));
            samples = RDK712RawTSReader::readTSSamples(channelPrefix(c), static_cast<unsigned>(from),
                                                       static_cast<unsigned>(duration), INPUT_VOLTS, false, 0);
            if (powerLineFilterOn)
                samples = filterPowerline(samples, rate);
        } catch (const VtException& e) {
            qWarning() << "Channel" << it.key() << "not read:" << e.what();
            samples.clear();
        }
        data.insert(it.key(), std::move(samples));
    }
    // The box is rewritten only when clamping moved t, so refresh sees the start actually read.
    if (t != chunkStart())
        updateDateTime(toUtc(t));
    fillTimeAxis(t, data, rate);
    populateData(data);
}

// With one recording or a segmented level, data starts at the latest container start for this
// level; with several recordings on a continuous level it starts at recStart. Segmented levels
// also snap endLimit onto the record grid near recStop.
void VtChannelDataViewer::parseDecimatedDataK712() {
    dataStart = (!multiRecording || segmented) ? segmentedStartTime() : recStart;
    if (segmented)
        endLimit = findClosestDecimatedK712Timestamp(recStop);
    const int64_t whole = static_cast<int64_t>(durationBox->value());
    int64_t t = chunkStart();
    // The start is clamped in order: back so the chunk ends by endLimit, up to dataStart, onto the
    // grid, then back so it ends before recStop. For example, endLimit 1000, a 14 s box and t 990
    // give 986.
    if (static_cast<double>(t) + durationBox->value() > endLimit)
        t = static_cast<int64_t>(endLimit) - whole;
    if (t < dataStart)
        t = dataStart;
    if (segmented)
        t = findClosestDecimatedK712Timestamp(t);
    if (durationBox->value() + static_cast<double>(t) >= recStop)
        t = static_cast<int64_t>(recStop) - whole;
    // A recording shorter than one chunk: its whole length from the data start.
    t = std::max<int64_t>(t, dataStart);
    const unsigned level = dataTypeBox->currentData(Qt::UserRole).toUInt();
    const int rate = samplingRate();
    const unsigned seconds = static_cast<unsigned>(getTimeslotLength());
    // Continuous levels reopen the containers when the read length changes; segmented levels reuse
    // them as they are.
    if (!segmented && seconds != containersReadSeconds)
        openDecimatedReaders(seconds);
    QMap<QString, std::shared_ptr<VtChannel>> all = eChannels;
    for (auto it = otherChannels.cbegin(); it != otherChannels.cend(); ++it)
        all.insert(it.key(), it.value());
    QMap<QString, std::vector<double>> data;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        std::vector<double> samples;
        try {
            RDK712DecTSReadersContainer* c = containers.value(it.key());
            // The length is set before each read because the containers are reused from one chunk
            // to the next.
            c->setReadLengthSeconds(static_cast<unsigned>(getTimeslotLength()));
            samples = c->readSamplesAtTimestamp(static_cast<unsigned>(t), level);
            if (powerLineFilterOn)
                samples = filterPowerline(samples, rate);
        } catch (const VtException& e) {
            qWarning() << "Channel" << it.key() << "not read:" << e.what();
            samples.clear();
        }
        data.insert(it.key(), std::move(samples));
    }
    // t is always written back, since snapping or clamping may have moved it.
    updateDateTime(toUtc(t));
    fillTimeAxis(t, data, rate);
    populateData(data);
}

// On segmented levels, a chunk start that reaches recStop within the box value counts as the end
// of the data, using ten times the value when it is below 1. There an empty channel gets a notice
// rather than a warning.
void VtChannelDataViewer::populateData(const QMap<QString, std::vector<double>>& data) {
    bool atEnd = false;
    if (segmented) {
        const double v = durationBox->value();
        const double w = v >= 1 ? v : 10 * v;
        atEnd = static_cast<double>(chunkStart()) + w >= recStop;
    }
    lastSamples = data;
    plot->populateData(data, timeAxis);
    QStringList empty;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (it.value().empty())
            empty << it.key();
    if (empty.isEmpty())
        return;
    // The wait cursor is restored before the message box, and the flag is cleared so BusyWindow
    // does not restore it again.
    if (waitCursorSet) {
        QApplication::restoreOverrideCursor();
        waitCursorSet = false;
    }
    if (atEnd)
        QMessageBox::information(this, tr("No data found"),
                                 tr("No more data for %1 level").arg(dataTypeBox->currentText()));
    else
        QMessageBox::warning(this, tr("No data found"),
                             tr("No data returned on these channels \n") + empty.join(QStringLiteral("\n")) +
                                 tr("\nYour time series data at this decimation level may be incomplete or corrupted."));
}

// ---------------------------------------------------------------------------
// Navigation

bool VtChannelDataViewer::askLongChunk(Ask variant) {
    // Asks only when one channel's chunk exceeds 7,000,000 samples, e.g. 300 s at 24000 S/s is 7.2
    // million. On No, duration goes back to the default for the data kind. For the slider, the
    // slider and start box also return to the last chunk read.
    if (duration * samplingRate() <= 7000000.0)
        return true;
    const QString text = variant == Ask::Move
                             ? tr("Chunk is very long, loading can take a long time. Continue anyway?")
                             : tr("Chunk is very long, loading can take a long time and a lot of memory. \n"
                                  "  Continue anyway?");
    if (QMessageBox::question(nullptr, tr("Warning"), text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::NoButton) == QMessageBox::Yes)
        return true;
    duration = isDecimated() ? defaultDecDuration : defaultRawDuration;
    durationBox->setValue(duration);
    if (variant == Ask::Slider) {
        const QSignalBlocker block(slider);
        slider->setValue(static_cast<int>(shownStart));
        updateDateTime(toUtc(shownStart));
    }
    return false;
}

// Forward adds one step, but never goes past recStop minus a step. Back subtracts one step, stops
// at recStart and, on segmented levels, snaps onto the record grid. refresh then clamps the start
// further.
void VtChannelDataViewer::moveTimeslot(bool forward) {
    if (!askLongChunk(Ask::Move))
        return;
    const int64_t s = chunkStart();
    int64_t n = 0;
    if (forward) {
        n = s + step();
        if (n > recStop)
            n = static_cast<int64_t>(recStop) - step();
    } else {
        n = s - step();
        if (n < recStart)
            n = recStart;
        if (segmented)
            n = findClosestDecimatedK712Timestamp(n);
    }
    updateDateTime(toUtc(n));
    refresh();
}

void VtChannelDataViewer::processTimeSliderRelease() {
    if (askLongChunk(Ask::Slider))
        refresh();
}

// The widgets are enabled or disabled together. Prev is changed only when the chunk is not at the
// recording or data start. Next is enabled only when leaving and endTest finds a next chunk.
void VtChannelDataViewer::disableToolbar(bool entered) {
    for (QWidget* w : {static_cast<QWidget*>(modeBox), static_cast<QWidget*>(startTimeBox),
                       static_cast<QWidget*>(refreshButton), static_cast<QWidget*>(slider),
                       static_cast<QWidget*>(durationBox)})
        w->setEnabled(!entered);
    dataTypeLabelAction->setEnabled(!entered);
    dataTypeBoxAction->setEnabled(!entered);
    const int64_t s = chunkStart();
    if (s != recStart && s != dataStart)
        prevButton->setEnabled(!entered);
    nextButton->setEnabled(!entered && !endTest(s));
}
