#include "windows/ProjectWindow.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "fieldqc/DialogLayout.h"
#include "filters/RecordingFilterLayer.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "vtlib/base/VtException.h"
#include "windows/TdemTxLinker.h"

#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTabWidget>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace RC = RecordingDataCol;

namespace {

const QDateTime T0 = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

class ProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QSettings().clear();
        project.name = "Survey" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        project.path = QString::fromStdString(dir.path());
        project.identifier = QUuid::createUuid().toString();
        QFile marker(lockPath().left(lockPath().size() - 7) + ".project");
        marker.open(QIODevice::WriteOnly);
    }
    void TearDown() override {
        ProjectWindow::setOpenStepHook(nullptr);
        ProjectWindow::setRecordingExportRunner(nullptr);
    }

    QString lockPath() const { return project.path + QDir::separator() + ".opened"; }

    // A lock file as another holder leaves it: pid, program name, host name.
    void writeForeignLock(qint64 pid, const QString& host, int ageSeconds) {
        QFile f(lockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid) + "\northertool\n" + host.toUtf8() + "\n");
        f.close();
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    }

    // A recording row written straight into the window's library (no folder is read).
    QModelIndex addRecording(ProjectWindow& w, RecordingType type, const QString& id, int startSec, int stopSec) {
        RecordingDataItem* item = RecordingLoader::createItem(type);
        item->setData(RC::UniqueID, id);
        item->setData(RC::RecordingTypeCol, QVariant::fromValue(type));
        item->setData(RC::StartDateTime, T0.addSecs(startSec));
        item->setData(RC::StopDateTime, T0.addSecs(stopSec));
        const QString folder = project.path + "/rec_" + id;
        QDir().mkpath(folder);
        item->setData(RC::FilePath, folder);
        w.recordingModel()->insertRecs({item});
        return w.recordingModel()->recIndex(id);
    }

    orvtest::TempDir dir;
    Project project;
};

qint64 pidNotRunning() {
    for (qint64 pid = 4190000; pid > 100000; pid -= 997)
        if (::kill(pid_t(pid), 0) != 0)
            return pid;
    return 4190000;
}

} // namespace

TEST_F(ProjectWindowTest, LockOfAnotherHolderRefusesAndOneOfAGoneHolderIsTakenOver) {
    struct Case {
        const char* name;
        qint64 pid;
        QString host;
        int ageSeconds;
        bool opens;
    };
    const Case cases[] = {
        // Alive holder on this host: a lock this process holds (pid 0 below).
        {"running here", 0, QSysInfo::machineHostName(), 0, false},
        // A holder on another computer cannot be seen; its age says nothing.
        {"other computer", 1234, "some-other-host", 10, false},
        {"crashed here", pidNotRunning(), QSysInfo::machineHostName(), 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QLockFile> held;
        if (c.pid == 0) {
            held.reset(new QLockFile(lockPath()));
            ASSERT_TRUE(held->tryLock(0));
        } else {
            writeForeignLock(c.pid, c.host, c.ageSeconds);
        }
        std::unique_ptr<ProjectWindow> w;
        bool refused = false;
        try {
            w.reset(new ProjectWindow(project));
        } catch (const VtException& e) {
            refused = true;
            EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
            EXPECT_EQ(QString::fromStdString(e.message), "This project has been opened in another Orvanta session.");
            EXPECT_TRUE(QFile::exists(lockPath())) << "the other holder's lock stays";
        }
        EXPECT_EQ(refused, !c.opens);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (w) {
            EXPECT_TRUE(w->holdsLock());
            w.reset();
        }
        held.reset();
        QFile::remove(lockPath());
    }
}

TEST_F(ProjectWindowTest, ClosingReleasesTheLockAndLeavesADeletedOneAlone) {
    {
        ProjectWindow w(project);
        EXPECT_TRUE(QFile::exists(lockPath()));
        // A second window of this program is refused while the first holds the project.
        EXPECT_THROW(ProjectWindow second(project), VtException);
    }
    EXPECT_FALSE(QFile::exists(lockPath()));
    {
        ProjectWindow w(project);
        ASSERT_TRUE(QFile::remove(lockPath()));
    }
    EXPECT_FALSE(QFile::exists(lockPath()));
}

TEST_F(ProjectWindowTest, FailureAfterTheLockReleasesItAndRestoresTheCursor) {
    for (const char* failingStep : {"locked", "sites", "loadRecs", "tabs"}) {
        SCOPED_TRACE(failingStep);
        ProjectWindow::setOpenStepHook([failingStep](const QString& step) {
            if (step == failingStep)
                throw VtException("reader failed", "test:1", VT_INVALID_DATA);
        });
        EXPECT_THROW(ProjectWindow w(project), VtException);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(QFile::exists(lockPath()));
        ProjectWindow::setOpenStepHook(nullptr);
        EXPECT_NO_THROW(ProjectWindow again(project));
    }
}

TEST_F(ProjectWindowTest, EmptyProjectBuildsFiveEmptyPages) {
    ProjectWindow w(project);
    ASSERT_EQ(w.tabWidget()->count(), 5);
    const QStringList titles = {"Recording Library", "Processed MT Data", "Processed CSAMT Data",
                                "Processed TDEM Data", "Processed PNT Data"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.tabWidget()->tabText(i), titles[i]);
        EXPECT_EQ(ProjectWindow::tabTitle(ProjectWindow::ProjectTabTypes(i)), titles[i]);
    }
    EXPECT_EQ(w.tabWidget()->widget(0), w.timelineSplitter());
    EXPECT_EQ(w.recordingModel()->rowCount(), 0);
    EXPECT_EQ(w.processDataModel()->rowCount(), 0);
    EXPECT_TRUE(w.getAvailableMTSites().isEmpty());
    EXPECT_EQ(w.getSiteName("{no-such-site}"), QString());
    EXPECT_FALSE(w.isProcessing());
    EXPECT_FALSE(w.isImporting());
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
    EXPECT_FALSE(w.layoutPanel()->isWindow());
    w.setCurrentTab(ProjectWindow::ProcessedPNTTab);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 4);
}

static void showSized(ProjectWindow& w) {
    w.resize(1200, 800);
    w.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST_F(ProjectWindowTest, SplitterPositionsAreRestoredAfterReopening) {
    QList<int> builtMap;
    QList<int> movedTimeline;
    QList<int> movedMap;
    {
        ProjectWindow w(project);
        showSized(w);
        EXPECT_FALSE(QSettings().childGroups().contains(project.name));
        builtMap = w.mapSplitter()->sizes();
        w.timelineSplitter()->setSizes({500, 260});
        w.mapSplitter()->setSizes({300, 880});
        QCoreApplication::processEvents();
        movedTimeline = w.timelineSplitter()->sizes();
        movedMap = w.mapSplitter()->sizes();
    }
    EXPECT_TRUE(QSettings().childGroups().contains(project.name));
    ProjectWindow w(project);
    showSized(w);
    EXPECT_EQ(w.timelineSplitter()->sizes(), movedTimeline);
    EXPECT_EQ(w.mapSplitter()->sizes(), movedMap);
    EXPECT_NE(w.mapSplitter()->sizes(), builtMap);
}

TEST(TdemTxLinkerTest, LinksTheBestCoverageTheUsersChoiceAndListsAllOverlaps) {
    struct Tx {
        const char* id;
        int start;
        int stop;
    };
    struct Case {
        const char* name;
        int tStart;
        int tStop;
        const char* assigned;
        std::vector<Tx> transmitters;
        const char* linked; // "" for no link
        QStringList overlaps;
    };
    const std::vector<Case> cases = {
        {"late start beats early end", 0, 100, "", {{"late", 10, 200}, {"early", -50, 60}}, "late", {"late", "early"}},
        {"early end listed first still loses", 0, 100, "", {{"early", -50, 60}, {"late", 10, 200}}, "late",
         {"early", "late"}},
        {"of two containing the later", 0, 100, "", {{"a", -10, 110}, {"b", -5, 105}}, "b", {"a", "b"}},
        {"user's overlapping choice wins", 0, 100, "poor", {{"good", -10, 110}, {"poor", 90, 300}}, "poor",
         {"good", "poor"}},
        {"user's id without overlap ignored", 0, 100, "far", {{"far", 500, 600}, {"good", 5, 100}}, "good",
         {"good"}},
        {"zero length: only a container", 50, 50, "", {{"edge", 50, 80}, {"around", 40, 60}}, "around",
         {"edge", "around"}},
        {"zero length: nothing containing", 50, 50, "", {{"edge", 50, 80}}, "", {"edge"}},
        {"zero length: the user's choice", 50, 50, "edge", {{"edge", 50, 80}}, "edge", {"edge"}},
        {"no overlap", 0, 100, "", {{"before", -100, -1}}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModel model;
        auto add = [&model](RecordingType type, const QString& id, int start, int stop) {
            RecordingDataItem* item = RecordingLoader::createItem(type);
            item->setData(RC::UniqueID, id);
            item->setData(RC::RecordingTypeCol, QVariant::fromValue(type));
            item->setData(RC::StartDateTime, T0.addSecs(start));
            item->setData(RC::StopDateTime, T0.addSecs(stop));
            model.insertRecs({item});
        };
        for (const Tx& x : c.transmitters)
            add(REC_TYPE_JEX, x.id, x.start, x.stop);
        add(REC_TYPE_TDEM, "tdem", c.tStart, c.tStop);
        model.setData(model.recIndex("tdem", RC::TxUserAssignedId), QString(c.assigned));
        add(REC_TYPE_MT, "mt", c.tStart, c.tStop);

        const TdemTxLinker::Result result = TdemTxLinker::link(&model);
        ASSERT_EQ(result.tdem.size(), 1);
        const QModelIndex link = model.recIndex("tdem", 73).data().value<QPersistentModelIndex>();
        EXPECT_EQ(link.isValid() ? link.siblingAtColumn(0).data().toString() : QString(), QString(c.linked));
        EXPECT_EQ(model.recIndex("tdem", 74).data().toStringList(), c.overlaps);
    }
}

TEST(TdemTxLinkerTest, KeepsThePresentLinkWhenNothingOverlapsOrScoresHigher) {
    RecordingModel model;
    for (auto [type, id, start, stop] : {std::tuple{REC_TYPE_JEX, "x1", 0, 100}, {REC_TYPE_TDEM, "t", 0, 100}}) {
        RecordingDataItem* item = RecordingLoader::createItem(type);
        item->setData(RC::UniqueID, QString(id));
        item->setData(RC::RecordingTypeCol, QVariant::fromValue(type));
        item->setData(RC::StartDateTime, T0.addSecs(start));
        item->setData(RC::StopDateTime, T0.addSecs(stop));
        model.insertRecs({item});
    }
    TdemTxLinker::Result first = TdemTxLinker::link(&model);
    EXPECT_EQ(first.changed.size(), 1);
    // Same data again: the link stays and nothing counts as changed.
    TdemTxLinker::Result second = TdemTxLinker::link(&model);
    EXPECT_TRUE(second.changed.isEmpty());
    EXPECT_EQ(model.recIndex("t", 73).data().value<QPersistentModelIndex>(), QPersistentModelIndex(model.recIndex("x1")));
}

TEST_F(ProjectWindowTest, DeletionAsksOnceAndHonoursTheAnswer) {
    ProjectWindow w(project);
    const QModelIndex mt1 = addRecording(w, REC_TYPE_MT, "mt1", 0, 100);
    const QModelIndex mt2 = addRecording(w, REC_TYPE_MT, "mt2", 0, 100);
    const QModelIndex cs = addRecording(w, REC_TYPE_CSAMT, "cs", 0, 100);
    const QString csamtNote = "\n\nCSAMT recording is going to be deleted, all its associated processed data will also "
                              "be removed. This cannot be undone.";
    const QString question = "Are you sure you want to delete the selected recording%1 and all its associated files?";
    struct Case {
        const char* name;
        QList<QPersistentModelIndex> indexes;
        QString text;
    };
    const Case cases[] = {
        {"one", {mt1}, question.arg("")},
        {"two", {mt1, mt2}, question.arg("s")},
        {"with CSAMT", {cs, mt1, cs}, question.arg("s") + csamtNote},
    };
    auto pressNo = [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        box->button(QMessageBox::No)->click();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy sites(&w, &ProjectWindow::setCsamtSites);
        QString asked;
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                    [&asked, pressNo](QWidget* m) {
                        asked = qobject_cast<QMessageBox*>(m)->text();
                        pressNo(m);
                    });
        w.prepareDeletion(c.indexes);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(asked, c.text);
        EXPECT_EQ(w.recordingModel()->rowCount(), 3) << "No deletes nothing";
        EXPECT_EQ(sites.count(), 0);
    }

    QSignalSpy sites(&w, &ProjectWindow::setCsamtSites);
    ModalDriver driver;
    driver.answerBox();
    w.prepareDeletion({QPersistentModelIndex(mt1), QPersistentModelIndex(cs)});
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(w.recordingModel()->rowCount(), 1);
    EXPECT_TRUE(w.recordingModel()->recIndex("mt2").isValid());
    EXPECT_EQ(sites.count(), 1);
}

TEST_F(ProjectWindowTest, TimeSeriesExportMarksItsRecordingAndRefusesItsDeletion) {
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "b", 0, 100);
    addRecording(w, REC_TYPE_MT, "a", 200, 300);
    int runs = 0;
    QStringList exported;
    ProjectWindow::setRecordingExportRunner(
        [&](const QList<RecordingDataItem*>& items, const QString& name, ExpRecEntryType, QWidget*) {
            ++runs;
            EXPECT_EQ(name, project.name);
            EXPECT_TRUE(w.exportingTimeSeries);
            for (RecordingDataItem* item : items)
                exported << item->data(RC::UniqueID, Qt::DisplayRole).toString();
        });

    // Nothing shown in the panel: nothing to export, and nothing marked.
    w.layoutPanel()->setNoSelection();
    emit w.layoutPanel()->exportTimeSeries();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(w.recordingModel()->recIndex("a", 94).data().toBool());

    // The whole library, in the view's order.
    w.openRecExporter(false, ExpRecMetaCsv);
    EXPECT_EQ(runs, 1);
    QStringList viewOrder;
    for (int row = 0; row < w.recordingView()->rowCount(); ++row)
        viewOrder << w.recordingView()->index(row, 0).data().toString();
    EXPECT_EQ(exported, viewOrder);
    EXPECT_FALSE(w.exportingTimeSeries);

    // A recording marked as exporting is refused; the others go.
    w.recordingModel()->setData(w.recordingModel()->recIndex("a", 94), true);
    ModalDriver driver;
    driver.answerBox().answerBox();
    w.prepareDeletion({QPersistentModelIndex(w.recordingModel()->recIndex("a")),
                       QPersistentModelIndex(w.recordingModel()->recIndex("b"))});
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[1].title, "Could not delete recording");
    EXPECT_EQ(driver.boxes()[1].text, "Currently exporting Time Series. Could not delete recording a.");
    EXPECT_TRUE(w.recordingModel()->recIndex("a").isValid());
    EXPECT_FALSE(w.recordingModel()->recIndex("b").isValid());
}

TEST_F(ProjectWindowTest, FilterSlotsInstallALayerAndClearTheSelection) {
    ProjectWindow w(project);
    QSignalSpy cleared(&w, &ProjectWindow::clearRecSelection);
    w.setRecModelSearchFilter(QVariant());
    w.setRecModelGroupFilter(QVariant::fromValue(static_cast<RecordingFilterLayer*>(nullptr)));
    EXPECT_EQ(cleared.count(), 0) << "a value without a layer is ignored";
    RecordingFilterLayer layer("search");
    w.setRecModelUserFilter(QVariant::fromValue(&layer));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
}

TEST_F(ProjectWindowTest, BatchEditorWithNoRecordingsSaysSoAndStopsIgnoringChanges) {
    ProjectWindow w(project);
    QSignalSpy ignoring(w.layoutPanel(), &DialogLayout::ignoreChanges);
    ModalDriver driver;
    driver.answerBox();
    w.openMultiRecEditor();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "No Recordings");
    ASSERT_EQ(ignoring.count(), 2);
    EXPECT_TRUE(ignoring[0][0].toBool());
    EXPECT_FALSE(ignoring[1][0].toBool());
}

// With ORV_SCREENSHOT_DIR set, shows a window over a few recordings and saves each page.
TEST_F(ProjectWindowTest, ScreenshotsOfEachPageWhenAFolderIsGiven) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "no screenshot folder given";
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "mt-a", 0, 3600);
    addRecording(w, REC_TYPE_CSAMT, "cs-a", 4000, 7000);
    addRecording(w, REC_TYPE_TDEM, "td-a", 8000, 9000);
    addRecording(w, REC_TYPE_JEX, "jx-a", 7900, 9100);
    w.createRecLinks();
    w.resize(1400, 900);
    w.show();
    for (int i = 0; i < 5; ++i) {
        w.setCurrentTab(i);
        for (int k = 0; k < 10; ++k)
            QCoreApplication::processEvents();
        w.grab().save(QString("%1/project_window_%2.png").arg(folder).arg(i));
    }
}
