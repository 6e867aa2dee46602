// New, load and save of the configuration editor: the save protocol with its notices, checks
// and the one file per SD card of controlled-source surveys, written into temporary folders and
// read back; loads refused for another technique or layout.
#include "ConfigEditorFixture.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to the callers below.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A configuration that passes every check.
void prepareMt(ConfigTreeModel& model) {
    ConfigEditorTest::prepare(model, 1, RECEIVER_KVR4M);
}

// Controlled-source setup: technique 2 with only E1, E2 and H1 on, and a transmitter schedule of
// two records (16 for 30 and 4 for 60) that are both enabled.
void prepareCsamt(ConfigTreeModel& model) {
    ConfigEditorTest::prepare(model, 2, RECEIVER_KVR4M);
    for (const char* tag : {"H2", "H3"})
        model.setChannelData(0, tag, ChannelSettingsItem::Enabled, false);
    txScheduleHeader_t header;
    header.fixed0 = 0x0A;
    header.fixed1 = 0x02;
    header.gapSeconds = 1;
    header.sampleRate = 24000;
    std::vector<txScheduleRecord_t> records(2);
    records[0].frequency = 16;
    records[0].duration = 30;
    records[1].frequency = 4;
    records[1].duration = 60;
    model.setData(model.getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(header));
    model.setData(model.getMetaIndex(ConfigMetaItem::TxScheduleRecords), QVariant::fromValue(records));
    model.setData(model.getMetaIndex(ConfigMetaItem::TxScheduleEnabled), QVariant::fromValue(QVector<bool>{true, true}));
}

// Fixture for the save and load tests: it answers the file dialogs from a temporary folder and
// counts how many target dialogs were answered.
class FileActions : public ConfigEditorTest {
public:
    // Answers the target dialogs with card folders 1, 2, ... of the temporary folder; an empty
    // entry of `cancelAt` (1-based) cancels that dialog.
    void answerTargets(int cancelAt = 0) {
        // Target dialogs are recognised by their caption. Any other file dialog, such as the load
        // dialog, is answered with `loadPath`, which must already be set.
        VtFileDialog::setAnswerer([this, cancelAt](const VtFileDialog::Request& request) {
            if (request.caption == "Select target location") {
                // The count goes up before the comparison, so the first target dialog is number 1
                // and the default `cancelAt` of 0 never cancels.
                ++targets;
                if (targets == cancelAt)
                    return QStringList();
                const QString card = root() + QString("/card%1").arg(targets);
                // The card folder is created before the path is returned, so the save can write
                // into it.
                QDir().mkpath(card);
                return QStringList{card + "/config.json"};
            }
            return QStringList{loadPath};
        });
    }
    QString card(int k) const { return root() + QString("/card%1/config.json").arg(k); }

    // Queues an answer for the next QInputDialog: it sets the integer and accepts. The driver is
    // returned so further steps can be chained onto it.
    static ModalDriver& answerCount(ModalDriver& driver, int count) {
        return driver.then([](QWidget* modal) { return qobject_cast<QInputDialog*>(modal) != nullptr; },
                           [count](QWidget* modal) {
                               auto* dialog = qobject_cast<QInputDialog*>(modal);
                               dialog->setIntValue(count);
                               dialog->accept();
                           });
    }

    orvtest::TempDir dir;
    QString root() const { return QString::fromStdString(dir.path()); }
    // Not reset by TearDown or SetUp. Loops that rebuild the window in one test object set it back
    // to 0 themselves.
    int targets = 0;
    QString loadPath;
};

TEST_F(FileActions, ControlledSourceSaveWritesOneIdenticalFilePerCardAndTheTransmitterDriver) {
    ConfigTreeModel source;
    prepareCsamt(source);
    open(&source);
    window->setSurveyName("Line 4");
    answerTargets();
    ScriptedBoxes boxes;
    ModalDriver driver;
    // With 3 given as the count, the expected sequence has four numbered save notices and four
    // card files.
    answerCount(driver, 3);
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Saved);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(boxes.titles, QStringList({"Controlled source Config Save 1/4", "Controlled source Config Save 2/4",
                                         "Controlled source Config Save 3/4", "Controlled source Config Save 4/4"}));
    // The second notice asks for card 2, so each notice names the card that is about to be
    // written.
    EXPECT_TRUE(boxes.texts.at(1).contains("Please ensure SD card 2 is inserted."));
    const QByteArray first = readAll(card(1));
    // Asserted rather than expected, because an empty first file would make the identical-file
    // comparisons below pass trivially.
    ASSERT_FALSE(first.isEmpty());
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(readAll(card(k)), first) << k;
    // Writing every card clears the unsaved-changes flag.
    EXPECT_FALSE(window->hasUnsavedChanges());
}

TEST_F(FileActions, ControlledSourceSequenceStoppedAtTheSecondCardKeepsTheFirstFileAndTheFlag) {
    ConfigTreeModel source;
    prepareCsamt(source);
    open(&source);
    window->setSurveyName("Line 4");
    // Cancels the second target dialog. Card 1 is already written by then, and only the first two
    // notices appear.
    answerTargets(2);
    ScriptedBoxes boxes;
    ModalDriver driver;
    answerCount(driver, 3);
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Cancelled);
    EXPECT_TRUE(QFile::exists(card(1)));
    EXPECT_EQ(boxes.titles.size(), 2);
    // A partial sequence does not count as a save, so the flag stays set even though one file
    // exists.
    EXPECT_TRUE(window->hasUnsavedChanges());
}

TEST_F(FileActions, CancelledCountQuestionWritesNothingAndKeepsTheFlag) {
    ConfigTreeModel source;
    prepareCsamt(source);
    open(&source);
    window->setSurveyName("Line 4");
    answerTargets();
    ScriptedBoxes boxes;
    ModalDriver driver;
    // Rejecting the count question must stop the save before any target dialog opens, so `targets`
    // stays 0.
    driver.then([](QWidget* modal) { return qobject_cast<QInputDialog*>(modal) != nullptr; },
                [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Cancelled);
    EXPECT_EQ(targets, 0);
    EXPECT_TRUE(window->hasUnsavedChanges());
}

TEST_F(FileActions, MtIsWrittenOnceAndReadsBackAsTheSameConfiguration) {
    ConfigTreeModel source;
    prepareMt(source);
    open(&source);
    window->setSurveyName("Valley");
    window->setStationName("S01");
    window->setCompanyName("Acme");
    answerTargets();
    ScriptedBoxes boxes;
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Saved);
    EXPECT_EQ(targets, 1);
    // A configuration that passes every check and has no transmitter schedule saves with no
    // message box and a single target.
    EXPECT_TRUE(boxes.titles.isEmpty());
    EXPECT_FALSE(window->hasUnsavedChanges());

    ConfigTreeModel readBack;
    readBack.saveOnDestroy = false;
    // The written file is read into a separate model, and each field group below is compared with
    // the window's own model.
    ConfigJsonFileIO(&readBack).readFromJSON(card(1));
    ConfigTreeModel* model = window->configModel();
    for (int column : {ConfigMetaItem::SurveyName, ConfigMetaItem::StationName, ConfigMetaItem::CompanyName})
        EXPECT_EQ(readBack.data(readBack.getMetaIndex(column)).toString(), model->data(model->getMetaIndex(column)).toString())
            << column;
    for (int column : {ConfigMetaItem::SurveyTechnique, ConfigMetaItem::LayoutGeometry})
        EXPECT_EQ(configValueToInt(readBack.data(readBack.getMetaIndex(column))),
                  configValueToInt(model->data(model->getMetaIndex(column))))
            << column;
    EXPECT_EQ(configValueToInt(readBack.data(readBack.getReceiverIndex(0))), RECEIVER_KVR4M);
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
        for (int column : {ChannelSettingsItem::Enabled, ChannelSettingsItem::Gain, ChannelSettingsItem::LowPassFilter,
                           ChannelSettingsItem::SensorTypeId})
            EXPECT_EQ(readBack.getChannelData(0, tag, column).toInt(), model->getChannelData(0, tag, column).toInt())
                << tag << " " << column;
    EXPECT_EQ(readBack.data(readBack.getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme)).toInt(),
              model->data(model->getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme)).toInt());
}

TEST_F(FileActions, SaveAndExitWithTheTargetCancelledKeepsTheWindowAndAsksAgain) {
    ConfigTreeModel source;
    prepareMt(source);
    open(&source);
    window->setSurveyName("Valley");
    // Cancels the first target dialog, so the Save and Exit choice ends up writing nothing.
    answerTargets(1);
    ScriptedBoxes boxes;
    boxes.then("&Save and Exit");
    window->close();
    // A cancelled save keeps the window open and the changes pending. The second close therefore
    // asks again.
    EXPECT_FALSE(windowGone());
    EXPECT_TRUE(window->hasUnsavedChanges());
    boxes.then("Discard and E&xit");
    window->close();
    // Exactly two boxes appear, both the close prompt, so the cancelled target dialog produced no
    // message box of its own.
    EXPECT_EQ(boxes.titles, QStringList({"Unsaved Changes", "Unsaved Changes"}));
    EXPECT_TRUE(windowGone());
}

TEST_F(FileActions, NetworkNoticesComeBeforeWritingAndTheirCancelKeepsTheFlag) {
    struct Case {
        int mode, receiver;
        const char* title; // empty: no notice
    };
    // The DataShare case with ZT40 has no notice; the other three combinations each show one
    // notice before any target dialog.
    for (const Case& c : {Case{ConfigNetItem::LiveTool, RECEIVER_KVR4M, "Live Monitoring Enabled"},
                          Case{ConfigNetItem::LiveTool, RECEIVER_ZT40, "Live Monitoring Enabled"},
                          Case{ConfigNetItem::DataShare, RECEIVER_KVR4M, "Data Share Enabled"},
                          Case{ConfigNetItem::DataShare, RECEIVER_ZT40, ""}}) {
        ConfigTreeModel source;
        ConfigEditorTest::prepare(source, 1, c.receiver);
        source.setData(source.getNetworkIndex(ConfigNetItem::Mode), c.mode);
        source.setData(source.getNetworkIndex(ConfigNetItem::DataSharePassword), "secret");
        open(&source);
        window->setSurveyName("x");
        // Cancelling the first target dialog lets the no-notice case show that saving went as far
        // as the target dialog without writing anything.
        answerTargets(1);
        // The counter carries over from the previous case because the fixture object is shared, so
        // it is reset here.
        targets = 0;
        ScriptedBoxes boxes;
        // This answers the notice when one appears. In the no-notice case the answer is left
        // unused.
        boxes.then(QMessageBox::Cancel);
        const auto result = window->processSaveRequest(false);
        if (QString(c.title).isEmpty()) {
            EXPECT_TRUE(boxes.titles.isEmpty()) << c.mode << "/" << c.receiver;
            // No notice, so the target dialog was reached once and then cancelled by
            // `answerTargets(1)`.
            EXPECT_EQ(targets, 1);
        } else {
            EXPECT_EQ(boxes.titles, QStringList{c.title}) << c.mode << "/" << c.receiver;
            EXPECT_EQ(result, ConfigCreatorWindow::Cancelled);
            // Cancelling the notice stops the save before the target dialog.
            EXPECT_EQ(targets, 0);
        }
        EXPECT_TRUE(window->hasUnsavedChanges());
        // Rebuilds the window and fixture state so that each case starts from a fresh editor.
        TearDown();
        SetUp();
    }
}

TEST_F(FileActions, CheckFindingsFollowTheSaveTable) {
    struct Case {
        bool exitAfter, errors;
        QVariant answer;
        QMessageBox::Icon icon;
        ConfigCreatorWindow::SaveResult result;
        int written;
    };
    // Each row gives: exit requested, whether errors were found, the button pressed, the expected
    // box icon, the result, and how many targets were written. With exit requested the box offers
    // named buttons; without it, errors give an Ok box and warnings give a Yes/No box.
    const std::vector<Case> cases = {
        {true, true, "&Continue Editing", QMessageBox::Critical, ConfigCreatorWindow::Cancelled, 0},
        {true, true, "Discard and E&xit", QMessageBox::Critical, ConfigCreatorWindow::Discarded, 0},
        {true, false, "&Continue Editing", QMessageBox::Warning, ConfigCreatorWindow::Cancelled, 0},
        {true, false, "Discard and E&xit", QMessageBox::Warning, ConfigCreatorWindow::Discarded, 0},
        {true, false, "&Save Anyway", QMessageBox::Warning, ConfigCreatorWindow::Saved, 1},
        {false, true, int(QMessageBox::Ok), QMessageBox::Critical, ConfigCreatorWindow::Discarded, 0},
        {false, false, int(QMessageBox::No), QMessageBox::Warning, ConfigCreatorWindow::Discarded, 0},
        {false, false, int(QMessageBox::Yes), QMessageBox::Warning, ConfigCreatorWindow::Saved, 1},
    };
    for (const Case& c : cases) {
        ConfigTreeModel source;
        prepareMt(source);
        // Warning: one magnetic channel; error: nothing on.
        for (const char* tag : {"H2", "H3"})
            source.setChannelData(0, tag, ChannelSettingsItem::Enabled, false);
        // Also turning off E1, E2 and H1 leaves no channel on, which is the error case.
        if (c.errors)
            for (const char* tag : {"E1", "E2", "H1"})
                source.setChannelData(0, tag, ChannelSettingsItem::Enabled, false);
        open(&source);
        window->setSurveyName("x");
        answerTargets();
        // Reset for the same reason as in the network test: `targets` survives TearDown and SetUp.
        targets = 0;
        ScriptedBoxes boxes;
        boxes.then(c.answer);
        EXPECT_EQ(window->processSaveRequest(c.exitAfter), c.result) << c.answer.toString().toStdString();
        ASSERT_FALSE(boxes.titles.isEmpty());
        EXPECT_EQ(boxes.titles.first(), "Configuration Warning");
        EXPECT_EQ(boxes.icons.first(), c.icon);
        EXPECT_EQ(targets, c.written);
        // The flag is cleared only when the save actually went through. Discarded and Cancelled
        // both keep it.
        EXPECT_EQ(window->hasUnsavedChanges(), c.result != ConfigCreatorWindow::Saved);
        TearDown();
        SetUp();
    }
}

TEST_F(FileActions, PowerRecoveryRecommendsAutomaticStartBeforeTheChecks) {
    ConfigTreeModel source;
    prepareMt(source);
    open(&source);
    // Turning on power recovery with the default schedule type triggers the recommendation box
    // before the configuration checks run.
    child<QCheckBox>("autoPowerModeCheckBox")->setChecked(true);
    answerTargets();
    ScriptedBoxes boxes;
    boxes.then("&Continue Editing");
    // Continue Editing on the recommendation cancels the whole save, so no other box follows.
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Cancelled);
    EXPECT_EQ(boxes.titles, QStringList{"Recommended Setting"});
    EXPECT_EQ(boxes.buttonTexts.first(), QStringList({"Set as &Automatic", "&Save Anyway", "&Continue Editing"}));

    boxes.then("Set as &Automatic");
    // Set as Automatic changes the schedule type to Auto and then continues the save, which writes
    // once.
    EXPECT_EQ(window->processSaveRequest(false), ConfigCreatorWindow::Saved);
    ConfigTreeModel* model = window->configModel();
    EXPECT_EQ(configValueToInt(model->data(model->getScheduleIndex(0))), Auto);
    EXPECT_EQ(targets, 1);
}

TEST_F(FileActions, NewWithAutomaticStartKeepsTheAutomaticSchedule) {
    ConfigTreeModel source;
    prepareMt(source);
    open(&source);
    window->changeScheduleType(Auto);
    ScriptedBoxes boxes;
    // Confirms the Reset Config question.
    boxes.then(QMessageBox::Ok);
    window->newConfiguration();
    EXPECT_EQ(boxes.titles, QStringList{"Reset Config"});
    ConfigTreeModel* model = window->configModel();
    // A reset that keeps Automatic Start leaves two schedule rows, with the automatic row at row 1
    // and fixed start and stop times.
    ASSERT_EQ(model->rowCount(model->getScheduleIndex(0)), 2);
    EXPECT_EQ(model->data(model->getScheduledItemIndex(1, ScheduleDataItem::Name)).toString(), "Automatic Start");
    EXPECT_EQ(model->data(model->getScheduledItemIndex(1, ScheduleDataItem::Start)).toDateTime().toSecsSinceEpoch(), 946684800);
    EXPECT_EQ(model->data(model->getScheduledItemIndex(1, ScheduleDataItem::Stop)).toDateTime().toSecsSinceEpoch(), 2145830400);
    EXPECT_EQ(window->selectedScheduleRow(), 1);
    // A new configuration starts with no unsaved changes.
    EXPECT_FALSE(window->hasUnsavedChanges());
}

TEST_F(FileActions, LoadOfAnotherTechniqueOrLayoutLeavesTheWindowAsItWas) {
    struct Case {
        int technique, layout;
        const char* title;
    };
    // Technique 2 gives a type mismatch. Layouts 2 to 4 with technique 1 give a layout mismatch
    // against the MT source below.
    for (const Case& c : {Case{2, 0, "Type Mismatch"}, Case{1, 2, "Layout Mismatch"}, Case{1, 3, "Layout Mismatch"},
                          Case{1, 4, "Layout Mismatch"}}) {
        ConfigTreeModel other;
        if (c.technique == 2)
            prepareCsamt(other);
        else
            ConfigEditorTest::prepare(other, c.technique, RECEIVER_KVR4M, c.layout);
        other.setData(other.getMetaIndex(ConfigMetaItem::SurveyName), "Other");
        // The technique and layout are part of the folder name, so each case writes its own file.
        loadPath = root() + QString("/load%1%2/config.json").arg(c.technique).arg(c.layout);
        QDir().mkpath(QFileInfo(loadPath).path());
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request&) { return QStringList{loadPath}; });
        {
            // Absorbs any message box the writer raises, so the write cannot block on a modal box.
            ScriptedBoxes quiet;
            ConfigJsonFileIO writer(&other);
            // Calibration layouts check the card's free space; this folder stands for a large card.
            writer.volumeSpace = [](const QString&) { return ConfigJsonFileIO::VolumeSpace{1LL << 40, 1LL << 40}; };
            // Asserted because the load check below needs a file on disk.
            ASSERT_TRUE(writer.writeToJSON());
        }
        ConfigTreeModel source;
        prepareMt(source);
        source.setData(source.getMetaIndex(ConfigMetaItem::SurveyName), "Mine");
        open(&source);
        ScriptedBoxes boxes;
        // Cancels the mismatch box. The window must then keep "Mine" and its clean flag.
        boxes.then(QMessageBox::Cancel);
        window->loadConfiguration();
        EXPECT_EQ(boxes.titles, QStringList{c.title}) << c.technique << "/" << c.layout;
        ConfigTreeModel* model = window->configModel();
        EXPECT_EQ(model->data(model->getMetaIndex(ConfigMetaItem::SurveyName)).toString(), "Mine");
        EXPECT_FALSE(window->hasUnsavedChanges());
        TearDown();
    }
}

TEST_F(FileActions, LoadOfAParallelFileReplacesTheConfiguration) {
    ConfigTreeModel other;
    // Technique 1 on KVR6E with layout 1 is accepted by the load, unlike the layouts in the
    // mismatch test.
    ConfigEditorTest::prepare(other, 1, RECEIVER_KVR6E, 1);
    other.setData(other.getMetaIndex(ConfigMetaItem::SurveyName), "Other");
    loadPath = root() + "/parallel/config.json";
    QDir().mkpath(QFileInfo(loadPath).path());
    VtFileDialog::setAnswerer([this](const VtFileDialog::Request&) { return QStringList{loadPath}; });
    {
        ScriptedBoxes quiet;
        ASSERT_TRUE(ConfigJsonFileIO(&other).writeToJSON());
    }
    ConfigTreeModel source;
    prepareMt(source);
    open(&source);
    // Makes an unsaved change, so the load first asks about it.
    window->setSurveyName("edited");
    ScriptedBoxes boxes;
    // Yes on the Unsaved Changes box lets the load go ahead.
    boxes.then(QMessageBox::Yes);
    window->loadConfiguration();
    EXPECT_EQ(boxes.titles, QStringList{"Unsaved Changes"});
    ConfigTreeModel* model = window->configModel();
    EXPECT_EQ(model->data(model->getMetaIndex(ConfigMetaItem::SurveyName)).toString(), "Other");
    EXPECT_EQ(configValueToInt(model->data(model->getReceiverIndex(0))), RECEIVER_KVR6E);
    // A loaded file counts as saved, so the earlier edit's flag is cleared.
    EXPECT_FALSE(window->hasUnsavedChanges());
}

} // namespace
