/*
 * Finds a channel's stacked data and builds stack-mask models over it. channelFolder maps a
 * channel row to its numbered folder in the recording, and singleStackedFile picks the one stacked
 * file there. openMaskModel and appendNewStacks both use readStackHeaders, which reads each
 * stack's frequency, sample rate and start time from a given stack onward.
 */
#include "csamt/StackedChannel.h"

#include "common/ChannelDataCols.h"
#include "common/ChannelProcessInfo.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/ChannelDataItem.h"
#include "vtlib/recording/StackedTsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

// The row's tag must match the channel's own tag, so a row that now shows another channel gives no
// folder. Example: recording folder "/rec" and file index 3 give "/rec/3".
QString StackedChannel::channelFolder(const ChannelProcessInfo& channel, const QString& recordingFolder) {
    const ChannelDataItem* row = channel.channelItem;
    if (!row || recordingFolder.isEmpty() || row->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString() != channel.channelInfo.tag)
        return QString();
    const int fileIndex = row->data(ChannelDataCols::ChanFileIndex, Qt::DisplayRole).toInt();
    return QDir(recordingFolder + QDir::separator() + QString::number(fileIndex)).absolutePath();
}

QString StackedChannel::singleStackedFile(const QString& folder, const char* warning) {
    QFileInfoList entries;
    // An empty folder lists nothing, so it also logs the warning and returns empty.
    if (!folder.isEmpty())
        entries = QDir(folder).entryInfoList({QStringLiteral("*.stacked")},
                                             QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.size() == 1)
        return entries.first().absoluteFilePath();
    qWarning() << (warning ? warning : "Unexpected number of files found when loading channel stacked time series");
    return QString();
}

namespace {
// Three parallel vectors: entry i of each belongs to the same stack, in the form the model's
// constructor and appendStacks take them.
struct StackHeaders {
    QVector<float> frequencies, rates;
    QVector<unsigned int> times;
};

// The headers of the file's stacks from stack `first` on.
StackHeaders readStackHeaders(const std::string& stackedFile, unsigned int first) {
    StackedTsReader reader(stackedFile, false, VtChannelDataUnits(2));
    const unsigned int stacks = reader.getNumberOfStacks();
    StackHeaders headers;
    // Guards the unsigned subtraction: with 10 stacks and first 12, the count is 0 and the loop
    // below never runs.
    const int count = stacks > first ? int(stacks - first) : 0;
    headers.frequencies.reserve(count);
    headers.rates.reserve(count);
    headers.times.reserve(count);
    for (unsigned int i = first; i < stacks; ++i) {
        const StackHeader_S header = reader.getHeaderAt(i);
        headers.frequencies.append(header.frequency);
        headers.rates.append(header.sampleRate);
        headers.times.append(header.startTime);
    }
    return headers;
}
} // namespace

StackRejectionModel* StackedChannel::openMaskModel(const std::string& stackedFile, const QString& folder,
                                                   const QString& tag, QObject* parent) {
    const StackHeaders headers = readStackHeaders(stackedFile, 0);
    return StackRejectionModel::openKeepingLoadError(folder + QDir::separator() + QStringLiteral("mask.bin"),
                                                     headers.frequencies, headers.rates, headers.times, tag, parent);
}

int StackedChannel::appendNewStacks(const std::string& stackedFile, StackRejectionModel& model) {
    // Reading starts after the stacks the model already holds. With 40 held and 55 in the file, 15
    // are appended and 15 returned; a file with no further stacks adds nothing and returns 0.
    const StackHeaders headers = readStackHeaders(stackedFile, unsigned(model.stackCount()));
    model.appendStacks(headers.frequencies, headers.rates, headers.times);
    return headers.frequencies.size();
}
