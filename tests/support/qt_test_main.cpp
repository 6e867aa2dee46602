// Test main for widget tests: one QApplication for the whole executable.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never touch the user's real settings or folders.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvantaTests");
    QApplication::setApplicationName("OrvantaTests");
    // CTest runs each test in its own process, many at once: a settings file shared between them
    // lets one test's clean-up wipe what another has just stored.
    QTemporaryDir settingsHome;
    if (settingsHome.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
