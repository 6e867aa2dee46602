// Paths on which a CSAMT site leaves its page while the page waits for one of its results: the
// user switches to the recording library and deletes the site's recording, or a grown copy of it
// is imported again, which builds the site anew. The result that comes for the site that left is
// not drawn, and nothing on the plot draws from a site the page no longer has.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/RecordingModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "sitebrowser/ProcessDataTree.h"
#include "windows/ProjectWindow.h"

#include <nlohmann/json.hpp>

#include <QAbstractProxyModel>
#include <QSemaphore>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace userpaths {
namespace {

// Every thread of the pool busy until released: a result asked for meanwhile waits in the
// pool's queue, as on a computer busy with other work.
class BusyPool {
public:
    BusyPool() {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([this] {
                m_started.release();
                while (!m_released)
                    QThread::msleep(2);
            });
        m_busy = m_started.tryAcquire(pool->maxThreadCount(), 10000);
    }
    ~BusyPool() {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    bool busy() const { return m_busy; }
    void release() { m_released = true; }

private:
    QSemaphore m_started;
    std::atomic<bool> m_released{false};
    bool m_busy = false;
};

class CsamtSiteGonePath : public UserPath {
protected:
    QString csamtId() const { return QDir(qs(demo().csamt)).dirName(); }
    QString siteId() const { return csamtId() + "_E1"; }

    // A project with the CSAMT recording `csamt` and its transmitter; its site gets workbenches 1
    // and 2 (2 current), and the project is opened again so that of the site only what the page
    // draws first (its current workbench) is computed. Null after a failure.
    std::unique_ptr<ProjectWindow> openWithTwoWorkbenches(const QString& name, const QString& csamt) {
        auto window =
            importIntoNewProject(name, {csamt.toStdString(), demo().csamtTx, demo().calibration}, 2);
        if (!window)
            return nullptr;
        window->show();
        window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        CSAMTDataTab* tab = window->getCSAMTSiteTab();
        EXPECT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId())); }, 30000));
        clickEdit(tab, window->processDataModel(), siteId());
        QPointer<StackRejectionDialog> editor = tab->openEditor(siteId());
        EXPECT_TRUE(editor);
        if (HasFailure() || !editor)
            return nullptr;
        addWorkbench(editor.data());
        addWorkbench(editor.data());
        EXPECT_EQ(editor->model()->getCurrentWBID(), 2u);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        Project project;
        project.name = window->getName();
        project.path = window->getPath();
        project.identifier = window->getIdentifier();
        project.opened = true;
        window.reset();
        window = std::make_unique<ProjectWindow>(project);
        window->resize(1366, 768);
        window->show();
        window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        tab = window->getCSAMTSiteTab();
        EXPECT_TRUE(waitUntil(
            [&] {
                return tab->plotGroups().contains({siteId(), 2});
            },
            30000))
            << "the page did not draw the current workbench";
        return HasFailure() ? nullptr : std::move(window);
    }

    // The user clicks workbench 1's row, whose result the page then waits for while the pool is
    // busy; while it waits the user does `during`, then the pool goes back to work. True when the
    // page waited.
    bool clickWorkbenchOneAndWhileItWaits(ProjectWindow& window, const std::function<void()>& during) {
        CSAMTDataTab* tab = window.getCSAMTSiteTab();
        auto* tree = tab->findChild<ProcessDataTree*>("dataTree");
        auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
        const QModelIndex row =
            proxy->mapFromSource(window.processDataModel()->indexOfWorkbench({siteId(), 1}));
        EXPECT_TRUE(row.isValid()) << "no row for workbench 1";
        tree->expand(row.parent());
        tree->scrollTo(row);
        BusyPool pool;
        EXPECT_TRUE(pool.busy());
        QPointer<CSAMTDataTab> waiting(tab);
        bool waited = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (waited || !waiting || waiting->isEnabled())
                return;
            waited = true;
            watch.stop();
            during();
            pool.release();
        });
        watch.start();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(row).center());
        watch.stop();
        return waited;
    }

    // After the wait: nothing of workbench 1 is drawn (its result came from the site that left),
    // and the page is usable again.
    void expectNothingDrawnOfTheSiteThatLeft(ProjectWindow& window) {
        CSAMTDataTab* tab = window.getCSAMTSiteTab();
        EXPECT_FALSE(tab->plotGroups().contains({siteId(), 1}))
            << "the page draws a result of a site it no longer has";
        EXPECT_TRUE(tab->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(boxes.noneShown());
    }

    // The receiver's folder of the demo's CSAMT recording at two moments, under the test's home:
    // while it still recorded (a minute shorter, in progress) and once finished.
    struct Copies {
        QString early, late;
    };
    Copies csamtWhileRecordingAndFinished() {
        Copies copies{home("card-early/" + csamtId()), home("card-late/" + csamtId())};
        for (const QString& folder : {copies.early, copies.late}) {
            QDir().mkpath(QFileInfo(folder).path());
            std::filesystem::copy(demo().csamt, folder.toStdString(),
                                  std::filesystem::copy_options::recursive);
        }
        const std::string recmeta = (copies.early + "/recmeta.json").toStdString();
        std::ifstream in(recmeta);
        nlohmann::json j = nlohmann::json::parse(in);
        in.close();
        j["rec_status"] = "in_progress";
        j["stop"] = j["stop"].get<int64_t>() - 60;
        std::ofstream(recmeta) << j.dump(2);
        return copies;
    }
};

// While the page waits, the user switches to the library, clicks the CSAMT recording's bar on the
// timeline and presses Delete, confirming: the recording and its site go.
TEST_F(CsamtSiteGonePath, ASiteWhoseRecordingIsDeletedWhileThePageWaitsIsNotDrawn) {
    const auto window = openWithTwoWorkbenches("Survey CSAMT deleted", qs(demo().csamt));
    ASSERT_NE(window, nullptr);
    ModalDriver driver(30000);
    driver.answerBox(); // "Confirm Delete": Yes
    ASSERT_TRUE(clickWorkbenchOneAndWhileItWaits(*window, [&] {
        QTabBar* tabs = window->tabWidget()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                          tabs->tabRect(ProjectWindow::RecordingLibraryTab).center());
        Timeline* timeline = window->timeline();
        TimelineItem* bar = timeline->bar(csamtId());
        ASSERT_NE(bar, nullptr);
        timeline->ensureVisible(bar);
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                          timeline->mapFromScene(bar->sceneBoundingRect().center()));
        QTest::keyClick(timeline, Qt::Key_Delete);
        ASSERT_TRUE(driver.done());
        ASSERT_FALSE(window->recordingModel()->recIndex(csamtId()).isValid())
            << "the recording was not deleted";
        ASSERT_FALSE(window->processDataModel()->indexOfSite(siteId()).isValid()) << "the site stayed";
    })) << "the page never waited for a result";
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Confirm Delete");
    expectNothingDrawnOfTheSiteThatLeft(*window);
}

// The recording was imported while its receiver still recorded; while the page waits, the user
// imports the finished recording again, and its site is built anew under the same id.
TEST_F(CsamtSiteGonePath, ASiteBuiltAnewByAReimportWhileThePageWaitsIsNotDrawnFromTheOldOne) {
    const Copies copies = csamtWhileRecordingAndFinished();
    const auto window = openWithTwoWorkbenches("Survey CSAMT grown", copies.early);
    ASSERT_NE(window, nullptr);
    CSAMTDataTab* tab = window->getCSAMTSiteTab();
    const CSAMTProcessSite* old = tab->getSite(siteId()).data();
    ASSERT_TRUE(clickWorkbenchOneAndWhileItWaits(*window, [&] {
        dialogAnswers << QStringList{copies.late};
        window->addDataProject();
        ASSERT_TRUE(waitForCopies());
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = tab->getSite(siteId());
                return now && now.data() != old;
            },
            10000))
            << "the site was not built anew";
    })) << "the page never waited for a result";
    expectNothingDrawnOfTheSiteThatLeft(*window);
}

} // namespace
} // namespace userpaths
