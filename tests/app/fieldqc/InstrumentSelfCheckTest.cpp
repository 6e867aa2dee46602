// The instrument self-check: folder checks, rows per receiver type, the channel verdicts shared
// by dialog and report, the report text and the PDF that replaces an old one only when complete.
#include "fieldqc/InstrumentSelfCheck.h"

#include "FieldQcFixture.h"

#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"

#include "support/FileSizeLimit.h"

#include "vtlib/base/VtException.h"

#include <QDir>
#include <QLabel>

#include <deque>

using namespace fieldqctest;

namespace {

// Answers the Retry/Abort boxes from a script and records them.
class ScriptedBoxes : public MessageBoxPresenter {
public:
    // Installs itself as the exception handler's presenter when constructed and puts the previous
    // one back when destroyed. Boxes are therefore scripted only while this object lives.
    ScriptedBoxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~ScriptedBoxes() override { VtExceptionHandler::setPresenter(m_previous); }
    // Records each box title and requires Abort to be the default button, then answers from the
    // queue. An empty queue answers Abort.
    int execBox(QMessageBox& box) override {
        boxes << box.windowTitle();
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Abort));
        if (answers.empty())
            return QMessageBox::Abort;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<int> answers;
    QStringList boxes;

private:
    MessageBoxPresenter* m_previous;
};

class InstrumentSelfCheckTest : public RecordingFixture {
protected:
    // Clears the file dialog answerer and the tray hook after each test, so a lambda capturing one
    // test's locals is never called by a later test.
    void TearDown() override {
        VtFileDialog::setAnswerer({});
        TrayMessageHook::setHandler(nullptr);
    }

    // A self-test recording in the receiver's own "recmeta.json".
    orvtest::SyntheticRecording& make(const std::string& station, const std::string& rxModel) {
        // Starts from the fixture's MT recording but drops its channels, so only those added by
        // electrode() and sensor() exist, and switches to the receiver's own metadata file name.
        orvtest::SyntheticRecording& r = recording(station, MT);
        r.channels.clear();
        r.receiverModel = rxModel;
        r.recmetaFileName = "recmeta.json";
        return r;
    }
    // The shown resistance is the sum of the two potentials: 500 + 500 shows as 1000, and 600 +
    // 600 as 1200.
    static void electrode(orvtest::SyntheticRecording& r, int index, const std::string& tag, double pos, double neg,
                          bool on = true) {
        auto& ch = r.addChannel(index, tag);
        ch.potP = pos;
        ch.potN = neg;
        ch.on = on;
    }
    static void sensor(orvtest::SyntheticRecording& r, int index, const std::string& tag, const std::string& detected,
                       bool on = true) {
        auto& ch = r.addChannel(index, tag);
        ch.sensorType = 1;
        ch.sensorTypeName = "ZKCR-20";
        // The detected name is written to both fields. In these tests exactly "KCR-40H" passes,
        // while a trailing space, lower case or "KCR-20" fails.
        ch.chansExtra["model_detected_analog"] = detected; // what the receiver reports
        ch.chansExtra["type_name_detected"] = detected;
        ch.on = on;
    }
    std::unique_ptr<InstrumentSelfCheck> loaded(orvtest::SyntheticRecording& r) {
        auto d = std::make_unique<InstrumentSelfCheck>();
        // write() returns the folder, and loadFolder() reads it directly, with no folder question
        // asked.
        d->loadFolder(qs(r.write()));
        return d;
    }
    static QLabel* label(InstrumentSelfCheck& d, const QString& name) { return d.findChild<QLabel*>(name); }
    // Returns the first report line starting with start, or an empty string when no line does.
    // Callers pad tags with spaces so that one tag cannot match as the prefix of another.
    static QString reportLine(const QString& report, const QString& start) {
        for (const QString& l : report.split('\n'))
            if (l.startsWith(start))
                return l;
        return QString();
    }
};

} // namespace

TEST_F(InstrumentSelfCheckTest, RefusedFoldersOfferRetryAndCancelEndsEverything) {
    const QString base = qs(tmp.path());
    QDir(base).mkpath("DATA");
    QFile(base + "/DATA/recmeta.json").open(QIODevice::WriteOnly);
    QDir(base).mkpath("empty");
    // mkpath makes a directory named recmeta.json, so the name exists but cannot be read as a
    // file.
    QDir(base).mkpath("unreadable/recmeta.json"); // a folder where the file should be
    // The four answers are: DATA, with an empty metadata file; empty, with none; unreadable; and
    // finally a cancelled question.
    QStringList folders{base + "/DATA", base + "/empty", base + "/unreadable", QString()};
    QStringList keys;
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request& request) {
        keys << request.key + "|" + request.caption;
        // Each question takes the next folder. Once the list is empty, no selection is returned,
        // as a cancel would.
        return folders.isEmpty() ? QStringList() : QStringList{folders.takeFirst()};
    });
    ScriptedBoxes boxes;
    // One Retry per refused folder. The fourth question is then cancelled, and setup() returns
    // without showing the dialog.
    boxes.answers = {QMessageBox::Retry, QMessageBox::Retry, QMessageBox::Retry};
    InstrumentSelfCheck dialog;
    dialog.setup();
    // One box per refused folder, in the order the folders were offered.
    EXPECT_EQ(boxes.boxes, (QStringList{"KVR-4E Recording Found", "Recording Not Found", "Reading Failed"}));
    EXPECT_EQ(keys.size(), 4) << "each Retry asks again; the cancelled fourth question ends it";
    EXPECT_EQ(keys.first(), "InstrumentSelfCheck_setup|Recording Folder");
    EXPECT_FALSE(dialog.isVisible());

    // Abort ends at once.
    folders = QStringList{base + "/empty", base + "/empty"};
    keys.clear();
    boxes.boxes.clear();
    dialog.setup();
    EXPECT_EQ(boxes.boxes, QStringList{"Recording Not Found"});
    EXPECT_EQ(keys.size(), 1);
}

TEST_F(InstrumentSelfCheckTest, RowsShownFollowTheReceiverType) {
    struct Case {
        const char* model;
        bool e3, h4, magGroup;
        const char* title;
    };
    // e3 covers the E3 and E5 rows, h4 the H4 row, and magGroup the whole magnetic group. An
    // unknown model shows every row.
    const Case cases[] = {
        {"ZMK03", false, false, true, "KVR-4M Test Result"},  {"ZMK01", false, true, true, "KVR-6 Test Result"},
        {"ZSW02", true, false, true, "ZNL-6E Test Result"},   {"ZMK07", false, true, false, "KVR-1M Test Result"},
        {"ZKJ31", true, true, true, "ZKJ31-A Test Result"},   {"ZZZ99", true, true, true, "Unknown receiver (255) Test Result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        auto& r = make(std::string("rows_") + c.model, c.model);
        electrode(r, 0, "E1", 500, 500);
        auto d = loaded(r);
        EXPECT_EQ(d->windowTitle(), c.title);
        // isHidden is used because the dialog is never shown, so isVisible would be false for
        // every label.
        EXPECT_EQ(!label(*d, "e3ResistanceLbl")->isHidden(), c.e3);
        EXPECT_EQ(!label(*d, "e5Icon")->isHidden(), c.e3);
        EXPECT_EQ(!label(*d, "h4SensorLbl")->isHidden(), c.h4);
        EXPECT_EQ(!W<QGroupBox>(*d, "magneticGrpBox")->isHidden(), c.magGroup);
        // Hiding a row must not disable its label; a disabled label is how an off channel is
        // marked, as with H3 below.
        EXPECT_TRUE(label(*d, "e3Lbl")->isEnabled()) << "hiding never disables";
    }
}

TEST_F(InstrumentSelfCheckTest, VerdictsAreJudgedOnceAndTheReportRepeatsThem) {
    auto& r = make("verdicts", "ZSW02");
    // E1 951.9999 (shown "952" but below the window), E2 952, E3 1092, E4 951.99, E5 1092.0000001
    electrode(r, 0, "E1", 475.9999, 476.0);
    electrode(r, 1, "E2", 476.0, 476.0);
    electrode(r, 2, "E3", 546.0, 546.0);
    electrode(r, 3, "E4", 475.99, 476.0);
    electrode(r, 4, "E5", 546.0, 546.0000001);
    sensor(r, 5, "H1", "KCR-40H "); // exact name only: passes elsewhere
    sensor(r, 6, "H2", "kcr-40h");
    sensor(r, 7, "H3", "KCR-40H", false);
    auto d = loaded(r);
    const QString report = d->reportText();
    struct Row {
        const char* tag;
        const char* shown;
        bool passed;
    };
    // E2 at 952 and E3 at 1092 pass, so both edges are inside the window. E1 at 951.9999 shows as
    // 952 and E5 at 1092.0000001 shows as 1092, yet both fail, so the verdict uses the unrounded
    // sum. E4 at 951.99 keeps its decimals on screen.
    const Row rows[] = {{"E1", "952", false},   {"E2", "952", true},      {"E3", "1092", true},
                        {"E4", "951.99", false}, {"E5", "1092", false},    {"H1", "KCR-40H ", false},
                        {"H2", "kcr-40h", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const QString lower = QString(row.tag).toLower();
        const bool electric = row.tag[0] == 'E';
        // Labels are named by the lower-case tag plus ResistanceLbl or SensorLbl, and the status
        // icon by the tag plus Icon.
        EXPECT_EQ(label(*d, lower + (electric ? "ResistanceLbl" : "SensorLbl"))->text(), row.shown);
        const QString line = reportLine(report, QString(" ") + row.tag + " ");
        // The report line must give the same verdict and the same shown text as the dialog row.
        EXPECT_TRUE(line.endsWith(row.passed ? "Passed" : "Failed")) << line.toStdString();
        EXPECT_TRUE(line.contains(row.shown)) << line.toStdString();
        EXPECT_FALSE(label(*d, lower + "Icon")->pixmap(Qt::ReturnByValue).isNull());
    }
    // 952 is accepted by the static check as the window's lower edge, and a NaN resistance is
    // refused.
    EXPECT_TRUE(InstrumentSelfCheck::resistanceAccepted(952.0));
    EXPECT_FALSE(InstrumentSelfCheck::resistanceAccepted(std::nan("")));
    // H3 is off.
    EXPECT_EQ(label(*d, "h3SensorLbl")->text(), "Not Enabled");
    EXPECT_FALSE(label(*d, "h3SensorLbl")->isEnabled());
    EXPECT_FALSE(label(*d, "h3Lbl")->isEnabled());
    EXPECT_TRUE(label(*d, "h3Icon")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(reportLine(report, " H3 "), " H3 \tThis channel was not enabled in the configuration file");
    shoot(*d, "self_check_verdicts");
}

// Rows go by tag, not channel index: E3 at index 1 fills the E3 row, E2 stays Not Enabled, and C1
// gets no row at all.
TEST_F(InstrumentSelfCheckTest, RowsAreKeyedByTagAndForeignChannelsSkipped) {
    auto& r = make("gaps", "ZSW02");
    electrode(r, 0, "E1", 500, 500);
    electrode(r, 1, "E3", 600, 600);
    sensor(r, 2, "H1", "KCR-40H");
    r.addChannel(3, "C1");
    auto d = loaded(r);
    const QString report = d->reportText();
    // Resistance is right-aligned in nine characters, followed by two tabs and the verdict. 1200
    // lies above the pass window.
    EXPECT_EQ(reportLine(report, " E1 "), " E1 \t     1000\t\tPassed");
    EXPECT_EQ(reportLine(report, " E3 "), " E3 \t     1200\t\tFailed");
    EXPECT_TRUE(reportLine(report, " E2 ").isEmpty());
    EXPECT_TRUE(reportLine(report, " C1 ").isEmpty());
    EXPECT_EQ(label(*d, "e3ResistanceLbl")->text(), "1200");
    EXPECT_EQ(label(*d, "e2ResistanceLbl")->text(), "Not Enabled");
}

TEST_F(InstrumentSelfCheckTest, ReportTextOfAFixtureRecording) {
    auto& r = make("fixture", "ZMK03");
    r.instrumentId = "10211";
    r.start = 1600000000;
    r.durationSeconds = 120;
    r.stationName = "Station 7";
    electrode(r, 0, "E1", 500, 500);
    electrode(r, 1, "E2", 500, 500, false);
    sensor(r, 2, "H1", "KCR-40H");
    sensor(r, 3, "H2", "KCR-20");
    auto d = loaded(r);
    // The survey and operator fields are edited before the report is built, and the report takes
    // the edited text.
    W<QLineEdit>(*d, "surveyNameLineEdit")->setText("Edited survey");
    W<QLineEdit>(*d, "operatorSLineEdit")->setText("A. Field");
    // Recording ID and duration are copied from their labels, so this string does not fix their
    // format; the ID is checked on its own below.
    const QString expected =
        "\t     V E L T R O P     G E O P H Y S I C S\n"
        "\n"
        "\t------------------------------------------------\n"
        "\tThese are the results from Self Instrument Check\n"
        "\t------------------------------------------------\n"
        "\n"
        "Recording Information :\n"
        "-----------------------\n"
        "Instrument Serial: \t10211 (KVR-4M)\n"
        "Recording ID:      \t" + W<QLabel>(*d, "recordingIdLabel")->text() + "\n"
        "Local Start time:  \tSep 13 2020 12:26:40\n"
        "Duration:          \t" + W<QLabel>(*d, "durationLabel")->text() + "\n"
        "Survey Name:       \tEdited survey\n"
        "Station Name:      \tStation 7\n"
        "Operator(s):       \tA. Field\n"
        "Notes:             \t\n"
        "\n"
        "\n"
        "Electric Channels : \n"
        "------------------- \n"
        "Chan\tResistance (ohms)  \tStatus\n"
        "====\t=================  \t======\n"
        " E1 \t     1000\t\tPassed\n"
        " E2 \tThis channel was not enabled in the configuration file\n"
        "\n"
        "\n"
        "Magnetic Channels :\n"
        "-------------------\n"
        "Chan\tSensor type\tStatus\n"
        "====\t===========\t======\n"
        " H1 \t  KCR-40H\tPassed\n"
        " H2 \t  KCR-20\tFailed\n";
    EXPECT_EQ(d->reportText(), expected) << d->reportText().toStdString();
    shoot(*d, "self_check");
    // The recording ID is the instrument serial joined to the start time.
    EXPECT_EQ(W<QLabel>(*d, "recordingIdLabel")->text(), "10211_2020-09-13-122640");
    // The edit reaches the report only.
    EXPECT_EQ(savedCopy(qs(r.folderPath()))["layout"].toObject()["Survey_Name"].toString(), "Synthetic survey");
}

TEST_F(InstrumentSelfCheckTest, PdfReplacesAnOldReportOnlyWhenComplete) {
    auto& r = make("pdf", "ZMK03");
    electrode(r, 0, "E1", 500, 500);
    sensor(r, 1, "H1", "KCR-40H");
    auto d = loaded(r);
    QStringList tray;
    // Records tray announcements; a failed print must leave this list empty.
    TrayMessageHook::setHandler([&](const QString& t, const QString& m) { tray << t + "|" + m; });
    const QString out = qs(tmp.path()) + "/reports";
    QDir().mkpath(out);
    const QString target = out + "/report.pdf";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // An old file already stands at the target, so the test can show it survives a failed print.
    old.write("old report");
    old.close();

    // A print that cannot be completed leaves the old file and announces nothing.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{target}; });
    int type = 0;
    {
        // While this limit is held for the scope, the print cannot complete. The thrown exception
        // must carry type 15.
        orvtest::FileSizeLimit limit(3);
        try {
            d->on_generateReport_clicked();
        } catch (const VtException& e) {
            type = e.type;
        }
    }
    EXPECT_EQ(type, 15);
    EXPECT_TRUE(tray.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old report");
    old.close();
    // Hidden files are counted too, so no leftover file of any kind goes unnoticed.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // A folder that does not exist: the same error.
    type = 0;
    try {
        // writeReport() is called directly with a folder that does not exist, and must throw the
        // same type.
        d->writeReport(out + "/missing/report.pdf");
    } catch (const VtException& e) {
        type = e.type;
    }
    EXPECT_EQ(type, 15);

    // Without the limit the print completes. The target then starts with the PDF signature,
    // exceeds 500 bytes, and one tray message names it.
    d->on_generateReport_clicked();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.read(4), "%PDF");
    EXPECT_GT(old.size(), 500);
    old.close();
    EXPECT_EQ(tray, QStringList{"Report Saved|File saved to " + target});
    if (!qEnvironmentVariable("ORV_FIELDQC_SHOTS").isEmpty())
        QFile::copy(target, qEnvironmentVariable("ORV_FIELDQC_SHOTS") + "/report.pdf");
    // Still one file: the finished report took the old one's place.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
