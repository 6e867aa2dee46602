// The new-configuration dialog: the receiver lists, the enabling rule, the preset models and
// where each kind of configuration leads, and the remembered receiver type.
#include "configeditor/DialogConfigPreSettings.h"

#include "common/VtFileDialog.h"
#include "configeditor/CSAMTPrompt.h"
#include "configeditor/ConfigCreatorWindow.h"
#include "configeditor/SensorCalConfigDlg.h"
#include "configeditor/TDEMPrompt.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/SpecialComboBox.h"
#include "receiverconfig/WNConfigDlg.h"

#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// While alive, this object is VtExceptionHandler's message-box presenter: it answers every box
// with Ok without showing it and restores the previous presenter on destruction. Scope it around
// the actions whose boxes it should swallow.
class QuietBoxes : public MessageBoxPresenter {
public:
    QuietBoxes() : previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~QuietBoxes() override { VtExceptionHandler::setPresenter(previous); }
    int execBox(QMessageBox&) override { return QMessageBox::Ok; }

private:
    MessageBoxPresenter* previous;
};

class PreSettings : public ::testing::Test {
public:
    // The ConfigModel settings group is cleared before and after each test, so a stored receiver
    // type or survey name cannot leak between tests.
    void SetUp() override { QSettings().remove("ConfigModel"); }
    void TearDown() override {
        // Drops any file-dialog answerer a test installed.
        VtFileDialog::setAnswerer({});
        // Deleting a window also deletes its menus, which are top-level widgets of their own.
        for (ConfigCreatorWindow* window : editors()) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window;
        }
        QSettings().remove("ConfigModel");
    }
    static SpecialComboBox* box(DialogConfigPreSettings& d) { return d.findChild<SpecialComboBox*>("receiverTypeComboBox"); }
    static QPushButton* button(DialogConfigPreSettings& d, const char* name) { return d.findChild<QPushButton*>(name); }
    // Pressing the combo fills it with the public list, or with the private list when Shift is
    // held. The popup is closed and the text picked. When the text is not in that list, the ASSERT
    // ends only this helper, not the test.
    static void choose(DialogConfigPreSettings& d, const QString& text, bool privateList = false) {
        QTest::mousePress(box(d), Qt::LeftButton, privateList ? Qt::ShiftModifier : Qt::NoModifier);
        box(d)->hidePopup();
        box(d)->setCurrentText(text);
        ASSERT_EQ(box(d)->currentText(), text);
    }
    static QStringList entries(DialogConfigPreSettings& d) {
        QStringList texts;
        for (int i = 0; i < box(d)->count(); ++i)
            texts.append(box(d)->itemText(i));
        return texts;
    }
    // Collects every top-level ConfigCreatorWindow, which is how the tests count the editors a
    // button opened.
    static QList<ConfigCreatorWindow*> editors() {
        QList<ConfigCreatorWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<ConfigCreatorWindow*>(w))
                found.append(window);
        return found;
    }
    QString root() const { return QString::fromStdString(dir.path()); }
    orvtest::TempDir dir;
};

// Before any press the box offers only KVR-4M. A plain press swaps in the six public receivers and
// a Shift press the two private ones, and the selection then lands on the first private entry,
// ZNL-4M.
TEST_F(PreSettings, PlainAndShiftPressesListThePublicAndPrivateReceivers) {
    DialogConfigPreSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), "Prepare");
    EXPECT_EQ(entries(dialog), QStringList{"KVR-4M"});
    QTest::mousePress(box(dialog), Qt::LeftButton);
    box(dialog)->hidePopup();
    EXPECT_EQ(entries(dialog), QStringList({"KVR-4M", "KVR-4N", "KVR-1M", "KVR-6E", "ZNL-6E", "ZT40"}));
    QTest::mousePress(box(dialog), Qt::LeftButton, Qt::ShiftModifier);
    box(dialog)->hidePopup();
    EXPECT_EQ(entries(dialog), QStringList({"ZNL-4M", "ZKJ31-A"}));
    EXPECT_EQ(dialog.currentReceiverType(), RECEIVER_ZNL4M);
    EXPECT_TRUE(button(dialog, "rec_TDEM")->isEnabled());
}

TEST_F(PreSettings, EnablingRuleFollowsTheReceiver) {
    struct Case {
        const char* receiver;
        bool priv, sensor, csamt, tdem;
    };
    // Among these cases, sensor calibration is off only for KVR-1M, CSAMT is off only for ZKJ31-A,
    // and TDEM is on only for ZT40 and ZNL-4M; priv marks receivers picked from the Shift list.
    for (const Case& c : {Case{"KVR-1M", false, false, true, false}, Case{"ZKJ31-A", true, true, false, false},
                          Case{"ZT40", false, true, true, true}, Case{"ZNL-4M", true, true, true, true},
                          Case{"KVR-6E", false, true, true, false}}) {
        DialogConfigPreSettings dialog;
        choose(dialog, c.receiver, c.priv);
        EXPECT_EQ(button(dialog, "cal_Sensor")->isEnabled(), c.sensor) << c.receiver;
        EXPECT_EQ(button(dialog, "rec_CSAMT")->isEnabled(), c.csamt) << c.receiver;
        EXPECT_EQ(button(dialog, "rec_TDEM")->isEnabled(), c.tdem) << c.receiver;
        // KVR-1M is the only case with sensor false, so the tooltip names it.
        if (!c.sensor) {
            EXPECT_EQ(button(dialog, "cal_Sensor")->toolTip(), "KVR-1M does not support sensor calibration");
        }
        if (c.tdem) {
            EXPECT_EQ(button(dialog, "rec_TDEM")->toolTip(), "Configure a TDEM recording");
            // The caller owns the model buildNewModel returns. For these receivers an MT
            // orthogonal preset gives every listed E and H channel low-pass filter 2.
            std::unique_ptr<ConfigTreeModel> model(dialog.buildNewModel(SURVEY_TECHNIQUE_MT, LAYOUT_ORTHOGONAL));
            for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
                EXPECT_EQ(model->getChannelData(0, tag, ChannelSettingsItem::LowPassFilter).toInt(), 2) << c.receiver << tag;
        }
    }
}

TEST_F(PreSettings, StoredReceiverTypeOpensTheDialogWhenItIsOffered) {
    struct Case {
        int stored;
        const char* text;
        bool tdem;
    };
    // A stored type is used whenever the dialog offers it, even from the private list, as 10 gives
    // ZNL-4M. The value 99 matches nothing, so the box stays on KVR-4M with TDEM off.
    for (const Case& c : {Case{12, "ZT40", true}, Case{99, "KVR-4M", false}, Case{10, "ZNL-4M", true}}) {
        QSettings().setValue("ConfigModel/receiverType", c.stored);
        DialogConfigPreSettings dialog;
        EXPECT_EQ(box(dialog)->currentText(), c.text) << c.stored;
        EXPECT_EQ(button(dialog, "rec_TDEM")->isEnabled(), c.tdem) << c.stored;
    }
}

TEST_F(PreSettings, OnlyTheWindowFrameStoresTheReceiverType) {
    {
        DialogConfigPreSettings dialog;
        choose(dialog, "ZNL-6E");
        // The button alone leaves the setting unwritten; only the close event sent to the dialog
        // stores it, 5 for ZNL-6E.
        button(dialog, "pushButton")->click();
        EXPECT_FALSE(QSettings().contains("ConfigModel/receiverType"));
        QCloseEvent event;
        QApplication::sendEvent(&dialog, &event);
    }
    EXPECT_EQ(QSettings().value("ConfigModel/receiverType").toInt(), 5);
}

TEST_F(PreSettings, EachKindReachesItsEditorPromptDialogOrFile) {
    using Match = bool (*)(QWidget*);
    struct Case {
        const char* receiver;
        bool priv;
        const char* button;
        Match modal;      // the modal the kind opens, rejected; null for none
        int editors;      // editor windows opened
        bool writes;      // a direct write
    };
    // Each case gives the button, the modal it should raise (rejected at once), how many editor
    // windows it leaves and whether it asks for a save path. ZKJ31-A's MT and PN presets go
    // straight to a file, while KVR-4M's PN opens an editor.
    const std::vector<Case> cases = {
        {"KVR-4M", false, "rec_MT", nullptr, 1, false},
        {"KVR-4M", false, "rec_CSAMT", [](QWidget* m) { return qobject_cast<CSAMTPrompt*>(m) != nullptr; }, 0, false},
        {"ZT40", false, "rec_TDEM", [](QWidget* m) { return qobject_cast<TDEMPrompt*>(m) != nullptr; }, 0, false},
        {"KVR-4M", false, "cal_Sensor", [](QWidget* m) { return qobject_cast<SensorCalConfigDlg*>(m) != nullptr; }, 0, false},
        {"KVR-4M", false, "cal_Rx", nullptr, 0, true},
        {"KVR-4M", false, "sysTest_WN", [](QWidget* m) { return qobject_cast<WNConfigDlg*>(m) != nullptr; }, 0, false},
        {"KVR-4M", false, "sysTest_PN", nullptr, 1, false},
        {"ZKJ31-A", true, "rec_MT", nullptr, 0, true},
        {"ZKJ31-A", true, "sysTest_PN", nullptr, 0, true},
        {"KVR-4M", false, "sysTest_Self", nullptr, 0, true},
    };
    QSettings().setValue("ConfigModel/surveyName", "Kept");
    for (const Case& c : cases) {
        DialogConfigPreSettings dialog;
        choose(dialog, c.receiver, c.priv);
        int asked = 0;
        // The answerer counts each file-dialog request and cancels it with an empty list, so a
        // direct write asks for a path but writes nothing.
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) {
            ++asked;
            return QStringList();
        });
        ModalDriver driver;
        if (c.modal)
            driver.then(c.modal, [](QWidget* m) { qobject_cast<QDialog*>(m)->reject(); });
        button(dialog, c.button)->click();
        // done() is expected true in every case, with or without a modal step.
        EXPECT_TRUE(driver.done()) << c.button;
        EXPECT_EQ(editors().size(), c.editors) << c.receiver << " " << c.button;
        EXPECT_EQ(asked > 0, c.writes) << c.receiver << " " << c.button;
        // Closes this case's editors and clears the settings group so the next case counts from
        // zero; surveyName is then stored again.
        TearDown();
        QSettings().setValue("ConfigModel/surveyName", "Kept");
    }
    EXPECT_EQ(QSettings().value("ConfigModel/surveyName").toString(), "Kept");
}

TEST_F(PreSettings, PresetsOfTheTestJigAndTheSelfTestAreWritten) {
    struct Case {
        const char* receiver;
        bool priv;
        const char* button;
    };
    // Pre-made folders for the two preset files, each path fed to the save dialog.
    QDir().mkpath(root() + "/pn");
    QDir().mkpath(root() + "/self");
    for (const Case& c : {Case{"ZKJ31-A", true, "sysTest_PN"}, Case{"KVR-4M", false, "sysTest_Self"}}) {
        DialogConfigPreSettings dialog;
        choose(dialog, c.receiver, c.priv);
        const QString target = root() + (c.priv ? "/pn" : "/self") + "/config.json";
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{target}; });
        // Swallows the boxes the write raises, for this iteration only.
        QuietBoxes boxes;
        button(dialog, c.button)->click();
        ConfigTreeModel readBack;
        readBack.saveOnDestroy = false;
        ConfigJsonFileIO(&readBack).readFromJSON(target);
        // The PN preset for ZKJ31-A enables E1 and E5 with low-pass 3, gain 1 and Length1 0.5. The
        // self-test preset gives H1-H3 sensor type id 2 and leaves the survey name empty.
        if (c.priv) {
            for (const char* tag : {"E1", "E5"}) {
                EXPECT_TRUE(readBack.getChannelData(0, tag, ChannelSettingsItem::Enabled).toBool()) << tag;
                EXPECT_EQ(readBack.getChannelData(0, tag, ChannelSettingsItem::LowPassFilter).toInt(), 3) << tag;
                EXPECT_EQ(readBack.getChannelData(0, tag, ChannelSettingsItem::Gain).toInt(), 1) << tag;
                EXPECT_DOUBLE_EQ(readBack.getChannelData(0, tag, ChannelSettingsItem::Length1).toDouble(), 0.5) << tag;
            }
        } else {
            for (const char* tag : {"H1", "H2", "H3"})
                EXPECT_EQ(readBack.getChannelData(0, tag, ChannelSettingsItem::SensorTypeId).toInt(), 2) << tag;
            EXPECT_TRUE(readBack.data(readBack.getMetaIndex(ConfigMetaItem::SurveyName)).toString().isEmpty());
        }
    }
}

} // namespace
