#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

class VtMapServiceProvider;

// The project's tile cache: "map_cache" in the project folder, one sub-folder per tile service.
// Never expires and never deletes a tile. GUI thread only.
class VtMapCache {
public:
    VtMapCache() = default;
    virtual ~VtMapCache() = default;
    VtMapCache(const VtMapCache&) = default;
    VtMapCache& operator=(const VtMapCache&) = default;

    bool setFolder(const QString& projectFolder);
    QPixmap find(const VtMapServiceProvider& provider, const QString& tileId) const;
    QString getCacheFilePath(const VtMapServiceProvider& provider, const QString& tileId) const;
    bool save(const VtMapServiceProvider& provider, const QString& tileId, const QPixmap& pixmap);

    const QString& cacheFolder() const { return m_cacheFolder; }
    const QStringList& serviceFolders() const { return m_serviceFolders; }

private:
    QString m_cacheFolder;
    QStringList m_serviceFolders;
};
