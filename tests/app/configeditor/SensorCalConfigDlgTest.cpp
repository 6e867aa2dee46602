// The sensor-calibration dialog on real configuration models and the real sensor catalogue:
// one row per magnetic channel, the serial checks and their texts, saving into "config.json"
// and loading one, including the refused file of a receiver without magnetic channels.
#include "configeditor/SensorCalConfigDlg.h"

#include "calibration/SensorProxyModel.h"
#include "common/VtFileDialog.h"
#include "configeditor/ChanMetadata.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Swallows message boxes like the other suite's presenter, but records each box's window title so
// tests can check which boxes were raised and in what order.
class QuietBoxes : public MessageBoxPresenter {
public:
    QuietBoxes() : previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~QuietBoxes() override { VtExceptionHandler::setPresenter(previous); }
    int execBox(QMessageBox& box) override {
        titles.append(box.windowTitle());
        return QMessageBox::Ok;
    }
    QStringList titles;

private:
    MessageBoxPresenter* previous;
};

class SensorCal : public ::testing::Test {
public:
    void SetUp() override {
        model.saveOnDestroy = false;
        // LayoutGeometry 3 is set first so the load test can show that a loaded file does not
        // replace it.
        model.setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), 3);
    }
    void TearDown() override { VtFileDialog::setAnswerer({}); }
    // Sets the receiver type before a dialog is built, which decides the magnetic rows the dialog
    // shows.
    void receiver(int type) { model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), type); }
    QString root() const { return QString::fromStdString(dir.path()); }
    // The sensor-list row of a catalogue sensor that is numbered by hand (or reports itself).
    static int sensorRow(SensorCalConfigDlg& dialog, bool reportsItself) {
        // Scans the sensor combo's proxy model of the first row and returns the first row whose
        // SensorCommsType equals 1 exactly when reportsItself is true, or -1 when none does.
        auto* proxy = qobject_cast<SensorProxyModel*>(dialog.channelRows().first()->sensorBox()->model());
        for (int row = 0; row < proxy->rowCount(); ++row)
            if ((proxy->data(row, SensorModel::SensorCommsType, Qt::DisplayRole).toInt() == 1) == reportsItself)
                return row;
        return -1;
    }
    // A calibration recording fits whatever the temporary folder's drive holds.
    static void onLargeCard(SensorCalConfigDlg& dialog) {
        // volumeSpace is the dialog's hook for drive space; both values are 2^40, so any save
        // passes the size check.
        dialog.volumeSpace = [](const QString&) { return ConfigJsonFileIO::VolumeSpace{1LL << 40, 1LL << 40}; };
    }
    // Clicks the checkbox only when its state differs, so the dialog reacts as to a user toggle,
    // then picks the sensor and the serial; the serial is set even when its box is disabled.
    static void setRow(ChanMetadata* row, bool on, int sensorRowIndex, int serial) {
        if (row->isChecked() != on)
            row->checkBox()->click();
        row->sensorBox()->setCurrentIndex(sensorRowIndex);
        row->serialBox()->setValue(serial);
    }

    ConfigTreeModel model;
    orvtest::TempDir dir;
};

// ZKJ31-A has no magnetic channel, so no row is built, save stays off, and only the three unnamed
// column-header labels remain.
TEST_F(SensorCal, ReceiverWithoutMagneticChannelsShowsOnlyTheTitles) {
    receiver(RECEIVER_ZKJ31A);
    SensorCalConfigDlg dialog(&model);
    EXPECT_EQ(dialog.windowTitle(), "Sensor configuration");
    EXPECT_TRUE(dialog.channelRows().isEmpty());
    EXPECT_EQ(dialog.findChild<QLabel*>("warningLbl")->text(), "At least one magnetic channel is required for a sensor calibration");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btn_Save")->isEnabled());
    QStringList titles;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->objectName().isEmpty())
            titles.append(label->text());
    EXPECT_EQ(titles, QStringList({"Enabled", "Sensor Type", "Serial number"}));
}

TEST_F(SensorCal, SerialChecksNameTheRowsInOrder) {
    receiver(RECEIVER_KVR4M);
    SensorCalConfigDlg dialog(&model);
    // Rows are keyed by channel tag, and every serial box starts disabled.
    ASSERT_EQ(dialog.channelRows().keys(), QStringList({"H1", "H2", "H3"}));
    for (ChanMetadata* row : dialog.channelRows())
        EXPECT_FALSE(row->serialBox()->isEnabled());
    const int manual = sensorRow(dialog, false);
    const int automatic = sensorRow(dialog, true);
    ASSERT_GE(manual, 0);
    auto* warning = dialog.findChild<QLabel*>("warningLbl");
    auto* save = dialog.findChild<QPushButton*>("btn_Save");
    ChanMetadata* h1 = dialog.channelRows().value("H1");
    ChanMetadata* h2 = dialog.channelRows().value("H2");
    ChanMetadata* h3 = dialog.channelRows().value("H3");

    struct Case {
        int s1, s2, s3;
        bool on2, on3;
        const char* text;
    };
    // Only enabled rows are checked. Case 1 flags H1's zero serial while H2 and H3 are off, and
    // case 2 flags the shared 1234. Case 3 gives both messages, duplicates first, joined by a
    // newline and naming "H1, H2, and H3". Case 4 has its repeated 7s only in disabled rows and
    // passes. Save is on exactly when the text is empty.
    for (const Case& c : {Case{0, 5, 6, false, false, "H1 requires a non-zero serial number."},
                          Case{1234, 1234, 6, true, false, "H1 and H2 require unique serial numbers."},
                          Case{0, 0, 0, true, true,
                               "H1, H2, and H3 require unique serial numbers.\nH1, H2, and H3 require non-zero serial numbers."},
                          Case{7, 7, 7, false, false, ""}, Case{1, 2, 3, true, true, ""}}) {
        setRow(h1, true, manual, c.s1);
        setRow(h2, c.on2, manual, c.s2);
        setRow(h3, c.on3, manual, c.s3);
        EXPECT_EQ(warning->text(), c.text);
        EXPECT_EQ(save->isEnabled(), QString(c.text).isEmpty()) << c.text;
    }
    if (automatic >= 0) {
        // A sensor that reports its own serial takes part in no check.
        setRow(h1, true, automatic, 0);
        setRow(h2, true, manual, 3);
        setRow(h3, false, manual, 0);
        EXPECT_TRUE(warning->text().isEmpty()) << warning->text().toStdString();
        EXPECT_FALSE(h1->serialBox()->isEnabled());
    }
    // With every row off, the check falls back to requiring at least one magnetic channel.
    for (ChanMetadata* row : dialog.channelRows())
        setRow(row, false, manual, 1);
    EXPECT_EQ(warning->text(), "At least one magnetic channel is required for a sensor calibration");
}

TEST_F(SensorCal, SaveWritesEveryRowAndALoadedFileReplacesTheRows) {
    receiver(RECEIVER_KVR4M);
    SensorCalConfigDlg dialog(&model);
    onLargeCard(dialog);
    const int manual = sensorRow(dialog, false);
    // The expected sensor type id is column 0 of the chosen catalogue row.
    const int sensorType = dialog.channelRows().first()->sensorBox()->model()->index(manual, 0).data().toInt();
    setRow(dialog.channelRows().value("H1"), true, manual, 11);
    setRow(dialog.channelRows().value("H2"), true, manual, 12);
    // H3 is off, so its serial 13 must not switch it on in the file.
    setRow(dialog.channelRows().value("H3"), false, manual, 13);
    const QString target = root() + "/card/config.json";
    QDir().mkpath(root() + "/card");
    // Every save dialog answers the card folder, and onLargeCard above makes its space suffice.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{target}; });
    {
        QuietBoxes boxes;
        dialog.findChild<QPushButton*>("btn_Save")->click();
    }
    ConfigTreeModel readBack;
    readBack.saveOnDestroy = false;
    ConfigJsonFileIO(&readBack).readFromJSON(target);
    EXPECT_TRUE(readBack.getChannelData(0, "H1", ChannelSettingsItem::Enabled).toBool());
    EXPECT_EQ(readBack.getChannelData(0, "H2", ChannelSettingsItem::SensorSerial).toInt(), 12);
    EXPECT_EQ(readBack.getChannelData(0, "H1", ChannelSettingsItem::SensorTypeId).toInt(), sensorType);
    EXPECT_FALSE(readBack.getChannelData(0, "H3", ChannelSettingsItem::Enabled).toBool());

    // A KVR-6E file: six rows, one schedule started by button, a sensor-calibration layout.
    ConfigTreeModel other;
    other.saveOnDestroy = false;
    other.setData(other.getReceiverIndex(ReceiverPanelItem::ReceiverType), int(RECEIVER_KVR6E));
    other.setData(other.getMetaIndex(ConfigMetaItem::SurveyTechnique), 1);
    other.setData(other.getScheduleIndex(ScheduleTypeItem::ScheduleType), int(Single));
    // 1900003600 - 1900000000 = 3600 seconds, a one-hour recording under the first scheduled item
    // index.
    other.addScheduledItem("s", QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC),
                           QDateTime::fromSecsSinceEpoch(1900003600, Qt::UTC), true, other.getScheduledItemIndex(0, 0));
    const QString source = root() + "/six/config.json";
    QDir().mkpath(root() + "/six");
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{source}; });
    {
        QuietBoxes boxes;
        ASSERT_TRUE(ConfigJsonFileIO(&other).writeToJSON());
        // writeToJSON asks for its path through the same answerer, so the file lands at source,
        // which loadConfig then reads back.
        dialog.loadConfig();
    }
    // Loading the KVR-6E file rebuilds the rows for six channels. The dialog's model then holds
    // one schedule item with type value 0, and its layout geometry stays at 3 from SetUp.
    EXPECT_EQ(dialog.channelRows().keys(), QStringList({"H1", "H2", "H3", "H4", "H5", "H6"}));
    EXPECT_EQ(model.rowCount(model.getScheduleIndex(0)), 1);
    EXPECT_EQ(configValueToInt(model.data(model.getScheduleIndex(0))), 0);
    EXPECT_EQ(configValueToInt(model.data(model.getMetaIndex(ConfigMetaItem::LayoutGeometry))), 3);
}

// A card too small for the calibration recording: the box, then the save dialog again, which the user
// ends by cancelling or by choosing another drive; nothing is written on the small card.
TEST_F(SensorCal, SmallCardAsksAgainUntilTheUserCancelsOrChoosesAnotherDrive) {
    receiver(RECEIVER_KVR4M);
    const QString small = root() + "/small", large = root() + "/large";
    QDir().mkpath(small);
    QDir().mkpath(large);
    struct Case {
        const char* what;
        QString second; // the answer to the second save dialog; empty: Cancel
        bool writtenOnLarge;
    };
    for (const Case& c : {Case{"cancel", QString(), false}, Case{"another drive", large + "/config.json", true}}) {
        QFile::remove(large + "/config.json");
        SensorCalConfigDlg dialog(&model);
        setRow(dialog.channelRows().value("H1"), true, sensorRow(dialog, false), 21);
        // The small folder reports 2^30 and 2^20 and every other folder 2^40 for both values,
        // which the test expects to be enough only away from the small card.
        dialog.volumeSpace = [&](const QString& folder) {
            return folder == small ? ConfigJsonFileIO::VolumeSpace{1LL << 30, 1LL << 20}
                                   : ConfigJsonFileIO::VolumeSpace{1LL << 40, 1LL << 40};
        };
        int asked = 0;
        // The first request answers with the small card; the second cancels with an empty list or
        // names the large folder.
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) {
            ++asked;
            return asked == 1 ? QStringList{small + "/config.json"}
                              : (c.second.isEmpty() ? QStringList{} : QStringList{c.second});
        });
        QuietBoxes boxes;
        dialog.findChild<QPushButton*>("btn_Save")->click();
        // In both cases there is exactly one "Insufficient SD Card Memory" box and one repeat of
        // the save dialog, and no file on the small card.
        EXPECT_EQ(asked, 2) << c.what;
        EXPECT_EQ(boxes.titles, QStringList{"Insufficient SD Card Memory"}) << c.what;
        EXPECT_FALSE(QFile::exists(small + "/config.json")) << c.what;
        EXPECT_EQ(QFile::exists(large + "/config.json"), c.writtenOnLarge) << c.what;
    }
}

TEST_F(SensorCal, RefusedKvr1mFileLeavesModelAndRowsAsTheyWere) {
    receiver(RECEIVER_KVR6E);
    SensorCalConfigDlg dialog(&model);
    onLargeCard(dialog);
    ConfigTreeModel kvr1m;
    kvr1m.saveOnDestroy = false;
    kvr1m.setData(kvr1m.getReceiverIndex(ReceiverPanelItem::ReceiverType), int(RECEIVER_KVR1M));
    kvr1m.setData(kvr1m.getMetaIndex(ConfigMetaItem::SurveyTechnique), 1);
    const QString source = root() + "/one/config.json";
    QDir().mkpath(root() + "/one");
    QString saveTo = source;
    // The load dialog's caption "Select a Config File" gets source. Any other request gets saveTo,
    // which is source while the KVR-1M file is written and the out folder afterwards.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request& r) {
        return QStringList{r.caption == "Select a Config File" ? source : saveTo};
    });
    QDir().mkpath(root() + "/out");
    QuietBoxes boxes;
    ASSERT_TRUE(ConfigJsonFileIO(&kvr1m).writeToJSON());
    saveTo = root() + "/out/config.json";
    // Titles raised while writing the file are dropped, so only the load's boxes are checked.
    boxes.titles.clear();
    dialog.loadConfig();
    // The KVR-1M file is refused: the receiver type stays KVR-6E and the six rows remain.
    EXPECT_EQ(boxes.titles, QStringList{"Unsupported Receiver Type"});
    EXPECT_EQ(configValueToInt(model.data(model.getReceiverIndex(ReceiverPanelItem::ReceiverType))), RECEIVER_KVR6E);
    ASSERT_EQ(dialog.channelRows().size(), 6);

    const int manual = sensorRow(dialog, false);
    int serial = 100;
    // Pre-increment gives serials 101 to 106 in row order, so H6 gets 106.
    for (ChanMetadata* row : dialog.channelRows())
        setRow(row, true, manual, ++serial);
    // The save after the refused load goes to the out folder and still records KVR-6E.
    dialog.findChild<QPushButton*>("btn_Save")->click();
    ConfigTreeModel readBack;
    readBack.saveOnDestroy = false;
    ConfigJsonFileIO(&readBack).readFromJSON(root() + "/out/config.json");
    EXPECT_EQ(configValueToInt(readBack.data(readBack.getReceiverIndex(0))), RECEIVER_KVR6E);
    EXPECT_EQ(readBack.getChannelData(0, "H6", ChannelSettingsItem::SensorSerial).toInt(), 106);
    EXPECT_TRUE(readBack.getChannelData(0, "H6", ChannelSettingsItem::Enabled).toBool());
}

} // namespace
