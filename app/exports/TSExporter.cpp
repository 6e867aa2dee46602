/*
 * Turns one recording's metadata and its switched-on channels into a TSExporterData request, then
 * runs that request on a TimeSeriesExporterThread. The constructor chooses between two paths. The
 * MT path cuts the span to whole decimation periods, and the stacked path for CSAMT and JEX opens
 * one stacked reader per channel; both use fillCommon for times and identity. runThread must
 * follow construction. Cancel and abort set m_status, which threadFinished reads to pick the tray
 * message before it emits exportProcessFinished.
 */
#include "exports/TSExporter.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "plots/TrayMessageHook.h"
#include "csamt/StackedChannel.h"
#include "exports/TimeSeriesExporterThread.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/RowValue.h"
#include "sites/RecordingComponentTabWidget.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QTimer>


namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Delay of the first progress poll; each later poll is armed POLL_MS after the previous reply
// arrives, so polls never pile up.
constexpr int FIRST_POLL_MS = 150;
constexpr int POLL_MS = 100;

// Unlike a bare toInt, an empty or non-numeric value yields the caller's fallback instead of 0.
int intOf(const QVariant& v, int fallback) {
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : fallback;
}

} // namespace

TSExporter::TSExporter(const RecordingDataItem* recording, QString folder, QDateTime start, QDateTime stop,
                       QObject* parent)
    : QObject(parent) {
    m_data.outputFolder = folder.toStdString();
    bool ok = false;
    const int type = recording->data(RC::RecordingTypeCol, Qt::DisplayRole).toInt(&ok);
    // An unreadable type is handled as MT, and CSAMT and JEX take the stacked path as kind 1 and
    // kind 2. Any other type leaves m_hasRequest false.
    if (ok && (type == REC_TYPE_CSAMT || type == REC_TYPE_JEX))
        fillStacked(recording, start, stop, type == REC_TYPE_CSAMT ? 1 : 2);
    else if (!ok || type == REC_TYPE_MT)
        fillMt(recording, start, stop);
    else
        qWarning() << "No time-series export for recording type" << type;
}

TSExporter::~TSExporter() {
    if (!m_thread)
        return;
    // Disconnected first, so that the stop and wait below deliver no progress, abort or finished
    // call to an exporter that is being destroyed.
    m_thread->disconnect(this);
    // A writer still running is stopped and waited for (a stopped writer removes its files);
    // a finished one deletes itself.
    if (m_thread->isRunning()) {
        m_thread->stop();
        m_thread->wait();
        delete m_thread.data();
    }
}

void TSExporter::fillCommon(const RecordingDataItem* recording, QDateTime& start, QDateTime& stop) {
    // The acquisition time is the corrected start, or the plain start when the corrected one is
    // invalid; both offsets are measured from it.
    QDateTime acquisition = recording->data(RC::CorrectedStartDateTime, Qt::UserRole).toDateTime();
    if (!start.isValid())
        start = recording->data(RC::StartDateTime, Qt::UserRole).toDateTime();
    if (!stop.isValid())
        stop = recording->data(RC::StopDateTime, Qt::UserRole).toDateTime();
    if (!acquisition.isValid())
        acquisition = recording->data(RC::StartDateTime, Qt::UserRole).toDateTime();
    m_data.recordingId = recording->data(RC::UniqueID, Qt::DisplayRole).toString().toStdString();
    m_data.programVersion =
        (QCoreApplication::applicationVersion() + QStringLiteral(" : ") + QString::fromStdString(getZavivodVersion()))
            .toStdString();
    m_data.instrumentType = RecordingComponentTabWidget::receiverName(intOf(recording->data(RC::RxType, Qt::DisplayRole), -1)).toStdString();
    m_data.startTime = uint32_t(start.toSecsSinceEpoch());
    // Worked example: acquisition at 10:00:00, start at 10:05:00 and stop at 11:00:00 give a
    // startOffset of 300 and a stopOffset of 3600.
    m_data.startOffset = uint32_t(acquisition.secsTo(start));
    m_data.stopOffset = uint32_t(acquisition.secsTo(stop));
}

void TSExporter::fillMt(const RecordingDataItem* recording, QDateTime start, QDateTime stop) {
    fillCommon(recording, start, stop);
    const auto receiver = ReceiverTypes(intOf(recording->data(RC::RxType, Qt::DisplayRole), 0));
    const decimationScheme scheme = RowValue::schemeOf(recording->data(RC::DecimationScheme, Qt::DisplayRole));
    // The period comes from the receiver type and the decimation scheme; a negative period is
    // stored as a segment length of 0.
    const int period = DecimationInterpreter(receiver, scheme).period;
    m_data.segmentLength = uint32_t(std::max(period, 0));
    for (const std::string& ext :
         recording->data(RC::TimeSeriesExtensions, Qt::DisplayRole).value<QVector<std::string>>())
        m_data.levelExtensions.push_back(ext);
    // The stop is cut back to whole periods. A period of 60 s and a span of 3650 s give 60
    // periods, a stopTime of start + 3600 and a total of 60. A period of 0 gives no periods, so
    // stopTime equals startTime.
    const qint64 span = start.secsTo(stop);
    const qint64 periods = period > 0 ? span / period : 0;
    m_data.stopTime = uint32_t(start.toSecsSinceEpoch() + periods * period);
    m_total = int(std::min<qint64>(periods, std::numeric_limits<int>::max()));
    m_data.recordingKind = 0;

    for (const ChannelDataItem* ch : switchedOnChannels(recording)) {
        const std::string tag = addChannel(ch);
        m_data.extraDC[tag] = float(ch->data(CC::ChanDC, Qt::DisplayRole).toDouble());
    }
    m_hasRequest = true;
}

QList<const ChannelDataItem*> TSExporter::switchedOnChannels(const RecordingDataItem* recording) {
    QList<const ChannelDataItem*> out;
    for (int i = 0; i < recording->childCount(); ++i) {
        // Children that are not channels are reported and skipped; of the rest, only those with
        // ChanOn set are kept.
        const auto* ch = dynamic_cast<const ChannelDataItem*>(recording->child(i));
        if (!ch) {
            qWarning() << "attempted to parse a non-channel item into channelInfo";
            continue;
        }
        if (ch->data(CC::ChanOn, Qt::DisplayRole).toBool())
            out << ch;
    }
    return out;
}

std::string TSExporter::addChannel(const ChannelDataItem* ch) {
    const std::string tag = ch->data(CC::ChanTag, Qt::DisplayRole).toString().toStdString();
    m_data.channelPaths[tag] = ch->data(CC::ChanBasePath, Qt::DisplayRole).toString().toStdString();
    const int type = intOf(ch->data(CC::ChanTypeCol, Qt::DisplayRole), 0);
    // Type 1 records a sensor serial, type 2 records neither serial nor dipole, and every other
    // type records its dipole length.
    if (type == 1)
        m_data.sensorSerials[tag] = ch->data(CC::ChanSensorSerial, Qt::DisplayRole).toInt();
    else if (type != 2) // a dipole of 49.5 m stays 49.5 m
        m_data.dipoleLengths[tag] = float(ch->data(CC::ChanDipoleLength, Qt::DisplayRole).toDouble());
    // Stored for every channel; fillStacked reads it back for this tag, so that stacked reader
    // opens with the same polarity.
    m_data.readerFlags[tag] = ch->data(CC::ChanPolarityInverted, Qt::DisplayRole).toBool();
    return tag;
}

void TSExporter::fillStacked(const RecordingDataItem* recording, QDateTime start, QDateTime stop, int kind) {
    fillCommon(recording, start, stop);
    m_data.recordingKind = kind;
    for (const ChannelDataItem* ch : switchedOnChannels(recording)) {
        const std::string tag = addChannel(ch);
        const bool inverted = m_data.readerFlags[tag];
        // Kind 1 also records the dipole name as the station, along with the DC value; kind 2
        // records neither.
        if (kind == 1) {
            m_data.stations[tag] = ch->data(CC::ChanDipoleName, Qt::DisplayRole).toString().toStdString();
            m_data.extraDC[tag] = float(ch->data(CC::ChanDC, Qt::DisplayRole).toDouble());
        }
        auto reader = std::make_shared<StackedTsReader>(getChanDataPath(ch, recording).toStdString(), inverted,
                                                        VtChannelDataUnits(2));
        // The total is the sum of stacks over all channels; for example, three channels of 40
        // stacks each give 120.
        m_total += int(reader->getNumberOfStacks());
        m_data.stackedReaders[tag] = reader;
    }
    m_hasRequest = true;
}

QString TSExporter::getChanDataPath(const ChannelDataItem* channel, const RecordingDataItem* recording) {
    // The channel's folder is the recording's file path followed by the channel's file index, for
    // example the recording path plus /3; StackedChannel picks the single stacked file inside it.
    const QString folder = recording->data(RC::FilePath, Qt::DisplayRole).toString() + QDir::separator() +
                           QString::number(channel->data(CC::ChanFileIndex, Qt::DisplayRole).toInt());
    return StackedChannel::singleStackedFile(folder);
}

void TSExporter::runThread() {
    if (!m_hasRequest) {
        // Without a request nothing runs and no tray message is shown. Finished is still
        // signalled, queued through the event loop, so a caller that connects after runThread
        // still receives it.
        QTimer::singleShot(0, this, &TSExporter::exportProcessFinished);
        return;
    }
    auto* thread = new TimeSeriesExporterThread(m_data);
    m_thread = thread;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, thread, &TimeSeriesExporterThread::updateCurrentValue);
    connect(this, &TSExporter::exportCanceled, thread, &TimeSeriesExporterThread::stop);
    connect(thread, &TimeSeriesExporterThread::abortExporting, this, &TSExporter::exportingAborted);
    connect(thread, &TimeSeriesExporterThread::statusUpdated, this, &TSExporter::exportStatusUpdated);
    connect(thread, &QThread::finished, this, &TSExporter::threadFinished);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_timer->start(FIRST_POLL_MS);
    thread->start(QThread::InheritPriority);
}

void TSExporter::exportStatusUpdated(int currentValue) {
    emit updateProgressBar(currentValue);
    if (m_timer)
        m_timer->start(POLL_MS);
}

void TSExporter::timeseriesExportCanceled() {
    // The status is set before the thread is told to stop, so threadFinished reports Canceled.
    m_status = Canceled;
    emit exportCanceled();
}

void TSExporter::exportingAborted() {
    // run() emits abortExporting before it returns, and that signal and finished are both queued
    // to this object in order, so threadFinished already sees Aborted.
    m_status = Aborted;
}

void TSExporter::threadFinished() {
    const QString id = QString::fromStdString(m_data.recordingId);
    switch (m_status) {
    case Finished:
        TrayMessageHook::push(tr("Export finished"), tr("Time series of ") + id + tr(" export finished"));
        break;
    case Canceled:
        TrayMessageHook::push(tr("Export canceled"), tr("Time series of ") + id + tr(" export canceled"));
        break;
    case Aborted:
        TrayMessageHook::push(tr("Export aborted"),
                                   tr("Time series of ") + id + tr(" export could not be completed"));
        break;
    default: qWarning() << "TSExporter invalid export status"; break;
    }
    if (m_timer)
        m_timer->stop();
    emit exportProcessFinished();
}
