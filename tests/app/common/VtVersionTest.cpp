#include "common/VtVersion.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(VtVersion, Parsing) {
    struct Case {
        const char* text;
        QList<int> numbers;
        const char* suffix;
    };
    const Case cases[] = {
        {"v1.2.3", {1, 2, 3}, ""},
        {"v1.2.3.4-rc", {1, 2, 3, 4}, "rc"},
        {"v1.2.3-beta", {1, 2, 3}, ""},
        {"v1.2.3.4-a-b", {1, 2, 3, 4}, "a"},
        {"v1..3", {1, 0, 3}, ""},
        {"vx.2.3", {0, 2, 3}, ""},
        {"v2.56.1.3", {2, 56, 1, 3}, ""},
        // Refused: no numbers, no suffix.
        {"1.2.3", {}, ""},
        {"V1.2.3", {}, ""},
        {"v1.2", {}, ""},
        {"v1.2.3.4.5", {}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        const VtVersion v{QString(c.text)};
        EXPECT_EQ(v.numbers(), c.numbers) << c.text;
        EXPECT_EQ(v.suffix(), QString(c.suffix)) << c.text;
    }
    // The 'v' is dropped and the suffix is added back after '-'; a refused text gives "".
    EXPECT_EQ(VtVersion("v0.9.0").toString(), "0.9.0");
    EXPECT_EQ(VtVersion("v2.56.1.3-beta").toString(), "2.56.1.3-beta");
    EXPECT_EQ(VtVersion("bad").toString(), "");

    QString out;
    QDebug(&out) << VtVersion("v1.2.3");
    EXPECT_EQ(out.trimmed(), "OrvantaVer(\"1.2.3\")");
}

TEST(VtVersion, OrderIsNumericAndStrict) {
    // Each list is ascending: every earlier entry is less than every later one.
    const QStringList ascending = {"bad",       "v1.2.9",    "v1.2.10",         "v1.23.0",
                                   "v1.23.0.1", "v1.23.0.2", "v2.56.1.3-alpha", "v2.56.1.3-beta",
                                   "v2.56.1.3", "v2.56.1.4"};
    for (int i = 0; i < ascending.size(); ++i) {
        const VtVersion a(ascending[i]);
        EXPECT_FALSE(a < a) << ascending[i].toStdString();
        EXPECT_TRUE(a == VtVersion(ascending[i]));
        for (int j = i + 1; j < ascending.size(); ++j) {
            const VtVersion b(ascending[j]);
            EXPECT_TRUE(a < b) << ascending[i].toStdString() << " < " << ascending[j].toStdString();
            EXPECT_FALSE(b < a) << ascending[j].toStdString() << " < " << ascending[i].toStdString();
            EXPECT_FALSE(a == b);
        }
    }
    // Texts that lose their suffix parse to the same version.
    EXPECT_TRUE(VtVersion("v1.2.3-beta") == VtVersion("v1.2.3"));
    EXPECT_TRUE(VtVersion("x") == VtVersion("y.z"));
}
