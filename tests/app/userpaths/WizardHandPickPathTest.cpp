// The MT processing wizard opened with Process on the demo's local station: channels picked by hand
// on the magnetic and reference pages belong to the station they were picked on, so a station
// without such channels chosen next is refused on its page at once.
#include "UserPathFixture.h"
#include "WizardSteps.h"

#include "common/RecordingDataCol.h"
#include "support/SyntheticRecording.h"
#include "support/WidgetFit.h"
#include "vtlib/engine/MTShared.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>

namespace userpaths {
namespace {

QString idOf(const std::string& folder) {
    return QDir(qs(folder)).dirName();
}

using WizardHandPick = UserPath;

// The station named `name` chosen in the combo box.
void chooseIn(QComboBox* box, const char* name) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).contains(name))
            box->setCurrentIndex(i);
    ASSERT_TRUE(box->currentText().contains(name)) << name << " is not offered: " << box->currentText().toStdString();
}

// Next clicked until the wizard shows `page`.
void nextUntil(DialogProcessSetupWizard& wizard, int page) {
    auto* next = wizard.findChild<QPushButton*>("buttonNext");
    while (wizard.currentPage() < page) {
        ASSERT_TRUE(next->isEnabled()) << "Next is disabled on page " << wizard.currentPage() << ": "
                                       << orvtest::lines(wizard.warningTexts(wizard.currentPage()));
        next->click();
        QTest::qWait(50);
    }
}

// One page's pick by hand: where it is made, the station without such channels chosen after it,
// and what the page then says.
struct HandPick {
    const char* page;
    int pageIndex;
    const char* stationBox;
    const char* otherSource; // the radio button that lets the user choose another station
    const char* type;        // the reference type chosen before the pick, if any
    const char* pickButton;
    const char* dialog;
    std::function<void(QWidget*)> pick;
    const char* manualRadio;
    const char* lacking; // the station without the channels, which the page must refuse
    QString lackingId;
    const char* refusal;
    std::vector<int> components;
};

// A pick made by hand on MT01 belongs to MT01: a station without such channels chosen next, by
// the page's box or on the timeline, is refused on the page at once, as it is when nothing was
// picked by hand. The demo's MT01 has E1 E2 H1 H2 H3 and RR01 H1 H2; MT02, beside them for the
// test, recorded the same span with E1 and E2 alone.
TEST_F(WizardHandPick, AStationWithoutThePickedChannelsIsRefusedAtOnce) {
    orvtest::SyntheticRecording electricOnly(home("cards").toStdString());
    electricOnly.instrumentId = "10129";
    electricOnly.stationName = "MT02";
    electricOnly.start = 1718215200; // the demo's MT span
    electricOnly.durationSeconds = 1200;
    electricOnly.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, true, true);
    electricOnly.latitude = 49.2650;
    electricOnly.longitude = -123.2400;
    electricOnly.addChannel(0, "E1");
    electricOnly.addChannel(1, "E2");
    QDir().mkpath(home("cards"));
    const QString mt02 = QString::fromStdString(electricOnly.write());
    QStringList folders;
    for (const std::string& folder : demo().recordings())
        folders << qs(folder);
    folders << mt02;
    std::unique_ptr<ManageMainWindow> main(
        importIntoMainWindow(newProject("Wizard hand picks"), folders, int(demo().recordings().size()) + 1));
    ASSERT_NE(main, nullptr);
    main->resize(1200, 700);

    const HandPick cases[] = {
        {"magnetic", DialogProcessSetupWizard::MagneticPage, "magStationRefCombo", "useNearbyMagChannelsRadio",
         nullptr, "manulMagSelectBtn", "DialogMagSelection",
         [](QWidget* m) {
             // Entries read "MT01 - 10128 - H1".
             for (const auto& pick : {std::make_pair("hxComboBox", "H1"), std::make_pair("hyComboBox", "H2")}) {
                 auto* box = m->findChild<QComboBox*>(pick.first);
                 box->setCurrentIndex(box->findText(pick.second, Qt::MatchEndsWith));
             }
             m->findChild<QPushButton*>("okBtn")->click();
         },
         "useManualMagBandRadio", "MT02", QDir(mt02).dirName(), "does not have two mandatory magnetic channels",
         {Hx, Hy}},
        {"reference", DialogProcessSetupWizard::ReferencePage, "remoteStationRefCombo", "useNewRefChansRadio",
         "useElectricRefRadio", "manualEleRefSelectBtn", "DialogExEyChannelSelection",
         [](QWidget* m) {
             m->findChild<QRadioButton*>("e1LRadioBtn")->click();
             m->findChild<QRadioButton*>("e2R_RadioButton")->click();
             m->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
         },
         "manualRefSelectRadioBtn", "RR01", idOf(demo().mtRemote), "does not have two mandatory electric channels",
         {Rx, Ry}},
    };
    for (const HandPick& c : cases) {
        inWizard(*main->activePrjWindow(), idOf(demo().mtLocal), QSize(1200, 700), [&](DialogProcessSetupWizard& wizard) {
            nextUntil(wizard, c.pageIndex);
            ASSERT_FALSE(HasFatalFailure());
            auto* station = wizard.findChild<QComboBox*>(c.stationBox);
            auto* next = wizard.findChild<QPushButton*>("buttonNext");
            auto* manual = wizard.findChild<QRadioButton*>(c.manualRadio);
            const auto told = [&] { return orvtest::lines(wizard.warningTexts(c.pageIndex)); };
            for (const char* route : {"box", "timeline"}) {
                SCOPED_TRACE(std::string(c.page) + " page, " + c.lacking + " by the " + route);
                wizard.findChild<QRadioButton*>(c.otherSource)->click();
                chooseIn(station, "MT01");
                if (c.type)
                    wizard.findChild<QRadioButton*>(c.type)->click();
                ModalDriver driver;
                driver.then([&](QWidget* m) { return m->objectName() == c.dialog; }, c.pick);
                wizard.findChild<QPushButton*>(c.pickButton)->click();
                ASSERT_TRUE(driver.done()) << c.dialog << " was not shown";
                ASSERT_TRUE(manual->isChecked() && manual->isVisible());
                EXPECT_TRUE(next->isEnabled()) << told();

                if (QLatin1String(route) == QLatin1String("timeline"))
                    clickWizardBar(wizard, c.lackingId);
                else
                    chooseIn(station, c.lacking);
                ASSERT_TRUE(station->currentText().contains(c.lacking)) << station->currentText().toStdString();
                if (c.type) {
                    ASSERT_TRUE(wizard.findChild<QRadioButton*>(c.type)->isChecked());
                }
                orvtest::pictureWhenAsked(&wizard, QStringLiteral("wizard-%1-pick-then-%2-%3")
                                                       .arg(c.page, c.lacking, route));
                EXPECT_FALSE(wizard.warningTexts(c.pageIndex).filter(c.refusal).isEmpty())
                    << "with " << c.lacking << " chosen: " << told();
                EXPECT_FALSE(next->isEnabled()) << "Next stays enabled with " << c.lacking << " chosen";
                EXPECT_FALSE(manual->isChecked()) << "the pick made on MT01 stays checked, hidden";
                for (int component : c.components)
                    EXPECT_FALSE(wizard.channelIndices().value(component).isValid())
                        << c.lacking << " keeps MT01's "
                        << wizard.channelIndices().value(component).data().toString().toStdString();

                // MT01 again: its own channels, and the page lets it through.
                chooseIn(station, "MT01");
                EXPECT_TRUE(next->isEnabled()) << told();
            }
        });
    }
}

} // namespace
} // namespace userpaths
