/*
 * Tests the multi-site PNT setup dialog against a synthetic library of five recordings and two
 * calibration files. The Project fixture builds the library, writes a receiver and a sensor
 * calibration, and opens the dialog. Its helpers select a recording in the timeline, toggle one of
 * its channels through the channel proxy, and read back enabled bars, selected labels and
 * metadata-copy paths. The tests check that channel checks narrow the compatible recordings and
 * gate the Next button, that page two gathers parameters in check order with or without
 * calibration, and that a missing or malformed metadata copy throws and keeps the dialog on page
 * two.
 */
#include "setup/MultiSitePNT.h"

#include "SetupLibrary.h"

#include "calibration/CalibrationModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "setup/ChannelProxyModel.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/TimeframeSelector.h"
#include "tests/app/calibration/CalTestSupport.h"
#include "vtlib/base/VtException.h"

#include <QCheckBox>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include "common/VtLineEdit.h"
#include <QStringListModel>
#include <gtest/gtest.h>

using setuptest::SetupLibrary;
using setuptest::utc;

namespace {

// A: 24 kHz 08-20 h; B: 24 kHz 12-22 h; C: 96 kHz 08-20 h; D: 24 kHz 08-11 h;
// E: the instrument and station of A again, 13-19 h.
struct Project {
    Project() {
        lib.add("10131", utc(2021, 3, 4, 8, 0), 12 * 3600, "ZMK03", "Hilltop");
        lib.add("10132", utc(2021, 3, 4, 12, 0), 10 * 3600, "ZMK03", "Ridge");
        lib.add("10133", utc(2021, 3, 4, 8, 0), 12 * 3600, "ZMK06", "Creek");
        lib.add("10134", utc(2021, 3, 4, 8, 0), 3 * 3600, "ZMK03", "Valley");
        // E repeats A's serial and station, so id() can tell the two apart only by start hour.
        lib.add("10131", utc(2021, 3, 4, 13, 0), 6 * 3600, "ZMK03", "Hilltop");
        lib.load();
        // The calibration folder sits inside the library's temporary directory, so it exists only
        // after the library is set up.
        calFolder = QString::fromStdString(lib.tmp.path()) + "/cal";
        QDir().mkpath(calFolder);
        caltest::Cal rx;
        rx.receiver = true;
        rx.serial = "10131";
        caltest::Cal sensor;
        sensor.serial = "1002"; // H1 of the synthetic recordings
        rxCal = caltest::writeCal(calFolder, "rx.rxcal", rx);
        sensorCal = caltest::writeCal(calFolder, "h1.scal", sensor);
        calibrations = std::make_unique<CalibrationModel>(calFolder);
        // The files are written before they are registered. Only serial 10131 gets a receiver
        // calibration, so B (10132) has none.
        calibrations->insertCals({rxCal, sensorCal});
        // The dialog is built last because it takes raw pointers to the loaded model and to the
        // calibration model.
        dlg = std::make_unique<MultiSitePNT>(&lib.model, calibrations.get());
    }
    // Returns the first row whose id starts with the instrument plus "_" and whose column-12 start
    // time, in UTC, has the given hour. For example, id("10131", 13) skips A (hour 8) and returns
    // E. Returns an empty string when no row matches.
    QString id(const char* instrument, int hour) const {
        for (int r = 0; r < lib.model.rowCount(); ++r) {
            const QString id = lib.id(r);
            if (id.startsWith(QString(instrument) + "_") &&
                lib.model.index(r, 12).data(Qt::UserRole).toDateTime().toUTC().time().hour() == hour)
                return id;
        }
        return {};
    }
    // Checks or unchecks a channel as the list view would.
    void check(const QString& recId, const QString& tag, bool on = true) {
        ChannelProxyModel* p = dlg->channelProxy();
        // Replacing the selection makes the proxy filter down to this one recording. The two
        // asserts confirm that the filter took effect and that the list view is rooted at that
        // recording.
        dlg->timeline()->setItemSelected(recId, true, ReplaceSelection); // shows its channels
        ASSERT_EQ(p->filterText(), recId);
        ASSERT_EQ(w<QListView>("recChansView")->rootIndex(), p->index(0, 0));
        const QModelIndex rec = p->index(0, 0);
        for (int r = 0; r < p->rowCount(rec); ++r) {
            const QModelIndex c = p->index(r, 0, rec);
            // Matching the tag followed by a space keeps "H1" from matching a label such as "H12
            // ...".
            if (c.data().toString().startsWith(tag + " ")) {
                ASSERT_TRUE(p->setData(c, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
                return;
            }
        }
        // Reached only when no child of the recording carries the tag.
        FAIL() << "no channel " << tag.toStdString() << " in " << recId.toStdString();
    }
    // Lists, in library row order, the ids whose timeline bar exists and is enabled.
    QStringList enabledBars() const {
        QStringList out;
        for (int r = 0; r < lib.model.rowCount(); ++r)
            if (TimelineItem* bar = dlg->timeline()->bar(lib.id(r)); bar && bar->isEnabled())
                out << lib.id(r);
        return out;
    }
    QStringList selectedLabels() const {
        // The selected-channels view is assumed to be backed by a QStringListModel. Its strings
        // are the labels in check order.
        return qobject_cast<QStringListModel*>(w<QListView>("selectedChansView")->model())->stringList();
    }
    // Looks up a dialog widget by object name; returns null if there is none.
    template <typename W> W* w(const char* name) const { return dlg->findChild<W*>(name); }
    // Column 96 holds the recording's folder. The metadata copy is expected inside it. An unknown
    // id yields an empty path.
    QString metaCopy(const QString& recId) const {
        for (int r = 0; r < lib.model.rowCount(); ++r)
            if (lib.id(r) == recId)
                return lib.model.index(r, 96).data().toString() + "/orvanta_recmeta.json";
        return {};
    }

    SetupLibrary lib;
    QString calFolder, rxCal, sensorCal;
    std::unique_ptr<CalibrationModel> calibrations;
    // Declared after calibrations, so the dialog is destroyed first while the model it points to
    // is still alive.
    std::unique_ptr<MultiSitePNT> dlg;
};

} // namespace

TEST(MultiSitePNTTest, ChecksNarrowTheCompatibleRecordings) {
    Project p;
    const QString a = p.id("10131", 8), b = p.id("10132", 12), c = p.id("10133", 8), d = p.id("10134", 8),
                  e = p.id("10131", 13);
    const QStringList all{a, b, c, d, e};
    auto* next = p.w<QPushButton>("buttonNext");
    EXPECT_EQ(p.dlg->timeline()->records().size(), 5);
    EXPECT_EQ(p.enabledBars().size(), 5);
    // With nothing checked, every bar is enabled and Next stays off.
    EXPECT_FALSE(next->isEnabled());

    // A runs at 24 kHz, so C at 96 kHz becomes incompatible.
    p.check(a, "H1"); // the 96 kHz recording goes
    EXPECT_EQ(p.enabledBars().size(), 4);
    EXPECT_FALSE(p.enabledBars().contains(c));
    EXPECT_FALSE(next->isEnabled());
    // A and B overlap only from 12 to 20 h. D ends at 11 h and drops out, while E (13 to 19 h)
    // lies inside the span and stays.
    p.check(b, "E1"); // common span 12-20 h: the morning recording goes too
    EXPECT_FALSE(p.enabledBars().contains(d));
    EXPECT_TRUE(p.enabledBars().contains(e));
    EXPECT_TRUE(next->isEnabled());
    setuptest::shot(p.dlg.get(), "pnt_page1");

    // Same instrument, station and tag: unchecking the second keeps the first with its recording.
    p.check(e, "H1");
    EXPECT_EQ(p.selectedLabels(), (QStringList{"10131 - Hilltop - H1", "10132 - Ridge - E1", "10131 - Hilltop - H1"}));
    p.check(e, "H1", false);
    EXPECT_EQ(p.dlg->selectedRecordingIds(), (QStringList{a, b}));
    EXPECT_EQ(p.selectedLabels().size(), 2);

    p.check(b, "E1", false);
    EXPECT_FALSE(next->isEnabled());
    p.check(a, "H1", false);
    // Once every check is cleared, all five bars are enabled again.
    EXPECT_EQ(p.enabledBars().size(), all.size());
    EXPECT_TRUE(p.dlg->selectedRecordingIds().isEmpty());

    // Two channels of one recording are enough.
    p.check(a, "H1");
    p.check(a, "H2");
    EXPECT_TRUE(next->isEnabled());
}

TEST(MultiSitePNTTest, CollectsParametersInCheckOrder) {
    Project p;
    const QString a = p.id("10131", 8), b = p.id("10132", 12);
    p.check(a, "H1");
    p.check(b, "E1");
    p.check(a, "H2");
    auto* next = p.w<QPushButton>("buttonNext");
    auto* name = p.w<VtLineEdit>("procSiteName");
    auto* applyCal = p.w<QCheckBox>("applyCal");
    auto* frame = p.w<TimeframeSelector>("timeFrameSelector");
    // Moves to page two, where Next turns into the Process button.
    next->click();
    ASSERT_EQ(p.w<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    EXPECT_EQ(next->text(), "Process");
    EXPECT_EQ(p.w<QPushButton>("buttonPrevious")->text(), "Previous");
    // The time frame defaults to the common span of the checked recordings, 12 to 20 h.
    EXPECT_EQ(frame->chosenStart, QDateTime(QDate(2021, 3, 4), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(frame->chosenStop, QDateTime(QDate(2021, 3, 4), QTime(20, 0), Qt::UTC));
    setuptest::shot(p.dlg.get(), "pnt_page2");
    // An empty site name disables Process.
    name->setText("");
    EXPECT_FALSE(next->isEnabled());
    name->setText("Pair test");
    EXPECT_TRUE(next->isEnabled());

    // The calibration checkbox selects the process type and whether a sensor calibration is
    // attached. The receiver calibration is filled in either way.
    for (bool on : {true, false}) {
        applyCal->setChecked(on);
        p.dlg->collectParams();
        const ProcParams& pp = p.dlg->params;
        EXPECT_EQ(pp.siteName, "Pair test");
        EXPECT_EQ(pp.processType, on ? PROCESS_PARALLEL : PROCESS_PARALLEL_WHITE_NOISE);
        EXPECT_EQ(pp.calibrationUsed, on);
        EXPECT_EQ(pp.startTime, utc(2021, 3, 4, 12, 0));
        EXPECT_EQ(pp.stopTime, utc(2021, 3, 4, 20, 0));
        EXPECT_EQ(pp.localTime, 0);
        EXPECT_EQ(pp.utcOffset, 0);
        ASSERT_EQ(pp.channels.size(), 3);
        // The channel map has three entries, but A's two channels share one recordings entry.
        EXPECT_EQ(pp.recordings.size(), 2); // A's copy read once for its two channels
        EXPECT_TRUE(pp.recordings.value(a).contains("instid") || !pp.recordings.value(a).isEmpty());
        const std::vector<std::pair<std::string, std::string>> order = {
            {a.toStdString(), "H1"}, {b.toStdString(), "E1"}, {a.toStdString(), "H2"}};
        for (int k = 0; k < 3; ++k) {
            // Channel slot k follows check order: A-H1, B-E1, A-H2.
            const ChanParams& c = pp.channels.value(ProcessingComponents(k));
            EXPECT_EQ(c.recordingId, order[size_t(k)].first) << k;
            EXPECT_EQ(c.tag, order[size_t(k)].second) << k;
        }
        const ChanParams& h1 = pp.channels.value(ProcessingComponents(0));
        EXPECT_EQ(QString::fromStdString(h1.rxCalFile), p.rxCal); // looked up either way
        EXPECT_EQ(QString::fromStdString(h1.sensorCalFile), on ? p.sensorCal : QString());
        EXPECT_TRUE(pp.channels.value(ProcessingComponents(1)).rxCalFile.empty()); // no calibration for 10132
    }
}

TEST(MultiSitePNTTest, UnreadableOrDamagedMetadataStopsProcessing) {
    struct Case {
        const char* name;
        bool remove; // else garbage
        VtExceptionType type;
    };
    // A deleted copy should fail as unreadable, and a truncated one as an invalid data file.
    const Case cases[] = {{"missing", true, VT_READING_FAILED}, {"not JSON", false, VT_INVALID_DATA_FILE}};
    for (const Case& c : cases) {
        // A fresh Project per case keeps the first case's damage out of the second.
        Project p;
        const QString a = p.id("10131", 8), b = p.id("10132", 12);
        p.check(a, "H1");
        p.check(b, "E1");
        // The copy is damaged after reaching page two, so that the Process click must read the
        // broken file.
        p.w<QPushButton>("buttonNext")->click();
        const QString copy = p.metaCopy(b);
        if (c.remove) {
            ASSERT_TRUE(QFile::remove(copy));
        } else {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Writes an unterminated JSON object.
            f.write("{\"instid\": \"10132\", ");
        }
        try {
            p.dlg->buttonNextClicked();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const VtException& ex) {
            EXPECT_EQ(ex.type, c.type) << c.name;
            // The exception message must name the damaged file.
            EXPECT_NE(std::string(ex.what()).find(QFileInfo(copy).fileName().toStdString()), std::string::npos)
                << c.name << " " << ex.what();
        }
        // A failed read leaves the dialog on page two and not accepted.
        EXPECT_EQ(p.w<QStackedWidget>("stackedWidget")->currentIndex(), 1) << c.name;
        EXPECT_NE(p.dlg->result(), QDialog::Accepted) << c.name;
    }
}
