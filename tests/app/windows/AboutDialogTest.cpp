/*
 * Checks that the about dialog shows whatever application version is set, followed by a fixed
 * second version, and restores the earlier version afterwards.
 */
#include "windows/DialogAbout.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(AboutDialog, ShowsBothVersionsWithoutComparingThem) {
    const QString before = QCoreApplication::applicationVersion();
    for (const char* version : {"v2.56.1.3", "v9.0.0.1"}) {
        QCoreApplication::setApplicationVersion(version);
        DialogAbout about;
        EXPECT_EQ(about.shownVersion(), QString(version) + " (Zavivod ver: v2.56.1.2)");
        EXPECT_EQ(about.windowTitle(), "About");
    }
    // Puts back the version read before the loop so later tests see it unchanged.
    QCoreApplication::setApplicationVersion(before);
}
