// Test main of the application core: the application object under test is the program's own
// VtApplication (its notify is the error barrier), and the session log goes to a temporary home.
#include "core/VtApplication.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    // The log path is fixed during static initialisation from the home folder, so the temporary
    // home must be in place before the process starts: start again with it.
    if (qEnvironmentVariableIsEmpty("ORV_CORE_TEST_HOME")) {
        QTemporaryDir home(QDir::tempPath() + "/orv-core-home-XXXXXX");
        home.setAutoRemove(false);
        if (!home.isValid())
            return 2;
        setenv("ORV_CORE_TEST_HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        execv("/proc/self/exe", argv);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        VtApplication app(argc, argv);
        QApplication::setOrganizationName("OrvantaTests");
        QApplication::setApplicationName("OrvantaTests");
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    const QString home = qEnvironmentVariable("ORV_CORE_TEST_HOME");
    if (home.contains("orv-core-home-") && !qEnvironmentVariableIsSet("ORV_KEEP_TEMP"))
        QDir(home).removeRecursively();
    return result;
}
