// The MT processing set-up wizard driven offscreen over recordings loaded through the library.
#include "WizardSetup.h"

#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "filters/RecordingFilterLayer.h"
#include "maps/VtProcSetupMapItem.h"
#include "recordings/TdemRxRecordingDataItem.h"
#include "recordings/MapTimelineController.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/WizardMoreDialog.h"
#include "support/MapLabelChecks.h"
#include "support/ModalDriver.h"

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using setuptest::utc;
using wizardtest::Boxes;
using wizardtest::Project;
namespace RC = RecordingDataCol;

namespace {

// A shared start time for most recordings here. Recordings added at it for 12 hours overlap fully,
// so each can be picked as magnetic source or remote reference for the others.
const uint32_t T8 = utc(2021, 3, 4, 8, 0);

// Electric channels E3 and E4 only, with the magnetic channels given.
void electricE3E4Only(orvtest::SyntheticRecording& r, std::initializer_list<const char*> magnetics = {"H1", "H2", "H3"}) {
    // Clearing first drops the default channels, so the recording has no E1/E2 at all. The
    // electric pair then sits at indices 0 and 1, and the magnetics follow from index 2.
    r.channels.clear();
    // Only E3 gets length1 set here; E4 keeps whatever addChannel gives it.
    r.addChannel(0, "E3").length1 = 20;
    r.addChannel(1, "E4");
    int i = 2;
    for (const char* tag : magnetics) {
        // i++ hands the current index to addChannel and then advances, so the serial uses the
        // advanced value. The first tag goes to channel 2 with serial 2003, the next to channel 3
        // with 2004, and a third to channel 4 with 2005.
        auto& h = r.addChannel(i++, tag);
        h.sensorType = 1;
        h.sensorTypeName = "ZKCR-20";
        h.sensorSerial = 2000 + i;
    }
}

// Collects the non-empty label texts of a warnings grid in layout order. Tests compare it with the
// wizard's own warning list to see what is actually on screen.
QStringList warningRows(QGridLayout* layout) {
    QStringList rows;
    // count() includes non-widget items such as spacers. For those widget() is null and
    // qobject_cast of null gives null, so they drop out along with empty labels.
    for (int i = 0; i < layout->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(layout->itemAt(i)->widget()); l && !l->text().isEmpty())
            rows << l->text();
    return rows;
}

// Shows the wizard at 1100 x 800 and waits for the map to get markers. It returns false if the
// window is never exposed or no marker appears.
bool showAndWaitForMap(Project& p) {
    p.wizard->resize(1100, 800);
    p.wizard->show();
    if (!QTest::qWaitForWindowExposed(p.wizard.get()))
        return false;
    // Polls at most 200 times, 10 ms apart, which is roughly two seconds before giving up.
    for (int i = 0; i < 200 && p.ui()->map->getMapItems().isEmpty(); ++i)
        QTest::qWait(10);
    // A short extra wait so events queued behind the first markers run before the caller inspects
    // the map.
    QTest::qWait(20);
    return !p.ui()->map->getMapItems().isEmpty();
}

// Reads the role text of a recording's first marker on the set-up map.
QString role(Project& p, const QString& id) {
    const auto items = p.ui()->map->getMapItems().value(id);
    auto* item = items.isEmpty() ? nullptr : qobject_cast<VtProcSetupMapItem*>(items.first());
    return item ? item->roleText() : QStringLiteral("<none>");
}

} // namespace

// Checks that every control the wizard's code looks up by object name exists, plus the form's
// size, ranges, button texts and radio groups.
TEST(DialogProcessSetupWizardTest, FormCarriesEveryNamedControl) {
    Project p;
    p.add("10131", T8, 3600, "Hilltop");
    p.load();
    DialogProcessSetupWizard& w = p.open(0);
    const char* names[] = {
        "splitter_2", "splitter", "timeline", "map", "scrollArea", "stackedWidget", "frame_4", "page_9", "page_10",
        "page_11", "page", "page_2", "label_5", "label_14", "label_28", "label_35", "label_36",
        "primaryStationElecRefCombo", "eChannelDetailGroupBox", "primaryPageWarningsLayout",
        "primaryStationStackedWidget", "page_21", "page_5", "primaryStationEditButton", "groupBox_11", "groupBox_13",
        "exLengthLabel", "potResExNorthLabel", "potResExSouthLabel", "exSerialLbl", "eyLengthLabel",
        "potResEyEastLabel", "potResEyWestLabel", "eySerialLbl", "eChannelSelectGroupBox",
        "e1e2PrimarySelectRadioBtn", "e3e4PrimarySelectRadioBtn", "manualPrimarySelectRadioBtn",
        "manualPrimarySelectBtn", "primaryStationCancelButton", "primaryStationSaveButton", "exCalSerialSpinBox",
        "eyCalSerialSpinBox", "exCalToolBtn", "eyCalToolBtn", "usePrimaryMagChannelsRadio",
        "useNearbyMagChannelsRadio", "magStationRefCombo", "magBandGroupBox", "magBand1Frame", "magBand2Frame",
        "manualMagSelectionFrame", "useMagBand1Radio", "useMagBand2Radio", "useManualMagBandRadio", "hzSourceLabel",
        "manulMagSelectBtn", "magPageWarningsLayout", "useSameRefChansRadio", "useNewRefChansRadio",
        "useSameMagneticRadio", "useSameElectricRadio", "channelSourceLbl", "remoteStationRefCombo",
        "useMagneticRefRadio", "useElectricRefRadio", "refbandStackedWidget", "magReferencePage", "eleReferencePage",
        "refBandGroupBox", "refBand1Frame", "refBand2Frame", "manualRefSelectionFrame", "useRefBand1Radio",
        "useRefBand2Radio", "useManualRefBandRadio", "eRefChannelSelectGroupBox", "frameRxRyE1E2", "frameRxRyE3E4",
        "frameRxRyManual", "e1e2RefSelectRadioBtn", "e3e4RefSelectRadioBtn", "manualRefSelectRadioBtn",
        "manualEleRefSelectBtn", "manualRefMagSelectBtn", "refPageWarningsLayout", "grpTime", "groupBox_2",
        "radioUTC", "radioLocal", "timeStart", "timeStop", "lblSun", "lblDuration", "sliderStart", "sliderStop",
        "electricPowerGrpBox", "rdo50", "rdo60", "rdoNone", "groupBox", "resultsNameEdit", "robustGrpBox",
        "enableRobustTemplatesChkBox", "robustTemplateMan", "primaryStationLabel", "magChannelsLabel",
        "refChannelsLabel", "timeframeLabel", "primaryStationElecMoreButton", "magChannelSelectedMoreButton",
        "referenceChannelsMoreButton", "processingTimeframeMoreButton", "buttonBack", "buttonNext",
        "referenceChannelLabel", "label_16", "label_17", "label_22"};
    // findChild searches the whole widget tree by objectName; the streamed name tells which
    // control is missing.
    for (const char* n : names)
        EXPECT_NE(w.findChild<QObject*>(n), nullptr) << n;
    // The magnetic page carries a label set for each of 1 to 6 and x, y, z. With four labels per
    // set that makes 36 lookups.
    for (const char* n : {"1", "2", "3", "4", "5", "6", "x", "y", "z"})
        for (const char* part : {"Label", "TypeLabel", "SerialLabel", "StatusIcon"})
            EXPECT_NE(w.findChild<QLabel*>(QString("h%1Mag%2").arg(n, part)), nullptr) << n << part;
    // The reference page carries only the sets 1, 2, 4, 5, x and y, matching the horizontal Rx/Ry
    // pair a reference channel choice fills.
    for (const char* n : {"1", "2", "4", "5", "x", "y"})
        for (const char* part : {"Label", "TypeLabel", "SerialLabel", "StatusIcon"})
            EXPECT_NE(w.findChild<QLabel*>(QString("h%1Ref%2").arg(n, part)), nullptr) << n << part;

    // The form's size, as far as the screen's free area less a window frame holds it.
    const QRect area = w.screen()->availableGeometry();
    // The expected size is 915 x 783 clipped to the free screen area less 16 by 48 for the frame.
    // On a free area 1366 x 728 the bound is 1350 x 680, so the form comes out 915 x 680.
    EXPECT_EQ(w.size(), QSize(915, 783).boundedTo(QSize(area.width() - 16, area.height() - 48)));
    // Zero is an allowed serial; the editor test below expects it to save as "N/A".
    EXPECT_EQ(p.ui()->exCalSerialSpinBox->minimum(), 0);
    EXPECT_EQ(p.ui()->exCalSerialSpinBox->maximum(), 99999);
    EXPECT_EQ(p.ui()->eyCalSerialSpinBox->maximum(), 99999);
    // The ampersand marks the mnemonic letter: R for Previous, N for Next.
    EXPECT_EQ(p.ui()->buttonBack->text(), "P&revious");
    EXPECT_EQ(p.ui()->buttonNext->text(), "&Next");
    // The radios must belong to these named groups, which is what makes the time reference and
    // power-line filter choices exclusive.
    EXPECT_EQ(p.ui()->radioUTC->group(), p.ui()->timeZoneButtonGroup);
    EXPECT_EQ(p.ui()->rdoNone->group(), p.ui()->powerLineFilterButtonGroup);
    // The template manager's enabled state follows the checkbox in both directions.
    p.ui()->enableRobustTemplatesChkBox->setChecked(true);
    EXPECT_TRUE(p.ui()->robustTemplateMan->isEnabled());
    p.ui()->enableRobustTemplatesChkBox->setChecked(false);
    EXPECT_FALSE(p.ui()->robustTemplateMan->isEnabled());
}

// The electric-reference combo offers only MT recordings, and only those the library view's filter
// lets through.
TEST(DialogProcessSetupWizardTest, OffersTheMtRecordingsTheLibraryViewShows) {
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop");
    p.add("10132", T8, 12 * 3600, "Ridge");
    p.add("10133", T8, 12 * 3600, "Creek");
    p.load();
    // A recording of another kind, inserted straight into the model. Its station name contains an
    // "i", so the view keeps it, yet the combo must not list it.
    auto* tdem = new TdemRxRecordingDataItem(); // another kind of recording, shown by the view
    tdem->setData(RC::UniqueID, "10135_2021-03-04-080000");
    tdem->setData(RC::StationName, "Tdem hill");
    tdem->setData(RC::StartDateTime, QDateTime::fromSecsSinceEpoch(T8, Qt::UTC));
    tdem->setData(RC::StopDateTime, QDateTime::fromSecsSinceEpoch(T8 + 3600, Qt::UTC));
    p.lib.model.insertRecs({tdem});
    // The library view hides stations without an "i".
    RecordingFilterLayer layer("view");
    layer.useType = UserFilter;
    layer.criteria.append(FilterCriterion(1, FilterDataType(0), RC::StationName, Contains, QString("i")));
    p.proxy.setFilter(&layer);
    ASSERT_EQ(p.proxy.rowCount(), 3);

    // Row 1 of the filtered proxy is Ridge, which becomes the primary and gives the window its
    // title.
    DialogProcessSetupWizard& w = p.open(1);
    EXPECT_EQ(w.windowTitle(), "Process Site Creation - Ridge");
    QComboBox* combo = p.ui()->primaryStationElecRefCombo;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_TRUE(combo->itemText(0).startsWith("Hilltop - 10131"));
    EXPECT_TRUE(combo->currentText().startsWith("Ridge - 10132"));
    // QAbstractItemModelTester checks the proxy's model invariants while it lives. In Warning mode
    // it logs problems rather than failing the test.
    QAbstractItemModelTester tester(w.primaryProxy(), QAbstractItemModelTester::FailureReportingMode::Warning);
}

// With a site zone the local-time radio names it with its offset from the GPS clock; without a
// zone only GPS time is offered. The sun times are then given on the site's clock.
TEST(DialogProcessSetupWizardTest, TimeZoneTextsAndSunTimes) {
    struct Case {
        const char* zone;
        uint32_t start;
        const char* offsetText; // nullptr: GPS only
    };
    // Each zone is paired with a start when its offset is as written. Caracas and Kolkata carry
    // half-hour parts, so an offset rounded to whole hours would fail the endsWith check.
    const Case cases[] = {
        {"America/Caracas", utc(2010, 1, 10, 12, 0), "(GPS-04:30)"},
        {"Asia/Kolkata", utc(2021, 6, 21, 12, 0), "(GPS+05:30)"},
        {"Europe/London", utc(2021, 1, 10, 12, 0), "(GPS+00:00)"},
        {"", utc(2021, 1, 10, 12, 0), nullptr},
    };
    for (const Case& c : cases) {
        Project p;
        auto& r = p.add("10131", c.start, 3600, "Hilltop");
        // Tests the first character: the empty zone skips setZone, leaving the recording without a
        // zone.
        if (*c.zone)
            setuptest::SetupLibrary::setZone(r, c.zone);
        // The same coordinates in every case, so only the zone changes between them.
        r.latitude = 28.6139; // New Delhi
        r.longitude = 77.2090;
        p.load();
        p.open(0);
        QRadioButton* local = p.ui()->radioLocal;
        // With a zone, local time is enabled and chosen by default, and the radio text ends in the
        // offset, e.g. " (GPS+05:30)".
        if (c.offsetText) {
            EXPECT_TRUE(local->isEnabled()) << c.zone;
            EXPECT_TRUE(local->isChecked()) << c.zone;
            EXPECT_TRUE(local->text().startsWith("Site time zone: ")) << local->text().toStdString();
            EXPECT_TRUE(local->text().endsWith(QString(" ") + c.offsetText)) << local->text().toStdString();
        } else {
            // Without a zone the local radio is disabled, GPS/UTC is checked, and the time editors
            // work in Qt::UTC.
            EXPECT_FALSE(local->isEnabled()) << c.zone;
            EXPECT_TRUE(p.ui()->radioUTC->isChecked()) << c.zone;
            EXPECT_EQ(local->text(), "Local timezone unavailable");
            EXPECT_EQ(p.ui()->timeStart->timeSpec(), Qt::UTC);
        }
    }
    // The sun at New Delhi on the longest day, on the site clock with its half-hour offset.
    Project p;
    auto& r = p.add("10131", utc(2021, 6, 21, 12, 0), 3600, "Hilltop");
    setuptest::SetupLibrary::setZone(r, "Asia/Kolkata");
    r.latitude = 28.6139;
    r.longitude = 77.2090;
    p.load();
    p.open(0);
    // The sun text holds "Sunrise: HH:mm" and "Sunset: HH:mm" separated by a tab; each prefix is
    // cut off by its own length before parsing.
    const QStringList parts = p.wizard->sunText().split('\t');
    ASSERT_EQ(parts.size(), 2) << p.wizard->sunText().toStdString();
    const QTime rise = QTime::fromString(parts[0].mid(QString("Sunrise: ").size()), "HH:mm");
    const QTime set = QTime::fromString(parts[1].mid(QString("Sunset: ").size()), "HH:mm");
    // The tolerance is 60 s around 05:23 and 19:22. Times given in UTC or with the half hour
    // dropped would miss by at least 1800 s.
    EXPECT_LE(std::abs(rise.secsTo(QTime(5, 23))), 60) << parts[0].toStdString();
    EXPECT_LE(std::abs(set.secsTo(QTime(19, 22))), 60) << parts[1].toStdString();
}

TEST(DialogProcessSetupWizardTest, WhiteNoiseTemplatesAndRememberedFilter) {
    Project p;
    p.add("10131", T8, 3600, "Hilltop");
    p.load();
    // White noise processing explains the fixed 100 m dipole in the electric group's tooltip.
    p.open(0, PROCESS_WHITE_NOISE);
    EXPECT_EQ(p.ui()->eChannelDetailGroupBox->toolTip(), "Dipole length is set to 100 m during White Noise processing.");
    // No template has been written into the project yet, so robust templates start unchecked.
    EXPECT_FALSE(p.ui()->enableRobustTemplatesChkBox->isChecked()); // no template in the project
    EXPECT_TRUE(p.ui()->rdoNone->isChecked());                       // no settings yet
    // The 60 Hz choice is made and the wizard destroyed without acceptance. The reopened wizard is
    // still expected to show 60 Hz.
    p.ui()->rdo60->setChecked(true);
    p.wizard.reset(); // closed without being accepted

    // With two templates present, the reopened wizard turns robust templates on. Opened without
    // the white noise type, it leaves the tooltip empty.
    p.writeTemplates(2);
    p.open(0);
    EXPECT_TRUE(p.ui()->eChannelDetailGroupBox->toolTip().isEmpty());
    EXPECT_TRUE(p.ui()->enableRobustTemplatesChkBox->isChecked());
    EXPECT_TRUE(p.ui()->rdo60->isChecked());
    EXPECT_FALSE(p.ui()->rdoNone->isChecked());
}

// An invalid persistent index stands for a recording that cannot be found; the constructor itself
// reports it.
TEST(DialogProcessSetupWizardTest, WithoutARecordingTheWizardEndsRejected) {
    Project p;
    p.add("10131", T8, 3600, "Hilltop");
    p.load();
    Boxes boxes;
    DialogProcessSetupWizard w(&p.proxy, QPersistentModelIndex(), p.calibrations.get(), nullptr, &p.window,
                               PROCESS_ORTHOGONAL);
    // The message box appears during construction, before exec, so Boxes already holds its title
    // and text here.
    EXPECT_EQ(boxes.titles, QStringList{"Recording not found"});
    EXPECT_EQ(boxes.texts, QStringList{"Unable to find the requested recording for processing"});
    // exec returns Rejected at once rather than showing a usable form.
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    // After show and a 20 ms turn of the event loop the window is expected to be gone.
    w.show(); // shown any other way it closes by itself
    QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
}

// Covers the Ex/Ey pair choices: E1/E2, E3/E4 and a manual pair. It also covers the calibration
// serial editor and a recording that has only E3/E4.
TEST(DialogProcessSetupWizardTest, ElectricPairsDriveExEyAndTheSerialEditor) {
    Project p;
    auto& a = p.add("10131", T8, 12 * 3600, "Hilltop");
    // The test later expects the Ex length label to start with "70" once E3/E4 is chosen, against
    // "100" for E1.
    a.addChannel(5, "E3").length1 = 20; // E3 dipole 70 m
    a.addChannel(6, "E4");
    electricE3E4Only(p.add("10132", T8, 12 * 3600, "Ridge"));
    // As the checks below show, the first list names recordings with a receiver calibration and
    // the second the sensor serials with a calibration file. 1002 is found, 5 is not.
    p.load({"10131"}, {1002});
    DialogProcessSetupWizard& w = p.open(0);
    wizardtest::Form* ui = p.ui();
    // Channel tags are read through the persistent indices the wizard keeps per processing
    // component.
    const auto exTag = [&w] { return w.channelIndices().value(Ex).data().toString(); };
    const auto eyTag = [&w] { return w.channelIndices().value(Ey).data().toString(); };

    EXPECT_TRUE(ui->e1e2PrimarySelectRadioBtn->isChecked());
    EXPECT_EQ(exTag(), "E1");
    EXPECT_EQ(eyTag(), "E2");
    EXPECT_TRUE(ui->exLengthLabel->text().startsWith("100")) << ui->exLengthLabel->text().toStdString();
    ui->e3e4PrimarySelectRadioBtn->click();
    EXPECT_EQ(exTag(), "E3");
    EXPECT_EQ(eyTag(), "E4");
    EXPECT_TRUE(ui->exLengthLabel->text().startsWith("70")) << ui->exLengthLabel->text().toStdString();

    // A custom pair picked in the channel dialog.
    ModalDriver driver;
    // The driver acts on the modal dialog whose object name matches. It must be set up before the
    // click that opens it, since that click blocks until the dialog closes.
    driver.then([](QWidget* m) { return m->objectName() == "DialogExEyChannelSelection"; },
                [](QWidget* m) {
                    // In this dialog the L column sets Ex and the R column sets Ey, as the radio
                    // text "Ex = E3\nEy = E1" checked below shows.
                    m->findChild<QRadioButton*>("e3LRadioBtn")->click();
                    m->findChild<QRadioButton*>("e1R_RadioButton")->click();
                    m->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    ui->manualPrimarySelectBtn->click();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(ui->manualPrimarySelectRadioBtn->isChecked());
    EXPECT_FALSE(ui->manualPrimarySelectRadioBtn->isHidden());
    EXPECT_EQ(ui->manualPrimarySelectRadioBtn->text(), "Ex = E3\nEy = E1");
    EXPECT_EQ(exTag(), "E3");
    EXPECT_EQ(eyTag(), "E1");
    ui->e1e2PrimarySelectRadioBtn->click();
    // Going back to the manual radio restores the stored custom pair rather than a default.
    ui->manualPrimarySelectRadioBtn->click(); // the custom pair comes back
    EXPECT_EQ(eyTag(), "E1");

    // Serial editor: Next stays off while it is open; "N/A" leaves the spin box; 0 saves as "N/A".
    ASSERT_TRUE(ui->buttonNext->isEnabled());
    // The value set before opening the editor is kept, not reloaded from the recording.
    ui->exCalSerialSpinBox->setValue(7);
    ui->primaryStationEditButton->click();
    EXPECT_EQ(ui->primaryStationStackedWidget->currentIndex(), 1);
    // Page 1 of the stacked widget is the editor; Next stays off until Save or Cancel.
    EXPECT_FALSE(ui->buttonNext->isEnabled());
    EXPECT_EQ(ui->exCalSerialSpinBox->value(), 7);
    ui->exCalSerialSpinBox->setValue(1002);
    // The tool button's calibrationFound property turns true for a serial in the calibrated list
    // given to load.
    EXPECT_TRUE(ui->exCalToolBtn->property("calibrationFound").toBool());
    ui->eyCalSerialSpinBox->setValue(5);
    EXPECT_FALSE(ui->eyCalToolBtn->property("calibrationFound").toBool());
    // Zero is accepted and shown after Save as "N/A" on the Ey serial label.
    ui->eyCalSerialSpinBox->setValue(0);
    ui->primaryStationSaveButton->click();
    EXPECT_EQ(ui->exSerialLbl->text(), "1002");
    EXPECT_EQ(ui->eySerialLbl->text(), "N/A");
    EXPECT_TRUE(ui->buttonNext->isEnabled());

    // A recording with only E3/E4 starts on that pair with E1/E2 disabled.
    p.open(1);
    EXPECT_TRUE(p.ui()->e3e4PrimarySelectRadioBtn->isChecked());
    EXPECT_FALSE(p.ui()->e1e2PrimarySelectRadioBtn->isEnabled());
    EXPECT_TRUE(p.ui()->buttonNext->isEnabled());
    EXPECT_EQ(p.wizard->channelIndices().value(Ex).data().toString(), "E3");
}

// Follows the role letters on each marker as the choices go from page to page. P is primary, M
// magnetic source, R(H)/R(E) a magnetic or electric reference, and ":" joins two roles on one
// station.
TEST(DialogProcessSetupWizardTest, StationRolesOverTheChannelPages) {
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop");
    // Small shifts in latitude or longitude keep the markers apart on the map.
    p.add("10132", T8, 12 * 3600, "Ridge").latitude += 0.01;
    p.add("10133", T8, 12 * 3600, "Creek").longitude += 0.01;
    // This recording starts two days after the others and lasts an hour. Sharing no time with the
    // primary, it is filtered out of the choices.
    p.add("10134", utc(2021, 3, 6, 8, 0), 3600, "Late").latitude -= 0.01; // overlaps no one
    p.load();
    p.open(0);
    ASSERT_TRUE(showAndWaitForMap(p));
    const QString A = p.id(0), B = p.id(1), C = p.id(2), D = p.id(3);
    MapTimelineController* pick = p.wizard->mapTimelineController();
    // One step of the walk: a label for failures, the action, and the expected role texts of A, B
    // and C in that order.
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList roles; // of A, B, C
    };
    Step steps[] = {
        {"electric page", [] {}, {"P", "", ""}},
        {"magnetic page, local", [&] { p.next(); }, {"P:M", "", ""}},
        {"magnetic from B by map",
         [&] { emit pick->itemSelected(QPersistentModelIndex(p.lib.model.index(1, 0))); },
         {"P", "M", ""}},
        {"a filtered-out pick changes nothing",
         [&] { emit pick->itemSelected(QPersistentModelIndex(p.lib.model.index(3, 0))); },
         {"P", "M", ""}},
        {"reference page, local magnetic", [&] { p.next(); }, {"P", "M:R(H)", ""}},
        {"local electric", [&] { p.ui()->useSameElectricRadio->click(); }, {"P:R(E)", "M", ""}},
        {"remote C by map, electric",
         [&] {
             // On the reference page the map pick selects C as remote; the radio then makes it an
             // electric reference.
             emit pick->itemSelected(QPersistentModelIndex(p.lib.model.index(2, 0)));
             p.ui()->useElectricRefRadio->click();
         },
         {"P", "M", "R(E)"}},
        {"back to the electric page", [&] { p.ui()->buttonBack->click(); p.ui()->buttonBack->click(); },
         {"P", "", ""}},
    };
    for (Step& s : steps) {
        s.act();
        EXPECT_EQ((QStringList{role(p, A), role(p, B), role(p, C)}), s.roles) << s.what;
    }
    EXPECT_TRUE(p.wizard->isVisible());
    // D is reached only through library row 3; Q_UNUSED silences the unused variable.
    Q_UNUSED(D);
}

// Each name on the set-up map is the station of the recording its marker stands for, written
// beside that marker and over no other: a local station with a noise test 100 m away and a
// remote 25 km away, as the demo lays them out, on each page of the choice.
TEST(DialogProcessSetupWizardTest, MapLabelsNameTheRecordingsTheyMark) {
    Project p;
    p.add("10131", T8, 12 * 3600, "MT01");
    auto& noise = p.add("10132", T8, 12 * 3600, "PNT1");
    noise.latitude = 49.2618;
    noise.longitude = -123.2540;
    auto& remote = p.add("10133", T8, 12 * 3600, "RR01");
    remote.latitude = 49.4120;
    remote.longitude = -123.0105;
    p.load();
    int local = -1;
    // The local row is found by station name rather than assumed, so the test does not rely on the
    // model's row order.
    for (int r = 0; r < p.lib.model.rowCount(); ++r)
        if (p.lib.model.index(r, RC::StationName).data().toString() == "MT01")
            local = r;
    ASSERT_GE(local, 0);
    p.open(local);
    ASSERT_TRUE(showAndWaitForMap(p));
    const auto check = [&](const char* page) {
        SCOPED_TRACE(page);
        QTest::qWait(20);
        for (int r = 0; r < p.lib.model.rowCount(); ++r) {
            const QList<VtMapItem*> items = p.ui()->map->getMapItems().value(p.id(r));
            // Exactly one marker per recording, whose first shown label must be visible and read
            // the recording's station name.
            ASSERT_EQ(items.size(), 1) << p.id(r).toStdString();
            ASSERT_FALSE(items.first()->shownLabels().isEmpty());
            const QGraphicsTextItem* name = items.first()->shownLabels().first();
            EXPECT_TRUE(name->isVisible()) << p.id(r).toStdString();
            EXPECT_EQ(name->toPlainText(), p.lib.model.index(r, RC::StationName).data().toString());
        }
        orvtest::expectMapLabelsReadable(*p.ui()->map, page);
    };
    // The same check runs on the electric, magnetic and reference pages, since each page redraws
    // the markers for its own choice.
    check("electric page");
    p.next();
    check("magnetic page");
    p.next();
    check("reference page");
}

// Covers the magnetic page: the band-1/band-2 channel sets, where Hz comes from, and the Hz
// candidate list.
TEST(DialogProcessSetupWizardTest, MagneticPageBandsHzAndLabels) {
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop"); // E1 E2 H1 H2 H3
    {
        // B starts an hour after A and runs 10 hours. It has only E3/E4 and H4-H6, on channels 2
        // to 4 with serials 2003 to 2005.
        auto& b = p.add("10132", utc(2021, 3, 4, 9, 0), 10 * 3600, "Ridge");
        electricE3E4Only(b, {"H4", "H5", "H6"});
    }
    p.add("10133", utc(2021, 3, 4, 10, 0), 6 * 3600, "Creek");
    p.load();
    DialogProcessSetupWizard& w = p.open(0);
    wizardtest::Form* ui = p.ui();
    p.next();
    ASSERT_EQ(w.currentPage(), 1);
    // By default Hz comes from the primary, and the label shows the primary's id.
    EXPECT_EQ(w.hzSourceMode(), HZ_PRIMARY_STATION);
    EXPECT_EQ(ui->hzSourceLabel->text(), p.id(0));
    // Local magnetics of a recording without H4-H6: the band-2 sets read N/A and are disabled.
    for (const char* n : {"4", "5", "6"}) {
        auto* line = w.findChild<QLabel*>(QString("h%1MagLabel").arg(n));
        EXPECT_FALSE(line->isEnabled()) << n;
        EXPECT_TRUE(w.findChild<QLabel*>(QString("h%1MagTypeLabel").arg(n))->text().isEmpty()) << n;
    }
    EXPECT_EQ(ui->h4MagLabel->text(), "Hx = N/A");
    EXPECT_EQ(ui->h5MagLabel->text(), "Hy = N/A");
    EXPECT_EQ(ui->h6MagLabel->text(), "Hz = N/A");
    EXPECT_FALSE(ui->h1MagTypeLabel->text().isEmpty());
    EXPECT_EQ(ui->h1MagSerialLabel->text(), "1002");
    EXPECT_TRUE(ui->h1MagLabel->isEnabled());

    // The candidates: the primary's magnetic channels first, then the magnetic recording's, each once.
    const auto tags = [&w] {
        QStringList out;
        for (const QPersistentModelIndex& c : w.buildHzCandidateList())
            out << c.parent().data().toString().left(5) + ":" + c.data().toString();
        return out;
    };
    EXPECT_EQ(tags(), (QStringList{"10131:H1", "10131:H2", "10131:H3"}));

    // Borrowed magnetics from B, which has H4-H6 only: band 2, the reference back to local, a new span.
    ui->useNearbyMagChannelsRadio->click();
    ui->useNewRefChansRadio->setChecked(true);
    // Library row 1 is mapped through the primary proxy to the source and then into the magnetic
    // proxy. The combo's row can differ from the library row, since that proxy may leave
    // recordings out.
    const int rowB = w.magProxy()->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(1, 0))).row();
    ASSERT_GE(rowB, 0);
    ui->magStationRefCombo->setCurrentIndex(rowB);
    // B has only H4-H6, so band 2 is picked.
    EXPECT_TRUE(ui->useMagBand2Radio->isChecked());
    EXPECT_EQ(w.channelIndices().value(Hx).data().toString(), "H4");
    EXPECT_TRUE(ui->useSameRefChansRadio->isChecked());
    // The span moves to the overlap. A starts at T8 for 12 h and B an hour later for 10 h, so
    // processing starts at B's start.
    EXPECT_EQ(w.procStart(), QDateTime::fromSecsSinceEpoch(utc(2021, 3, 4, 9, 0), Qt::UTC));
    // Band-2 Hz would be H6, which the primary lacks, so no Hz source is set and the label reads
    // "N/A".
    EXPECT_EQ(w.hzSourceMode(), HZ_NONE); // the primary has no H6
    EXPECT_EQ(ui->hzSourceLabel->text(), "N/A");
    // Borrowing from B appends B's three channels after the primary's, each once.
    EXPECT_EQ(tags(), (QStringList{"10131:H1", "10131:H2", "10131:H3", "10132:H4", "10132:H5", "10132:H6"}));

    // Neither pair while band 2 was checked: band 1.
    const int rowC = w.magProxy()->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(2, 0))).row();
    ASSERT_GE(rowC, 0);
    ui->magStationRefCombo->setCurrentIndex(rowC);
    EXPECT_TRUE(ui->useMagBand1Radio->isChecked());
    EXPECT_EQ(w.hzSourceMode(), HZ_PRIMARY_STATION);

    // A custom Hz from the borrowed recording: mode 2, then from the primary: mode 1.
    ui->magStationRefCombo->setCurrentIndex(rowB);
    // The pairs give the Hz combo row and the mode expected. Going by the candidate order above,
    // row 5 is B's H6 and row 2 is the primary's H3.
    for (const auto& [hzPick, mode] : {std::pair<int, int>{5, HZ_MAGNETIC_STATION}, {2, HZ_PRIMARY_STATION}}) {
        ModalDriver driver;
        // Structured bindings cannot be captured by a lambda before C++20, so the row is copied
        // into a plain variable first.
        const int pickRow = hzPick;
        driver.then([](QWidget* m) { return m->objectName() == "DialogMagSelection"; },
                    [pickRow](QWidget* m) {
                        m->findChild<QComboBox*>("hxComboBox")->setCurrentIndex(0);
                        m->findChild<QComboBox*>("hyComboBox")->setCurrentIndex(1);
                        m->findChild<QComboBox*>("hzComboBox")->setCurrentIndex(pickRow);
                        m->findChild<QPushButton*>("okBtn")->click();
                    });
        ui->manulMagSelectBtn->click();
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(w.hzSourceMode(), mode) << hzPick;
        EXPECT_TRUE(ui->useManualMagBandRadio->isChecked());
    }
}

// Electric channel set-ups decide whether Next is enabled, and the warnings list must hold each
// message once however often the page refreshes.
TEST(DialogProcessSetupWizardTest, ElectricChecksWarnOnceAndDecideNext) {
    struct Case {
        const char* what;
        std::function<void(orvtest::SyntheticRecording&)> channels;
        bool next;
        QStringList warnings;
    };
    // Only 10131 is given a receiver calibration by load, so the recording under test, 10132,
    // always adds this warning.
    const QString noRx = " The selected recording (10132 - Ridge) does not have an available receiver calibration file.";
    const Case cases[] = {
        {"E1, E3, E4 pass through E3/E4",
         [](orvtest::SyntheticRecording& r) {
             r.channel("E2").on = false;
             r.addChannel(5, "E3");
             r.addChannel(6, "E4");
         },
         true, {noRx}},
        {"one electric channel", [](orvtest::SyntheticRecording& r) { r.channel("E2").on = false; }, false,
         {"The selected recording does not have two mandatory electric channels. Select another recording to "
          "continue.",
          noRx}},
        {"two channels but no pair",
         [](orvtest::SyntheticRecording& r) {
             r.channel("E2").on = false;
             r.addChannel(5, "E3");
         },
         false,
         {"Could not determine the default electric channel combination for Ex and Ey. Select Ex and Ey manually "
          "before continuing.",
          noRx}},
    };
    for (const Case& c : cases) {
        Project p;
        c.channels(p.add("10132", T8, 3600, "Ridge"));
        p.load({"10131"});
        // The library holds only 10132 here, so row 0 is the recording with the case's channels.
        DialogProcessSetupWizard& w = p.open(0);
        // Every refresh of the page rebuilds its list: each warning once.
        for (int refresh = 0; refresh < 3; ++refresh) {
            EXPECT_EQ(w.warningTexts(0), c.warnings) << c.what << " refresh " << refresh;
            EXPECT_EQ(warningRows(p.ui()->primaryPageWarningsLayout), c.warnings) << c.what;
            EXPECT_EQ(p.ui()->buttonNext->isEnabled(), c.next) << c.what;
            p.ui()->primaryStationEditButton->click();
            p.ui()->primaryStationCancelButton->click();
            w.elecMapperIndexChanged(0);
        }
    }
}

// Changing H3's sensor type alone either gives no warning, a mixed-sensor warning that leaves Next
// on, or a message that blocks Next.
TEST(DialogProcessSetupWizardTest, MagneticSensorMixesWarnOrBlock) {
    struct Case {
        int hzSensor;
        bool next;
        const char* warning;
    };
    const Case cases[] = {
        {1, true, nullptr},
        {2, true, " Not all the sensors in magnetic channels are the same."},
        {5, false, " Triaxial sensors cannot be combined with other sensor types for processing. Cannot Continue."},
    };
    for (const Case& c : cases) {
        Project p;
        p.add("10131", T8, 3600, "Hilltop").channel("H3").sensorType = c.hzSensor;
        p.load();
        DialogProcessSetupWizard& w = p.open(0);
        p.next();
        EXPECT_EQ(p.ui()->buttonNext->isEnabled(), c.next) << c.hzSensor;
        EXPECT_EQ(w.warningTexts(1), c.warning ? QStringList{c.warning} : QStringList{}) << c.hzSensor;
        // The details button keeps its icon in every case.
        EXPECT_EQ(p.ui()->magChannelSelectedMoreButton->icon().isNull(), false);
    }
}

// Covers the reference page: same or new recording, magnetic or electric reference, automatic
// bands and pairs, a sensor mismatch and a manual electric pair.
TEST(DialogProcessSetupWizardTest, ReferencePageChoicesAndChecks) {
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop");                                   // A: E1 E2 H1 H2 H3
    // B gets an empty magnetics list, so it has E3/E4 only.
    electricE3E4Only(p.add("10132", T8, 12 * 3600, "Ridge"), {});             // B: no magnetics
    electricE3E4Only(p.add("10133", T8, 12 * 3600, "Creek"), {"H4", "H5"});   // C: H4 H5 only
    {
        // D has H1/H2 of sensor type 2, and electrics E1 and E5 with E2 off, so neither usual pair
        // fits.
        auto& d = p.add("10134", T8, 12 * 3600, "Dale");                        // D: other sensors, E1 E5
        d.channel("H1").sensorType = 2;
        d.channel("H2").sensorType = 2;
        d.channel("E2").on = false;
        d.addChannel(5, "E5");
    }
    p.load({"10131", "10132", "10133", "10134"});
    DialogProcessSetupWizard& w = p.open(0);
    wizardtest::Form* ui = p.ui();
    p.toPage(2);
    ASSERT_EQ(w.currentPage(), 2);
    EXPECT_TRUE(ui->useSameRefChansRadio->isChecked());
    EXPECT_TRUE(ui->useSameMagneticRadio->isChecked());
    EXPECT_TRUE(ui->buttonNext->isEnabled());
    EXPECT_TRUE(ui->refChannelsLabel->text().endsWith(" - (Electric and magnetic components station)"))
        << ui->refChannelsLabel->text().toStdString();
    EXPECT_EQ(ui->referenceChannelLabel->text(), "Reference Channels (H)");
    EXPECT_EQ(ui->channelSourceLbl->text(), "* Magnetic channels will be taken from recording (10131 - Hilltop)");
    ui->useSameElectricRadio->click();
    EXPECT_EQ(ui->referenceChannelLabel->text(), "Reference Channels (E)");
    EXPECT_EQ(ui->channelSourceLbl->text(), "* Electric channels will be taken from recording (10131 - Hilltop)");
    ui->useSameMagneticRadio->click();

    // ASSERT_GE inside a void lambda returns only from the lambda; the test goes on after a failed
    // lookup.
    const auto remote = [&](int libRow) {
        ui->useNewRefChansRadio->click();
        const QModelIndex src = w.primaryProxy()->mapToSource(w.primaryProxy()->index(libRow, 0));
        const int row = w.refProxy()->mapFromSource(src).row();
        ASSERT_GE(row, 0) << libRow;
        ui->remoteStationRefCombo->setCurrentIndex(row);
    };
    const auto rxry = [&w] {
        return w.channelIndices().value(Rx).data().toString() + "," + w.channelIndices().value(Ry).data().toString();
    };
    // B has no magnetics, so choosing it switches to an electric reference on its E3/E4 without
    // being asked.
    remote(1); // no magnetics: electric by itself
    EXPECT_TRUE(ui->useElectricRefRadio->isChecked());
    EXPECT_EQ(rxry(), "E3,E4");
    EXPECT_TRUE(ui->buttonNext->isEnabled());

    // Magnetic is set back before C is chosen. C has only H4/H5, so the reference takes band 2.
    ui->useMagneticRefRadio->setChecked(true);
    remote(2); // H4/H5 only
    EXPECT_TRUE(ui->useMagneticRefRadio->isChecked());
    EXPECT_TRUE(ui->useRefBand2Radio->isChecked());
    EXPECT_EQ(rxry(), "H4,H5");

    // D's H1/H2 differ in sensor type from the local ones, which only warns; Next stays on.
    remote(3); // other sensor type: a plain warning only
    EXPECT_EQ(rxry(), "H1,H2");
    EXPECT_TRUE(w.warningTexts(2).contains(" Local and reference magnetic sensors type (Hx & Hy) do not match."));
    EXPECT_TRUE(ui->buttonNext->isEnabled());

    // An electric reference on E1 and E5: blocked until both are picked by hand.
    ui->useElectricRefRadio->click();
    // E1 and E5 form no usual pair, so an electric reference on D blocks Next until Ex/Ey are
    // chosen by hand.
    EXPECT_FALSE(ui->buttonNext->isEnabled());
    ModalDriver driver;
    driver.then([](QWidget* m) { return m->objectName() == "DialogExEyChannelSelection"; },
                [](QWidget* m) {
                    m->findChild<QRadioButton*>("e1LRadioBtn")->click();
                    m->findChild<QRadioButton*>("e5R_RadioButton")->click();
                    m->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    ui->manualEleRefSelectBtn->click();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(ui->manualRefSelectRadioBtn->isChecked());
    EXPECT_EQ(rxry(), "E1,E5");
    EXPECT_TRUE(ui->buttonNext->isEnabled());
    // Magnetic and back: the manual electric pick again.
    ui->useMagneticRefRadio->click();
    ui->useElectricRefRadio->click();
    EXPECT_EQ(rxry(), "E1,E5");
}

// The More dialogs list caption/value rows first, then the page's warnings, then the OK button.
TEST(DialogProcessSetupWizardTest, DetailPopUpsListRowsThenWarnings) {
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop");
    p.add("10132", T8, 12 * 3600, "Ridge");
    p.load({"10131"}, {1002});
    DialogProcessSetupWizard& w = p.open(0);
    // Reads the column-0 caption labels of each row up to rowCount; rows without a label are
    // skipped.
    const auto captions = [](WizardMoreDialog& d) {
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            if (auto* item = d.grid()->itemAtPosition(r, 0); item && item->widget())
                if (auto* l = qobject_cast<QLabel*>(item->widget()))
                    out << l->text();
        return out;
    };
    const auto value = [](WizardMoreDialog& d, int r) {
        return qobject_cast<QLabel*>(d.grid()->itemAtPosition(r, 1)->widget());
    };
    {
        WizardMoreDialog d("Electric Components Details");
        w.buildPrimaryDetails(d);
        EXPECT_EQ(captions(d), (QStringList{"Station Name:", "Electric channels selected:", "Ex dipole length:",
                                            "Ey dipole length:", "North resistance:", "South resistance:",
                                            "East resistance:", "West resistance:"}));
        EXPECT_EQ(value(d, 1)->text(), "Ex = E1 , Ey = E2");
        // Eight caption rows and no warning row, so the OK button lands at row 8, column 1.
        EXPECT_EQ(d.rowCount(), 8); // recording 10131 has its receiver calibration: no warning
        EXPECT_EQ(d.grid()->itemAtPosition(8, 1)->widget(), d.okButton());
    }
    p.next();
    p.ui()->useNearbyMagChannelsRadio->click();
    // Ridge is picked as the borrowed magnetic source, which brings in its missing receiver
    // calibration.
    const int rowB = w.magProxy()->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(1, 0))).row();
    p.ui()->magStationRefCombo->setCurrentIndex(rowB);
    {
        WizardMoreDialog d("Magnetic Components Details");
        w.buildMagneticDetails(d);
        const QStringList c = captions(d);
        ASSERT_GE(c.size(), 12);
        EXPECT_EQ(c.mid(0, 12), (QStringList{"Primary station:", "Magnetic channels source:", "Hx sensor type:",
                                             "Hx serial:", "Hx calibration file found:", "Hy sensor type:",
                                             "Hy serial:", "Hy calibration file found:", "Hz sensor type:",
                                             "Hz serial:", "Hz calibration file found:",
                                             "Selected magnetic channls:"}));
        EXPECT_TRUE(value(d, 1)->text().startsWith("Borrowed Magnetics (Ridge - 10132")) << value(d, 1)->text().toStdString();
        // H1 of B (serial 1002) has a calibration: a picture, never the word.
        EXPECT_FALSE(value(d, 4)->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(value(d, 4)->text().isEmpty());
        EXPECT_FALSE(value(d, 7)->pixmap(Qt::ReturnByValue).isNull()); // H2: cross
        EXPECT_EQ(value(d, 11)->text(), "Hx = H1, Hy = H2, Hz = H3");
        // The warnings of page 1 follow: B lacks its receiver calibration.
        EXPECT_EQ(d.rowCount(), 13);
        setuptest::shot(&d, "wizard_popup_magnetic");
    }
}

// Drives all five pages for each case, accepts, then checks the ProcParams the wizard collected.
TEST(DialogProcessSetupWizardTest, CollectedParameters) {
    // A: E1 E2 H1-H3 (Athens), B: the same at another station, C: a third; D: Parallel run of A.
    struct Case {
        const char* what;
        ProcessType type;
        std::function<void(Project&, DialogProcessSetupWizard&)> choose; // on the pages as it goes
        std::function<void(Project&, const ProcParams&)> check;
    };
    // The azimuth is entered in degrees; the parameters carry radians, 12 × π / 180 ≈ 0.2094.
    const int azimuth = 12;
    const auto manualMag = [azimuth](Project& p, bool withHz) {
        ModalDriver driver;
        driver.then([](QWidget* m) { return m->objectName() == "DialogMagSelection"; },
                    [azimuth, withHz](QWidget* m) {
                        m->findChild<QComboBox*>("hxComboBox")->setCurrentIndex(0);
                        m->findChild<QComboBox*>("hyComboBox")->setCurrentIndex(1);
                        // Index -1 leaves Hz unselected when withHz is false.
                        m->findChild<QComboBox*>("hzComboBox")->setCurrentIndex(withHz ? 2 : -1);
                        m->findChild<QRadioButton*>("manuallRadioBtn")->setChecked(true);
                        m->findChild<QSpinBox*>("manualAzimuthSpin")->setValue(azimuth);
                        m->findChild<QPushButton*>("okBtn")->click();
                    });
        p.ui()->manulMagSelectBtn->click();
        EXPECT_TRUE(driver.done());
    };
    // Maps a library row through the primary proxy to the source model and then into the given
    // proxy, giving that proxy's combo row.
    const auto rowOf = [](DialogProcessSetupWizard& w, ProcSetupProxyModel* proxy, int libRow) {
        return proxy->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(libRow, 0))).row();
    };
    const Case cases[] = {
        {"one recording, local magnetic reference, GPS", PROCESS_ORTHOGONAL,
         [](Project& p, DialogProcessSetupWizard&) {
             // choose runs once on every page, so each case tests the current page and acts only
             // where it means to.
             if (p.wizard->currentPage() == 3)
                 p.ui()->radioUTC->click();
             if (p.wizard->currentPage() == 4)
                 p.ui()->enableRobustTemplatesChkBox->setChecked(false);
         },
         [](Project& p, const ProcParams& r) {
             EXPECT_EQ(r.recordings.size(), 1);
             EXPECT_TRUE(r.recordings.contains(p.id(0)));
             EXPECT_FALSE(r.recordings.value(p.id(0)).isEmpty());
             EXPECT_FALSE(r.hasRemote);
             EXPECT_FALSE(r.magneticFromOtherRecording);
             EXPECT_FALSE(r.channels.contains(Rx));
             EXPECT_FALSE(r.channels.contains(Ry));
             EXPECT_EQ(r.referenceType, REFERENCE_MAGNETIC);
             EXPECT_EQ(r.combFilter, -1);
             EXPECT_EQ(r.hzType, HZ_PRIMARY_STATION);
             EXPECT_TRUE(r.robustTemplates.isEmpty()); // unchecked although the project has templates
             EXPECT_TRUE(r.calibrationUsed);
             // The default site name: primary station, then an empty remote with the local
             // magnetic reference.
             EXPECT_EQ(r.siteName, "P=Hilltop R= (Local H)");
             EXPECT_EQ(r.startTime, utc(2021, 7, 4, 8, 0));
             EXPECT_EQ(r.channels.value(Ex).tag, "E1");
             EXPECT_EQ(r.channels.value(Hz).tag, "H3");
             EXPECT_EQ(r.localTime, 0); // GPS time
             EXPECT_EQ(r.utcOffset, 0);
         }},
        {"local time of a summer day in Athens", PROCESS_ORTHOGONAL,
         [](Project& p, DialogProcessSetupWizard&) {
             if (p.wizard->currentPage() == 4)
                 p.ui()->rdo50->setChecked(true);
         },
         [](Project&, const ProcParams& r) {
             EXPECT_EQ(r.localTime, 1);
             // Athens is three hours ahead at this start, 3 × 3600 = 10800 s, and local time is
             // the default when a zone is known.
             EXPECT_EQ(r.utcOffset, 10800);
             EXPECT_EQ(r.combFilter, 50);
             // One template was written and the checkbox is left on, so one robust template is
             // passed on.
             EXPECT_EQ(r.robustTemplates.size(), 1);
         }},
        {"Parallel", PROCESS_PARALLEL, [](Project&, DialogProcessSetupWizard&) {},
         [](Project&, const ProcParams& r) { EXPECT_FALSE(r.calibrationUsed); }},
        {"manual magnetic selection with Hz", PROCESS_ORTHOGONAL,
         [manualMag](Project& p, DialogProcessSetupWizard& w) {
             if (w.currentPage() == 1)
                 manualMag(p, true);
         },
         [azimuth](Project&, const ProcParams& r) {
             // Manual azimuth goes to Hx, Hy and Hz alike, converted to radians.
             for (int c : {Hx, Hy, Hz})
                 EXPECT_DOUBLE_EQ(r.channels.value(ProcessingComponents(c)).azimuth, azimuth * M_PI / 180) << c;
         }},
        {"borrowed magnetics, Hz of the primary, remote electric reference", PROCESS_ORTHOGONAL,
         [rowOf](Project& p, DialogProcessSetupWizard& w) {
             if (w.currentPage() == 1) {
                 p.ui()->useNearbyMagChannelsRadio->click();
                 // Ridge (library row 1) as magnetic source, then Creek (library row 2) as the
                 // remote electric reference.
                 p.ui()->magStationRefCombo->setCurrentIndex(rowOf(w, w.magProxy(), 1));
             }
             if (w.currentPage() == 2) {
                 p.ui()->useNewRefChansRadio->click();
                 p.ui()->remoteStationRefCombo->setCurrentIndex(rowOf(w, w.refProxy(), 2));
                 p.ui()->useElectricRefRadio->click();
             }
         },
         [](Project& p, const ProcParams& r) {
             // Primary, magnetic source and remote are all listed, making three recordings.
             EXPECT_EQ(r.recordings.size(), 3);
             EXPECT_TRUE(r.magneticFromOtherRecording);
             EXPECT_TRUE(r.hasRemote);
             EXPECT_EQ(r.referenceType, REFERENCE_ELECTRIC);
             EXPECT_EQ(r.hzType, HZ_PRIMARY_STATION);
             EXPECT_EQ(r.siteName, "P=Hilltop M=Ridge R=Creek (E)");
             // Hz is the primary's and carries the primary's receiver calibration.
             EXPECT_EQ(r.channels.value(Hz).recordingId, p.id(0).toStdString());
             EXPECT_NE(r.channels.value(Hz).rxCalFile.find("10131.rxcal"), std::string::npos);
             EXPECT_NE(r.channels.value(Hx).rxCalFile.find("10132.rxcal"), std::string::npos);
             EXPECT_EQ(r.channels.value(Rx).tag, "E1");
             EXPECT_EQ(r.channels.value(Rx).recordingId, p.id(2).toStdString());
             // An electric reference keeps the azimuths of its channels.
             EXPECT_DOUBLE_EQ(r.channels.value(Rx).azimuth, r.channels.value(Ex).azimuth);
         }},
    };
    for (const Case& c : cases) {
        Project p;
        // Three recordings at the same start in the Athens zone. Each has a receiver calibration
        // and sensor serial 1002 is calibrated, so no missing-calibration question interrupts.
        for (const auto& [id, station] : {std::pair<const char*, const char*>{"10131", "Hilltop"},
                                          {"10132", "Ridge"},
                                          {"10133", "Creek"}})
            setuptest::SetupLibrary::setZone(p.add(id, utc(2021, 7, 4, 8, 0), 3600, station), "Europe/Athens");
        p.load({"10131", "10132", "10133"}, {1002});
        p.writeTemplates(1);
        DialogProcessSetupWizard& w = p.open(0, c.type);
        // choose runs on pages 0 to 4 with Next after each of the first four; the final click
        // below is Next on page 4, which accepts.
        for (int page = 0; page < 5; ++page) {
            c.choose(p, w);
            if (page < 4)
                p.next();
        }
        // Boxes is created before the final click so any message box it raises is caught; none is
        // expected.
        Boxes boxes;
        p.ui()->buttonNext->click();
        EXPECT_TRUE(boxes.titles.isEmpty()) << c.what;
        ASSERT_EQ(w.result(), QDialog::Accepted) << c.what;
        c.check(p, w.m_procParams);
    }
}

// Keyboard navigation, the Process button on the last page, refused result names, and the
// missing-calibration question.
TEST(DialogProcessSetupWizardTest, NavigationNamesAndFinalQuestions) {
    Project p;
    p.add("10131", T8, 3600, "Hilltop");
    p.add("10132", T8, 3600, "Ridge");
    p.load({"10131"});
    DialogProcessSetupWizard& w = p.open(0);
    wizardtest::Form* ui = p.ui();
    // The keys are the window's shortcuts: the window must be the active one.
    w.show();
    // Key clicks reach the window's shortcuts only while it is the active window.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(ui->buttonBack->isEnabled());
    // Backspace acts as Previous and Return/Enter as Next, each only while its button is enabled.
    QTest::keyClick(&w, Qt::Key_Backspace); // nothing while Previous is off
    EXPECT_EQ(w.currentPage(), 0);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_EQ(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_Enter);
    EXPECT_EQ(w.currentPage(), 2);
    QTest::keyClick(&w, Qt::Key_Backspace);
    EXPECT_EQ(w.currentPage(), 1);
    p.toPage(4);
    ASSERT_EQ(w.currentPage(), 4);
    EXPECT_EQ(ui->buttonNext->text(), "&Process");
    EXPECT_EQ(ui->buttonNext->toolTip(), "Start processing");
    // The result name is pre-filled; emptying it disables Process.
    EXPECT_EQ(ui->resultsNameEdit->text(), "P=Hilltop R= (Local H)");
    ui->resultsNameEdit->clear();
    EXPECT_FALSE(ui->buttonNext->isEnabled());
    QTest::keyClick(&w, Qt::Key_Return); // nothing while Next is off
    // A result of 0 means the dialog has been neither accepted nor rejected.
    EXPECT_EQ(w.result(), 0);
    ui->buttonBack->click();
    EXPECT_EQ(ui->buttonNext->text(), "&Next");
    EXPECT_TRUE(ui->buttonNext->toolTip().isEmpty());
    p.next();

    // A name the rule refuses: the message, nothing collected.
    ui->resultsNameEdit->setText("bad/name");
    {
        Boxes boxes;
        ui->buttonNext->click();
        EXPECT_EQ(boxes.titles, QStringList{"Invalid site name"});
        EXPECT_EQ(w.result(), 0);
        EXPECT_TRUE(w.m_procParams.siteName.isEmpty());
    }

    // Magnetics of Ridge, whose receiver has no calibration: the question, Cancel stays.
    ui->resultsNameEdit->setText("site");
    // Three Back clicks from page 4 reach the magnetic page.
    ui->buttonBack->click();
    ui->buttonBack->click();
    ui->buttonBack->click();
    ui->useNearbyMagChannelsRadio->click();
    ui->magStationRefCombo->setCurrentIndex(
        w.magProxy()->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(1, 0))).row());
    p.toPage(4);
    {
        Boxes boxes;
        ui->buttonNext->click();
        EXPECT_EQ(boxes.titles, QStringList{"Missing Calibration Files"});
        // The question carries the wizard's support address.
        EXPECT_TRUE(boxes.texts.value(0).contains(DialogProcessSetupWizard::SupportAddress));
        EXPECT_EQ(w.result(), 0);
        // With the answer set to AcceptRole the same click goes on: the wizard accepts with the
        // new name.
        boxes.answer = QMessageBox::AcceptRole;
        ui->buttonNext->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.m_procParams.siteName, "site");
    }
}

TEST(DialogProcessSetupWizardTest, ReferenceSharingHalfAMinuteOffersNoTimeFrame) {
    Project p;
    p.add("10131", T8, 3600, "Hilltop");
    // Ridge starts 30 s before Hilltop ends, so the two share only 30 s.
    p.add("10132", T8 + 3600 - 30, 3600, "Ridge"); // overlaps the primary by 30 s
    p.load();
    DialogProcessSetupWizard& w = p.open(0);
    p.toPage(2);
    ASSERT_EQ(w.currentPage(), 2);
    p.ui()->useNewRefChansRadio->click();
    const int row =
        w.refProxy()->mapFromSource(w.primaryProxy()->mapToSource(w.primaryProxy()->index(1, 0))).row();
    // Even a 30 s overlap makes Ridge a reference candidate.
    ASSERT_GE(row, 0); // any overlap makes it a candidate
    p.ui()->remoteStationRefCombo->setCurrentIndex(row);
    p.next();
    ASSERT_EQ(w.currentPage(), 3);
    // Under a minute of shared time the timeframe is invalid. The sliders collapse to a maximum of
    // 0, the start editor is disabled, and Next and Enter do nothing.
    EXPECT_FALSE(w.isTimeframeValid());
    EXPECT_FALSE(p.ui()->buttonNext->isEnabled());
    EXPECT_EQ(p.ui()->lblDuration->text(), "Invalid time frame: the recordings share less than one minute");
    EXPECT_EQ(w.startSlider()->maximum(), 0);
    EXPECT_EQ(w.stopSlider()->maximum(), 0);
    EXPECT_FALSE(p.ui()->timeStart->isEnabled());
    QTest::keyClick(&w, Qt::Key_Return); // Enter does nothing either
    EXPECT_EQ(w.currentPage(), 3);
}

// The form is taller than a laptop's screen: the wizard opens inside the screen, and on a laptop's
// screen every page, long recording names included, fits the width the pages get (no side
// scrolling that would hide Next), while the map keeps at least a quarter.
TEST(DialogProcessSetupWizardTest, FitsTheScreenAndItsPagesNeedNoSideScrolling) {
    // Long station names widen combos and labels, which is what could force side scrolling.
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop station by the northern ridge");
    p.add("10132", T8, 12 * 3600, "Ridge station below the southern pass").latitude += 0.01;
    p.load();
    {
        // The first open is checked against the free screen area; the second open replaces it.
        DialogProcessSetupWizard& w = p.open(0);
        const QRect area = w.screen()->availableGeometry();
        EXPECT_LE(w.width(), area.width());
        EXPECT_LE(w.height(), area.height());
    }
    DialogProcessSetupWizard& w = p.open(0);
    w.resize(1200, 700); // what it widens to on a 1366 x 768 screen (this one is smaller)
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* area = w.findChild<QScrollArea*>("scrollArea");
    auto* splitter = w.findChild<QSplitter*>("splitter_2");
    ASSERT_TRUE(area && splitter);
    // The map is the splitter's first pane and must keep at least a quarter of the width less a
    // handle: for 1200 px, 300 minus the handle.
    EXPECT_GE(splitter->sizes().value(0), splitter->width() / 4 - splitter->handleWidth());
    for (int page = 0; page < 5; ++page) {
        // Choosing a new reference fills its combo with the other recording's long name, the
        // widest content on that page.
        if (w.currentPage() == DialogProcessSetupWizard::ReferencePage)
            p.ui()->useNewRefChansRadio->click(); // the concurrent recording's long name in its combo
        QTest::qWait(20);
        // A horizontal scroll maximum of 0 means the page fits its width without side scrolling.
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "page " << w.currentPage();
        if (page < 4)
            p.next();
    }
}

TEST(DialogProcessSetupWizardTest, ScreenshotsOfThePages) {
    // Runs only when ORV_SHOTS is set; otherwise the test is reported as skipped.
    if (qEnvironmentVariable("ORV_SHOTS").isEmpty())
        GTEST_SKIP() << "ORV_SHOTS not set";
    Project p;
    p.add("10131", T8, 12 * 3600, "Hilltop");
    p.add("10132", T8, 12 * 3600, "Ridge").latitude += 0.01;
    p.load();
    p.writeTemplates(1);
    DialogProcessSetupWizard& w = p.open(0);
    w.resize(1100, 800);
    for (int page = 0; page < 5; ++page) {
        // The Latin-1 buffer lives until the end of the full expression, long enough for the shot
        // call to use the pointer.
        setuptest::shot(&w, QString("wizard_page%1").arg(page).toLatin1().constData());
        if (page < 4)
            p.next();
    }
}
