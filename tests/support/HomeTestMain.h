#pragma once

// Test main of the folders whose failed saves are reported through the error reporter, which also
// writes the session log under the home folder. The log path is fixed during static
// initialisation, so the process starts again with a temporary home; boxes that no test expects
// fail the running test instead of waiting for a user.

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "support/TemporaryHome.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace orvtest {

class UnexpectedBoxPresenter : public MessageBoxPresenter {
public:
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        ADD_FAILURE() << "Unexpected error box: " << title.toStdString() << ": " << text.toStdString();
    }
    bool askQuestion(const QString& title, const QString&, const QString&, const QString&) override {
        ADD_FAILURE() << "Unexpected question: " << title.toStdString();
        return false;
    }
    void showLogFileError(const QString&, const QString&) override {}
};

// homeVariable names the environment variable that carries the temporary home to the restart.
inline int runTestsWithTemporaryHome(int argc, char** argv, const char* homeVariable) {
    if (!runWithTemporaryHome(homeVariable, argv))
        return 2;
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        UnexpectedBoxPresenter unexpected;
        VtExceptionHandler::setPresenter(&unexpected);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        VtExceptionHandler::setPresenter(nullptr);
    }
    removeTemporaryHome(homeVariable);
    return result;
}

} // namespace orvtest
