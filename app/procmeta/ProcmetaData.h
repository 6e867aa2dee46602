#pragma once

#include "common/HzType.h"
#include "procmeta/ChannelProcessInfo.h"
#include "vtlib/base/ProcessingComponents.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

class RecordingDataItem;

// The in-memory processing metadata of one processed site. A copy shares the recording rows.
struct ProcmetaData {
    QJsonObject jsonObj; // the whole document as last read or built
    QString uuid;
    QString processedSiteName;
    QString notes;
    QString status = "Unapproved";
    QGeoCoordinate location;
    int processType = 0;
    quint16 referenceType = 0;
    bool hasRemote = false;
    quint8 hzType = HZ_NONE;
    QDateTime processStart;
    QDateTime processStop;
    QDateTime processDateTime;
    int timeZoneOffset = 0; // seconds
    bool calibrationUsed = false;
    bool loadFailed = true;
    bool fromLegacyFormat = false;
    bool isSupportedProcess = true;
    bool hashValid = true;
    QMap<ProcessingComponents, ChannelProcessInfo> channels;
    QMap<QString, RecordingDataItem*> recordingItems;

    // Cells of the channel row, or of the recording row, of a component; invalid when absent.
    QVariant getChanData(ProcessingComponents component, int column, int role) const;
    QVariant getRecData(ProcessingComponents component, int column, int role) const;
};
