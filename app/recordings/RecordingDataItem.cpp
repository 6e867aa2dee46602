/*
 * Holds one recording's columns in the tree and answers data from stored values or values computed
 * on each call. UserRole returns stored values except for grid-derived values, grid existence,
 * channel presence and warnings. DisplayRole and EditRole format text, often by calling data again
 * on other columns or on UserRole. Grid values come from the GridManager of the folder that holds
 * the recording's FilePath, and any failure yields an empty grid. headerData gives translated
 * titles for stored columns.
 */
#include "recordings/RecordingDataItem.h"

#include "common/VeltropUtil.h"
#include "maps/Geoname.h"
#include "projectsettings/GridManager.h"

#include <QDir>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QLocale>
#include <QTimeZone>
#include <QtDebug>
#include <algorithm>
#include <cmath>

using namespace RecordingDataCol;

namespace {

// Used with QLocale for the start and stop text; the summary format adds the weekday.
const char* const DateTimeFormat = "MMM dd yyyy hh:mm:ss";
const char* const SummaryDateTimeFormat = "ddd MMM dd yyyy hh:mm:ss";

// The channels whose presence columns 101 to 111 answer, in column order.
const char* const PresenceTags[] = {"E1", "E2", "E3", "E4", "E5", "H1",
                                    "H2", "H3", "H4", "H5", "H6"};

// These columns have display and edit values that differ from storage; all others return
// storedData directly. Presence columns reach the default branch of data, which answers with their
// UserRole value.
bool isComputedForDisplay(int column) {
    switch (column) {
    case StationName: case StationNameWithDuration: case StartDateTime: case StopDateTime:
    case StartTimeText: case StopTimeText: case Duration: case SummaryHtml: case Timezone:
    case Location: case ClosestCity: case Declination: case H1Azimuth: case H4Azimuth:
    case GridAzimuth: case GridDeclination: case LineTrueAzimuth: case MapLocation:
    case MagSourceText:
        return true;
    default:
        return column >= HasE1 && column <= HasH6;
    }
}

// Only these columns compute a UserRole value. GridExists and RecordingWarnings are computed only
// here, so their display value is the stored one.
bool isComputedForUser(int column) {
    switch (column) {
    case GridAzimuth: case GridDeclination: case LineTrueAzimuth: case MapLocation:
    case GridExists: case RecordingWarnings:
        return true;
    default:
        return column >= HasE1 && column <= HasH6;
    }
}

} // namespace

RecordingDataItem::RecordingDataItem(SiteTreeItemTypes type, RecordingTreeItem* parent)
    : RecordingTreeItem(type, parent) {
    // New items start as REC_TYPE_UNKNOWN rather than with an empty type cell.
    setData(RecordingTypeCol, QVariant::fromValue(REC_TYPE_UNKNOWN));
}

bool RecordingDataItem::operator==(const RecordingDataItem& other) const {
    // Two items are equal when their UniqueID display values match; no other column is compared.
    return data(UniqueID, Qt::DisplayRole) == other.data(UniqueID, Qt::DisplayRole);
}

int RecordingDataItem::columnCount() const {
    return RecordingDataCol::Count;
}

// Brings an angle into [-180, 180], and returns NaN or infinity unchanged. Examples: 370 gives 10,
// 350 gives -10, -350 gives 10, and 180 stays 180.
double RecordingDataItem::wrapAzimuth(double degrees) {
    if (!std::isfinite(degrees))
        return degrees;
    double x = std::fmod(degrees, 360.0);
    if (x > 180.0)
        x -= 360.0;
    else if (x < -180.0)
        x += 360.0;
    return x;
}

namespace {

// The grid of the recording's project named in column 87; the empty grid when there is no
// project folder, no such grid, or the store cannot be read.
GridData recordingGrid(const QVariant& filePath, const QString& gridId, bool* exists = nullptr) {
    // exists is cleared first, so every early return reports a missing grid.
    if (exists)
        *exists = false;
    const QString folder = filePath.toString();
    if (folder.isEmpty())
        return {};
    // The project folder is the parent of the cleaned path; for "/p/rec/" the cleaned path is
    // "/p/rec" and the project is "/p".
    const QString project = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    try {
        const GridManager* store = GridManager::getInstance(project);
        if (!store)
            return {};
        if (exists)
            *exists = store->containsGrid(gridId);
        return store->getGrid(gridId);
    } catch (...) {
        // A view asks on every repaint: a store that cannot be read answers nothing.
        return {};
    }
}

RecordingType recordingTypeOf(const QVariant& value) {
    bool ok = false;
    // A value that does not convert to int reads as REC_TYPE_UNKNOWN.
    const int t = value.toInt(&ok);
    return ok ? static_cast<RecordingType>(t) : REC_TYPE_UNKNOWN;
}

} // namespace

QVariant RecordingDataItem::data(int column, int role) const {
    if (role == Qt::UserRole) {
        if (!isComputedForUser(column))
            return storedData(column);
        switch (column) {
        case GridAzimuth:
            return recordingGrid(storedData(FilePath), storedData(GridId).toString()).azimuth;
        case GridDeclination:
            return recordingGrid(storedData(FilePath), storedData(GridId).toString()).declination;
        case LineTrueAzimuth: {
            const GridData grid = recordingGrid(storedData(FilePath), storedData(GridId).toString());
            // The raw sum is not wrapped here. For azimuth 170 and declination 20 this returns
            // 190, while the display role wraps it to -170.
            return grid.azimuth + grid.declination;
        }
        case MapLocation: {
            const QVariant ref = storedData(DipoleLocationRef);
            bool ok = false;
            const int r = ref.toInt(&ok);
            // An unreadable, Unspecified or ReceiverLocation reference uses the receiver's
            // Location. A reference other than GridOrigin uses the stored MapLocation. GridOrigin
            // uses the grid's origin, or Location when no grid is found.
            if (!ok || r == Unspecified || r == ReceiverLocation)
                return storedData(Location);
            if (r != GridOrigin)
                return storedData(MapLocation);
            const GridData grid = recordingGrid(storedData(FilePath), storedData(GridId).toString());
            if (grid.id.isEmpty())
                return storedData(Location);
            return QVariant::fromValue(QGeoCoordinate(grid.lat, grid.lon));
        }
        case GridExists: {
            bool exists = false;
            recordingGrid(storedData(FilePath), storedData(GridId).toString(), &exists);
            return exists;
        }
        case RecordingWarnings: {
            WarningInfo info;
            // The number prefix is the count of messages so far plus one.
            if (storedData(MissingFrames).toInt() > 0) {
                info.flags |= WarningInfo::Error;
                info.messages << QObject::tr("%1. Missing frames were found").arg(info.messages.size() + 1);
            }
            const QVariant map = storedData(ChannelMapCol);
            // canConvert guards value<ChannelMap>, so a cell without a map adds no board warning.
            if (map.canConvert<ChannelMap>() && map.value<ChannelMap>().channelBoardMismatch()) {
                info.flags |= WarningInfo::Error;
                info.messages << QObject::tr("<img src='%1'> Unsupported channel board combination. "
                                             "Contact customer support.")
                                     .arg(QStringLiteral(":/icons/fugue/exclamation-red.png"));
            }
            return QVariant::fromValue(info);
        }
        default: {
            // Channel present and on. The loaders append one channel row per tag in map order,
            // so the child at the map's index is the channel only when the map's indexes run
            // 0..n-1; otherwise the row carrying the tag is the channel.
            const QString tag = QString::fromLatin1(PresenceTags[column - HasE1]);
            // The map gives the channel's index for the tag, and a negative index means the
            // channel is absent.
            const int index = storedData(ChannelMapCol).value<ChannelMap>()[tag.toStdString()];
            if (index < 0)
                return false;
            RecordingTreeItem* chan = child(index);
            // Column 0 of the channel row must carry the tag; otherwise the child is looked up by
            // name.
            if (!chan || chan->data(0, Qt::DisplayRole).toString() != tag)
                chan = childByName(tag);
            // Column 2 of the channel row gives the on flag. If no child is found, the channel
            // counts as off.
            return chan ? chan->data(2, Qt::DisplayRole).toBool() : false;
        }
        }
    }
    // Roles other than display and edit get an invalid QVariant.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (!isComputedForDisplay(column))
        return storedData(column);

    switch (column) {
    case StationName: {
        // Only CSAMT recordings build their name from the line and station range; every other type
        // shows the stored name.
        if (recordingTypeOf(storedData(RecordingTypeCol)) != REC_TYPE_CSAMT)
            return storedData(StationName);
        QVector<int> stations;
        for (int i = 0; i < childCount(); ++i) {
            const RecordingTreeItem* chan = child(i);
            // A child counts when its column 1 holds a valid 0. Its station number comes from
            // column 47.
            if (chan->data(1, Qt::DisplayRole).toInt() == 0 && chan->data(1, Qt::DisplayRole).isValid())
                stations << chan->data(47, Qt::DisplayRole).toInt();
        }
        const QString line = storedData(LineIndex).toString();
        // Without any electric dipole the stations are unknown: the line alone.
        if (stations.isEmpty())
            return QStringLiteral("L%1").arg(line);
        const auto range = std::minmax_element(stations.cbegin(), stations.cend());
        // For line "3" and stations 12, 10 and 15, this gives "L3: S10-S15".
        return QStringLiteral("L%1: S%2-S%3").arg(line).arg(*range.first).arg(*range.second);
    }
    case StationNameWithDuration:
        // Both parts use the display values, so a CSAMT recording shows its line and station range
        // followed by the formatted duration.
        return data(StationName, Qt::DisplayRole).toString() + QStringLiteral(" (") +
               data(Duration, Qt::DisplayRole).toString() + QLatin1Char(')');
    case StartDateTime:
    case StopDateTime: {
        const QDateTime stored = storedData(column).toDateTime();
        const QVariant zoneValue = storedData(Timezone);
        const QTimeZone zone = zoneValue.value<QTimeZone>();
        // Without a valid stored zone, a warning is logged and the stored time is returned
        // unconverted.
        if (!zoneValue.isValid() || !zone.isValid()) {
            qWarning() << "no timezone set while fetching start/stop time";
            return stored;
        }
        // The time is converted into the recording's zone, so the text columns built from it
        // follow that zone.
        return stored.toTimeZone(zone);
    }
    case StartTimeText:
    case StopTimeText: {
        const QDateTime when = data(column == StartTimeText ? StartDateTime : StopDateTime, Qt::DisplayRole).toDateTime();
        const QLocale locale;
        QString text = locale.toString(when, QLatin1String(DateTimeFormat));
        // When LocalTime is set, the text adds the long name of the closest city's zone at that
        // moment.
        if (storedData(LocalTime).toBool()) {
            const Geoname city = storedData(ClosestCity).value<Geoname>();
            const QTimeZone cityZone(city.timeZone.toUtf8());
            text += QStringLiteral(" (Local) ") + cityZone.displayName(when, QTimeZone::LongName, locale);
        }
        // The stored GPS suffix always follows, and " (Ongoing)" is added only to the stop text of
        // a recording still in progress.
        text += storedData(GpsTimeSuffix).toString();
        if (column == StopTimeText && storedData(InProgress).toBool())
            text += QStringLiteral(" (Ongoing)");
        return text;
    }
    case Duration:
        return VeltropUtil::getDurationStr(storedData(Duration).toLongLong(), false);
    case SummaryHtml:
        return summaryHtml();
    case Timezone: {
        const QTimeZone zone = storedData(Timezone).value<QTimeZone>();
        if (!zone.isValid())
            return QString();
        // The long name is that of standard time, whatever the recording's dates.
        return zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName, QLocale());
    }
    case Location:
        return storedData(Location).value<QGeoCoordinate>().toString(
            QGeoCoordinate::DegreesMinutesSecondsWithHemisphere);
    case ClosestCity:
        return storedData(ClosestCity).value<Geoname>().name;
    case Declination:
        return storedData(Declination).toDouble();
    case H1Azimuth:
    case H4Azimuth: {
        if (recordingTypeOf(storedData(RecordingTypeCol)) != REC_TYPE_CSAMT)
            return storedData(column);
        const double v = data(LineTrueAzimuth, Qt::DisplayRole).toDouble() - 90.0;
        // A CSAMT recording's H1 and H4 both take the wrapped line azimuth minus 90, kept in [0,
        // 360). For a line at 30 this gives -60, shown as 300.
        return v >= 0.0 ? v : v + 360.0;
    }
    case GridAzimuth:
    case GridDeclination:
        // The grid's raw values are returned without formatting.
        return data(column, Qt::UserRole);
    case LineTrueAzimuth:
        // Wrapping happens only for display; the UserRole value stays the raw sum.
        return wrapAzimuth(data(LineTrueAzimuth, Qt::UserRole).toDouble());
    case MapLocation: {
        const QGeoCoordinate at = data(MapLocation, Qt::UserRole).value<QGeoCoordinate>();
        return VeltropUtil::getFormattedLatitudeCoord(at.latitude()) + QLatin1Char(' ') +
               VeltropUtil::getFormattedLongitudeCoord(at.longitude());
    }
    case MagSourceText:
        // The text is "channel - recording", followed by (Local) when the source recording is this
        // one and (Borrowed) otherwise.
        return storedData(MagSourceChannel).toString() + QStringLiteral(" - ") +
               storedData(MagSourceRecording).toString() + QLatin1Char(' ') +
               (storedData(MagSourceRecording) == storedData(UniqueID) ? QStringLiteral("(Local)")
                                                                       : QStringLiteral("(Borrowed)"));
    default:
        // Only presence columns reach this branch; they display their UserRole value.
        return data(column, Qt::UserRole);
    }
}

// Builds the tool tip from the instrument, the start and stop times, the station name, the
// coordinates, the operator, the notes and any warnings. The times come from the display role, so
// they are already converted to the recording's zone.
QString RecordingDataItem::summaryHtml() const {
    const QString br = QStringLiteral("<br/>");
    const QString sep = QStringLiteral(": ");
    const QString timeSuffix = storedData(LocalTime).toBool() ? QStringLiteral(" (Local)<br/>")
                                                              : QStringLiteral(" (GPS)<br/>");
    const QLocale locale;
    // User texts go into HTML escaped, so a note such as "a<b" cannot cut the tool tip short.
    QString html = QStringLiteral("<html>") + storedData(InstrumentID).toString().toHtmlEscaped() + br;
    html += QObject::tr("Start Time") + sep +
            locale.toString(data(StartDateTime, Qt::DisplayRole).toDateTime(),
                            QLatin1String(SummaryDateTimeFormat)) +
            timeSuffix;
    html += QObject::tr("Stop Time") + sep +
            locale.toString(data(StopDateTime, Qt::DisplayRole).toDateTime(),
                            QLatin1String(SummaryDateTimeFormat)) +
            timeSuffix;
    // CSAMT names are left out, because their name is the line and station range rather than a
    // station.
    if (recordingTypeOf(storedData(RecordingTypeCol)) != REC_TYPE_CSAMT)
        html += QObject::tr("Station Name") + sep +
                data(StationName, Qt::DisplayRole).toString().toHtmlEscaped() + br;
    const QGeoCoordinate at = storedData(Location).value<QGeoCoordinate>();
    html += QObject::tr("Latitude") + sep + VeltropUtil::getFormattedLatitudeCoord(at.latitude()) + br;
    html += QObject::tr("Longtitude") + sep + VeltropUtil::getFormattedLongitudeCoord(at.longitude()) + br;
    // The altitude is printed to at most six significant digits.
    html += QObject::tr("Altitude") + sep + QString::number(at.altitude(), 'g', 6) + br;
    html += QObject::tr("Operator") + sep + storedData(Operators).toString().toHtmlEscaped() + br;
    html += QObject::tr("Notes") + sep + storedData(Notes).toString().toHtmlEscaped();
    const WarningInfo warnings = data(RecordingWarnings, Qt::UserRole).value<WarningInfo>();
    // Warnings are added only when a flag is set, one message per line.
    if (warnings.flags != 0)
        html += QObject::tr("<br/><br/>The following warnings were detected for this recording:<br/>%1")
                    .arg(warnings.messages.join(br));
    html += QStringLiteral("</html>");
    return html;
}

QVariant RecordingDataItem::headerData(int column) const {
    const char* text = nullptr;
    switch (column) {
    // QT_TRANSLATE_NOOP marks each title under the "QObject" context, so the QObject::tr call
    // below finds its translation.
    case UniqueID: text = QT_TRANSLATE_NOOP("QObject", "Recording Unique ID"); break;
    case SurveyTechniqueCol: text = QT_TRANSLATE_NOOP("QObject", "Survey Technique"); break;
    case RecordingTypeCol: text = QT_TRANSLATE_NOOP("QObject", "Recording Type"); break;
    case StationName: text = QT_TRANSLATE_NOOP("QObject", "Station Name"); break;
    case SurveyName: text = QT_TRANSLATE_NOOP("QObject", "Survey Name"); break;
    case CompanyName: text = QT_TRANSLATE_NOOP("QObject", "Company Name"); break;
    case Operators: text = QT_TRANSLATE_NOOP("QObject", "Operator"); break;
    case Notes: text = QT_TRANSLATE_NOOP("QObject", "Notes"); break;
    case StartDateTime: text = QT_TRANSLATE_NOOP("QObject", "Start Time"); break;
    case StopDateTime: text = QT_TRANSLATE_NOOP("QObject", "Stop Time"); break;
    case Duration: text = QT_TRANSLATE_NOOP("QObject", "Duration"); break;
    case SiteStatus: text = QT_TRANSLATE_NOOP("QObject", "Status"); break;
    case RxType: text = QT_TRANSLATE_NOOP("QObject", "Receiver Type"); break;
    case InstrumentID: text = QT_TRANSLATE_NOOP("QObject", "Instrument ID"); break;
    case InstrumentVersion: text = QT_TRANSLATE_NOOP("QObject", "Instrument Version"); break;
    case BoardModel: text = QT_TRANSLATE_NOOP("QObject", "Board Model"); break;
    case BoardSerial: text = QT_TRANSLATE_NOOP("QObject", "Board Serial"); break;
    case TimingSerial: text = QT_TRANSLATE_NOOP("QObject", "Timing Serial"); break;
    case TimingHardwareVersion: text = QT_TRANSLATE_NOOP("QObject", "Timing Hardware Version"); break;
    case TimingCPLD: text = QT_TRANSLATE_NOOP("QObject", "Timing CPLD"); break;
    case TimingFirmwareVersion: text = QT_TRANSLATE_NOOP("QObject", "Timing Firmware Version"); break;
    case Timezone: text = QT_TRANSLATE_NOOP("QObject", "Timezone"); break;
    case TimezoneOffset: text = QT_TRANSLATE_NOOP("QObject", "Timezone Offset"); break;
    case LocalTime: text = QT_TRANSLATE_NOOP("QObject", "Local time"); break;
    case Location: text = QT_TRANSLATE_NOOP("QObject", "Location"); break;
    case Country: text = QT_TRANSLATE_NOOP("QObject", "Country"); break;
    case ClosestCity: text = QT_TRANSLATE_NOOP("QObject", "Closest City"); break;
    case LayoutType: text = QT_TRANSLATE_NOOP("QObject", "Layout Type"); break;
    case MissingFrames: text = QT_TRANSLATE_NOOP("QObject", "Missing Frames"); break;
    case IsDecimated: text = QT_TRANSLATE_NOOP("QObject", "Decimated"); break;
    case DecimationScheme: text = QT_TRANSLATE_NOOP("QObject", "Dec Scheme"); break;
    case Declination: text = QT_TRANSLATE_NOOP("QObject", "Declination"); break;
    case GpsMin: text = QT_TRANSLATE_NOOP("QObject", "GPS Min"); break;
    case GpsMax: text = QT_TRANSLATE_NOOP("QObject", "GPS Max"); break;
    case TemperatureMin: text = QT_TRANSLATE_NOOP("QObject", "Temperature Min"); break;
    case TemperatureMax: text = QT_TRANSLATE_NOOP("QObject", "Temperature Max"); break;
    case ChannelMapCol: text = QT_TRANSLATE_NOOP("QObject", "Channel Map"); break;
    case E1Azimuth: text = QT_TRANSLATE_NOOP("QObject", "E1 Azimuth"); break;
    case H1Azimuth: text = QT_TRANSLATE_NOOP("QObject", "H1 Azimuth"); break;
    case H4Azimuth: text = QT_TRANSLATE_NOOP("QObject", "H4 Azimuth"); break;
    case ElectricFilterType: text = QT_TRANSLATE_NOOP("QObject", "Electric Filter Type"); break;
    case NumberOfStacks: text = QT_TRANSLATE_NOOP("QObject", "Number of Stacks"); break;
    case NumberOfOctaves: text = QT_TRANSLATE_NOOP("QObject", "Number of Octaves"); break;
    case FrequencySchedule: text = QT_TRANSLATE_NOOP("QObject", "Frequency Schedule"); break;
    case Writable: text = QT_TRANSLATE_NOOP("QObject", "Writable"); break;
    case FilePath: text = QT_TRANSLATE_NOOP("QObject", "File Path"); break;
    // Computed-only columns and unlisted columns get no title.
    default: return {};
    }
    return QObject::tr(text);
}
