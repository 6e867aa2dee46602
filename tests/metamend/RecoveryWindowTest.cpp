#include "MainWindow.h"
#include "RecoveryWorker.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The window with its chooser and message boxes answered by the test.
class ScriptedWindow : public MainWindow {
public:
    QString nextFolder;
    QStringList messages;

    QPushButton* chooseButton() const { return findChild<QPushButton*>("pushButton"); }
    QPushButton* runButton() const { return findChild<QPushButton*>("btnRecover"); }
    QLineEdit* pathEdit() const { return findChild<QLineEdit*>("lineEdit"); }

    // Starts a run and waits until its thread has ended.
    bool runAndWait() {
        QSignalSpy ended(this, &MainWindow::runEnded);
        runButton()->click();
        return ended.wait(10000);
    }

protected:
    QString chooseFolder() override { return nextFolder; }
    void showMessage(const QString& text) override { messages << text; }
};

std::string writeRecording(const std::string& parent) {
    orvtest::SyntheticRecording rec(parent);
    rec.durationSeconds = 720;
    rec.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, true, false);
    rec.writeRecmeta = false;
    rec.writeConfig = true;
    rec.addChannel(0, "H2");
    return rec.write();
}

} // namespace

TEST(RecoveryWindow, OneRunAtATimeAndFinishedOnlyWhenWritten) {
    orvtest::TempDir tmp("metamend-ui");
    const QString folder = QString::fromStdString(writeRecording(tmp.path()));
    ScriptedWindow w;
    EXPECT_FALSE(w.runButton()->isEnabled());

    w.nextFolder = folder;
    w.chooseButton()->click();
    EXPECT_EQ(w.pathEdit()->text(), folder);
    ASSERT_TRUE(w.runButton()->isEnabled());

    QSignalSpy ended(&w, &MainWindow::runEnded);
    w.runButton()->click();
    EXPECT_TRUE(w.isRunning());
    EXPECT_FALSE(w.runButton()->isEnabled());
    // Choosing again while the run goes does not allow a second one yet.
    w.chooseButton()->click();
    EXPECT_FALSE(w.runButton()->isEnabled());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(w.messages, QStringList{"FINISHED: your metadata was recovered"});
    EXPECT_TRUE(QFileInfo(folder + "/recmeta.json").isFile());
    EXPECT_TRUE(w.runButton()->isEnabled()); // the folder chosen during the run

    // Without a new choice the button stays off after a run.
    ASSERT_TRUE(w.runAndWait());
    EXPECT_FALSE(w.runButton()->isEnabled());
}

TEST(RecoveryWindow, FailedRunsAreReportedAsErrors) {
    orvtest::TempDir tmp("metamend-ui");
    const QString folder = QString::fromStdString(writeRecording(tmp.path()));
    std::filesystem::remove_all(folder.toStdString() + "/0");

    ScriptedWindow w;
    w.nextFolder = folder;
    w.chooseButton()->click();
    EXPECT_TRUE(w.runButton()->isEnabled());
    ASSERT_TRUE(w.runAndWait());
    EXPECT_EQ(w.messages,
              QStringList{"ERROR: The recording folder " + folder + " has no channel folder \"0\"."});
    EXPECT_FALSE(w.runButton()->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(folder + "/recmeta.json"));
}

// A cancelled chooser or a cleared path: the button does nothing but switch itself off.
TEST(RecoveryWindow, EmptyPathStartsNoRunAndShowsNothing) {
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "chooser cancelled" : "path cleared by hand");
        ScriptedWindow w;
        w.nextFolder = cancelled ? QString() : QStringLiteral("/somewhere");
        w.chooseButton()->click();
        w.pathEdit()->clear();
        ASSERT_TRUE(w.runButton()->isEnabled());
        QSignalSpy ended(&w, &MainWindow::runEnded);
        w.runButton()->click();
        EXPECT_FALSE(w.isRunning());
        EXPECT_FALSE(w.runButton()->isEnabled());
        EXPECT_FALSE(ended.wait(200));
        EXPECT_TRUE(w.messages.isEmpty());
    }

    // The worker itself ends a run without a path silently.
    RecoveryWorker worker;
    QSignalSpy finished(&worker, &RecoveryWorker::finished);
    QSignalSpy error(&worker, &RecoveryWorker::error);
    worker.process();
    EXPECT_EQ(finished.size() + error.size(), 0);
}
