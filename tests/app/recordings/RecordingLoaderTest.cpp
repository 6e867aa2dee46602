/*
 * Exercises RecordingLoader against recordings that SyntheticRecording writes into a temporary
 * card folder and project folder. It covers validation and its grouped warning box, loading a
 * project, copying through the thread queue, grid updates after a copy, in-progress updates and
 * the out-of-space box. Every message box goes to the Presenter stub installed in SetUp, which
 * records what was shown and answers by button text, so no box waits for a user. The application
 * version is pinned for each test, because validation compares receiver software versions against
 * it. Copy tests turn the event loop under a time limit until the loader or queue signals arrive,
 * and they delete the emitted items themselves.
 */
#include "recordings/RecordingLoader.h"

#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueItem.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "core/VtThread.h"
#include "core/VtExceptionHandler.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingDataItem.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

// Lets QVariant hold item pointers. Together with the list registration in SetUp, this lets
// QSignalSpy store the QList<RecordingDataItem*> argument of recsLoaded.
Q_DECLARE_METATYPE(RecordingDataItem*)

namespace RC = RecordingDataCol;

namespace {

// Answers every box with the button of the given text (or the first one) and keeps what it showed.
struct Presenter : MessageBoxPresenter {
    struct Shown {
        QString title, text, details;
        QStringList buttons;
    };
    // Records the title, text, details and every button label, then clicks a button only if its
    // text equals answer. onShow runs after that click, so a hook sees the state the answer
    // produced. The return value is always 0.
    int execBox(QMessageBox& box) override {
        Shown s{box.windowTitle(), box.text(), box.detailedText(), {}};
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box.buttons()) {
            s.buttons << b->text();
            if (b->text() == answer)
                chosen = b;
        }
        shown.append(s);
        if (chosen)
            chosen->click();
        if (onShow)
            onShow();
        return 0;
    }
    QList<Shown> shown;
    QString answer;
    std::function<void()> onShow;
};

// SyntheticRecording reports paths as std::string; this converts them for loader calls.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class RecordingLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        qRegisterMetaType<QList<RecordingDataItem*>>();
        previousVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion("v2.56.1.3");
        // Routes boxes raised through VtExceptionHandler to the recording presenter. TearDown
        // removes it again before the fixture's presenter member is destroyed.
        VtExceptionHandler::setPresenter(&presenter);
        project = qs(tmp.path()) + "/project";
        sources = qs(tmp.path()) + "/card";
        QDir().mkpath(project);
        QDir().mkpath(sources);
        // Opening the marker for writing creates the empty .project file that marks the folder as
        // a project.
        QFile marker(project + "/.project");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        VtExceptionHandler::setPresenter(nullptr);
        QCoreApplication::setApplicationVersion(previousVersion);
    }

    // A receiver's MT recording with raw files, on the memory card.
    orvtest::SyntheticRecording& recording(uint32_t start, const std::string& parent = "") {
        // A deque keeps references to earlier recordings valid when later ones are appended, so
        // callers may hold the returned reference across further calls.
        recs.emplace_back(parent.empty() ? sources.toStdString() : parent);
        orvtest::SyntheticRecording& r = recs.back();
        r.start = start;
        r.durationSeconds = 60;
        r.addChannel(0, "E1");
        r.addChannel(2, "H1");
        return r;
    }

    orvtest::TempDir tmp{"orv_loader"};
    QString project, sources, previousVersion;
    std::deque<orvtest::SyntheticRecording> recs;
    Presenter presenter;
};

} // namespace

TEST_F(RecordingLoaderTest, ValidationFilesEachFolderUnderItsKindAndGroupsTheMessage) {
    RecordingLoader loader{QDir(project)};
    struct Row {
        const char* name;
        std::function<QString()> make;
        bool accepted;
        int kind; // -1: silent
    };
    const auto plain = [&](const QString& name) {
        QDir().mkpath(sources + "/" + name);
        return sources + "/" + name;
    };
    // The rows cover warning kinds 0 to 5 and 7, with two rows for kind 0, plus cases that must
    // pass without a warning. Kind numbers index loader.warnings().
    QList<Row> rows = {
        {"no metadata, recording name", [&] { return plain("10128_2020-01-01-000000"); }, false, 0},
        {"no metadata, other name", [&] { return plain("notes"); }, false, 0},
        {"no metadata, two calibration files",
         [&] {
             const QString p = plain("cals");
             QFile(p + "/a.scal").open(QIODevice::WriteOnly);
             QFile(p + "/b.scal").open(QIODevice::WriteOnly);
             return p;
         },
         false, -1},
        {"invalid metadata",
         [&] {
             auto& r = recording(1600000000);
             r.writeChannelMap = false;
             return qs(r.write());
         },
         false, 1},
        {"calibration run without files",
         [&] {
             auto& r = recording(1600000100);
             r.recmetaExtra["status"] = "calibrating";
             return qs(r.write());
         },
         false, 2},
        {"newer receiver software",
         [&] {
             auto& r = recording(1600000200);
             r.swVersion = "v2.57.0.0";
             return qs(r.write());
         },
         false, 7},
        {"equal receiver software",
         [&] {
             auto& r = recording(1600000300);
             r.swVersion = "v2.56.1.3";
             return qs(r.write());
         },
         true, -1},
        {"empty channel folder",
         [&] {
             auto& r = recording(1600000400);
             const QString p = qs(r.write());
             QDir().mkpath(p + "/7");
             return p;
         },
         false, 3},
        {"CSAMT with one stacked file",
         [&] {
             auto& r = recording(1600000500);
             r.surveyTechnique = 2;
             r.swVersion = "v2.1.1.1";
             for (auto& ch : r.channels)
                 ch.stacks.resize(1);
             return qs(r.write());
         },
         true, -1},
        {"CSAMT with two stacked files, v2.1.1.1",
         [&] {
             auto& r = recording(1600000600);
             r.surveyTechnique = 2;
             r.swVersion = "v2.1.1.1";
             for (auto& ch : r.channels)
                 ch.stacks.resize(1);
             const QString p = qs(r.write());
             QFile(p + "/0/extra.stacked").open(QIODevice::WriteOnly);
             return p;
         },
         false, 4},
        {"CSAMT without stacked files, old firmware",
         [&] {
             auto& r = recording(1600000700);
             r.surveyTechnique = 2;
             r.swVersion = "v2.1.0.9";
             return qs(r.write());
         },
         false, 5},
        {"TDEM without stacked files",
         [&] {
             auto& r = recording(1600000800);
             r.surveyTechnique = 4;
             return qs(r.write());
         },
         true, -1},
    };
    RecordingLoader::ImportValidateOptions all;
    // All three import options are switched on for every row.
    all.collectCalibrationFiles = all.checkExistingRecordings = all.reportAllFolders = true;
    QMap<int, QStringList> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.make();
        // Counting before and after shows that each warned row adds exactly one entry to its kind.
        // expected keeps those paths in row order for building the details text.
        const int before = loader.warnings().value(row.kind).size();
        EXPECT_EQ(loader.validateRecording(path, all), row.accepted);
        if (row.kind >= 0) {
            EXPECT_EQ(loader.warnings().value(row.kind).size(), before + 1);
            expected[row.kind] << path;
        }
    }
    // Loading a project (no options): a folder of another name is skipped silently.
    EXPECT_FALSE(loader.validateRecording(sources + "/notes", {}));
    // Still the two card folders from the rows: the call without options added nothing to kind 0.
    EXPECT_EQ(loader.warnings().value(0).size(), 2);

    // A wait cursor is set beforehand; after the box, no override cursor remains.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loader.generateWarningMessage();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(presenter.shown.size(), 1);
    const Presenter::Shown& box = presenter.shown.first();
    EXPECT_EQ(box.title, "Loading recordings issues");
    EXPECT_EQ(box.text, "There were some issues while loading recordings. See details for more information."
                        "\n\nYour Orvanta version is out of date.\nContact Veltrop Geophysics to request an updated "
                        "version of Orvanta.");
    // Groups appear in a fixed order, kind 7 first and then 0 to 5, each headed by its sentence
    // and numbered from 1. In this run the main text also carries the out-of-date notice,
    // alongside the newer-receiver group.
    const QString details =
        "The following recordings were recorded using receiver software that is more modern than this version of "
        "Orvanta.\n   1. " + expected[7][0] + "\n"
        "The following folders do not contain a valid recording, and will not be added\n   1. " + expected[0][0] +
        "\n   2. " + expected[0][1] + "\n"
        "The metadata files for the following recordings could not be read, and may be corrupted\n   1. " +
        expected[1][0] + "\n"
        "The following calibrations did not complete correctly and must be repeated\n   1. " + expected[2][0] + "\n"
        "The following recordings do not contain timeseries files, and will not be added\n   1. " + expected[3][0] +
        "\n"
        "The following CSAMT/JEX recordings do not contain expected timeseries files, and will not be added\n   1. " +
        expected[4][0] + "\n"
        "The firmware version installed in the receiver that recorded this data does not support CSAMT data "
        "acquisition. Please upgrade your receiver firmware\n   1. " + expected[5][0] + "\n";
    EXPECT_EQ(box.details, details);
    // Showing the box empties the warnings, so a second call shows nothing.
    EXPECT_TRUE(loader.warnings().isEmpty());
    loader.generateWarningMessage();
    EXPECT_EQ(presenter.shown.size(), 1);
}

TEST_F(RecordingLoaderTest, AnImportedIdNeverNamesAPathOutsideTheProject) {
    // The project already holds an in-progress recording with this start time.
    auto& inProject = recording(1600000000, project.toStdString());
    inProject.recStatus = "in_progress";
    inProject.write();
    // A card folder of the same name whose document claims another receiver.
    auto& card = recording(1600000000);
    card.recStatus = "in_progress";
    card.stop = 1600009999;
    // The card's instid is rewritten to a relative path that climbs out of its folder.
    card.editRecmeta = [](nlohmann::json& j) { j["instid"] = "../x"; };
    const QString path = qs(card.write());

    RecordingLoader loader{QDir(project)};
    RecordingLoader::ImportValidateOptions all;
    all.collectCalibrationFiles = all.checkExistingRecordings = all.reportAllFolders = true;
    // The card recording is rejected as already in the project and is not queued for an update,
    // although its stop time is later.
    EXPECT_FALSE(loader.validateRecording(path, all));
    EXPECT_EQ(loader.warnings().value(RecordingLoader::AlreadyInProject), QStringList{path});
    EXPECT_TRUE(loader.recsToUpdate().isEmpty());
    // Only the two fixture folders exist under the temporary root, so nothing was created from the
    // "../x" id.
    EXPECT_EQ(QDir(qs(tmp.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"card", "project"}));
}

TEST_F(RecordingLoaderTest, OneUnreadableFolderDoesNotEmptyTheLibrary) {
    QStringList paths;
    for (uint32_t start : {1600000000u, 1600003600u, 1600007200u})
        paths << qs(recording(start, project.toStdString()).write());
    RecordingLoader loader{QDir(project)};
    // The injected reader throws only for the middle folder, after validation has passed, and uses
    // populateRecItem for the others.
    loader.setItemReader([&](const QString& path) -> RecordingDataItem* {
        if (QDir(path).dirName() == QDir(paths[1]).dirName())
            throw std::runtime_error("damaged after validation");
        return RecordingLoader::populateRecItem(path);
    });
    QSignalSpy loaded(&loader, &RecordingLoader::recsLoaded);
    loader.loadRecs(true);
    ASSERT_EQ(loaded.count(), 1);
    const auto items = loaded.at(0).at(0).value<QList<RecordingDataItem*>>();
    EXPECT_EQ(items.size(), 2);
    // The two readable recordings still arrive in one recsLoaded emission; the test owns and
    // deletes them.
    qDeleteAll(items);
    // The failure is reported in one box whose details name the failed folder.
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown[0].details.startsWith(
        "The following recordings could not be opened; the data may be corrupted. \n   1. "));
    EXPECT_TRUE(presenter.shown[0].details.contains(QDir(paths[1]).dirName()));
}

TEST_F(RecordingLoaderTest, OutOfSpaceBoxSpeaksOfTheRightSpaceAndTolerateAnEndedCopy) {
    RecordingLoader loader{QDir(project)};
    // Sizes are in bytes and shown in 1024-based units: 1536 is 1.50kB and 1073741824 is 1.00GB.
    // The first row has ample total space but only 1023 bytes free, which gives the free-space
    // wording with Resume and Cancel. The second has less total space than the copy needs, which
    // gives the total-space wording with only Close.
    struct Row {
        qint64 size, total, available;
        QString answer;
        QString expectText;
        QStringList buttons;
    } rows[] = {
        {1536, 1073741824, 1023, "Resume Copy",
         "not enough free space on drive D:. The files you are copying require a total of 1.50kB of space and "
         "your drive has only 1023.00B of available space. \n\nFree up space or select a different drive to "
         "continue",
         {"Resume Copy", "Cancel Copy"}},
        {1073741824, 1536, 0, "Close",
         "not enough total space on drive D:. The files you are copying require a total of 1.00GB of space and "
         "your drive has only 1.50kB of total space. \n\nA larger drive will be required to continue",
         {"Close"}},
    };
    for (const Row& row : rows) {
        // The provider replaces the drive query, so total, free space and drive name come from the
        // row.
        loader.setDriveSpaceProvider([&row](const QDir&) {
            return RecordingLoader::DriveSpace{row.total, row.available, "D:"};
        });
        presenter.answer = row.answer;
        presenter.shown.clear();
        // No thread under this id: the copy ended while the box was open.
        EXPECT_NO_FATAL_FAILURE(loader.displayOutOfSpaceWarning("/no/such/thread", row.size));
        ASSERT_EQ(presenter.shown.size(), 1);
        EXPECT_EQ(presenter.shown[0].title, "Insufficient drive space");
        EXPECT_TRUE(presenter.shown[0].text.endsWith(row.expectText)) << presenter.shown[0].text.toStdString();
        EXPECT_EQ(presenter.shown[0].buttons, row.buttons);
    }
}

TEST_F(RecordingLoaderTest, ImportCopiesAcceptedFoldersThroughTheQueue) {
    QStringList paths;
    // The middle recording lacks its channel map and is rejected; the other two are accepted and
    // queued.
    paths << qs(recording(1600000000).write());
    auto& broken = recording(1600003600);
    broken.writeChannelMap = false;
    paths << qs(broken.write());
    paths << qs(recording(1600007200).write());

    RecordingLoader loader{QDir(project)};
    QSignalSpy loaded(&loader, &RecordingLoader::recsLoaded);
    int boxesBeforeQueue = -1;
    QStringList queueTexts;
    // Records the queue's row count at the moment the warning box shows; 0 means the box appears
    // before any copy is queued.
    presenter.onShow = [&] { boxesBeforeQueue = ThreadQueueManager::widget ? ThreadQueueManager::widget->rowCount() : 0; };
    loader.copyRecordings(paths);
    EXPECT_EQ(boxesBeforeQueue, 0);
    ASSERT_EQ(presenter.shown.size(), 1);
    ASSERT_NE(ThreadQueueManager::widget, nullptr);
    for (const QString& p : {paths[0], paths[2]}) {
        // Queue rows are looked up by the absolute source path.
        ThreadQueueItem* row = ThreadQueueManager::widget->item(QDir(p).absolutePath());
        ASSERT_NE(row, nullptr);
        // A row may elide a long path; its tooltip then holds the whole text.
        const QLabel* label = row->label();
        EXPECT_EQ(label->toolTip().isEmpty() ? label->text() : label->toolTip(), "Waiting to Copy " + p);
    }
    QElapsedTimer t;
    t.start();
    // Copies run on queue threads; events are turned for up to 20 s until both recsLoaded
    // emissions arrive.
    while (loaded.count() < 2 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(loaded.count(), 2);
    QStringList ids;
    for (const QList<QVariant>& args : loaded) {
        const auto items = args.at(0).value<QList<RecordingDataItem*>>();
        // Each finished copy emits its own recsLoaded with one item, whose UniqueID is the folder
        // name.
        ASSERT_EQ(items.size(), 1);
        ids << items[0]->data(RC::UniqueID, Qt::DisplayRole).toString();
        qDeleteAll(items);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QDir(paths[0]).dirName(), QDir(paths[2]).dirName()}));
    EXPECT_TRUE(QDir(project + "/" + QDir(paths[0]).dirName()).exists());
    // Only accepted folders reach the project.
    EXPECT_FALSE(QDir(project + "/" + QDir(paths[1]).dirName()).exists());
}

TEST_F(RecordingLoaderTest, CalibrationFilesAreHandedOnAndNothingIsCopied) {
    QDir().mkpath(sources + "/cals");
    QFile(sources + "/cals/a.scal").open(QIODevice::WriteOnly);
    RecordingLoader loader{QDir(project)};
    QSignalSpy found(&loader, &RecordingLoader::calibrationFilesFound);
    // A folder holding only a calibration file is passed on as an absolute file path through
    // calibrationFilesFound. No box appears and no folder is created in the project.
    loader.copyRecordings({sources + "/cals"});
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(0).toStringList(), QStringList{QDir(sources).absoluteFilePath("cals/a.scal")});
    EXPECT_TRUE(presenter.shown.isEmpty());
    EXPECT_EQ(QDir(project).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(RecordingLoaderTest, ACopiedCsamtRecordingGoesOnTheDefaultGridUnlessReadOnly) {
    const auto csamt = [&](uint32_t start, int version, const QString& parent) -> orvtest::SyntheticRecording& {
        auto& r = recording(start, parent.toStdString());
        r.surveyTechnique = 2;
        r.swVersion = "v2.1.1.1";
        for (auto& ch : r.channels)
            ch.stacks.resize(1);
        if (version > 12) {
            r.recmetaFileName = RecDataIO::OwnFileName;
            r.recmetaVersion = version;
            r.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        }
        r.write();
        return r;
    };
    const QString own = QString("/") + RecDataIO::OwnFileName;
    // Reads a whole file, or returns an empty array when the file cannot be opened.
    const auto bytes = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Without a default grid nothing changes (the grid store keeps one instance per folder, so
    // this case has a folder of its own).
    const QString plain = qs(csamt(1600000000, 12, sources).folderPath());
    std::unique_ptr<RecordingDataItem> item(RecordingLoader::populateRecItem(plain));
    ASSERT_TRUE(item);
    const QVariant gridBefore = item->data(RC::GridId, Qt::DisplayRole);
    const QByteArray ownBefore = bytes(plain + own);
    RecordingLoader::updateGridOnCopy(item.get(), plain);
    EXPECT_EQ(item->data(RC::GridId, Qt::DisplayRole), gridBefore);
    EXPECT_EQ(bytes(plain + own), ownBefore);

    QFile settings(project + "/projectSettings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The project settings name one grid, {g1}, as the default.
    settings.write(R"({"version": 2, "grids": [{"id": "{g1}", "name": "Line A", "isDefault": true}]})");
    settings.close();

    const QString placed = qs(csamt(1600003600, 12, project).folderPath());
    item.reset(RecordingLoader::populateRecItem(placed));
    ASSERT_TRUE(item);
    RecordingLoader::updateGridOnCopy(item.get(), placed);
    // With a default grid, the item's dipole reference becomes GridOrigin and its grid id becomes
    // {g1`}`. Both are written to the own metadata file, where GridOrigin is stored as 2.
    EXPECT_EQ(item->data(RC::DipoleLocationRef, Qt::UserRole).value<DipoleLocRef>(), GridOrigin);
    EXPECT_EQ(item->data(RC::GridId, Qt::DisplayRole).toString(), "{g1}");
    const QByteArray saved = bytes(placed + own);
    EXPECT_TRUE(saved.contains("\"dipole_loc_ref\": 2")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"grid_id\": \"{g1}\""));

    // A recording this program may not write (a newer format, read-only) keeps its own copy byte
    // for byte. The row is marked read-only here: the reader decides when a format is newer.
    const QString newer = qs(csamt(1600007200, 12, project).folderPath());
    item.reset(RecordingLoader::populateRecItem(newer));
    ASSERT_TRUE(item);
    const QByteArray newerBefore = bytes(newer + own);
    item->setData(RC::Writable, false);
    RecordingLoader::updateGridOnCopy(item.get(), newer);
    EXPECT_EQ(bytes(newer + own), newerBefore);
}

TEST_F(RecordingLoaderTest, ALaterStateOfAnInProgressRecordingUpdatesIt) {
    // Runs once for technique 1 and once for CSAMT (2); the start time differs per pass so folder
    // names do not collide.
    for (int technique : {1, 2}) {
        SCOPED_TRACE(technique);
        const uint32_t start = 1600000000 + 3600 * static_cast<uint32_t>(technique);
        const auto make = [&](const std::string& parent, uint32_t stop) -> orvtest::SyntheticRecording& {
            auto& r = recording(start, parent);
            r.surveyTechnique = technique;
            r.swVersion = "v2.1.1.1";
            r.recStatus = "in_progress";
            r.stop = stop;
            if (technique == 2)
                for (auto& ch : r.channels)
                    ch.stacks.resize(1);
            r.write();
            return r;
        };
        // The project copy stops at start+60 and the card's at start+600, so the card holds a
        // later state of the same recording.
        auto& inProject = make(project.toStdString(), start + 60);
        delete RecordingLoader::populateRecItem(qs(inProject.folderPath())); // writes the own copy
        auto& card = make(sources.toStdString(), start + 600);

        RecordingLoader loader{QDir(project)};
        RecordingLoader::ImportValidateOptions all;
        all.collectCalibrationFiles = all.checkExistingRecordings = all.reportAllFolders = true;
        ASSERT_TRUE(loader.validateRecording(qs(card.folderPath()), all));
        // recsToUpdate marks the folder name for updating instead of treating it as a new import.
        EXPECT_EQ(loader.recsToUpdate().value(qs(card.folderName())), true);

        // What the copy leaves behind: the receiver's newer document beside the old own copy.
        QFile::remove(qs(inProject.recmetaPath()));
        ASSERT_TRUE(QFile::copy(qs(card.recmetaPath()), qs(inProject.recmetaPath())));
        QStringList order;
        // Each signal appends to order, so the test checks the sequence: recUpdated, then
        // csamtRecUpdated only for CSAMT, then recsMetadataUpdated.
        QObject::connect(&loader, &RecordingLoader::recUpdated, [&](const QString& id) { order << "rec:" + id; });
        QObject::connect(&loader, &RecordingLoader::csamtRecUpdated, [&](const QString& id) { order << "csamt:" + id; });
        QObject::connect(&loader, &RecordingLoader::recsMetadataUpdated,
                         [&](const QString& id) { order << "meta:" + id; });
        QSignalSpy loaded(&loader, &RecordingLoader::recsLoaded);
        loader.loadCopiedRec(QDir(qs(inProject.folderPath())));
        const QString id = qs(card.folderName());
        QStringList expected{"rec:" + id};
        if (technique == 2)
            expected << "csamt:" + id;
        expected << "meta:" + id;
        EXPECT_EQ(order, expected);
        // An update emits no recsLoaded, and the pending update entry is cleared.
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_TRUE(loader.recsToUpdate().isEmpty());
    }
}

namespace {

// A queued task that only ends when run, as a copy ends, for the out-of-space answers.
class IdleThread : public VtThread {
public:
    // Queued under the given id; run does no work and only emits finished with that id.
    explicit IdleThread(const QString& id) : VtThread(static_cast<VtThreadType>(1), id) {}

protected:
    void run() override { emit finished(m_id); }
};

} // namespace

TEST_F(RecordingLoaderTest, OutOfSpaceAnswersReachTheQueuedCopy) {
    RecordingLoader loader{QDir(project)};
    // 1 GiB total but 10 bytes free, so a 4096-byte copy gets the free-space box with Resume and
    // Cancel.
    loader.setDriveSpaceProvider([](const QDir&) { return RecordingLoader::DriveSpace{1 << 30, 10, "D:"}; });
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    struct Row {
        const char* answer;
        int cancelled;
    } rows[] = {{"Resume Copy", 0}, {"Cancel Copy", 1}};
    QStringList ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // The id includes the answer text, so each row gets its own queue entry.
        const QString id = sources + "/" + row.answer;
        auto* thread = new IdleThread(id);
        queue->addThread(thread, "Waiting to Copy " + id);
        ids << id;
        QSignalSpy cancelled(thread, &VtThread::cancelled);
        QSignalSpy resumed(thread, &VtThread::resumed);
        presenter.answer = row.answer;
        // The answer reaches the queued thread through its id. Cancel marks the thread cancelled
        // and emits cancelled once, and both answers emit resumed once.
        loader.displayOutOfSpaceWarning(id, 4096);
        EXPECT_EQ(cancelled.count(), row.cancelled);
        EXPECT_EQ(thread->isCancelled(), row.cancelled == 1);
        EXPECT_EQ(resumed.count(), 1);
    }
    // Let the queue run the resumed task down (the cancelled one never runs), so it is free for later copies.
    queue->startQueue();
    QElapsedTimer t;
    t.start();
    // Waits up to 10 s for the resumed thread to leave the queue.
    while (queue->getThread(ids[0]) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(queue->getThread(ids[0]), nullptr);
}

TEST_F(RecordingLoaderTest, ARecordingListingNineChannelsIsWarnedAboutAndTheRestLoadWhole) {
    QStringList names;
    for (uint32_t start : {1600000000u, 1600003600u, 1600007200u}) {
        auto& r = recording(start, project.toStdString());
        if (start == 1600003600u)
            r.editRecmeta = [](nlohmann::json& j) {
                // Seven more inputs than the two recorded: nine, one more than any receiver has.
                for (int i = 2; i < 9; ++i) {
                    const std::string tag = "E" + std::to_string(i);
                    // Each pass adds one mapping entry and one enabled channel, so the mapping
                    // ends up listing nine entries.
                    j["channel_map"]["mapping"].push_back({{"idx", i}, {"tag", tag}});
                    j["chconfig"]["chans"].push_back({{"tag", tag}, {"on", 1}});
                }
            };
        names << QDir(qs(r.write())).dirName();
    }
    QStringList warnings;
    // qInstallMessageHandler takes a plain function pointer, so the handler lambda cannot capture.
    // It reaches the local list through this static pointer, which is cleared after the earlier
    // handler is restored.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        if (type == QtWarningMsg && sink)
            *sink << text;
    });
    RecordingLoader loader{QDir(project)};
    QSignalSpy loaded(&loader, &RecordingLoader::recsLoaded);
    loader.loadRecs(true);
    qInstallMessageHandler(previous);
    sink = nullptr;

    ASSERT_EQ(loaded.count(), 1);
    const auto items = loaded.at(0).at(0).value<QList<RecordingDataItem*>>();
    QMap<QString, int> channels;
    for (RecordingDataItem* item : items)
        channels[item->data(RC::UniqueID, Qt::DisplayRole).toString()] = item->childCount();
    qDeleteAll(items);
    // The nine-channel recording is still listed but with no channels, the others load both
    // channels, and exactly one warning names its folder.
    EXPECT_EQ(channels, (QMap<QString, int>{{names[0], 2}, {names[1], 0}, {names[2], 2}}));
    EXPECT_EQ(warnings.filter(names[1]).filter("more channels than any receiver has").size(), 1)
        << warnings.join('\n').toStdString();
}

// Each finished copy is announced to the loader, the queue window and the queue from the copy's own
// thread; none of them may find the copy gone while the later ones are still on their way. The
// event loop is turned in short steps, as a waiting window turns it, so deletions are handed out
// between those announcements.
TEST_F(RecordingLoaderTest, ManyCopiesFinishWithTheQueueStillHoldingEachUntilItsEnd) {
    QStringList paths;
    // Twenty short recordings an hour apart, so each gets its own folder and queue row.
    for (uint32_t i = 0; i < 20; ++i) {
        auto& r = recording(1600000000u + 3600u * i);
        r.durationSeconds = 2;
        paths << qs(r.write());
    }
    RecordingLoader loader{QDir(project)};
    QSignalSpy loaded(&loader, &RecordingLoader::recsLoaded);
    QSignalSpy finished(ThreadQueueManager::getInstance(), &ThreadQueueManager::finished);
    loader.copyRecordings(paths);
    QElapsedTimer t;
    t.start();
    // qWait(0) turns the event loop once per pass until the queue has announced every finish, with
    // a 60 s limit.
    while (finished.count() < paths.size() && t.elapsed() < 60000)
        QTest::qWait(0);
    EXPECT_EQ(finished.count(), paths.size());
    // Each copy also produced one recsLoaded. Once all copies finish, no queue row remains for any
    // source path.
    EXPECT_EQ(loaded.count(), paths.size());
    for (const QList<QVariant>& args : loaded)
        qDeleteAll(args.at(0).value<QList<RecordingDataItem*>>());
    for (const QString& p : paths)
        EXPECT_EQ(ThreadQueueManager::widget->item(QDir(p).absolutePath()), nullptr) << p.toStdString();
}
