/*
 * Tests for RecDataIO and RecDataItemIO, which load a recording folder's metadata. They prefer the
 * program's own orvanta_recmeta.json over the receiver's recmeta.json, convert and upgrade as
 * needed, and save only to the own copy. The fixture makes one SyntheticRecording per call, each
 * in its own folder. Tests construct the reader read-only or read-write, check source(), isValid()
 * and json(), and verify on disk that the receiver's file never changes. They also check that
 * damaged or unwritable own copies are left alone and that failed writes keep the previous copy.
 * Name, type and status helpers are tested without a folder.
 */
#include "RecmetaTestSupport.h"

#include "recmeta/RecDataIO.h"
#include "recmeta/RecDataItemIO.h"
#include "support/SyntheticLegacyRecmeta.h"
#include "support/SyntheticRecording.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace recmetatest;

namespace {

// File names of the program's own copy and of the receiver's original.
const char* const kOwn = "orvanta_recmeta.json";
const char* const kReceiver = "recmeta.json";

// First chans entry with the tag, or an empty object.
QJsonObject chanEntry(const QJsonObject& doc, const QString& tag) {
    for (const QJsonValue& v : doc.value("chconfig").toObject().value("chans").toArray())
        if (v.toObject().value("tag").toString() == tag)
            return v.toObject();
    return {};
}

class RecordingFolder : public ::testing::Test {
protected:
    // A receiver-written MT recording with five channels; only metadata is written.
    orvtest::SyntheticRecording& recording(int version = 11) {
        // recs is a deque, so references returned earlier stay valid when more recordings are
        // added. The name override gives each recording its own folder: rec1, rec2 and so on.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& rec = recs.back();
        rec.folderNameOverride = "rec" + std::to_string(recs.size());
        rec.addStandardMTChannels();
        rec.recmetaVersion = version;
        return rec;
    }
    // Folder path, or the path of a file inside it when a name is given.
    static QString path(const orvtest::SyntheticRecording& rec, const char* file = nullptr) {
        return file ? qs(rec.folderPath()) + "/" + file : qs(rec.folderPath());
    }
    // Writes the metadata as an own copy of the given version with an orvanta_version. It then
    // restores the file name, version and extra keys, so a later writeRecmetaFile writes the
    // receiver's file again. Edits made before the call, such as a station name, remain.
    static void writeOwnCopy(orvtest::SyntheticRecording& rec, int version) {
        const std::string name = rec.recmetaFileName;
        const int receiverVersion = rec.recmetaVersion;
        rec.recmetaFileName = kOwn;
        rec.recmetaVersion = version;
        rec.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        rec.writeRecmetaFile();
        rec.recmetaFileName = name;
        rec.recmetaVersion = receiverVersion;
        rec.recmetaExtra.erase("orvanta_version");
    }

    ProgramVersion program;
    orvtest::TempDir tmp{"orv_recdata"};
    std::deque<orvtest::SyntheticRecording> recs;
};

} // namespace

// source() is -1 with no file, 1 when the own copy was read or has been written, and 0 when the
// receiver's file was read and nothing was written. Version 11 or older is upgraded to 12 even
// read-only, and a receiver file that passes its check is converted. The own copy is written only
// read-write, and only when an upgrade changed it or the document came from the receiver.
TEST_F(RecordingFolder, ConstructionFollowsTheDecisionTable) {
    enum Files { Neither, OwnOnly, ReceiverOnly, ReceiverFailsCheck };
    struct Row {
        const char* name;
        Files files;
        int version;
        bool readOnly;
        int source;
        bool converted;
        bool upgraded;
        bool ownWritten;
        bool valid;
    } rows[] = {
        {"neither", Neither, 12, false, -1, false, false, false, false},
        {"own v12", OwnOnly, 12, false, 1, false, false, false, true},
        {"own v8 read-write", OwnOnly, 8, false, 1, false, true, true, true},
        {"own v8 read-only", OwnOnly, 8, true, 1, false, true, false, true},
        {"receiver fails check", ReceiverFailsCheck, 11, false, 0, false, false, false, false},
        {"receiver v14 read-write", ReceiverOnly, 14, false, 1, true, false, true, true},
        {"receiver v11 read-write", ReceiverOnly, 11, false, 1, true, true, true, true},
        {"receiver v11 read-only", ReceiverOnly, 11, true, 0, true, true, false, true},
        {"receiver v14 read-only", ReceiverOnly, 14, true, 0, true, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvtest::SyntheticRecording& rec = recording(row.version);
        rec.surveyTechnique = 4;
        // Erasing gps_lon makes the receiver's file fail the validity check.
        if (row.files == ReceiverFailsCheck)
            rec.editRecmeta = [](nlohmann::json& j) { j["timing"].erase("gps_lon"); };
        if (row.files == Neither)
            QDir().mkpath(path(rec));
        else if (row.files == OwnOnly)
            writeOwnCopy(rec, row.version);
        else
            rec.writeRecmetaFile();
        // The file the row starts from, kept as bytes and as JSON so later checks can tell writes
        // and conversion apart.
        const QString original = row.files == OwnOnly ? path(rec, kOwn) : path(rec, kReceiver);
        const QByteArray originalBytes = fileBytes(original);
        const QJsonObject before = readJson(original);

        const RecDataItemIO io(path(rec), row.readOnly);

        EXPECT_EQ(io.source(), row.source);
        EXPECT_EQ(io.isValid(), row.valid);
        const QJsonObject layout = io.json().value("layout").toObject();
        // Converted means the layout gained an isOrvantaFormat that the starting file lacked.
        EXPECT_EQ(layout.contains("isOrvantaFormat") && !before.value("layout").toObject().contains("isOrvantaFormat"),
                  row.converted);
        const bool upgraded = before.value("version").toInt() <= 11 && io.json().value("version").toInt() == 12;
        EXPECT_EQ(upgraded, row.upgraded);
        if (row.upgraded) {
            EXPECT_EQ(io.json().value("surveyTechnique"), QJsonValue(3));
        }

        if (row.files == OwnOnly) {
            EXPECT_EQ(fileBytes(original) != originalBytes, row.ownWritten);
        } else {
            EXPECT_EQ(QFile::exists(path(rec, kOwn)), row.ownWritten);
            EXPECT_EQ(fileBytes(original), originalBytes) << "the receiver's file was changed";
        }
        if (row.ownWritten) {
            EXPECT_EQ(readJson(path(rec, kOwn)), io.json());
        }
        // A folder counts as a recording whenever either metadata file is present, even one that
        // fails the check.
        EXPECT_EQ(RecDataIO::isRecordingDirectory(path(rec)), row.files != Neither);
    }
}

// With both files present, the own copy is read as stored, so its edited station name shows. The
// receiver's file is untouched even read-write.
TEST_F(RecordingFolder, OwnCopyIsPreferredAndReadWithoutConversion) {
    orvtest::SyntheticRecording& rec = recording(11);
    rec.writeRecmetaFile();
    rec.stationName = "EDITED";
    writeOwnCopy(rec, 12);
    const QByteArray receiver = fileBytes(path(rec, kReceiver));
    const RecDataIO io(path(rec), false);
    EXPECT_EQ(io.source(), 1);
    EXPECT_EQ(io.json(), readJson(path(rec, kOwn)));
    EXPECT_EQ(io.json().value("layout").toObject().value("Station_Name").toString(), "EDITED");
    EXPECT_EQ(fileBytes(path(rec, kReceiver)), receiver);
}

// Only the exact lower-case "in_progress" counts; a capitalised variant does not.
TEST_F(RecordingFolder, InProgressOnlyForTheExactLowerCaseWord) {
    const std::pair<const char*, bool> cases[] = {{"in_progress", true}, {"In_progress", false}, {"done", false}};
    for (const auto& [status, inProgress] : cases) {
        orvtest::SyntheticRecording& rec = recording(14);
        rec.recStatus = status;
        rec.writeRecmetaFile();
        EXPECT_EQ(RecDataIO(path(rec), true).isInProgress(), inProgress) << status;
    }
}

// Names ending .rxcal, .rx_cal or .scal in any letter case are listed with full paths, including a
// directory named d.scal. notes.txt is not listed, and neither is cal.scal.bak, where .scal is not
// the suffix.
TEST_F(RecordingFolder, CalibrationFilesAreListedByNameIgnoringCase) {
    orvtest::SyntheticRecording& rec = recording(14);
    rec.writeRecmetaFile();
    for (const char* name : {"b.rxcal", "A.SCAL", "notes.txt", "c.rx_cal", "cal.scal.bak"})
        QFile(path(rec, name)).open(QIODevice::WriteOnly);
    QDir(path(rec)).mkdir("d.scal");
    const RecDataIO io(path(rec), true);
    const QStringList expected = {path(rec, "A.SCAL"), path(rec, "b.rxcal"), path(rec, "c.rx_cal"), path(rec, "d.scal")};
    EXPECT_EQ(io.calFiles(), expected);
}

// Read-only construction writes no own copy, but an explicit save still writes one. The saved H1
// entry keeps type_configured 7 while type becomes 14 from the detected digital sensor, and the
// layout keeps the configured sensor. This holds for CSAMT layouts of version 2 and 3 and for MT.
TEST_F(RecordingFolder, ReadOnlyConstructionThenSaveKeepsTheConfiguredSensor) {
    struct Case {
        const char* name;
        int version;
        int csamtVersion; // 0: MT
    } cases[] = {{"CSAMT v11, CSAMT layout v2", 11, 2}, {"CSAMT v11, CSAMT layout v3", 11, 3}, {"MT v14", 14, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::SyntheticRecording& rec = recording(c.version);
        rec.channel("H1").sensorType = 7;
        rec.channel("H1").sensorTypeName = "KCR-170";
        rec.channel("H1").chansExtra = {{"model_detected_digital", "WQS06-B"}, {"model_detected_analog", "coil"}};
        if (c.csamtVersion) {
            rec.surveyTechnique = 2;
            rec.recmetaExtra["layout"]["csamt_layout"] = {{"version", c.csamtVersion}, {"dipole_loc_ref", 1}};
        }
        rec.writeRecmetaFile();
        const QByteArray receiver = fileBytes(path(rec, kReceiver));

        RecDataItemIO io(path(rec), true);
        ASSERT_FALSE(QFile::exists(path(rec, kOwn)));
        EXPECT_EQ(io.saveJsonToFile(), SAVE_JSON_SUCCESS);

        const QJsonObject own = readJson(path(rec, kOwn));
        EXPECT_EQ(own, io.json());
        EXPECT_EQ(chanEntry(own, "H1").value("type_configured"), QJsonValue(7));
        EXPECT_EQ(chanEntry(own, "H1").value("type"), QJsonValue(14));
        EXPECT_EQ(own.value("layout").toObject().value("H1_Type"), QJsonValue(7));
        EXPECT_EQ(own.value("layout").toObject().value("H1_Type_Name"), QJsonValue("KCR-170"));
        EXPECT_EQ(fileBytes(path(rec, kReceiver)), receiver);
        // A second save writes the same document again.
        EXPECT_EQ(io.saveJsonToFile(), SAVE_JSON_SUCCESS);
        EXPECT_EQ(readJson(path(rec, kOwn)), own);
    }
}

TEST_F(RecordingFolder, DamagedOwnCopyFallsBackToTheReceiversFile) {
    orvtest::SyntheticRecording& rec = recording(11);
    rec.writeRecmetaFile();
    // Truncated JSON, so the own copy cannot be parsed.
    const QByteArray damaged = "{\"version\": 12, \"instid\": \"101";
    {
        QFile f(path(rec, kOwn));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    Warnings warnings;
    // Read-write, yet the fallback reads the receiver's file, upgrades it to 12 and writes
    // nothing.
    RecDataIO io(path(rec), false);
    EXPECT_TRUE(warnings.contains("damaged"));
    EXPECT_EQ(io.source(), 0);
    EXPECT_TRUE(io.isValid());
    EXPECT_EQ(io.json().value("version"), QJsonValue(12));
    EXPECT_EQ(io.json().value("instid").toString(), "10128");
    EXPECT_EQ(fileBytes(path(rec, kOwn)), damaged) << "no automatic save over the damaged copy";

    // No save writes over it, however asked.
    EXPECT_EQ(io.saveJsonToFile(), SAVE_JSON_READ_ONLY);
    EXPECT_EQ(fileBytes(path(rec, kOwn)), damaged);
}

// "[1, 2]" parses, but as an array rather than an object. With no receiver file to fall back on,
// the reader reports source 1 and invalid and leaves the file as it was.
TEST_F(RecordingFolder, DamagedOwnCopyWithoutReceiverFileGivesAnInvalidRecording) {
    orvtest::SyntheticRecording& rec = recording(12);
    QDir().mkpath(path(rec));
    QFile f(path(rec, kOwn));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1, 2]");
    f.close();
    const RecDataIO io(path(rec), false);
    EXPECT_EQ(io.source(), 1);
    EXPECT_FALSE(io.isValid());
    EXPECT_EQ(fileBytes(path(rec, kOwn)), QByteArray("[1, 2]"));
}

// Keys the program does not know, inside acqtime and inside layout, must survive the upgrade from
// 11, a first save, and a second load-and-save.
TEST_F(RecordingFolder, UnknownKeysSurviveUpgradeAndSaves) {
    orvtest::SyntheticRecording& rec = recording(11);
    rec.recmetaExtra = {{"acqtime", {{"first", 12}, {"note", "keep"}}}, {"layout", {{"Site_Colour", "teal"}}}};
    rec.writeRecmetaFile();
    {
        // Scoped so the first reader is gone before the second one loads the saved copy.
        RecDataIO io(path(rec), false);
        ASSERT_EQ(io.source(), 1);
        EXPECT_EQ(io.saveJsonToFile(), SAVE_JSON_SUCCESS);
    }
    RecDataIO again(path(rec), false);
    EXPECT_EQ(again.saveJsonToFile(), SAVE_JSON_SUCCESS);
    const QJsonObject own = readJson(path(rec, kOwn));
    EXPECT_EQ(own.value("acqtime").toObject(), (QJsonObject{{"first", 12}, {"note", "keep"}}));
    EXPECT_EQ(own.value("layout").toObject().value("Site_Colour").toString(), "teal");
    EXPECT_EQ(own.value("version"), QJsonValue(12));
}

// The previous own copy is over 2000 bytes, and a 1000-byte file-size limit makes the rewrite fail
// part-way. SIGXFSZ is ignored so the over-limit write returns an error instead of ending the
// process. Limit and handler are both restored before any assertion runs.
TEST_F(RecordingFolder, AFailedWriteLeavesThePreviousCopy) {
    orvtest::SyntheticRecording& rec = recording(11);
    rec.writeRecmetaFile();
    RecDataIO io(path(rec), false);
    const QByteArray previous = fileBytes(path(rec, kOwn));
    ASSERT_GT(previous.size(), 2000);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Warnings warnings;
    const SaveJsonCode code = io.saveJsonToFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, SAVE_JSON_WRITE_ERROR);
    EXPECT_TRUE(warnings.contains("Wrote"));
    EXPECT_EQ(fileBytes(path(rec, kOwn)), previous);
    // Two files, the receiver's and the own copy, so no partial or temporary file is left behind.
    EXPECT_EQ(QDir(path(rec)).entryList(QDir::Files).size(), 2);
}

TEST_F(RecordingFolder, AReadOnlyFolderIsReportedAndNothingIsWritten) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    orvtest::SyntheticRecording& rec = recording(11);
    rec.writeRecmetaFile();
    // Owner read and execute only: files can be listed but not created.
    QFile::setPermissions(path(rec), QFile::ReadOwner | QFile::ExeOwner);
    RecDataIO io(path(rec), false);
    const SaveJsonCode code = io.saveJsonToFile();
    const QStringList files = QDir(path(rec)).entryList(QDir::Files);
    const bool writable = io.isWritable();
    // Write permission is restored before any expectation so the temporary directory stays
    // removable.
    QFile::setPermissions(path(rec), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(code, SAVE_JSON_READ_ONLY);
    EXPECT_EQ(files, QStringList{kReceiver});
    EXPECT_FALSE(writable);
}

TEST_F(RecordingFolder, UnreadableMetadataThrowsReadingFailed) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    orvtest::SyntheticRecording& rec = recording(11);
    rec.writeRecmetaFile();
    // With no permissions at all the receiver's file is unreadable, and the exception message must
    // name its absolute path.
    QFile::setPermissions(path(rec, kReceiver), QFileDevice::Permissions());
    try {
        RecDataIO io(path(rec), true);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_READING_FAILED);
        EXPECT_NE(std::string(e.what()).find(QFileInfo(path(rec, kReceiver)).absoluteFilePath().toStdString()),
                  std::string::npos);
    }
}

// A document given directly has no folder, so saving reports RECORDING_NOT_FOUND and source() is
// 2. An existing but empty folder is writable, yet saving reports READ_ONLY and creates nothing.
TEST_F(RecordingFolder, SavesWithoutAFolder) {
    RecDataItemIO parsed(QJsonObject{{"version", 12}}, false);
    EXPECT_EQ(parsed.saveJsonToFile(), SAVE_JSON_RECORDING_NOT_FOUND);
    EXPECT_FALSE(parsed.isWritable());
    EXPECT_EQ(parsed.source(), 2);

    orvtest::SyntheticRecording& rec = recording(11);
    QDir().mkpath(path(rec));
    RecDataIO empty(path(rec), false);
    EXPECT_EQ(empty.saveJsonToFile(), SAVE_JSON_READ_ONLY);
    EXPECT_TRUE(QDir(path(rec)).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(empty.isWritable());
}

// A version-9 document given directly is upgraded to 12 when the second argument is false. When it
// is true, the document stays as given and is flagged legacy. A version-13 document is kept
// unchanged, flagged newer and warned about.
TEST_F(RecordingFolder, ParsedDocumentsAreUpgradedUnlessLegacyOrNewer) {
    const QJsonObject old{{"version", 9}, {"surveyTechnique", 4}};
    EXPECT_EQ(RecDataItemIO(old, false).json().value("version"), QJsonValue(12));
    EXPECT_EQ(RecDataItemIO(old, true).json(), old);
    EXPECT_TRUE(RecDataItemIO(old, true).isLegacy());

    Warnings warnings;
    const QJsonObject newer{{"version", 13}, {"acqtime", 1}};
    RecDataItemIO io(newer, false);
    EXPECT_TRUE(io.isNewerVersion());
    EXPECT_EQ(io.json(), newer);
    EXPECT_TRUE(warnings.contains("that is newer than current version"));
}

// The ID is the serial, an underscore, and the UTC start as year-month-day-hhmmss. 1614603909 is
// 2021-03-01 13:05:09 and 0 is the epoch. 4294967295, the largest 32-bit unsigned value, is
// 2106-02-07 06:28:15.
TEST(RecDataIONames, UniqueIdIsSerialAndUtcStart) {
    EXPECT_EQ(RecDataItemIO::generateUniqueID("10128", 1614603909), "10128_2021-03-01-130509");
    EXPECT_EQ(RecDataItemIO::generateUniqueID("10128", 0), "10128_1970-01-01-000000");
    EXPECT_EQ(RecDataItemIO::generateUniqueID("7", 4294967295u), "7_2106-02-07-062815");
}

// A receiver_model starting JEX01 gives REC_TYPE_JEX whatever the technique. Otherwise version 11
// returns the technique as stored: 4 is TDEM, 3 MT and 2 CSAMT. For version 12,
// getJsonSurveyTechnique turns a stored position p into 1 << (p - 1): 3 gives 4 (TDEM) and 2 gives
// 2. A stored 0 stays 0, and a missing key reads as 1. Version and technique given as strings are
// still read as numbers.
TEST(RecDataIONames, RecordingTypeFromReceiverModelAndTechnique) {
    struct Case {
        QJsonObject doc;
        RecordingType type;
        int technique;
    } cases[] = {
        {{{"receiver_model", "JEX01"}, {"version", 12}, {"surveyTechnique", 2}}, REC_TYPE_JEX, 2},
        {{{"receiver_model", "JEX01-B"}, {"version", 11}, {"surveyTechnique", 4}}, REC_TYPE_JEX, 4},
        {{{"version", 12}, {"surveyTechnique", 3}}, REC_TYPE_TDEM, 4},
        {{{"version", 11}, {"surveyTechnique", 3}}, REC_TYPE_MT, 3},
        {{{"version", 11}, {"surveyTechnique", 4}}, REC_TYPE_TDEM, 4},
        {{{"version", 12}, {"surveyTechnique", 2}}, REC_TYPE_CSAMT, 2},
        {{{"version", 11}, {"surveyTechnique", 2}}, REC_TYPE_CSAMT, 2},
        {{{"version", 12}, {"surveyTechnique", 0}}, REC_TYPE_MT, 0},
        {{{"version", 12}}, REC_TYPE_MT, 1},
        {{{"receiver_model", "ZMK03"}, {"version", "12"}, {"surveyTechnique", "2"}}, REC_TYPE_CSAMT, 2},
    };
    for (const Case& c : cases) {
        const RecDataIO io(c.doc, false);
        const QByteArray text = QJsonDocument(c.doc).toJson(QJsonDocument::Compact);
        EXPECT_EQ(io.getRecordingType(), c.type) << text.constData();
        EXPECT_EQ(io.getJsonSurveyTechnique(), c.technique) << text.constData();
    }
}

// Names match ignoring case, and an unknown name such as pending gives ITEM_UNAPPROVED. An
// out-of-range status is named unapproved, and each of the three statuses survives a round trip.
TEST(RecDataIONames, ItemStatusNames) {
    EXPECT_EQ(RecDataIO::getItemStatusFromName("APPROVED"), ITEM_APPROVED);
    EXPECT_EQ(RecDataIO::getItemStatusFromName("Rejected"), ITEM_REJECTED);
    EXPECT_EQ(RecDataIO::getItemStatusFromName("pending"), ITEM_UNAPPROVED);
    EXPECT_EQ(RecDataIO::getItemStatusName(ITEM_APPROVED), "approved");
    EXPECT_EQ(RecDataIO::getItemStatusName(ITEM_REJECTED), "rejected");
    EXPECT_EQ(RecDataIO::getItemStatusName(static_cast<ItemStatus>(7)), "unapproved");
    for (ItemStatus s : {ITEM_UNAPPROVED, ITEM_APPROVED, ITEM_REJECTED})
        EXPECT_EQ(RecDataIO::getItemStatusFromName(RecDataIO::getItemStatusName(s)), s);
}
