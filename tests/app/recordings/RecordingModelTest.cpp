/*
 * Tests RecordingModel against MT recordings written to a temporary project folder. Each test
 * writes synthetic recordings to disk, loads each folder into a new MtRecordingDataItem through
 * RecDataItemIO, and hands the items to insertRecs. SetUp marks the folder as a project with a
 * `.project` file, so removal tests can check that it survives. Tests then drive the model through
 * setData, save, updateRec and removeRows, and compare file bytes, signal counts and the warnings
 * caught by WarningLog. Tests that remove rows wait for the global thread pool and flush events
 * before they look at the disk.
 */
#include "recordings/RecordingModel.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "support/FileSizeLimit.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QThreadPool>
#include <QTreeView>
#include <gtest/gtest.h>

#include <deque>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Whole contents of a file, or an empty array when it cannot be opened. Tests compare these bytes
// before and after an operation to show that a file was left untouched.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects warnings while alive.
struct WarningLog {
    // Clears the shared list first, so counts cover only this log's lifetime. The handler is a
    // capture-less lambda, which is why the lines live in a function-local static and not in a
    // member. Only warnings are kept, and other message types are dropped while the log is
    // installed.
    WarningLog() {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                lines() << text;
        });
    }
    // Reinstalls the handler that was active before, so nested logs must end in reverse order of
    // creation.
    ~WarningLog() { qInstallMessageHandler(previous); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    // Number of collected warnings that contain `part` as a case-sensitive substring, for example
    // 1 when exactly one line matches.
    int count(const QString& part) const { return lines().filter(part).size(); }
    QtMessageHandler previous;
};

class RecordingModelTest : public ::testing::Test {
protected:
    // Sets a fixed application version, which TearDown restores. Also creates the `.project`
    // marker that removal tests expect to survive every delete.
    void SetUp() override {
        previousVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion("v2.56.1.3");
        project = QString::fromStdString(tmp.path());
        QFile marker(project + "/.project");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(previousVersion); }

    // A receiver's MT recording, five channels, no time-series files; loading it writes the own copy.
    // An import keeps its source folder's name, which `folderName` gives.
    orvtest::SyntheticRecording& recording(uint32_t start, const std::string& folderName = std::string()) {
        // A deque keeps references to earlier recordings valid as more are appended, which a
        // vector's reallocation would not.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = folderName;
        r.start = start;
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addStandardMTChannels();
        r.write();
        return r;
    }
    static QString folder(const orvtest::SyntheticRecording& r) { return QString::fromStdString(r.folderPath()); }
    static QString own(const orvtest::SyntheticRecording& r) { return folder(r) + "/" + RecDataIO::OwnFileName; }

    // Builds a new item from the folder on every call, so loading one recording twice gives two
    // objects with the same unique ID; the insert tests rely on this.
    static RecordingDataItem* load(const orvtest::SyntheticRecording& r) {
        RecDataItemIO io(folder(r), false);
        auto* row = new MtRecordingDataItem();
        io.loadRecordingData(row);
        return row;
    }
    // Three recordings loaded into the model.
    void fill() {
        // Start times one hour (3600 s) apart, so each recording gets its own folder and ID and
        // the insert yields three rows.
        for (uint32_t start : {1600000000u, 1600003600u, 1600007200u})
            recording(start);
        ASSERT_TRUE(model.insertRecs({load(recs[0]), load(recs[1]), load(recs[2])}));
    }
    // Unique ID of top-level row `row`, the key that recIndex and updateRec look rows up by.
    QString id(int row) const { return model.index(row, RC::UniqueID).data().toString(); }

    // Members are destroyed in reverse order: the model goes first, then the recordings, then the
    // temporary directory.
    orvtest::TempDir tmp{"orv_recmodel"};
    QString project;
    QString previousVersion;
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
};

} // namespace

TEST_F(RecordingModelTest, RemovingAnImportedRecordingDeletesItsFolderWhateverItsName) {
    const std::string names[] = {"Site 7 copy", "backup-of-site"};
    // Each start is 3600 s later per recording already made: the base, then base + 3600.
    for (const std::string& name : names)
        recording(1600000000u + 3600u * static_cast<uint32_t>(recs.size()), name);
    ASSERT_TRUE(model.insertRecs({load(recs[0]), load(recs[1])}));
    // A project folder that holds no recording stays, whatever a row says, and so does the row.
    QDir(project).mkpath("notes");
    // Points row 1 at a project sub-folder that holds no recording, written through EditRole like
    // a user edit.
    ASSERT_TRUE(model.setData(model.index(1, RC::FilePath), project + "/notes", Qt::EditRole));
    const QString kept = id(1);

    EXPECT_TRUE(model.removeRows(0, 1));
    // Row 1 has moved up to row 0. Its path names the `notes` folder, so removal is refused and
    // the row stays.
    EXPECT_FALSE(model.removeRows(0, 1));
    // Deletion finishes on the thread pool, so the test waits for it and flushes queued events
    // before checking the disk and the row count.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(id(0), kept);
    EXPECT_FALSE(QDir(folder(recs[0])).exists());
    EXPECT_TRUE(QDir(folder(recs[1])).exists());
    EXPECT_TRUE(QDir(project + "/notes").exists());
    EXPECT_TRUE(QFile::exists(project + "/.project"));
}

TEST_F(RecordingModelTest, ServesTheRowsAndItsOwnColumns) {
    // The tester watches every later change and aborts at the first model-contract violation, so
    // it is created before fill inserts rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill();
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex rec = model.index(0, 0);
    // Each recording row has five channel children, and channel rows have their own column count.
    EXPECT_EQ(model.rowCount(rec), 5);
    EXPECT_EQ(model.columnCount(rec), 127);
    EXPECT_EQ(model.index(0, CC::ChanTag, rec).data().toString(), "E1");
    EXPECT_EQ(model.headerData(RC::FilePath, Qt::Horizontal).toString(), "File Path");
    // recIndex finds the row by unique ID and returns its index in the requested column.
    EXPECT_EQ(model.recIndex(id(1), 7), model.index(1, 7));
    EXPECT_FALSE(model.recIndex("nothing").isValid());

    // Attachments: none, then three files beside a sub-folder.
    EXPECT_EQ(model.index(0, RC::AttachmentCount).data().toInt(), 0);
    // The count is re-read from disk after the files appear. The sub-folder is not counted, so
    // three files give 3.
    QDir(folder(recs[0])).mkpath("attachments/sub");
    for (const char* name : {"a.jpg", "b.txt", "c.pdf"}) {
        QFile f(folder(recs[0]) + "/attachments/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(model.index(0, RC::AttachmentCount).data().toInt(), 3);

    WarningLog log;
    // Exactly one of these four tag lookups logs the unsupported-column warning.
    EXPECT_EQ(model.getAzimuthCol("E2"), 47);
    EXPECT_EQ(model.getAzimuthCol("H1"), 48);
    EXPECT_EQ(model.getAzimuthCol("H4"), 49);
    EXPECT_EQ(model.getAzimuthCol("H2"), 47);
    EXPECT_EQ(log.count("unsupported azimth column requested"), 1);

    // Visibility: the same value says nothing, another says it once; no dataChanged either way.
    QSignalSpy visible(&model, &RecordingModel::itemVisibleChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex vis = model.index(1, RC::Visible);
    // Makes row 1 visible first, so the next write of true is an unchanged value. The spy is
    // cleared to drop any signal from this set-up.
    ASSERT_TRUE(model.setData(vis, true, Qt::UserRole + 1));
    visible.clear();
    EXPECT_TRUE(model.setData(vis, true, Qt::UserRole + 1));
    EXPECT_EQ(visible.count(), 0);
    EXPECT_TRUE(model.setData(vis, false, Qt::UserRole + 1));
    ASSERT_EQ(visible.count(), 1);
    // The signal carries the row's unique ID and the new visibility.
    EXPECT_EQ(visible.at(0).at(0).toString(), id(1));
    EXPECT_FALSE(visible.at(0).at(1).toBool());
    EXPECT_EQ(changed.count(), 0);

    // Edits: a channel cell is stored silently, a recording cell announced, display role refused.
    const QModelIndex chanName = model.index(0, CC::ChanDipoleName, rec);
    // A channel cell edit is stored and read back, but emits no dataChanged.
    EXPECT_TRUE(model.setData(chanName, "P07", Qt::EditRole));
    EXPECT_EQ(chanName.data().toString(), "P07");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model.setData(model.index(0, RC::Notes), "windy", Qt::EditRole));
    EXPECT_EQ(changed.count(), 1);
    // A write with DisplayRole is refused and leaves the earlier EditRole value in place.
    EXPECT_FALSE(model.setData(model.index(0, RC::Notes), "calm", Qt::DisplayRole));
    EXPECT_EQ(model.index(0, RC::Notes).data().toString(), "windy");
}

// Channel time-series files were never written, so the reader cells cannot load. Painting must not
// throw, data must come back invalid, and the failure is logged once even though two grabs paint
// the cells again.
TEST_F(RecordingModelTest, MissingChannelFilesNeverThrowOutOfDataAndAreReportedOnce) {
    fill();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex rec = model.index(0, 0);
    const QModelIndex e1 = model.index(0, CC::ChanReader, rec);

    WarningLog log;
    QTreeView view;
    view.setModel(&proxy);
    view.resize(800, 400);
    view.expandAll();
    for (int c = 0; c < proxy.columnCount(); ++c)
        view.setColumnHidden(c, c != 0 && c != RC::DecimationSchemeVerified && c != CC::ChanReader);
    EXPECT_NO_THROW(view.grab());
    EXPECT_NO_THROW(view.grab());
    EXPECT_FALSE(e1.data().isValid());
    // The load failure stays readable through channelLoadError after data has returned nothing.
    EXPECT_FALSE(model.channelLoadError(e1).isEmpty());
    // With the channel files missing, the verified flag reads false.
    EXPECT_FALSE(model.index(0, RC::DecimationSchemeVerified).data().toBool());
    EXPECT_EQ(log.count("could not load the channel \"E1\" of \"" + id(0)), 1);
}

TEST_F(RecordingModelTest, InsertSkipsNullsAndKeepsTheFirstItemOfAnId) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    recording(1600000000);
    recording(1600003600);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    RecordingDataItem* a = load(recs[0]);
    // Gets a, a null, a second item with a's ID, and b. The null is skipped and the first item of
    // the duplicated ID, a, is kept.
    EXPECT_TRUE(model.insertRecs({a, nullptr, load(recs[0]), load(recs[1])}));
    ASSERT_EQ(inserted.count(), 1);
    // The rowsInserted arguments are parent, first and last: one signal covers rows 0 through 1.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.getParentItem(model.index(0, 0)), a);
    // Every ID already present: nothing announced.
    EXPECT_FALSE(model.insertRecs({load(recs[0]), load(recs[1])}));
    EXPECT_EQ(inserted.count(), 1);
}

// One item listed twice is deleted once, whether its ID is new or already in the model.
TEST_F(RecordingModelTest, AnItemListedTwiceIsKeptOrDeletedOnce) {
    recording(1600000000);
    recording(1600003600);
    RecordingDataItem* a = load(recs[0]);
    // The same pointer twice yields one row, and that row holds a itself.
    EXPECT_TRUE(model.insertRecs({a, a}));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.getParentItem(model.index(0, 0)), a);

    RecordingDataItem* again = load(recs[0]);
    RecordingDataItem* b = load(recs[1]);
    // The ID of `again` is already in the model, so only b adds a row, at index 1.
    EXPECT_TRUE(model.insertRecs({again, again, b, again}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.getParentItem(model.index(1, 0)), b);
}

TEST_F(RecordingModelTest, SaveWritesTheRecordingOfTheIndexAndNeverAReadOnlyOne) {
    fill();
    const QByteArray before0 = bytesOf(own(recs[0])), before1 = bytesOf(own(recs[1]));
    ASSERT_TRUE(model.setData(model.index(2, RC::StationName), "CHANGED", Qt::EditRole));
    // A channel index of recording 2: save climbs to that recording, so only recording 2's own
    // copy changes.
    const QModelIndex chan = model.index(0, CC::ChanTag, model.index(2, 0));
    EXPECT_EQ(model.save(chan), SAVE_JSON_SUCCESS);
    EXPECT_TRUE(bytesOf(own(recs[2])).contains("CHANGED"));
    EXPECT_EQ(bytesOf(own(recs[0])), before0);
    EXPECT_EQ(bytesOf(own(recs[1])), before1);

    ASSERT_TRUE(model.setData(model.index(1, RC::StationName), "CHANGED", Qt::EditRole));
    // Marking the row read-only makes save refuse even though an edit is pending.
    ASSERT_TRUE(model.setData(model.index(1, RC::Writable), false, Qt::EditRole));
    // Any column of the row selects it; column 3 is arbitrary.
    EXPECT_EQ(model.save(model.index(1, 3)), SAVE_JSON_READ_ONLY);
    EXPECT_EQ(bytesOf(own(recs[1])), before1);
    // An invalid index has no recording to save.
    EXPECT_EQ(model.save(QModelIndex()), SAVE_JSON_INVALID_INDEX);
}

TEST_F(RecordingModelTest, UpdateKeepsTheOwnCopyWhenTheSaveFails) {
    fill();
    const QByteArray before = bytesOf(own(recs[0]));
    ASSERT_TRUE(model.setData(model.index(0, RC::StationName), "A-MUCH-LONGER-STATION-NAME", Qt::EditRole));
    {
        // While `limit` is in scope, writing the longer metadata fails. The scope ends before the
        // checks, so later writes are unaffected.
        orvtest::FileSizeLimit limit(64);
        EXPECT_FALSE(model.updateRec(id(0)));
    }
    EXPECT_EQ(bytesOf(own(recs[0])), before);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 5);
    // Afterwards the folder holds exactly the own copy and recmeta.json, with no temporary or
    // backup file left by the failed save.
    EXPECT_EQ(QDir(folder(recs[0])).entryList(QDir::Files), (QStringList{RecDataIO::OwnFileName, "recmeta.json"}));

    // A read-only row is reloaded, not written.
    ASSERT_TRUE(model.setData(model.index(1, RC::Writable), false, Qt::EditRole));
    const QByteArray before1 = bytesOf(own(recs[1]));
    EXPECT_FALSE(model.updateRec(id(1)));
    EXPECT_EQ(bytesOf(own(recs[1])), before1);
}

// Processed sites and views hold channel rows: an update keeps the rows of the same channels and
// refills them; another set of channels is refused, rows and metadata copy kept, and told.
TEST_F(RecordingModelTest, UpdateKeepsTheRowsOfTheSameChannelsAndRefusesOtherChannels) {
    fill();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Both testers and an expanded, painted view watch the update, so row churn or a stale proxy
    // index would fail the test or throw.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&proxy);
    view.resize(600, 400);
    view.expand(proxy.index(0, 0));
    view.grab();

    // A persistent index on the fifth channel. It must still equal row 4 after the update, which
    // shows the rows were refilled and not removed and reinserted.
    const QPersistentModelIndex oldChannel = model.index(4, 0, model.index(0, 0));
    ASSERT_TRUE(oldChannel.isValid());
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model.setData(model.index(0, RC::StationName), "EDITED", Qt::EditRole));
    EXPECT_TRUE(model.updateRec(id(0)));
    EXPECT_EQ(oldChannel, model.index(4, 0, model.index(0, 0)));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 5);
    EXPECT_EQ(model.index(0, RC::StationName).data().toString(), "EDITED");
    EXPECT_TRUE(bytesOf(own(recs[0])).contains("EDITED"));
    // No `.orvbak` backup is left once the update succeeds.
    EXPECT_FALSE(QFile::exists(own(recs[0]) + ".orvbak"));
    EXPECT_NO_THROW(view.grab());
    // An unknown ID updates nothing and returns false.
    EXPECT_FALSE(model.updateRec("unknown"));

    // The receiver went on recording: a later stop, and the same channels with E1 at another gain.
    const QPersistentModelIndex e1 = model.index(0, 0, model.index(0, 0));
    const double gainBefore = model.index(0, CC::ChanGainCol, model.index(0, 0)).data().toDouble();
    // Only recmeta.json is rewritten: the stop moves to start + 3600 and E1's gain code changes to
    // 2.
    recs[0].stop = recs[0].start + 3600;
    recs[0].channel("E1").gainCode = 2;
    recs[0].writeRecmetaFile();
    EXPECT_TRUE(model.updateRec(id(0)));
    EXPECT_EQ(e1, model.index(0, 0, model.index(0, 0)));
    EXPECT_EQ(model.index(0, RC::StopTimeSecondsSinceEpoch).data().toLongLong(), recs[0].start + 3600);
    const double gainAfter = model.index(0, CC::ChanGainCol, model.index(0, 0)).data().toDouble();
    // The kept E1 row now carries the gain derived from the new code, which differs from before.
    EXPECT_EQ(gainAfter, recs[0].channel("E1").gain());
    EXPECT_NE(gainAfter, gainBefore);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_NO_THROW(view.grab());

    // Later still, with one more channel: a receiver keeps its channels while it records, so the
    // metadata was rebuilt or damaged. Rows and copy stay as they were.
    const QByteArray copyBefore = bytesOf(own(recs[0]));
    QSignalSpy told(&model, &RecordingModel::reloadWarning);
    // Stop at start + 7200 and a sixth channel, E3, at map index 5.
    recs[0].stop = recs[0].start + 7200;
    recs[0].addChannel(5, "E3");
    recs[0].writeRecmetaFile();
    // Refused: the stop time stays at start + 3600 from the previous update, and the copy stays
    // byte-identical.
    EXPECT_FALSE(model.updateRec(id(0)));
    EXPECT_TRUE(oldChannel.isValid());
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 5);
    EXPECT_EQ(model.index(0, RC::StopTimeSecondsSinceEpoch).data().toLongLong(), recs[0].start + 3600);
    EXPECT_EQ(bytesOf(own(recs[0])), copyBefore);
    EXPECT_FALSE(QFile::exists(own(recs[0]) + ".orvbak"));
    ASSERT_EQ(told.count(), 1);
    // The first argument is the loader result code, the second the message text.
    EXPECT_EQ(told[0][0].toInt(), int(RecordingLoader::NotReloaded));
    // The entry goes on with what deleting this MT recording costs, the step the box advises.
    const QString entry = told[0][1].toString();
    // The message begins with the folder in native separators and the old and new channel lists,
    // with E3 appended last.
    EXPECT_TRUE(entry.startsWith(QDir::toNativeSeparators(folder(recs[0])) +
                                 ": its channels would change from E1, E2, H1, H2, H3 to E1, E2, H1, H2, H3, E3\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("Deleting an MT recording removes")) << entry.toStdString();
    EXPECT_NO_THROW(view.grab());
}

TEST_F(RecordingModelTest, RemovingARowDeletesOnlyItsFolder) {
    fill();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Three rows exist, so start 3 is past the end and -1 is negative; both are refused.
    EXPECT_FALSE(model.removeRows(3, 1));
    EXPECT_FALSE(model.removeRows(-1, 1));
    const QString second = id(1);
    WarningLog log;
    // Asking for three rows from row 1 removes only row 1, and logs one warning that only the
    // first will be deleted.
    EXPECT_TRUE(model.removeRows(1, 3));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(log.count("only the first will be deleted"), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.recIndex(second).isValid());
    EXPECT_FALSE(QDir(folder(recs[1])).exists());
    EXPECT_TRUE(QDir(folder(recs[0])).exists());
    EXPECT_TRUE(QDir(folder(recs[2])).exists());
    EXPECT_TRUE(QFile::exists(project + "/.project"));

    // A row whose folder text is empty removes nothing on disk, and keeps its row.
    ASSERT_TRUE(model.setData(model.index(0, RC::FilePath), QString(), Qt::EditRole));
    EXPECT_FALSE(model.removeRows(0, 1));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QDir(folder(recs[0])).exists());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(log.count("is not removed: its path is not a full path"), 1);
}
