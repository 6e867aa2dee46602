/*
 * Shows stacked time series files one stack at a time. Loading opens one StackedTsReader per
 * enabled channel, keyed by tag for one recording or by instrument and tag for several, and gives
 * the plot a description of each channel. For several recordings, checkRecordingsStackDetails
 * finds the latest first-stack start time among the readers and gives each key an offset to its
 * stack that starts then, so one stack number shows aligned data. The buttons, spin box, slider,
 * mode box and refresh button each lead to refresh, which reads curStack from every reader, fills
 * the toolbar from the first good read and passes samples and a time axis to the plot.
 */
#include "viewers/StackedTsViewer.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/TimerSingleSlider.h"
#include "plots/VtTimeSeriesPlot.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/StackedTsReader.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Shared by both load paths and thrown when the stack count comes out as zero.
const char* const kNoStacks = "No stacks found when reading stacked time series data";

// Picks the units a reader scales samples to. With one recording, sensor types 9 to 11 give
// INPUT_VOLTS_X10; with several, only type 11 does. Any other sensor gives INPUT_VOLTS_X20 on a
// JEX recording and INPUT_VOLTS on any other type. For example, sensor 10 on a non-JEX recording
// gives X10 in a single load and INPUT_VOLTS in a multi load.
VtChannelDataUnits unitsFor(int recordingType, int sensorType, bool multi) {
    const bool sensorVolts = multi ? sensorType == 11 : (sensorType >= 9 && sensorType <= 11);
    if (sensorVolts)
        return INPUT_VOLTS_X10;
    return recordingType == REC_TYPE_JEX ? INPUT_VOLTS_X20 : INPUT_VOLTS;
}
} // namespace

// Builds the toolbar, slider and plot, but reads no data; loadRecording or loadRecordings must
// follow. Because of WA_DeleteOnClose, closing the window destroys it, and the destructor frees
// the readers.
StackedTsViewer::StackedTsViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent)
    : QWidget(parent, Qt::Window), m_range(range) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Stacked Time Series Viewer"));
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    // The first spin box change starts this single-shot 20 ms timer. Later changes do not restart
    // it while refreshPending is set. Its timeout reads the box only once, so a burst of
    // keystrokes ends in a single read.
    coalescingTimer.setInterval(20);
    coalescingTimer.setSingleShot(true);

    auto* bar = new QToolBar(this);
    modeBox = new QComboBox(bar);
    modeBox->setObjectName(QStringLiteral("modeBox"));
    modeBox->addItems({tr("Time Series"), tr("Spectra")});
    startTimeBox = new QDateTimeEdit(bar);
    startTimeBox->setObjectName(QStringLiteral("startTimeBox"));
    startTimeBox->setTimeSpec(Qt::UTC); // the stacks' start times are GPS seconds, not local time
    startTimeBox->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    startTimeBox->setReadOnly(true);
    rateLabel = new QLabel(bar);
    rateLabel->setObjectName(QStringLiteral("rateLabel"));
    countLabel = new QLabel(bar);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    freqBox = new QLineEdit(bar);
    freqBox->setObjectName(QStringLiteral("freqBox"));
    freqBox->setReadOnly(true);
    freqBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stackBox = new QSpinBox(bar);
    stackBox->setObjectName(QStringLiteral("stackBox"));
    refreshButton = new QPushButton(tr("&Refresh"), bar);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    nextButton = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/arrow.png")), tr("&Next Stack"), bar);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    prevButton = new QPushButton(QIcon(QStringLiteral(":/icons/fugue/arrow-180.png")), tr("&Previous Stack"), bar);
    prevButton->setObjectName(QStringLiteral("prevButton"));
    // curStack starts at 1, so there is no earlier stack. After this, updateUIElements sets both
    // buttons from curStack on every refresh.
    prevButton->setEnabled(false);

    slider = new TimerSingleSlider(Qt::Horizontal, 700, this);
    slider->setObjectName(QStringLiteral("slider"));
    slider->SetEnableToolTip(true);

    bar->addWidget(new QLabel(tr(" Mode: "), bar));
    bar->addWidget(modeBox);
    bar->addWidget(new QLabel(tr(" Sampling Rate [S/s]: "), bar));
    bar->addWidget(rateLabel);
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" Frequency [Hz]: "), bar));
    bar->addWidget(freqBox);
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" Data Start [GPS]: "), bar));
    bar->addWidget(startTimeBox);
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" Stack: "), bar));
    bar->addWidget(stackBox);
    bar->addWidget(countLabel);
    bar->addSeparator();
    bar->addWidget(refreshButton);
    bar->addWidget(prevButton);
    bar->addWidget(nextButton);

    plot = new VtTimeSeriesPlot(range, mode, this);
    // This runs before initConnections, so setting the combo to spectra here triggers no refresh
    // and no plot mode change.
    if (mode == ViewSpectra)
        modeBox->setCurrentIndex(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(bar);
    layout->addWidget(slider);
    layout->addWidget(plot, 1);
    // Connections are made last, once every widget they touch exists.
    initConnections();
}

// readers holds owning raw pointers; nothing else deletes them.
StackedTsViewer::~StackedTsViewer() {
    qDeleteAll(readers);
    readers.clear();
}

ChannelDataViewMode StackedTsViewer::mode() const {
    // Relies on the combo order matching ChannelDataViewMode: index 0 is time series and index 1
    // is spectra, as the constructor sets it for ViewSpectra.
    return static_cast<ChannelDataViewMode>(modeBox->currentIndex());
}

void StackedTsViewer::initConnections() {
    connect(&coalescingTimer, &QTimer::timeout, this, [this] {
        // The box's value when the typing has settled: "1" then "2" is stack 12.
        curStack = static_cast<unsigned>(stackBox->value());
        refresh();
    });
    // The plot changes view first, then the same stack is read again so it can be drawn in the new
    // mode.
    connect(modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        plot->viewModeChanged(static_cast<ChannelDataViewMode>(i));
        refresh();
    });
    // There is no bounds check here. updateUIElements disables Next at numStacks and Previous at
    // 1, so curStack cannot leave 1..numStacks this way.
    connect(nextButton, &QPushButton::clicked, this, [this] {
        ++curStack;
        refresh();
    });
    connect(prevButton, &QPushButton::clicked, this, [this] {
        --curStack;
        refresh();
    });
    // Values equal to curStack are ignored, and so are changes made while a refresh is pending.
    // refresh clears refreshPending, which lets the next edit start the timer again.
    connect(stackBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        if (static_cast<unsigned>(v) != curStack && !refreshPending) {
            refreshPending = true;
            coalescingTimer.start();
        }
    });
    connect(refreshButton, &QPushButton::clicked, this, &StackedTsViewer::refresh);
    connect(slider, &QAbstractSlider::sliderPressed, this, &StackedTsViewer::showTooltip);
    // Dragging only moves curStack and mirrors it into the box. The box's signals are blocked so
    // this does not start the timer. Data is read on release or when the wheel stops.
    connect(slider, &QAbstractSlider::valueChanged, this, [this](int v) {
        curStack = static_cast<unsigned>(v);
        {
            const QSignalBlocker block(stackBox);
            stackBox->setValue(v);
        }
        showTooltip();
    });
    connect(slider, &QAbstractSlider::sliderReleased, this, [this] {
        curStack = static_cast<unsigned>(slider->value());
        refresh();
    });
    connect(slider, &TimerSingleSlider::mouseWheelStoppedScrolling, this, &StackedTsViewer::refresh);
}

// Shows the slider's stack number with the frequency from that stack's header, e.g. "Stack 4
// Frequency 8Hz".
void StackedTsViewer::showTooltip() {
    slider->updateHandleTooltip(tr("Stack %1 Frequency %2Hz")
                                    .arg(slider->value())
                                    .arg(QString::number(getFreqAtIndex(static_cast<unsigned>(slider->value())), 'g', 6)));
}

// Looks in the folder "<recording FilePath><separator><channel>", such as channel 3 under the
// recording's path, for exactly one regular *.stacked file. Zero matches or several matches both
// throw VT_INVALID_DATA, which aborts the load.
QString StackedTsViewer::getStackedTsFilepath(const QPersistentModelIndex& recording, int channel) const {
    const QString folder = recording.sibling(recording.row(), RC::FilePath).data().toString() + QDir::separator() +
                           QString::number(channel);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.stacked")},
                                                    QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                    QDir::Unsorted);
    if (entries.size() != 1)
        throw VtException("Unexpected number of files found when loading channel " +
                              dir.absolutePath().toStdString(),
                          "StackedTsViewer::getStackedTsFilepath", VT_INVALID_DATA);
    return entries.first().absoluteFilePath();
}

// Channel rows are children of column 0 of the recording row. The row picks the channel and the
// column picks the field.
QModelIndex StackedTsViewer::channelAt(int row, int column) const {
    const QModelIndex rec = recIndex.sibling(recIndex.row(), 0);
    return rec.model()->index(row, column, rec);
}

// Total gain is the gain column × preamp × attenuator. For example, gain 4, preamp 10 and
// attenuator 0.5 give "x20" with "Attenuator ON Preamp ON". The attenuator reads ON below 1 and
// the preamp reads ON above 1.
QString StackedTsViewer::getElecChanMetadata(int row) const {
    const double dipole = channelAt(row, CC::ChanDipoleLength).data().toDouble();
    const double attenuator = channelAt(row, CC::ChanAttenuator).data().toDouble();
    const double preamp = channelAt(row, CC::ChanPreAmp).data().toDouble();
    const double gain = channelAt(row, CC::ChanGainCol).data().toInt() * preamp * attenuator;
    return QStringLiteral("Total Dipole:") + QString::number(dipole, 'g', 6) + QStringLiteral(" m") +
           QStringLiteral(" Gain:") + QStringLiteral(" x") + QString::number(gain, 'g', 4) +
           QStringLiteral("(Attenuator ") + (attenuator < 1 ? QStringLiteral("ON") : QStringLiteral("OFF")) +
           QStringLiteral(" Preamp ") + (preamp > 1 ? QStringLiteral("ON") : QStringLiteral("OFF")) +
           QStringLiteral(")") + QStringLiteral(" DC Offset: ") +
           QString::number(channelAt(row, CC::ChanDC).data().toDouble(), 'g', 2) + QStringLiteral("V") +
           QStringLiteral(" LPF: ") + QString::number(channelAt(row, CC::ChanLowPassFilter).data().toInt()) +
           QStringLiteral("Hz");
}

// Unlike the electric text, the gain is shown as a plain integer, with no preamp or attenuator
// factor.
QString StackedTsViewer::getMagChanMetadata(int row) const {
    return channelAt(row, CC::ChanSensorTypeName).data().toString() + QStringLiteral(" Gain:") +
           QStringLiteral(" x") + QString::number(channelAt(row, CC::ChanGainCol).data().toInt()) +
           QStringLiteral(" DC Offset: ") + QString::number(channelAt(row, CC::ChanDC).data().toDouble(), 'g', 2) +
           QStringLiteral("V") + QStringLiteral(" LPF: ") +
           QString::number(channelAt(row, CC::ChanLowPassFilter).data().toInt()) + QStringLiteral("Hz");
}

// If loading fails, the object deletes itself and then rethrows. The caller must not use its
// pointer after catching the exception.
void StackedTsViewer::loadRecording(const QPersistentModelIndex& recording) {
    try {
        doLoadRecording(recording);
    } catch (...) {
        delete this; // never shown; its readers go with it
        throw;
    }
}

void StackedTsViewer::loadRecordings(QList<QPersistentModelIndex> channels) {
    try {
        doLoadRecordings(channels);
    } catch (...) {
        delete this;
        throw;
    }
}

void StackedTsViewer::setStackRange() {
    curStack = 1;
    const QSignalBlocker blockBox(stackBox);
    const QSignalBlocker blockSlider(slider);
    stackBox->setRange(1, static_cast<int>(std::max(1u, numStacks)));
    slider->setRange(1, static_cast<int>(std::max(1u, numStacks)));
    slider->setValue(1);
    countLabel->setText(tr(" of ") + QString::number(numStacks));
}

void StackedTsViewer::doLoadRecording(const QPersistentModelIndex& recording) {
    if (!recording.isValid()) {
        close();
        return;
    }
    recIndex = recording.sibling(recording.row(), 0);
    const ChannelMap map = recIndex.sibling(recIndex.row(), RC::ChannelMapCol).data().value<ChannelMap>();
    const int type = recIndex.sibling(recIndex.row(), RC::RecordingTypeCol).data().toInt();
    QMap<QString, QString> electric, magnetic;
    // Rows are walked by the channel map's tag count, and row i is also the folder number passed
    // to getStackedTsFilepath.
    const int tags = static_cast<int>(map.getChannelTagList().size());
    for (int i = 0; i < tags; ++i) {
        // Disabled channels get neither a reader nor a plot entry.
        if (!channelAt(i, CC::ChanOn).data().toBool())
            continue;
        const int sensor = channelAt(i, CC::ChanSensorTypeIdx).data().toInt();
        const QString tag = channelAt(i, CC::ChanTag).data().toString();
        const bool inverted = channelAt(i, CC::ChanPolarityInverted).data().toBool();
        auto* reader = new StackedTsReader(getStackedTsFilepath(recIndex, i).toStdString(), inverted,
                                           unitsFor(type, sensor, false));
        // If a tag appears twice, the later reader replaces the earlier one, which is deleted
        // here.
        delete readers.value(tag, nullptr);
        readers.insert(tag, reader);
        if (channelAt(i, CC::ChanTypeCol).data().toInt() != 0)
            magnetic.insert(tag, getMagChanMetadata(i));
        else
            electric.insert(tag, getElecChanMetadata(i));
    }
    // Without readers there is nothing to show; loadRecording catches this, deletes the window and
    // rethrows.
    if (readers.isEmpty())
        throw VtException("No channels found.", "StackedTsViewer::loadRecording", VT_INVALID_DATA);
    // The stack count comes from the last reader in the map's key order.
    numStacks = readers.last()->getNumberOfStacks();
    // The range is set before the zero check, so a count of 0 still leaves the controls at 1..1.
    setStackRange();
    if (numStacks == 0)
        throw VtException(kNoStacks, "StackedTsViewer::loadRecording", VT_INVALID_DATA);
    // The plot groups depend on the recording type. JEX shows the magnetic-map channels as a
    // current group in amperes. TDEM shows only an H group. Any other type shows an E group and an
    // H group.
    if (type == REC_TYPE_JEX) {
        plot->addMultiPlot(tr("Transmitter Current Channel"), magnetic, 1, QStringLiteral("A"));
    } else if (type == REC_TYPE_TDEM) {
        plot->addMultiPlot(tr("H Channels"), magnetic, 1, QStringLiteral("V"));
    } else {
        plot->addMultiPlot(tr("E Channels"), electric, 2, QStringLiteral("V"));
        plot->addMultiPlot(tr("H Channels"), magnetic, 3, QStringLiteral("V"));
    }
    // The window is shown only after every check has passed; this first refresh reads stack 1.
    showMaximized();
    refresh();
}

void StackedTsViewer::doLoadRecordings(const QList<QPersistentModelIndex>& channels) {
    setWindowTitle(tr("Multi Instrument Time Series Viewer"));
    multiRecording = true;
    QMap<QString, QString> electric, magnetic, current;
    for (const QPersistentModelIndex& chan : channels) {
        // Each channel index needs a parent recording. If one lacks it, the window is closed
        // before it is ever shown.
        const QModelIndex parent = chan.parent();
        if (!parent.isValid()) {
            close();
            return;
        }
        recIndex = parent.sibling(parent.row(), 0);
        const int type = recIndex.sibling(recIndex.row(), RC::RecordingTypeCol).data().toInt();
        // The key is "<InstrumentID>-<tag>", so the same tag on two instruments gives two separate
        // entries.
        const QString key = recIndex.sibling(recIndex.row(), RC::InstrumentID).data().toString() +
                            QStringLiteral("-") + chan.sibling(chan.row(), CC::ChanTag).data().toString();
        // The file index chooses both the stack folder and the row used for the metadata text.
        const int number = chan.sibling(chan.row(), CC::ChanFileIndex).data().toInt();
        if (!chan.sibling(chan.row(), CC::ChanOn).data().toBool())
            continue;
        const int sensor = chan.sibling(chan.row(), CC::ChanSensorTypeIdx).data().toInt();
        const bool inverted = chan.sibling(chan.row(), CC::ChanPolarityInverted).data().toBool();
        auto* reader = new StackedTsReader(getStackedTsFilepath(recIndex, number).toStdString(), inverted,
                                           unitsFor(type, sensor, true));
        // A later channel under the same key replaces the earlier one; its reader goes.
        delete readers.value(key, nullptr);
        readers.insert(key, reader);
        // The key is removed from all three groups, so a replacing channel of a different type is
        // not plotted twice.
        electric.remove(key);
        magnetic.remove(key);
        current.remove(key);
        // Type 0 is electric and 1 is magnetic. Any other type counts as transmitter current but
        // uses the magnetic description.
        const int chanType = chan.sibling(chan.row(), CC::ChanTypeCol).data().toInt();
        if (chanType == 0)
            electric.insert(key, getElecChanMetadata(number));
        else if (chanType == 1)
            magnetic.insert(key, getMagChanMetadata(number));
        else
            current.insert(key, getMagChanMetadata(number));
    }
    // The E group is added before the empty check; when all three maps are empty the load throws
    // anyway.
    if (!electric.isEmpty())
        plot->addMultiPlot(tr("E Channels"), electric, 0, QStringLiteral("V"));
    if (electric.isEmpty() && magnetic.isEmpty() && current.isEmpty())
        throw VtException("No channels found.", "StackedTsViewer::loadRecordings", VT_INVALID_DATA);
    if (!magnetic.isEmpty())
        plot->addMultiPlot(tr("H Channels"), magnetic, 0, QStringLiteral("V"));
    if (!current.isEmpty())
        plot->addMultiPlot(tr("Transmitter Current Channel"), current, 0, QStringLiteral("A"));
    checkRecordingsStackDetails();
    showMaximized();
    refresh();
}

// The alignment time is the latest first-stack start time among readers that have stacks. For
// example, reader A's stacks start at 100, 110, 120… (10 stacks) and B's at 110, 120… (8 stacks).
// The alignment is 110, A gets offset 1 and B gets 0. Remaining stacks are 9 and 8, so numStacks
// is 8 and limitingChannel is B.
void StackedTsViewer::checkRecordingsStackDetails() {
    uint32_t alignment = 0;
    for (StackedTsReader* r : readers)
        if (r->getNumberOfStacks() > 0)
            alignment = std::max(alignment, r->getHeaderAt(0).startTime);
    offsets.clear();
    numStacks = 0;
    limitingChannel.clear();
    bool first = true;
    for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
        const unsigned count = it.value()->getNumberOfStacks();
        // If no header matches the alignment time, offset stays 0 and the key gets no entry in
        // offsets, so refresh reads that reader from its first stack.
        int offset = 0;
        for (unsigned i = 0; i < count; ++i)
            if (it.value()->getHeaderAt(i).startTime == alignment) {
                offset = static_cast<int>(i);
                offsets.insert(it.key(), offset);
                break;
            }
        const unsigned remaining = count - static_cast<unsigned>(offset);
        // The first reader always sets the count. After that, only a strictly smaller remainder
        // wins, so ties keep the earlier key. A reader with no stacks makes the count 0, and the
        // load throws.
        if (first || remaining < numStacks) {
            numStacks = remaining;
            limitingChannel = it.key();
            first = false;
        }
    }
    if (numStacks == 0)
        throw VtException(kNoStacks, "StackedTsViewer::checkRecordingsStackDetails", VT_INVALID_DATA);
    setStackRange();
}

// Signals are blocked so that mirroring curStack into the box and slider neither starts the timer
// nor moves curStack again.
void StackedTsViewer::updateUIElements() {
    const QSignalBlocker blockBox(stackBox);
    const QSignalBlocker blockSlider(slider);
    nextButton->setEnabled(curStack < numStacks);
    prevButton->setEnabled(curStack > 1);
    stackBox->setValue(static_cast<int>(curStack));
    slider->setValue(static_cast<int>(curStack));
}

void StackedTsViewer::refresh() {
    timeAxis.clear();
    updateUIElements();
    QMap<QString, std::vector<double>> data;
    bool first = true;
    for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
        // Converts to a 0-based index plus the key's offset. For example, stack 3 with offset 1
        // reads index 3. A single recording ignores offsets, and negative results are clamped to
        // 0.
        const int index = static_cast<int>(curStack) - 1 + (multiRecording ? offsets.value(it.key(), 0) : 0);
        Stack stack;
        try {
            stack = it.value()->readStackAt(static_cast<unsigned>(std::max(0, index)));
        } catch (const VtException& e) {
            qWarning() << "Stack" << curStack << "of" << it.key() << "not read:" << e.what();
            data.insert(it.key(), {});
            continue;
        }
        // The rate, frequency, start time and time axis all come from the first reader, in key
        // order, whose read succeeded.
        if (first) {
            first = false;
            rateLabel->setText(QString::number(stack.sampleRate, 'g', 6));
            freqBox->setText(QString::number(stack.frequency, 'g', 6));
            startTimeBox->setDateTime(QDateTime::fromSecsSinceEpoch(stack.startTime, Qt::UTC));
            // The time axis is in seconds from the stack start. For example, start 1000 at rate 4
            // gives 1000, 1000.25, 1000.5… A sample rate of 0 or less leaves the axis empty.
            if (stack.sampleRate > 0) {
                timeAxis.resize(static_cast<int>(stack.samples.size()));
                for (int i = 0; i < timeAxis.size(); ++i)
                    timeAxis[i] = static_cast<double>(stack.startTime) + i / static_cast<double>(stack.sampleRate);
            }
        }
        data.insert(it.key(), std::move(stack.samples));
    }
    // Kept for shownSamples, after the moves into data have filled it.
    lastSamples = data;
    plot->populateData(data, timeAxis);
    // Cleared last, so spin box edits made during this read start no second timer.
    refreshPending = false;
}

// Stack numbers are 1-based. Stack 0 and an empty reader map both give 0. With several recordings,
// the header comes from the limiting channel's reader, or the first reader if that key is missing.
// The stack number is used without that reader's offset.
double StackedTsViewer::getFreqAtIndex(unsigned int stack) const {
    if (readers.isEmpty()) {
        qWarning() << "No readers to get data in StackedTsViewer::getFreqAtIndex";
        return 0.0;
    }
    const StackedTsReader* r = multiRecording ? readers.value(limitingChannel, readers.first()) : readers.first();
    if (stack == 0)
        return 0.0;
    return r->getHeaderAt(stack - 1).frequency;
}
