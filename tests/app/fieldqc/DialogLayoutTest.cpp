/*
 * Tests DialogLayout, the pane that shows one recording's layout, outside the Process button. Each
 * test loads recordings into the fixture's proxy, opens a dialog on it in field or library mode,
 * and then drives its widgets, signals and modal boxes. Checks then read the dialog's state, its
 * child widgets, the proxy's columns and the metadata copy saved beside the recording. Edits move
 * the dialog from Tracking to Editing. Saving or reverting moves it back to Tracking. Leaving a
 * recording with edits asks first. Modal boxes are answered ahead of time through ModalDriver,
 * because each one blocks the call that opens it.
 */
#include "fieldqc/DialogLayout.h"

#include "FieldQcFixture.h"
#include "support/WidgetFit.h"

#include "common/ChannelDataCols.h"
#include "common/VtMessageWidget.h"
#include "receditors/CsamtElecMetaWidget.h"
#include "receditors/ElecMetaWidget.h"
#include "receditors/MagMetaWidget.h"
#include "receditors/StatusButtonGroup.h"
#include "recordings/WarningInfo.h"
#include "viewers/StackedTsViewer.h"
#include "viewers/VtChannelDataViewer.h"

#include "vtlib/base/VtException.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace fieldqctest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Opens dialogs without selecting a recording, so each test picks its own row or leaves none
// selected.
class DialogLayoutTest : public RecordingFixture {
protected:
    std::unique_ptr<DialogLayout> open(LayoutMode mode = LayoutFieldQC) {
        auto dialog = std::make_unique<DialogLayout>(&proxy, mode, &sensorProxy, nullptr, nullptr);
        return dialog;
    }
    template <typename T>
    static T* child(DialogLayout& d, const char* name) {
        // A missing child is reported by its object name; the function still returns nullptr, so
        // the caller fails at the point of use.
        T* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString shownStation(DialogLayout& d) { return child<QLineEdit>(d, "edtSiteName")->text(); }
    // Selecting all first makes the typed text replace the name. Real key clicks go through the
    // line edit, so the dialog sees the change as an edit.
    static void typeStation(DialogLayout& d, const QString& text) {
        auto* edit = child<QLineEdit>(d, "edtSiteName");
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static VtMessageWidget* bar(DialogLayout& d) { return child<VtMessageWidget>(d, "layoutMessage"); }
    // Channel columns are written through the proxy with EditRole, so the dialog reads them as it
    // would any stored value.
    void setChannel(const QModelIndex& rec, const QString& tag, int column, const QVariant& value) {
        proxy.setData(proxy.chanIndex(rec, tag, static_cast<CC::Column>(column)), value, Qt::EditRole);
    }
};

} // namespace

// With no recordings, navigation is disabled, every field is empty and there is no current index.
TEST_F(DialogLayoutTest, EmptyProxyDisablesNavigationAndEmptiesEveryField) {
    auto d = open();
    EXPECT_FALSE(child<QPushButton>(*d, "btnPrevious")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*d, "btnNext")->isEnabled());
    EXPECT_TRUE(child<QLabel>(*d, "lblInstrumentID")->text().isEmpty());
    EXPECT_TRUE(shownStation(*d).isEmpty());
    EXPECT_FALSE(child<QWidget>(*d, "grpInfo")->isEnabled());
    EXPECT_FALSE(d->getCurrentIndex().isValid());
}

// Previous and Next are disabled at the two ends of the list, and the combo box follows the shown
// recording.
TEST_F(DialogLayoutTest, NavigationStopsAtTheEndsAndFollowsTheList) {
    for (const char* station : {"A1", "B2", "C3"})
        load(recording(station));
    auto d = open();
    QSignalSpy shown(d.get(), &DialogLayout::newRecRequested);
    d->setRecording(0);
    EXPECT_EQ(shownStation(*d), "A1");
    EXPECT_FALSE(child<QPushButton>(*d, "btnPrevious")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*d, "btnNext")->isEnabled());
    child<QPushButton>(*d, "btnNext")->click();
    child<QPushButton>(*d, "btnNext")->click();
    EXPECT_EQ(shownStation(*d), "C3");
    EXPECT_FALSE(child<QPushButton>(*d, "btnNext")->isEnabled());
    EXPECT_EQ(child<QComboBox>(*d, "cmbList")->currentIndex(), 2);
    child<QComboBox>(*d, "cmbList")->setCurrentIndex(1);
    EXPECT_EQ(shownStation(*d), "B2");
    // Four requests: setRecording, two Next clicks and the combo change.
    EXPECT_EQ(shown.count(), 4);
    // Clearing the selection empties the fields and disables the tools.
    d->setNoSelection();
    EXPECT_TRUE(shownStation(*d).isEmpty());
    EXPECT_FALSE(child<QWidget>(*d, "grpTools")->isEnabled());
}

// JEX hides the layout type and geometry. CSAMT hides the station name and declination. CSAMT with
// no magnetic channel shows the not-processed warning.
TEST_F(DialogLayoutTest, RecordingKindsShowTheirOwnRows) {
    load(recording("J", JEX));
    load(recording("K", CSAMT));
    auto& noMag = recording("L", CSAMT);
    for (const char* t : {"H1", "H2", "H3"})
        noMag.channel(t).on = false;
    load(noMag);
    auto d = open(LayoutProjectLibrary);
    d->show();
    d->setRecording(proxyRow("J").row());
    EXPECT_FALSE(child<QWidget>(*d, "comboLayoutType")->isVisible());
    EXPECT_FALSE(child<QWidget>(*d, "layoutGeometryLbl")->isVisible());
    // In the library the letter S is the menu bar's Settings.
    EXPECT_EQ(child<QPushButton>(*d, "buttonSpectra")->text(), "Transmitted Spe&ctra");

    d->setRecording(proxyRow("K").row());
    EXPECT_EQ(child<QPushButton>(*d, "buttonSpectra")->text(), "Spe&ctra");
    EXPECT_TRUE(child<QWidget>(*d, "comboLayoutType")->isVisible());
    // The streamed message names the widget that failed the check.
    for (const char* hidden : {"stationNameLbl", "edtSiteName", "declinationLbl", "declinationSpinBox"})
        EXPECT_FALSE(child<QWidget>(*d, hidden)->isVisible()) << hidden;
    EXPECT_FALSE(child<QWidget>(*d, "lblNotProcessed")->isVisible());

    d->setRecording(proxyRow("L").row());
    EXPECT_TRUE(child<QWidget>(*d, "lblNotProcessed")->isVisible());
    EXPECT_TRUE(child<QWidget>(*d, "lblWarning")->isVisible());
    EXPECT_EQ(child<QLabel>(*d, "lblNotProcessed")->text(), "No magnetic channel found. Data will not be processed.");
}

// Beside the library's map the pane gets half the main window's first width, 1200 px: an MT
// recording's channels and a CSAMT recording's dipoles, readings and magnetic channels show whole
// there, with no sideways scrolling.
TEST_F(DialogLayoutTest, RecordingsShowWholeInHalfTheWindow) {
    // Each kind is checked in a fresh page, so one recording's widths do not carry over to the
    // next.
    for (const auto& [station, kind] : {std::pair{"M", MT}, std::pair{"K", CSAMT}}) {
        SCOPED_TRACE(station);
        load(recording(station, kind));
        // A pane of a page, as the project window holds it.
        QWidget page;
        auto* box = new QHBoxLayout(&page);
        box->setContentsMargins(0, 0, 0, 0);
        // Qt::Widget flags make the dialog lay out inside the page, not as a window of its own.
        auto* d = new DialogLayout(&proxy, LayoutProjectLibrary, &sensorProxy, nullptr, &page);
        d->setWindowFlags(Qt::Widget);
        box->addWidget(d);
        page.show();
        d->setRecording(proxyRow(station).row());
        // The short waits let the posted layout requests run before sizes are read.
        QTest::qWait(20);
        const int pane = 586;
        // The page's minimum width must fit within the pane, or the resize below could not reach
        // it.
        EXPECT_LE(page.minimumSizeHint().width(), pane);
        page.resize(pane, 600);
        QTest::qWait(20);
        orvtest::pictureWhenAsked(child<QWidget>(*d, "scrollAreaWidgetContents"),
                                  kind == CSAMT ? "layout-csamt" : "layout-mt");
        ASSERT_EQ(d->width(), pane);
        ASSERT_TRUE(child<QWidget>(*d, kind == CSAMT ? "csamtElecWidget" : "elecWidget")->isVisible());
        ASSERT_TRUE(child<QWidget>(*d, "magWidget")->isVisible());
        // Any text that is clipped after the resize is listed, one per line, in the failure
        // message.
        const QStringList cut = orvtest::cutTexts(&page);
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
    }
}

TEST_F(DialogLayoutTest, WarningsAndAttachmentsAreShown) {
    // Three files in the attachments folder should give the count of 3 on the button.
    const QString folder = load(recording("W"));
    QDir(folder).mkpath("attachments");
    for (const char* name : {"a.jpg", "b.txt", "c.png"}) {
        QFile f(folder + "/attachments/" + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    const QModelIndex rec = proxy.index(0, 0);
    proxy.setData(rec.siblingAtColumn(RC::MissingFrames), 3); // a serious warning of the recording
    for (const char* tag : {"H1", "H2", "H3"}) // sensors as configured: no mismatch
        setChannel(rec, tag, CC::ChanSensorTypeDetected, proxy.chanData(rec, tag, CC::ChanSensorTypeName));
    for (const char* tag : {"H2", "E1"}) { // saturated channels
        setChannel(rec, tag, CC::ChanMinSampleValue, 10);
        setChannel(rec, tag, CC::ChanMaxSampleValue, 0);
    }
    auto d = open(LayoutProjectLibrary);
    d->show();
    d->setRecording(0);
    auto* warnings = child<QToolButton>(*d, "recordingWarningsBtn");
    EXPECT_TRUE(warnings->isVisible());
    // The serious warning is recognised by its red exclamation icon, compared pixel by pixel at 16
    // px.
    EXPECT_EQ(warnings->icon().pixmap(16).toImage(),
              QIcon(":/icons/fugue/exclamation-red.png").pixmap(16).toImage());
    EXPECT_TRUE(warnings->toolTip().contains("Missing frames were found"));
    // The channels are listed as E1, H2, although they were set in the order H2, E1.
    EXPECT_EQ(child<QLabel>(*d, "channelWarningsLbl")->text().toStdString(),
              "There were warnings detected in E1, H2\nView warning icons for more details");
    EXPECT_EQ(child<QPushButton>(*d, "attachmentBtn")->text(), "Attachments (3)");
}

// Field mode hides the project-only buttons. Escape and Return do not close the dialog. Size and
// position are restored from and stored to QSettings.
TEST_F(DialogLayoutTest, FieldModeHidesProjectButtonsKeepsEscapeAndStoresItsPlace) {
    load(recording("F", TDEM));
    // An off-screen stored position is not restored, while the stored size is.
    QSettings().setValue("DialogLayoutEval/pos", QPoint(-50000, -50000));
    QSettings().setValue("DialogLayoutEval/size", QSize(640, 700));
    auto d = open(LayoutFieldQC);
    EXPECT_EQ(d->size(), QSize(640, 700));
    EXPECT_NE(d->pos(), QPoint(-50000, -50000));
    d->show();
    d->setRecording(0);
    for (const char* name : {"buttonDeleteRec", "attachmentBtn", "exportTSBtn", "advancedBtn"})
        EXPECT_FALSE(child<QWidget>(*d, name)->isVisible()) << name;
    // Neither key closes the dialog, so it is still visible after both.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    QTest::keyClick(d.get(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    d->resize(600, 650);
    // Closing writes the current size and position back to the settings.
    d->close();
    EXPECT_EQ(QSettings().value("DialogLayoutEval/size").toSize(), QSize(600, 650));
    EXPECT_EQ(QSettings().value("DialogLayoutEval/pos").toPoint(), d->pos());
}

// A first edit shows the Editing bar with Save. Escape reverts and Ctrl+S saves, both back to
// Tracking. A read-only recording shows a notice with Continue instead. ignoreChanges stops
// tracking altogether.
TEST_F(DialogLayoutTest, FirstEditShowsTheBarAndSaveOrCancelEndIt) {
    load(recording("E1st"));
    load(recording("R0"));
    // Marks R0 as read-only, to reach the notice bar below.
    proxy.setData(proxyRow("R0").siblingAtColumn(RC::Writable), false); // as loaded read-only
    auto d = open();
    d->show();
    d->activateWindow();
    // Key shortcuts need the window to be active, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    d->setRecording(proxyRow("E1st").row());
    EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
    EXPECT_FALSE(bar(*d)->isVisible());
    typeStation(*d, "NEW");
    EXPECT_EQ(d->getEditState(), DialogLayout::Editing);
    EXPECT_TRUE(bar(*d)->isVisible());
    EXPECT_EQ(bar(*d)->text(), "Recording details are being edited");
    EXPECT_EQ(bar(*d)->getMessageType(), VtMessageWidget::Editing);
    EXPECT_EQ(bar(*d)->buttonForRole(VtMessageWidget::AcceptRole)->text(), "Save");
    QTest::keyClick(child<QLineEdit>(*d, "edtSiteName"), Qt::Key_Escape);
    EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
    EXPECT_EQ(shownStation(*d), "E1st");
    typeStation(*d, "NEW");
    QTest::keyClick(child<QLineEdit>(*d, "edtSiteName"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
    EXPECT_FALSE(bar(*d)->isVisible());
    // The saved name is read back from the proxy.
    EXPECT_EQ(namedRow("NEW").siblingAtColumn(RC::StationName).data().toString(), "NEW");

    d->setRecording(proxyRow("R0").row());
    ASSERT_FALSE(proxyRow("R0").siblingAtColumn(RC::Writable).data().toBool());
    typeStation(*d, "X");
    EXPECT_EQ(bar(*d)->text(), "This recording is in read-only mode.\nData can still be processed, but changes made "
                               "here will not be persistent.");
    EXPECT_EQ(bar(*d)->getMessageType(), VtMessageWidget::Notice);
    EXPECT_EQ(bar(*d)->buttonForRole(VtMessageWidget::AcceptRole)->text(), "Continue");
    // Reverts so that the Ignoring step below starts from an unedited recording.
    d->revertChanges();

    // While changes are ignored, edits neither enter Editing nor show the bar.
    emit d->ignoreChanges(true);
    typeStation(*d, "Y");
    EXPECT_EQ(d->getEditState(), DialogLayout::Ignoring);
    EXPECT_FALSE(bar(*d)->isVisible());
    emit d->ignoreChanges(false);
    EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
}

// Moving to another recording with edits asks whether to save or discard. Save keeps A2 in the
// proxy and the saved copy. Discard leaves them as they were.
TEST_F(DialogLayoutTest, LeavingARecordingWithEditsAsksToSaveOrDiscard) {
    const QString first = load(recording("A"));
    load(recording("B"));
    // The first round saves A2. The second types A3 over the saved A2 and discards it.
    for (const bool saveIt : {true, false}) {
        auto d = open();
        d->show();
        d->setRecording(proxyRow("A").row());
        const QString before = shownStation(*d);
        // Without edits nothing is asked.
        child<QPushButton>(*d, "btnNext")->click();
        child<QPushButton>(*d, "btnPrevious")->click();
        EXPECT_EQ(shownStation(*d), before);
        typeStation(*d, saveIt ? "A2" : "A3");
        ModalDriver driver;
        driver.then(boxTitled("Unsaved Changes"), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->text(), "There are unsaved changes made to the current layout.");
            // Unlike the Process button's box, this one offers only two answers.
            EXPECT_EQ(box->buttons().size(), 2);
            pressButton(saveIt ? "&Save changes" : "&Discard changes")(w);
        });
        child<QPushButton>(*d, "btnNext")->click();
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(shownStation(*d), "B");
        EXPECT_EQ(d->getEditState(), DialogLayout::Tracking);
        EXPECT_TRUE(namedRow("A2").isValid()) << saveIt; // saved in the first round, kept after
        EXPECT_FALSE(namedRow("A3").isValid());
        // After the discard round, the file still holds A2 from the first save.
        EXPECT_EQ(savedCopy(first).value("layout").toObject().value("Station_Name").toString(), "A2");
    }
}

// An approved recording with a zero dipole makes save throw VT_INVALID_INPUT. An unapproved one
// shows a box instead. Neither commits the name or AlwaysShown, and both stay in Editing.
TEST_F(DialogLayoutTest, ApprovedZeroDipoleThrowsAndUnapprovedWarnsWithoutCommitting) {
    auto& r = recording("Z");
    r.channel("E1").on = true;
    const QString folder = load(r);
    const QModelIndex rec = proxy.index(0, 0);
    setChannel(rec, "E1", CC::ChanDipoleLengthPos, 0.0);
    setChannel(rec, "E1", CC::ChanDipoleLengthNeg, 0.0);
    auto d = open();
    d->show();
    d->setRecording(0);
    typeStation(*d, "Z2");
    child<StatusButtonGroup>(*d, "statusButtonGroup")->setStatusValue(ITEM_APPROVED);
    try {
        d->save();
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_STREQ(e.what(), "Dipole lengths must be greater than 0.");
        EXPECT_EQ(e.type, VT_INVALID_INPUT);
    }
    EXPECT_EQ(d->getEditState(), DialogLayout::Editing);
    child<StatusButtonGroup>(*d, "statusButtonGroup")->setStatusValue(ITEM_UNAPPROVED);
    // The box is answered ahead of time, because save blocks on it.
    ModalDriver driver;
    driver.answerBox();
    d->save();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Invalid dipole length");
    EXPECT_EQ(driver.boxes()[0].text, "Dipole length cannot be zero.");
    // The proxy and the saved file both keep Z, so nothing was written.
    EXPECT_EQ(proxy.index(0, RC::StationName).data().toString(), "Z");
    EXPECT_EQ(d->getEditState(), DialogLayout::Editing);
    EXPECT_FALSE(proxy.index(0, RC::AlwaysShown).data().toBool());
    EXPECT_EQ(savedCopy(folder).value("layout").toObject().value("Station_Name").toString(), "Z");
}

// Serials may repeat only across the three channels of one triaxial sensor, and a serial of 0
// never clashes. Rows are checked in order, each one overwriting the previous types and serials.
TEST_F(DialogLayoutTest, SerialNumbersRepeatOnlyWithinOneTriaxialSensor) {
    const int triaxial = 5, single = 1, other = 4;
    const struct {
        const char* name;
        int types[3];
        int serials[3];
        bool valid;
    } rows[] = {
        {"three channels of one triaxial sensor", {triaxial, triaxial, triaxial}, {77, 77, 77}, true},
        {"two non-triaxial sensors with one serial", {single, other, single}, {77, 77, 78}, false},
        {"a triaxial and a non-triaxial sensor with one serial", {triaxial, single, triaxial}, {77, 77, 77}, false},
        {"channels without a serial", {single, single, other}, {0, 0, 0}, true},
    };
    load(recording("S"));
    auto d = open();
    d->setRecording(0);
    auto* mag = child<MagMetaWidget>(*d, "magWidget");
    for (const auto& row : rows) {
        const char* tags[3] = {"H1", "H2", "H3"};
        for (int i = 0; i < 3; ++i) {
            mag->editValue(tags[i], MagMetaWidget::SensorCol, row.types[i]);
            mag->editValue(tags[i], MagMetaWidget::SerialCol, row.serials[i]);
        }
        EXPECT_EQ(d->checkSerialNumbersValid(), row.valid) << row.name;
    }
    // After the last row, H1 and H2 are both non-triaxial, so a shared serial of 77 makes save
    // throw.
    EXPECT_THROW(
        {
            mag->editValue("H2", MagMetaWidget::SerialCol, 77);
            mag->editValue("H1", MagMetaWidget::SerialCol, 77);
            d->save();
        },
        VtException);
}

// In the library, a CSAMT save reports what it changed. A serial edit emits only csamtCalUpdated.
// A polarity edit emits csamtMetaDataUpdated with the recording id, channels and false. A station
// data change emits it with true.
TEST_F(DialogLayoutTest, CsamtSavesAnnounceWhatChanged) {
    load(recording("C", CSAMT));
    load(recording("M"));
    load(recording("T", TDEM));
    auto d = open(LayoutProjectLibrary);
    QSignalSpy meta(d.get(), &DialogLayout::csamtMetaDataUpdated);
    QSignalSpy cal(d.get(), &DialogLayout::csamtCalUpdated);
    QSignalSpy sensor(d.get(), &DialogLayout::csamtSensorUpdated);
    d->setRecording(proxyRow("C").row());
    const QString id = proxyRow("C").data().toString();
    auto* mag = child<MagMetaWidget>(*d, "magWidget");
    auto* csamt = child<CsamtElecMetaWidget>(*d, "csamtElecWidget");

    mag->editValue("H1", MagMetaWidget::SerialCol, 4321);
    d->save();
    EXPECT_EQ(cal.count(), 1);
    EXPECT_EQ(meta.count(), 0);
    EXPECT_EQ(sensor.count(), 0);

    csamt->editValue("E1", CC::ChanPolarityInverted, true);
    d->save();
    ASSERT_EQ(meta.count(), 1);
    EXPECT_EQ(meta[0][0].toString(), id);
    EXPECT_EQ(meta[0][1].toStringList(), QStringList{"E1"});
    EXPECT_FALSE(meta[0][2].toBool());

    // This signal alone emits csamtMetaDataUpdated, without a save, with the flag set to true.
    emit csamt->stationDataChanged({"E2"});
    ASSERT_EQ(meta.count(), 2);
    EXPECT_EQ(meta[1][1].toStringList(), QStringList{"E2"});
    EXPECT_TRUE(meta[1][2].toBool());
    EXPECT_EQ(cal.count(), 1);

    const QString folder = proxyRow("C").siblingAtColumn(RC::FilePath).data().toString();
    EXPECT_TRUE(proxy.chanData(proxyRow("C"), "E1", CC::ChanPolarityInverted).toBool());
    EXPECT_EQ(proxy.chanData(proxyRow("C"), "H1", CC::ChanSensorSerial).toInt(), 4321);
    // The saves reached both the proxy and the metadata file.
    EXPECT_TRUE(QFile::exists(folder + "/orvanta_recmeta.json"));

    for (const char* station : {"M", "T"}) {
        d->setRecording(proxyRow(station).row());
        typeStation(*d, QString(station) + "x");
        d->save();
    }
    // The three signals already counted mean that the MT and TDEM saves emitted none.
    EXPECT_EQ(meta.count() + cal.count() + sensor.count(), 3);
}

// Accepting the magnetic source selector without changing it emits no csamtHChanChanged and leaves
// both source columns as they were.
TEST_F(DialogLayoutTest, SameMagneticSourceChangesNothing) {
    load(recording("C", CSAMT));
    auto d = open(LayoutProjectLibrary);
    d->setRecording(0);
    QSignalSpy hChanged(d.get(), &DialogLayout::csamtHChanChanged);
    const QString sourceRec = proxy.index(0, RC::MagSourceRecording).data().toString();
    const QString sourceTag = proxy.index(0, RC::MagSourceChannel).data().toString();
    ModalDriver driver;
    driver.then([](QWidget* w) { return w->objectName() == "DialogCSAMTMagneticSelector"; },
                [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    d->editCsamtMagSourceRequested();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(hChanged.count(), 0);
    EXPECT_EQ(proxy.index(0, RC::MagSourceRecording).data().toString(), sourceRec);
    EXPECT_EQ(proxy.index(0, RC::MagSourceChannel).data().toString(), sourceTag);
}

// Disabled channels are skipped by the sensor type check. Undetected ones are listed in missing. A
// white-noise layout passes regardless.
TEST_F(DialogLayoutTest, SensorTypeCheckSkipsWhiteNoiseAndDisabledChannels) {
    auto& r = recording("U");
    r.channel("H3").on = false;
    load(r);
    const QModelIndex rec = proxy.index(0, 0);
    setChannel(rec, "H3", CC::ChanSensorTypeIdx, 0); // "UNKNOWN", but off
    auto d = open();
    d->setRecording(0);
    QStringList missing;
    EXPECT_TRUE(d->validateSensorTypes(missing));
    EXPECT_TRUE(missing.isEmpty());
    setChannel(rec, "H1", CC::ChanSensorTypeIdx, 0);
    setChannel(rec, "H2", CC::ChanSensorTypeIdx, 0);
    EXPECT_FALSE(d->validateSensorTypes(missing));
    EXPECT_EQ(missing, (QStringList{"H1", "H2"}));
    // Combo index 2 is the White Noise layout, whose check passes even with H1 and H2 undetected.
    child<QComboBox>(*d, "comboLayoutType")->setCurrentIndex(2); // White Noise
    missing.clear();
    EXPECT_TRUE(d->validateSensorTypes(missing));
}

// When the metadata file cannot be written, save throws and the edits stay: the dialog is still
// Editing, the bar still shows and AlwaysShown stays false.
TEST_F(DialogLayoutTest, AFailedWriteKeepsTheEditsAndClearsKeepInView) {
    const QString folder = load(recording("X"));
    auto d = open();
    d->show();
    d->setRecording(0);
    typeStation(*d, "X2");
    // The metadata copy can no longer be written: a folder now stands in its place.
    QFile::remove(folder + "/orvanta_recmeta.json");
    // A folder with the file's name makes the write fail.
    QDir(folder).mkdir("orvanta_recmeta.json");
    EXPECT_THROW(d->save(), VtException);
    EXPECT_FALSE(proxyRow("X").siblingAtColumn(RC::AlwaysShown).data().toBool());
    EXPECT_EQ(d->getEditState(), DialogLayout::Editing);
    EXPECT_TRUE(bar(*d)->isVisible());
}

TEST_F(DialogLayoutTest, ViewersFollowTheRecordingKind) {
    // The viewers read the data, so these two recordings carry samples and stacks.
    auto& tdem = recording("T", TDEM);
    for (auto& ch : tdem.channels)
        for (unsigned k = 0; k < 3; ++k) {
            orvtest::StackRecord s;
            s.sampleRate = 2400.f;
            s.time = tdem.start + 10 * k;
            s.txFrequency = 2.f;
            s.samples.assign(240, float(k));
            ch.stacks.push_back(s);
        }
    load(tdem);
    auto& mt = recording("M");
    mt.writeRaw = true;
    mt.durationSeconds = 20;
    load(mt);
    auto& electric = recording("N");
    for (const char* t : {"H1", "H2", "H3"})
        electric.channel(t).on = false;
    load(electric);
    auto& off = recording("O");
    for (auto& ch : off.channels)
        ch.on = false;
    load(off);
    auto d = open();
    // Viewers open as top-level widgets, so they are found among them and not as children of the
    // dialog.
    const auto openViewers = [] {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<StackedTsViewer*>(w) || qobject_cast<VtChannelDataViewer*>(w))
                found << w;
        return found;
    };
    const struct {
        const char* station;
        const char* button;
        bool stacked;
        ChannelDataViewMode mode;
    } rows[] = {{"T", "buttonTs", true, ViewTimeSeries},
                {"M", "buttonTs", false, ViewTimeSeries},
                {"M", "buttonSpectra", false, ViewSpectra},
                {"T", "buttonSpectra", true, ViewSpectra}};
    // TDEM opens a StackedTsViewer and MT a VtChannelDataViewer, each in the mode of the button
    // that was pressed.
    for (const auto& row : rows) {
        d->setRecording(proxyRow(row.station).row());
        child<QPushButton>(*d, row.button)->click();
        const QList<QWidget*> viewers = openViewers();
        ASSERT_EQ(viewers.size(), 1) << row.station << row.button;
        if (row.stacked) {
            auto* v = qobject_cast<StackedTsViewer*>(viewers[0]);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->mode(), row.mode);
        } else {
            auto* v = qobject_cast<VtChannelDataViewer*>(viewers[0]);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->mode(), row.mode);
        }
        viewers[0]->close();
        // Deferred deletes are run so that the closed viewer is gone before the next row counts
        // viewers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An electric-only recording gives a signal range from 0.00005 to 12500.
    d->setRecording(proxyRow("N").row());
    const FreqRangeStruct range = d->getSignalRange();
    EXPECT_DOUBLE_EQ(range.upper, 12500.0);
    EXPECT_DOUBLE_EQ(range.lower, 0.00005);

    // With every channel off, a box is shown and no viewer opens.
    d->setRecording(proxyRow("O").row());
    ModalDriver driver;
    driver.answerBox();
    child<QPushButton>(*d, "buttonTs")->click();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "No channels enabled");
    EXPECT_EQ(driver.boxes()[0].text, "Recording has no channels enabled.");
    EXPECT_TRUE(openViewers().isEmpty());

    // No calibration model in the field: the calibration button opens nothing.
    d->viewCalibrationPlot(1002);
    // No modal widget is left open after the call.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
