#pragma once

#include "receiverconfig/ConfigTreeItem.h"

// The descriptive and transmitter settings of a configuration: root row 0, 26 columns.
class ConfigMetaItem : public ConfigTreeItem {
public:
    enum MetaColumn : int {
        CompanyName = 0,
        OperatorName = 1,
        SurveyTechnique = 2, // SurveyTechniques bits; 0 when none is set
        SurveyName = 3,
        StationName = 4,
        LayoutGeometry = 5, // LayoutGeometries
        TimeZoneName = 6,   // zone name and its offset in parentheses, as the zone list shows it
        UtcOffset = 7,      // s
        PowerlineFilter = 8,
        TxScheduleHeader = 9,   // txScheduleHeader_t
        TxScheduleRecords = 10, // std::vector<txScheduleRecord_t>
        TxScheduleEnabled = 11, // QVector<bool>, one flag per record
        TransmitterType = 12,
        TransmitterSerial = 13,
        TxLoopLength = 14, // m
        TxLoopWidth = 15,  // m
        TxLoopTurns = 16,
        TxWireSize = 17,
        TransmitterDriverType = 18, // receiver type of the transmitter-current recorder
        TxSensorSerial = 19,
        PowerRecoveryEnabled = 20,
        GnssGps = 21,
        GnssQzss = 22,
        GnssBeiDou = 23,
        GnssGalileo = 24,
        GnssGlonass = 25,
        MetaColumnCount = 26
    };

    explicit ConfigMetaItem(ConfigTreeItem* parent);

    int columnCount() const override;
    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
