/*
 * Exercises ExportRecordingDlg over synthetic recordings written to a temporary folder and loaded
 * back through RecordingLoader. Each format radio marks the rows it cannot take with a red
 * background and a reason tooltip, and the info label and the Save button follow the count of
 * exportable rows. File and folder questions are answered through the VtFileDialog answerer, and
 * message boxes and modal dialogs are driven by ModalDriver. Finish messages are caught through
 * TrayMessageHook. The static helpers checkTSDuplicate, usableAsFileName and fieldInfoPath are
 * tested on their own.
 */
#include "exports/ExportRecordingDlg.h"

#include "common/RecordingDataCol.h"
#include "common/VtFileDialog.h"
#include "exports/TimeSpanDlg.h"
#include "plots/TrayMessageHook.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"

#include "support/ModalDriver.h"
#include "support/SyntheticKinds.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

namespace {

namespace RC = RecordingDataCol;

// The recording shapes add can write; the tests rely on which formats reject each shape.
enum Kind { MtDecimated, MtRaw, Csamt, Jex, Tdem };

// Tooltips expected on skipped rows, compared word for word with the dialog's text.
const QString TDEM_TIP = "Exporting TDEM recordings to JSON format is not supported yet";
const QString RAW_TIP = "Exporting undecimated recordings to JSON format is not supported yet";
const QString MT_FIELD_TIP = "Exporting MT recordings' fd field information is not supported yet";
const QString ID_TIP = "Recording ID cannot be used as a file name";

class ExportRecordingDlgTest : public ::testing::Test {
protected:
    // Tray messages are stored as "title|text", so one string comparison checks both parts.
    void SetUp() override {
        TrayMessageHook::setHandler([this](const QString& title, const QString& text) { tray << title + "|" + text; });
    }
    // Both hooks are global and their lambdas capture this, so they are reset before the fixture
    // goes away.
    void TearDown() override {
        TrayMessageHook::setHandler({});
        VtFileDialog::setAnswerer({});
    }

    // Each call writes one 180-second recording into its own folder rec_N, with instrument id
    // 10300+N and a start 7200 s later per recording so the times never overlap. For example, the
    // third call gives rec_3, id "10303" and start 1600021600. Raw and decimated writing stay off
    // unless the kind turns one on.
    RecordingDataItem* add(Kind kind) {
        // A deque keeps references to earlier recordings valid while more are appended.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "rec_" + std::to_string(recs.size());
        r.instrumentId = std::to_string(10300 + recs.size());
        r.start = 1600000000u + 7200u * uint32_t(recs.size());
        r.durationSeconds = 180;
        r.writeRaw = false;
        r.writeDecimated = false;
        switch (kind) {
        // The only kind that writes decimated data, which the JSON format accepts.
        case MtDecimated:
            r.decimationScheme = orvtest::makeScheme(1, 0, 10, 0, true, false);
            r.writeDecimated = true;
            r.addChannel(0, "E1").signal = [](double t) { return std::sin(t); };
            r.addChannel(2, "H1").signal = [](double t) { return std::cos(t); };
            break;
        // Both write flags stay off here; JSON rejects this kind with RAW_TIP.
        case MtRaw: r.addStandardMTChannels(); break;
        // CSAMT and JEX both get stacked data on their first channel; only CSAMT adds an E1
        // channel itself.
        case Csamt:
        case Jex: {
            if (kind == Jex) {
                orvtest::makeJex(r);
            } else {
                orvtest::makeCsamt(r);
                r.addChannel(0, "E1");
            }
            r.channels.front().stacks =
                orvtest::makeStacks(4, 300, 2400.f, 8.f, r.start, 1, [](double t) { return std::sin(t); });
            break;
        }
        case Tdem:
            r.addStandardMTChannels();
            orvtest::makeTdem(r);
            break;
        }
        r.write();
        // The loaded item is owned by items; a null load fails the check and then returns null.
        items.emplace_back(RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath())));
        EXPECT_NE(items.back(), nullptr);
        return items.back().get();
    }
    static QString idOf(const RecordingDataItem* r) { return r->data(RC::UniqueID, Qt::DisplayRole).toString(); }
    // An empty answer is returned as an empty list, which the dialog takes as a cancelled
    // question; every request is kept in asked.
    void answerWith(const QString& answer) {
        VtFileDialog::setAnswerer([this, answer](const VtFileDialog::Request& r) {
            asked << r;
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        });
    }
    QString makeFolder(const QString& name) {
        const QString folder = QString::fromStdString(tmp.path()) + "/" + name;
        QDir().mkpath(folder);
        return folder;
    }

    // Declared first, so it is destroyed last, after the recordings and items that point into it.
    orvtest::TempDir tmp{"orv_exportrec"};
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<std::unique_ptr<RecordingDataItem>> items;
    QStringList tray;
    QList<VtFileDialog::Request> asked;
};

template <class T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QPushButton* saveButton(QWidget* dlg) {
    return child<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Save);
}

// Tooltip of each row; "" for an exported row, "red" for a row skipped without a reason.
QStringList rowVerdicts(QWidget* dlg) {
    QStringList out;
    auto* list = child<QListWidget>(dlg, "recListWidget");
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* row = list->item(i);
        // A row counts as skipped only when its background is exactly this colour.
        const bool red = row->background().color() == QColor(235, 173, 173);
        out << (red ? (row->toolTip().isEmpty() ? QStringLiteral("red") : row->toolTip()) : QString());
    }
    return out;
}

} // namespace

// Six recordings under three formats. JSON skips the raw one, the TDEM one and the one whose id
// "../elsewhere" cannot name a file, so 3 of 6 go out. CSV and KML take all six. Save stays
// enabled throughout. With TDEM present the field format is hidden, so a second dialog without
// TDEM checks it. There MT is rejected, the bad id is rejected, and 2 remain.
TEST_F(ExportRecordingDlgTest, EachFormatSkipsTheRecordingsItCannotTake) {
    const QList<RecordingDataItem*> list{add(MtDecimated), add(MtRaw), add(Csamt), add(Jex), add(Tdem), add(Csamt)};
    // The slash makes this id unusable as a file name, which only the per-recording file formats
    // (JSON and field) reject.
    list.last()->setData(RC::UniqueID, "../elsewhere");
    ExportRecordingDlg dlg(list, "P", ExpRecTsJson, nullptr);

    // A row's text is the id, then " - ", then the station name with duration.
    EXPECT_EQ(child<QListWidget>(&dlg, "recListWidget")->item(0)->text(),
              idOf(list[0]) + " - " + list[0]->data(RC::StationNameWithDuration, Qt::DisplayRole).toString());
    const struct {
        const char* radio;
        QStringList verdicts;
        QString info;
    } cases[] = {
        {"tsJsonRadio", {"", RAW_TIP, "", "", TDEM_TIP, ID_TIP}, "* 3 out of 6 recordings will be exported to the selected format"},
        {"metaCSVRadio", {"", "", "", "", "", ""}, ""},
        {"kmlRadio", {"", "", "", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        child<QRadioButton>(&dlg, c.radio)->click();
        EXPECT_EQ(rowVerdicts(&dlg), c.verdicts) << c.radio;
        auto* info = child<QLabel>(&dlg, "infoLbl");
        // isVisibleTo is relative to the dialog, so it works without showing it.
        EXPECT_EQ(info->isVisibleTo(&dlg), !c.info.isEmpty()) << c.radio;
        if (!c.info.isEmpty()) {
            EXPECT_EQ(info->text(), c.info);
        }
        EXPECT_TRUE(saveButton(&dlg)->isEnabled());
    }
    // A TDEM-technique recording hides the field format: its skips are seen without it.
    EXPECT_FALSE(child<QRadioButton>(&dlg, "fdFieldRadio")->isVisibleTo(&dlg));
    ExportRecordingDlg field({list[0], list[2], list[3], list[5]}, "P", ExpRecFdField, nullptr);
    EXPECT_EQ(rowVerdicts(&field), (QStringList{MT_FIELD_TIP, "", "", ID_TIP}));
    EXPECT_EQ(field.exportableCount(), 2);
}

// With one recording that cannot be exported, the dialog shows a dedicated message, disables Save
// and disables the time-span box. The title says "item" or "items". With three recordings, two
// exportable, the box is disabled again; it is enabled only with exactly one exportable recording,
// as the next test shows with two recordings and one exportable.
TEST_F(ExportRecordingDlgTest, OneRecordingTheFormatCannotTakeDisablesSave) {
    RecordingDataItem* raw = add(MtRaw);
    ExportRecordingDlg dlg({raw}, "P", ExpRecTsJson, nullptr);
    EXPECT_EQ(child<QGroupBox>(&dlg, "recListGrpBox")->title(), "Target Recordings - (1 item to export)");
    EXPECT_EQ(rowVerdicts(&dlg), QStringList{RAW_TIP});
    EXPECT_EQ(child<QLabel>(&dlg, "infoLbl")->text(), "* This recording cannot be exported to the selected format");
    EXPECT_TRUE(child<QLabel>(&dlg, "infoLbl")->isVisibleTo(&dlg));
    EXPECT_FALSE(saveButton(&dlg)->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "timeSpanCheckBox")->isEnabled());

    ExportRecordingDlg two({raw, add(MtDecimated)}, "P", ExpRecMetaCsv, nullptr);
    EXPECT_EQ(child<QGroupBox>(&two, "recListGrpBox")->title(), "Target Recordings - (2 items to export)");

    ExportRecordingDlg three({raw, add(MtDecimated), add(Csamt)}, "P", ExpRecTsJson, nullptr);
    EXPECT_EQ(child<QLabel>(&three, "infoLbl")->text(),
              "* 2 out of 3 recordings will be exported to the selected format");
    EXPECT_TRUE(saveButton(&three)->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&three, "timeSpanCheckBox")->isEnabled());

    // With an empty list Save is disabled, but calling exportAccepted directly still shows
    // "Nothing to export" and accepts.
    ExportRecordingDlg none({}, "P", ExpRecKml, nullptr);
    EXPECT_FALSE(saveButton(&none)->isEnabled());
    ModalDriver driver;
    // Dismisses the next message box so that the modal call returns.
    driver.answerBox();
    none.exportAccepted();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Nothing to export");
    EXPECT_EQ(none.result(), QDialog::Accepted);
}

// The entry type picks the checked radio. When a TDEM recording is present the field radio is
// hidden, and an ExpRecFdField entry falls back to metaCSVRadio.
TEST_F(ExportRecordingDlgTest, EntryTypePreselectsTheFormatAndTdemHidesTheFieldFormat) {
    RecordingDataItem* mt = add(MtDecimated);
    RecordingDataItem* tdem = add(Tdem);
    const struct {
        ExpRecEntryType entry;
        bool withTdem;
        const char* checked;
    } cases[] = {
        {ExpRecKml, false, "kmlRadio"},         {ExpRecTsJson, false, "tsJsonRadio"},
        {ExpRecFdField, false, "fdFieldRadio"}, {ExpRecMetaCsv, false, "metaCSVRadio"},
        {ExpRecKml, true, "kmlRadio"},          {ExpRecTsJson, true, "tsJsonRadio"},
        {ExpRecFdField, true, "metaCSVRadio"},  {ExpRecMetaCsv, true, "metaCSVRadio"},
    };
    for (const auto& c : cases) {
        ExportRecordingDlg dlg(c.withTdem ? QList<RecordingDataItem*>{mt, tdem} : QList<RecordingDataItem*>{mt},
                               "P", c.entry, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&dlg, c.checked)->isChecked()) << c.entry << c.withTdem;
        EXPECT_EQ(child<QRadioButton>(&dlg, "fdFieldRadio")->isVisibleTo(&dlg), !c.withTdem) << c.entry;
    }
}

// The time span is asked only when the list holds a single recording. With two, Save goes straight
// to the folder question, and a cancel there keeps both recordings. With one, TimeSpanDlg opens
// first, and rejecting it asks nothing more.
TEST_F(ExportRecordingDlgTest, TimeSpanIsAskedOnlyForASingleRecording) {
    // Two recordings, one exportable: the box is enabled, but Save goes straight to the folder.
    ExportRecordingDlg two({add(MtDecimated), add(MtRaw)}, "P", ExpRecTsJson, nullptr);
    auto* box = child<QCheckBox>(&two, "timeSpanCheckBox");
    EXPECT_TRUE(box->isEnabled());
    box->setChecked(true);
    answerWith(QString()); // the folder question is cancelled
    {
        ModalDriver driver(1500); // nothing modal may open
        two.exportAccepted();
        EXPECT_FALSE(driver.timedOut());
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].function, "getExistingDirectory");
    EXPECT_EQ(asked[0].key, "ExportRecordingDlg");
    EXPECT_EQ(asked[0].caption, "Select folder to save");
    EXPECT_EQ(two.recordings().size(), 2) << "a cancelled folder question leaves the list";

    // One recording: the time-span dialog comes first; cancelling it asks no folder.
    asked.clear();
    ExportRecordingDlg one({add(MtDecimated)}, "P", ExpRecTsJson, nullptr);
    child<QCheckBox>(&one, "timeSpanCheckBox")->setChecked(true);
    ModalDriver driver;
    // The predicate picks out the TimeSpanDlg among the modal widgets; the action rejects it.
    driver.then([](QWidget* w) { return qobject_cast<TimeSpanDlg*>(w) != nullptr; },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    one.exportAccepted();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(asked.isEmpty());
}

// Duplicate handling. When every target file already exists, a Critical box appears, nothing is
// written and no tray message is sent, though the dialog still accepts. When only one exists, a
// Warning box appears and the list shrinks to the other recording, which is exported and reported
// in the tray.
TEST_F(ExportRecordingDlgTest, DuplicatesInTheTargetFolderAreSkipped) {
    const QList<RecordingDataItem*> list{add(MtDecimated), add(MtDecimated)};
    const QString folder = makeFolder("out");
    for (RecordingDataItem* r : list) {
        // Named in the "<ID>_<rate>.ts.json" pattern that checkTSDuplicate looks for.
        QFile f(folder + "/" + idOf(r) + "_150.ts.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    answerWith(folder);
    {
        ExportRecordingDlg all(list, "P", ExpRecTsJson, nullptr);
        ModalDriver driver;
        driver.answerBox();
        all.exportAccepted();
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(driver.boxes()[0].title, "Duplicate Files Found");
        EXPECT_EQ(all.result(), QDialog::Accepted);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "nothing exported";
        EXPECT_TRUE(tray.isEmpty());
    }

    // One of two already there: a warning, then only the other is exported.
    QFile::remove(folder + "/" + idOf(list[1]) + "_150.ts.json");
    ExportRecordingDlg some(list, "P", ExpRecTsJson, nullptr);
    // The longer limit covers the real export that runs after the warning.
    ModalDriver driver(30000);
    driver.answerBox();
    some.exportAccepted();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(some.recordings(), QList<RecordingDataItem*>{list[1]});
    ASSERT_EQ(tray.size(), 1);
    EXPECT_TRUE(tray[0].startsWith("Export finished|")) << tray[0].toStdString();
    EXPECT_FALSE(QDir(folder).entryList({idOf(list[1]) + "_*.ts.json"}, QDir::Files).isEmpty());
    EXPECT_EQ(some.result(), QDialog::Accepted);
}

// The id is matched literally as "<ID>_<anything>.ts.json". "A.1" matches "A.1_24000.ts.json". "A"
// does not, since a dot rather than "_" follows it. "B.1" does not match "BX1_150", because the
// dot is not a wildcard, and "C" misses "C_150xtsxjson" for the same reason. "a+b" and "(x" match
// despite their regex characters. "dir.1" names only a folder, and "a" is followed by "+".
TEST(ExportRecordingDlgNames, DuplicateCheckTakesTheIdLiterally) {
    orvtest::TempDir tmp{"orv_tsdup"};
    const QString folder = QString::fromStdString(tmp.path());
    QDir().mkpath(folder + "/dir.1_5.ts.json"); // a folder is no export
    for (const char* name : {"A.1_24000.ts.json", "A.1.stack.ts.json", "BX1_150.ts.json", "C_150xtsxjson",
                             "a+b_30.ts.json", "(x_1.ts.json"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* id;
        bool duplicate;
    } cases[] = {
        {"A.1", true},  // the writer's "<ID>_<rate>.ts.json"
        {"A", false},   // the stacked writer's file is no duplicate; nor is another ID's
        {"B.1", false}, // a dot of the ID matches only a dot
        {"C", false},   {"a+b", true}, {"(x", true}, {"dir.1", false}, {"a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportRecordingDlg::checkTSDuplicate(c.id, folder), c.duplicate) << c.id;
}

// usableAsFileName rejects empty and blank ids, slashes of either kind, "..", a colon, "*" and
// "CON". fieldInfoPath drops a ".csv" suffix in any case, appends the id and ".csv", and keeps any
// other suffix. For example, "/d/P.txt" with "A" gives "/d/P.txtA.csv". Backslashes come back as
// forward slashes.
TEST(ExportRecordingDlgNames, IdsThatCannotNameAFileAndFieldInfoPaths) {
    const struct {
        const char* id;
        bool usable;
    } ids[] = {{"10128_2020-09-13-122640", true}, {"a.b c", true}, {"", false},  {" ", false},
               {"a/b", false}, {"..", false}, {"a\\b", false}, {"x:y", false}, {"CON", false}, {"a*", false}};
    for (const auto& c : ids)
        EXPECT_EQ(ExportRecordingDlg::usableAsFileName(c.id), c.usable) << c.id;

    const struct {
        const char* chosen;
        const char* expected;
    } paths[] = {
        {"/d/P.csv", "/d/PA.csv"}, {"/d/P", "/d/PA.csv"}, {"/d/P.CSV", "/d/PA.csv"},
        {"/d/P.txt", "/d/P.txtA.csv"}, {"C:\\d\\P.csv", "C:/d/PA.csv"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(ExportRecordingDlg::fieldInfoPath(c.chosen, "A"), c.expected) << c.chosen;
}

// CSAMT, JEX and MT recordings under the field format. MT is rejected, so exactly two files
// appear, each named as the chosen base plus id plus ".csv". The offered name is built from the
// project, and the dialog stays open without a tray message.
TEST_F(ExportRecordingDlgTest, FieldInfoWritesOneFilePerRecordingBesideTheChosenName) {
    const QList<RecordingDataItem*> list{add(Csamt), add(Jex), add(MtDecimated)};
    for (const char* chosen : {"P.csv", "Q"}) {
        const QString folder = makeFolder(chosen[0] == 'P' ? "withSuffix" : "without");
        answerWith(folder + "/" + chosen);
        ExportRecordingDlg dlg(list, "Proj", ExpRecFdField, nullptr);
        dlg.show();
        dlg.exportAccepted();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].dir, "Proj Frequency Domain Field Info.csv");
        EXPECT_EQ(asked[0].filter, "*.csv");
        // Takes the text before the first dot: "P.csv" gives "P" and "Q" stays "Q".
        const QString base = QString(chosen).section('.', 0, 0);
        QStringList expected{base + idOf(list[0]) + ".csv", base + idOf(list[1]) + ".csv"};
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected) << chosen;
        for (const QString& name : expected)
            EXPECT_GT(QFileInfo(folder + "/" + name).size(), 0) << name.toStdString();
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(tray.isEmpty());
        asked.clear();
    }
}

// KML asks for one file, writes it, sends a success tray message with native separators and
// accepts. The metadata report asks for its own file: a cancel keeps the dialog open, and an
// answer writes the file and closes the dialog.
TEST_F(ExportRecordingDlgTest, KmlAndReportCloseTheDialogOnceWritten) {
    const QList<RecordingDataItem*> list{add(MtDecimated), add(Csamt)};
    const QString folder = makeFolder("kml");
    answerWith(folder + "/Proj.kml");
    ExportRecordingDlg kml(list, "Proj", ExpRecKml, nullptr);
    kml.exportAccepted();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].key, "ExportRecordingDlg");
    EXPECT_EQ(asked[0].dir, "Proj.kml");
    EXPECT_TRUE(QFileInfo(folder + "/Proj.kml").size() > 0);
    EXPECT_EQ(tray, QStringList{"Data export successful|KML data successfully exported to " +
                                QDir::toNativeSeparators(folder + "/Proj.kml")});
    EXPECT_EQ(kml.result(), QDialog::Accepted);

    // The report asks for its own file; cancelling it keeps the dialog open.
    answerWith(QString());
    ExportRecordingDlg report(list, "Proj", ExpRecMetaCsv, nullptr);
    report.show();
    report.exportAccepted();
    EXPECT_TRUE(report.isVisible());
    answerWith(folder + "/report.csv");
    report.exportAccepted();
    EXPECT_TRUE(QFile::exists(folder + "/report.csv"));
    EXPECT_FALSE(report.isVisible());
    EXPECT_EQ(report.result(), QDialog::Accepted);

    // Screenshots are taken only when the variable is set; the wait lets the layout settle before
    // grab.
    if (const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QList<RecordingDataItem*> mixed = list;
        mixed << add(MtRaw) << add(Tdem);
        ExportRecordingDlg look(mixed, "Proj", ExpRecTsJson, nullptr);
        look.show();
        QTest::qWait(200);
        look.grab().save(shots + "/export_recordings_json.png");
        ExportRecordingDlg field(list, "Proj", ExpRecFdField, nullptr);
        field.show();
        QTest::qWait(200);
        field.grab().save(shots + "/export_recordings_field.png");
    }
}
