// The white-noise configuration dialog: choosing a noise type, the card-space estimate, and
// the saved configuration read back through the reader.
#include "receiverconfig/WNConfigDlg.h"

#include "BoxRecorder.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/LayoutGeometries.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"

#include "common/VtFileDialog.h"
#include "plots/TrayMessageHook.h"

#include "support/TempDir.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/TransmitterTypes.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {
// A receiver node that reports a given channel count, as no receiver model has one channel.
class ChannelCountModel : public ConfigTreeModel {
public:
    // Only the two channel-count columns of the receiver node are overridden; every other index
    // goes to the base model, so the dialog sees the given counts whatever the receiver type.
    ChannelCountModel(int electric, int magnetic) : electric(electric), magnetic(magnetic) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (index == getReceiverIndex(ReceiverPanelItem::ElectricChannelCount))
            return electric;
        if (index == getReceiverIndex(ReceiverPanelItem::MagneticChannelCount))
            return magnetic;
        return ConfigTreeModel::data(index, role);
    }
    int electric;
    int magnetic;
};

void prepare(ConfigTreeModel& model, int receiverType, int mode) {
    // Turning off saveOnDestroy keeps the model from persisting. The schedule mode is set on the
    // first scheduled item.
    model.saveOnDestroy = false;
    model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), receiverType);
    model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique), int(SURVEY_TECHNIQUE_MT));
    model.setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), int(LAYOUT_WHITE_NOISE));
    model.setData(model.getScheduledItemIndex(0, ScheduleDataItem::Mode), mode);
}

class WNConfigDlgTest : public ::testing::Test {
protected:
    // Each test starts from cleared settings groups. Tray titles are collected into tray, and
    // every file-dialog request counts in dialogsAsked and takes the next queued answer, or an
    // empty list when none is queued.
    void SetUp() override {
        QSettings().remove("ConfigModel");
        QSettings().remove("network");
        prepare(model, RECEIVER_KVR4M, RECORDING_MODE_SPARSE);
        TrayMessageHook::setHandler([this](const QString& title, const QString&) { tray << title; });
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request&) {
            ++dialogsAsked;
            return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
        });
    }
    // The hooks capture this fixture, so they are removed before it is destroyed.
    void TearDown() override {
        VtFileDialog::setAnswerer(nullptr);
        TrayMessageHook::setHandler(nullptr);
        QSettings().remove("network");
    }

    template <typename W>
    static W* widget(QDialog& dialog, const char* name) {
        W* found = dialog.findChild<W*>(name);
        // EXPECT_NE is used because ASSERT cannot appear in a function returning a value; a
        // missing widget records a failure and the helper returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void choose(QDialog& dialog, const QString& scheme) {
        auto* combo = widget<QComboBox>(dialog, "decSchemeCmb");
        const int row = combo->findText(scheme);
        // ASSERT_GE in a void helper returns from the helper only, so the test goes on with the
        // combo unchanged.
        ASSERT_GE(row, 0) << scheme.toStdString();
        combo->setCurrentIndex(row);
    }
    QString file(const char* name) const { return QString::fromStdString(dir.file(name)); }

    orvtest::TempDir dir{"wncfg"};
    ConfigTreeModel model;
    QStringList answers;
    QStringList tray;
    int dialogsAsked = 0;
    // The recorder is checked for exactly one entry after the failed write below.
    BoxRecorder boxes;
};
} // namespace

TEST_F(WNConfigDlgTest, SaveWaitsForANoiseTypeAndTheLongTermSchemeIsShownFirst) {
    WNConfigDlg dialog(&model);
    auto* save = widget<QPushButton>(dialog, "btnSave");
    EXPECT_FALSE(save->isEnabled());
    for (const char* name : {"btnBroad", "btnHigh", "btnLow"})
        EXPECT_FALSE(widget<QRadioButton>(dialog, name)->isChecked()) << name;
    // On a KVR4M in sparse mode the long-term scheme is current, and no noise type is chosen yet.
    EXPECT_EQ(widget<QComboBox>(dialog, "decSchemeCmb")->currentText(), "24ksps Longterm");
    // 0.00216 GiB per channel and hour on five channels.
    EXPECT_EQ(widget<QLabel>(dialog, "estDiskUsageLbl")->text(), "11.06 MB / Hour");
    EXPECT_FALSE(widget<QToolButton>(dialog, "dataDensityHelpBtn")->toolTip().isEmpty());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(widget<QRadioButton>(dialog, "btnHigh"), Qt::LeftButton);
    // Choosing any noise type enables Save.
    EXPECT_TRUE(save->isEnabled());
    if (const QByteArray shots = qgetenv("ORV_SCREENSHOT_DIR"); !shots.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(shots) + "/wn_config_dialog.png");
}

TEST_F(WNConfigDlgTest, CardSpacePerHourFollowsSchemeAndChannels) {
    const struct {
        int electric;
        int magnetic;
        const char* scheme;
        const char* text;
    } cases[] = {
        {2, 3, "24000 s/s", "1.38 GB / Hour"},
        {1, 0, "30 s/s", "452.98 kB / Hour"},
        {2, 0, "30 s/s", "905.97 kB / Hour"},
        {1, 0, "2400 s/s", ""},
    };
    // A fresh model per case gives each dialog its own channel counts in continuous mode. The
    // estimate scales with channels: one electric channel at 30 s/s gives 452.98 kB per hour, and
    // two give 905.97 kB.
    for (const auto& c : cases) {
        ChannelCountModel counted(c.electric, c.magnetic);
        prepare(counted, RECEIVER_KVR4M, RECORDING_MODE_CONTINUOUS);
        WNConfigDlg dialog(&counted);
        choose(dialog, c.scheme);
        const QString text = widget<QLabel>(dialog, "estDiskUsageLbl")->text();
        // An empty expected text checks only the " / Hour" suffix, as for the 2400 s/s case.
        if (*c.text)
            EXPECT_EQ(text, c.text) << c.scheme;
        else
            EXPECT_TRUE(text.endsWith(" / Hour")) << text.toStdString();
        EXPECT_FALSE(widget<QToolButton>(dialog, "dataDensityHelpBtn")->toolTip().isEmpty()) << c.scheme;
    }
}

// On a receiver where the long-term scheme is not offered, the first offered scheme shows.
TEST_F(WNConfigDlgTest, WithoutTheLongTermSchemeTheFirstOfferedOneShows) {
    ConfigTreeModel fast;
    prepare(fast, RECEIVER_KVR4N, RECORDING_MODE_CONTINUOUS);
    WNConfigDlg dialog(&fast);
    auto* combo = widget<QComboBox>(dialog, "decSchemeCmb");
    ASSERT_GT(combo->count(), 0);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The label no longer shows the Qt Designer placeholder, so the estimate was filled in for the
    // first offered scheme.
    EXPECT_NE(widget<QLabel>(dialog, "estDiskUsageLbl")->text(), "TextLabel");
}

TEST_F(WNConfigDlgTest, SavingWritesTheNoiseTypeToEveryMagneticChannelAndReadsBack) {
    model.setData(model.getScheduledItemIndex(0, ScheduleDataItem::Mode), int(RECORDING_MODE_CONTINUOUS));
    // The gain of 2 gives the electric snapshot a non-default value, so an overwrite on save would
    // show.
    model.setChannelData(0, "E1", ChannelSettingsItem::Gain, 2);
    // Twenty columns of E1 and E2 are recorded before saving and compared afterwards.
    QList<QVariant> electricBefore;
    for (const char* tag : {"E1", "E2"})
        for (int column = 0; column < 20; ++column)
            electricBefore << model.getChannelData(0, tag, column);

    WNConfigDlg dialog(&model);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(widget<QRadioButton>(dialog, "btnLow"), Qt::LeftButton);
    choose(dialog, "2400 s/s");
    widget<QLineEdit>(dialog, "surveyNameEntry")->setText("Noise survey");
    widget<QLineEdit>(dialog, "siteNameEntry")->setText("Bench 3");
    widget<QLineEdit>(dialog, "operatorEntry")->setText("A. Field");
    widget<QLineEdit>(dialog, "companyEntry")->setText("Orvanta Geo");
    widget<QPlainTextEdit>(dialog, "configNotesEntry")->setPlainText("Shielded room");
    // The help button's tooltip is captured before saving, because it is what the dialog stores as
    // the density text.
    const QString description = widget<QToolButton>(dialog, "dataDensityHelpBtn")->toolTip();
    // The queued path is what the file dialog returns, so the save writes there.
    answers << file("config.json");
    QTest::mouseClick(widget<QPushButton>(dialog, "btnSave"), Qt::LeftButton);

    // A successful save accepts and hides the dialog and raises one tray message.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(tray, QStringList({"Configuration Saved"}));
    // The low-noise choice puts SENSOR_KCR40H on every magnetic channel.
    for (const char* tag : {"H1", "H2", "H3"})
        EXPECT_EQ(configValueToInt(model.getChannelData(0, tag, ChannelSettingsItem::SensorTypeId)), SENSOR_KCR40H)
            << tag;
    QList<QVariant> electricAfter;
    for (const char* tag : {"E1", "E2"})
        for (int column = 0; column < 20; ++column)
            electricAfter << model.getChannelData(0, tag, column);
    // The electric channels are left exactly as they were.
    EXPECT_EQ(electricAfter, electricBefore);
    const int scheme = configValueToInt(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme)));
    EXPECT_EQ(scheme, DecimationModel::DEC_2400_24K);
    EXPECT_EQ(model.data(model.getScheduledItemIndex(0, ScheduleDataItem::DensityText)).toString(), description);

    // A fresh model read from the written file checks that the meta fields, notes, scheme and
    // sensor types survive the round trip.
    ConfigTreeModel readBack;
    readBack.saveOnDestroy = false;
    ConfigJsonFileIO(&readBack).readFromJSON(file("config.json"));
    auto metaText = [&readBack](int column) { return readBack.data(readBack.getMetaIndex(column)).toString(); };
    EXPECT_EQ(metaText(ConfigMetaItem::SurveyName), "Noise survey");
    EXPECT_EQ(metaText(ConfigMetaItem::StationName), "Bench 3");
    EXPECT_EQ(metaText(ConfigMetaItem::OperatorName), "A. Field");
    EXPECT_EQ(metaText(ConfigMetaItem::CompanyName), "Orvanta Geo");
    EXPECT_EQ(readBack.data(readBack.getScheduledItemIndex(0, ScheduleDataItem::Notes)).toString(), "Shielded room");
    EXPECT_EQ(configValueToInt(readBack.data(readBack.getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme))),
              DecimationModel::DEC_2400_24K);
    for (const char* tag : {"H1", "H2", "H3"})
        EXPECT_EQ(configValueToInt(readBack.getChannelData(0, tag, ChannelSettingsItem::SensorTypeId)), SENSOR_KCR40H)
            << tag;
}

TEST_F(WNConfigDlgTest, CancelledFileDialogClosesAndAWriteErrorKeepsTheDialogOpen) {
    {
        // With no queued answer the file dialog returns an empty list. The dialog is still
        // accepted and closes without a tray message, yet the broadband choice has already put
        // SENSOR_KCR145 on H2. The block ends this dialog before the next one is built.
        WNConfigDlg dialog(&model);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(widget<QRadioButton>(dialog, "btnBroad"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
        EXPECT_EQ(dialogsAsked, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(tray.isEmpty());
        EXPECT_EQ(configValueToInt(model.getChannelData(0, "H2", ChannelSettingsItem::SensorTypeId)), SENSOR_KCR145);
    }
    // A folder that cannot be made: the writer's error is shown, nothing closes.
    ASSERT_TRUE(QFile(file("plain")).open(QIODevice::WriteOnly));
    WNConfigDlg dialog(&model);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(widget<QRadioButton>(dialog, "btnHigh"), Qt::LeftButton);
    answers << file("plain") + "/config.json";
    QTest::mouseClick(widget<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
    // After the failed write the dialog stays open and rejected, and exactly one box is recorded.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(tray.isEmpty());
    EXPECT_EQ(configValueToInt(model.getChannelData(0, "H1", ChannelSettingsItem::SensorTypeId)), SENSOR_ZKCR20);
}
