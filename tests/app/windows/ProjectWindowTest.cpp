/*
 * Tests ProjectWindow over a temporary project folder: the .opened lock and its refusal message,
 * cleanup when opening fails part way, the five pages, and splitter state. It also covers
 * recording deletion, TDEM transmitter links, exports, selection handling, grid checks and both
 * processing queues. The fixture writes a .project marker in SetUp and resets the window's static
 * open-step hook and export runner in TearDown, so neither reaches a later test. Recordings either
 * go straight into the window's RecordingModel as rows or are written as synthetic folders on disk
 * before the window is built and read by it; a folder added later arrives through the loader's
 * recsLoaded signal. Modal dialogs are answered by a ModalDriver set up before the call that opens
 * them.
 */
#include "windows/ProjectWindow.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTSiteController.h"
#include "csamt/StackRejectionDialog.h"
#include "common/DipoleLocRef.h"
#include "exports/ExportRecordingDlg.h"
#include "fieldqc/DialogLayout.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapProjection.h"
#include "projectsettings/GridManager.h"
#include "projectsettings/ProjectSettingsDlg.h"
#include "filters/RecordingFilterLayer.h"
#include "recordings/MapTimelineController.h"
#include "recordings/MultiRecEditor.h"
#include "recordings/MultiRecEditorProxyModel.h"
#include "recordings/MultiRecSelectionWidget.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "tdem/TDEMDataTab.h"
#include "vtlib/base/VtException.h"
#include "windows/TdemTxLinker.h"

#include "ManageMainWindowTestSupport.h"

#include "app/setup/QueueFixtures.h"
#include "core/ProcessTask.h"
#include "pnt/PNTSiteTab.h"
#include "sites/PNTProcessSite.h"
#include "setup/DialogProcessQueue.h"
#include "setup/MultiSitePNT.h"
#include "setup/ProcessQueue.h"
#include "core/ProcessTable.h"
#include "setup/ProcessSiteFolder.h"
#include "sites/MTProcessSite.h"
#include "sites/SiteMapBridge.h"
#include "support/ModalDriver.h"
#include "support/SyntheticChannel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QMessageBox>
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
#include <cmath>
#include <functional>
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
        // ".opened" is seven characters, so cutting them from lockPath leaves the folder and
        // separator: "/p/.opened" becomes "/p/.project".
        QFile marker(lockPath().left(lockPath().size() - 7) + ".project");
        marker.open(QIODevice::WriteOnly);
    }
    void TearDown() override {
        ProjectWindow::setOpenStepHook(nullptr);
        ProjectWindow::setRecordingExportRunner(nullptr);
    }

    // Counter for addRecording's folder names, so each row gets its own folder.
    int recordingFolders = 0;

    QString lockPath() const { return project.path + QDir::separator() + ".opened"; }

    // A lock file as another holder leaves it: pid, program name, host name.
    void writeForeignLock(qint64 pid, const QString& host, int ageSeconds) {
        QFile f(lockPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid) + "\nothertool\n" + host.toUtf8() + "\n");
        f.close();
        // setFileTime needs an open file, so the file is reopened after the write to move its
        // modification time back by ageSeconds.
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
        // A receiver's folder name, so a deletion of the row may remove it.
        const QString folder = project.path + QString("/10128_2024-05-01-%1").arg(++recordingFolders, 6, 10, QChar('0'));
        QDir().mkpath(folder);
        item->setData(RC::FilePath, folder);
        // The row is found again by the id just set and returned for the caller to keep as a
        // persistent index.
        w.recordingModel()->insertRecs({item});
        return w.recordingModel()->recIndex(id);
    }

    // A CSAMT recording on disk with E1 and H1 stacks at 8 Hz, so its site opens in the stack
    // editor; returns its folder name, which is its id.
    QString writeCsamtRecording(const std::string& serial, uint32_t start) {
        return writeCsamtStackRecording(dir.path(), serial, start);
    }

    // A TDEM recording (H1 on, a few stacks) or a transmitter-current recording of the project,
    // 600 s long, named by `name`; returns its id.
    QString writeTdemRecording(const std::string& name, uint32_t start, bool transmitter) {
        orvtest::SyntheticRecording rec(dir.path());
        rec.folderNameOverride = name;
        rec.instrumentId = transmitter ? "30001" : "20001";
        rec.start = start;
        rec.durationSeconds = 600;
        rec.writeRaw = false;
        rec.writeDecimated = false;
        auto decay = [](double t) { return std::exp(-1000.0 * t); };
        if (transmitter) {
            rec.receiverModel = "JEX01";
            rec.surveyTechnique = 2;
            auto& c1 = rec.addChannel(0, "C1");
            c1.boardName = "KBX06-B";
            c1.stacks = orvtest::makeStacks(2, 240, 24000.0f, 25.0f, start + 1, 1, decay);
            rec.editRecmeta = [](nlohmann::json& j) {
                j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
                j["jexconfig"] = {{"version", 2}, {"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}};
            };
        } else {
            rec.surveyTechnique = 3;
            auto& h1 = rec.addChannel(0, "H1");
            h1.boardName = "KBX03-A";
            h1.stacks = orvtest::makeStacks(2, 240, 24000.0f, 25.0f, start + 1, 1, decay);
            rec.editRecmeta = [](nlohmann::json& j) {
                j["layout"]["tdem_layout"] = {{"version", 1}, {"tx_loop_width_m", 50.0}, {"tx_loop_len_m", 50.0},
                                              {"tx_loop_turns", 1}, {"current_A", 10.0}};
            };
        }
        rec.write();
        return QString::fromStdString(name);
    }

    orvtest::TempDir dir;
    Project project;
};

// The transmitter recording each TDEM site of the window reads, by the site's TDEM recording.
// The id the library gave the recording in `folder`.
QString idOfFolder(ProjectWindow& w, const QString& folder) {
    // Matches the folder at the end of the FilePath column, because the library assigns the id
    // itself; an empty string means no row has that folder.
    RecordingModel* m = w.recordingModel();
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, RC::FilePath).data().toString().endsWith("/" + folder))
            return m->index(row, 0).data().toString();
    return QString();
}

// Renders a map as "key -> value; ..." for failure messages.
std::string text(const QMap<QString, QString>& map) {
    QStringList pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs << it.key() + " -> " + it.value();
    return pairs.join("; ").toStdString();
}

// Maps each TDEM site's channel to the transmitter recording it links, looking only at site rows;
// a second site for the same channel fails the test.
QMap<QString, QString> tdemSiteLinks(ProjectWindow& w) {
    QMap<QString, QString> links;
    ProcessDataModel* sites = w.processDataModel();
    for (int row = 0; row < sites->rowCount(); ++row) {
        if (sites->index(row, JexRecordingColumn).data(NodeTypeRole).toInt() != TDEMSiteNodeType)
            continue;
        const QString tdem = sites->index(row, TdemChannelColumn).data(Qt::UserRole).toString();
        EXPECT_FALSE(links.contains(tdem)) << "one site per TDEM channel";
        links.insert(tdem, sites->index(row, JexRecordingColumn).data(Qt::UserRole).toString());
    }
    return links;
}

// Steps down from 4190000 by 997 until kill with signal 0 fails, meaning no process with that pid
// can be signalled from here; the candidate after 4190000 is 4189003. If every candidate answers,
// 4190000 is returned anyway.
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
        qint64 pid; // 0: a lock this process holds; -1: an empty file
        QString host;
        int ageSeconds;
        bool opens;
        QString holder; // what the refusal says of the holder
    };
    // A pid of 0 takes a real QLockFile in this process, -1 leaves an empty back-dated file, and
    // any other pid is written as a foreign lock. Only the dead pid on this host lets the window
    // take the lock over; a live holder, a holder on another host and an empty file all refuse.
    const Case cases[] = {
        // Alive holder on this host: a lock this process holds.
        {"running here", 0, QSysInfo::machineHostName(), 0, false,
         "process " + QString::number(QCoreApplication::applicationPid())},
        // A holder on another computer cannot be seen; its age says nothing.
        {"other computer", 1234, "some-other-host", 10, false,
         "process 1234 (othertool) on the computer \"some-other-host\" since "},
        // A power cut can leave the file empty: it names nobody, and nobody can tell it is stale.
        {"empty file", -1, QString(), 3600, false, "names no program"},
        {"crashed here", pidNotRunning(), QSysInfo::machineHostName(), 10, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QLockFile> held;
        if (c.pid == 0) {
            held.reset(new QLockFile(lockPath()));
            ASSERT_TRUE(held->tryLock(0));
        } else if (c.pid < 0) {
            QFile f(lockPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime);
        } else {
            writeForeignLock(c.pid, c.host, c.ageSeconds);
        }
        // Read before the window runs, because the refusal must quote the lock's time as it stood.
        const QString since = QFileInfo(lockPath()).lastModified().toString("yyyy-MM-dd HH:mm:ss");
        std::unique_ptr<ProjectWindow> w;
        bool refused = false;
        try {
            // A refused lock makes construction throw VtException, which leaves w empty.
            w.reset(new ProjectWindow(project));
        } catch (const VtException& e) {
            refused = true;
            EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
            const QString message = QString::fromStdString(e.message);
            // The refusal opens with a fixed line, names the holder, quotes the lock's time and
            // ends by naming the lock file to remove.
            EXPECT_TRUE(message.startsWith("This project has been opened in another Orvanta session.\n"));
            EXPECT_TRUE(message.contains(c.holder)) << message.toStdString();
            EXPECT_TRUE(message.contains(since)) << message.toStdString();
            EXPECT_TRUE(message.endsWith("Once that program is surely gone, removing the file \"" +
                                         QDir::toNativeSeparators(lockPath()) + "\" opens the project."))
                << message.toStdString();
            EXPECT_TRUE(QFile::exists(lockPath())) << "the other holder's lock stays";
        }
        EXPECT_EQ(refused, !c.opens);
        // No override cursor may remain, whether the window opened or threw.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (w) {
            EXPECT_TRUE(w->holdsLock());
            w.reset();
        }
        // The holder is released and the file removed, so the next case starts with no lock.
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
        // Deleting the lock while the window holds it must not make closing recreate it.
        ASSERT_TRUE(QFile::remove(lockPath()));
    }
    EXPECT_FALSE(QFile::exists(lockPath()));
}

TEST_F(ProjectWindowTest, FailureAfterTheLockReleasesItAndRestoresTheCursor) {
    // Each named step throws in turn. After every failure the cursor and lock are cleaned up, and
    // a plain reopening succeeds, so nothing from the failed attempt stays held.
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
        // The pages follow ProjectTabTypes, and the static tabTitle gives the same titles without
        // a window.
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
    // Stack page 0 is the single-recording panel and page 1 the multi-selection bar, as the
    // selection test shows.
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
    EXPECT_FALSE(w.layoutPanel()->isWindow());
    // ProcessedPNTTab selects index 4, the last page.
    w.setCurrentTab(ProjectWindow::ProcessedPNTTab);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 4);
}

// Five passes of the event loop let the shown window lay out its splitters before their sizes are
// read or set.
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
        // The project's settings group is written only when the window closes, not while it is
        // open.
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
    // Without this check, a layout that never changed would also pass the two equalities above.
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
    // Linking prefers the transmitter covering more of the TDEM recording. For 0..100, late at
    // 10..200 covers 90 s and early at -50..60 covers 60 s, so late wins in either order. Of two
    // that contain it, b wins, starting later and ending sooner. The user's assigned id wins only
    // when it overlaps. A zero-length recording links only to a transmitter that contains it or to
    // the user's choice, though edge, starting at that instant, is still listed. Overlaps keep
    // insertion order.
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
        // TxUserAssignedId holds the user's choice; an empty string means none.
        model.setData(model.recIndex("tdem", RC::TxUserAssignedId), QString(c.assigned));
        // An MT row over the same span must appear neither as a TDEM entry of the result nor among
        // the overlaps.
        add(REC_TYPE_MT, "mt", c.tStart, c.tStop);

        const TdemTxLinker::Result result = TdemTxLinker::link(&model);
        ASSERT_EQ(result.tdem.size(), 1);
        // The link is stored as a persistent index to the transmitter row, and column 0 of that
        // row gives its id.
        const QModelIndex link = model.recIndex("tdem", RecordingDataCol::TxLink).data().value<QPersistentModelIndex>();
        EXPECT_EQ(link.isValid() ? link.siblingAtColumn(0).data().toString() : QString(), QString(c.linked));
        EXPECT_EQ(model.recIndex("tdem", RecordingDataCol::TxOverlaps).data().toStringList(), c.overlaps);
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
    // The first run sets the link, so exactly one recording counts as changed.
    EXPECT_EQ(first.changed.size(), 1);
    // Same data again: the link stays and nothing counts as changed.
    TdemTxLinker::Result second = TdemTxLinker::link(&model);
    EXPECT_TRUE(second.changed.isEmpty());
    // The stored link still points at x1.
    EXPECT_EQ(model.recIndex("t", RecordingDataCol::TxLink).data().value<QPersistentModelIndex>(), QPersistentModelIndex(model.recIndex("x1")));
}

TEST_F(ProjectWindowTest, DeletionAsksOnceAndHonoursTheAnswer) {
    ProjectWindow w(project);
    const QModelIndex mt1 = addRecording(w, REC_TYPE_MT, "mt1", 0, 100);
    const QModelIndex mt2 = addRecording(w, REC_TYPE_MT, "mt2", 0, 100);
    const QModelIndex cs = addRecording(w, REC_TYPE_CSAMT, "cs", 0, 100);
    // %1 takes "s" for more than one index. A duplicated index still gives the plural, and the
    // CSAMT cost is told only once.
    const QString question = "Are you sure you want to delete the selected recording%1 and all its associated files?";
    const QString mtCost = "Deleting an MT recording removes";
    const QString csamtCost = "Deleting a CSAMT recording removes";
    const QString tail = "This cannot be undone.";
    struct Case {
        const char* name;
        QList<QPersistentModelIndex> indexes;
        QString plural;
        QStringList told, notTold;
    };
    // What deleting costs is told once for each kind selected.
    const Case cases[] = {
        {"one", {mt1}, "", {mtCost}, {csamtCost}},
        {"two", {mt1, mt2}, "s", {mtCost}, {csamtCost}},
        {"with CSAMT", {cs, mt1, cs}, "s", {mtCost, csamtCost}, {}},
    };
    auto pressNo = [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        box->button(QMessageBox::No)->click();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spy each round: a No answer must emit no setCsamtSites.
        QSignalSpy sites(&w, &ProjectWindow::setCsamtSites);
        QString asked;
        ModalDriver driver;
        // Only a QMessageBox is handled; its text is kept and No is pressed.
        driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                    [&asked, pressNo](QWidget* m) {
                        asked = qobject_cast<QMessageBox*>(m)->text();
                        pressNo(m);
                    });
        w.prepareDeletion(c.indexes);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(asked.startsWith(question.arg(c.plural) + "\n\n")) << asked.toStdString();
        EXPECT_TRUE(asked.endsWith(tail)) << asked.toStdString();
        for (const QString& cost : c.told)
            EXPECT_EQ(asked.count(cost), 1) << cost.toStdString() << "\n" << asked.toStdString();
        for (const QString& cost : c.notTold)
            EXPECT_FALSE(asked.contains(cost)) << asked.toStdString();
        EXPECT_EQ(w.recordingModel()->rowCount(), 3) << "No deletes nothing";
        EXPECT_EQ(sites.count(), 0);
    }

    QSignalSpy sites(&w, &ProjectWindow::setCsamtSites);
    ModalDriver driver;
    // With the question answered by answerBox the deletion goes ahead: mt1 and cs go, mt2 stays,
    // and setCsamtSites is emitted once for the CSAMT removal.
    driver.answerBox();
    w.prepareDeletion({QPersistentModelIndex(mt1), QPersistentModelIndex(cs)});
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(w.recordingModel()->rowCount(), 1);
    EXPECT_TRUE(w.recordingModel()->recIndex("mt2").isValid());
    EXPECT_EQ(sites.count(), 1);
}

TEST_F(ProjectWindowTest, CsamtRecordingWhoseSiteIsInTheStackEditorIsNotDeleted) {
    const QString open = writeCsamtRecording("10231", 1600000000u);
    const QString other = writeCsamtRecording("10232", 1600003600u);
    ProjectWindow w(project);
    ASSERT_TRUE(w.recordingModel()->recIndex(open).isValid());
    // Each CSAMT recording's site is its id plus "_E1", and getCSAMTSiteIDFromRec maps the
    // recording back to it.
    const QString openSite = open + "_E1";
    const QString otherSite = other + "_E1";
    ASSERT_TRUE(w.processDataModel()->indexOfSite(openSite).isValid()) << "the controller built the sites";
    ASSERT_TRUE(w.processDataModel()->indexOfSite(otherSite).isValid());
    EXPECT_EQ(w.csamtSiteController()->getCSAMTSiteIDFromRec(open), QSet<QString>({openSite}));

    w.getCSAMTSiteTab()->launchStackEditor({openSite, 0});
    ASSERT_NE(w.getCSAMTSiteTab()->openEditor(openSite), nullptr);

    ModalDriver driver;
    // Two boxes are answered: the deletion question, then the refusal for the recording whose site
    // is in the editor. The other recording still goes.
    driver.answerBox().answerBox();
    w.prepareDeletion({QPersistentModelIndex(w.recordingModel()->recIndex(open)),
                       QPersistentModelIndex(w.recordingModel()->recIndex(other))});
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[1].title, "Currently Editing");
    EXPECT_EQ(driver.boxes()[1].text, "Cannot delete a CSAMT recording that related to a site that is open in the editor.");
    EXPECT_TRUE(w.recordingModel()->recIndex(open).isValid());
    EXPECT_TRUE(w.processDataModel()->indexOfSite(openSite).isValid());
    EXPECT_FALSE(w.recordingModel()->recIndex(other).isValid());
    EXPECT_FALSE(w.processDataModel()->indexOfSite(otherSite).isValid()) << "its sites went with it";

    // Once the editor is closed the recording can go.
    w.getCSAMTSiteTab()->openEditor(openSite)->close();
    // Polls for up to 3000 ms until the tab no longer reports the editor, then deletes again.
    ASSERT_TRUE(queuetest::waitUntil([&w, &openSite] { return !w.getCSAMTSiteTab()->openEditor(openSite); }, 3000));
    ModalDriver again;
    again.answerBox();
    w.prepareDeletion({QPersistentModelIndex(w.recordingModel()->recIndex(open))});
    EXPECT_FALSE(w.recordingModel()->recIndex(open).isValid());
    EXPECT_FALSE(w.processDataModel()->indexOfSite(openSite).isValid());
}

TEST_F(ProjectWindowTest, TdemSitesAreBuiltWithTheirLinkAndRebuiltWhenABetterTransmitterArrives) {
    const uint32_t t0 = 1600000000u;
    writeTdemRecording("tdem_a", t0, false);
    writeTdemRecording("jex_early", t0 - 300, true); // covers half
    ProjectWindow w(project);
    ASSERT_EQ(w.recordingModel()->rowCount(), 2);
    const QString tdem = idOfFolder(w, "tdem_a");
    const QString early = idOfFolder(w, "jex_early");
    const auto firstLinks = tdemSiteLinks(w);
    ASSERT_FALSE(firstLinks.isEmpty()) << "the TDEM recording's site was built";
    for (const QString& link : firstLinks)
        EXPECT_EQ(link.toStdString(), early.toStdString());

    // An import that brings a transmitter recording covering the whole TDEM recording.
    writeTdemRecording("jex_full", t0 - 10, true);
    // Starting 10 s earlier, this 600 s transmitter overlaps 590 s of the TDEM recording against
    // early's 300 s, so it should take the link.
    RecordingDataItem* item = RecordingLoader::populateRecItem(project.path + "/jex_full");
    ASSERT_NE(item, nullptr);
    // Emitting recsLoaded hands the new row to the window as an import would, which makes the
    // window relink and rebuild the TDEM sites.
    emit w.recordingLoader()->recsLoaded({item});
    const QString full = idOfFolder(w, "jex_full");
    EXPECT_EQ(w.recordingModel()->recIndex(tdem, RecordingDataCol::TxOverlaps).data().toStringList().join(",").toStdString(),
              QStringList({early, full}).join(",").toStdString());
    const auto links = tdemSiteLinks(w);
    EXPECT_EQ(links.keys(), firstLinks.keys()) << "the sites were built anew, once each: " << text(links);
    for (const QString& link : links)
        EXPECT_EQ(link.toStdString(), full.toStdString());
}

TEST_F(ProjectWindowTest, ExportDialogFromThePanelMarksItsRecordingOnlyWhileItRuns) {
    ProjectWindow w(project);
    const QPersistentModelIndex rec = addRecording(w, REC_TYPE_MT, "a", 0, 100);
    w.layoutPanel()->setRecording(rec);
    bool markedDuring = false;
    bool exportingDuring = false;
    ModalDriver driver;
    driver.then([](QWidget* m) { return qobject_cast<ExportRecordingDlg*>(m) != nullptr; },
                [&](QWidget* m) {
                    // Read while the dialog is open: the recording's mark and the window's flag
                    // must both be set only until the dialog returns.
                    markedDuring = w.recordingModel()->recIndex("a", 94).data().toBool();
                    exportingDuring = w.exportingTimeSeries;
                    qobject_cast<QDialog*>(m)->reject();
                });
    emit w.layoutPanel()->exportTimeSeries();
    EXPECT_TRUE(driver.done()) << "the recording export dialog ran";
    EXPECT_TRUE(markedDuring);
    EXPECT_TRUE(exportingDuring);
    EXPECT_FALSE(w.recordingModel()->recIndex("a", 94).data().toBool());
    EXPECT_FALSE(w.exportingTimeSeries);
}

TEST_F(ProjectWindowTest, TdemTabAsksToViewARecordingInTheLibrary) {
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "a", 0, 100);
    addRecording(w, REC_TYPE_TDEM, "t", 200, 300);
    w.setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    // The tab names the recording by id. The window switches to the library, shows it in the panel
    // and selects only it on the timeline.
    emit w.getTDEMSiteTab()->viewRecordingRequested("t");
    EXPECT_EQ(w.tabWidget()->currentIndex(), int(ProjectWindow::RecordingLibraryTab));
    EXPECT_EQ(QModelIndex(w.layoutPanel()->getCurrentIndex()).siblingAtColumn(0).data().toString(), "t");
    ASSERT_EQ(w.timeline()->getSelectedIndices().size(), 1);
    EXPECT_EQ(w.timeline()->getSelectedIndices().first().data().toString(), "t");
}

TEST_F(ProjectWindowTest, TimeSeriesExportMarksItsRecordingAndRefusesItsDeletion) {
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "b", 0, 100);
    addRecording(w, REC_TYPE_MT, "a", 200, 300);
    int runs = 0;
    QStringList exported;
    // The runner receives the items, the name and the window's flag at run time, so the test can
    // check all three.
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
    // With no recording in the panel, no run happens and nothing is marked.
    emit w.layoutPanel()->exportTimeSeries();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(w.recordingModel()->recIndex("a", 94).data().toBool());

    // The whole library, in the view's order.
    w.openRecExporter(false, ExpRecMetaCsv);
    EXPECT_EQ(runs, 1);
    // The expected order is the view's row order, not the insertion order of b then a.
    QStringList viewOrder;
    for (int row = 0; row < w.recordingView()->rowCount(); ++row)
        viewOrder << w.recordingView()->index(row, 0).data().toString();
    EXPECT_EQ(exported, viewOrder);
    EXPECT_FALSE(w.exportingTimeSeries);

    // A recording marked as exporting is refused; the others go.
    w.recordingModel()->setData(w.recordingModel()->recIndex("a", 94), true);
    ModalDriver driver;
    // Two boxes: the deletion question, then the refusal naming a. b is deleted regardless.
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
    // Neither an empty variant nor a null layer installs anything, so no clear is emitted.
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
    // ignoreChanges brackets the editor call, true first and false after, even when no editor
    // opens.
    ASSERT_EQ(ignoring.count(), 2);
    EXPECT_TRUE(ignoring[0][0].toBool());
    EXPECT_FALSE(ignoring[1][0].toBool());
}

TEST_F(ProjectWindowTest, SelectionChoosesThePanelOrTheBarAndDeletesClearOnlyFromThePanel) {
    ProjectWindow w(project);
    const QPersistentModelIndex r1 = addRecording(w, REC_TYPE_MT, "r1", 0, 100);
    const QPersistentModelIndex r2 = addRecording(w, REC_TYPE_MT, "r2", 200, 300);
    MapTimelineController* controller = w.mapTimelineController();
    auto shownId = [&w] { return QModelIndex(w.layoutPanel()->getCurrentIndex()).siblingAtColumn(0).data().toString(); };

    // One item shows the panel, two switch to the multi-selection bar, and a single itemSelected
    // returns to the panel.
    emit controller->itemsSelected({r1});
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
    EXPECT_EQ(shownId(), "r1");
    emit controller->itemsSelected({r1, r2});
    EXPECT_EQ(w.layoutStack()->currentIndex(), 1);
    EXPECT_EQ(w.multiSelection(), QList<QPersistentModelIndex>({r1, r2}));
    emit controller->itemSelected(r2);
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
    EXPECT_EQ(shownId(), "r2");
    emit controller->selectionCleared();
    EXPECT_EQ(w.layoutStack()->currentIndex(), 0);
    EXPECT_EQ(shownId(), QString());

    // A delete answered No: the panel's clears the map-and-timeline selection, the bar's keeps it.
    struct Case {
        const char* name;
        std::function<void()> request;
        bool selectionKept;
    };
    auto* bar = qobject_cast<MultiRecSelectionWidget*>(w.multiSelectionBar());
    ASSERT_NE(bar, nullptr);
    // After a No answer, only the panel's delete clears the map and timeline selection; the bar's
    // delete leaves it.
    const Case cases[] = {
        {"panel", [&w] { emit w.layoutPanel()->deleteRequested(); }, false},
        {"bar", [bar] { emit bar->deleteSelection(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->selectItem("r1");
        ASSERT_EQ(w.timeline()->getSelectedIndices().size(), 1);
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                    [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
        c.request();
        EXPECT_TRUE(driver.done()) << "the question was asked for the selection";
        EXPECT_EQ(w.timeline()->getSelectedIndices().size(), c.selectionKept ? 1 : 0);
        EXPECT_EQ(w.recordingModel()->rowCount(), 2);
    }

    // A toolbar filter change clears every selection of the page.
    controller->selectItem("r2");
    emit controller->itemSelected(r2);
    ASSERT_EQ(shownId(), "r2");
    RecordingFilterLayer layer("search");
    // A search layer installed through the toolbar slot clears timeline, map and panel at once.
    w.setRecModelSearchFilter(QVariant::fromValue(&layer));
    EXPECT_TRUE(w.timeline()->getSelectedIndices().isEmpty());
    EXPECT_EQ(w.libraryMap()->getIdOfSelectedItem(), QString());
    EXPECT_EQ(shownId(), QString());
}

TEST_F(ProjectWindowTest, BatchEditorRefreshesThePanelOnlyWhenSaved) {
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "r1", 0, 100);
    addRecording(w, REC_TYPE_MT, "r2", 200, 300);
    // Cancel, then save: only the save asks the panel to refresh, while ignoreChanges goes true
    // then false both times.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        QSignalSpy ignoring(w.layoutPanel(), &DialogLayout::ignoreChanges);
        QSignalSpy refreshed(w.layoutPanel(), &DialogLayout::updateRequested);
        int shown = -1;
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<MultiRecEditor*>(m) != nullptr; },
                    [&shown, save](QWidget* m) {
                        auto* editor = qobject_cast<MultiRecEditor*>(m);
                        shown = editor->editorModel()->rowCount();
                        // A save of no edits is refused by the editor itself; the window sees only the result.
                        save ? editor->QDialog::accept() : editor->reject();
                    });
        w.openMultiRecEditor(QSet<QString>({"r2"}));
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(shown, 1) << "only the chosen recording is listed";
        EXPECT_EQ(refreshed.count(), save ? 1 : 0);
        ASSERT_EQ(ignoring.count(), 2);
        EXPECT_TRUE(ignoring[0][0].toBool());
        EXPECT_FALSE(ignoring[1][0].toBool());
    }
}

namespace {

// Builds a grid whose name is its id. Coordinates 0, 0 mark a grid that has never been placed, as
// the map test shows.
GridData grid(const char* id, double lat, double lon, bool isDefault) {
    GridData g;
    g.id = id;
    g.name = id;
    g.lat = lat;
    g.lon = lon;
    g.isDefault = isDefault;
    return g;
}

} // namespace

TEST_F(ProjectWindowTest, GridCheckGivesCsamtRecordingsTheDefaultGridOnDisk) {
    const QString none = writeCsamtRecording("10231", 1600000000u);
    const QString unknown = writeCsamtRecording("10232", 1600003600u);
    const QString valid = writeCsamtRecording("10233", 1600007200u);
    GridManager* grids = GridManager::getInstance(project.path);
    grids->save({grid("{g-default}", 45.0, -75.0, true), grid("{g-other}", 46.0, -75.0, false)});
    ProjectWindow w(project);
    RecordingModel* model = w.recordingModel();
    // The window read all three recordings from their folders.
    ASSERT_EQ(model->rowCount(), 3);
    // none keeps no grid id, unknown gets an id no grid has, and valid gets the other existing
    // grid. Only the first two should be given the default.
    model->setData(model->recIndex(unknown, RC::GridId), "{gone}");
    model->setData(model->recIndex(valid, RC::GridId), "{g-other}");

    QSignalSpy refreshed(w.layoutPanel(), &DialogLayout::updateRequested);
    QSignalSpy closed(&w, &ProjectWindow::gridSettingsDialogClosed);
    ModalDriver driver;
    driver.then([](QWidget* m) { return qobject_cast<ProjectSettingsDlg*>(m) != nullptr; },
                [](QWidget* m) {
                    // Emitting currentGridsUpdated before reject runs the grid check even though
                    // the dialog is cancelled.
                    emit qobject_cast<ProjectSettingsDlg*>(m)->currentGridsUpdated();
                    qobject_cast<QDialog*>(m)->reject();
                });
    w.openProjectSettingsDlg(ProjectSettingsDlg::GridsPage);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(refreshed.count(), 1);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toString(), project.path);
    // The closing signal carries the project path and the default grid's id.
    EXPECT_EQ(closed[0][1].toString(), "{g-default}");

    const struct {
        QString id;
        QString inModel;
        QString onDisk; // the valid one is not written
    } expected[] = {{none, "{g-default}", "{g-default}"}, {unknown, "{g-default}", "{g-default}"}, {valid, "{g-other}", ""}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id.toStdString());
        EXPECT_EQ(model->recIndex(e.id, RC::GridId).data().toString().toStdString(), e.inModel.toStdString());
        // Read back from the folder, as the next opening would.
        std::unique_ptr<RecordingDataItem> item(RecordingLoader::populateRecItem(project.path + "/" + e.id));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data(RC::GridId, Qt::DisplayRole).toString().toStdString(), e.onDisk.toStdString());
        if (!e.onDisk.isEmpty()) {
            EXPECT_EQ(item->data(RC::DipoleLocationRef, Qt::DisplayRole).toInt(), int(GridOrigin));
        }
    }
}

TEST_F(ProjectWindowTest, GridCheckWithoutDefaultChangesNothingAndZeroGridsLeaveTheLocalProjection) {
    const QString rec = writeCsamtRecording("10231", 1600000000u);
    GridManager* grids = GridManager::getInstance(project.path);
    grids->save({grid("{g-a}", 0.0, 0.0, false), grid("{g-b}", 0.0, 0.0, false)});
    ProjectWindow w(project);
    // Set to UTM first, so a change to WebMercator can only come from the grid check.
    w.libraryMap()->setProjection(VtMapProjection(UTM, QGeoCoordinate(45.0, -75.0)));
    ASSERT_EQ(w.libraryMap()->getProjection().type(), UTM);

    auto runCheck = [&w](ProjectSettingsDlg::SettingsPages page, bool warns) {
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<ProjectSettingsDlg*>(m) != nullptr; },
                    [](QWidget* m) {
                        emit qobject_cast<ProjectSettingsDlg*>(m)->currentGridsUpdated();
                        qobject_cast<QDialog*>(m)->accept();
                    });
        if (warns)
            driver.answerBox();
        w.openProjectSettingsDlg(page);
        EXPECT_TRUE(driver.done());
        // The title is checked only when exactly one box came; a missing box fails through the
        // returned count instead.
        if (warns && driver.boxes().size() == 1) {
            EXPECT_EQ(driver.boxes()[0].title, "Uninitialized Grid");
        }
        return driver.boxes().size();
    };
    {
        // No default grid: nothing written, the panel still refreshed, the map left alone.
        QSignalSpy refreshed(w.layoutPanel(), &DialogLayout::updateRequested);
        QSignalSpy closed(&w, &ProjectWindow::gridSettingsDialogClosed);
        EXPECT_EQ(runCheck(ProjectSettingsDlg::RobustTemplatesPage, false), 0u);
        EXPECT_EQ(refreshed.count(), 1);
        EXPECT_EQ(closed.count(), 0) << "only the grid page reports its closing";
        EXPECT_EQ(w.recordingModel()->recIndex(rec, RC::GridId).data().toString(), QString());
        EXPECT_EQ(w.libraryMap()->getProjection().type(), UTM);
    }
    // With a default grid, two grids at (0, 0) give one warning and the world projection.
    grids->save({grid("{g-a}", 0.0, 0.0, true), grid("{g-b}", 0.0, 0.0, false)});
    // With a default grid, the unplaced grids give one Uninitialized Grid warning, the map drops
    // to WebMercator and the recording gets {g-a}.
    EXPECT_EQ(runCheck(ProjectSettingsDlg::GridsPage, true), 1u);
    EXPECT_EQ(w.libraryMap()->getProjection().type(), WebMercator);
    EXPECT_EQ(w.recordingModel()->recIndex(rec, RC::GridId).data().toString(), "{g-a}");
}

// The local projection of a project's maps is refused while one of its grids has never been placed.
TEST_F(ProjectWindowTest, MapsRefuseTheLocalProjectionWhileAProjectGridLiesAtTheOrigin) {
    GridManager* grids = GridManager::getInstance(project.path);
    grids->save({grid("{g-placed}", 45.0, -75.0, true), grid("{g-new}", 0.0, 0.0, false)});
    ProjectWindow w(project);
    QComboBox* projection = nullptr;
    // The projection combo is the one whose second entry is "LocalMap".
    for (QComboBox* combo : w.libraryMap()->findChildren<QComboBox*>())
        if (combo->findText("LocalMap") == 1)
            projection = combo;
    ASSERT_NE(projection, nullptr);
    {
        ModalDriver driver;
        driver.answerBox();
        // Choosing the local map while {g-new} lies at 0, 0 shows one warning and puts the combo
        // back to index 0.
        projection->setCurrentIndex(1);
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Uninitialized Grid");
        EXPECT_TRUE(
            driver.boxes()[0].text.startsWith("There is an uninitialized grid (latitude 0 and longitude 0)"));
    }
    EXPECT_EQ(projection->currentIndex(), 0);
    EXPECT_EQ(w.libraryMap()->getProjection().type(), WebMercator);

    // Once the grid is placed, the same map switches without a word.
    grids->save({grid("{g-placed}", 45.0, -75.0, true), grid("{g-new}", 46.0, -75.0, false)});
    // With every grid placed, the same choice is kept with no box, and the local choice reports
    // the UTM projection type.
    projection->setCurrentIndex(1);
    EXPECT_EQ(projection->currentIndex(), 1);
    EXPECT_EQ(w.libraryMap()->getProjection().type(), UTM);
}

namespace {

// The MT run of the Processing Queue window and the noise-test run of the queue over one
// half-space recording: seconds of real work each.
struct RunningProject {
    // data supplies the project folder and the processing parameters; boxes keeps message box
    // texts that are printed when a wait fails.
    queuetest::HalfSpaceProject data;
    queuetest::BoxRecorder boxes;
    Project project;
    RunningProject() {
        project.name = "Runs" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        project.path = data.projectPath;
        project.identifier = QUuid::createUuid().toString();
    }
    // The noise-pair parameters from the same data, switched to the parallel white-noise process.
    ProcParams pntParams() const {
        ProcParams p = data.params("Noise pair");
        p.processType = PROCESS_PARALLEL_WHITE_NOISE;
        return p;
    }
    // Finds the task of the queue window's first row by the process id stored in its name cell;
    // returns null while the table is empty.
    static QPointer<ProcessTask> mtTask(ProjectWindow& w) {
        auto* dialog = static_cast<DialogProcessQueue*>(w.getProcessWindow());
        if (dialog->table()->rowCount() == 0)
            return nullptr;
        return dialog->task(dialog->table()->item(0, ProcessTable::SiteName)->data(ProcessTable::ProcessIdRole).toString());
    }
};

} // namespace

TEST_F(ProjectWindowTest, FinishedRunsReachTheirTabs) {
    RunningProject run;
    ProjectWindow w(run.project);
    QString pntId;
    // Captures the noise-test run's uuid when the queue announces its site.
    QObject::connect(w.getProcessQueue(), &ProcessQueue::newProcessSite, &w,
            [&pntId](QString, ProcParams params) { pntId = params.uuid; });

    // startProcess runs the MT queue, and waitUntil polls until its site reaches the MT tab.
    ASSERT_TRUE(w.startProcess(run.data.params("Halfspace A")));
    EXPECT_TRUE(w.isMTProcessing());
    EXPECT_TRUE(w.isProcessing());
    ASSERT_TRUE(queuetest::waitUntil([&w] { return w.getAvailableMTSites().size() == 1; }))
        << run.boxes.boxes.join("; ").toStdString();
    EXPECT_EQ(w.getAvailableMTSites().first()->getName(), "Halfspace A");
    // The name column's text, as the site tree shows it.
    EXPECT_TRUE(w.getSiteName(w.getAvailableMTSites().first()->getUuid()).startsWith("Halfspace A"));

    ASSERT_TRUE(w.startProcessing(run.pntParams()));
    ASSERT_FALSE(pntId.isEmpty());
    EXPECT_TRUE(w.isPNTProcessing());
    // The PNT tab has the site as soon as the run starts, before it finishes.
    EXPECT_TRUE(w.getPNTSiteTab()->site(pntId)) << "the loader handed the new run to the PNT tab";
    ASSERT_TRUE(queuetest::waitUntil([&w] { return !w.isProcessing(); })) << run.boxes.boxes.join("; ").toStdString();
    // Once the queues are idle, the run's site folder exists on disk.
    EXPECT_TRUE(QFileInfo::exists(ProcessSiteFolder::sitePath(run.project.path, pntId)));
}

TEST_F(ProjectWindowTest, AcceptedMultiSiteNoiseTestStartsAndShowsItsPage) {
    RunningProject run;
    ProjectWindow w(run.project);
    // Cancelled first: nothing starts and the library tab stays current. Accepted: one run starts
    // and the PNT page becomes current.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        w.setCurrentTab(ProjectWindow::RecordingLibraryTab);
        QSignalSpy started(w.getProcessQueue(), &ProcessQueue::newProcessSite);
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<MultiSitePNT*>(m) != nullptr; },
                    [&run, accept](QWidget* m) {
                        auto* dialog = qobject_cast<MultiSitePNT*>(m);
                        if (!accept) {
                            dialog->reject();
                            return;
                        }
                        // The set-up's own pages are its tests'; here only what it hands back counts.
                        dialog->params = run.pntParams();
                        dialog->QDialog::accept();
                    });
        w.openMultiPntDialog();
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(started.count(), accept ? 1 : 0);
        EXPECT_EQ(w.tabWidget()->currentIndex(), accept ? int(ProjectWindow::ProcessedPNTTab) : 0);
    }
    // Waiting for the queue to go idle lets the run end before the window is destroyed.
    ASSERT_TRUE(queuetest::waitUntil([&w] { return !w.isProcessing(); }));
}

// Closing the window while an MT and a noise-test run work: every task ends before the models it
// reads go (run under the address sanitizer as well).
TEST_F(ProjectWindowTest, ClosingWhileBothQueuesRunEndsTheirTasksFirst) {
    RunningProject run;
    auto* w = new ProjectWindow(run.project);
    ASSERT_TRUE(w->startProcess(run.data.params("Halfspace A")));
    // A QPointer, so the test can see the task destroyed when the window goes.
    QPointer<ProcessTask> mt = RunningProject::mtTask(*w);
    ASSERT_TRUE(mt);
    // Processing, or already in its robust pass: the window between the two is short under load.
    ASSERT_TRUE(queuetest::waitUntil([&] {
        return mt && (mt->status() == PROCESS_PROCESSING || mt->status() == PROCESS_RUNNING_ROBUST);
    }, 60000));
    // The noise test starts only now: started with the MT run, it can end while that one loads.
    ASSERT_TRUE(w->startProcessing(run.pntParams()));
    // Both queues are busy at the moment of deletion.
    ASSERT_TRUE(w->isPNTProcessing());
    ASSERT_TRUE(w->isMTProcessing());
    // Deleting the window must end the MT task and release the lock file, even mid-run.
    delete w;
    EXPECT_TRUE(mt.isNull());
    EXPECT_FALSE(QFile::exists(run.project.path + "/.opened"));
}

// With ORV_SCREENSHOT_DIR set, shows a window over a few recordings and saves each page.
TEST_F(ProjectWindowTest, ScreenshotsOfEachPageWhenAFolderIsGiven) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    // Skipped unless the variable names a folder.
    if (folder.isEmpty())
        GTEST_SKIP() << "no screenshot folder given";
    writeCsamtRecording("10231", 1600000000u);
    writeCsamtRecording("10232", 1600003600u);
    SiteMapBridge::install(); // as the program's start does: the site maps read the sites
    ProjectWindow w(project);
    addRecording(w, REC_TYPE_MT, "mt-a", 0, 3600);
    addRecording(w, REC_TYPE_CSAMT, "cs-a", 4000, 7000);
    addRecording(w, REC_TYPE_TDEM, "td-a", 8000, 9000);
    addRecording(w, REC_TYPE_JEX, "jx-a", 7900, 9100);
    // td-a lies inside jx-a's span, so the TDEM row has its transmitter link when the pages are
    // drawn.
    w.createRecLinks();
    w.resize(1400, 900);
    w.show();
    for (int i = 0; i < 5; ++i) {
        w.setCurrentTab(i);
        for (int k = 0; k < 10; ++k)
            QCoreApplication::processEvents();
        // Each page is saved as project_window_<index>.png in the given folder.
        w.grab().save(QString("%1/project_window_%2.png").arg(folder).arg(i));
    }
}

// The engine tests' synthetic MT fields behind the half-space project of the queue tests.
#include "vtlib/engine/MtSynth.cpp"
