/*
 * Prepares a fuzz harness process before any input arrives. LLVMFuzzerInitialize silences output
 * and then calls startApplication. That sets the environment first so Qt reads it at start-up,
 * makes fatal messages abort and drops the rest, builds one static application object, and routes
 * exception messages to a presenter that never shows anything.
 */
#include "FuzzApp.h"

#include "FuzzInput.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace orvfuzz {

namespace {
// Each method returns at once. askQuestion always answers no, and execBox returns 0.
struct SilentPresenter : MessageBoxPresenter {
    void showError(const QString&, const QString&, QMessageBox::Icon) override {}
    bool askQuestion(const QString&, const QString&, const QString&, const QString&) override { return false; }
    void showLogFileError(const QString&, const QString&) override {}
    void showWarning(QWidget*, const QString&, const QString&) override {}
    int execBox(QMessageBox&) override { return 0; }
};
} // namespace

void startApplication(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1); // file names in UTF-8, as on a user's desktop
    // Named by process id, so harness processes running side by side keep separate settings.
    static const std::string home = "/tmp/orv-fuzz-home-" + std::to_string(getpid());
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Aborting on a fatal message makes the fuzzer record a crash. All other messages are
        // dropped.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            std::abort();
        }
    });
    // Static, so the application and presenter last beyond this call for the whole run.
    static QApplication app(*argc, *argv);
    static SilentPresenter presenter;
    VtExceptionHandler::setPresenter(&presenter);
}

} // namespace orvfuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    orvfuzz::silence();
    orvfuzz::startApplication(argc, argv);
    return 0;
}
