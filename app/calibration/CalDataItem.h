#pragma once

#include "calibration/CalBaseItem.h"

// One calibration file, its header values by column.
class CalDataItem : public CalBaseItem {
public:
    enum Column {
        FileType = 0,
        FileName = 1,
        FileVersion = 2,
        HeaderLength = 3,
        Timestamp = 4, // seconds since 1970, UTC
        RxSerial = 5,
        RxType = 6,
        TimingSerial = 7,
        TimingHardwareVer = 8,
        TimingSoftwareVer = 9,
        SensorSerial = 10,
        SensorTypeId = 11,
        CustomSensorCode = 12,
        SensorHardwareVer = 13,
        SensorFirmwareVer = 14,
        SensorConfigFingerprint = 15,
        CalType = 16,       // UniversalCalibrationType
        HeaderCalType = 17, // the header's own calibration type byte
        IsDefault = 18,
        UserRating = 19, // stars 0 to 4, plus 127 for the default
        Latitude = 20,
        Longitude = 21,
        Altitude = 22,
        NearestCity = 23,
        TimeZone = 24,
        CalStatus = 25,
        CombFilter = 26,
        NumChannelsOrAxes = 27,
        ColumnCount = 28
    };

    explicit CalDataItem(CalBaseItem* parent);

    QVariant data(int column, int role) const override;
    // Setting latitude or longitude also fills the nearest city and its time zone.
    bool setData(int column, const QVariant& value, int role) override;
};
