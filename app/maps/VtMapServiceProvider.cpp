/*
 * Describes one tile service by its type. The constructor fills the scheme, host path, mirrors and
 * attribution, plus a key read from settings for the keyed service, and it marks the provider
 * valid only for known types. URLs are built from the scheme, an optional random mirror prefix,
 * the base path and a zoom/x/y identifier with the file extension. Every public builder except
 * getOSMTileID refuses to work on an invalid provider.
 */
#include "maps/VtMapServiceProvider.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QtDebug>

const char* const VtMapServiceProvider::API_KEY_SETTING = "tileApiKey";
const char* const VtMapServiceProvider::DEFAULT_API_KEY = "";

namespace {
const char* const OSM_CREDIT =
    "%1<a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a>&nbsp;contributors";

// Shared by both cycle services; the constructor later replaces its %1.
QString cycleCredit() {
    return QString("<div>") + OSM_CREDIT +
           ". Tiles courtesy of&nbsp;<a href=\"https://www.thunderforest.com/\">Thunderforest</a></div>";
}
} // namespace

VtMapServiceProvider::VtMapServiceProvider(MapServiceType type) : m_type(type) {
    const QStringList abc{"a", "b", "c"};
    switch (type) {
    case OpenCycleMap:
        m_https = false;
        m_name = "Open Cycle Map";
        m_mirrors = abc;
        m_basePath = "tile.opencyclemap.org/cycle/";
        m_attribution = cycleCredit();
        break;
    case OpenTopoMap:
        m_https = true;
        m_name = "Open Topo Map";
        m_mirrors = abc;
        m_basePath = "tile.opentopomap.org/";
        m_maxZoom = 17;
        m_attribution = QString("<div>") + OSM_CREDIT +
                        ",&nbsp;SRTM. Tiles courtesy of:&nbsp;%1&nbsp;<a href=\"https://opentopomap.org\">OpenTopoMap</a>"
                        "(<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC-BY-SA</a>)</div>";
        break;
    case WikimediaMap:
        m_https = true;
        m_name = "Wikimedia Map";
        // There is no mirror list, so URLs for this service carry no prefix.
        m_basePath = "tile.openstreetmap.org/";
        m_attribution = QString("<div>") + OSM_CREDIT +
                        ". Tiles courtesy of&nbsp;<a href=\"https://foundation.wikimedia.org/wiki/Maps_Terms_of_Use\">"
                        "Wikimedia Foundation</a></div>";
        break;
    case ThunderforestCycleMap: {
        // Over https: the key is part of every URL and must not travel in clear.
        m_https = true;
        m_name = "Thunderforest Cycle Map";
        m_mirrors = abc;
        m_basePath = "tile.thunderforest.com/cycle/";
        m_attribution = cycleCredit();
        QSettings settings;
        settings.beginGroup("map");
        // Surrounding whitespace is trimmed, so a pasted key with spaces or a line break still
        // forms a clean query value.
        m_apiKey = settings.value(API_KEY_SETTING, QString::fromLatin1(DEFAULT_API_KEY)).toString().trimmed();
        settings.endGroup();
        break;
    }
    default:
        // Returning here skips the validity flag, so every URL builder refuses this provider.
        qWarning() << "Unsupported Map service provider!";
        return;
    }
    // QString::replace changes every "%1", so the topo credit's second placeholder gets the same
    // character as the first.
    m_attribution.replace("%1", QChar(0x00A9));
    m_valid = true;
}

void VtMapServiceProvider::setEndpoint(bool https, const QString& basePath) {
    m_https = https;
    // For example "tiles/osm" becomes "tiles/osm/"; the cleared mirrors make getRandomMirrorPrefix
    // return an empty prefix.
    m_basePath = basePath.endsWith('/') ? basePath : basePath + '/';
    m_mirrors.clear();
}

QString VtMapServiceProvider::getTileURL(int zoom, int64_t x, int64_t y) const {
    if (!m_valid) {
        qWarning() << "Invalid provider! cannot getTileURL";
        return QString();
    }
    switch (m_type) {
    case OpenCycleMap:
    case OpenTopoMap:
    case WikimediaMap:
        return getOSMTileURL(zoom, x, y);
    case ThunderforestCycleMap:
        return getThunderforestTileURL(zoom, x, y);
    default:
        // Only the four handled types ever set m_valid, so a valid provider never reaches this.
        return QString("");
    }
}

QString VtMapServiceProvider::getOSMTileURL(int zoom, int64_t x, int64_t y) const {
    if (!m_valid) {
        qWarning() << "Invalid provider! cannot getTileURL";
        return QString();
    }
    return QString(m_https ? "https://" : "http://") + getRandomMirrorPrefix() + m_basePath + getOSMTileID(zoom, x, y);
}

QString VtMapServiceProvider::getThunderforestTileURL(int zoom, int64_t x, int64_t y) const {
    if (!m_valid) {
        qWarning() << "Invalid provider! cannot getTileURL";
        return QString();
    }
    // The key goes into the query string appended to the OSM-style URL.
    return getOSMTileURL(zoom, x, y) + "?apikey=" + m_apiKey;
}

QString VtMapServiceProvider::getTileID(int zoom, int64_t x, int64_t y) const {
    if (!m_valid) {
        qWarning() << "Invalid provider! cannot getTileID";
        return QString();
    }
    return getOSMTileID(zoom, x, y);
}

QString VtMapServiceProvider::getOSMTileID(int zoom, int64_t x, int64_t y) const {
    // For example, zoom 5, x 9 and y 11 give "5/9/11.png" with the default extension.
    return QString("%1/%2/%3").arg(zoom).arg(x).arg(y) + m_extension;
}

QString VtMapServiceProvider::getRandomMirrorPrefix() const {
    if (!m_valid) {
        qWarning() << "Invalid provider! cannot getRadomMirrorPrefix";
        return QString("");
    }
    if (m_mirrors.isEmpty())
        return QString("");
    // bounded gives an index in [0, size), so each mirror is equally likely; with a, b and c the
    // prefix is "a.", "b." or "c.".
    const int index = int(QRandomGenerator::global()->bounded(quint32(m_mirrors.size())));
    return m_mirrors.at(index) + ".";
}
