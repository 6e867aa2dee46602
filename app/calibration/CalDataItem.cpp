/*
 * A calibration file's node that turns stored header values into display text and draws the
 * default file in bold. Whenever latitude or longitude is stored, it looks up the nearest city and
 * its time zone for the two derived columns.
 */
#include "calibration/CalDataItem.h"

#include "calibration/CalTypeItem.h"
#include "calibration/CalibrationMetaTypes.h"
#include "maps/GeonamesCity.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"

#include <QDateTime>
#include <QFont>

namespace {
const QString kNotAvailable = QStringLiteral("N/A");

QString fieldText(const char* field, size_t width) {
    // The header fields are fixed-size arrays that may fill their whole width without a
    // terminating zero, so the length is capped at that width.
    return QString::fromLatin1(field, static_cast<int>(qstrnlen(field, static_cast<uint>(width))));
}
} // namespace

CalDataItem::CalDataItem(CalBaseItem* parent) : CalBaseItem(DataLevel, parent) {}

QVariant CalDataItem::data(int column, int role) const {
    // This role is asked for every column, so a default file's whole row is drawn bold.
    if (role == Qt::FontRole) {
        if (!value(IsDefault).toBool())
            return QVariant();
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    if (role == Qt::UserRole)
        return value(column);
    if (role != Qt::DisplayRole)
        return QVariant();

    switch (column) {
    case Timestamp:
        // For example, a stored 0 shows as 1970-01-01 00:00.
        return QDateTime::fromSecsSinceEpoch(value(Timestamp).toLongLong(), Qt::UTC).toString("yyyy-MM-dd hh:mm");
    case RxSerial: {
        // The serial is stored as header text. Text that is not a number and the value 0 both show
        // N/A, and leading zeros are dropped, so 00123 shows 123.
        const int serial = value(RxSerial).toString().toInt();
        return serial == 0 ? kNotAvailable : QString::number(serial);
    }
    case RxType: {
        bool ok = false;
        const int type = value(RxType).toInt(&ok);
        if (!ok || type < 0 || type >= RECEIVER_TYPE_COUNT)
            return value(RxType); // a type this program does not know is shown as its number
        const ReceiverInfo_S& r = receiverArray[type];
        return fieldText(r.commercialName, sizeof(r.commercialName));
    }
    case SensorTypeId: {
        int id = value(SensorTypeId).toInt();
        // A type outside the table shows the name of the table's first entry.
        if (id < 0 || id >= SENSOR_TYPE_COUNT)
            id = 0;
        const QString name = fieldText(sensorArray[id].commercialName, sizeof(sensorArray[id].commercialName));
        // Custom sensors carry their own code, which is shown in parentheses after the name.
        if (name == QLatin1String("CUSTOM"))
            return name + QStringLiteral(" (%1)").arg(value(CustomSensorCode).toString());
        return name;
    }
    case CalType: return CalTypeItem::familyName(value(CalType));
    default: return value(column);
    }
}

bool CalDataItem::setData(int column, const QVariant& v, int role) {
    const bool stored = CalBaseItem::setData(column, v, role);
    // A refused store, or a store to any other column, skips the lookup.
    if (!stored || (column != Latitude && column != Longitude))
        return stored;

    QString city = kNotAvailable;
    QString zone = kNotAvailable;
    const int type = value(CalType).toInt();
    const bool legacyFamily = type == UNIVERSAL_CAL_LEGACY_SENSOR || type == UNIVERSAL_CAL_LEGACY_RX;
    // The lookup needs both coordinates. While only one has been stored, as after the first of the
    // two stores, city and zone stay N/A.
    if (!legacyFamily && hasValue(Latitude) && hasValue(Longitude)) {
        WGS84_Location where;
        where.x = value(Longitude).toDouble();
        where.y = value(Latitude).toDouble();
        // 0, 0 is what a calibration made without a position fix stores.
        if (where.x != 0.0 || where.y != 0.0) {
            const Geoname nearest = GeonamesCity::instance()->getNearestCity(where);
            if (!nearest.asciiName.isEmpty()) {
                city = nearest.asciiName;
                zone = nearest.timeZone.isEmpty() ? kNotAvailable : nearest.timeZone;
            }
        }
    }
    const bool cityStored = CalBaseItem::setData(NearestCity, city, role);
    const bool zoneStored = CalBaseItem::setData(TimeZone, zone, role);
    return stored && cityStored && zoneStored;
}
