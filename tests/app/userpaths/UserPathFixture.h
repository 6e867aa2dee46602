#pragma once

// What every user path needs: settings, prompts, file dialogs and message boxes of its own (no
// test waits for a person), the demo's receiver data written once per test program, and helpers
// to open a project window and wait for the copy queue.

#include "DemoReceiverData.h"

#include "app/core/CopyFixtures.h"
#include "app/setup/QueueFixtures.h"

#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueManager.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "windows/ManageMainWindow.h"
#include "windows/Project.h"
#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"
#include "fieldqc/DialogLayout.h"
#include "setup/DialogProcessSetupWizard.h"
#include "windows/ProjectWindow.h"
#include "support/ModalDriver.h"
#include "recordings/RecordingModel.h"
#include "sites/SiteMapBridge.h"

#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QNetworkProxy>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace userpaths {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

using queuetest::waitUntil;

// Every message box the program shows, answered with its default and recorded with its details.
class BoxLog : public MessageBoxPresenter {
public:
    struct Box {
        QString title, text, details;
    };
    BoxLog() : m_previous(VtExceptionHandler::presenter()) {
        VtExceptionHandler::setPresenter(this);
        TrayMessageHook::setHandler([this](const QString& t, const QString& x) { tray << t + "|" + x; });
    }
    ~BoxLog() override {
        VtExceptionHandler::setPresenter(m_previous);
        TrayMessageHook::setHandler(nullptr);
    }
    int execBox(QMessageBox& box) override {
        boxes.push_back({box.windowTitle(), box.text(), box.detailedText()});
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        boxes.push_back({title, text, QString()});
    }
    void showWarning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({title, text, QString()});
    }
    bool askQuestion(const QString& title, const QString& text, const QString&, const QString&) override {
        boxes.push_back({title, text, QString()});
        return answer;
    }
    void showLogFileError(const QString&, const QString&) override {}
    // Drops the boxes of that title (an expected question), keeping the others in order.
    void forget(const QString& title) {
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&](const Box& box) { return box.title == title; }),
                    boxes.end());
    }
    // For EXPECT_TRUE(boxes.noneShown()): on failure each box shown, with its details.
    ::testing::AssertionResult noneShown() const {
        if (boxes.empty())
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        for (const Box& box : boxes) {
            failure << "box: " << box.title.toStdString() << ": " << box.text.toStdString();
            if (!box.details.isEmpty())
                failure << "\n" << box.details.toStdString();
            failure << "\n";
        }
        return failure;
    }
    std::vector<Box> boxes;
    QStringList tray;
    bool answer = true;

private:
    MessageBoxPresenter* m_previous;
};

// Answers every box with the first of the given button texts it has (the default when it has
// none) and keeps a record of it in the fixture's log; `seen` runs first, with the box's title.
class ButtonAnswer : public MessageBoxPresenter {
public:
    ButtonAnswer(BoxLog& log, QStringList buttons, std::function<void(const QString&)> seen = nullptr)
        : m_log(log), m_buttons(std::move(buttons)), m_seen(std::move(seen)) {
        VtExceptionHandler::setPresenter(this);
    }
    ButtonAnswer(BoxLog& log, const QString& button) : ButtonAnswer(log, QStringList{button}) {}
    ~ButtonAnswer() override { VtExceptionHandler::setPresenter(&m_log); }
    // Each answer serves one box only, the boxes taking them in turn.
    void useEachAnswerOnce() { m_once = true; }
    int execBox(QMessageBox& box) override {
        if (m_seen)
            m_seen(box.windowTitle());
        const int standard = m_log.execBox(box);
        for (int i = 0; i < m_buttons.size(); ++i)
            for (QAbstractButton* button : box.buttons())
                if (button->text() == m_buttons[i]) {
                    if (m_once)
                        m_buttons.removeAt(i);
                    button->click();
                    return box.standardButton(button);
                }
        return standard;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        m_log.showError(title, text, icon);
    }
    void showWarning(QWidget* parent, const QString& title, const QString& text) override {
        m_log.showWarning(parent, title, text);
    }
    bool askQuestion(const QString& title, const QString& text, const QString& accept, const QString& reject) override {
        return m_log.askQuestion(title, text, accept, reject);
    }
    void showLogFileError(const QString&, const QString&) override {}

private:
    BoxLog& m_log;
    QStringList m_buttons;
    std::function<void(const QString&)> m_seen;
    bool m_once = false;
};

// Project prompts answered from the test: folders to pick, yes or no.
class Prompts : public ProjectPrompts {
public:
    QStringList folders; // existingDirectory, existingProjectDir, saveProjectDir (made)
    bool yes = true;
    QStringList asked;
    RelocateChoice askRelocate() override {
        asked << "relocate";
        return Later;
    }
    bool askRetryInvalidProjectDir(QWidget*) override { return false; }
    bool askYesNo(QWidget*, const QString& title, const QString&) override {
        asked << title;
        return yes;
    }
    void critical(QWidget*, const QString& title, const QString& text) override { asked << title + "|" + text; }
    void information(QWidget*, const QString& title, const QString& text) override { asked << title + "|" + text; }
    QString existingDirectory(const QString&, QWidget*, const QString&, const QString&, QFileDialog::Options) override {
        return next();
    }
    QString existingProjectDir(const QString&, QWidget*, const QString&, const QString&, QFileDialog::Options) override {
        return next();
    }
    QString saveProjectDir(const QString&, QWidget*, const QString&, const QString&, QFileDialog::Options) override {
        const QString path = next();
        if (!path.isEmpty())
            QDir().mkpath(path);
        return path;
    }

private:
    QString next() { return folders.isEmpty() ? QString() : folders.takeFirst(); }
};

// Checksums of every file below a folder, by path relative to it.
using copytest::checksums;

class UserPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_demoDir = new orvtest::TempDir("orv_demo");
        s_demo = new orvdemo::DemoFolders(orvdemo::writeReceiverData(s_demoDir->path()));
    }
    static void TearDownTestSuite() {
        delete s_demo;
        delete s_demoDir;
        s_demo = nullptr;
        s_demoDir = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); // loopback only: no map tiles
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath("config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.filePath("config"));
        QSettings().clear();
        ProjectPrompts::setInstance(&prompts);
        SiteMapBridge::install(); // as the program's start does: the site maps read the sites
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request& r) {
            requests << r.function + "|" + r.key;
            QStringList answer = dialogAnswers.isEmpty() ? QStringList() : dialogAnswers.takeFirst();
            return answer;
        });
    }
    void TearDown() override {
        VtFileDialog::setAnswerer(nullptr);
        MapModelBridge::install(nullptr);
        ProjectPrompts::setInstance(nullptr);
        QSettings().clear();
    }

    const orvdemo::DemoFolders& demo() const { return *s_demo; }
    QString home(const QString& relative) const { return m_home.filePath(relative); }

    // A new project as "Create New Project" makes it: marker written, listed first.
    Project newProject(const QString& name) {
        Project p;
        p.name = name;
        p.path = home(name);
        p.identifier = QUuid::createUuid().toString();
        p.opened = true;
        QDir().mkpath(p.path);
        EXPECT_EQ(ProjectManager::newProject(p), int(ProjectManager::Created));
        return p;
    }

    // A new project's window with the folders imported through its import action; null (and a
    // failure) when the library does not reach `rows` recordings.
    std::unique_ptr<ProjectWindow> importIntoNewProject(const QString& name, const std::vector<std::string>& folders,
                                                        int rows) {
        auto window = std::make_unique<ProjectWindow>(newProject(name));
        QStringList picked;
        for (const std::string& folder : folders)
            picked << qs(folder);
        dialogAnswers << picked;
        window->addDataProject();
        const bool done = waitForCopies() && waitUntil([&] { return window->recordingModel()->rowCount() == rows; });
        EXPECT_TRUE(done) << window->recordingModel()->rowCount() << " recordings";
        return done ? std::move(window) : nullptr;
    }

    // A main window on the project with the folders imported through its import action; null
    // (and a failure) when the library does not reach `rows` recordings. The caller deletes it.
    ManageMainWindow* importIntoMainWindow(const Project& project, const QStringList& folders, int rows) {
        auto* main = new ManageMainWindow(project);
        main->show();
        ProjectWindow* page = main->activePrjWindow();
        EXPECT_NE(page, nullptr);
        dialogAnswers << folders;
        main->addDataProject();
        if (page && waitForCopies() && waitUntil([&] { return page->recordingModel()->rowCount() == rows; }))
            return main;
        ADD_FAILURE() << "the library did not get " << rows << " recordings";
        delete main;
        return nullptr;
    }

    // A main window on the project with every demo recording imported, as above.
    ManageMainWindow* importDemoIntoMainWindow(const Project& project) {
        QStringList folders;
        for (const std::string& folder : demo().recordings())
            folders << qs(folder);
        return importIntoMainWindow(project, folders, int(demo().recordings().size()));
    }

    // Closes the main window's page; true when it went, and then its lock must be gone too. A
    // close that takes the main window with it leaves `main` null.
    static bool closePage(ManageMainWindow*& main, const Project& project) {
        QPointer<ManageMainWindow> alive(main);
        const int pages = main->getAllProjectWindows().size();
        main->closeActiveProjectWindow();
        const bool closed =
            waitUntil([&] { return !alive || main->getAllProjectWindows().size() < pages; }, 10000);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(QFileInfo::exists(project.path + "/.opened"));
        if (!alive)
            main = nullptr;
        return closed;
    }
    // Opens the project in the main window or, if the close took the window, in a new one.
    static ProjectWindow* reopen(ManageMainWindow*& main, const Project& project) {
        if (!main)
            main = new ManageMainWindow(project);
        else
            main->openProject(project);
        return main->activePrjWindow();
    }

    // The local MT recording selected in the layout pane, set up with the wizard against the
    // remote's magnetic channels and handed to the processing queue by Process.
    void startMtRun(ProjectWindow& window, const QString& resultName) {
        const QModelIndex local = window.recordingModel()->recIndex(QDir(qs(demo().mtLocal)).dirName());
        ASSERT_TRUE(local.isValid());
        window.layoutPanel()->setRecording(QPersistentModelIndex(local));
        QStringList warnings;
        ModalDriver driver(60000);
        driver.then([](QWidget* w) { return qobject_cast<DialogProcessSetupWizard*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* wizard = static_cast<DialogProcessSetupWizard*>(w);
                        auto* next = w->findChild<QPushButton*>("buttonNext");
                        for (int page = 1; page <= 4; ++page) {
                            if (wizard->currentPage() == 2) {
                                // The remote station's magnetic channels as reference.
                                w->findChild<QRadioButton*>("useNewRefChansRadio")->click();
                                auto* remote = w->findChild<QComboBox*>("remoteStationRefCombo");
                                for (int i = 0; i < remote->count(); ++i)
                                    if (remote->itemText(i).contains("RR01") || remote->itemText(i).contains("10130"))
                                        remote->setCurrentIndex(i);
                                EXPECT_TRUE(remote->currentText().contains("RR01") ||
                                            remote->currentText().contains("10130"))
                                    << remote->currentText().toStdString();
                            }
                            if (!next->isEnabled()) {
                                warnings << wizard->warningTexts(wizard->currentPage());
                                wizard->reject();
                                return;
                            }
                            next->click();
                        }
                        w->findChild<QLineEdit*>("resultsNameEdit")->setText(resultName);
                        next->click();
                    });
        window.layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
        ASSERT_TRUE(driver.done()) << warnings.join("; ").toStdString();
        ASSERT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    }

    // The demo's MT station and its remote imported into a new project, the window at a laptop's
    // size, and processed once per name through the wizard and the queue. Its page, or null after
    // a failure (which the test reports).
    ProjectWindow* processDemoMt(ManageMainWindow*& main, const QString& projectName,
                                 const QStringList& runs) {
        main = importIntoMainWindow(newProject(projectName),
                                    {qs(demo().mtLocal), qs(demo().mtRemote), qs(demo().calibration)}, 2);
        if (!main) {
            ADD_FAILURE() << "the demo was not imported";
            return nullptr;
        }
        main->resize(1200, 700);
        ProjectWindow* window = main->activePrjWindow();
        for (const QString& name : runs) {
            startMtRun(*window, name);
            if (::testing::Test::HasFatalFailure())
                return nullptr;
        }
        if (!waitUntil([&] { return window->getAvailableMTSites().size() == runs.size(); },
                       300000 * int(runs.size()))) {
            ADD_FAILURE() << "not processed: " << boxes.tray.join("\n").toStdString();
            return nullptr;
        }
        return window;
    }

    // Waits for the copy queue to run dry.
    static bool waitForCopies(int ms = 120000) {
        return waitUntil([] { return ThreadQueueManager::getInstance()->getNumTasks() == 0; }, ms);
    }

    Prompts prompts;
    BoxLog boxes;
    QList<QStringList> dialogAnswers; // answers of the file dialogs, in order
    QStringList requests;             // "function|key" of each file dialog asked

private:
    QTemporaryDir m_home;
    static orvtest::TempDir* s_demoDir;
    static orvdemo::DemoFolders* s_demo;
};

inline orvtest::TempDir* UserPath::s_demoDir = nullptr;
inline orvdemo::DemoFolders* UserPath::s_demo = nullptr;

} // namespace userpaths
