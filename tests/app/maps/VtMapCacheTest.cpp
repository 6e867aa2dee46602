/*
 * Tests the on-disk tile cache. Binding to a project folder creates map_cache inside it. Tiles are
 * saved under a subfolder named for the map service, with the slashes of the tile path turned into
 * underscores and ".png" appended, and are then found again. No file is written while the cache is
 * unbound or for a null tile. A folder that cannot be used is refused and the earlier binding is
 * kept.
 */
#include "maps/VtMapCache.h"
#include "maps/VtMapServiceProvider.h"

#include "MapsTestSupport.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// A plain 256 by 256 tile, so a read-back pixel can be compared with its colour.
QPixmap solid(const QColor& colour) {
    QPixmap p(256, 256);
    p.fill(colour);
    return p;
}
} // namespace

TEST(VtMapCache, FreshProjectGetsItsCacheAndServiceFolders) {
    orvtest::TempDir project("orv_cache");
    const QString folder = QString::fromStdString(project.path());
    VtMapCache cache;
    ASSERT_TRUE(cache.setFolder(folder));
    EXPECT_TRUE(QDir(folder + "/map_cache").exists());
    EXPECT_EQ(cache.cacheFolder(), folder + "/map_cache/");
    EXPECT_TRUE(cache.serviceFolders().isEmpty());

    const VtMapServiceProvider topo(OpenTopoMap);
    EXPECT_TRUE(cache.find(topo, "3/1/1.png").isNull());
    ASSERT_TRUE(cache.save(topo, "3/1/1.png", solid(Qt::blue)));
    // Example: "3/1/1.png" becomes "3_1_1.png.png" under the "Open Topo Map" folder.
    EXPECT_TRUE(QFileInfo::exists(folder + "/map_cache/Open Topo Map/3_1_1.png.png"));
    const QPixmap back = cache.find(topo, "3/1/1.png");
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(colourNear(Qt::blue, back.toImage().pixel(3, 3)));

    const VtMapServiceProvider wiki(WikimediaMap);
    EXPECT_EQ(cache.getCacheFilePath(wiki, "12/1234/1517.png"), folder + "/map_cache/Wikimedia Map/12_1234_1517.png.png");

    // A second binding sees the folders on disk.
    VtMapCache again;
    // The trailing slash on the path still yields a single separator in cacheFolder.
    ASSERT_TRUE(again.setFolder(folder + "/"));
    // Lists the service subfolders found on disk, here only the one written above.
    EXPECT_EQ(again.serviceFolders(), QStringList{"Open Topo Map"});
    EXPECT_EQ(again.cacheFolder(), folder + "/map_cache/");
}

TEST(VtMapCache, BackslashEndedPathGetsNoSecondSeparator) {
    orvtest::TempDir project("orv_cache");
    // The path already ends in a backslash, so "map_cache/" is appended directly.
    const QString folder = QString::fromStdString(project.subdir("proj\\"));
    VtMapCache cache;
    ASSERT_TRUE(cache.setFolder(folder));
    EXPECT_EQ(cache.cacheFolder(), folder + "map_cache/");
}

TEST(VtMapCache, NothingIsWrittenUnboundOrFromANullTile) {
    const VtMapServiceProvider topo(OpenTopoMap);
    {
        MessageCapture capture;
        VtMapCache unbound;
        EXPECT_FALSE(unbound.save(topo, "3/1/1.png", solid(Qt::red)));
        EXPECT_TRUE(capture.contains("Cannot save cache when cache folder not set"));
        EXPECT_TRUE(unbound.find(topo, "3/1/1.png").isNull());
    }
    orvtest::TempDir project("orv_cache");
    const QString folder = QString::fromStdString(project.path());
    VtMapCache cache;
    ASSERT_TRUE(cache.setFolder(folder));
    // A null pixmap is refused, and the service folder stays empty, hidden files included.
    EXPECT_FALSE(cache.save(topo, "3/1/1.png", QPixmap()));
    EXPECT_TRUE(QDir(folder + "/map_cache/Open Topo Map").entryList(QDir::Files | QDir::Hidden).isEmpty());

    MessageCapture capture;
    // A missing folder is refused with a logged message.
    EXPECT_FALSE(cache.setFolder(folder + "/missing"));
    EXPECT_TRUE(capture.contains("cannot initialize VtMapCache with empty or not writable path"));
    EXPECT_EQ(cache.cacheFolder(), folder + "/map_cache/") << "keeps the previous binding";

    // A file that is not an image counts as not cached.
    QFile junk(cache.getCacheFilePath(topo, "4/2/2.png"));
    // Written at the exact path that find() reads for this tile.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    EXPECT_TRUE(cache.find(topo, "4/2/2.png").isNull());
}
