/*
 * Tests how CalTypeItem and CalDataItem turn values stored under the edit role into display text,
 * user-role values and fonts, and how a file item finds its nearest city and time zone from the
 * shared GeonamesCity list. The last test goes the whole way: it writes a real calibration file,
 * enters it in a CalibrationModel and reads the values back through the model's three-level tree
 * and through RxCalTreeProxyModel.
 */
#include "CalTestSupport.h"

#include "calibration/CalDataItem.h"
#include "calibration/CalSerialItem.h"
#include "calibration/CalTypeItem.h"
#include "calibration/RxCalTreeProxyModel.h"

#include <QFont>

using namespace caltest;

namespace {

// A file item filled the way the library fills it: type first, then the location.
void fill(CalDataItem& item, int type, float lat, float lon) {
    // The int is cast to the enum before wrapping, so the QVariant holds a
    // UniversalCalibrationType as the other tests store it, not a plain int.
    item.setData(CalDataItem::CalType, QVariant::fromValue(static_cast<UniversalCalibrationType>(type)), Qt::EditRole);
    // City and zone are stored as "N/A", yet the tests expect the display role to give the
    // looked-up city, so for a usable location the stored text is not what is shown.
    item.setData(CalDataItem::NearestCity, "N/A", Qt::EditRole);
    item.setData(CalDataItem::TimeZone, "N/A", Qt::EditRole);
    item.setData(CalDataItem::Latitude, lat, Qt::EditRole);
    item.setData(CalDataItem::Longitude, lon, Qt::EditRole);
}

} // namespace

TEST(CalTypeItem, ShowsTheFamilyOfItsType) {
    // Each pair is stored value and expected display text: the four enum values give their family
    // names, a plain int 7 is shown as its number, and a string that is no type at all falls back
    // to "ZRV".
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QVariant::fromValue(UNIVERSAL_CAL_SENSOR), "ZRV"},
        {QVariant::fromValue(UNIVERSAL_CAL_RX), "ZRV"},
        {QVariant::fromValue(UNIVERSAL_CAL_LEGACY_RX), "KVR-4E"},
        {QVariant::fromValue(UNIVERSAL_CAL_HIGH_FREQ_SENSOR), "High Freq ZRV"},
        {7, "7"},
        {QString("x"), "ZRV"},
    };
    for (const auto& c : cases) {
        // A fresh item per case, so no value from an earlier case can show through.
        CalTypeItem item(nullptr);
        item.setData(0, c.first, Qt::EditRole);
        // Streaming the stored value names the failing case in the test output.
        EXPECT_EQ(item.data(0, Qt::DisplayRole).toString(), c.second) << c.first.toString().toStdString();
    }
    CalTypeItem item(nullptr);
    item.setData(0, QVariant::fromValue(UNIVERSAL_CAL_LEGACY_RX), Qt::EditRole);
    // The user role is expected to give the enum's raw int value, and the item is expected to have
    // no tooltip.
    EXPECT_EQ(item.data(0, Qt::UserRole).toInt(), 3);
    EXPECT_FALSE(item.data(0, Qt::ToolTipRole).isValid());
}

TEST(CalDataItem, FormatsItsColumnsForDisplay) {
    CalDataItem item(nullptr);
    // 1600000000 s after the epoch is 2020-09-13 12:26:40 UTC; the expected text drops the
    // seconds, while the user role keeps the raw number.
    item.setData(CalDataItem::Timestamp, 1600000000u, Qt::EditRole);
    // An empty serial is expected to show "N/A"; further down "0042" shows "42", so leading zeros
    // are dropped.
    item.setData(CalDataItem::RxSerial, QString(), Qt::EditRole);
    item.setData(CalDataItem::RxType, 10, Qt::EditRole);
    item.setData(CalDataItem::SensorTypeId, 13, Qt::EditRole);
    // Sensor type 13 is expected to show "CUSTOM" with this code in brackets, so the code must be
    // stored for that text to appear.
    item.setData(CalDataItem::CustomSensorCode, "ABC1", Qt::EditRole);
    item.setData(CalDataItem::CalType, QVariant::fromValue(UNIVERSAL_CAL_HIGH_FREQ_RX), Qt::EditRole);
    item.setData(CalDataItem::FileName, "f.rxcal", Qt::EditRole);
    EXPECT_EQ(item.data(CalDataItem::Timestamp, Qt::DisplayRole).toString(), "2020-09-13 12:26");
    EXPECT_EQ(item.data(CalDataItem::Timestamp, Qt::UserRole).toUInt(), 1600000000u);
    EXPECT_EQ(item.data(CalDataItem::RxSerial, Qt::DisplayRole).toString(), "N/A");
    EXPECT_EQ(item.data(CalDataItem::RxType, Qt::DisplayRole).toString(), "ZNL-4M");
    EXPECT_EQ(item.data(CalDataItem::SensorTypeId, Qt::DisplayRole).toString(), "CUSTOM (ABC1)");
    EXPECT_EQ(item.data(CalDataItem::CalType, Qt::DisplayRole).toString(), "High Freq ZRV");
    EXPECT_EQ(item.data(CalDataItem::FileName, Qt::DisplayRole).toString(), "f.rxcal");
    // An id with no known name is expected to show "Unknown".
    item.setData(CalDataItem::SensorTypeId, 40, Qt::EditRole);
    EXPECT_EQ(item.data(CalDataItem::SensorTypeId, Qt::DisplayRole).toString(), "Unknown");
    item.setData(CalDataItem::RxSerial, "0042", Qt::EditRole);
    EXPECT_EQ(item.data(CalDataItem::RxSerial, Qt::DisplayRole).toString(), "42");

    // Until IsDefault is true there is no font at all; afterwards columns 0, 1 and 27 are all
    // expected to be bold, so the flag affects the whole row and not just its own column.
    EXPECT_FALSE(item.data(CalDataItem::FileName, Qt::FontRole).isValid());
    item.setData(CalDataItem::IsDefault, true, Qt::EditRole);
    for (int column : {0, 1, 27})
        EXPECT_TRUE(item.data(column, Qt::FontRole).value<QFont>().bold()) << column;
    // Writes under the display role are refused with false and leave the stored value as it was.
    EXPECT_FALSE(item.setData(CalDataItem::FileName, "x", Qt::DisplayRole));
    EXPECT_EQ(item.data(CalDataItem::FileName, Qt::DisplayRole).toString(), "f.rxcal");
}

TEST(CalDataItem, NamesTheNearestCityOfARealLocation) {
    // The list is loaded into the shared singleton for as long as this object lives.
    CityList cities({{"Northville", 60.0, 10.0, "Europe/Oslo"},
                     {"Equator Town", 0.5, 0.5, "Africa/Lagos"},
                     {"Harbour", 49.3, -123.0, "America/Vancouver"}});
    struct Case {
        int type;
        float lat, lon;
        QString city, zone;
    };
    // A position near Harbour or Northville finds that city; 0,0 is expected to give "N/A" even
    // with Equator Town half a degree away; the legacy receiver type gets "N/A" even at a position
    // that matches a city.
    const std::vector<Case> cases = {
        {UNIVERSAL_CAL_SENSOR, 49.25f, -123.1f, "Harbour", "America/Vancouver"},
        {UNIVERSAL_CAL_RX, 59.0f, 11.0f, "Northville", "Europe/Oslo"},
        {UNIVERSAL_CAL_RX, 0.0f, 0.0f, "N/A", "N/A"},            // no position fix
        {UNIVERSAL_CAL_LEGACY_RX, 49.25f, -123.1f, "N/A", "N/A"}, // the KVR-4E family has none
    };
    for (const Case& c : cases) {
        CalDataItem item(nullptr);
        fill(item, c.type, c.lat, c.lon);
        EXPECT_EQ(item.data(CalDataItem::NearestCity, Qt::DisplayRole).toString(), c.city) << c.lat;
        EXPECT_EQ(item.data(CalDataItem::TimeZone, Qt::DisplayRole).toString(), c.zone) << c.lat;
    }
    // An item with only a latitude, and no type or longitude, is expected to show "N/A".
    CalDataItem item(nullptr);
    item.setData(CalDataItem::Latitude, 49.25f, Qt::EditRole);
    EXPECT_EQ(item.data(CalDataItem::NearestCity, Qt::DisplayRole).toString(), "N/A");
    // The longitude write is refused because of the display role, so the item still lacks a
    // longitude and keeps showing "N/A".
    EXPECT_FALSE(item.setData(CalDataItem::Longitude, -123.1f, Qt::DisplayRole));
    EXPECT_EQ(item.data(CalDataItem::NearestCity, Qt::DisplayRole).toString(), "N/A");
}

TEST(CalDataItem, TheLibraryShowsAFilesHeaderValues) {
    CityList cities({{"Harbour", 49.3, -123.0, "America/Vancouver"}});
    orvtest::TempDir tmp;
    // A fresh temporary folder, so only this one file is in it when the model reads it.
    const QString folder = QString::fromStdString(tmp.subdir("_calibration_1"));
    Cal c;
    c.receiver = true;
    c.serial = "";
    c.receiverType = 2;
    const QString path = writeCal(folder, "r.rxcal", c);
    CalibrationModel m(folder);
    m.insertCal(path);
    // The tree goes type row, serial row, file row; this is the first serial under the first type.
    const QModelIndex serial = m.index(0, 0, m.index(0, 0));
    // An empty serial is expected to be entered as serial 0.
    EXPECT_EQ(serial.data().toInt(), 0);
    const QModelIndex file = m.index(0, 0, serial);
    auto col = [&](int column, int role = Qt::DisplayRole) { return file.sibling(file.row(), column).data(role); };
    // File type 6 and version 7 are the values calBytes writes for a receiver file.
    EXPECT_EQ(col(CalDataItem::FileType).toInt(), 6);
    EXPECT_EQ(col(CalDataItem::FileVersion).toInt(), 7);
    EXPECT_EQ(col(CalDataItem::HeaderLength).toInt(), 256);
    EXPECT_EQ(col(CalDataItem::RxSerial).toString(), "N/A");
    // A receiverType of 2 is expected to show "KVR-4N" and to give the high-frequency receiver
    // calibration type.
    EXPECT_EQ(col(CalDataItem::RxType).toString(), "KVR-4N");
    EXPECT_EQ(col(CalDataItem::CalType, Qt::UserRole).toInt(), UNIVERSAL_CAL_HIGH_FREQ_RX);
    // The Cal default position, 49.25/-123.1, is nearest to Harbour in the one-city list.
    EXPECT_EQ(col(CalDataItem::NearestCity).toString(), "Harbour");
    EXPECT_EQ(col(CalDataItem::NumChannelsOrAxes).toInt(), 3);
    EXPECT_FLOAT_EQ(col(CalDataItem::Altitude).toFloat(), 80.0f);
    // The folder's only file is expected to be marked as the default and shown in bold.
    EXPECT_TRUE(col(CalDataItem::IsDefault).toBool());
    EXPECT_TRUE(col(CalDataItem::FileName, Qt::FontRole).value<QFont>().bold());
    RxCalTreeProxyModel proxy;
    proxy.setSourceModel(&m);
    // In the proxy, a file row's column 0 is expected to show "N/A", column 1 the date and column
    // 2 the file name.
    const QModelIndex pFile = proxy.index(0, 0, proxy.index(0, 0, proxy.index(0, 0)));
    EXPECT_EQ(pFile.data().toString(), "N/A");
    EXPECT_EQ(proxy.index(0, 2, pFile.parent()).data().toString(), "r.rxcal");
    EXPECT_EQ(proxy.index(0, 1, pFile.parent()).data().toString(), "2020-09-13 12:26");
    EXPECT_EQ(proxy.headerData(0, Qt::Horizontal).toString(), "Calibration Group / Serial / Tag");
    EXPECT_EQ(proxy.columnCount(), 3);
}
