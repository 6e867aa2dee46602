#pragma once

#include "WindowsTestSupport.h"

#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include "core/VtCopyThread.h"
#include "support/ModalDriver.h"
#include "support/SyntheticChannel.h"
#include "support/SyntheticRecording.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A CSAMT recording in `dir` with E1 and H1 stacks at 8 Hz, so the project builds its CSAMT site
// and the site can compute a result; returns its folder name, which is its id. A time zone other
// than UTC makes its times local ones.
inline QString writeCsamtStackRecording(const std::string& dir, const std::string& serial, uint32_t start,
                                        const std::string& timezone = "UTC") {
    orvtest::SyntheticRecording rec(dir);
    rec.instrumentId = serial;
    rec.start = start;
    rec.surveyTechnique = 2;
    rec.writeRaw = false;
    rec.writeDecimated = false;
    auto sine = [](double t) { return std::sin(2 * M_PI * 8 * t); };
    rec.addChannel(0, "E1").stacks = orvtest::makeStacks(4, 2400, 2400.0f, 8.0f, start, 1, sine);
    auto& h = rec.addChannel(1, "H1");
    h.sensorType = 1;
    h.sensorTypeName = "ZKCR-20";
    h.sensorSerial = 2001;
    h.stacks = orvtest::makeStacks(4, 2400, 2400.0f, 8.0f, start, 1, sine);
    rec.editRecmeta = [timezone](nlohmann::json& j) {
        j["layout"]["csamt_layout"] = {{"line_idx", 1}};
        j["layout"]["timezone"] = timezone;
        for (auto& ch : j["chconfig"]["chans"])
            ch["lp"] = 10000;
    };
    rec.write();
    return QString::fromStdString(rec.folderName());
}

// A copy into a project folder that runs in the real copy queue until the test lets it finish.
class GatedCopy : public VtCopyThread {
public:
    explicit GatedCopy(const QString& id, const QString& project = "/proj")
        : VtCopyThread(id, project, id, VT_THREAD_RECORDING_COPY) {}
    void release() { m_gate.release(); }

protected:
    void run() override {
        while (m_keepRunning && !m_gate.tryAcquire(1, 5)) {
        }
        emit finished(m_id);
    }

private:
    QSemaphore m_gate;
};

inline bool waitUntil(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QTest::qWait(5);
    return condition();
}

// A main window over real project windows of project folders in the test's own folder.
class MainWindowTest : public IsolatedRegistry {
protected:
    struct SeenBox {
        QString title;
        QString text;
        QString detail;
    };

    void SetUp() override {
        IsolatedRegistry::SetUp();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }
    void TearDown() override {
        delete window.data();
        flushDeletes();
        IsolatedRegistry::TearDown();
    }

    // A known project with its folder and marker.
    Project known(const QString& relative, const QString& name) {
        Project p = makeProject(relative, name, "{" + relative + "}");
        QList<Project> list = ProjectManager::getProjectList();
        list.append(p);
        ProjectManager::setProjectList(list);
        return p;
    }
    // A known project over a folder the test has filled (marker written there).
    Project knownAt(const QString& path, const QString& name) {
        Project p{name, path, "{" + name + "}", false};
        EXPECT_TRUE(ProjectManager::writeMarker(p.path, p));
        QList<Project> list = ProjectManager::getProjectList();
        list.append(p);
        ProjectManager::setProjectList(list);
        return p;
    }
    ManageMainWindow* open(const Project& first) {
        window = new ManageMainWindow(first);
        return window.data();
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QStringList pageNames() const {
        QStringList names;
        for (const ProjectWindow* page : window->getAllProjectWindows())
            names << page->getName();
        return names;
    }
    QStringList texts(const QMenu* menu) const {
        QStringList out;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }
    // The entry of the menu bar's menu `menu` with the text `entry` (submenus searched too).
    QAction* entry(const QString& menu, const QString& entry) const {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text() != menu || !top->menu())
                continue;
            if (QAction* found = find(top->menu(), entry))
                return found;
        }
        return nullptr;
    }
    // Answers the next message box with the button of that text, recording what it showed.
    static void answerBox(ModalDriver& driver, const QString& button, std::vector<SeenBox>* seen) {
        driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                    [button, seen](QWidget* m) {
                        auto* box = static_cast<QMessageBox*>(m);
                        seen->push_back({box->windowTitle(), box->text(), box->detailedText()});
                        for (QAbstractButton* b : box->buttons()) {
                            if (b->text() == button) {
                                b->click();
                                return;
                            }
                        }
                        ADD_FAILURE() << "no button " << button.toStdString();
                        box->reject();
                    });
    }
    // Right-clicks the Window menu's entry `index` (0 is "Program &Entry") after hovering it.
    QMenu* contextMenuOf(int index) {
        window->updateOpenedPrjMenu();
        QList<QAction*> actions;
        for (QAction* a : window->windowMenu()->actions())
            if (!a->isSeparator())
                actions << a;
        EXPECT_LT(index, actions.size());
        if (index >= actions.size())
            return nullptr;
        emit window->windowMenu()->hovered(actions[index]);
        window->showProjectWindowSubMenu(QPoint(5, 5));
        return window->projectContextMenu();
    }
    static QAction* contextEntry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QPointer<ManageMainWindow> window;

private:
    static QAction* find(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                if (QAction* inner = find(a->menu(), text))
                    return inner;
        }
        return nullptr;
    }
};
