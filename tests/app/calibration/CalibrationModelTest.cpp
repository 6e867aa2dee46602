/*
 * Drives a CalibrationModel over temporary calibration folders and checks what it does: which file
 * of a serial becomes the default, what rating bytes end up on disk, how edits, removals and
 * failed writes leave file and item, how imports ask, copy and report, and how the model follows
 * its folder. Each test writes files with the shared test support, enters them through insertCals
 * in a fixed order, then reads the tree back through fileIndex, which walks the type, serial and
 * file levels. Tests that need the mirror's reports wait on the model's signals before asserting.
 * A rating byte of 127 or more carries the default marker, and the rating is the byte minus 127,
 * as the import test's star arithmetic shows.
 */
#include "CalTestSupport.h"

#include "calibration/CalDataItem.h"
#include "calibration/RxCalTreeProxyModel.h"
#include "calibration/SensorCalTreeProxyModel.h"
#include "vtlib/base/VtException.h"

#include <QAbstractItemModelTester>
#include <csignal>
#include <sys/resource.h>

using namespace caltest;

namespace {

// A project's calibration folder with files written before the model opens it.
struct Library {
    // Each Library gets its own temporary directory, so tests never share files; the folder name
    // is a parameter because the first test shows that it decides whether marked files get
    // rewritten.
    orvtest::TempDir tmp{"orv-callib"};
    QString folder;
    explicit Library(const QString& name = "_calibration_1") {
        folder = QString::fromStdString(tmp.subdir(name.toStdString()));
    }
    // Returns the path writeCal gives back, which tests later match against the model's absolute
    // file paths.
    QString write(const QString& name, const Cal& c) const { return writeCal(folder, name, c); }
    QString path(const QString& name) const { return QDir(folder).absoluteFilePath(name); }
};

// Builds an in-memory sensor calibration; rating is the raw byte, so values of 127 and up already
// carry the default marker.
Cal sensor(const std::string& serial, uint8_t rating = 0, int receiverType = 1) {
    Cal c;
    c.serial = serial;
    c.rating = rating;
    c.receiverType = receiverType;
    return c;
}

Cal receiver(const std::string& serial, uint8_t rating = 0, int receiverType = 1) {
    Cal c = sensor(serial, rating, receiverType);
    c.receiver = true;
    return c;
}

// Walks type, serial and file rows, resolving column 1 (the file name) against the model's folder
// and comparing it with the absolute path; returns the file row's column 0 index, or an invalid
// index when no row matches, for example after a removal.
QModelIndex fileIndex(const CalibrationModel& m, const QString& path) {
    for (int t = 0; t < m.rowCount(); ++t)
        for (int s = 0; s < m.rowCount(m.index(t, 0)); ++s) {
            const QModelIndex serial = m.index(s, 0, m.index(t, 0));
            for (int f = 0; f < m.rowCount(serial); ++f)
                if (m.calDir().absoluteFilePath(m.index(f, 1, serial).data().toString()) == path)
                    return m.index(f, 0, serial);
        }
    return QModelIndex();
}

// An unknown path gives an invalid index, whose sibling and data are invalid too, so the result is
// false rather than a crash.
bool isDefault(const CalibrationModel& m, const QString& path) {
    const QModelIndex i = fileIndex(m, path);
    return i.sibling(i.row(), CalDataItem::IsDefault).data(Qt::UserRole).toBool();
}

// A model whose files are entered in the order given, before the mirror reports any.
std::unique_ptr<CalibrationModel> enteredInOrder(const QString& folder, const QStringList& paths) {
    auto m = std::make_unique<CalibrationModel>(folder);
    // Entering the files right after construction fixes their order, and that order decides the
    // winner when two files both claim the default or neither does.
    m->insertCals(paths);
    return m;
}

// Lowers the process's file size limit for the object's lifetime, so writes past the given number
// of bytes fail.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ would otherwise end the process when a write crosses the limit; with it ignored,
        // the write fails with an error the code under test has to handle.
        old = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lower = saved;
        // Only the soft limit is lowered, so the destructor can raise it back to the saved value
        // without privileges.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Restores the saved limit and then the previous SIGXFSZ handler, undoing the constructor in
    // reverse order.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
    }
    rlimit saved{};
    void (*old)(int) = nullptr;
};

} // namespace

// Traced cases: with neither byte marked, the first entered file wins and nothing is rewritten.
// With both marked, the later one (131) wins; in a folder named like a project's, the loser drops
// from 130 to its rating 3, while in a folder named recording both bytes stay as they were. With
// only the second marked, the second wins.
TEST(CalibrationModel, TheDefaultOfASerialComesFromTheRatingBytes) {
    struct Case {
        const char* what;
        QString folderName;
        int first, second;           // rating bytes, entered in this order
        bool firstWins;
        int firstAfter, secondAfter; // bytes on disk afterwards
    };
    const std::vector<Case> cases = {
        {"neither marked", "_calibration_1", 2, 3, true, 2, 3},
        {"both marked, project folder", "_calibration_1", 130, 131, false, 3, 131},
        {"both marked, recording folder", "recording", 130, 131, false, 130, 131},
        {"second marked", "_calibration_1", 1, 129, false, 1, 129},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps the cases from seeing each other's files.
        Library lib(c.folderName);
        const QString a = lib.write("a.scal", sensor("7", c.first));
        const QString b = lib.write("b.scal", sensor("7", c.second));
        auto m = enteredInOrder(lib.folder, {a, b});
        EXPECT_EQ(isDefault(*m, a), c.firstWins) << c.what;
        EXPECT_EQ(isDefault(*m, b), !c.firstWins) << c.what;
        // The path looked up by serial 7 must be the same file that the IsDefault column marks.
        EXPECT_EQ(m->getDefaultCalPath(UNIVERSAL_CAL_SENSOR, 7), c.firstWins ? a : b) << c.what;
        EXPECT_EQ(ratingByte(a), c.firstAfter) << c.what;
        EXPECT_EQ(ratingByte(b), c.secondAfter) << c.what;
    }
}

// Both files are marked (129 and 130), and as in the first test the later one wins. Here the
// folder and files are read-only, and the checksums show that nothing was written.
TEST(CalibrationModel, ViewingAReadOnlyFolderNeverRewritesItsFiles) {
    Library lib("site");
    const QString a = lib.write("a.rxcal", receiver("55", 129));
    const QString b = lib.write("b.rxcal", receiver("55", 130));
    const QByteArray sumA = checksum(a), sumB = checksum(b);
    // Owner read and execute on the folder let the model list it but not create or rename files in
    // it.
    QFile::setPermissions(lib.folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(a, QFile::ReadOwner);
    QFile::setPermissions(b, QFile::ReadOwner);
    auto m = enteredInOrder(lib.folder, {a, b});
    EXPECT_EQ(fileRows(*m), 2);
    EXPECT_TRUE(isDefault(*m, b));
    EXPECT_FALSE(isDefault(*m, a));
    EXPECT_EQ(checksum(a), sumA);
    EXPECT_EQ(checksum(b), sumB);
    // Write permission is given back so the temporary directory can be removed after the test.
    QFile::setPermissions(lib.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// c carries the marker (130), so it starts as the default. Choosing a moves the marker: a goes
// from 4 to 131 and c from 130 to 3.
TEST(CalibrationModel, AnUnmarkedFileNeverTakesTheDefaultBack) {
    Library lib;
    const QString a = lib.write("a.scal", sensor("3", 4));
    const QString b = lib.write("b.scal", sensor("3", 5));
    const QString c = lib.write("c.scal", sensor("3", 130));
    {
        auto m = enteredInOrder(lib.folder, {a, b, c});
        EXPECT_TRUE(isDefault(*m, c));
        EXPECT_TRUE(m->setDefaultCal(fileIndex(*m, a)));
        EXPECT_TRUE(isDefault(*m, a));
    }
    // These bytes are read after the first model is gone, so they show what stays on disk.
    EXPECT_EQ(ratingByte(a), 131);
    EXPECT_EQ(ratingByte(b), 4);
    EXPECT_EQ(ratingByte(c), 3);
    // A fresh model entering the same files in the same order finds only a marked, so c, though
    // entered last, cannot take the default back.
    auto fresh = enteredInOrder(lib.folder, {a, b, c});
    EXPECT_TRUE(isDefault(*fresh, a));
    EXPECT_FALSE(isDefault(*fresh, b));
    EXPECT_FALSE(isDefault(*fresh, c));
}

// a has byte 0 and is the default only because it was entered first. Writing a rating of 3 to the
// default stores 3 + 127 = 130, so the marker reaches the disk even though it was not there
// before.
TEST(CalibrationModel, RatingsOfTheDefaultKeepTheMarker) {
    Library lib;
    const QString a = lib.write("a.scal", sensor("9", 0));
    const QString b = lib.write("b.scal", sensor("9", 1));
    auto m = enteredInOrder(lib.folder, {a, b});
    ASSERT_TRUE(isDefault(*m, a));
    QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
    const QModelIndex ai = fileIndex(*m, a);
    EXPECT_TRUE(m->setData(ai.sibling(ai.row(), CalDataItem::UserRating), 3));
    EXPECT_EQ(ratingByte(a), 130);
    // Exactly one dataChanged comes from the setData call.
    EXPECT_EQ(changed.count(), 1);
    // Clearing IsDefault strips the marker and leaves the byte equal to the rating, while the
    // UserRating column still reads 3.
    EXPECT_TRUE(m->setData(ai.sibling(ai.row(), CalDataItem::IsDefault), false));
    EXPECT_EQ(ratingByte(a), 3);
    EXPECT_EQ(ai.sibling(ai.row(), CalDataItem::UserRating).data().toInt(), 3);
    // setData on an invalid index refuses with false instead of throwing.
    EXPECT_FALSE(m->setData(QModelIndex(), 3));
}

TEST(CalibrationModel, AFailedRatingWriteLeavesTheItemAsTheFileIs) {
    Library lib;
    const QString a = lib.write("a.scal", sensor("9", 2));
    auto m = enteredInOrder(lib.folder, {a});
    // Row 0 is right here because a is the only file of its serial.
    const QModelIndex rating = fileIndex(*m, a).sibling(0, CalDataItem::UserRating);
    ASSERT_EQ(rating.data().toInt(), 2);
    // A path that cannot be opened for writing, even by root: a folder in the file's place.
    const QByteArray sum = checksum(a);
    // The file is moved aside, not deleted, so the same bytes can be put back for the second half.
    ASSERT_TRUE(QFile::rename(a, a + ".kept"));
    ASSERT_TRUE(QDir().mkdir(a));
    std::string message;
    // The failed open surfaces as a VtException whose message must name the path, and the rating
    // column must still read the old 2.
    try {
        m->setData(rating, 4);
    } catch (const VtException& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(a.toStdString()), std::string::npos) << message;
    EXPECT_EQ(rating.data().toInt(), 2);
    QDir().rmdir(a);
    ASSERT_TRUE(QFile::rename(a + ".kept", a));
    // A write that fails part-way: the file holds its old byte and the item too.
    {
        // Under the cap, setData reports failure by returning false instead of throwing.
        FileSizeLimit limit(100);
        EXPECT_FALSE(m->setData(rating.sibling(rating.row(), CalDataItem::IsDefault), false));
    }
    // The checksum proves the file is byte for byte as before, and the item keeps rating 2 and its
    // default flag.
    EXPECT_EQ(checksum(a), sum);
    EXPECT_EQ(rating.data().toInt(), 2);
    EXPECT_TRUE(rating.sibling(rating.row(), CalDataItem::IsDefault).data().toBool());
}

// a (129) is the default, and b and c are unmarked with 1 and 3. Once a is deleted, c has the
// highest rating and is promoted, its byte becoming 3 + 127 = 130, while b stays 1.
TEST(CalibrationModel, DeletingTheDefaultFromDiskPromotesTheHighestRating) {
    Library lib;
    const QString a = lib.write("a.scal", sensor("4", 129));
    const QString b = lib.write("b.scal", sensor("4", 1));
    const QString c = lib.write("c.scal", sensor("4", 3));
    auto m = enteredInOrder(lib.folder, {a, b, c});
    // The mirror reports removals only of files it has listed.
    QSignalSpy listed(m.get(), &CalibrationModel::calibrationsAdded);
    ASSERT_TRUE(listed.wait(5000));
    ASSERT_TRUE(isDefault(*m, a));
    QSignalSpy removed(m.get(), &CalibrationModel::calibrationsRemoved);
    // The test waits for calibrationsRemoved before counting rows.
    ASSERT_TRUE(m->removeCalibrationFile(a));
    ASSERT_TRUE(removed.wait(5000));
    EXPECT_EQ(fileRows(*m), 2);
    EXPECT_TRUE(isDefault(*m, c));
    EXPECT_EQ(ratingByte(c), 130);
    EXPECT_EQ(ratingByte(b), 1);
    // The file is already gone, so a second delete reports false.
    EXPECT_FALSE(m->removeCalibrationFile(a));
}

// A receiver file and a sensor file share serial 12 and sit under two type groups.
// removeCalibration drops only the model's row: the receiver group goes with its last file,
// rxCalsUpdated carries one (serial, type) pair, and the file stays on disk.
TEST(CalibrationModel, TheLastFileOfASerialTakesItsGroupsAlong) {
    Library lib;
    const QString a = lib.write("a.rxcal", receiver("12"));
    const QString b = lib.write("b.scal", sensor("12"));
    auto m = enteredInOrder(lib.folder, {a, b});
    ASSERT_EQ(m->rowCount(), 2);
    QSignalSpy rx(m.get(), &CalibrationModel::rxCalsUpdated);
    EXPECT_TRUE(m->removeCalibration(a));
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_FALSE(m->getCalTypeIndex(UNIVERSAL_CAL_RX).isValid());
    ASSERT_EQ(rx.count(), 1);
    // The signal's first argument is an RxSerialList of pairs, and (12, UNIVERSAL_CAL_RX) names
    // what was taken away.
    const auto pairs = rx.first().first().value<CalibrationModel::RxSerialList>();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().first, 12);
    EXPECT_EQ(pairs.first().second, UNIVERSAL_CAL_RX);
    EXPECT_TRUE(QFile::exists(a));
    // A path the model does not hold still returns true.
    EXPECT_TRUE(m->removeCalibration(QString("/nowhere/x.scal")));
}

// Files for serials 21 (receiver) and 22 (sensor) are written with receiverType 2, 1 and 0. The
// type-0 file is not entered, so five files give four rows.
TEST(CalibrationModel, DefaultPathsFollowTheReceiversFamily) {
    Library lib;
    const QString rxHf = lib.write("hf.rxcal", receiver("21", 0, 2));
    const QString sHf = lib.write("hf.scal", sensor("22", 0, 2));
    const QString rx = lib.write("std.rxcal", receiver("21", 0, 1));
    const QString s = lib.write("std.scal", sensor("22", 0, 1));
    const QString legacy = lib.write("old.rxcal", receiver("21", 0, 0));
    auto m = enteredInOrder(lib.folder, {rxHf, sHf, rx, s, legacy});
    EXPECT_EQ(fileRows(*m), 4); // the KVR-4E family is never entered
    // KVR-4N finds the type-2 files, KVR-6E and KVR-4M share the type-1 files, and KVR-4E finds
    // nothing, so its exists checks are false.
    const std::vector<std::tuple<ReceiverTypes, QString, QString>> cases = {
        {RECEIVER_KVR4N, rxHf, sHf}, {RECEIVER_KVR6E, rx, s}, {RECEIVER_KVR4M, rx, s}, {RECEIVER_KVR4E, "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(m->getDefaultRxCalPath(std::get<0>(c), 21), std::get<1>(c)) << std::get<0>(c);
        EXPECT_EQ(m->getDefaultSensorCalPath(std::get<0>(c), 22), std::get<2>(c)) << std::get<0>(c);
        EXPECT_EQ(m->defaultRxCalExists(std::get<0>(c), 21), !std::get<1>(c).isEmpty());
        EXPECT_EQ(m->defaultSensCalExists(std::get<0>(c), 22), !std::get<2>(c).isEmpty());
    }
    // An unknown serial gives an empty path, not an error.
    EXPECT_TRUE(m->getDefaultRxCalPath(RECEIVER_KVR4M, 99).isEmpty());
    EXPECT_TRUE(m->defaultCalExists(21, UNIVERSAL_CAL_HIGH_FREQ_RX));
    EXPECT_EQ(m->getNumCalibrationsOfType(UNIVERSAL_CAL_RX), 1);
    // A type value with no files counts zero.
    EXPECT_EQ(m->getNumCalibrationsOfType(static_cast<UniversalCalibrationType>(6)), 0);
}

// Five paths go in one call: an empty file, a 300-byte prefix of a sensor file, a valid file with
// a .txt extension and two good files. Only the two good ones become rows, nothing throws, and
// calibrationsAdded fires once for the batch.
TEST(CalibrationModel, UnreadableFilesAreSkippedAndTheRestEntered) {
    Library lib;
    lib.write("good1.scal", sensor("1"));
    lib.write("good2.rxcal", receiver("2"));
    orvtest::writeFileBytes(lib.path("bad.rxcal").toStdString(), {});
    const std::vector<uint8_t> whole = calBytes(sensor("3"));
    orvtest::writeFileBytes(lib.path("cut.scal").toStdString(), std::vector<uint8_t>(whole.begin(), whole.begin() + 300));
    lib.write("notes.txt", sensor("4"));
    CalibrationModel m(lib.folder);
    QSignalSpy added(&m, &CalibrationModel::calibrationsAdded);
    EXPECT_NO_THROW(m.insertCals({lib.path("bad.rxcal"), lib.path("good1.scal"), lib.path("cut.scal"),
                                  lib.path("notes.txt"), lib.path("good2.rxcal")}));
    EXPECT_EQ(fileRows(m), 2);
    EXPECT_EQ(added.count(), 1);
    // The mirror's own report of the same folder changes nothing.
    EXPECT_TRUE(waitForFiles(m, 2));
    QTest::qWait(200);
    EXPECT_EQ(fileRows(m), 2);
}

// The folder lies two levels below a fresh temporary directory and does not exist yet;
// constructing the model creates it.
TEST(CalibrationModel, AnEmptyFolderIsCreatedAndAnswersNothing) {
    orvtest::TempDir tmp;
    const QString folder = QString::fromStdString(tmp.file("project/_calibration_1"));
    CalibrationModel m(folder);
    EXPECT_TRUE(QDir(folder).exists());
    QSignalSpy added(&m, &CalibrationModel::calibrationsAdded);
    QSignalSpy rx(&m, &CalibrationModel::rxCalsUpdated);
    // An empty list still emits calibrationsAdded once but no rxCalsUpdated, and leaves no rows or
    // defaults.
    m.insertCals({});
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(rx.count(), 0);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_TRUE(m.getDefaultSensorCalPath(RECEIVER_KVR4M, 1).isEmpty());
    EXPECT_FALSE(m.defaultRxCalExists(RECEIVER_KVR4M, 1));
}

// The same path is rewritten with a tag and a latitude and entered again. The row is refilled in
// place: dataChanged fires, latitude reads 10, one child row appears for the tag, the file stays
// default and no second row is made.
TEST(CalibrationModel, ARefilledFileAnnouncesItsNewValues) {
    Library lib;
    Cal c = receiver("8");
    const QString a = lib.write("a.rxcal", c);
    auto m = enteredInOrder(lib.folder, {a});
    c.tags = {"E1"};
    c.latitude = 10.0f;
    lib.write("a.rxcal", c);
    QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
    m->insertCal(a);
    const QModelIndex i = fileIndex(*m, a);
    EXPECT_GE(changed.count(), 1);
    EXPECT_FLOAT_EQ(i.sibling(i.row(), CalDataItem::Latitude).data().toFloat(), 10.0f);
    EXPECT_EQ(m->rowCount(i), 1);
    EXPECT_TRUE(isDefault(*m, a));
    EXPECT_EQ(fileRows(*m), 1);
}

// Importing a file that already lies in the model's folder copies nothing and shows one critical
// box naming it, yet addCalibrationFiles returns true.
TEST(CalibrationModel, ImportRefusesFilesOfItsOwnFolder) {
    Library lib;
    const QString own = lib.write("own.scal", sensor("1"));
    auto m = enteredInOrder(lib.folder, {own});
    BoxRecorder boxes;
    EXPECT_TRUE(m->addCalibrationFiles({own}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, "Invalid calibration files");
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown[0].details, "Failed to import the following calibrations:\n\nown.scal\n");
    // Hidden files are listed too, so a leftover temporary copy would also fail this check.
    EXPECT_EQ(QDir(lib.folder).entryList(QDir::Files | QDir::Hidden), QStringList({"own.scal"}));
}

// The .clc file is refused with one box that counts the other two as valid; those two are copied
// byte for byte, and the tray reports them.
TEST(CalibrationModel, ImportSkipsTheKvr4eFamilyAndCopiesTheRest) {
    Library lib;
    orvtest::TempDir src;
    const QString from = QString::fromStdString(src.path());
    const QString legacy = writeCal(from, "old.clc", sensor("1"));
    const QString a = writeCal(from, "a.scal", sensor("31"));
    const QString b = writeCal(from, "b.rxcal", receiver("32"));
    CalibrationModel m(lib.folder);
    BoxRecorder boxes;
    TrayRecorder tray;
    EXPECT_TRUE(m.addCalibrationFiles({legacy, a, b}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].title, "KVR-4E calibration found");
    EXPECT_EQ(boxes.shown[0].text,
              "Orvanta does not support adding KVR-4E calibrations.\n\nAttempted to copy 2 valid files.");
    EXPECT_EQ(fileRows(m), 2);
    EXPECT_EQ(checksum(lib.path("a.scal")), checksum(a));
    EXPECT_EQ(tray.messages, QStringList({"Finished: Imported 2 calibration files"}));
}

// a.scal (serial 41) and b.scal (42) already exist with rating 0, and the import brings both again
// with rating 2 plus a new c.scal. The first question gets the case's button and any later one
// gets No, so Yes and No each ask twice while the to-all buttons ask once.
TEST(CalibrationModel, ImportAsksAboutEachExistingFile) {
    struct Case {
        QMessageBox::StandardButton first;
        int questions;
        QStringList replaced;
    };
    const std::vector<Case> cases = {
        {QMessageBox::Yes, 2, {"a.scal"}},
        {QMessageBox::No, 2, {}},
        {QMessageBox::YesToAll, 1, {"a.scal", "b.scal"}},
        {QMessageBox::NoToAll, 1, {}},
    };
    for (const Case& c : cases) {
        Library lib;
        orvtest::TempDir src;
        const QString from = QString::fromStdString(src.path());
        lib.write("a.scal", sensor("41", 0));
        lib.write("b.scal", sensor("42", 0));
        QStringList paths = {writeCal(from, "a.scal", sensor("41", 2)), writeCal(from, "b.scal", sensor("42", 2)),
                             writeCal(from, "c.scal", sensor("43", 2))};
        auto m = enteredInOrder(lib.folder, {lib.path("a.scal"), lib.path("b.scal")});
        BoxRecorder boxes;
        // boxes.shown already holds the box being answered, so a size of 1 means the first
        // question.
        boxes.answer = [&](const QMessageBox&) {
            return boxes.shown.size() == 1 ? int(c.first) : int(QMessageBox::No);
        };
        EXPECT_TRUE(m->addCalibrationFiles(paths));
        ASSERT_EQ(boxes.shown.size(), c.questions) << c.first;
        EXPECT_EQ(boxes.shown[0].title, "Calibration Exists");
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            "The following sensor calibration already exists in the project. Would you like to overwrite it?\n\n" +
            paths[0]));
        EXPECT_TRUE(boxes.shown[0].text.endsWith("\n\nSee details for the list of pending calibrations."));
        // The to-all buttons count the existing files still pending, here 2.
        EXPECT_TRUE(boxes.shown[0].buttons.contains("Yes to &All (2)")) << boxes.shown[0].buttons.join("|").toStdString();
        EXPECT_TRUE(boxes.shown[0].buttons.contains("N&o to All (2)")) << boxes.shown[0].buttons.join("|").toStdString();
        EXPECT_TRUE(boxes.shown[0].details.startsWith("The following 2 calibrations already exist in the project ("));
        if (c.questions == 2) {
            // When a second question comes, one file is left, and it offers just two buttons.
            EXPECT_EQ(boxes.shown[1].buttons.size(), 2);
        }
        for (const char* name : {"a.scal", "b.scal"}) {
            // Strips the default marker: a byte of 127 or more stands for byte minus 127 stars, so
            // a replaced file reads 2 and a kept one reads 0.
            const int stars = ratingByte(lib.path(name)) >= 127 ? ratingByte(lib.path(name)) - 127 : ratingByte(lib.path(name));
            EXPECT_EQ(stars, c.replaced.contains(name) ? 2 : 0) << name << " answer " << c.first;
        }
        // c.scal is new and is copied without a question, so every case ends with three rows.
        EXPECT_TRUE(QFile::exists(lib.path("c.scal")));
        EXPECT_EQ(fileRows(*m), 3);
    }
}

// The incoming r.rxcal has eight tags, making it longer than the one already in the project.
TEST(CalibrationModel, AFailedOverwriteKeepsTheOldFileAndItsRow) {
    Library lib;
    orvtest::TempDir src;
    Cal big = receiver("51");
    big.tags = {"E1", "E2", "H1", "H2", "H3", "H4", "H5", "H6"};
    const QString old = lib.write("r.rxcal", receiver("51"));
    const QString newer = writeCal(QString::fromStdString(src.path()), "r.rxcal", big);
    auto m = enteredInOrder(lib.folder, {old});
    const QByteArray sum = checksum(old);
    BoxRecorder boxes;
    boxes.answer = [](const QMessageBox&) { return int(QMessageBox::Yes); };
    bool result = true;
    {
        // The limit allows the old file's size plus 16 bytes, and the test expects the longer copy
        // to fail under it.
        FileSizeLimit limit(orvtest::fileSize(old.toStdString()) + 16);
        result = m->addCalibrationFiles({newer});
    }
    EXPECT_FALSE(result);
    // The old bytes, the surviving row and a folder holding only r.rxcal, hidden files included,
    // show that the failed overwrite left nothing behind.
    EXPECT_EQ(checksum(old), sum);
    EXPECT_TRUE(fileIndex(*m, old).isValid());
    EXPECT_EQ(QDir(lib.folder).entryList(QDir::Files | QDir::Hidden), QStringList({"r.rxcal"}));
    // Without the limit the same import replaces the file and refills its row.
    EXPECT_TRUE(m->addCalibrationFiles({newer}));
    EXPECT_EQ(checksum(old), checksum(newer));
    // The refilled row has one child per tag, eight in all.
    EXPECT_EQ(m->rowCount(fileIndex(*m, old)), 8);
}

// An empty file and a missing one are named together in the details of a single box; the good file
// is copied and the empty one is not.
TEST(CalibrationModel, UnreadableImportsAreReportedOnceAndTheOthersCopied) {
    Library lib;
    orvtest::TempDir src;
    const QString from = QString::fromStdString(src.path());
    const QString good = writeCal(from, "g.scal", sensor("61"));
    const QString empty = QDir(from).absoluteFilePath("e.scal");
    orvtest::writeFileBytes(empty.toStdString(), {});
    const QString missing = QDir(from).absoluteFilePath("m.scal");
    CalibrationModel m(lib.folder);
    BoxRecorder boxes;
    EXPECT_TRUE(m.addCalibrationFiles({empty, good, missing}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].details, "e.scal\nm.scal");
    EXPECT_TRUE(QFile::exists(lib.path("g.scal")));
    EXPECT_FALSE(QFile::exists(lib.path("e.scal")));
}

// After the files are listed, removing the whole folder resets the model to no rows. Creating the
// folder again and writing one file brings that file back as a row.
TEST(CalibrationModel, FollowsTheFolderBeingRemovedAndCreatedAgain) {
    Library lib;
    lib.write("a.scal", sensor("71"));
    lib.write("b.rxcal", receiver("72"));
    CalibrationModel m(lib.folder);
    ASSERT_TRUE(waitForFiles(m, 2));
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(QDir(lib.folder).removeRecursively());
    ASSERT_TRUE(reset.wait(5000));
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_TRUE(QDir().mkdir(lib.folder));
    lib.write("c.scal", sensor("73"));
    ASSERT_TRUE(waitForFiles(m, 1));
    EXPECT_TRUE(fileIndex(m, lib.path("c.scal")).isValid());
}

// Sixteen files: receiver types 1 and 2, serials 11 and 12, names a and b, each as .scal and
// .rxcal. Sensor b files carry 129 and so are the defaults, sensor a files carry 1 and receivers
// 0. The source and both proxies run under QAbstractItemModelTester in fatal mode while files
// arrive and are filtered, sorted and removed.
TEST(CalibrationModel, FilledLibraryAndItsProxiesPassTheItemModelTester) {
    Library lib;
    for (const char* type : {"1", "2"}) {
        // Comparing the loop's string picks receiver type 1 or 2.
        const int receiverType = std::string(type) == "1" ? 1 : 2;
        for (const char* serial : {"11", "12"})
            for (const char* n : {"a", "b"}) {
                const QString stem = QString("%1_%2_%3").arg(type, serial, n);
                lib.write(stem + ".scal", sensor(serial, n[0] == 'b' ? 129 : 1, receiverType));
                lib.write(stem + ".rxcal", receiver(serial, 0, receiverType));
            }
    }
    CalibrationModel m(lib.folder);
    QAbstractItemModelTester t(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SensorCalTreeProxyModel sensors;
    sensors.setSourceModel(&m);
    RxCalTreeProxyModel receivers;
    receivers.setSourceModel(&m);
    QAbstractItemModelTester ts(&sensors, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tr(&receivers, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitForFiles(m, 16));
    // The source has four type groups, sensor and receiver for each receiver type, and each proxy
    // keeps two.
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(sensors.rowCount(), 2);
    EXPECT_EQ(receivers.rowCount(), 2);
    // First type group, first serial, first file of the receiver proxy; its three children are
    // channel rows, and the first is named E1.
    const QModelIndex rxFile = receivers.index(0, 0, receivers.index(0, 0, receivers.index(0, 0)));
    EXPECT_EQ(receivers.rowCount(rxFile), 3);
    EXPECT_EQ(receivers.index(0, 0, rxFile).data().toString(), "E1");
    // Default only plus serial 12 leaves one sensor file under serial 12, the marked _b one.
    sensors.setDefaultOnly(true);
    sensors.setSerialFilter(12);
    // m_serialFilter is set directly, so invalidate() is needed for the proxy to filter again.
    receivers.m_serialFilter = 11;
    receivers.invalidate();
    sensors.sort(0);
    receivers.sort(1, Qt::DescendingOrder);
    const QModelIndex s12 = sensors.index(0, 0, sensors.index(0, 0));
    EXPECT_EQ(s12.data().toString(), "12");
    ASSERT_EQ(sensors.rowCount(s12), 1);
    EXPECT_TRUE(sensors.index(0, 3, s12).data().toString().endsWith("_b.scal"));
    EXPECT_EQ(receivers.rowCount(receivers.index(0, 0)), 1);
    // Sorted ascending by file name, the default ("_b") still comes first in its group.
    sensors.setDefaultOnly(false);
    sensors.setSerialFilter(-1);
    sensors.sort(3, Qt::AscendingOrder);
    for (int t = 0; t < sensors.rowCount(); ++t)
        for (int s = 0; s < sensors.rowCount(sensors.index(t, 0)); ++s) {
            const QModelIndex serial = sensors.index(s, 0, sensors.index(t, 0));
            ASSERT_EQ(sensors.rowCount(serial), 2);
            EXPECT_TRUE(sensors.index(0, 3, serial).data().toString().endsWith("_b.scal"));
            EXPECT_TRUE(sensors.index(1, 3, serial).data().toString().endsWith("_a.scal"));
        }
    // A file deleted on disk reaches the model only through the mirror, so the test waits for
    // calibrationsRemoved before counting 15 rows.
    EXPECT_TRUE(QFile::remove(lib.path("1_11_a.scal")));
    QSignalSpy removed(&m, &CalibrationModel::calibrationsRemoved);
    ASSERT_TRUE(removed.wait(5000));
    EXPECT_EQ(fileRows(m), 15);
}
