/*
 * Lets the user check channels across the recordings on a timeline, then opens one viewer for all
 * of them. A RecordingProxyModel over the project's recordings is filtered by one
 * RecordingFilterLayer and decides which timeline bars stay enabled. A ChannelProxyModel over that
 * proxy lists the channels of the recording picked on the timeline and reports check changes. Each
 * change rebuilds the layer from the first checked channel's kind and from the time span that all
 * checked recordings share. The selected list keeps channels, recording ids and labels in three
 * parallel lists of the same order.
 */
#include "viewers/MultiChannelSelector.h"

#include "ui_MultiChannelSelector.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "filters/RecordingFilterLayer.h"
#include "receiverconfig/SensorRangeCalculator.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItemProperties.h"
#include "setup/ChannelProxyModel.h"
#include "setup/RowValue.h"
#include "viewers/StackedTsViewer.h"
#include "viewers/VtChannelDataViewer.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QMessageBox>
#include <QSet>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

using RowValue::enumOf;

namespace {
// A channel index is a child of its recording row; column 0 of that row is returned, whatever
// column the channel index had.
QModelIndex recordingOf(const QModelIndex& channel) {
    const QModelIndex rec = channel.parent();
    return rec.sibling(rec.row(), 0);
}

// Reads a recording column on behalf of a channel; UserRole by default, the raw value that the
// filter layer compares.
QVariant recordingValue(const QModelIndex& channel, int column, int role = Qt::UserRole) {
    const QModelIndex rec = recordingOf(channel);
    return rec.sibling(rec.row(), column).data(role);
}

// CSAMT and JEX recordings go to the same viewer and may be mixed in one selection.
bool isControlledSource(RecordingType type) {
    return type == REC_TYPE_CSAMT || type == REC_TYPE_JEX;
}
} // namespace

MultiChannelSelector::MultiChannelSelector(RecordingProxyModel* model, QWidget* parent)
    : QDialog(parent), ui(new Ui::MultiChannelSelector) {
    ui->setupUi(this);
    // The timeline needs arguments the form cannot give; it takes the place above the channel lists.
    m_timeline = new Timeline(ui->splitter_2, QString(), nullptr);
    m_timeline->setObjectName(QStringLiteral("timeline"));
    ui->splitter_2->insertWidget(0, m_timeline);
    ui->splitter_2->setStretchFactor(0, 1);

    ui->selectedChansView->setModel(&m_selectedLabels);
    connect(ui->selectedChansView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { showSelectedRecording(selected); });

    // With no criteria yet, every recording passes until a channel is checked.
    m_layer = new RecordingFilterLayer(QString());
    m_layer->useType = NoUseType;
    m_layer->placeholder = true;

    // This proxy only enables and disables bars: it must not hide rows of the project's views.
    m_recordingProxy = new RecordingProxyModel(this);
    m_recordingProxy->updateVisibility = false;
    m_recordingProxy->setSourceModel(model);

    m_channelProxy = new ChannelProxyModel(m_recordingProxy, this);
    m_channelProxy->maximum = MAX_CHANNELS;
    ui->recChansView->setModel(m_channelProxy);

    populateTimeline();

    connect(m_channelProxy, &ChannelProxyModel::checkedChanged, this, &MultiChannelSelector::checkedStateChanged);
    connect(m_timeline, &Timeline::selectionCleared, this, &MultiChannelSelector::clearChannelList);
    connect(m_timeline, &Timeline::itemSelected, this, &MultiChannelSelector::showRecording);
    connect(ui->btnView, &QPushButton::clicked, this, &MultiChannelSelector::viewChannelData);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

MultiChannelSelector::~MultiChannelSelector() {
    // The timeline reports its selection cleared while it is torn down: no one may listen by then.
    disconnect(m_timeline, nullptr, this, nullptr);
    // Deleted in order of dependence: the timeline first, then the channel proxy that wraps the
    // recording proxy, then the layer that proxy filters by.
    delete m_timeline;
    delete m_channelProxy;
    delete m_recordingProxy; // reads the layer until it goes
    delete m_layer;
    delete ui;
}

QList<QPersistentModelIndex> MultiChannelSelector::checkedChannels() const {
    QList<QPersistentModelIndex> out;
    // Kept in check order; persistent indexes that went invalid because rows were removed are
    // dropped.
    for (const QPersistentModelIndex& c : m_channelProxy->checkedInOrder())
        if (c.isValid())
            out << c;
    return out;
}

void MultiChannelSelector::populateTimeline() {
    const QAbstractItemModel* m = m_recordingProxy;
    for (int row = 0; row < m->rowCount(); ++row) {
        const auto cell = [m, row](int column, int role = Qt::DisplayRole) { return m->index(row, column).data(role); };
        TimelineItemProperties p;
        // The source index is kept, not the proxy's, so timeline items stay tied to project rows
        // while the proxy's filter changes.
        p.sourceIndex = QPersistentModelIndex(m_recordingProxy->mapToSource(m->index(row, 0)));
        p.uuid = cell(RC::UniqueID).toString();
        p.primaryText = cell(RC::StationName).toString();
        p.instrumentId = cell(RC::InstrumentID).toString();
        p.toolTip = cell(RC::SummaryHtml).toString();
        p.brush = VeltropUtil::getBrushFromStatus(enumOf<ItemStatus>(cell(RC::SiteStatus, Qt::UserRole), ItemStatus(0)));
        p.startTime = cell(RC::StartDateTime).toDateTime();
        p.stopTime = cell(RC::StopDateTime).toDateTime();
        p.timeZone = cell(RC::Timezone, Qt::UserRole).value<QTimeZone>();
        p.receiverType = enumOf<ReceiverTypes>(cell(RC::RxType, Qt::UserRole), RECEIVER_UNKNOWN);
        p.recordingType = enumOf<RecordingType>(cell(RC::RecordingTypeCol, Qt::UserRole), REC_TYPE_UNKNOWN);
        p.visible = cell(RC::Visible).toBool();
        p.warningFlags = cell(RC::RecordingWarnings, Qt::UserRole).toInt();
        p.ongoing = cell(RC::InProgress).toBool();
        m_timeline->appendNewItem(p);
    }
    // The timeline is built once, after all items are appended.
    m_timeline->reconstructTimeline();
}

QString MultiChannelSelector::getSelectedChanInfo(const QPersistentModelIndex& idx) const {
    // Label format: "instrument - station - channel".
    return QStringList{recordingValue(idx, RC::InstrumentID, Qt::DisplayRole).toString(),
                       recordingValue(idx, RC::StationName, Qt::DisplayRole).toString(), idx.data().toString()}
        .join(QStringLiteral(" - "));
}

// What the viewer needs all channels to share: their rate, and the recording kind, decimation
// and schedule by which it reads them. Values are taken as the layer compares them.
QList<FilterCriterion> MultiChannelSelector::kindCriteria(const QModelIndex& channel) const {
    QList<FilterCriterion> criteria;
    criteria << FilterCriterion(1, ChannelData, CC::ChanSamplingRate, EqualTo,
                                channel.sibling(channel.row(), CC::ChanSamplingRate).data(Qt::UserRole));
    const QVariant type = recordingValue(channel, RC::RecordingTypeCol);
    // Controlled-source kinds accept either CSAMT or JEX with the same frequency schedule; other
    // kinds need the exact type and the same decimation state and scheme.
    if (isControlledSource(enumOf<RecordingType>(type, REC_TYPE_UNKNOWN))) {
        criteria << FilterCriterion(1, RecordingData, RC::RecordingTypeCol, OneOf,
                                    QVariantList{QVariant::fromValue(REC_TYPE_JEX), QVariant::fromValue(REC_TYPE_CSAMT)})
                 << FilterCriterion(1, RecordingData, RC::FrequencySchedule, EqualTo,
                                    recordingValue(channel, RC::FrequencySchedule));
    } else {
        criteria << FilterCriterion(1, RecordingData, RC::RecordingTypeCol, EqualTo, type)
                 << FilterCriterion(1, RecordingData, RC::IsDecimated, EqualTo, recordingValue(channel, RC::IsDecimated))
                 << FilterCriterion(1, RecordingData, RC::DecimationScheme, EqualTo,
                                    recordingValue(channel, RC::DecimationScheme));
    }
    return criteria;
}

void MultiChannelSelector::checkedStateChanged(QPersistentModelIndex idx, Qt::CheckState checked) {
    if (checked == Qt::Checked) {
        // A channel already listed is not added again, so the three lists keep one entry per
        // channel.
        if (!m_selectedChannels.contains(idx)) {
            m_selectedChannels << idx;
            m_recordingIds << recordingValue(idx, RC::UniqueID, Qt::DisplayRole).toString();
            const int row = m_selectedLabels.rowCount();
            m_selectedLabels.insertRows(row, 1);
            m_selectedLabels.setData(m_selectedLabels.index(row), getSelectedChanInfo(idx));
        }
    } else {
        // By the channel itself: two recordings of one instrument and station share labels.
        const int row = m_selectedChannels.indexOf(idx);
        // One row index serves all three lists because they are always appended and removed
        // together.
        if (row >= 0) {
            m_selectedChannels.removeAt(row);
            m_recordingIds.removeAt(row);
            m_selectedLabels.removeRows(row, 1);
        }
    }

    // Taken from the channel proxy, not m_selectedChannels, so only channels still valid count.
    const QList<QPersistentModelIndex> chosen = checkedChannels();
    // With nothing checked, the emptied layer is reapplied so every recording passes again, every
    // bar is enabled and View is disabled.
    if (chosen.isEmpty()) {
        m_layer->criteria.clear();
        m_recordingProxy->setFilter(m_layer);
        m_timeline->setAllItemsEnabled(true);
        ui->btnView->setEnabled(false);
        return;
    }

    // The kind stays that of the earliest-checked channel for as long as channels are checked:
    // one viewer reads them all with one recording's levels and time base.
    QList<FilterCriterion> criteria = kindCriteria(chosen.first());
    // A checked channel's recording must stay in the proxy (its check would be lost otherwise);
    // only the rate may differ among them, as any channel of a matching recording can be checked.
    RecordingFilterLayer probe{QString()};
    // A separate layer used only to test the checked recordings. If any of them fails, the first
    // criterion, the sampling rate, is removed. Example: check a 1024 Hz channel, then a 512 Hz
    // channel of another matching recording; the rate criterion is dropped and both recordings
    // stay listed.
    probe.criteria = criteria;
    for (const QPersistentModelIndex& c : chosen)
        if (!probe.filterAcceptsIndex(recordingOf(c))) {
            criteria.removeFirst();
            break;
        }

    // Example: recordings 08:00–12:00 and 10:00–14:00 give a latest start of 10:00 and an earliest
    // stop of 12:00. The criteria then keep recordings that start before 12:00 and stop after
    // 10:00.
    QDateTime latestStart, earliestStop;
    for (const QPersistentModelIndex& c : chosen) {
        const QDateTime s = recordingValue(c, RC::StartDateTime).toDateTime();
        const QDateTime e = recordingValue(c, RC::StopDateTime).toDateTime();
        // An invalid value seeds both bounds from the first channel.
        if (!latestStart.isValid() || s > latestStart)
            latestStart = s;
        if (!earliestStop.isValid() || e < earliestStop)
            earliestStop = e;
    }
    // The comparisons are strict: a recording that stops exactly at the latest start is filtered
    // out.
    criteria << FilterCriterion(1, RecordingData, RC::StartDateTime, LessThan, earliestStop)
             << FilterCriterion(1, RecordingData, RC::StopDateTime, GreaterThan, latestStart);
    m_layer->criteria = criteria;
    m_recordingProxy->setFilter(m_layer);

    // Ids of the recordings left after filtering; the timeline enables just these bars.
    QSet<QString> listed;
    for (int r = 0; r < m_recordingProxy->rowCount(); ++r)
        listed.insert(m_recordingProxy->index(r, RC::UniqueID).data().toString());
    ui->btnView->setEnabled(true);
    m_timeline->enableItems(listed);
}

void MultiChannelSelector::clearChannelList() {
    // Runs when the timeline's selection is cleared: the channel filter text and the group title
    // are emptied.
    m_channelProxy->setFilter(QString());
    ui->recChans->setTitle(QString());
}

void MultiChannelSelector::showRecording(const QPersistentModelIndex& sourceIdx) {
    const QModelIndex rec = m_recordingProxy->mapFromSource(sourceIdx);
    // A recording that the proxy filters out maps to an invalid index and the click is ignored, so
    // its channels cannot be shown or checked.
    if (!rec.isValid())
        return;
    m_channelProxy->setFilter(rec.sibling(rec.row(), RC::UniqueID).data().toString());
    // With the proxy filtered to one recording id, its first top-level row becomes the view's
    // root, and the list shows that row's children.
    ui->recChansView->setRootIndex(m_channelProxy->index(0, 0));
    ui->recChans->setTitle(QStringList{rec.sibling(rec.row(), RC::InstrumentID).data().toString(),
                                       rec.sibling(rec.row(), RC::StationName).data().toString(),
                                       sourceIdx.data().toString()}
                               .join(QStringLiteral(" - ")));
}

void MultiChannelSelector::showSelectedRecording(const QItemSelection& selected) {
    if (selected.isEmpty() || selected.indexes().isEmpty())
        return;
    // A label's row is also its position in m_recordingIds; the recording's bar is selected on the
    // timeline, replacing the selection.
    const int row = selected.indexes().first().row();
    if (row >= 0 && row < m_recordingIds.size())
        m_timeline->setItemSelected(m_recordingIds.at(row), true, ReplaceSelection);
}

void MultiChannelSelector::viewChannelData() {
    const QList<QPersistentModelIndex> channels = checkedChannels();
    if (channels.isEmpty()) {
        QMessageBox::warning(nullptr, tr("No channels enabled"), tr("Recording has no channels enabled."),
                             QMessageBox::Ok);
        return;
    }
    // MT and anything that does not read as a recording type go to the channel data viewer.
    const RecordingType type =
        enumOf<RecordingType>(recordingValue(channels.first(), RC::RecordingTypeCol), REC_TYPE_UNKNOWN);
    // Only VtException is caught here and shown through the handler.
    try {
        if (isControlledSource(type))
            (new StackedTsViewer(getSignalRange(), ViewTimeSeries, nullptr))->loadRecordings(channels);
        else if (type == REC_TYPE_TDEM)
            qWarning() << "Unknow recording type detected while opening time series viwer";
        else
            (new VtChannelDataViewer(getSignalRange(), ViewTimeSeries, nullptr))->loadRecordings(channels);
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
    }
}

FreqRangeStruct MultiChannelSelector::getSignalRange() {
    SensorRangeCalculator calculator;
    for (const QPersistentModelIndex& c : checkedChannels()) {
        const auto cell = [&c](int column) { return c.sibling(c.row(), column).data(); };
        // Only channels that are switched on and whose type column reads 1 are passed to the
        // calculator.
        if (!cell(CC::ChanOn).toBool() || cell(CC::ChanTypeCol).toInt() != 1)
            continue;
        SensorRangeCalculator::SensorRangeParams params;
        params.channelType = 1;
        params.sensorType = cell(CC::ChanSensorTypeIdx).toInt();
        params.lowPass = cell(CC::ChanLowPassFilter).toDouble();
        params.digitalRange = cell(CC::ChanDigitalRange).toDouble();
        calculator.channels << params;
    }
    return calculator.getFrequencyRangeForAllChannels();
}
