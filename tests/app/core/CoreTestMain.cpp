// Test main of the application core: the application object under test is the program's own
// VtApplication (its notify is the error barrier), the session log goes to a temporary home, and
// an error box that no test expects fails that test instead of waiting for a user.
#include "core/MessageBoxPresenter.h"
#include "core/VtApplication.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {
// Outside a test's own presenter a box fails the test instead of waiting for a user.
class NoUserPresenter : public MessageBoxPresenter {
public:
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        ADD_FAILURE() << "Unexpected error box: " << title.toStdString() << ": " << text.toStdString();
    }
    bool askQuestion(const QString& title, const QString& text, const QString&, const QString&) override {
        ADD_FAILURE() << "Unexpected question: " << title.toStdString() << ": " << text.toStdString();
        return false;
    }
    void showLogFileError(const QString& title, const QString& text) override {
        ADD_FAILURE() << "Unexpected box: " << title.toStdString() << ": " << text.toStdString();
    }
};
} // namespace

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
        NoUserPresenter noUser;
        VtExceptionHandler::setPresenter(&noUser);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        VtExceptionHandler::setPresenter(nullptr);
    }
    const QString home = qEnvironmentVariable("ORV_CORE_TEST_HOME");
    if (home.contains("orv-core-home-") && !qEnvironmentVariableIsSet("ORV_KEEP_TEMP"))
        QDir(home).removeRecursively();
    return result;
}
