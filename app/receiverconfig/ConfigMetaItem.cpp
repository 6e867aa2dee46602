/*
 * Builds the meta row of a configuration tree, giving a default value to most of its columns, and
 * tells the tree how many columns it has and how to make another item of its kind. Columns not set
 * in the constructor, such as the loop dimensions, transmitter-driver type and record-enable
 * flags, get no value here.
 */
#include "receiverconfig/ConfigMetaItem.h"

#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <vector>

ConfigMetaItem::ConfigMetaItem(ConfigTreeItem* parent) : ConfigTreeItem(Meta, parent) {
    // Registration runs before any enumeration or schedule value is stored; repeated construction
    // registers nothing again.
    registerConfigMetaTypes();
    setData(CompanyName, QString(""));
    setData(OperatorName, QString(""));
    // 0 means no technique bit is set.
    setData(SurveyTechnique, QVariant::fromValue(static_cast<SurveyTechniques>(0)));
    setData(SurveyName, QString(""));
    setData(StationName, QString(""));
    setData(LayoutGeometry, QVariant::fromValue(LAYOUT_ORTHOGONAL));
    setData(TimeZoneName, QString(""));
    setData(UtcOffset, 0);
    setData(PowerlineFilter, 0);
    setData(TxScheduleHeader, QVariant::fromValue(txScheduleHeader_t()));
    setData(TxScheduleRecords, QVariant::fromValue(std::vector<txScheduleRecord_t>()));
    setData(TransmitterType, 0);
    setData(TransmitterSerial, 0);
    // GPS and QZSS start enabled; the other three constellations start disabled.
    setData(GnssGps, 1);
    setData(GnssQzss, 1);
    setData(GnssBeiDou, 0);
    setData(GnssGalileo, 0);
    setData(GnssGlonass, 0);
}

int ConfigMetaItem::columnCount() const {
    return MetaColumnCount;
}

// Makes a new item with the defaults above, not a copy of this item's values.
ConfigTreeItem* ConfigMetaItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ConfigMetaItem(parent);
}
