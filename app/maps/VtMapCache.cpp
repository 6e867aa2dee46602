/*
 * Keeps map tiles as PNG files in a "map_cache" folder of the project, with one sub-folder per
 * tile service named after its provider. setFolder must succeed first: it sets the cache path and
 * lists the service folders already on disk. find looks only in services on that list, and save
 * creates and lists a service folder the first time it stores a tile for it.
 */
#include "maps/VtMapCache.h"

#include "common/VeltropUtil.h"
#include "maps/VtMapServiceProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

bool VtMapCache::setFolder(const QString& projectFolder) {
    // An empty, missing or read-only folder leaves the cache path unchanged; while that path is
    // empty, save refuses every tile.
    if (projectFolder.isEmpty() || !QDir(projectFolder).exists() || !VeltropUtil::isPathWritable(projectFolder)) {
        qWarning() << "cannot initialize VtMapCache with empty or not writable path";
        return false;
    }
    QString base = projectFolder;
    // A trailing separator of either kind is kept as it is, so it is never doubled.
    if (!base.endsWith('/') && !base.endsWith('\\'))
        base += QDir::separator();
    if (!QDir(base + "map_cache").exists())
        QDir(projectFolder).mkdir("map_cache");
    m_cacheFolder = base + "map_cache" + QDir::separator();
    m_serviceFolders = QDir(m_cacheFolder).entryList(QDir::Dirs | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                                     QDir::NoSort);
    return true;
}

QString VtMapCache::getCacheFilePath(const VtMapServiceProvider& provider, const QString& tileId) const {
    // The extension appears twice ("3_1_1.png.png"); existing caches use that name.
    return m_cacheFolder + provider.getName() + QDir::separator() + QString(tileId).replace('/', '_') +
           provider.getExtension();
}

QPixmap VtMapCache::find(const VtMapServiceProvider& provider, const QString& tileId) const {
    // A service folder made on disk after setFolder by anything but save is not on the list, and
    // its tiles read as missing.
    if (!m_serviceFolders.contains(provider.getName()))
        return QPixmap();
    const QString path = getCacheFilePath(provider, tileId);
    if (!QFileInfo::exists(path))
        return QPixmap();
    return QPixmap(path);
}

bool VtMapCache::save(const VtMapServiceProvider& provider, const QString& tileId, const QPixmap& pixmap) {
    if (m_cacheFolder.isEmpty()) {
        qWarning() << "Cannot save cache when cache folder not set";
        return false;
    }
    if (!m_serviceFolders.contains(provider.getName())) {
        QDir(m_cacheFolder).mkdir(provider.getName());
        if (!QDir(m_cacheFolder + provider.getName()).exists()) {
            qWarning().noquote() << "Failed creating folder for map type" << provider.getName() << "at" << m_cacheFolder;
            return false;
        }
        m_serviceFolders.append(provider.getName());
    }
    if (pixmap.isNull())
        return false;
    // Written beside the target and renamed, so an interrupted write never leaves a broken tile.
    QSaveFile file(getCacheFilePath(provider, tileId));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!pixmap.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    // False when the final rename onto the tile's path fails; any earlier tile at that path is
    // then kept.
    return file.commit();
}
