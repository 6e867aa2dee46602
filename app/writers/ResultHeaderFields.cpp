/*
 * Collects the HEAD texts from a site's processing metadata, the settings store and, when one is
 * loaded, the shared city list. Fields with no source stay empty QStrings, so the header writers
 * print an empty value. The coordinate fields, elevation and country are all skipped when the
 * location is not valid.
 */
#include "writers/ResultHeaderFields.h"

#include "common/VeltropUtil.h"
#include "maps/GeonamesCity.h"
#include "procmeta/ProcmetaData.h"

#include <QDate>
#include <QSettings>

#include <cmath>

ResultHeaderFields ResultHeaderFields::from(const ProcmetaData& metadata) {
    ResultHeaderFields f;
    f.siteName = metadata.processedSiteName;
    f.company = metadata.getRecData(Ex, 7, Qt::DisplayRole).toString();
    f.fileBy = QSettings().value("ExportProcessSitesDlg/Export_FileBy").toString();
    f.acqDate = metadata.processStart.toUTC().toString("MM/dd/yy");
    f.fileDate = QDate::currentDate().toString("MM/dd/yy");

    const QGeoCoordinate& location = metadata.location;
    if (location.isValid()) {
        // The degrees-minutes-seconds text is split into latitude first and longitude second;
        // value() yields an empty string for a missing part instead of failing.
        const QStringList parts =
            location.toString(QGeoCoordinate::DegreesMinutesSeconds).split(", ", Qt::KeepEmptyParts);
        f.latitude = VeltropUtil::geoCoordToTimeFormat(parts.value(0));
        f.longitude = VeltropUtil::geoCoordToTimeFormat(parts.value(1));
        // A location without altitude holds NaN and leaves the elevation empty; otherwise six
        // significant digits are kept.
        if (!std::isnan(location.altitude()))
            f.elevation = QString::number(location.altitude(), 'g', 6);
        // Never create the list here: writers run on the export worker thread.
        const GeonamesCity* cities = GeonamesCity::m_pInstance;
        // A null instance or an unloaded list leaves the country empty.
        if (cities && cities->isLoaded())
            f.country = cities->getNearestCity(WGS84_Location{location.longitude(), location.latitude()}).countryCode;
    }
    return f;
}
