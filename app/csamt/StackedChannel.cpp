#include "csamt/StackedChannel.h"

#include "common/ChannelDataCols.h"
#include "common/ChannelProcessInfo.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/ChannelDataItem.h"
#include "vtlib/recording/StackedTsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

QString StackedChannel::channelFolder(const ChannelProcessInfo& channel, const QString& recordingFolder) {
    const ChannelDataItem* row = channel.channelItem;
    if (!row || recordingFolder.isEmpty() || row->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString() != channel.channelInfo.tag)
        return QString();
    const int fileIndex = row->data(ChannelDataCols::ChanFileIndex, Qt::DisplayRole).toInt();
    return QDir(recordingFolder + QDir::separator() + QString::number(fileIndex)).absolutePath();
}

QString StackedChannel::singleStackedFile(const QString& folder, const char* warning) {
    QFileInfoList entries;
    if (!folder.isEmpty())
        entries = QDir(folder).entryInfoList({QStringLiteral("*.stacked")},
                                             QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.size() == 1)
        return entries.first().absoluteFilePath();
    qWarning() << (warning ? warning : "Unexpected number of files found when loading channel stacked time series");
    return QString();
}

StackRejectionModel* StackedChannel::openMaskModel(const std::string& stackedFile, const QString& folder,
                                                   const QString& tag, QObject* parent) {
    StackedTsReader reader(stackedFile, false, VtChannelDataUnits(2));
    const unsigned int stacks = reader.getNumberOfStacks();
    QVector<float> frequencies, rates;
    QVector<unsigned int> times;
    frequencies.reserve(int(stacks));
    rates.reserve(int(stacks));
    times.reserve(int(stacks));
    for (unsigned int i = 0; i < stacks; ++i) {
        const StackHeader_S header = reader.getHeaderAt(i);
        frequencies.append(header.frequency);
        rates.append(header.sampleRate);
        times.append(header.startTime);
    }
    return StackRejectionModel::openKeepingLoadError(folder + QDir::separator() + QStringLiteral("mask.bin"),
                                                     frequencies, rates, times, tag, parent);
}
