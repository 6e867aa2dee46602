// Writing the "config" entries of a receiver's "config.json" from the configuration tree:
// which recording an entry describes, start and stop in the site's zone, channel values, the
// transmitter objects and the tables' unknown rows.
#include "receiverconfig/ConfigJsonFileIO.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/FreqSchedReader.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "calibration/SensorModel.h"

#include "app/filters/ZoneGuard.h"

#include "vtlib/base/VtException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Returns the first "chanconfig" element whose "tag" matches, or an empty object when none does,
// so an expectation on a missing channel fails against {} rather than crashing.
QJsonObject channelOf(const QJsonObject& entry, const QString& tag) {
    for (const QJsonValue& v : entry.value("chanconfig").toArray())
        if (v.toObject().value("tag").toString() == tag)
            return v.toObject();
    return {};
}

// Each test gets a fresh tree model and a writer bound to it. The baseline is a KVR-4M receiver,
// MT survey, orthogonal layout, a site at UTC and no schedule, so only row 0 (the default
// recording) exists until a test adds more.
class ConfigJsonWriterTest : public ::testing::Test {
public:
    void SetUp() override {
        // Drops the persisted "ConfigModel" settings group before the fixture's edits, so state
        // saved by an earlier run cannot seep into the values checked here.
        QSettings().remove("ConfigModel");
        // Keeps this test's edits from being saved back into the same settings when the model is
        // destroyed, which would change the next test's starting point.
        model.saveOnDestroy = false;
        setReceiver(RECEIVER_KVR4M);
        setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_MT));
        setMeta(ConfigMetaItem::LayoutGeometry, LAYOUT_ORTHOGONAL);
        // The offset is in seconds; zero means the site's wall clock already is UTC, so start and
        // stop times pass through unshifted.
        setMeta(ConfigMetaItem::UtcOffset, 0);
        setScheduleType(NoSchedule);
    }

    void setMeta(int column, const QVariant& value) { model.setData(model.getMetaIndex(column), value); }
    void setReceiver(int type) { model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), type); }
    void setScheduleType(int type) { model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), type); }
    void setRecording(int row, int column, const QVariant& value) {
        model.setData(model.getScheduledItemIndex(row, column), value);
    }
    // The new recording is a child of the schedule node. Row 0 is the default recording, so the
    // first added recording lands at row 1, as the schedule test asserts.
    int addRecording(const QString& name, const QDateTime& start, const QDateTime& stop) {
        return model.addScheduledItem(name, start, stop, true, QModelIndex())->childNumber();
    }

    // The model is declared before the writer, so it is constructed first and the writer's pointer
    // refers to a live object. Destruction runs in reverse, so the writer goes before the model.
    ConfigTreeModel model;
    ConfigJsonFileIO writer{&model};
};

// With no schedule only row 0 exists, and every per-recording key (name, notes, RTMT flags,
// channel settings) must come from it.
TEST_F(ConfigJsonWriterTest, MtEntryWithoutScheduleHasEveryKeyFromTheDefaultRecording) {
    setMeta(ConfigMetaItem::CompanyName, "Field Co");
    setMeta(ConfigMetaItem::OperatorName, "Ana");
    setMeta(ConfigMetaItem::SurveyName, "North");
    setMeta(ConfigMetaItem::StationName, "S07");
    setRecording(0, ScheduleDataItem::Name, "Manual");
    setRecording(0, ScheduleDataItem::Notes, "windy");
    setRecording(0, ScheduleDataItem::RtmtHigh, true);
    setRecording(0, ScheduleDataItem::RtmtLow, true);
    model.setChannelData(0, "E1", ChannelSettingsItem::Enabled, true);
    model.setChannelData(0, "E1", ChannelSettingsItem::LowPassFilter, 3);
    // The electric gain index also picks the preamplifier row, so E1 should show both "ga"
    // 4/"ga_ext" 2 and "pg" 4/"pg_ext" 2, with the attenuator off.
    model.setChannelData(0, "E1", ChannelSettingsItem::Gain, 4); // "High": x4 with preamplifier
    model.setChannelData(0, "E1", ChannelSettingsItem::Length1, 50.0);
    model.setChannelData(0, "E1", ChannelSettingsItem::Length2, 60.5);
    model.setChannelData(0, "E2", ChannelSettingsItem::Enabled, false);
    model.setChannelData(0, "E2", ChannelSettingsItem::LowPassFilter, 0);
    model.setChannelData(0, "E2", ChannelSettingsItem::Gain, 0); // "Very Attenuated"
    model.setChannelData(0, "H1", ChannelSettingsItem::SensorTypeId, SENSOR_KCR140);
    model.setChannelData(0, "H1", ChannelSettingsItem::SensorSerial, 1234);
    model.setChannelData(0, "H1", ChannelSettingsItem::Gain, 2); // group 1 "High": x16
    // Index 9 lies beyond the magnetic filter list, which the assertions further down rely on.
    model.setChannelData(0, "H1", ChannelSettingsItem::LowPassFilter, 9);

    const QJsonObject entry = writer.constructSchedule(0);

    EXPECT_EQ(entry.value("config_index").toInt(-1), 0);
    EXPECT_EQ(entry.value("schedule_name").toString(), "Manual");
    // With NoSchedule the entry has no time window, so both ends are written as 0 rather than
    // derived from the recording.
    EXPECT_EQ(entry.value("startTime").toInt(-1), 0);
    EXPECT_EQ(entry.value("stopTime").toInt(-1), 0);
    // MT writes neither periodic (cron-style) times nor the recorder object; both appear only for
    // other schedule types or survey techniques below.
    EXPECT_FALSE(entry.contains("startTime_periodic"));
    EXPECT_FALSE(entry.contains("jexconfig"));
    EXPECT_TRUE(entry.value("sensor_detect").toBool());
    EXPECT_TRUE(entry.value("potres_detect").toBool());
    EXPECT_EQ(entry.value("version").toInt(), 1);
    // "Notes" comes from the recording row, while the other names come from the meta columns.
    // Layout_Type 0 is the orthogonal geometry set in SetUp.
    EXPECT_EQ(entry.value("layout").toObject(),
              (QJsonObject{{"Layout_Type", 0},
                           {"Survey_Name", "North"},
                           {"Company_Name", "Field Co"},
                           {"Notes", "windy"},
                           {"Station_Name", "S07"},
                           {"Operator", "Ana"},
                           {"version", 6}}));
    // Each RTMT flag maps one-to-one from the recording's columns; RtmtMid was never set, so
    // "mid_freq" stays false.
    EXPECT_EQ(entry.value("RTMT").toObject(),
              (QJsonObject{{"low_freq", true}, {"mid_freq", false}, {"hi_freq", true}}));
    // An orthogonal layout is not a calibration layout, so the calibration object is type "none"
    // with zero passes.
    EXPECT_EQ(entry.value("calibration").toObject(),
              (QJsonObject{{"type", "none"}, {"passes_requested", 0}, {"delete_timeseries", true}, {"version", 1}}));

    QStringList tags;
    for (const QJsonValue& v : entry.value("chanconfig").toArray())
        tags << v.toObject().value("tag").toString();
    // The channel array follows the receiver's channel order; the KVR-4M has two electric and
    // three magnetic channels.
    EXPECT_EQ(tags, (QStringList{"E1", "E2", "H1", "H2", "H3"}));
    // For MT the electric dipole lengths are written as entered. Filter index 3 gives 10000 with
    // code 4.
    EXPECT_EQ(channelOf(entry, "E1"), (QJsonObject{{"version", 2},
                                                   {"tag", "E1"},
                                                   {"on", 1},
                                                   {"lp", 10000},
                                                   {"lp_ext", 4},
                                                   {"ga", 4},
                                                   {"ga_ext", 2},
                                                   {"pg", 4},
                                                   {"pg_ext", 2},
                                                   {"at", 0},
                                                   {"length1", 50.0},
                                                   {"length2", 60.5}}));
    // A disabled channel is still written, only with "on" 0. Gain index 0 turns the attenuator on
    // and drops the preamplifier to its lowest row (1, code 1). Filter index 0 gives 10.
    const QJsonObject e2 = channelOf(entry, "E2");
    EXPECT_EQ(e2.value("on").toInt(-1), 0);
    EXPECT_EQ(e2.value("lp").toInt(), 10);
    EXPECT_EQ(e2.value("at").toInt(), 1);
    EXPECT_EQ(e2.value("pg").toInt(), 1);
    EXPECT_EQ(e2.value("pg_ext").toInt(), 1);

    // Magnetic channels use object version 1 and their own gain table: index 2 gives x16 with code
    // 3.
    const QJsonObject h1 = channelOf(entry, "H1");
    EXPECT_EQ(h1.value("version").toInt(), 1);
    EXPECT_EQ(h1.value("ga").toInt(), 16);
    EXPECT_EQ(h1.value("ga_ext").toInt(), 3);
    EXPECT_EQ(h1.value("serial").toInt(), 1234);
    EXPECT_EQ(h1.value("type").toInt(), SENSOR_KCR140);
    // The expected name is read back from the model, so the test does not pin the sensor
    // catalogue's wording.
    EXPECT_EQ(h1.value("type_name").toString(), model.getChannelData(0, "H1", ChannelSettingsItem::SensorName));
    // Outside the filtered list: no filter and the plain gain rather than a neighbour's row.
    EXPECT_EQ(h1.value("lp").toInt(-1), 0);
    // The out-of-range filter index writes 0/0 for both the value and its code.
    EXPECT_EQ(h1.value("lp_ext").toInt(-1), 0);
    // Preamplifier, attenuator and dipole lengths belong only to electric channels.
    for (const char* key : {"pg", "pg_ext", "at", "length1", "length2"})
        EXPECT_FALSE(h1.contains(key)) << key;

    // The decimation object is the catalogue's row for the recording's scheme.
    QJsonObject expected;
    // The expected object is produced by the writer's own catalogue lookup for row 0, so a change
    // to the catalogue's rows does not break this test. The lookup returns false when it finds no
    // scheme.
    ASSERT_TRUE(writer.populateDecimationScheme(expected, 0));
    EXPECT_EQ(entry.value("decimation").toObject(), expected);
}

// Once a schedule type has added recordings, entry 0 is a copy of the first added recording (row
// 1) rather than of the default row.
TEST_F(ConfigJsonWriterTest, FirstEntryRepeatsTheFirstScheduledRecording) {
    setScheduleType(Single);
    const QDateTime start(QDate(2024, 1, 2), QTime(1, 30), Qt::UTC);
    const int first = addRecording("first", start, start.addSecs(3600));
    const int second = addRecording("second", start.addDays(1), start.addDays(1).addSecs(60));
    // The row numbers used by the setRecording calls below depend on these two values.
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    setRecording(1, ScheduleDataItem::Notes, "one");
    setRecording(2, ScheduleDataItem::Notes, "two");

    QJsonObject entry0 = writer.constructSchedule(0);
    const QJsonObject entry1 = writer.constructSchedule(1);
    const QJsonObject entry2 = writer.constructSchedule(2);
    EXPECT_EQ(entry0.value("config_index").toInt(), 0);
    // Only "config_index" may differ, so it is overwritten before the whole objects are compared.
    entry0["config_index"] = 1;
    EXPECT_EQ(entry0, entry1);
    EXPECT_EQ(entry2.value("schedule_name").toString(), "second");
    EXPECT_EQ(entry2.value("layout").toObject().value("Notes").toString(), "two");
}

// A schedule type with no added recordings still yields a complete entry, built from the default
// row.
TEST_F(ConfigJsonWriterTest, ScheduleTypeWithoutRecordingsFallsBackToTheDefault) {
    setScheduleType(Single);
    setRecording(0, ScheduleDataItem::Name, "default");
    // Confirms that the schedule node holds only the default row, so the fallback path is the one
    // exercised.
    ASSERT_EQ(model.rowCount(model.getScheduleIndex(0)), 1);
    const QJsonObject entry = writer.constructSchedule(0);
    EXPECT_EQ(entry.value("schedule_name").toString(), "default");
    EXPECT_EQ(entry.value("chanconfig").toArray().size(), 5);
}

// The row holds the site's wall clock; the computer's own zone must not move it.
TEST_F(ConfigJsonWriterTest, StartAndStopMoveFromTheSiteZoneToUtcWhateverTheLocalZone) {
    // The test process runs in a zone offset by a non-whole number of hours. Any use of the
    // computer's zone in the conversion would show up as a shifted minute or hour in the results.
    ZoneGuard zone("America/St_Johns");
    // The site is one hour ahead of UTC, so each stored wall-clock time loses an hour on its way
    // out.
    setMeta(ConfigMetaItem::UtcOffset, 3600);
    // At the site this is 01:30; minus one hour gives 00:30 UTC on 2 January 2024, which is
    // 1704155400 seconds since the epoch.
    const QDateTime start(QDate(2024, 1, 2), QTime(1, 30), Qt::UTC); // a Tuesday
    // The stop time is 03:45 site time, 2 h 15 min after the start, so the stop is the start plus
    // 8100 seconds.
    addRecording("r", start, start.addSecs(2 * 3600 + 15 * 60));
    // Also a local-zone date-time, as an editor may store it: the wall clock still counts.
    setRecording(1, ScheduleDataItem::Stop, QDateTime(QDate(2024, 1, 2), QTime(3, 45), Qt::LocalTime));

    // Each case pairs a schedule type with the key it writes and the start and stop values
    // expected under it. Single and Auto write epoch seconds; Daily and Weekly write "minute hour
    // * * day" strings.
    struct Case {
        ScheduleTypes type;
        const char* startKey;
        QJsonValue start;
        QJsonValue stop;
    };
    // The same 00:30 and 02:45 UTC times appear in every case. Only Weekly adds the day of the
    // week: Tuesday is 2.
    const Case cases[] = {
        {Single, "startTime", 1704155400, 1704155400 + 8100},
        {Auto, "startTime", 1704155400, 1704155400 + 8100},
        {Daily, "startTime_periodic", "30 00 * * *", "45 02 * * *"},
        {Weekly, "startTime_periodic", "30 00 * * 2", "45 02 * * 2"},
    };
    // Every case reuses the one recording at row 1; only the schedule type changes between
    // iterations.
    for (const Case& c : cases) {
        setScheduleType(c.type);
        const QJsonObject entry = writer.constructSchedule(1);
        // "startTime" becomes "stopTime" and "startTime_periodic" becomes "stopTime_periodic", so
        // each case names only its start key.
        const QString stopKey = QString::fromLatin1(c.startKey).replace("start", "stop");
        // Streaming the type labels a failure with the case that produced it.
        EXPECT_EQ(entry.value(c.startKey), c.start) << c.type;
        EXPECT_EQ(entry.value(stopKey), c.stop) << c.type;
    }
    // A Sunday start after the shift is day 7.
    setScheduleType(Weekly);
    // Monday 8 January at 00:10 site time becomes Sunday 7 January at 23:10 UTC. The shift crosses
    // midnight, and the day is written as 7, not 0.
    setRecording(1, ScheduleDataItem::Start, QDateTime(QDate(2024, 1, 8), QTime(0, 10), Qt::UTC));
    EXPECT_EQ(writer.constructSchedule(1).value("startTime_periodic").toString(), "10 23 * * 7");
}

// A CSAMT survey overrides the dipole lengths and adds the transmitter layout and the recorder
// object that MT leaves out.
TEST_F(ConfigJsonWriterTest, CsamtEntryHalvesTheDipoleAndCarriesTheRecorder) {
    setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_CSAMT));
    setMeta(ConfigMetaItem::PowerlineFilter, 60);
    setMeta(ConfigMetaItem::TransmitterType, 2);
    setMeta(ConfigMetaItem::TransmitterSerial, 77);
    setMeta(ConfigMetaItem::TransmitterDriverType, 1);
    setMeta(ConfigMetaItem::TxSensorSerial, 4321);
    model.setChannelData(0, "E1", ChannelSettingsItem::Length1, 7.0);
    model.setChannelData(0, "E1", ChannelSettingsItem::Length2, 9.0);
    // With a line length of 100 m, both written lengths become 50 m and the 7 and 9 m entered
    // above are ignored.
    model.setChannelData(0, "E1", ChannelSettingsItem::LineLength, 100.0);

    const QJsonObject entry = writer.constructSchedule(0);
    const QJsonObject e1 = channelOf(entry, "E1");
    EXPECT_DOUBLE_EQ(e1.value("length1").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(e1.value("length2").toDouble(), 50.0);
    const QJsonObject layout = entry.value("layout").toObject();
    // Transmitter type 2 is named "KX4" in this layout.
    EXPECT_EQ(layout.value("csamt_layout").toObject(), (QJsonObject{{"powerline_filter", 60},
                                                                    {"txType", 2},
                                                                    {"txTypeName", "KX4"},
                                                                    {"txSerial", 77},
                                                                    {"version", 4}}));
    // Only the CSAMT layout object is written; the TDEM and loop objects belong to the TDEM test.
    EXPECT_FALSE(layout.contains("tdem_layout"));
    EXPECT_FALSE(layout.contains("tx_layout"));

    const QJsonObject jex = entry.value("jexconfig").toObject();
    // The recorder's ID repeats the driver type (1), and its name is looked up from the same
    // value.
    EXPECT_EQ(jex.value("receiverID").toInt(), 1);
    EXPECT_EQ(jex.value("receiver").toString(), "JEX-1");
    EXPECT_EQ(jex.value("version").toInt(), 2);
    // The recorder's single channel C1 carries the transmitter's sensor serial. Its type fields
    // come from the same transmitter type 2: code 10, "KX4".
    EXPECT_EQ(jex.value("chanconfig").toArray().at(0).toObject(), (QJsonObject{{"tag", "C1"},
                                                                               {"on", 1},
                                                                               {"ga", 1},
                                                                               {"ga_ext", 1},
                                                                               {"lp", 10000},
                                                                               {"lp_ext", 4},
                                                                               {"serial", 4321},
                                                                               {"type", 10},
                                                                               {"type_name", "KX4"},
                                                                               {"version", 1}}));
}

// Under TDEM the same magnetic filter index maps through a different table, and the transmitter
// loop geometry is written as its own object.
TEST_F(ConfigJsonWriterTest, TdemMagneticChannelsUseTheTdemFilterAndTheLoopIsWritten) {
    setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_TDEM));
    setMeta(ConfigMetaItem::TransmitterType, 3);
    setMeta(ConfigMetaItem::TxLoopLength, 100.5);
    setMeta(ConfigMetaItem::TxLoopWidth, 50.0);
    setMeta(ConfigMetaItem::TxLoopTurns, 2);
    setMeta(ConfigMetaItem::TxWireSize, "12 AWG");
    model.setChannelData(0, "H1", ChannelSettingsItem::LowPassFilter, 0);

    const QJsonObject entry = writer.constructSchedule(0);
    // Index 0 gives 80000 with code 5 here, where the MT table gives 10 for index 0.
    EXPECT_EQ(channelOf(entry, "H1").value("lp").toInt(), 80000);
    EXPECT_EQ(channelOf(entry, "H1").value("lp_ext").toInt(), 5);
    const QJsonObject layout = entry.value("layout").toObject();
    EXPECT_EQ(layout.value("tdem_layout").toObject().value("version").toInt(), 2);
    // Type 3 is named "GXR-20" in the TDEM layout, yet the recorder channel below names the same
    // value "RZK-1": the two use different name tables.
    EXPECT_EQ(layout.value("tdem_layout").toObject().value("txTypeName").toString(), "GXR-20");
    // Loop length, width, turns and wire size are copied as entered; the wire size stays a free
    // string.
    EXPECT_EQ(layout.value("tx_layout").toObject(), (QJsonObject{{"tx_loop_len_m", 100.5},
                                                                 {"tx_loop_width_m", 50.0},
                                                                 {"tx_loop_turns", 2},
                                                                 {"tx_wire_size", "12 AWG"},
                                                                 {"version", 1}}));
    EXPECT_FALSE(layout.contains("csamt_layout"));
    EXPECT_EQ(entry.value("jexconfig").toObject().value("chanconfig").toArray().at(0).toObject().value("type_name"),
              "RZK-1");
}

// The two calibration layouts override the entered gains and set their own pass counts. The
// digital sensor and KVR-4N checks that follow are made on top of the receiver-calibration state
// left by the second half.
TEST_F(ConfigJsonWriterTest, CalibrationLayoutsAndReceiverRules) {
    setMeta(ConfigMetaItem::LayoutGeometry, LAYOUT_SENSOR_CALIBRATION);
    model.setChannelData(0, "E1", ChannelSettingsItem::Gain, 5); // "Very High", ignored
    QJsonObject entry = writer.constructSchedule(0);
    const QJsonObject e1 = channelOf(entry, "E1");
    // Sensor calibration writes unity gain, no preamplifier step ("pg" 0 with code 1) and no
    // attenuator, whatever gain was entered.
    EXPECT_EQ(e1.value("ga").toInt(), 1);
    EXPECT_EQ(e1.value("ga_ext").toInt(), 1);
    EXPECT_EQ(e1.value("pg").toInt(-1), 0);
    EXPECT_EQ(e1.value("pg_ext").toInt(), 1);
    EXPECT_EQ(e1.value("at").toInt(-1), 0);
    EXPECT_EQ(entry.value("calibration").toObject().value("type").toString(), "sensor");
    // Sensor calibration requests 2 passes; receiver calibration requests 1.
    EXPECT_EQ(entry.value("calibration").toObject().value("passes_requested").toInt(), 2);

    setMeta(ConfigMetaItem::LayoutGeometry, LAYOUT_RECEIVER_CALIBRATION);
    entry = writer.constructSchedule(0);
    // Receiver calibration writes x16 on E1, although the entered gain index (5) is unchanged.
    EXPECT_EQ(channelOf(entry, "E1").value("ga").toInt(), 16);
    EXPECT_EQ(entry.value("calibration").toObject().value("type").toString(), "receiver");
    EXPECT_EQ(entry.value("calibration").toObject().value("passes_requested").toInt(), 1);

    // A digitally communicating sensor reports its own serial.
    SensorModel sensors;
    // Guards the precondition: the sensor catalogue must list this type as digital, or the serial
    // assertion below would test nothing.
    ASSERT_EQ(sensors.index(SENSOR_KCR145, SensorModel::SensorCommsType).data().toInt(), SENSOR_COMMS_DIGITAL);
    model.setChannelData(0, "H2", ChannelSettingsItem::SensorTypeId, SENSOR_KCR145);
    model.setChannelData(0, "H2", ChannelSettingsItem::SensorSerial, 999);
    // Serial 999 was entered, but a digital sensor's serial is written as 0.
    EXPECT_EQ(channelOf(writer.constructSchedule(0), "H2").value("serial").toInt(-1), 0);

    // KVR-4N has no real-time MT.
    setReceiver(RECEIVER_KVR4N);
    setRecording(0, ScheduleDataItem::RtmtHigh, true);
    setRecording(0, ScheduleDataItem::RtmtMid, true);
    setRecording(0, ScheduleDataItem::RtmtLow, true);
    EXPECT_EQ(writer.constructSchedule(0).value("RTMT").toObject(),
              (QJsonObject{{"low_freq", false}, {"mid_freq", false}, {"hi_freq", false}}));
}

// Values that fall outside the name tables are still written, with placeholder names.
TEST_F(ConfigJsonWriterTest, TypesOutsideTheTablesWriteUnknown) {
    setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_CSAMT));
    setMeta(ConfigMetaItem::TransmitterType, 7);
    setMeta(ConfigMetaItem::TransmitterDriverType, 3);
    const QJsonObject entry = writer.constructSchedule(0);
    // Transmitter type 7 is past the end of the transmitter table.
    EXPECT_EQ(entry.value("layout").toObject().value("csamt_layout").toObject().value("txTypeName").toString(),
              "UNKNOWN");
    const QJsonObject jex = entry.value("jexconfig").toObject();
    EXPECT_EQ(jex.value("receiver").toString(), "UNKNOWN");
    const QJsonObject c1 = jex.value("chanconfig").toArray().at(0).toObject();
    // An unknown recorder channel type is written as 0, and its name uses "Unknown" in mixed case,
    // unlike the upper-case "UNKNOWN" elsewhere.
    EXPECT_EQ(c1.value("type").toInt(-1), 0);
    EXPECT_EQ(c1.value("type_name").toString(), "Unknown");

    // Negative values fall outside the tables as well as values past the end.
    setMeta(ConfigMetaItem::TransmitterType, -1);
    setMeta(ConfigMetaItem::TransmitterDriverType, -4);
    EXPECT_EQ(writer.constructSchedule(0).value("jexconfig").toObject().value("receiver").toString(), "UNKNOWN");
}

// The baseline receiver does not admit this scheme, so the writer throws instead of writing an
// entry that has no decimation object.
TEST_F(ConfigJsonWriterTest, ASchemeTheReceiverDoesNotAdmitRefusesTheEntry) {
    setRecording(0, ScheduleDataItem::Name, "odd");
    setRecording(0, ScheduleDataItem::DecimationScheme, DecimationModel::DEC_24000_96K);
    try {
        writer.constructSchedule(0);
        // Reached only when constructSchedule returns normally.
        FAIL() << "an entry without a decimation scheme must not be written";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA);
        // The message names the offending recording in double quotes, so the user can find it.
        EXPECT_NE(std::string(e.what()).find("\"odd\""), std::string::npos) << e.what();
    }
}

// The recorder's schedule blob is built from the transmitter schedule meta. The sample rate comes
// from the receiver rather than from the stored header, and only enabled records are kept.
TEST_F(ConfigJsonWriterTest, ScheduleBlobComesFromTheModelWithTheReceiverRate) {
    setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_CSAMT));
    txScheduleHeader_t header;
    // Deliberately wrong: the assertion below expects the receiver's base sample rate in its
    // place.
    header.sampleRate = 1;
    // A stale count: the written count must match the records actually kept, not this value.
    header.recordCount = 9;
    header.gapSeconds = 3;
    std::vector<txScheduleRecord_t> records(3);
    for (int i = 0; i < 3; ++i) {
        // Frequencies 1.5, 3.0 and 4.5 and durations 10, 20 and 30 make each record distinct, so
        // the comparisons below can tell which ones were kept.
        records[static_cast<std::size_t>(i)].frequency = 1.5f * static_cast<float>(i + 1);
        records[static_cast<std::size_t>(i)].duration = static_cast<uint16_t>(10 * (i + 1));
    }
    setMeta(ConfigMetaItem::TxScheduleHeader, QVariant::fromValue(header));
    setMeta(ConfigMetaItem::TxScheduleRecords, QVariant::fromValue(records));
    // Record 1 is disabled, so records 0 and 2 should remain, in that order, with count 2.
    setMeta(ConfigMetaItem::TxScheduleEnabled, QVariant::fromValue(QVector<bool>{true, false, true}));

    // The reader parses the blob carried inside "jexconfig".
    const FreqSchedReader reader(writer.constructSchedule(0).value("jexconfig").toObject());
    EXPECT_EQ(reader.header.sampleRate,
              static_cast<uint32_t>(configValueToInt(model.data(model.getReceiverIndex(ReceiverPanelItem::BaseSampleRate)))));
    EXPECT_EQ(reader.header.recordCount, 2);
    EXPECT_EQ(reader.header.gapSeconds, 3);
    ASSERT_EQ(reader.records.size(), 2u);
    EXPECT_EQ(reader.records[0], records[0]);
    EXPECT_EQ(reader.records[1], records[2]);

    // A fresh model: the 20-byte header alone.
    ConfigTreeModel fresh;
    fresh.saveOnDestroy = false;
    // With no schedule meta set, the blob is a header with no records.
    EXPECT_EQ(ConfigJsonFileIO(&fresh).constructJexSched().size(), txScheduleHeader_t::SIZE);
}

} // namespace

namespace {
// A hand-written document, compared parsed and then as indented text (keys sorted).
void expectDocument(const QJsonObject& actual, const char* expectedText) {
    // ASSERT here returns only from this helper when the expected text is not valid JSON, so the
    // comparisons below never run against an empty object.
    QJsonParseError error;
    const QJsonObject expected = QJsonDocument::fromJson(expectedText, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(actual, expected);
    // The second comparison repeats the first as indented text. Keys are written in sorted order,
    // so a mismatch shows up as a readable line diff.
    EXPECT_EQ(QJsonDocument(actual).toJson(QJsonDocument::Indented).toStdString(),
              QJsonDocument(expected).toJson(QJsonDocument::Indented).toStdString());
}

// Takes its argument by value, so the caller's object is left intact. Decimation is removed
// because the tests check it separately against the writer's own catalogue row.
QJsonObject withoutDecimation(QJsonObject entry) {
    entry.remove("decimation");
    return entry;
}
} // namespace

// A KVR-1M has only E1 and E2, so the whole document (top-level sections plus one entry) can be
// pinned as text.
TEST_F(ConfigJsonWriterTest, GoldenMtDocumentOfATwoChannelReceiver) {
    setReceiver(RECEIVER_KVR1M);
    setMeta(ConfigMetaItem::CompanyName, "Field Co");
    setMeta(ConfigMetaItem::StationName, "S07");
    model.setChannelData(0, "E2", ChannelSettingsItem::Enabled, false);
    model.setChannelData(0, "E2", ChannelSettingsItem::Length1, 40.0);
    // With no schedule the "config" array holds a single entry, built from the default row.
    QJsonObject root = writer.constructJSON();
    QJsonArray entries = root.value("config").toArray();
    ASSERT_EQ(entries.size(), 1);
    QJsonObject expectedDecimation;
    ASSERT_TRUE(writer.populateDecimationScheme(expectedDecimation, 0));
    EXPECT_EQ(entries[0].toObject().value("decimation").toObject(), expectedDecimation);
    // The array and object are copies, so the edited entry must be stored back into the array and
    // the array back into the root.
    entries[0] = withoutDecimation(entries[0].toObject());
    root["config"] = entries;
    // One top-level key is dropped so that the golden text does not depend on it.
    root.remove("orvanta_version");
    // Keys are sorted, matching what expectDocument compares against. E2 keeps its 40 m length and
    // stays present with "on" 0, and the default row's name is "Manual Override".
    expectDocument(root, R"json({
        "GNSS": {"BeiDou": 0, "GLONASS": 0, "GPS": 1, "Galileo": 0, "QZSS": 1, "version": 1},
        "config": [{
            "RTMT": {"hi_freq": false, "low_freq": false, "mid_freq": false},
            "calibration": {"delete_timeseries": true, "passes_requested": 0, "type": "none", "version": 1},
            "chanconfig": [
                {"at": 0, "ga": 1, "ga_ext": 1, "length1": 50, "length2": 50, "lp": 10000, "lp_ext": 4,
                 "on": 1, "pg": 4, "pg_ext": 2, "tag": "E1", "version": 2},
                {"at": 0, "ga": 1, "ga_ext": 1, "length1": 40, "length2": 50, "lp": 10000, "lp_ext": 4,
                 "on": 0, "pg": 4, "pg_ext": 2, "tag": "E2", "version": 2}
            ],
            "config_index": 0,
            "layout": {"Company_Name": "Field Co", "Layout_Type": 0, "Notes": "", "Operator": "",
                       "Station_Name": "S07", "Survey_Name": "", "version": 6},
            "potres_detect": true,
            "schedule_name": "Manual Override",
            "sensor_detect": true,
            "startTime": 0,
            "stopTime": 0,
            "version": 1
        }],
        "network": {"ds_enabled": false, "gateway": "", "ipaddr": "", "mode": "off", "nameserver": [],
                    "netmask": "", "password": "", "serve_dhcp": false, "serve_dhcp_end": "",
                    "serve_dhcp_start": "", "version": 1},
        "power_recovery_enabled": false,
        "receiver": "KVR-1M",
        "schedule": "No Schedule (button only)",
        "surveyTechnique": 1,
        "timezone": "",
        "timezone_offset": 0,
        "version": 20
    })json");
}

// Every magnetic channel uses the TDEM filter and the same KCR140 sensor, so one text fragment can
// describe all three. Only "on" and "tag" differ.
TEST_F(ConfigJsonWriterTest, GoldenTdemEntryWithLoopAndRecorder) {
    setMeta(ConfigMetaItem::SurveyTechnique, static_cast<int>(SURVEY_TECHNIQUE_TDEM));
    setMeta(ConfigMetaItem::TransmitterType, 1);
    setMeta(ConfigMetaItem::TransmitterSerial, 77);
    setMeta(ConfigMetaItem::TxLoopLength, 100.5);
    setMeta(ConfigMetaItem::TxLoopWidth, 50);
    setMeta(ConfigMetaItem::TxLoopTurns, 2);
    setMeta(ConfigMetaItem::TxWireSize, "AWG 12");
    setMeta(ConfigMetaItem::TransmitterDriverType, 1);
    setMeta(ConfigMetaItem::TxSensorSerial, 5);
    setMeta(ConfigMetaItem::PowerlineFilter, 60);
    for (const char* tag : {"H1", "H2", "H3"}) {
        model.setChannelData(0, tag, ChannelSettingsItem::LowPassFilter, 0);
        model.setChannelData(0, tag, ChannelSettingsItem::SensorTypeId, SENSOR_KCR140);
        model.setChannelData(0, tag, ChannelSettingsItem::SensorSerial, 300);
    }
    // H3 is disabled but still written, with "on" 0.
    model.setChannelData(0, "H3", ChannelSettingsItem::Enabled, false);
    QJsonObject entry = withoutDecimation(writer.constructSchedule(0));
    QJsonArray channels = entry.value("chanconfig").toArray();
    ASSERT_EQ(channels.size(), 5);
    // The two electric channels come first in the array. They are checked by the MT tests, so only
    // the three magnetic ones stay in the golden text.
    channels.removeFirst(); // the electric entries are the MT ones above
    channels.removeFirst();
    entry["chanconfig"] = channels;
    const QJsonObject jex = entry.value("jexconfig").toObject();
    // "jexSched" is the base64 form of the schedule blob that constructJexSched returns.
    EXPECT_EQ(QByteArray::fromBase64(jex.value("jexSched").toString().toLatin1()), writer.constructJexSched());
    // The sensor name comes from the model and is spliced into the text below in place of the NAME
    // placeholder.
    const QString name = model.getChannelData(0, "H1", ChannelSettingsItem::SensorName).toString();
    ASSERT_FALSE(name.isEmpty());
    // The sensor's default gain row is step 1 (x4).
    const std::string magnetic = R"({"ga": 4, "ga_ext": 2, "lp": 80000, "lp_ext": 5, "serial": 300,
                                     "type": 4, "type_name": "NAME", "version": 1, )";
    // The text contains two placeholders: NAME, once per magnetic channel, and the quoted "JEX"
    // for the blob. Transmitter type 1 appears as "KX3" in both the layout and the recorder
    // channel.
    std::string text = R"({
        "RTMT": {"hi_freq": false, "low_freq": false, "mid_freq": false},
        "calibration": {"delete_timeseries": true, "passes_requested": 0, "type": "none", "version": 1},
        "chanconfig": [)" + magnetic + R"("on": 1, "tag": "H1"}, )" + magnetic + R"("on": 1, "tag": "H2"}, )" +
                       magnetic + R"("on": 0, "tag": "H3"}],
        "config_index": 0,
        "jexconfig": {
            "chanconfig": [{"ga": 1, "ga_ext": 1, "lp": 10000, "lp_ext": 4, "on": 1, "serial": 5, "tag": "C1",
                            "type": 9, "type_name": "KX3", "version": 1}],
            "jexSched": "JEX",
            "receiver": "JEX-1",
            "receiverID": 1,
            "version": 2
        },
        "layout": {
            "Company_Name": "", "Layout_Type": 0, "Notes": "", "Operator": "", "Station_Name": "", "Survey_Name": "",
            "tdem_layout": {"powerline_filter": 60, "txSerial": 77, "txType": 1, "txTypeName": "KX3", "version": 2},
            "tx_layout": {"tx_loop_len_m": 100.5, "tx_loop_turns": 2, "tx_loop_width_m": 50,
                          "tx_wire_size": "AWG 12", "version": 1},
            "version": 6
        },
        "potres_detect": true,
        "schedule_name": "Manual Override",
        "sensor_detect": true,
        "startTime": 0,
        "stopTime": 0,
        "version": 1
    })";
    // Replaces every occurrence of the placeholder: the fragment is repeated three times, so one
    // replacement would not be enough.
    for (size_t at; (at = text.find("NAME")) != std::string::npos;)
        text.replace(at, 4, name.toStdString());
    // Replaces the quoted placeholder (five characters with its quotes) with the quoted blob.
    // Base64 uses no quote or backslash characters, so the JSON stays valid.
    text.replace(text.find("\"JEX\""), 5, "\"" + jex.value("jexSched").toString().toStdString() + "\"");
    // Compares the trimmed entry: no decimation object, magnetic channels only.
    expectDocument(entry, text.c_str());
}
