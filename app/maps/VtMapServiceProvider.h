#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

enum MapServiceType : int32_t {
    OpenCycleMap = 0,
    OpenTopoMap = 1,
    WikimediaMap = 2,
    ThunderforestCycleMap = 3,
};

// One public tile service: names, URL pattern and zoom range. Builds tile URLs and identifiers only;
// the map layer does the downloading.
class VtMapServiceProvider {
public:
    VtMapServiceProvider() = default;
    explicit VtMapServiceProvider(MapServiceType type);
    virtual ~VtMapServiceProvider() = default;
    VtMapServiceProvider(const VtMapServiceProvider&) = default;
    VtMapServiceProvider& operator=(const VtMapServiceProvider&) = default;

    // Settings group "map": the account key of the keyed service. This build has no account, so
    // the default is empty; a user enters their own key under this name.
    static const char* const API_KEY_SETTING;
    static const char* const DEFAULT_API_KEY;

    QString getTileURL(int zoom, int64_t x, int64_t y) const;
    QString getOSMTileURL(int zoom, int64_t x, int64_t y) const;
    QString getThunderforestTileURL(int zoom, int64_t x, int64_t y) const;
    QString getTileID(int zoom, int64_t x, int64_t y) const;
    QString getOSMTileID(int zoom, int64_t x, int64_t y) const;
    QString getRandomMirrorPrefix() const;

    // Points the service at another host and path ("host/path/" ending in "/"), without mirrors;
    // used to reach a local tile server.
    void setEndpoint(bool https, const QString& basePath);

    bool isValid() const { return m_valid; }
    bool isHttps() const { return m_https; }
    const QString& getName() const { return m_name; }
    const QStringList& getMirrors() const { return m_mirrors; }
    const QString& getBasePath() const { return m_basePath; }
    const QString& getApiKey() const { return m_apiKey; }
    const QString& getAttribution() const { return m_attribution; }
    const QString& getExtension() const { return m_extension; }
    int getMaxZoom() const { return m_maxZoom; }
    int getMinZoom() const { return m_minZoom; }
    MapServiceType getType() const { return m_type; }

private:
    bool m_valid = false;
    bool m_https = false;
    QString m_name;
    QStringList m_mirrors;
    QString m_basePath;
    QString m_apiKey;
    QString m_attribution;
    QString m_extension = ".png";
    int32_t m_maxZoom = 18;
    int32_t m_minZoom = 2;
    MapServiceType m_type = OpenCycleMap;
};
