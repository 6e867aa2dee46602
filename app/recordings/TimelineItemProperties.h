#pragma once

#include "common/RecordingType.h"
#include "vtlib/base/ReceiverTypes.h"

#include <QBrush>
#include <QDateTime>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimeZone>
#include <cstdint>

// What the timeline shows of one recording: one bar, keyed by uuid, in the row of its receiver.
struct TimelineItemProperties {
    // Warning bit that draws the bar's outline dashed.
    static constexpr int32_t DASHED_OUTLINE_WARNING = 2;

    QPersistentModelIndex sourceIndex; // the recording's row in the source model, column 0
    QString uuid;
    QString primaryText;
    QString instrumentId;
    QDateTime startTime;
    QDateTime stopTime;
    QBrush brush;
    QString toolTip;
    QTimeZone timeZone;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN;
    RecordingType recordingType = REC_TYPE_UNKNOWN;
    bool visible = true;
    int32_t warningFlags = 0;
    bool ongoing = false;
};
Q_DECLARE_METATYPE(TimelineItemProperties)
