#pragma once

#include <QString>

// The fields of one processed channel that the noise-test plot reads: its selectors show the
// instrument and tag, its descriptions the sensor, calibration and dipole.
struct PntChannelInfo {
    QString tag;          // e.g. "H1"
    QString instrumentId; // the recording's instrument id
    int sensorTypeId = 0; // row of the sensor catalogue
    QString sensorSerial; // decimal number
    int channelType = 0;  // 0 electric
    double length1 = 0.0; // electrode distances, metres
    double length2 = 0.0;
};
