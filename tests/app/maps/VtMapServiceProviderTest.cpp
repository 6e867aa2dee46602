/*
 * Checks each supported tile service's name, mirrors, zoom range, attribution and URL building. It
 * also checks that the keyed service appends the account key read from the settings, and that an
 * unsupported type yields null strings and logs each refused call.
 */
#include "maps/VtMapServiceProvider.h"

#include "MapsTestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

TEST(VtMapServiceProvider, ServicesBuildTheirIdsAndUrls) {
    const struct {
        MapServiceType type;
        const char* name;
        bool https;
        int mirrors;
        int maxZoom;
        int copyrightSigns;
    } cases[] = {
        {OpenCycleMap, "Open Cycle Map", false, 3, 18, 1},
        {OpenTopoMap, "Open Topo Map", true, 3, 17, 2},
        {WikimediaMap, "Wikimedia Map", true, 0, 18, 1},
        {ThunderforestCycleMap, "Thunderforest Cycle Map", true, 3, 18, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VtMapServiceProvider p(c.type);
        EXPECT_TRUE(p.isValid());
        EXPECT_EQ(p.getName(), c.name);
        EXPECT_EQ(p.getMirrors().size(), c.mirrors);
        EXPECT_EQ(p.getMaxZoom(), c.maxZoom);
        EXPECT_EQ(p.getMinZoom(), 2);
        EXPECT_EQ(p.getExtension(), ".png");
        EXPECT_EQ(p.getAttribution().count(QChar(0x00A9)), c.copyrightSigns);
        // A remaining "%1" would mean the attribution template was not fully filled in.
        EXPECT_FALSE(p.getAttribution().contains("%1"));
        EXPECT_EQ(p.getTileID(3, 1, 1), "3/1/1.png");
        // Negative tile numbers are formatted as they are, not rejected.
        EXPECT_EQ(p.getTileID(2, -1, 5), "2/-1/5.png");
        const QString url = p.getTileURL(3, 1, 1);
        EXPECT_TRUE(url.startsWith(c.https ? "https://" : "http://")) << url.toStdString();
        if (c.mirrors == 0)
            EXPECT_EQ(url, "https://" + p.getBasePath() + "3/1/1.png");
        else
            EXPECT_TRUE(QRegularExpression("^https?://[abc]\\.").match(url).hasMatch()) << url.toStdString();
        EXPECT_TRUE(url.contains(p.getBasePath() + "3/1/1.png"));
    }
}

TEST(VtMapServiceProvider, KeyedServiceTakesItsKeyFromTheSettings) {
    const QString setting = QString("map/") + VtMapServiceProvider::API_KEY_SETTING;
    EXPECT_STREQ(VtMapServiceProvider::DEFAULT_API_KEY, "");
    QSettings().remove(setting);
    // With no key saved, the query still ends in "?apikey=" with an empty value.
    EXPECT_TRUE(VtMapServiceProvider(ThunderforestCycleMap).getTileURL(3, 1, 1).endsWith("3/1/1.png?apikey="));

    const QString key = "0123456789abcdef0123456789abcdef";
    QSettings().setValue(setting, key);
    const VtMapServiceProvider p(ThunderforestCycleMap);
    const QString url = p.getTileURL(3, 1, 1);
    EXPECT_TRUE(url.startsWith("https://"));
    EXPECT_TRUE(url.endsWith("/3/1/1.png?apikey=" + key));
    // The tile ID, which also names the cache file, has no query, so the key stays out of it.
    EXPECT_EQ(p.getTileID(3, 1, 1), "3/1/1.png") << "the identifier has no query";
    QSettings().remove(setting);
}

TEST(VtMapServiceProvider, UnsupportedTypeIsInvalidAndGivesNullStrings) {
    MessageCapture capture;
    // Type 7 is not a supported service. The provider is marked invalid and every getter returns a
    // null or empty string and logs why.
    const VtMapServiceProvider p(static_cast<MapServiceType>(7));
    EXPECT_FALSE(p.isValid());
    EXPECT_TRUE(capture.contains("Unsupported Map service provider!"));
    EXPECT_TRUE(p.getTileURL(3, 1, 1).isNull());
    EXPECT_TRUE(capture.contains("Invalid provider! cannot getTileURL"));
    EXPECT_TRUE(p.getTileID(3, 1, 1).isNull());
    EXPECT_TRUE(capture.contains("Invalid provider! cannot getTileID"));
    EXPECT_TRUE(p.getRandomMirrorPrefix().isEmpty());
    EXPECT_TRUE(capture.contains("Invalid provider! cannot getRadomMirrorPrefix"));
}

// With 200 random draws over three prefixes, the chance of missing one is about 3 × (2/3)^200, so
// all three must appear.
TEST(VtMapServiceProvider, MirrorsAreAllChosenInTime) {
    const VtMapServiceProvider p(OpenTopoMap);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(p.getRandomMirrorPrefix());
    EXPECT_EQ(seen, (QSet<QString>{"a.", "b.", "c."}));
}
