#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QList>
#include <QString>

// The calibration files a recording brings into the field: in its own folder, in the folder that
// holds it, and in the folders beside it (a receiver's card keeps its calibrations in a folder of
// their own next to the recordings, the folder a project imports them from). Only reads.
class FieldCalibrationFinder {
public:
    explicit FieldCalibrationFinder(const QString& recordingFolder);

    // As the project's calibration folder answers: the file marked as the default of its serial
    // number, else the first one found; empty when there is none.
    QString receiverCalPath(ReceiverTypes receiver, int serial) const;
    QString sensorCalPath(ReceiverTypes receiver, int serial) const;

private:
    struct Entry {
        UniversalCalibrationType type;
        int serial;
        bool marked;
        QString path;
    };
    void scan(const QString& folder);
    QString find(UniversalCalibrationType type, int serial) const;

    QList<Entry> m_entries;
};
