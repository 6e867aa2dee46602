/*
 * Keeps a square window of web-map tiles drawn in a graphics scene and downloads the tiles its
 * cache lacks. setMapArea or setCurrentViewAsMapArea choose the centre, zoom and span and mark the
 * layer dirty. update then walks the window: it draws cached tiles, draws no-data tiles when the
 * service is down, and otherwise starts or queues downloads, with at most MAX_DOWNLOADS running.
 * Every finished reply of the network manager reaches drawTileFromInternet, which draws and caches
 * the tile and hands its slot to the next queued request. Replies of a cancelled window and the
 * reply of the blocking service check are told apart through m_activeReplies and m_checkReply.
 */
#include "maps/VtStaticMapLayer.h"

#include <QApplication>
#include <QEventLoop>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>
#include <cmath>

const char* const VtStaticMapLayer::USER_AGENT = "Orvanta/1.0 (Veltrop Geophysics Ltd.)";

namespace {
// The tile request remembers which service it was made for, so a late reply is never cached
// under another service's folder.
const QNetworkRequest::Attribute SERVICE_ATTRIBUTE = QNetworkRequest::User;

// Reads zoom, x and y from the last three path segments, with the last one cut at its first dot:
// "…/15/17601/10744.png" gives 15, 17601 and 10744. Returns false when there are fewer than three
// segments or any part is not a number.
bool tileFromUrl(const QUrl& url, int& zoom, int64_t& x, int64_t& y) {
    const QStringList parts = url.toString().split('/');
    if (parts.size() < 3)
        return false;
    bool okZ = false, okX = false, okY = false;
    zoom = parts.at(parts.size() - 3).toInt(&okZ);
    x = parts.at(parts.size() - 2).toLongLong(&okX);
    const QString last = parts.last();
    y = last.left(last.indexOf('.')).toLongLong(&okY);
    return okZ && okX && okY;
}
} // namespace

VtStaticMapLayer::VtStaticMapLayer(const VtMapServiceProvider& service, double zOrder, QObject* parent)
    : VtMapLayer(zOrder, parent),
      m_centre(VtMapProjection::VELTROP_COORD),
      m_projection(WebMercator),
      m_service(service),
      m_probeAddress(QStringLiteral("http://example.com/")),
      m_serviceErrorMsg(QStringLiteral("Service Online")) {
    // Every reply of the manager arrives at this slot, tile downloads and service checks alike.
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &VtStaticMapLayer::drawTileFromInternet);
}

VtStaticMapLayer::~VtStaticMapLayer() {
    // Replies still running are deleted with the manager; none may reach this half-destroyed layer.
    m_networkManager->disconnect(this);
    m_pendingRequests.clear();
    m_drawnTiles.clear();
}

// Removes user info as well as the query, so neither part of the URL appears in a log.
QString VtStaticMapLayer::urlForLog(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo); }

QString VtStaticMapLayer::logSafe(const QString& text, const QUrl& url) const {
    // Qt's error texts hold the whole URL, and with it the account key.
    QString safe = text;
    const QString plain = urlForLog(url);
    // Each textual form of the URL is replaced by the stripped one, because an error text may
    // contain any of them.
    for (const QString& form : {url.toString(), QString::fromLatin1(url.toEncoded()), url.toDisplayString()})
        if (!form.isEmpty())
            safe.replace(form, plain);
    // The key is masked after the URL swap, which catches copies of it outside any URL form.
    if (!m_service.getApiKey().isEmpty())
        safe.replace(m_service.getApiKey(), QStringLiteral("***"));
    return safe;
}

// The endpoint is stored in the layer as well as applied, because setMapProvider builds a fresh
// provider that must receive the same endpoint.
void VtStaticMapLayer::setServiceEndpoint(bool https, const QString& basePath) {
    m_hasEndpoint = true;
    m_endpointHttps = https;
    m_endpointBasePath = basePath;
    m_service.setEndpoint(https, basePath);
}

// Fails without a scene or with an invalid centre. Only a change of scene marks the layer dirty,
// so passing the same scene again triggers no reload.
bool VtStaticMapLayer::renderTo(QGraphicsScene* scene) {
    if (!scene || !m_centre.isValid())
        return false;
    if (scene != m_scene) {
        m_scene = scene;
        m_dirty = true;
    }
    return true;
}

void VtStaticMapLayer::setMapArea(const QGeoCoordinate& centre, int zoom, int span) {
    // The whole call is rejected on an invalid centre, a span over 10 or a zoom above the
    // provider's maximum. An accepted area removes the drawn tiles and leaves fetching to the next
    // update.
    if (!centre.isValid() || span > 10 || zoom > m_maxZoom) {
        qWarning() << "Invalid input for VtStaticMapLayer::setMapArea, no setting applied";
        return;
    }
    m_zoom = zoom;
    m_centre = centre;
    m_span = span;
    clearMap();
    m_dirty = true;
}

void VtStaticMapLayer::clearMap() {
    // Without a scene, nothing is removed and the map of drawn tiles is kept.
    if (!m_scene)
        return;
    for (QGraphicsPixmapItem* item : qAsConst(m_drawnTiles)) {
        m_scene->removeItem(item);
        delete item;
    }
    m_drawnTiles.clear();
}

void VtStaticMapLayer::setCurrentViewAsMapArea() {
    if (!m_scene || m_scene->views().isEmpty()) {
        qWarning() << "scene not initialized, setCurrentViewAsMapArea failed.";
        return;
    }
    const QGraphicsView* view = m_scene->views().first();
    const int w = view->width();
    const int h = view->height();
    // The centre and the visible width are taken in scene units from the first view's pixel
    // corners.
    const QPointF centre = view->mapToScene(QPoint((w - 1) / 2, (h - 1) / 2));
    const double visibleWidth = std::abs(view->mapToScene(QPoint(w - 1, 0)).x() - view->mapToScene(QPoint(0, 0)).x());

    // Counts tiles across the view at 256 pixels each, then makes the count odd so a centre tile
    // sits in the middle. For example, 1100 pixels gives 4, then 5; under 256 pixels gives 0, then
    // 1.
    int across = w > 2815 ? 9 : w / 256;
    if (across % 2 == 0)
        ++across;
    // 2560 to 2815 pixels would give 11, more than a window may span, and the area would be refused.
    across = std::min(across, 9);

    int zoom = m_minZoom;
    // e is the plane x of longitude 180. Only a view narrower than that is fitted to a zoom;
    // otherwise the minimum zoom is kept.
    const double e = m_projection.toMapCoord(QGeoCoordinate(0, 180)).x;
    if (e > visibleWidth) {
        const double lonSpan = m_projection.toGeoCoord(VtMapCoordinate(visibleWidth, 0, WebMercator)).longitude();
        // lonSpan is the longitude at plane x = visibleWidth, used as the visible width in
        // degrees. A zoom-z tile covers 360/2^z degrees, so 10 degrees over 5 tiles gives
        // log2(180), about 7.5, truncated to 7.
        zoom = int(std::log2(360.0 / (lonSpan / across)));
        zoom = std::max(m_minZoom, std::min(m_maxZoom, zoom));
    }
    // At the minimum zoom the span is that zoom's whole tile count (4 at zoom 2), so the whole
    // world is requested.
    const int span = zoom == m_minZoom ? (1 << m_minZoom) : across;
    setMapArea(m_projection.toGeoCoord(VtMapCoordinate(centre.x(), centre.y(), WebMercator)), zoom, span);
}

void VtStaticMapLayer::setMapProvider(MapServiceType type) {
    VtMapServiceProvider provider(type);
    // An invalid type leaves the current service untouched. A valid one takes over the zoom limits
    // and marks the layer dirty, while drawn tiles stay until they are replaced or cleared.
    if (!provider.isValid())
        return;
    if (m_hasEndpoint)
        provider.setEndpoint(m_endpointHttps, m_endpointBasePath);
    m_service = provider;
    m_maxZoom = provider.getMaxZoom();
    m_minZoom = provider.getMinZoom();
    m_dirty = true;
}

QNetworkRequest VtStaticMapLayer::makeRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    // Every request, tile or check, carries the same user agent and transfer timeout.
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(USER_AGENT));
    request.setTransferTimeout(m_transferTimeoutMs);
    return request;
}

void VtStaticMapLayer::startDownload(const QNetworkRequest& request) {
    QNetworkReply* reply = m_networkManager->get(request);
    // Each reply is tied to cancelDownloading, so one emit aborts every running download.
    connect(this, &VtStaticMapLayer::cancelDownloading, reply, &QNetworkReply::abort);
    m_activeReplies.insert(reply);
    ++m_activeDownloads;
}

void VtStaticMapLayer::cancelInFlight() {
    // Anything dropped here leaves the window incomplete, so the layer stays dirty and the next
    // update redoes it.
    if (m_activeDownloads != 0 || !m_pendingRequests.isEmpty())
        m_dirty = true;
    // Forget the running replies before aborting them: their cancelled completions then arrive
    // as strangers and cannot free a slot or start a queued request.
    m_activeReplies.clear();
    m_activeDownloads = 0;
    m_pendingRequests.clear();
    emit cancelDownloading();
}

void VtStaticMapLayer::cancelUpdate() { cancelInFlight(); }

void VtStaticMapLayer::update(bool cachedOnly, bool forceUpdateAll) {
    // m_updating refuses re-entry while the service check's event loop runs. Nothing happens
    // unless the layer is dirty and has both a scene and a valid centre.
    if (!m_scene || !m_dirty || !m_centre.isValid() || m_updating)
        return;
    m_updating = true;
    cancelInFlight();
    // A cached-only update skips the blocking check and keeps m_serviceAvailable from the last
    // check.
    if (!cachedOnly)
        checkService();
    // The scene is checked again after the check's event loop has run.
    if (!m_scene) {
        m_updating = false;
        return;
    }

    // Finds the centre tile with the web-map tile formulas. At zoom 2 (n = 4), longitude 0 gives
    // xc = 2 and latitude 0 gives yc = 2.
    const int64_t n = int64_t(1) << m_zoom;
    const double phi = m_centre.latitude() * M_PI / 180.0;
    const int64_t xc = int64_t((m_centre.longitude() + 180.0) / 360.0 * double(n));
    const int64_t yc = int64_t((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) * double(n) * 0.5);
    const int64_t half = m_span / 2;

    // Columns and rows run from centre − half − 1 to centre + half, so span 5 gives xc−3 to xc+2.
    // Tiles outside the 0..n−1 grid are skipped.
    for (int64_t x = xc - half - 1; x <= xc + half; ++x) {
        for (int64_t y = yc - half - 1; y <= yc + half; ++y) {
            if (x < 0 || y < 0 || x > n - 1 || y > n - 1)
                continue;
            const QString id = m_service.getTileID(m_zoom, x, y);
            if (!forceUpdateAll && m_drawnTiles.contains(id))
                continue;
            const QPixmap cached = m_cache.find(m_service, id);
            if (cached.isNull() && cachedOnly)
                continue;
            if (!cached.isNull()) {
                drawTile(m_zoom, x, y, cached);
                continue;
            }
            // With the service found down, a missing tile is drawn as the no-data tile instead of
            // being requested.
            if (!m_serviceAvailable) {
                drawTile(m_zoom, x, y, QPixmap());
                continue;
            }
            QNetworkRequest request = makeRequest(QUrl(m_service.getTileURL(m_zoom, x, y)));
            // Tagged with the service name so that a late reply is cached only while that service
            // is still current.
            request.setAttribute(SERVICE_ATTRIBUTE, m_service.getName());
            // Beyond MAX_DOWNLOADS running replies, requests queue in order and start one at a
            // time as replies free their slots.
            if (m_activeDownloads >= MAX_DOWNLOADS)
                m_pendingRequests.append(request);
            else
                startDownload(request);
        }
    }
    m_dirty = false;
    m_updating = false;
}

void VtStaticMapLayer::drawTileFromInternet(QNetworkReply* reply) {
    // The service check's reply also arrives here; checkUrl handles it.
    if (!reply || reply == m_checkReply)
        return;
    // deleteLater keeps the reply readable for the rest of this slot.
    reply->deleteLater();
    // The removal tells whether the reply belongs to the current window, since cancelInFlight
    // empties the set.
    const bool current = m_activeReplies.remove(reply);

    if (!current) {
        // A download of a cancelled window. Aborted ones carry nothing; one that completed before
        // the abort reached it is still worth caching, and drawing if it fits the current zoom.
        if (reply->error() == QNetworkReply::NoError &&
            reply->request().attribute(SERVICE_ATTRIBUTE).toString() == m_service.getName()) {
            int zoom = 0;
            int64_t x = 0, y = 0;
            QPixmap image;
            if (tileFromUrl(reply->url(), zoom, x, y) && image.loadFromData(reply->readAll())) {
                m_cache.save(m_service, m_service.getTileID(zoom, x, y), image);
                if (zoom == m_zoom)
                    drawTile(zoom, x, y, image);
            }
        }
        return;
    }

    // A failed download is still drawn, because its null pixmap becomes the no-data tile, but it
    // is not cached.
    QPixmap image;
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "drawTile from Internet error" << logSafe(reply->errorString(), reply->url())
                           << "Showing no data tile";
    else
        image.loadFromData(reply->readAll());

    int zoom = 0;
    int64_t x = 0, y = 0;
    if (tileFromUrl(reply->url(), zoom, x, y)) {
        // A tile of another zoom is cached but not drawn.
        if (zoom == m_zoom)
            drawTile(zoom, x, y, image);
        if (!image.isNull())
            m_cache.save(m_service, m_service.getTileID(zoom, x, y), image);
    } else {
        qWarning().noquote() << "Tile reply with an unexpected address:" << urlForLog(reply->url());
    }

    if (!m_pendingRequests.isEmpty()) {
        // The freed slot goes straight to the next request; the count stays.
        const QNetworkRequest next = m_pendingRequests.takeFirst();
        --m_activeDownloads;
        startDownload(next);
    } else if (m_activeDownloads > 0) {
        --m_activeDownloads;
    }
}

void VtStaticMapLayer::drawTile(int zoom, int64_t x, int64_t y, QPixmap pixmap) {
    if (!m_scene)
        return;
    // A null pixmap falls back to the bundled no-data image; if that image cannot load either,
    // nothing is drawn.
    if (pixmap.isNull())
        pixmap = QPixmap(QStringLiteral(":/img/nodatatile.png"));
    if (pixmap.isNull())
        return;
    const QString id = m_service.getTileID(zoom, x, y);
    // A tile drawn again under the same id replaces its old item instead of stacking on top of it.
    if (QGraphicsPixmapItem* old = m_drawnTiles.value(id)) {
        m_scene->removeItem(old);
        delete old;
    }
    QGraphicsPixmapItem* item = m_scene->addPixmap(pixmap);
    item->setZValue(m_zOrder);
    item->setTransformationMode(Qt::SmoothTransformation);
    // r is the tile's rectangle in the plane, and the scale maps pixmap pixels onto it: a
    // 256-pixel tile 600 units wide scales by 600/256, about 2.34.
    const QRectF r = getTileBBoxOnMap(zoom, x, y);
    // r's height is negative (plane y grows northwards): the image is flipped here and the view's
    // own flip shows it upright.
    item->setTransform(QTransform::fromScale(r.width() / pixmap.width(), r.height() / pixmap.height()));
    item->setPos(r.left(), r.top());
    m_drawnTiles.insert(id, item);
}

QRectF VtStaticMapLayer::getTileBBoxOnMap(int zoom, int64_t x, int64_t y) const {
    // Returns an empty rectangle for a zoom outside the provider's limits or 0..62, which keeps
    // the shift within 64 bits, and for indices outside 0..n. The value n itself is allowed
    // because x + 1 and y + 1 name the far edges.
    if (zoom < m_minZoom || zoom > m_maxZoom || zoom < 0 || zoom > 62)
        return QRectF(0, 0, 0, 0);
    const int64_t n = int64_t(1) << zoom;
    if (x < 0 || y < 0 || x > n || y > n)
        return QRectF(0, 0, 0, 0);
    const double dn = double(n);
    const auto lon = [dn](int64_t tx) { return double(tx) / dn * 360.0 - 180.0; };
    // Converts a tile edge row to latitude with the inverse Mercator formula: edge 0 is about
    // 85.05 degrees north and edge n/2 is the equator.
    const auto lat = [dn](int64_t ty) { return std::atan(std::sinh((1.0 - 2.0 * double(ty) / dn) * M_PI)) * 180.0 / M_PI; };
    const VtMapCoordinate p1 = m_projection.toMapCoord(QGeoCoordinate(lat(y), lon(x)));
    const VtMapCoordinate p2 = m_projection.toMapCoord(QGeoCoordinate(lat(y + 1), lon(x + 1)));
    // Corners are truncated to whole plane units; neighbouring tiles compute a shared corner the
    // same way and so get identical edges.
    const double left = std::trunc(p1.x), top = std::trunc(p1.y);
    return QRectF(left, top, std::trunc(p2.x) - left, std::trunc(p2.y) - top);
}

// First probes a general address, to tell a failed connection from a failed tile server. It then
// requests one real tile (zoom 3, x 1, y 1) from the current service and stores the outcome for
// isServiceAvailable and serviceErrorMsg.
bool VtStaticMapLayer::checkService() {
    if (!checkUrl(m_probeAddress)) {
        m_serviceAvailable = false;
        m_serviceErrorMsg = QStringLiteral("Your internet connection not working");
        return m_serviceAvailable;
    }
    if (checkUrl(QUrl(m_service.getTileURL(3, 1, 1)))) {
        m_serviceErrorMsg = QStringLiteral("Service Online");
        m_serviceAvailable = true;
    } else {
        m_serviceErrorMsg = QStringLiteral("The requested map server is unavailable at the moment");
        m_serviceAvailable = false;
    }
    return m_serviceAvailable;
}

bool VtStaticMapLayer::checkUrl(const QUrl& url) {
    // Blocks the caller, with a wait cursor, until the reply ends or the guard fires.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QNetworkReply* reply = m_networkManager->get(makeRequest(url));
    // Marked as the check so that drawTileFromInternet, which receives every finished reply of the
    // manager, ignores it.
    m_checkReply = reply;

    // Waits for this reply only, with a bound: the transfer timeout ends a silent server, and the
    // guard covers a reply that never reports at all.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The guard runs one second past the transfer timeout, so the timeout normally ends the wait
    // first.
    guard.start(m_transferTimeoutMs + 1000);
    // User input is held back while the loop runs, but other events, timers and replies included,
    // are still delivered.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (!reply->isFinished())
        reply->abort();
    else if (!ok)
        qDebug().noquote() << "Service check failed:" << logSafe(reply->errorString(), reply->url());
    // Cleared only after a possible abort, so a finished signal raised by the abort is still
    // recognised as the check's.
    m_checkReply = nullptr;
    reply->deleteLater();
    QApplication::restoreOverrideCursor();
    // Success also resets the message when checkUrl is called outside checkService.
    if (ok)
        m_serviceErrorMsg = QStringLiteral("Service Online");
    return ok;
}
