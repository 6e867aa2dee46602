// The layout dialog's Process button: the process type and button text per recording, the
// checks before processing, and which set-up or field view each case opens.
#include "fieldqc/DialogLayout.h"

#include "FieldQcFixture.h"

#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "fieldqc/DialogFieldResistivity.h"
#include "fieldqc/FieldQcProjectWindow.h"
#include "fieldqc/ZKJ31APNTSetup.h"
#include "pnt/DialogPNTPlot.h"
#include "pnt/DialogPNTSetup.h"
#include "setup/DialogProcessSetupWizard.h"
#include "tdem/DialogFieldTDEM.h"

#include "vtlib/base/VtException.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace fieldqctest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Project window that only records what it is asked: each start call appends a tag to started and
// returns hasQueue, and each tab switch is appended to tabs. Tests can then check what was queued
// and can act out a project with no queue.
class ProjectStub : public FieldQcProjectWindow {
public:
    QString projectPath() const override { return QString(); }
    int numSelectedRecordings() const override { return selected; }
    // MT starts are logged as "MT:<processType>", so tests can tell them from PNT starts.
    bool startProcess(const ProcParams& p) override {
        started << "MT:" + QString::number(p.processType);
        return hasQueue;
    }
    // PNT starts also log the channel count. For example, process type 3 with two channels gives
    // "PNT:3:2".
    bool startProcessing(const ProcParams& p) override {
        started << "PNT:" + QString::number(p.processType) + ":" + QString::number(p.channels.size());
        return hasQueue;
    }
    void setCurrentTab(int tab) override { tabs << tab; }
    // One selected recording lets the set-up go ahead; the tests set 2 to get the refusal.
    int selected = 1;
    bool hasQueue = true;
    QStringList started;
    QList<int> tabs;
};

// Matches a modal widget by its dynamic type through qobject_cast, so subclasses of T match as
// well.
template <typename T> ModalDriver::Match isA() {
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

// Presses the set-up's Process button when the defaults allow it, else accepts as it stands.
ModalDriver::Action acceptPnt() {
    // Depending on whether its Process button can be pressed, the set-up is completed through that
    // button or simply accepted.
    return [](QWidget* w) {
        auto* process = w->findChild<QPushButton*>("buttonProcess");
        if (process && process->isEnabled())
            process->click();
        else
            static_cast<QDialog*>(w)->accept();
    };
}

// Closes a view or dialog without accepting it. The cast assumes the widget is a QDialog.
ModalDriver::Action rejectIt() {
    return [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
}

class DialogLayoutProcessTest : public RecordingFixture {
protected:
    // The project window is attached only in library mode, so field-mode dialogs have no queue to
    // send work to.
    std::unique_ptr<DialogLayout> open(const QString& station, LayoutMode mode = LayoutFieldQC) {
        auto d = std::make_unique<DialogLayout>(&proxy, mode, &sensorProxy, nullptr, nullptr);
        if (mode == LayoutProjectLibrary)
            d->setProjectWindow(&project);
        // Selects the recording by its row in the proxy, found by station name.
        d->setRecording(proxyRow(station).row());
        return d;
    }
    static QPushButton* button(DialogLayout& d) { return d.findChild<QPushButton*>("buttonProcess"); }
    // Writes one channel column of a recording through the proxy with EditRole, as an editor
    // would.
    void setChannel(const QString& station, const QString& tag, int column, const QVariant& value) {
        proxy.setData(proxy.chanIndex(proxyRow(station), tag, static_cast<CC::Column>(column)), value, Qt::EditRole);
    }
    // Runs the click; the type of the VtException it throws, 0 for none.
    static int click(DialogLayout& d, QString* message = nullptr) {
        try {
            // processClicked reports refused checks by throwing, so the type and message are
            // caught here and not left to end the test.
            d.processClicked();
        } catch (const VtException& e) {
            // The message is copied only when the caller asks for it.
            if (message)
                *message = QString::fromStdString(e.message);
            return e.type;
        }
        return 0;
    }
    ProjectStub project;
};

} // namespace

// Layout types 0, 1 and 2 of MT recordings give process types 0 to 2 and their button labels.
// CSAMT and TDEM get results views in field mode and no button in the library. A CSAMT recording
// with no magnetic channel, and JEX in field mode, also get no button.
TEST_F(DialogLayoutProcessTest, ProcessTypeAndButtonFollowTheRecording) {
    for (int g = 0; g < 3; ++g) {
        auto& r = recording("MT" + std::to_string(g));
        r.layoutType = g;
        load(r);
    }
    load(recording("CS", CSAMT));
    auto& noMag = recording("CSN", CSAMT);
    // Turning off all three magnetic channels leaves a CSAMT recording with nothing to process.
    for (const char* t : {"H1", "H2", "H3"})
        noMag.channel(t).on = false;
    load(noMag);
    load(recording("TD", TDEM));
    load(recording("JX", JEX));
    const struct {
        const char* station;
        LayoutMode mode;
        int type;
        const char* text;
    } rows[] = {
        {"MT0", LayoutFieldQC, 0, "&Process (Orthogonal)"},
        {"MT1", LayoutProjectLibrary, 1, "&Process (Parallel)"},
        {"MT2", LayoutFieldQC, 2, "&Process (White Noise)"},
        {"CS", LayoutFieldQC, 4, "View CSAMT &Results"},
        {"CSN", LayoutFieldQC, -1, nullptr},
        {"CS", LayoutProjectLibrary, -1, nullptr},
        {"TD", LayoutFieldQC, 5, "View TDEM &Results"},
        {"TD", LayoutProjectLibrary, -1, nullptr},
        {"JX", LayoutFieldQC, -1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.station) + (row.mode == LayoutFieldQC ? " field" : " project"));
        auto d = open(row.station, row.mode);
        EXPECT_EQ(d->getProcessType(), row.type);
        // The button is hidden exactly in the rows with no text, which are the rows whose type is
        // -1.
        EXPECT_EQ(button(*d)->isHidden(), row.text == nullptr);
        if (row.text) {
            EXPECT_EQ(button(*d)->text(), row.text);
        }
    }
}

TEST_F(DialogLayoutProcessTest, UnsavedChangesAreSavedDiscardedOrKept) {
    auto& r = recording("U");
    r.layoutType = 2;
    load(r);
    // Each answer gets a fresh dialog on the same white-noise recording, with the station renamed
    // to U2 so that there are unsaved edits.
    for (const char* answer : {"&Continue Editing", "&Discard changes and Process", "&Save changes and Process"}) {
        SCOPED_TRACE(answer);
        auto d = open("U");
        d->show();
        auto* station = d->findChild<QLineEdit*>("edtSiteName");
        station->selectAll();
        QTest::keyClicks(station, "U2");
        ASSERT_EQ(d->getEditState(), DialogLayout::Editing);
        bool viewOpened = false;
        ModalDriver driver;
        driver.then(boxTitled("Unsaved Changes"), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->text(), "There are unsaved changes made to the current layout.");
            EXPECT_EQ(box->buttons().size(), 3);
            // Saving is the default, so pressing Return in the box saves and then processes.
            EXPECT_EQ(box->defaultButton()->text(), "&Save changes and Process");
            pressButton(answer)(w);
        });
        // Only the two answers that go on to process open the field resistivity view, which
        // white-noise layouts (type 2) open in field mode.
        if (QString(answer) != "&Continue Editing")
            driver.then(isA<DialogFieldResistivity>(), [&](QWidget* w) {
                viewOpened = true;
                rejectIt()(w);
            });
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
        if (QString(answer) == "&Continue Editing") {
            EXPECT_EQ(d->getEditState(), DialogLayout::Editing);
            EXPECT_FALSE(viewOpened);
            // Drops the typed name before the dialog goes, so the proxy row keeps the name U.
            d->revertChanges();
        } else {
            EXPECT_TRUE(viewOpened);
            EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
        }
        // A row named U2 exists only when the edits were saved; discarding or continuing leaves
        // the station named U.
        EXPECT_EQ(namedRow("U2").isValid(), QString(answer) == "&Save changes and Process");
    }
}

// Each check throws before any modal widget opens: sensor types raise type 29, and zero dipoles or
// repeated serials raise type 30.
TEST_F(DialogLayoutProcessTest, ChecksRefuseBeforeAnythingOpens) {
    load(recording("S"));
    // Sensor type index 0 marks H1 as undetected.
    setChannel("S", "H1", CC::ChanSensorTypeIdx, 0);
    auto d = open("S");
    QString message;
    EXPECT_EQ(click(*d, &message), 29);
    EXPECT_EQ(message, "Sensor type for H1 was not detected\nAt least two sensors must have a sensor type assigned "
                       "before processing.");
    setChannel("S", "H2", CC::ChanSensorTypeIdx, 0);
    d = open("S");
    EXPECT_EQ(click(*d, &message), 29);
    // With two channels missing, the names are joined by a comma and the verb changes to "were".
    EXPECT_TRUE(message.startsWith("Sensor type for H1,H2 were not detected\n"));

    auto& dip = recording("D");
    // Both halves of the E1 dipole are zero, so its length is not greater than 0.
    dip.channel("E1").length1 = dip.channel("E1").length2 = 0.0;
    load(dip);
    d = open("D");
    EXPECT_EQ(click(*d, &message), 30);
    EXPECT_EQ(message, "Dipole lengths must be greater than 0.");

    auto& ser = recording("N");
    // H2 takes H1's serial while both are non-triaxial sensors, which the check refuses.
    ser.channel("H2").sensorSerial = ser.channel("H1").sensorSerial;
    load(ser);
    d = open("N");
    EXPECT_EQ(click(*d, &message), 30);
    EXPECT_EQ(message, "Serial numbers between non-triaxial sensors must be unique.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// In the library the Process button opens the set-up that fits the layout and receiver, then hands
// the result to the project's queue and switches to tab 4. Starts and tabs add up across the
// blocks, as project is shared.
TEST_F(DialogLayoutProcessTest, ProjectOpensTheSetUpAndQueuesItsResult) {
    auto& wn = recording("W");
    wn.layoutType = 2;
    load(wn);
    auto& par = recording("P");
    par.layoutType = 1;
    load(par);
    auto& jig = recording("J");
    jig.layoutType = 1;
    jig.receiverModel = "ZKJ31";
    load(jig);

    // Two recordings selected: refused.
    project.selected = 2;
    {
        auto d = open("P", LayoutProjectLibrary);
        ModalDriver driver;
        driver.answerBox();
        EXPECT_EQ(click(*d), 0);
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Error");
        EXPECT_EQ(driver.boxes()[0].text, "Cannot set up more than one process at the same time.");
    }
    // Back to one selection, so the later blocks can reach their set-ups.
    project.selected = 1;

    // Parallel: the PNT set-up, then the queue and the PNT tab.
    {
        auto d = open("P", LayoutProjectLibrary);
        ModalDriver driver;
        driver.then(isA<DialogPNTSetup>(), acceptPnt());
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(project.started.size(), 1);
        EXPECT_TRUE(project.started[0].startsWith("PNT:"));
        // A queued PNT run switches the project to tab 4.
        EXPECT_EQ(project.tabs, QList<int>{4});
    }
    // The test jig's own set-up for receiver type 11.
    {
        // Receiver model ZKJ31 gets its own set-up in place of DialogPNTSetup.
        auto d = open("J", LayoutProjectLibrary);
        ModalDriver driver;
        driver.then(isA<ZKJ31APNTSetup>(), [](QWidget* w) {
            // Checking E1 and E2 gives the two channels that show up in "PNT:3:2".
            for (const char* name : {"e1Checkbox", "e2Checkbox"})
                w->findChild<QAbstractButton*>(name)->setChecked(true);
            w->findChild<QPushButton*>("processBtn")->click();
        });
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(project.started.size(), 2);
        EXPECT_EQ(project.started[1], "PNT:3:2");
        EXPECT_EQ(project.tabs, (QList<int>{4, 4}));
    }
    // White noise: the MT set-up wizard.
    {
        auto d = open("W", LayoutProjectLibrary);
        ModalDriver driver;
        // Accepting the wizard is enough to queue an MT run.
        driver.then(isA<DialogProcessSetupWizard>(), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(project.started.size(), 3);
        EXPECT_TRUE(project.started[2].startsWith("MT:"));
    }
    // No queue: the accepted set-up is not dropped silently, and the tab stays.
    project.hasQueue = false;
    {
        auto d = open("P", LayoutProjectLibrary);
        ModalDriver driver;
        driver.then(isA<DialogPNTSetup>(), acceptPnt());
        driver.answerBox();
        EXPECT_EQ(click(*d), 0);
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Processing Not Started");
        EXPECT_EQ(driver.boxes()[0].text, "The project has no processing queue; the processing was not started.");
        // setCurrentTab is not called again, so the tab list keeps the two entries from the
        // earlier runs.
        EXPECT_EQ(project.tabs.size(), 2);
    }
}

// In field mode the Process button opens quick views instead of queueing. White noise opens the
// resistivity view and CSAMT its results. TDEM opens one view per magnetic channel. Parallel opens
// the PNT set-up and then a plot.
TEST_F(DialogLayoutProcessTest, FieldOpensTheQuickViews) {
    auto& wn = recording("W");
    wn.layoutType = 2;
    load(wn);
    auto& par = recording("P");
    par.layoutType = 1;
    // Raw data of 20 seconds in 10-second files gives the parallel recording samples for the plot.
    par.writeRaw = true;
    par.durationSeconds = 20;
    par.rawSecondsPerFile = 10;
    for (auto& ch : par.channels)
        ch.chansExtra["lp"] = 10000;
    load(par);
    auto& cs = recording("C", CSAMT);
    for (auto& ch : cs.channels) {
        ch.chansExtra["lp"] = 10000;
        // Each channel gets stacks of a sine signal; the CSAMT view below is expected to hold two
        // results.
        ch.stacks = orvtest::makeStacks(2, 240, 2400.0f, 8.0f, cs.start, 1, [](double t) { return 1e-3 * std::sin(50.3 * t); });
    }
    load(cs);
    auto& td = recording("T", TDEM);
    // Only the magnetic channels stay on, and one view each is expected for those three.
    td.channel("E1").on = false;
    td.channel("E2").on = false;
    load(td);
    for (const char* tag : {"H1", "H2", "H3"})
        td.writeStackedFile(td.channel(tag)); // header only: an empty view each

    {
        auto d = open("W");
        ModalDriver driver;
        driver.then(isA<DialogFieldResistivity>(), rejectIt());
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
    }
    {
        auto d = open("C");
        ModalDriver driver;
        driver.then(isA<DialogFieldCSAMT>(), [](QWidget* w) {
            EXPECT_EQ(static_cast<DialogFieldCSAMT*>(w)->results().size(), 2);
            rejectIt()(w);
        });
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
    }
    {
        auto d = open("T");
        EXPECT_EQ(click(*d), 0);
        // The TDEM views are non-modal children of the dialog, so they are found with findChildren
        // and not through ModalDriver.
        const auto views = d->findChildren<DialogFieldTDEM*>();
        EXPECT_EQ(views.size(), 3);
        for (DialogFieldTDEM* v : views) {
            EXPECT_TRUE(v->isVisible());
            // Delete-on-close means closing a view deletes it once deferred deletes run.
            EXPECT_TRUE(v->testAttribute(Qt::WA_DeleteOnClose));
            v->close();
        }
        // Deferred deletes are run by hand, as there is no event loop, so the closed views are
        // gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d->findChildren<DialogFieldTDEM*>().isEmpty());
    }
    {
        auto d = open("P");
        ModalDriver driver;
        driver.then(isA<DialogPNTSetup>(), acceptPnt());
        EXPECT_EQ(click(*d), 0);
        EXPECT_TRUE(driver.done());
        // After the set-up is accepted, one plot opens as a non-modal child that deletes itself on
        // close.
        const auto plots = d->findChildren<DialogPNTPlot*>();
        ASSERT_EQ(plots.size(), 1);
        EXPECT_TRUE(plots[0]->isVisible());
        EXPECT_TRUE(plots[0]->testAttribute(Qt::WA_DeleteOnClose));
        plots[0]->close();
        // Deletes the closed plot here, before the dialog itself is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
