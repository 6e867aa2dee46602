// The configuration editor window on real configuration models: its first start and settings,
// closing with unsaved changes, the drawing shown, time zones, channels and receiver type,
// sampling and disk usage, and schedules.
#include "ConfigEditorFixture.h"

#include "calibration/SensorProxyModel.h"
#include "configeditor/DialogAddSchedule.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/TimezoneList.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "support/ModalDriver.h"
#include "support/WidgetFit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

namespace {

QVariant cell(ConfigTreeModel* model, int row, int column) {
    // Cell of the given column in schedule row `row` of the window's model.
    return model->data(model->getScheduledItemIndex(row, column));
}

void addSchedule(ConfigTreeModel& model, const QString& name, qint64 start) {
    // Adds an enabled schedule that lasts exactly one hour (start to start plus 3600 s, in UTC),
    // under the parent taken from schedule row 0.
    model.addScheduledItem(name, QDateTime::fromSecsSinceEpoch(start, Qt::UTC),
                           QDateTime::fromSecsSinceEpoch(start + 3600, Qt::UTC), true, model.getScheduledItemIndex(0, 0));
}

void setScheduleType(ConfigTreeModel& model, int type) {
    model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), type);
}

ModalDriver& rejectScheduleDialog(ModalDriver& driver) {
    // Queues a rejection for the next DialogAddSchedule, so code that opens that dialog sees a
    // cancel.
    return driver.then([](QWidget* modal) { return qobject_cast<DialogAddSchedule*>(modal) != nullptr; },
                       [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
}

using Window = ConfigEditorTest;

TEST_F(Window, FirstStartHasItsDefaultGeometryAndIsNotShownByTheRestore) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    setScheduleType(source, Single); // shows the schedule table below the drawing
    addSchedule(source, "first", 1900000000);
    open(&source);
    EXPECT_EQ(window->windowTitle(), "Configuration Creator");
    // The default size applies because the fixture's settings hold no stored size.
    EXPECT_EQ(window->size(), QSize(1200, 700));
    // Opening only restores the geometry. Showing is left to the test, which needs the window
    // visible to measure the splitters.
    EXPECT_FALSE(window->isVisible());
    // The first division is made once the window has its width: 500 to 200 below, 1100 to 100
    // across as far as the settings side keeps the width its pages need.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QList<int> vertical = child<QSplitter>("verticalSplitter")->sizes();
    const QList<int> diagram = child<QSplitter>("tableDiagramSplitter")->sizes();
    ASSERT_EQ(vertical.size(), 2);
    ASSERT_EQ(diagram.size(), 2);
    EXPECT_GT(vertical[0], vertical[1]); // the drawing keeps the larger part
    // The second pane of the vertical splitter is exactly the settings splitter's minimum width,
    // so the settings side gets no more than its pages need.
    EXPECT_EQ(vertical[1], child<QSplitter>("settingsLayoutSplitter")->minimumWidth());
    // 500/700 is about 0.714. The 0.08 tolerance allows for splitter handles and layout margins.
    EXPECT_NEAR(double(diagram[0]) / (diagram[0] + diagram[1]), 500.0 / 700.0, 0.08) << diagram[0] << "/" << diagram[1];
    EXPECT_FALSE(window->hasUnsavedChanges());
}

// At its first size and on a laptop's screen (1340x720 of 1366x768) the settings beside the
// drawing show every text whole: each channel's page with its combo boxes' choices, the sampling
// choices, the layout fields.
TEST_F(Window, EveryChannelPageShowsItsTextsWholeAtItsFirstSizeAndOnALaptop) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    open(&source);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* channels = child<QComboBox>("channelComboBox");
    ASSERT_GT(channels->count(), 1);
    // The first size and a laptop-sized window. Each channel page is checked at both.
    for (const QSize& size : {QSize(1200, 700), QSize(1340, 720)}) {
        window->resize(size);
        for (int i = 0; i < channels->count(); ++i) {
            channels->setCurrentIndex(i);
            // Gives the window a moment after each page switch before its texts are measured.
            QTest::qWait(30);
            SCOPED_TRACE(channels->itemText(i).toStdString() + " at " + std::to_string(size.width()));
            orvtest::pictureWhenAsked(window, "config-editor-" + QString::number(i));
            // Lists the texts in the window that are not shown whole. The list must be empty.
            const QStringList cut = orvtest::cutTexts(window);
            EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        }
    }
}

TEST_F(Window, StoredPositionOffEveryScreenIsIgnored) {
    // This position lies off every screen. The window must place itself elsewhere instead of
    // restoring it.
    QSettings().setValue("ConfigCreatorWindow/position", QPoint(-40000, -40000));
    open();
    EXPECT_NE(window->pos(), QPoint(-40000, -40000));
}

TEST_F(Window, EscapeWithUnsavedChangesAsksAndOnlyDiscardCloses) {
    open();
    window->setSurveyName("Edited");
    ASSERT_TRUE(window->hasUnsavedChanges());
    ScriptedBoxes boxes;
    boxes.then("&Continue Editing");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(windowGone());
    // Escape goes through the same unsaved-changes prompt as closing, with its three buttons.
    ASSERT_EQ(boxes.titles, QStringList{"Unsaved Changes"});
    EXPECT_EQ(boxes.texts.first(), "There are unsaved changes made to the current configuration");
    EXPECT_EQ(boxes.buttonTexts.first(), QStringList({"&Save and Exit", "Discard and E&xit", "&Continue Editing"}));
    // Continuing to edit stores nothing. The size reaches QSettings only when the window really
    // closes.
    EXPECT_FALSE(QSettings().contains("ConfigCreatorWindow/size"));

    boxes.then("Discard and E&xit");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(QSettings().contains("ConfigCreatorWindow/size"));
}

TEST_F(Window, ClosingWithoutChangesAsksNothing) {
    open();
    ScriptedBoxes boxes;
    window->close();
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(boxes.titles.isEmpty());
}

TEST_F(Window, PowerRecoveryToggleIsAnUnsavedChange) {
    open();
    ScriptedBoxes boxes;
    boxes.then("&Continue Editing");
    // The click stores PowerRecoveryEnabled in the model and sets the unsaved-changes flag, so the
    // close below asks first.
    child<QCheckBox>("autoPowerModeCheckBox")->click();
    EXPECT_TRUE(window->configModel()->data(window->configModel()->getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled)).toBool());
    window->close();
    EXPECT_EQ(boxes.titles, QStringList{"Unsaved Changes"});
    EXPECT_FALSE(windowGone());
}

TEST_F(Window, ViewGraphicShowsTheSchemeOnlyForSparseSampling) {
    open();
    auto* view = child<QGraphicsView>("receiverGraphicsView");
    auto* graphic = child<QCheckBox>("viewGraphicSchemeCheckBox");
    child<QRadioButton>("continuousSamplingRadioBtn")->setChecked(true);
    // Continuous sampling disables the scheme checkbox. Even when it is checked in code, the view
    // keeps the receiver scene.
    EXPECT_FALSE(graphic->isEnabled());
    graphic->setChecked(true);
    EXPECT_EQ(view->scene(), window->receiverScene());

    graphic->setChecked(false);
    child<QRadioButton>("decimatedSamplingRadioBtn")->setChecked(true);
    graphic->setChecked(true);
    // Only with decimated sampling and the box checked does the view switch to the decimation
    // scene. Unchecking returns it to the receiver scene.
    EXPECT_EQ(view->scene(), window->decimationScene());
    graphic->setChecked(false);
    EXPECT_EQ(view->scene(), window->receiverScene());
}

TEST_F(Window, ChoosingATimeZoneStoresEntryAndOffsetAsAChange) {
    open();
    TimezoneList zones;
    // Looked up by identifier, and asserted to exist, so the test does not depend on where the
    // zone sits in the list.
    const int berlin = zones.tzIds.indexOf("Europe/Berlin");
    ASSERT_GE(berlin, 0);
    ASSERT_FALSE(window->hasUnsavedChanges());
    window->changeTimeZone(berlin);
    ConfigTreeModel* model = window->configModel();
    // The model stores the zone's label and offset, not its identifier.
    EXPECT_EQ(model->data(model->getMetaIndex(ConfigMetaItem::TimeZoneName)).toString(), zones.labels.at(berlin));
    EXPECT_EQ(model->data(model->getMetaIndex(ConfigMetaItem::UtcOffset)).toInt(), zones.offsets.at(berlin));
    EXPECT_TRUE(window->hasUnsavedChanges());
    // The schedule title shows the chosen zone's label after a " - " separator.
    EXPECT_TRUE(child<QLabel>("scheduleTitle")->text().endsWith(" - " + zones.labels.at(berlin)));
}

TEST_F(Window, ModelCopyRefreshesEveryLayoutFieldAndCountsAsSaved) {
    ConfigTreeModel first, second;
    prepare(first, 1, RECEIVER_KVR4M);
    prepare(second, 1, RECEIVER_KVR4M, 1);
    first.setData(first.getMetaIndex(ConfigMetaItem::CompanyName), "A");
    second.setData(second.getMetaIndex(ConfigMetaItem::CompanyName), "B");
    second.setData(second.getMetaIndex(ConfigMetaItem::StationName), "Site7");
    second.setData(second.getMetaIndex(ConfigMetaItem::SurveyName), "North");
    open(&first);
    EXPECT_EQ(child<QLineEdit>("companyEntry")->text(), "A");
    window->setSurveyName("x");
    // Copying over an edited window replaces every layout field, including the geometry combo,
    // which follows the second model's layout 1, and clears the flag.
    window->copyConfigModel(&second);
    EXPECT_EQ(child<QLineEdit>("companyEntry")->text(), "B");
    EXPECT_EQ(child<QLineEdit>("siteNameEntry")->text(), "Site7");
    EXPECT_EQ(child<QLineEdit>("surveyNameEntry")->text(), "North");
    EXPECT_EQ(child<QComboBox>("layoutGeometryComboBox")->currentIndex(), 1);
    EXPECT_FALSE(window->hasUnsavedChanges());
}

using Channels = ConfigEditorTest;

TEST_F(Channels, ChannelListFollowsTheReceiver) {
    struct Case {
        int receiver;
        QStringList texts; // separators are empty texts
    };
    // Each list starts with "---". The empty entries are separators, so the channel tags and their
    // grouping differ by receiver.
    for (const Case& c : {Case{RECEIVER_JEX1, {"---", "", "", "", "NET", "GNSS"}},
                          Case{RECEIVER_KVR4N, {"---", "", "E1", "E2", "", "H1", "H2", "H3"}},
                          Case{RECEIVER_KVR1M, {"---", "", "E1", "E2", "", "", "NET", "GNSS"}}}) {
        ConfigTreeModel source;
        prepare(source, 1, c.receiver);
        open(&source);
        auto* combo = child<QComboBox>("channelComboBox");
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        EXPECT_EQ(texts, c.texts) << c.receiver;
        // Closes this case's window so that the next case opens a new one.
        TearDown();
    }
}

TEST_F(Channels, SensorSettingsReachEverySchedulePerChannelSettingsOnlyTheSelected) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    setScheduleType(source, Single);
    addSchedule(source, "first", 1900000000);
    addSchedule(source, "second", 1900100000);
    open(&source);
    ConfigTreeModel* model = window->configModel();
    // Selects schedule 1. The checks below show which settings reach only that schedule's row and
    // which reach the others as well.
    window->setSelectedSchedule(1, true);
    child<QComboBox>("channelComboBox")->setCurrentText("H1");
    child<QSpinBox>("magSerialNumEntry")->setValue(4321);
    // The sensor serial set while schedule 1 is selected also shows up in row 2, so sensor
    // settings reach every schedule.
    EXPECT_EQ(model->getChannelData(2, "H1", ChannelSettingsItem::SensorSerial).toInt(), 4321);
    EXPECT_TRUE(window->hasUnsavedChanges());

    child<QCheckBox>("magEnabledCheckBox")->click();
    // Enabling is per schedule: only the selected row 1 changes. The second click restores it.
    EXPECT_FALSE(model->getChannelData(1, "H1", ChannelSettingsItem::Enabled).toBool());
    EXPECT_TRUE(model->getChannelData(2, "H1", ChannelSettingsItem::Enabled).toBool());
    child<QCheckBox>("magEnabledCheckBox")->click();

    // Setting index 0 first makes sure the change to 1 is a real change whatever the starting gain
    // was.
    child<QComboBox>("magGainComboBox")->setCurrentIndex(0);
    child<QComboBox>("magGainComboBox")->setCurrentIndex(1);
    EXPECT_EQ(model->getChannelData(1, "H1", ChannelSettingsItem::Gain).toInt(), 1);
    // Row 2 keeps the gain of row 0, so the gain also changes only for the selected schedule.
    EXPECT_EQ(model->getChannelData(2, "H1", ChannelSettingsItem::Gain).toInt(),
              model->getChannelData(0, "H1", ChannelSettingsItem::Gain).toInt());

    child<QComboBox>("channelComboBox")->setCurrentText("E1");
    // Electrode length is a sensor setting and reaches row 2 as well.
    child<QDoubleSpinBox>("elecPosLength")->setValue(75);
    EXPECT_DOUBLE_EQ(model->getChannelData(2, "E1", ChannelSettingsItem::Length1).toDouble(), 75);
}

TEST_F(Channels, SelectingChannelsIsNoChange) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    open(&source);
    ASSERT_FALSE(window->hasUnsavedChanges());
    auto* combo = child<QComboBox>("channelComboBox");
    // Selects every non-separator entry. Moving between channel pages must not count as a change,
    // and the close must ask nothing.
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemText(i).isEmpty())
            combo->setCurrentIndex(i);
    combo->setCurrentText("H1");
    EXPECT_FALSE(window->hasUnsavedChanges());
    ScriptedBoxes boxes;
    window->close();
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join(", ").toStdString();
    EXPECT_TRUE(windowGone());
}

TEST_F(Channels, SensorChangeRemapsTheGainByName) {
    // Groupings: sensor 4 and 6 "Low, Normal, High"; sensor 1 "Normal, High, Very High"; 18 "Normal, High".
    struct Case {
        int fromSensor, fromGain, toSensor, expectedGain;
    };
    // Gains are remapped by their name. For example, sensor 4 gain 2 (High) becomes gain 1 on
    // sensor 1, where High is second. A name the new sensor lacks, such as Low on sensor 1 or Very
    // High on sensor 18, falls back to 0.
    for (const Case& c : {Case{4, 2, 6, 2}, Case{4, 2, 1, 1}, Case{4, 0, 1, 0}, Case{1, 2, 18, 0}, Case{1, 1, 18, 1}}) {
        ConfigTreeModel source;
        prepare(source, 1, RECEIVER_KVR4M);
        source.setChannelData(0, "H1", ChannelSettingsItem::SensorTypeId, c.fromSensor);
        source.setChannelData(0, "H1", ChannelSettingsItem::Gain, c.fromGain);
        open(&source);
        child<QComboBox>("channelComboBox")->setCurrentText("H1");
        auto* sensors = child<QComboBox>("magSensorTypeComboBox");
        auto* proxy = qobject_cast<SensorProxyModel*>(sensors->model());
        ASSERT_NE(proxy, nullptr);
        // getRowByType gives the combo row for a sensor type. A negative row would mean the type
        // is not offered.
        ASSERT_GE(proxy->getRowByType(c.toSensor), 0);
        sensors->setCurrentIndex(proxy->getRowByType(c.toSensor));
        ConfigTreeModel* model = window->configModel();
        EXPECT_EQ(model->getChannelData(0, "H1", ChannelSettingsItem::SensorTypeId).toInt(), c.toSensor);
        EXPECT_EQ(model->getChannelData(0, "H1", ChannelSettingsItem::Gain).toInt(), c.expectedGain)
            << c.fromSensor << "/" << c.fromGain << " -> " << c.toSensor;
        TearDown();
    }
}

TEST_F(Channels, ReceiverChangeBetweenEqualRatesKeepsSchemesAndAsksNothing) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    open(&source);
    window->setSurveyName("edited");
    const int scheme = cell(window->configModel(), 0, ScheduleDataItem::DecimationScheme).toInt();
    ScriptedBoxes boxes;
    // A change between receivers with the same rates asks nothing and keeps the stored decimation
    // scheme, even with unsaved changes.
    window->changeReceiverType(RECEIVER_KVR6E);
    EXPECT_TRUE(boxes.titles.isEmpty());
    EXPECT_EQ(configValueToInt(window->configModel()->data(window->configModel()->getReceiverIndex(0))), RECEIVER_KVR6E);
    EXPECT_EQ(cell(window->configModel(), 0, ScheduleDataItem::DecimationScheme).toInt(), scheme);
    // The receiver menu action follows a receiver change made in code.
    EXPECT_TRUE(child<QAction>("actionKVR6")->isChecked());
}

TEST_F(Channels, LeavingA96kSchemeWithUnsavedChangesAsksAndCancelKeepsTheType) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_ZT40);
    open(&source);
    // Continuous sampling on ZT40 selects the 96k scheme and makes an unsaved change. Both are
    // preconditions for the question below.
    child<QRadioButton>("continuousSamplingRadioBtn")->setChecked(true);
    ASSERT_EQ(cell(window->configModel(), 0, ScheduleDataItem::DecimationScheme).toInt(), DecimationModel::DEC_96000_96K);
    ASSERT_TRUE(window->hasUnsavedChanges());
    ScriptedBoxes boxes;
    boxes.then(QMessageBox::Cancel);
    // Triggering the menu action asks first, because KVR4M does not offer the current scheme.
    child<QAction>("actionKVR4M")->trigger();
    ASSERT_EQ(boxes.titles, QStringList{"Supported sampling rates change"});
    EXPECT_TRUE(boxes.texts.first().endsWith("reset the selected data density.\n\nDo you still want to proceed?"));
    // After a cancel, both the model's receiver and the checked menu action stay on ZT40.
    EXPECT_EQ(configValueToInt(window->configModel()->data(window->configModel()->getReceiverIndex(0))), RECEIVER_ZT40);
    EXPECT_TRUE(child<QAction>("actionZT40")->isChecked());

    boxes.then(QMessageBox::Ok);
    child<QAction>("actionKVR4M")->trigger();
    // After Ok, the scheme is reset to KVR4M's continuous default.
    EXPECT_EQ(cell(window->configModel(), 0, ScheduleDataItem::DecimationScheme).toInt(), DecimationModel::DEC_24000_24K);
}

TEST_F(Channels, CsamtReceiverChangeRewritesTheHeaderRateAndTdemIgnoresTheMenu) {
    ConfigTreeModel csamt;
    prepare(csamt, 2, RECEIVER_ZT40);
    txScheduleHeader_t header;
    header.fixed0 = 0x0A;
    header.fixed1 = 0x02;
    header.sampleRate = 96000;
    csamt.setData(csamt.getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(header));
    open(&csamt);
    window->changeReceiverType(RECEIVER_KVR4M);
    const QByteArray bytes = window->configModel()
                                 ->data(window->configModel()->getMetaIndex(ConfigMetaItem::TxScheduleHeader))
                                 .value<txScheduleHeader_t>()
                                 .toBytes();
    // The four header bytes from offset 6 are rewritten for the new receiver's rate. The first two
    // bytes keep the fixed values set above.
    EXPECT_EQ(bytes.mid(6, 4), QByteArray::fromHex("c05d0000"));
    EXPECT_EQ(bytes.left(2), QByteArray::fromHex("0a02"));
    EXPECT_EQ(child<QLabel>("baseSamplingRateLbl")->text(), "24000");
    TearDown();

    ConfigTreeModel tdem;
    // Technique 4 disables the receiver menu, and changeReceiverType leaves the receiver as it is.
    prepare(tdem, 4, RECEIVER_ZT40);
    open(&tdem);
    window->changeReceiverType(RECEIVER_KVR4M);
    EXPECT_EQ(configValueToInt(window->configModel()->data(window->configModel()->getReceiverIndex(0))), RECEIVER_ZT40);
    EXPECT_FALSE(child<QMenu>("menuReceiver")->isEnabled());
}

using Sampling = ConfigEditorTest;

TEST_F(Sampling, FirstModeSwitchTakesTheDefaultSchemeAndSwitchingBackKeepsTheStoredOne) {
    struct Case {
        int receiver, continuousScheme;
    };
    for (const Case& c : {Case{RECEIVER_KVR4M, DecimationModel::DEC_24000_24K}, Case{RECEIVER_ZT40, DecimationModel::DEC_96000_96K}}) {
        ConfigTreeModel source;
        prepare(source, 1, c.receiver);
        open(&source);
        ConfigTreeModel* model = window->configModel();
        // Decimated sampling with DEC_24K_HIGH is the starting state on both receivers.
        EXPECT_EQ(cell(model, 0, ScheduleDataItem::DecimationScheme).toInt(), DecimationModel::DEC_24K_HIGH);
        child<QRadioButton>("continuousSamplingRadioBtn")->setChecked(true);
        EXPECT_EQ(cell(model, 0, ScheduleDataItem::Mode).toInt(), 0);
        EXPECT_EQ(cell(model, 0, ScheduleDataItem::DecimationScheme).toInt(), c.continuousScheme);
        // Refreshing the density in continuous mode keeps the scheme that is already stored.
        window->updateCurrentDataDensity(true);
        EXPECT_EQ(cell(model, 0, ScheduleDataItem::DecimationScheme).toInt(), c.continuousScheme);
        child<QRadioButton>("decimatedSamplingRadioBtn")->setChecked(true);
        // Switching back to decimated sampling restores the scheme that was kept for that mode.
        EXPECT_EQ(cell(model, 0, ScheduleDataItem::DecimationScheme).toInt(), DecimationModel::DEC_24K_HIGH);
        TearDown();
    }
}

TEST_F(Sampling, RememberedSchemeIsUsedOnlyForTheSameRateAndMode) {
    struct Case {
        int rate, mode, expected;
    };
    // The remembered DEC_24K_LOW is used only when both the stored rate (24000, the KVR4M rate
    // here) and the mode (1) match. Otherwise the default DEC_24K_HIGH is used.
    for (const Case& c : {Case{24000, 1, DecimationModel::DEC_24K_LOW}, Case{96000, 1, DecimationModel::DEC_24K_HIGH},
                          Case{24000, 0, DecimationModel::DEC_24K_HIGH}}) {
        QSettings settings;
        settings.setValue("DecimationScheme/decSchemeId", int(DecimationModel::DEC_24K_LOW));
        settings.setValue("DecimationScheme/sampleRate", c.rate);
        settings.setValue("DecimationScheme/recordingMode", c.mode);
        // The receiver is also taken from settings, because open() is called here without a model.
        settings.setValue("ConfigModel/receiverType", int(RECEIVER_KVR4M));
        open();
        EXPECT_EQ(cell(window->configModel(), 0, ScheduleDataItem::DecimationScheme).toInt(), c.expected) << c.rate << c.mode;
        TearDown();
        SetUp();
    }
}

TEST_F(Sampling, DiskUsageIsShownPerHourWithABinaryPrefix) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Sizes are divided by 1024 per prefix. For example, 3 × 0.3456 GiB is about 1.0368 GiB, which
    // shows as "1.04 GB", and 2048 bytes shows as "2.00 kB".
    for (const Case& c : {Case{static_cast<qint64>(3 * 0.3456 * 1073741824.0), "1.04 GB / Hour"}, Case{0, "0.00 B / Hour"},
                          Case{2048, "2.00 kB / Hour"}, Case{3 * 1048576, "3.00 MB / Hour"}})
        EXPECT_EQ(ConfigCreatorWindow::diskUsageText(c.bytes), c.text);

    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    // With every channel off, the estimate is zero bytes per hour.
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
        source.setChannelData(0, tag, ChannelSettingsItem::Enabled, false);
    open(&source);
    EXPECT_EQ(child<QLabel>("estDiskUsageLbl")->text(), "0.00 B / Hour");
}

TEST_F(Sampling, RealTimeMtIsOfferedExceptOnTheKvr4n) {
    for (int receiver : {int(RECEIVER_KVR4N), int(RECEIVER_KVR4M)}) {
        ConfigTreeModel source;
        prepare(source, 1, receiver);
        open(&source);
        const bool kvr4n = receiver == RECEIVER_KVR4N;
        // On KVR4N the real-time option is disabled, and the schedule's RTMT text explains why. On
        // KVR4M it is offered.
        EXPECT_EQ(child<QCheckBox>("enableRTMTCheck")->isEnabled(), !kvr4n);
        EXPECT_EQ(cell(window->configModel(), 0, ScheduleDataItem::RtmtText).toString().contains("not available for KVR-4N"),
                  kvr4n);
        TearDown();
    }
}

using Schedules = ConfigEditorTest;

TEST_F(Schedules, AddingStopsAtSixteenRows) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    setScheduleType(source, Single);
    // Together with the schedule row that prepare creates, the 14 added schedules make 15 rows,
    // one below the limit.
    for (int i = 0; i < 14; ++i)
        addSchedule(source, QString("s%1").arg(i), 1900000000 + i * 86400);
    open(&source);
    ScriptedBoxes boxes;
    {
        ModalDriver driver;
        rejectScheduleDialog(driver);
        // At 15 rows the add dialog still opens. Rejecting it adds nothing.
        window->addScheduledItem(); // 15 rows: the dialog opens
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(boxes.titles.isEmpty());
    addSchedule(*window->configModel(), "s15", 1990000000);
    // At 16 rows adding shows the limit box instead of the dialog, and the row count stays 16.
    window->addScheduledItem();
    EXPECT_EQ(boxes.titles, QStringList{"Maximum Schedules Reached"});
    EXPECT_EQ(window->configModel()->rowCount(window->configModel()->getScheduleIndex(0)), 16);
}

TEST_F(Schedules, TypeChangeWithoutUnsavedChangesResetsWithoutAskingAndACancelledFirstScheduleFallsBack) {
    struct Case {
        int from, to, fallback;
    };
    // Each case gives the type the editor falls back to when the first schedule dialog of the new
    // type is cancelled: Auto after a timed type, and NoSchedule when the old type was NoSchedule.
    for (const Case& c : {Case{Single, Daily, Auto}, Case{NoSchedule, Weekly, NoSchedule}, Case{Auto, Single, Auto}}) {
        ConfigTreeModel source;
        prepare(source, 1, RECEIVER_KVR4M);
        setScheduleType(source, c.from);
        if (c.from != NoSchedule)
            addSchedule(source, "existing", 1900000000);
        open(&source);
        ScriptedBoxes boxes;
        ModalDriver driver;
        rejectScheduleDialog(driver);
        window->changeScheduleType(static_cast<ScheduleTypes>(c.to));
        EXPECT_TRUE(driver.done());
        // Without unsaved changes the type change asks no confirmation.
        EXPECT_FALSE(boxes.titles.contains("Schedule change"));
        ConfigTreeModel* model = window->configModel();
        EXPECT_EQ(configValueToInt(model->data(model->getScheduleIndex(0))), c.fallback) << c.from << "->" << c.to;
        const int rows = model->rowCount(model->getScheduleIndex(0));
        // Auto has two rows, with Automatic Start at row 1. NoSchedule has a single row.
        EXPECT_EQ(rows, c.fallback == Auto ? 2 : 1);
        if (c.fallback == Auto) {
            EXPECT_EQ(cell(model, 1, ScheduleDataItem::Name).toString(), "Automatic Start");
        }
        TearDown();
    }
}

TEST_F(Schedules, RemovingTheOnlyTimedScheduleAsksOnceAndCancelKeepsIt) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    setScheduleType(source, Single);
    addSchedule(source, "only", 1900000000);
    open(&source);
    auto* table = child<QTableView>("scheduledItemTable");
    // Row 1 is the only timed schedule, so removing it leads to the add-schedule dialog.
    table->setCurrentIndex(table->model()->index(1, 0));
    int dialogs = 0;
    // Created with a timeout, so a dialog that opens again and is not answered ends the wait.
    // timedOut() reports whether that happened.
    ModalDriver driver(3000);
    driver.then([](QWidget* modal) { return qobject_cast<DialogAddSchedule*>(modal) != nullptr; },
                [&dialogs](QWidget* modal) {
                    ++dialogs;
                    qobject_cast<QDialog*>(modal)->reject();
                });
    window->removeSchedule();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(driver.timedOut());
    ConfigTreeModel* model = window->configModel();
    // Cancelling the dialog keeps the schedule, and it is asked only once.
    ASSERT_EQ(model->rowCount(model->getScheduleIndex(0)), 2);
    EXPECT_EQ(cell(model, 1, ScheduleDataItem::Name).toString(), "only");
}

TEST_F(Schedules, AutomaticStartScheduleHasNoContextMenuAndSelectionIsNoChange) {
    ConfigTreeModel source;
    prepare(source, 1, RECEIVER_KVR4M);
    open(&source);
    window->changeScheduleType(Auto);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* table = child<QTableView>("scheduledItemTable");
    window->setSelectedSchedule(0, true);
    const bool before = window->hasUnsavedChanges();
    // Right-clicking the Automatic Start row selects it but opens no popup menu, and neither the
    // click nor the selection changes the flag.
    window->customScheduleContextMenu(table->visualRect(table->model()->index(1, 0)).center());
    EXPECT_EQ(window->selectedScheduleRow(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(window->hasUnsavedChanges(), before);
    window->setSelectedSchedule(0, false);
    EXPECT_EQ(window->hasUnsavedChanges(), before);
}

TEST_F(Schedules, TransmissionCycleCountsEnabledRecordsAndTheirGaps) {
    ConfigTreeModel source;
    prepare(source, 2, RECEIVER_KVR4M);
    txScheduleHeader_t header;
    header.gapSeconds = 1;
    header.sampleRate = 24000;
    std::vector<txScheduleRecord_t> records(3);
    records[0].frequency = 8;
    records[0].duration = 60;
    records[1].frequency = 4;
    records[1].duration = 120;
    records[2].frequency = 2;
    records[2].duration = 500;
    source.setData(source.getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(header));
    source.setData(source.getMetaIndex(ConfigMetaItem::TxScheduleRecords), QVariant::fromValue(records));
    // The third record is disabled, so only 60 + 120 = 180 s of records count. Adding the 1 s gap
    // after each of the two enabled records gives 182 s, shown as "3m 2s".
    source.setData(source.getMetaIndex(ConfigMetaItem::TxScheduleEnabled), QVariant::fromValue(QVector<bool>{true, true, false}));
    open(&source);
    EXPECT_EQ(child<QLabel>("tx_cycle_durationLbl")->text(), "Cycles every 3m 2s");
    EXPECT_EQ(child<QLabel>("numFreqsLbl")->text(), "2");
    // For controlled source the schedule menu and continuous sampling are disabled.
    EXPECT_FALSE(child<QMenu>("menuSchedule")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>("continuousSamplingRadioBtn")->isEnabled());

    ModalDriver driver;
    // Accepting the frequency schedule dialog unchanged keeps the enabled-record count at 2.
    driver.then([](QWidget* modal) { return qobject_cast<DialogFreqSchedule*>(modal) != nullptr; },
                [](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    window->showFreqSchedule();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(child<QLabel>("numFreqsLbl")->text(), "2");
}

} // namespace
