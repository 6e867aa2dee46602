#pragma once

#include "common/ChannelProcessInfo.h"
#include "common/HzType.h"
#include "common/ReferenceType.h"
#include "vtlib/base/ProcessingComponents.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <QVariant>

class RecordingDataItem;

// The in-memory processing metadata of one processed site, filled by exactly one reader.
// A copy shares the recording rows, which belong to whoever owns the record.
struct ProcmetaData {
    QJsonObject jsonObj; // the whole document as last read or built
    bool loadFailed = true;
    bool fromLegacyFormat = false;
    bool isSupportedProcess = true;
    bool hashValid = true;
    bool calibrationUsed = true;
    bool multiRecording = false;
    QString programVersion;
    QString processedSiteName;
    QString notes;
    QString status = QStringLiteral("Unapproved");
    QString uuid;
    int processType = 0;
    QDateTime processStart; // UTC
    QDateTime processStop;
    QDateTime processDateTime;
    int duration = 0; // seconds
    qint64 timeElapsed = 0;
    HzType hzType = HZ_NONE;
    int version = 0;
    QGeoCoordinate location;
    QTimeZone timeZone;
    QString timeZoneName;
    int localTime = 0;
    QString localTimeText;
    int timeZoneOffset = 0; // seconds
    qint8 combFilter = -1;
    QString combFilterText = QStringLiteral("None");
    ReferenceType referenceType = REFERENCE_ELECTRIC;
    QString referenceText;
    bool hasRemote = false;
    quint8 robustTypeId = 0;
    bool robustEnabled = false;
    float robustThreshold = 0.0f;
    float robustMaxRejectionRatio = 0.0f;
    QMap<ProcessingComponents, QString> recordingIds;
    QMap<QString, RecordingDataItem*> recordingItems;
    QMap<ProcessingComponents, ChannelProcessInfo> channels;
    int exScalSerial = 0;
    int eyScalSerial = 0;

    // The component whose channel serves for c: a missing Hz takes Hy, missing reference
    // channels take the local pair of the reference kind; parallel kinds never substitute.
    ProcessingComponents getEquivalentChan(ProcessingComponents c) const;
    bool hasRecData(ProcessingComponents c) const;
    // Falls back to the first row, with a warning, when c's recording is unknown.
    RecordingDataItem* getRecItem(ProcessingComponents c) const;
    QVariant getRecData(ProcessingComponents c, int column, int role) const;
    QVariant getChanData(ProcessingComponents c, int column, int role) const;
    ChannelProcessInfo getChannelInfo(ProcessingComponents c) const;
};
