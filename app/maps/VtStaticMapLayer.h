#pragma once

#include "maps/VtMapCache.h"
#include "maps/VtMapLayer.h"
#include "maps/VtMapProjection.h"
#include "maps/VtMapServiceProvider.h"

#include <QGeoCoordinate>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <cstdint>

class QGraphicsPixmapItem;
class QNetworkReply;

// The raster background of a map: a square window of web-map tiles around a centre at one zoom,
// drawn in the Web Mercator plane. Tiles come from the project's cache, missing ones from the tile
// service, at most two downloads at a time; each downloaded tile is cached.
class VtStaticMapLayer : public VtMapLayer {
    Q_OBJECT
public:
    VtStaticMapLayer(const VtMapServiceProvider& service, double zOrder, QObject* parent = nullptr);
    ~VtStaticMapLayer() override;

    static const char* const USER_AGENT;
    static const int DEFAULT_TRANSFER_TIMEOUT_MS = 10000;
    static const int MAX_DOWNLOADS = 2;

    bool renderTo(QGraphicsScene* scene) override;
    void setCurrentViewAsMapArea();
    void setMapArea(const QGeoCoordinate& centre, int zoom, int span);
    void setMapProvider(MapServiceType type);
    void clearMap();

    bool checkService();
    bool checkUrl(const QUrl& url);

    void drawTile(int zoom, int64_t x, int64_t y, QPixmap pixmap);
    QRectF getTileBBoxOnMap(int zoom, int64_t x, int64_t y) const;

    // Where tiles and the connectivity probe are fetched from. The defaults are the public hosts;
    // a local tile server replaces them (scheme, host and base path of every service).
    void setServiceEndpoint(bool https, const QString& basePath);
    void setProbeAddress(const QUrl& url) { m_probeAddress = url; }
    const QUrl& probeAddress() const { return m_probeAddress; }
    // Bound of the service check and of every tile download without progress, in milliseconds.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    int transferTimeout() const { return m_transferTimeoutMs; }

    const VtMapServiceProvider& service() const { return m_service; }
    VtMapCache& cache() { return m_cache; }
    const VtMapCache& cache() const { return m_cache; }
    bool isServiceAvailable() const { return m_serviceAvailable; }
    const QString& serviceErrorMsg() const { return m_serviceErrorMsg; }
    int activeDownloads() const { return m_activeDownloads; }
    int pendingRequests() const { return m_pendingRequests.size(); }
    bool isDirty() const { return m_dirty; }
    int zoom() const { return m_zoom; }
    int span() const { return m_span; }
    int maxZoom() const { return m_maxZoom; }
    int minZoom() const { return m_minZoom; }
    const QGeoCoordinate& centre() const { return m_centre; }
    const VtMapProjection& projection() const { return m_projection; }
    const QMap<QString, QGraphicsPixmapItem*>& drawnTiles() const { return m_drawnTiles; }

    // The URL text with its query removed: what a log may show of a tile URL.
    static QString urlForLog(const QUrl& url);

signals:
    void cancelDownloading();

public slots:
    void update(bool cachedOnly = false, bool forceUpdateAll = false) override;
    void cancelUpdate();
    void drawTileFromInternet(QNetworkReply* reply);

private:
    void startDownload(const QNetworkRequest& request);
    QNetworkRequest makeRequest(const QUrl& url) const;
    void cancelInFlight();
    QString logSafe(const QString& text, const QUrl& url) const;

    bool m_dirty = false;
    int32_t m_zoom = 15;
    int32_t m_maxZoom = 18;
    int32_t m_minZoom = 2;
    QGeoCoordinate m_centre;
    int32_t m_span = 5;
    VtMapProjection m_projection;
    VtMapServiceProvider m_service;
    VtMapCache m_cache;
    int32_t m_activeDownloads = 0;
    QList<QNetworkRequest> m_pendingRequests;
    QUrl m_probeAddress;
    bool m_serviceAvailable = false;
    QString m_serviceErrorMsg;
    QMap<QString, QGraphicsPixmapItem*> m_drawnTiles;

    // Replies started for the current window. A reply not in this set belongs to a cancelled
    // window: it never counts as a download slot.
    QSet<QNetworkReply*> m_activeReplies;
    QNetworkReply* m_checkReply = nullptr;
    bool m_updating = false;
    int m_transferTimeoutMs = DEFAULT_TRANSFER_TIMEOUT_MS;
    bool m_hasEndpoint = false;
    bool m_endpointHttps = false;
    QString m_endpointBasePath;
};
