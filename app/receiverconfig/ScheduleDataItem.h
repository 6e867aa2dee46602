#pragma once

#include "receiverconfig/ConfigTreeItem.h"

#include <QDateTime>
#include <QString>

// One scheduled recording: a child of the schedule-type node, parent of its channel banks.
class ScheduleDataItem : public ConfigTreeItem {
public:
    enum ScheduleDataColumn : int {
        Number = 0,
        Name = 1,
        Start = 2, // QDateTime
        Stop = 3,  // QDateTime
        Duration = 4,
        Notes = 5,
        Mode = 6,             // RecordingMode
        DecimationScheme = 7, // DecimationModel::DecimationId
        DensityText = 8,
        RtmtHigh = 9,
        RtmtMid = 10,
        RtmtLow = 11,
        RtmtText = 12,
        ScheduleDataColumnCount = 13
    };

    // The default recording "Manual Override".
    ScheduleDataItem(int number, ConfigTreeItem* parent);
    // A recording with these values; with a copy source, first a deep copy of it (columns and
    // banks). An empty name becomes "Schedule <number>". Notes, mode and scheme are the
    // defaults even on a copy.
    ScheduleDataItem(int number, const QString& name, const QDateTime& start, const QDateTime& stop,
                     const QString& duration, ConfigTreeItem* parent, ConfigTreeItem* copySource);

    int columnCount() const override;
    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;

private:
    void setDefaultSampling();
};
