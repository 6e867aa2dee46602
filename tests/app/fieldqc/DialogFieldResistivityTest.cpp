// The quick field resistivity view: channel defaults, time frame, the processing record and a
// real processing run on a small raw recording.
#include "fieldqc/DialogFieldResistivity.h"

#include "FieldQcFixture.h"

#include "common/ProcParams.h"
#include "common/TimerSingleSlider.h"
#include "core/MessageBoxPresenter.h"
#include "core/ProcessTask.h"
#include "core/VtExceptionHandler.h"
#include "maps/GeonamesCity.h"
#include "plots/MTProcessOutput.h"
#include "plots/ResistivityPlotterWidget.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <cmath>

using namespace fieldqctest;

namespace {

// Records the boxes instead of showing them.
class BoxRecorder : public MessageBoxPresenter {
public:
    // Installs itself as the exception handler's presenter for its lifetime and restores the
    // previous one when destroyed. Tests declare it before the dialog, so the dialog is destroyed
    // first while boxes are still being recorded.
    BoxRecorder() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~BoxRecorder() override { VtExceptionHandler::setPresenter(m_previous); }
    // Errors are stored as "title|text", the form the tests compare against.
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        boxes << title + "|" + text;
    }
    // Modal boxes are recorded the same way and answered with Ok without being shown.
    int execBox(QMessageBox& box) override {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    }
    QStringList boxes;

private:
    MessageBoxPresenter* m_previous;
};

// Polls pred every 10 ms while letting Qt process events, for at most ms / 10 tries (3000 with the
// default). It then checks pred once more, so a condition met during the last wait still counts.
template <typename Pred> bool waitFor(Pred pred, int ms = 30000) {
    for (int i = 0; i < ms / 10 && !pred(); ++i)
        QTest::qWait(10);
    return pred();
}

// A channel tag and whether that channel is switched on.
struct ChanSpec {
    const char* tag;
    bool on;
};

class DialogFieldResistivityTest : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        // Clears the remembered comb-filter choice so each test starts from the dialog's default.
        // The real-run test writes this group, and a later dialog reads it back.
        QSettings().remove("combFilter");
    }

    // A recording of the receiver model code with the given channels (sines; magnetic sensors known).
    orvtest::SyntheticRecording& make(const std::string& station, const std::string& rxModel,
                                      std::initializer_list<ChanSpec> chans) {
        orvtest::SyntheticRecording& r = recording(station, MT);
        r.channels.clear();
        r.receiverModel = rxModel;
        int index = 0;
        for (const ChanSpec& c : chans) {
            // Unlike the CSAMT fixture, index grows at the end of the loop, so the first channel
            // is position 0 and a magnetic serial is 2000 plus its position.
            auto& ch = r.addChannel(index, c.tag);
            ch.on = c.on;
            ch.chansExtra["lp"] = 10000; // a filter the receiver calibration knows
            // Each channel gets its own frequency, 3 Hz plus its position, and a phase equal to
            // its position, so no two channels carry the same sine.
            const double f = 3.0 + index;
            const bool electric = c.tag[0] == 'E';
            ch.signal = [f, electric, index](double t) {
                return (electric ? 1e-3 : 0.1) * std::sin(2 * M_PI * f * t + index);
            };
            if (!electric) {
                ch.sensorType = 1;
                // The type name is the text the magnetic type labels are expected to show.
                ch.sensorTypeName = "ZKCR-20";
                ch.sensorSerial = 2000 + index;
            }
            ++index;
        }
        return r;
    }

    // Loads the recording, finds its row and builds the dialog with the fixture's sensor proxy.
    // White noise is the default processing type.
    std::unique_ptr<DialogFieldResistivity> open(orvtest::SyntheticRecording& r,
                                                 ProcessType type = PROCESS_WHITE_NOISE) {
        load(r);
        const QModelIndex row = proxyRow(qs(r.stationName));
        EXPECT_TRUE(row.isValid());
        return std::make_unique<DialogFieldResistivity>(&proxy, QPersistentModelIndex(row), &sensorProxy, nullptr,
                                                        type, false);
    }
};

} // namespace

TEST_F(DialogFieldResistivityTest, ElectricDefaultsFollowTheReceiverType) {
    struct Case {
        const char* name;
        const char* model;
        bool e1, e2, e3, e4;
        const char* ex;
        const char* ey;
        bool e1e2Shown, e1e2Checked, e3e4Shown, e3e4Checked, valid;
    };
    // Each row gives the four E flags, the expected Ex and Ey tags, whether the E1-E2 and E3-E4
    // radios are shown and checked, and whether Process is enabled. A row without a usable enabled
    // pair expects empty tags and the warning.
    const Case cases[] = {
        {"type1_E1E2", "ZMK03", true, true, false, false, "E1", "E2", true, true, false, false, true},
        {"type1_E1off", "ZMK03", false, true, false, false, "", "", true, false, true, false, false},
        {"type5_E3E4", "ZSW02", false, false, true, true, "E3", "E4", false, false, true, true, true},
        {"type5_all", "ZSW02", true, true, true, true, "E1", "E2", true, true, true, false, true},
        {"type5_none", "ZSW02", true, false, false, true, "", "", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = make(c.name, c.model,
                       {{"E1", c.e1}, {"E2", c.e2}, {"E3", c.e3}, {"E4", c.e4}, {"H1", true}, {"H2", true}, {"H3", true}});
        auto dialog = open(r);
        EXPECT_EQ(dialog->ex(), c.ex);
        EXPECT_EQ(dialog->ey(), c.ey);
        EXPECT_EQ(!W<QRadioButton>(*dialog, "e1e2RadioBtn")->isHidden(), c.e1e2Shown);
        EXPECT_EQ(W<QRadioButton>(*dialog, "e1e2RadioBtn")->isChecked(), c.e1e2Checked);
        EXPECT_EQ(!W<QRadioButton>(*dialog, "e3e4RadioBtn")->isHidden(), c.e3e4Shown);
        EXPECT_EQ(W<QRadioButton>(*dialog, "e3e4RadioBtn")->isChecked(), c.e3e4Checked);
        EXPECT_EQ(W<QPushButton>(*dialog, "buttonProcess")->isEnabled(), c.valid);
        EXPECT_EQ(!W<QLabel>(*dialog, "eSelectionWarningLbl")->isHidden(), !c.valid);
        if (!c.valid) {
            EXPECT_TRUE(W<QLabel>(*dialog, "eSelectionWarningLbl")->text().startsWith("Could not determine the defult electric"));
        }
        // With no manual choice made, the manual radio stays hidden in every case.
        EXPECT_TRUE(W<QRadioButton>(*dialog, "manualSelectRadioBtn")->isHidden());
    }
}

TEST_F(DialogFieldResistivityTest, MagneticBanksAndLabels) {
    // A KVR-6 with both banks, H3 off.
    auto& six = make("six", "ZMK01",
                     {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", false}, {"H4", true}, {"H5", true},
                      {"H6", true}});
    auto dialog = open(six);
    EXPECT_FALSE(W<QFrame>(*dialog, "magBand2Frame")->isHidden());
    EXPECT_TRUE(W<QRadioButton>(*dialog, "useMagBand1Radio")->isChecked());
    // Bank one is H1 to H3 and is the default here even though H3 is off.
    EXPECT_EQ(dialog->hx() + dialog->hy() + dialog->hz(), "H1H2H3");
    EXPECT_EQ(W<QLabel>(*dialog, "h1MagTypeLabel")->text(), "ZKCR-20");
    // H1 sits at position 2 in this list, giving serial 2000 + 2.
    EXPECT_EQ(W<QLabel>(*dialog, "h1MagSerialLabel")->text(), "2002");
    // H3 is off, so its type reads N/A and its serial label is disabled.
    EXPECT_EQ(W<QLabel>(*dialog, "h3MagTypeLabel")->text(), "N/A");
    EXPECT_FALSE(W<QLabel>(*dialog, "h3MagSerialLabel")->isEnabled());
    EXPECT_TRUE(W<QLabel>(*dialog, "magChanSelectionWarning")->isHidden());
    W<QRadioButton>(*dialog, "useMagBand2Radio")->click();
    EXPECT_EQ(dialog->hx() + dialog->hy() + dialog->hz(), "H4H5H6");
    // Hz off: no tipper component in the record.
    W<QRadioButton>(*dialog, "useMagBand1Radio")->click();
    EXPECT_FALSE(dialog->buildProcParams().channels.contains(Hz));

    // Only the second bank present: it is the default.
    auto& second = make("second", "ZMK05",
                        {{"E1", true}, {"E2", true}, {"H4", true}, {"H5", true}, {"H6", true}});
    // A list with only H4 to H6 defaults to bank two, and because H6 is on the record includes Hz.
    auto d2 = open(second);
    EXPECT_TRUE(W<QRadioButton>(*d2, "useMagBand2Radio")->isChecked());
    EXPECT_EQ(d2->hx() + d2->hy() + d2->hz(), "H4H5H6");
    EXPECT_TRUE(W<QPushButton>(*d2, "buttonProcess")->isEnabled());
    EXPECT_TRUE(d2->buildProcParams().channels.contains(Hz));

    // A four-channel receiver hides the second bank; no bank at all warns and disables Process.
    auto& none = make("nobank", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", false}, {"H3", true}});
    auto d3 = open(none);
    EXPECT_TRUE(W<QFrame>(*d3, "magBand2Frame")->isHidden());
    // A missing bank shows the magnetic warning and disables Process.
    EXPECT_FALSE(W<QLabel>(*d3, "magChanSelectionWarning")->isHidden());
    EXPECT_FALSE(W<QPushButton>(*d3, "buttonProcess")->isEnabled());
}

TEST_F(DialogFieldResistivityTest, ManualChoicesReplaceMissingDefaults) {
    // E1 and H1 are off, which leaves neither a default electric pair nor a complete first bank,
    // so Process starts disabled.
    auto& r = make("manual", "ZMK03",
                   {{"E1", false}, {"E2", true}, {"E3", true}, {"E4", true}, {"H1", false}, {"H2", true}, {"H3", true}});
    auto dialog = open(r);
    EXPECT_FALSE(W<QPushButton>(*dialog, "buttonProcess")->isEnabled());

    // The driver answers a modal dialog of the named class opened by the next click; done() is
    // checked after that click.
    ModalDriver driver;
    driver.then([](QWidget* w) { return w->inherits("DialogExEyChannelSelection"); },
                [](QWidget* w) {
                    // E3 is picked on the left and E4 on the right, which become Ex and Ey.
                    w->findChild<QAbstractButton*>("e3LRadioBtn")->click();
                    w->findChild<QAbstractButton*>("e4R_RadioButton")->click();
                    static_cast<QDialog*>(w)->accept();
                });
    W<QPushButton>(*dialog, "manualSelectBtn")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(dialog->ex() + dialog->ey(), "E3E4");
    auto* manual = W<QRadioButton>(*dialog, "manualSelectRadioBtn");
    EXPECT_FALSE(manual->isHidden());
    EXPECT_TRUE(manual->isChecked());
    EXPECT_EQ(manual->text(), "Manually selected\nEx = E3\nEy = E4");
    EXPECT_TRUE(W<QLabel>(*dialog, "eSelectionWarningLbl")->isHidden());
    EXPECT_FALSE(W<QPushButton>(*dialog, "buttonProcess")->isEnabled()) << "the magnetic choice is still missing";
    // Switching to E1-E2 and back to the manual radio restores E3 and E4, so the manual pair is
    // kept while another radio is chosen.
    W<QRadioButton>(*dialog, "e1e2RadioBtn")->click();
    EXPECT_EQ(dialog->ex() + dialog->ey(), "E1E2");
    manual->click();
    EXPECT_EQ(dialog->ex() + dialog->ey(), "E3E4");

    QString hx, hy;
    driver.then([](QWidget* w) { return w->inherits("DialogMagSelection"); },
                [&](QWidget* w) {
                    auto* x = w->findChild<QComboBox*>("hxComboBox");
                    auto* y = w->findChild<QComboBox*>("hyComboBox");
                    // A failed ASSERT returns only from this lambda, which leaves the selection
                    // dialog unaccepted.
                    ASSERT_GE(x->count(), 1);
                    ASSERT_GE(y->count(), 2);
                    x->setCurrentIndex(0);
                    // Hx takes the first item and Hy the last. The last two characters of each
                    // item are taken as the tag the dialog should report.
                    y->setCurrentIndex(y->count() - 1);
                    hx = x->currentText().right(2);
                    hy = y->currentText().right(2);
                    static_cast<QDialog*>(w)->accept();
                });
    W<QPushButton>(*dialog, "hManualSelctBtn")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(dialog->hx(), hx);
    EXPECT_EQ(dialog->hy(), hy);
    EXPECT_TRUE(W<QRadioButton>(*dialog, "useManualRadioBtn")->isChecked());
    EXPECT_EQ(W<QLabel>(*dialog, "manualHxLbl")->text(), "Hx = " + hx);
    EXPECT_TRUE(W<QLabel>(*dialog, "magChanSelectionWarning")->isHidden());
    // With both the electric and magnetic choices made by hand, Process becomes enabled.
    EXPECT_TRUE(W<QPushButton>(*dialog, "buttonProcess")->isEnabled());
}

TEST_F(DialogFieldResistivityTest, SlidersAndEditsStayCoupled) {
    auto& r = make("frame", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", true}});
    r.durationSeconds = 605; // not whole minutes
    auto dialog = open(r);
    TimerSingleSlider* start = dialog->startSlider();
    TimerSingleSlider* stop = dialog->stopSlider();
    // A 605 s recording gives 10 minute steps. The start slider counts minutes from the recording
    // start, and the stop slider counts back from the recording end. Stop 7 is therefore 605 − 3 ×
    // 60 = 425 s in, and stop 10 is 605 s in.
    ASSERT_EQ(dialog->sliderMaximum(), 10);
    EXPECT_EQ(stop->value(), 10);
    EXPECT_EQ(dialog->getDuration(), 605);
    EXPECT_EQ(W<QLabel>(*dialog, "lblDuration")->text().left(10), "Duration: ");

    stop->setValue(7);
    EXPECT_EQ(dialog->getStopTime(), r.start + 605 - 180);
    stop->setValue(10);
    EXPECT_EQ(dialog->getStopTime(), r.start + 605) << "the maximum is the recording stop exactly";
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStop")->dateTime().toSecsSinceEpoch(), r.start + 605);

    start->setValue(3);
    EXPECT_EQ(dialog->getStartTime(), r.start + 180);
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStart")->dateTime().toSecsSinceEpoch(), r.start + 180);
    stop->setValue(3);
    EXPECT_EQ(stop->value(), 4) << "the stop slider cannot meet the start";
    // The stop now sits at 4, so start 4 is put back to 3, keeping at least one step between the
    // two sliders.
    start->setValue(4);
    EXPECT_EQ(start->value(), 3) << "the start slider goes back below the stop";

    // An edit within a minute of the stop is put exactly one minute before it.
    stop->setValue(10);
    // A start 20 s before the stop at 605 s becomes 60 s before it: 605 − 60 = 545 s, which is
    // slider step 9 (545 / 60 rounded down) and a 60 s duration.
    W<QDateTimeEdit>(*dialog, "timeStart")->setDateTime(W<QDateTimeEdit>(*dialog, "timeStop")->dateTime().addSecs(-20));
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStart")->dateTime(), W<QDateTimeEdit>(*dialog, "timeStop")->dateTime().addSecs(-60));
    EXPECT_EQ(dialog->getStartTime(), r.start + 545);
    EXPECT_EQ(start->value(), 9);
    EXPECT_EQ(dialog->getDuration(), 60);
}

TEST_F(DialogFieldResistivityTest, ProcessingRecordFromTheChoices) {
    auto& r = make("rec", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", true}});
    auto dialog = open(r, PROCESS_ORTHOGONAL);
    // With the remembered settings cleared in SetUp, the filter reads 50.
    EXPECT_EQ(dialog->getFilter(), 50);
    EXPECT_EQ(dialog->buildProcParams().referenceType, 1) << "magnetic reference by default";
    W<QRadioButton>(*dialog, "rdoNone")->setChecked(true);
    W<QComboBox>(*dialog, "refTypeCombo")->setCurrentText("Electric");
    const ProcParams p = dialog->buildProcParams();
    EXPECT_EQ(dialog->getFilter(), -1);
    // With no filter chosen, getFilter gives -1, and the record holds it as the byte 255.
    EXPECT_EQ(quint8(p.combFilter), 255);
    EXPECT_EQ(p.referenceType, 0);
    EXPECT_EQ(p.siteName, "rec Serial 10128");
    EXPECT_EQ(dialog->windowTitle(), "rec Serial 10128");
    EXPECT_FALSE(p.hasRemote);
    EXPECT_EQ(p.processType, PROCESS_ORTHOGONAL);
    EXPECT_EQ(p.hzType, 0);
    EXPECT_EQ(p.startTime, r.start);
    EXPECT_EQ(p.stopTime, r.start + r.durationSeconds);
    EXPECT_EQ(p.localTime, 1);
    EXPECT_EQ(p.utcOffset, 0);
    // The uuid must equal the UniqueID column of the same recording row.
    EXPECT_EQ(p.uuid, proxyRow("rec").sibling(proxyRow("rec").row(), RecordingDataCol::UniqueID).data().toString());
    EXPECT_EQ(p.timeElapsed, 0u);
    EXPECT_TRUE(p.calibrationUsed);
    EXPECT_EQ(p.exScalSerial, 0);
    EXPECT_TRUE(p.recordings.isEmpty());
    // Because H3 is on, Hz joins the record after Ex, Ey, Hx and Hy.
    ASSERT_EQ(p.channels.keys(), (QList<ProcessingComponents>{Ex, Ey, Hx, Hy, Hz}));
    EXPECT_EQ(p.channels[Ex].tag, "E1");
    EXPECT_EQ(p.channels[Hy].tag, "H2");
    EXPECT_EQ(p.channels[Hz].tag, "H3");
    W<QComboBox>(*dialog, "refTypeCombo")->setCurrentText("Magnetic");
    W<QRadioButton>(*dialog, "rdo60")->setChecked(true);
    const ProcParams q = dialog->buildProcParams();
    EXPECT_EQ(q.referenceType, 1);
    EXPECT_EQ(q.combFilter, 60);

    // The same channels under the default white-noise type leave calibrationUsed false, unlike the
    // orthogonal run above.
    auto white = open(make("wn", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", true}}));
    EXPECT_FALSE(white->buildProcParams().calibrationUsed);
}

TEST_F(DialogFieldResistivityTest, MissingChannelsRefuseToProcess) {
    BoxRecorder boxes;
    // Only one magnetic channel: process() must refuse with exactly one box, before any task or
    // plotter exists.
    auto dialog = open(make("few", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}}));
    dialog->process();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0],
              "Missing Channels|A minimum of two electric and two magnetic channels are required to process");
    EXPECT_EQ(dialog->task(), nullptr);
    EXPECT_EQ(dialog->plotter(), nullptr);
}

// The sun line in a half-hour zone: the offset must reach the calculator in seconds.
TEST_F(DialogFieldResistivityTest, SunTimesInAHalfHourZone) {
    auto& r = make("delhi", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", true}});
    r.start = 1616212800; // 2021-03-20 04:00 UTC
    r.latitude = 28.6139;
    r.longitude = 77.2090;
    // The zone name goes into the recording metadata, and the half-hour offset checked below comes
    // from it.
    r.editRecmeta = [](nlohmann::json& j) { j["layout"]["timezone"] = "Asia/Kolkata"; };
    auto dialog = open(r);
    // Within a minute of the NOAA times 06:24:56 and 18:32:17 local (whole hours would give 05:54, 18:02).
    const QRegularExpression form("^Sunrise: (\\d\\d):(\\d\\d)\tSunset: (\\d\\d):(\\d\\d)$");
    const QRegularExpressionMatch m = form.match(dialog->sunLine());
    ASSERT_TRUE(m.hasMatch()) << dialog->sunLine().toStdString();
    // Times are compared as minutes since midnight, within one minute; sunrise is 6 × 60 + 25 =
    // 385.
    EXPECT_NEAR(m.captured(1).toInt() * 60 + m.captured(2).toInt(), 6 * 60 + 25, 1);
    EXPECT_NEAR(m.captured(3).toInt() * 60 + m.captured(4).toInt(), 18 * 60 + 32, 1);
    shoot(*dialog, "field_resistivity");
    EXPECT_EQ(W<QLabel>(*dialog, "lblSun")->text(), dialog->sunLine());
    // Local display: the edits read the zone's wall clock (+05:30); the city list is not loaded.
    EXPECT_FALSE(W<QRadioButton>(*dialog, "radioLocal")->isEnabled());
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStart")->dateTime().toString("yyyy-MM-dd hh:mm"), "2021-03-20 09:30");
    EXPECT_EQ(dialog->getStartTime(), r.start);
    dialog->utcRadioClicked();
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStart")->dateTime().toString("yyyy-MM-dd hh:mm"), "2021-03-20 04:00");
    // Switching to UTC display empties the sun line.
    EXPECT_TRUE(W<QLabel>(*dialog, "lblSun")->text().isEmpty());
    EXPECT_TRUE(W<QRadioButton>(*dialog, "radioUTC")->isChecked());
    dialog->localRadioClicked();
    EXPECT_EQ(W<QDateTimeEdit>(*dialog, "timeStart")->dateTime().toString("yyyy-MM-dd hh:mm"), "2021-03-20 09:30");
    // A typed local start goes back to UTC with the zone's offset.
    W<QDateTimeEdit>(*dialog, "timeStart")->setDateTime(QDateTime(QDate(2021, 3, 20), QTime(9, 31), Qt::UTC));
    EXPECT_EQ(dialog->getStartTime(), r.start + 60);
}

TEST_F(DialogFieldResistivityTest, LocalRadioNamesTheNearestCitysZone) {
    QFile list(tmp.path().c_str() + QString("/cities.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A one-line city list in the tab-separated form loadGeonamesCityFile reads, with a city close
    // to the recording's coordinates and a zone column.
    list.write("1261481\tNew Delhi\tNew Delhi\t\t28.63576\t77.22445\tP\tPPLC\tIN\t\t07\t\t\t\t317797\t\t215\t"
               "Asia/Kolkata\t2019-09-05\n");
    list.close();
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    GeonamesCity* cities = GeonamesCity::instance();
    ASSERT_TRUE(cities->loadGeonamesCityFile(list));
    auto& r = make("city", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", true}});
    r.start = 1616212800;
    r.latitude = 28.6139;
    r.longitude = 77.2090;
    r.editRecmeta = [](nlohmann::json& j) { j["layout"]["timezone"] = "Asia/Kolkata"; };
    auto dialog = open(r);
    // With a city list loaded, the local radio is enabled, is the default, and names the zone with
    // its +05:30 offset.
    EXPECT_TRUE(W<QRadioButton>(*dialog, "radioLocal")->isEnabled());
    EXPECT_TRUE(W<QRadioButton>(*dialog, "radioLocal")->isChecked());
    EXPECT_EQ(W<QRadioButton>(*dialog, "radioLocal")->text(), "Site time zone: Asia/Kolkata (GPS+05:30)");
    cities->clear(); // later tests see an unloaded list again
}

// A real task on a small raw recording: live results reach the plotter, the run ends without an
// error, and the filter choice is remembered.
TEST_F(DialogFieldResistivityTest, RealRunFeedsThePlotter) {
    BoxRecorder boxes;
    // The live plot is application-modal while the run lasts, which on a busy machine is longer
    // than the unanswered-modal watch allows.
    ModalDriver plotIsExpected(120000);
    auto& r = make("run", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}, {"H3", false}});
    // Twenty seconds in two raw files of 10 s each. H3 is off, which the plotter's disabled tipper
    // reflects.
    r.durationSeconds = 20;
    r.rawSecondsPerFile = 10;
    r.writeRaw = true;
    auto dialog = open(r);
    // No comb filter; this choice is found remembered at the end of the test.
    W<QRadioButton>(*dialog, "rdoNone")->setChecked(true);
    dialog->process();
    ASSERT_NE(dialog->task(), nullptr);
    // The QPointer becomes null once the plotter is deleted, which is how its closing is observed
    // below.
    QPointer<ResistivityPlotterWidget> plotter = dialog->plotter();
    ASSERT_TRUE(plotter);
    EXPECT_FALSE(plotter->tipperEnabled);
    // Waits up to 30 s, processing events, for the task to stop running.
    EXPECT_TRUE(waitFor([&] { return !dialog->task()->isRunning(); }));
    EXPECT_EQ(dialog->task()->status(), PROCESS_DONE);
    ASSERT_TRUE(plotter);
    EXPECT_GT(plotter->upperFrequency, 0.0) << "live output reached the plotter";
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join(";").toStdString();
    EXPECT_TRUE(QSettings().value("combFilter/rdoNone").toBool());
    EXPECT_FALSE(QSettings().value("combFilter/rdo50").toBool());
    plotter->close();
    // A short event wait lets the closed plotter be deleted before the QPointer is checked.
    QTest::qWait(20);
    EXPECT_FALSE(plotter);
    // After the plot has closed, the dialog's result is Accepted.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The next dialog starts with the remembered filter.
    auto next = open(make("next", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}}));
    EXPECT_TRUE(W<QRadioButton>(*next, "rdoNone")->isChecked());
    EXPECT_EQ(next->getFilter(), -1);
}

TEST_F(DialogFieldResistivityTest, RunWithoutCrossPowersReportsAndClosesThePlot) {
    BoxRecorder boxes;
    auto& r = make("empty", "ZMK03", {{"E1", true}, {"E2", true}, {"H1", true}, {"H2", true}});
    // One second of raw data in a single file, run with the default white-noise type.
    r.durationSeconds = 1;
    r.rawSecondsPerFile = 1;
    r.writeRaw = true;
    auto dialog = open(r);
    dialog->process();
    QPointer<ResistivityPlotterWidget> plotter = dialog->plotter();
    EXPECT_TRUE(waitFor([&] { return !dialog->task()->isRunning(); }));
    QTest::qWait(20);
    // The task may end fully or partly done; either way exactly one box must report that no cross
    // powers were made, and the plot must close.
    ASSERT_TRUE(dialog->task()->status() == PROCESS_DONE || dialog->task()->status() == PROCESS_DONE_PARTIALLY)
        << dialog->task()->status();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].endsWith("|Processing failed. No cross powers generated")) << boxes.boxes[0].toStdString();
    EXPECT_FALSE(plotter) << "the plot is closed";
}
