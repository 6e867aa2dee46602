/*
 * Creates scheduled-recording items with default columns. The short constructor gives a "Manual
 * Override" with no start or stop times. The long one can clone a source, then overwrites its
 * number, name, times and duration. Both constructors end in setDefaultSampling.
 */
#include "receiverconfig/ScheduleDataItem.h"

#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/RecordingMode.h"

ScheduleDataItem::ScheduleDataItem(int number, ConfigTreeItem* parent)
    : ConfigTreeItem(ScheduleData, parent) {
    setData(Number, number);
    setData(Name, QString("Manual Override"));
    setData(Start, QDateTime());
    setData(Stop, QDateTime());
    setData(Duration, QString("---"));
    setDefaultSampling();
}

ScheduleDataItem::ScheduleDataItem(int number, const QString& name, const QDateTime& start,
                                   const QDateTime& stop, const QString& duration, ConfigTreeItem* parent,
                                   ConfigTreeItem* copySource)
    : ConfigTreeItem(ScheduleData, parent) {
    // Cloning first lets the explicit values set below replace the copied ones.
    if (copySource)
        clone(copySource);
    setData(Number, number);
    setData(Name, name.isEmpty() ? QString("Schedule %1").arg(number) : name);
    setData(Start, start);
    setData(Stop, stop);
    setData(Duration, duration);
    // Because this runs last, notes, mode and scheme return to sparse sampling with the 24 kHz
    // high scheme, even on a clone.
    setDefaultSampling();
}

void ScheduleDataItem::setDefaultSampling() {
    setData(Notes, QString(""));
    setData(Mode, static_cast<int>(RECORDING_MODE_SPARSE));
    setData(DecimationScheme, static_cast<int>(DecimationModel::DEC_24K_HIGH));
}

int ScheduleDataItem::columnCount() const {
    return ScheduleDataColumnCount;
}

ConfigTreeItem* ScheduleDataItem::createDerivedItem(ConfigTreeItem* parent) {
    // Only the number carries over, so the new item is named "Manual Override" with empty times.
    return new ScheduleDataItem(data(Number).toInt(), parent);
}
