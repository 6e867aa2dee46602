/*
 * Lets the user pick channels from several MT recordings and process them together as one site.
 * Rows flow from the RecordingModel through an MT-only RecordingProxyModel and a
 * ProcSetupProxyModel into a ChannelProxyModel; the timeline is filled once from the setup proxy,
 * and selecting a timeline item lists that recording's channels. Checking or unchecking a channel
 * keeps three parallel lists in step: m_selectedChannels, m_selectedRecordingIds, and the rows of
 * m_selectedChans. The first checked recording's decimation and receiver type, together with the
 * overlap of the checked recordings' times, become the setup proxy's filter, and only timeline
 * items that pass it stay enabled. Page 0 needs at least two channels; page 1 takes the timeframe
 * and the site name, and Process calls collectParams and then accept.
 */
#include "setup/MultiSitePNT.h"

#include "ui_MultiSitePNT.h"

#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "core/VtConstants.h"
#include "filters/RecordingFilterLayer.h"
#include "recmeta/RecDataIO.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItemProperties.h"
#include "setup/ChannelProxyModel.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

using RowValue::enumOf;
using RowValue::schemeOf;

// The proxies must exist before populateTimeline, which reads m_setupProxy. The timeline's signals
// are connected only after it is filled, so filling it reaches none of the slots here.
MultiSitePNT::MultiSitePNT(RecordingModel* recordings, CalibrationModel* calibrations, QWidget* parent)
    : QDialog(parent), ui(new Ui::MultiSitePNT), m_calibrations(calibrations) {
    ui->setupUi(this);
    // The timeline needs arguments the form cannot give; it takes the place above the channel lists.
    m_timeline = new Timeline(ui->splitter_2, QString(), calibrations);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    ui->splitter_2->insertWidget(0, m_timeline);
    // A stretch factor of 1 gives the timeline the splitter's spare space.
    ui->splitter_2->setStretchFactor(0, 1);

    ui->procSiteName->setValidatorToolTip(VALID_NAME_MESSAGE);
    ui->procSiteName->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));

    ui->selectedChansView->setModel(&m_selectedChans);
    ui->selectedChansView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selecting a row in the selected-channels list selects that row's recording on the timeline,
    // using m_selectedRecordingIds as the lookup.
    connect(ui->selectedChansView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { showSelectedRecording(selected); });

    // MT recordings only; this proxy must not hide rows of the project's own views.
    m_recordingProxy = new RecordingProxyModel(this);
    m_recordingProxy->updateVisibility = false;
    m_mtLayer = new RecordingFilterLayer(QStringLiteral("MT recordings"));
    m_mtLayer->useType = RecordingTypeFilter;
    m_mtLayer->criteria.append(FilterCriterion(1, FilterDataType(0), RC::RecordingTypeCol, EvaluatorTypes(2),
                                               QVariant::fromValue(REC_TYPE_MT)));
    m_recordingProxy->setSourceModel(recordings);
    m_recordingProxy->setFilter(m_mtLayer);

    // The setup proxy sees only the rows the MT filter lets through.
    m_setupProxy = new ProcSetupProxyModel(PROCESS_PARALLEL, this);
    m_setupProxy->setSourceModel(m_recordingProxy);

    m_channelProxy = new ChannelProxyModel(m_setupProxy, this);
    m_channelProxy->maximum = 7;
    ui->recChansView->setModel(m_channelProxy);
    ui->recChansView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    populateTimeline();

    connect(m_channelProxy, &ChannelProxyModel::checkedChanged, this, &MultiSitePNT::checkedStateChanged);
    connect(m_timeline, &Timeline::selectionCleared, this, &MultiSitePNT::clearChannelList);
    connect(m_timeline, &Timeline::itemSelected, this, &MultiSitePNT::showRecording);
    connect(ui->buttonNext, &QPushButton::clicked, this, &MultiSitePNT::buttonNextClicked);
    connect(ui->buttonPrevious, &QPushButton::clicked, this, &MultiSitePNT::buttonPreviousClicked);
    connect(ui->procSiteName, &QLineEdit::textChanged, this, &MultiSitePNT::processNameChanged);
}

MultiSitePNT::~MultiSitePNT() {
    // The timeline reports its selection cleared while it is torn down: no one may listen by then.
    disconnect(m_timeline, nullptr, this, nullptr);
    // Deleted explicitly, before the proxies and the form it sits in.
    delete m_timeline;
    // Views and proxies go before the layer the recording proxy reads.
    delete m_channelProxy;
    delete m_setupProxy;
    delete m_recordingProxy;
    delete m_mtLayer;
    delete ui;
}

// Adds one timeline item per setup-proxy row present at construction. Later filter changes enable
// or disable items rather than adding or removing them.
void MultiSitePNT::populateTimeline() {
    const QAbstractItemModel* m = m_setupProxy;
    for (int row = 0; row < m->rowCount(); ++row) {
        const auto cell = [m, row](int column, int role = Qt::DisplayRole) { return m->index(row, column).data(role); };
        TimelineItemProperties p;
        // Stored as an index of the recording proxy, the setup proxy's source; showRecording maps
        // it back with mapFromSource.
        p.sourceIndex = QPersistentModelIndex(m_setupProxy->mapToSource(m->index(row, 0)));
        p.uuid = cell(RC::UniqueID).toString();
        p.instrumentId = cell(RC::InstrumentID).toString();
        p.primaryText = cell(RC::StationName).toString();
        p.toolTip = cell(RC::SummaryHtml).toString();
        // A status that cannot be read falls back to ItemStatus(0).
        p.brush = VeltropUtil::getBrushFromStatus(enumOf<ItemStatus>(cell(RC::SiteStatus), ItemStatus(0)));
        p.startTime = cell(RC::StartDateTime).toDateTime();
        p.stopTime = cell(RC::StopDateTime).toDateTime();
        p.timeZone = cell(RC::Timezone, Qt::UserRole).value<QTimeZone>();
        p.receiverType = enumOf<ReceiverTypes>(cell(RC::RxType), RECEIVER_UNKNOWN);
        p.recordingType = enumOf<RecordingType>(cell(RC::RecordingTypeCol), REC_TYPE_UNKNOWN);
        p.visible = cell(RC::Visible).toBool();
        p.warningFlags = cell(RC::RecordingWarnings, Qt::UserRole).toInt();
        p.ongoing = cell(RC::InProgress).toBool();
        m_timeline->appendNewItem(p);
    }
    // The timeline is rebuilt once, after all items are appended.
    m_timeline->reconstructTimeline();
}

void MultiSitePNT::showRecording(const QPersistentModelIndex& sourceIdx) {
    const QModelIndex rec = m_setupProxy->mapFromSource(sourceIdx);
    const QString id = rec.sibling(rec.row(), RC::UniqueID).data().toString();
    // The channel proxy is filtered to this recording's id. Its first index becomes the view's
    // root, so the view lists only that recording's channels.
    m_channelProxy->setFilter(id);
    ui->recChansView->setRootIndex(m_channelProxy->index(0, 0));
    // The title reads "instrument - station - column 0 text", joined with " - ".
    ui->recChans->setTitle(QStringList{rec.sibling(rec.row(), RC::InstrumentID).data().toString(),
                                       rec.sibling(rec.row(), RC::StationName).data().toString(),
                                       sourceIdx.data().toString()}
                               .join(QStringLiteral(" - ")));
}

void MultiSitePNT::clearChannelList() {
    m_channelProxy->setFilter(QString());
    ui->recChans->setTitle(QString());
}

void MultiSitePNT::showSelectedRecording(const QItemSelection& selected) {
    // Only the first selected index counts. Rows with no matching entry in m_selectedRecordingIds
    // are ignored.
    if (selected.isEmpty() || selected.indexes().isEmpty())
        return;
    const int row = selected.indexes().first().row();
    if (row < 0 || row >= m_selectedRecordingIds.size())
        return;
    // This replaces the timeline selection. Through the itemSelected connection, that recording's
    // channels are then listed.
    m_timeline->setItemSelected(m_selectedRecordingIds.at(row), true, ReplaceSelection);
}

// A channel's parent is its recording row. Column 0 is returned, and its display text serves as
// the recording id elsewhere in this class.
QModelIndex MultiSitePNT::recordingOf(const QModelIndex& channel) const {
    const QModelIndex rec = channel.parent();
    return rec.sibling(rec.row(), 0);
}

QString MultiSitePNT::getSelectedChanInfo(const QPersistentModelIndex& channel) const {
    const QModelIndex rec = recordingOf(channel);
    // Builds a label such as "instrument - station - channel tag".
    return rec.sibling(rec.row(), RC::InstrumentID).data().toString() + QStringLiteral(" - ") +
           rec.sibling(rec.row(), RC::StationName).data().toString() + QStringLiteral(" - ") +
           channel.sibling(channel.row(), CC::ChanTag).data().toString();
}

void MultiSitePNT::checkedStateChanged(QPersistentModelIndex idx, Qt::CheckState checked) {
    const bool checking = checked == Qt::Checked;
    if (checking) {
        // A channel that is already listed is ignored, so the three parallel lists never get a
        // duplicate and stay aligned by row.
        if (!m_selectedChannels.contains(idx)) {
            m_selectedChannels.append(idx);
            m_selectedRecordingIds.append(recordingOf(idx).data().toString());
            const int row = m_selectedChans.rowCount();
            m_selectedChans.insertRows(row, 1);
            m_selectedChans.setData(m_selectedChans.index(row), getSelectedChanInfo(idx));
        }
    } else {
        // By the channel itself: two recordings of one instrument and station share labels.
        const int row = m_selectedChannels.indexOf(idx);
        // Unchecking a channel that is not listed changes nothing.
        if (row >= 0) {
            m_selectedChannels.removeAt(row);
            m_selectedRecordingIds.removeAt(row);
            m_selectedChans.removeRows(row, 1);
        }
    }

    const int n = m_selectedChannels.size();
    if (n != 0) {
        // The decimation and receiver settings of the filter are taken only when the first channel
        // is checked. Later checks keep them, and dropping back to one channel does not refresh
        // them.
        if (checking && n == 1) {
            const QModelIndex rec = recordingOf(idx);
            m_filter.decimated = rec.sibling(rec.row(), RC::IsDecimated).data().toBool();
            m_filter.decimationScheme = schemeOf(rec.sibling(rec.row(), RC::DecimationScheme).data());
            m_filter.receiverType = enumOf<ReceiverTypes>(rec.sibling(rec.row(), RC::RxType).data(), RECEIVER_UNKNOWN);
        }
        // The window runs from the latest start to the earliest stop. Recordings of 08:00–12:00
        // and 09:00–11:30 give 09:00–11:30; a second channel from the same recording changes
        // nothing.
        QDateTime start, stop;
        for (const QPersistentModelIndex& c : m_channelProxy->checkedInOrder()) {
            const QModelIndex rec = recordingOf(c);
            const QDateTime s = rec.sibling(rec.row(), RC::StartDateTime).data(Qt::UserRole).toDateTime();
            const QDateTime e = rec.sibling(rec.row(), RC::StopDateTime).data(Qt::UserRole).toDateTime();
            if (!start.isValid() || s > start)
                start = s;
            if (!stop.isValid() || e < stop)
                stop = e;
        }
        m_filter.start = start;
        m_filter.stop = stop;
        m_setupProxy->setFilter(m_filter);
        QSet<QString> listed;
        // Only timeline items whose recording still passes the new filter stay enabled.
        for (int r = 0; r < m_setupProxy->rowCount(); ++r)
            listed.insert(m_setupProxy->index(r, RC::UniqueID).data().toString());
        m_timeline->enableItems(listed);
    } else {
        // With nothing checked, the filter goes back to default and every timeline item is enabled
        // again.
        m_filter = ProcSetupFilter();
        m_filter.decimationScheme = decimationScheme(0u);
        m_setupProxy->setFilter(m_filter);
        m_timeline->setAllItemsEnabled(true);
    }
    // Next needs at least two checked channels.
    ui->buttonNext->setEnabled(n >= 2);
}

void MultiSitePNT::buttonNextClicked() {
    if (ui->stackedWidget->currentIndex() == 0) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->buttonNext->setText(tr("Process"));
        ui->buttonPrevious->setIcon(QIcon(QStringLiteral(":/icons/fugue/arrow-180.png")));
        ui->buttonPrevious->setText(tr("Previous"));
        QList<QPersistentModelIndex> recordings;
        // Channels are visited in check order, so one recording appears once for each of its
        // checked channels.
        for (const QPersistentModelIndex& c : m_channelProxy->checkedInOrder())
            recordings.append(QPersistentModelIndex(recordingOf(c)));
        ui->timeFrameSelector->refreshTimeframe(recordings);
        // Nothing to process in a span of a minute or less.
        ui->buttonNext->setEnabled(ui->timeFrameSelector->isSpanValid() && !ui->procSiteName->text().isEmpty());
        return;
    }
    // Process checks the span again, since it can change on page 1.
    if (!ui->timeFrameSelector->isSpanValid())
        return;
    collectParams();
    accept();
}

void MultiSitePNT::buttonPreviousClicked() {
    // On page 0 this button is Cancel and closes the dialog.
    if (ui->stackedWidget->currentIndex() == 0) {
        close();
        return;
    }
    ui->stackedWidget->setCurrentIndex(0);
    ui->buttonPrevious->setText(tr("Cancel"));
    ui->buttonPrevious->setIcon(QIcon(QStringLiteral(":/icons/fugue/cross.png")));
    ui->buttonNext->setText(tr("Next"));
}

void MultiSitePNT::processNameChanged(QString newProcName) {
    // A name is always required; on page 1 the span must also be valid.
    ui->buttonNext->setEnabled(!newProcName.isEmpty() &&
                               (ui->stackedWidget->currentIndex() == 0 || ui->timeFrameSelector->isSpanValid()));
}

void MultiSitePNT::collectParams() {
    const TimeframeSelector* frame = ui->timeFrameSelector;
    const bool calibrate = ui->applyCal->isChecked();
    params.programVersion = QCoreApplication::applicationVersion();
    params.siteName = ui->procSiteName->text();
    params.calibrationUsed = calibrate;
    params.processType = calibrate ? PROCESS_PARALLEL : PROCESS_PARALLEL_WHITE_NOISE;
    params.referenceType = ReferenceType(1);
    params.hasRemote = false;
    // Seconds since the epoch, stored as quint32.
    params.startTime = quint32(frame->chosenStart.toSecsSinceEpoch());
    params.stopTime = quint32(frame->chosenStop.toSecsSinceEpoch());
    params.timeZone = frame->timeZone;
    params.localTime = frame->getTimeZoneType();
    // The zone's own offset at the start: the chosen times carry UTC unless typed in local mode.
    params.utcOffset = frame->timeZoneOffset();

    const QList<QPersistentModelIndex>& checked = m_channelProxy->checkedInOrder();
    // The decimation settings come from the first checked channel's recording. With nothing
    // checked, they keep their previous values.
    if (!checked.isEmpty()) {
        const QModelIndex first = recordingOf(checked.first());
        params.decimationScheme = schemeOf(first.sibling(first.row(), RC::DecimationScheme).data());
        params.decimated = first.sibling(first.row(), RC::IsDecimated).data().toBool();
    }
    // Only the channels are cleared here. params.recordings keeps any entries from an earlier
    // call, and such an id is not read again.
    params.channels.clear();
    // The index n becomes the ProcessingComponents key, so the component order follows the check
    // order.
    for (int n = 0; n < checked.size(); ++n) {
        const QModelIndex channel = checked.at(n);
        const QModelIndex rec = recordingOf(channel);
        const QString id = rec.data().toString();
        // Each recording's metadata file is read once, however many of its channels are checked.
        if (!params.recordings.contains(id)) {
            const QString path = rec.sibling(rec.row(), RC::FilePath).data().toString() + QDir::separator() +
                                 QLatin1String(RecDataIO::OwnFileName);
            const QString absolute = QFileInfo(path).absoluteFilePath();
            QFile file(path);
            // If the file cannot be opened, or its JSON is damaged or not an object, a VtException
            // is thrown; params is left partly filled.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, absolute),
                                  VT_LOCATION("setup/MultiSitePNT"), VT_READING_FAILED);
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            // A damaged copy would leave the site without this recording's metadata.
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, absolute),
                                  VT_LOCATION("setup/MultiSitePNT"), VT_INVALID_DATA_FILE);
            params.recordings.insert(id, doc.object());
        }
        const ReceiverTypes receiver = enumOf<ReceiverTypes>(rec.sibling(rec.row(), RC::RxType).data(), RECEIVER_UNKNOWN);
        QString sensorCal, rxCal;
        if (m_calibrations) {
            // The sensor calibration path is looked up only when calibration is applied. The
            // receiver calibration path is looked up whenever there is a model; without a model,
            // both paths stay empty.
            if (calibrate)
                sensorCal = m_calibrations->getDefaultSensorCalPath(
                    receiver, channel.sibling(channel.row(), CC::ChanSensorSerial).data().toInt());
            rxCal = m_calibrations->getDefaultRxCalPath(receiver,
                                                        rec.sibling(rec.row(), RC::InstrumentID).data().toInt());
        }
        params.channels.insert(ProcessingComponents(n),
                               ProcSetupProxyModel::buildParamsFromChannel(channel, rxCal, sensorCal));
    }
}
