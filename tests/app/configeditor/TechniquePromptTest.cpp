// The CSAMT and TDEM prompts on the real transmitter and sensor catalogues: remembered values,
// the time-zone menu, what each writes into a configuration model and in which order, the
// power-line question of the TDEM prompt and the frequency range of the CSAMT prompt.
#include "configeditor/CSAMTPrompt.h"
#include "configeditor/TDEMPrompt.h"

#include "configeditor/CsamtFrequencyTables.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/FreqSchedModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/TimezoneList.h"

#include "vtlib/base/ReceiverTypes.h"

#include "support/ModalDriver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Records which meta columns are written, in order.
class RecordingModel : public ConfigTreeModel {
public:
    // Clearing the base class's saveOnDestroy flag here means every RecordingModel in these tests
    // is built with it off.
    RecordingModel() { saveOnDestroy = false; }
    // The column is recorded before the write is passed on, so a write the base model refuses
    // still appears in metaColumns. Any index whose internal pointer matches that of
    // getMetaIndex(0) counts, so every column of that meta row is recorded.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override {
        if (index.isValid() && index.internalPointer() == getMetaIndex(0).internalPointer())
            metaColumns.append(index.column());
        return ConfigTreeModel::setData(index, value, role);
    }
    QList<int> metaColumns;
};

// Installs itself as the exception handler's message-box presenter for exactly its own lifetime
// and restores the one it replaced on destruction. Nested or consecutive Answers must therefore be
// destroyed in reverse order of creation.
class Answer : public MessageBoxPresenter {
public:
    explicit Answer(QString button) : choice(std::move(button)), previous(VtExceptionHandler::presenter()) {
        VtExceptionHandler::setPresenter(this);
    }
    ~Answer() override { VtExceptionHandler::setPresenter(previous); }
    // Records the title of each box, then clicks the button whose text equals the chosen label. If
    // no button matches, nothing is clicked. It returns 0 either way, so the prompt learns the
    // answer only through the clicked button.
    int execBox(QMessageBox& box) override {
        titles.append(box.windowTitle());
        for (QAbstractButton* b : box.buttons())
            if (b->text() == choice)
                b->click();
        return 0;
    }
    QStringList titles;

private:
    QString choice;
    MessageBoxPresenter* previous;
};

// Removes the "ConfigModel" settings group before and after each test, so remembered values never
// carry over. A test that wants remembered values writes them after SetUp and before building its
// prompt.
class Prompts : public ::testing::Test {
public:
    void SetUp() override { QSettings().remove("ConfigModel"); }
    void TearDown() override { QSettings().remove("ConfigModel"); }
    // Looks a child widget up by object name. A missing widget gives a non-fatal failure naming it
    // and a null return, and the test then carries on.
    template <class T> static T* w(QWidget* dialog, const char* name) {
        T* widget = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Reads column 1 of row `type` from a freshly built sensor catalogue, treating the row number
    // as the sensor type id.
    static QString sensorName(int type) {
        SensorModel catalogue;
        return catalogue.index(type, 1).data().toString();
    }
};

TEST_F(Prompts, WithoutRememberedValuesTheDefaultsAreChosen) {
    TDEMPrompt prompt(96000);
    EXPECT_EQ(prompt.windowTitle(), "TDEM Config");
    EXPECT_TRUE(w<QLineEdit>(&prompt, "projNameLineEdit")->text().isEmpty());
    TimezoneList zones;
    auto* tz = w<QPushButton>(&prompt, "btn_selectTz");
    EXPECT_EQ(tz->property("idx").toInt(), zones.defaultIndex);
    EXPECT_EQ(w<QComboBox>(&prompt, "cmbJexType")->currentIndex(), 0);
    auto* tx = w<QComboBox>(&prompt, "cmb_txType");
    EXPECT_EQ(tx->currentIndex(), 0);
    // Reads column 6 of the first transmitter row, under the combo's own root index, as that
    // transmitter's sensor type. The label must then show the catalogue name for that type.
    const int sensor = tx->model()->index(0, 6, tx->rootModelIndex()).data().toInt();
    EXPECT_EQ(w<QLabel>(&prompt, "lbl_txSensorType")->text(), sensorName(sensor));
    // Without this, an empty catalogue name and an empty label would satisfy the previous check.
    EXPECT_FALSE(w<QLabel>(&prompt, "lbl_txSensorType")->text().isEmpty());
    EXPECT_EQ(w<QComboBox>(&prompt, "transmissionFreqCmb")->currentText(), "5 Hz");
    EXPECT_EQ(w<QComboBox>(&prompt, "cmb_wireSize")->currentIndex(), 3);
    // The header is compared byte for byte with a fixed hex string built for a prompt made with
    // 96000.
    EXPECT_EQ(prompt.scheduleHeader().toBytes().toHex(), "0a02" "00000000" "00770100" "01" "00" "0000000000000000");
}

TEST_F(Prompts, RememberedValuesAreRestored) {
    TimezoneList zones;
    const int berlin = zones.tzIds.indexOf("Europe/Berlin");
    ASSERT_GE(berlin, 0);
    struct Case {
        QVariant zone;
        int driver, transmitter;
        int expectedTransmitter;
    };
    // Driver 2 drives transmitter 4 only: a remembered 1 leaves its first transmitter.
    for (const Case& c : {Case{zones.labels.at(berlin), 2, 4, 4}, Case{"Europe/Berlin", 2, 1, 4}, Case{"Europe/Berlin", 1, 1, 1}}) {
        // Each iteration overwrites every key before constructing the prompt, because the prompt
        // reads the remembered values when it is built.
        QSettings settings;
        settings.setValue("ConfigModel/surveyName", "Ridge");
        settings.setValue("ConfigModel/timezone", c.zone);
        settings.setValue("ConfigModel/transmitterDriverType", c.driver);
        settings.setValue("ConfigModel/transmitterType", c.transmitter);
        CSAMTPrompt prompt(24000);
        EXPECT_EQ(w<QLineEdit>(&prompt, "le_projName")->text(), "Ridge");
        EXPECT_EQ(w<QPushButton>(&prompt, "btn_selectTz")->property("idx").toInt(), berlin);
        RecordingModel model;
        prompt.populateConfigModel(&model);
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TransmitterDriverType)).toInt(), c.driver);
        EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TransmitterType)).toInt(), c.expectedTransmitter)
            << c.driver << "/" << c.transmitter;
    }
}

TEST_F(Prompts, ZoneChosenInASubmenuIsWrittenAsIdentifierWithTodaysOffset) {
    TDEMPrompt prompt(24000);
    TimezoneList zones;
    const int index = zones.tzIds.indexOf("America/Argentina/Cordoba");
    ASSERT_GE(index, 0);
    QMenu* menu = w<QPushButton>(&prompt, "btn_selectTz")->menu();
    ASSERT_NE(menu, nullptr);
    // The n-th action of the menu, walked depth-first, stands for zone n.
    QList<QAction*> actions;
    // A std::function is used so the lambda can call itself on submenus. Only leaf actions are
    // collected, in menu order.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions())
            a->menu() ? walk(a->menu()) : actions.append(a);
    };
    walk(menu);
    // One leaf per zone is what lets action n stand for zone n in the lookup below.
    ASSERT_EQ(actions.size(), zones.tzIds.size());
    actions.at(index)->trigger();
    EXPECT_EQ(w<QPushButton>(&prompt, "btn_selectTz")->text(), actions.at(index)->text());
    RecordingModel model;
    prompt.populateConfigModel(&model);
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TimeZoneName)).toString(), "America/Argentina/Cordoba");
    // The expected offset is computed at run time for the current moment, so the check holds on
    // either side of a daylight-saving change.
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::UtcOffset)).toInt(),
              QTimeZone("America/Argentina/Cordoba").offsetFromUtc(QDateTime::currentDateTime()));
}

TEST_F(Prompts, TdemWritesItsFieldsInOrderWithOneContinuousRecord) {
    TDEMPrompt prompt(24000);
    w<QComboBox>(&prompt, "transmissionFreqCmb")->setCurrentText("1 Hz");
    w<QSpinBox>(&prompt, "spn_txSensorSerial")->setValue(77);
    RecordingModel model;
    // The receiver type is set before populating. Clearing metaColumns afterwards keeps only the
    // writes made by populateConfigModel.
    model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), int(RECEIVER_ZT40));
    model.metaColumns.clear();
    prompt.populateConfigModel(&model);
    // Sixteen meta writes in this exact order. Column 19 comes before 18, so the order is part of
    // what is checked, not just the set of columns.
    EXPECT_EQ(model.metaColumns, QList<int>({2, 3, 8, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 18}));

    // A continuous "1 Hz" transmission must produce exactly one schedule record.
    const auto records = model.data(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].toBytes().toHex(), "0000803fffff0100002041" "0a00" "0100" "00000000" "0000");
    // The same header layout as in the defaults test, here from a prompt made with 24000. Its
    // bytes differ from that one's.
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>().toBytes().toHex(),
              "0a02" "00000000" "c05d0000" "01" "01" "0000000000000000");
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TxScheduleEnabled)).value<QVector<bool>>(), QVector<bool>{true});
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::SurveyTechnique)).toInt(), 4);
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TxWireSize)).toString(),
              w<QComboBox>(&prompt, "cmb_wireSize")->itemText(3));
    // Every electric channel of receiver 0 ends up disabled.
    for (const char* tag : {"E1", "E2", "E3", "E4", "E5"})
        EXPECT_FALSE(model.getChannelData(0, tag, ChannelSettingsItem::Enabled).toBool()) << tag;
    // Each of the six H channels gets sensor type id 18, with gain and low-pass filter both 0.
    for (const char* tag : {"H1", "H2", "H3", "H4", "H5", "H6"}) {
        EXPECT_EQ(model.getChannelData(0, tag, ChannelSettingsItem::SensorTypeId).toInt(), 18) << tag;
        EXPECT_EQ(model.getChannelData(0, tag, ChannelSettingsItem::Gain).toInt(), 0) << tag;
        EXPECT_EQ(model.getChannelData(0, tag, ChannelSettingsItem::LowPassFilter).toInt(), 0) << tag;
    }
}

TEST_F(Prompts, TdemAcceptNeedsASensorSerialAndAsksAboutPowerLineHarmonics) {
    struct Case {
        const char* powerLine;
        const char* transmission;
        bool asks;
    };
    // The question is expected only for a 60 Hz line with 25 Hz transmission or a 50 Hz line with
    // 30 Hz. Every other pairing here must be accepted without a box.
    for (const Case& c : {Case{"60 Hz", "25 Hz", true}, Case{"50 Hz", "30 Hz", true}, Case{"60 Hz", "30 Hz", false},
                          Case{"50 Hz", "25 Hz", false}, Case{"60 Hz", "5 Hz", false}, Case{"50 Hz", "1 Hz", false}}) {
        TDEMPrompt prompt(24000);
        auto* accept = w<QPushButton>(&prompt, "saveBtn");
        auto* serial = w<QSpinBox>(&prompt, "spn_txSensorSerial");
        // The serial starts at 0, which counts as invalid; setting it back to 0 below restores
        // both the disabled state and the tooltip.
        EXPECT_FALSE(accept->isEnabled());
        serial->setValue(12);
        EXPECT_TRUE(accept->isEnabled());
        EXPECT_TRUE(accept->toolTip().isEmpty());
        serial->setValue(0);
        EXPECT_FALSE(accept->isEnabled());
        EXPECT_EQ(accept->toolTip(), "A valid serial number must be entered");
        serial->setValue(12);
        w<QComboBox>(&prompt, "cmb_powerLineFreq")->setCurrentText(c.powerLine);
        w<QComboBox>(&prompt, "transmissionFreqCmb")->setCurrentText(c.transmission);
        {
            // This inner scope ends the Cancel presenter before the accepting one is installed, so
            // the presenter chain is restored in order.
            Answer cancel("Cancel");
            accept->click();
            EXPECT_EQ(cancel.titles, c.asks ? QStringList{"Confirm Action"} : QStringList()) << c.powerLine << c.transmission;
            // QDialog::Rejected is 0, the result a dialog holds before it finishes. This line
            // therefore checks only that cancelling did not accept.
            EXPECT_EQ(prompt.result(), c.asks ? QDialog::Rejected : QDialog::Accepted);
            // Cancelling must leave the chosen transmission frequency as it was.
            EXPECT_EQ(w<QComboBox>(&prompt, "transmissionFreqCmb")->currentText(), c.transmission);
        }
        if (c.asks) {
            // Clicking "Accept and Continue" in the same box must let the dialog accept.
            Answer go("Accept and Continue");
            accept->click();
            EXPECT_EQ(prompt.result(), QDialog::Accepted);
        }
    }
}

TEST_F(Prompts, CsamtDefaultsGiveFiftyFourFrequenciesAndTheirCycle) {
    CSAMTPrompt prompt(24000);
    EXPECT_EQ(prompt.windowTitle(), "Prepare CSAMT");
    // With default settings the list is ascending, from 1.05148 up to 9216, and every frequency
    // becomes a chosen record.
    ASSERT_EQ(prompt.frequencies().size(), 54u);
    EXPECT_FLOAT_EQ(prompt.frequencies().front(), 1.05148f);
    EXPECT_FLOAT_EQ(prompt.frequencies().back(), 9216.0f);
    EXPECT_EQ(prompt.chosenRecords().size(), 54u);
    EXPECT_EQ(w<QLabel>(&prompt, "freqLegend")->text(), "Transmission table (cycles every 29m 11s)");
    EXPECT_TRUE(w<QLabel>(&prompt, "freqCountErrorText")->isHidden());
    auto* ok = w<QPushButton>(&prompt, "okBtn");
    // The serial still defaults to 0, so the button is disabled with the serial hint. The back
    // button stays hidden on the first page.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(ok->toolTip(), "A valid serial number must be entered");
    EXPECT_TRUE(w<QPushButton>(&prompt, "backBtn")->isHidden());
}

TEST_F(Prompts, CsamtDensityAndPowerLineChooseTheTableRows) {
    CSAMTPrompt prompt(24000);
    w<QSpinBox>(&prompt, "spn_txSensorSerial")->setValue(5);
    auto* density = w<QComboBox>(&prompt, "cmb_OctaveFreq");
    // Density 2 halves the default 54 entries to 27 and density 8 doubles them to 108, and the
    // highest stays 9216 in each case.
    density->setCurrentText("2");
    ASSERT_EQ(prompt.frequencies().size(), 27u);
    EXPECT_FLOAT_EQ(prompt.frequencies().back(), 9216.0f);
    EXPECT_FLOAT_EQ(prompt.frequencies().front(), 1.25033f);
    EXPECT_EQ(w<QLabel>(&prompt, "freqLegend")->text(), "Transmission table (cycles every 14m 54s)");

    density->setCurrentText("8");
    ASSERT_EQ(prompt.frequencies().size(), 108u);
    // Too many frequencies shows the error label and disables OK even though a valid serial was
    // set.
    EXPECT_FALSE(w<QLabel>(&prompt, "freqCountErrorText")->isHidden());
    EXPECT_EQ(w<QLabel>(&prompt, "freqCountErrorText")->text(), "Too many frequencies selected");
    auto* ok = w<QPushButton>(&prompt, "okBtn");
    EXPECT_FALSE(ok->isEnabled());
    // A low bound of 7 still leaves too many entries, but 8 brings the count within the limit.
    // That enables OK and hides the error.
    w<QSlider>(&prompt, "slide_freqSchedLow")->setValue(7);
    EXPECT_FALSE(ok->isEnabled());
    w<QSlider>(&prompt, "slide_freqSchedLow")->setValue(8);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(w<QLabel>(&prompt, "freqCountErrorText")->isHidden());

    // Row 9 and row 43 of the two tables differ; the list is ascending, so row r is entry 107 - r.
    EXPECT_FLOAT_EQ(prompt.frequencies()[107 - 43], 256.0f);
    // For example, row 9 becomes entry 107 - 9 = 98, which reads 4608 under the 50 Hz table.
    w<QComboBox>(&prompt, "cmb_powerLineFreq")->setCurrentText("50 Hz");
    EXPECT_FLOAT_EQ(prompt.frequencies()[107 - 9], 4608.0f);
    EXPECT_FLOAT_EQ(prompt.frequencies()[107 - 43], 243.81f);
}

TEST_F(Prompts, CsamtSlidersNeverCrossAndMovingThemSwitchesEveryRecordOnAgain) {
    CSAMTPrompt prompt(24000);
    auto* low = w<QSlider>(&prompt, "slide_freqSchedLow");
    auto* high = w<QSlider>(&prompt, "slide_freqSchedHigh");
    // Pushing the low slider above the high one clamps it to the high value, 20, instead of
    // crossing.
    high->setValue(20);
    low->setValue(30);
    EXPECT_EQ(low->value(), 20);
    EXPECT_EQ(high->value(), 20);
    low->setValue(10);
    // The legend is captured for the full 10..20 range, so the change after unchecking one row can
    // be seen.
    const QString full = w<QLabel>(&prompt, "freqLegend")->text();

    ModalDriver driver;
    // When the frequency-schedule dialog opens modally, the driver unchecks its first row and
    // accepts it.
    driver.then([](QWidget* m) { return qobject_cast<DialogFreqSchedule*>(m) != nullptr; },
                [](QWidget* m) {
                    auto* view = m->findChild<QAbstractItemView*>();
                    ASSERT_NE(view, nullptr);
                    view->model()->setData(view->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
                    qobject_cast<QDialog*>(m)->accept();
                });
    w<QPushButton>(&prompt, "btn_ViewFreqTable")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(prompt.enabledMask().count(false), 1);
    EXPECT_NE(w<QLabel>(&prompt, "freqLegend")->text(), full);
    // Moving a slider re-enables every record in the new range. A range of 10..19 inclusive gives
    // 19 - 10 + 1 = 10 entries, all true.
    high->setValue(19);
    EXPECT_EQ(prompt.enabledMask(), QVector<bool>(10, true));
}

TEST_F(Prompts, CsamtWritesTheChosenRangeAndSwitchesOffAllButH1) {
    CSAMTPrompt prompt(24000);
    w<QSlider>(&prompt, "slide_freqSchedLow")->setValue(2);
    w<QSlider>(&prompt, "slide_freqSchedHigh")->setValue(5);
    RecordingModel model;
    model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), int(RECEIVER_KVR4M));
    // E1's state is captured before populating, to show that the prompt leaves it untouched.
    const bool e1 = model.getChannelData(0, "E1", ChannelSettingsItem::Enabled).toBool();
    model.metaColumns.clear();
    prompt.populateConfigModel(&model);
    // Twelve meta writes: the same order as the TDEM prompt for the first ten, without 14 to 17.
    EXPECT_EQ(model.metaColumns, QList<int>({2, 3, 8, 6, 7, 9, 10, 11, 12, 13, 19, 18}));
    const auto records = model.data(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    // Slider values 2 through 5 inclusive give four records, starting at list entry 2.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_FLOAT_EQ(records.front().frequency, static_cast<float>(prompt.frequencies()[2]));
    EXPECT_EQ(model.data(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>().recordCount, 4);
    // Of the magnetic channels only H1 stays enabled, while E1 keeps its earlier state.
    EXPECT_TRUE(model.getChannelData(0, "H1", ChannelSettingsItem::Enabled).toBool());
    EXPECT_FALSE(model.getChannelData(0, "H2", ChannelSettingsItem::Enabled).toBool());
    EXPECT_FALSE(model.getChannelData(0, "H3", ChannelSettingsItem::Enabled).toBool());
    EXPECT_EQ(model.getChannelData(0, "E1", ChannelSettingsItem::Enabled).toBool(), e1);
}

TEST_F(Prompts, CsamtTransmitterWithPlannedCurrentHasASecondPage) {
    // A remembered driver type of 2 selects a transmitter whose prompt has a second page. The OK
    // button reads "Next" until that page is shown.
    QSettings().setValue("ConfigModel/transmitterDriverType", 2);
    CSAMTPrompt prompt(24000);
    ASSERT_EQ(prompt.findChild<QComboBox*>("cmb_txType")->currentText(), "GXR-20+");
    w<QSpinBox>(&prompt, "spn_txSensorSerial")->setValue(9);
    auto* ok = w<QPushButton>(&prompt, "okBtn");
    EXPECT_EQ(ok->text(), "Next");
    ok->click();
    EXPECT_EQ(w<QStackedWidget>(&prompt, "stackedWidget")->currentIndex(), 1);
    EXPECT_FALSE(w<QPushButton>(&prompt, "backBtn")->isHidden());
    EXPECT_EQ(ok->text(), "Ok");
    // Moving to the second page must not finish the dialog; only the second click accepts it.
    EXPECT_EQ(prompt.result(), 0);
    ok->click();
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
}

} // namespace
