/*
 * Checks that saving a TDEM or JEX recording writes its transmitter values back to the folder's
 * JSON unchanged, except for what was edited. It also checks that an override with an edited loop
 * survives a reload. Each test loads built recordings, edits one spinbox in a PanelHost and calls
 * host.submit. It then calls proxy.save, which returns 0 on success, and reads the result back
 * either as saved JSON or by loading the folder into a new RecordingModel.
 */
#include "TxFixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

class TxSaveTest : public TxFixture {};

// Values beyond every box's usual range: a 5000 m loop of 400 turns, a 20000 µs ramp where a
// 1 Hz schedule allows 12500, a dipole azimuth of 60° and a gate delay beyond an eighth of the
// period. Editing only the current must leave all of them as they were.
const nlohmann::json kWideLoop = {{"tx_loop_width_m", 5000.0}, {"tx_loop_len_m", 5000.0}, {"tx_loop_turns", 400},
                                  {"current_A", 10.0},         {"ramp_time_us", 20000.0}, {"azimuth", 60.0},
                                  {"pos_dist", 1500.0},        {"neg_dist", 1400.0},      {"tx_wire_size", "8 AWG"}};

TEST_F(TxSaveTest, EditingTheCurrentLeavesEveryOtherTransmitterValue) {
    // The 0.2 s gate delay is beyond an eighth of the 1 Hz period, and winPerDecade is a key the
    // panel does not show.
    auto& tdemRec = tdem("T", kStart, 600, {1.0f}, kWideLoop, {{"manual_gate_delay_s", 0.2}, {"winPerDecade", 12}});
    auto& jexRec = jex("J", 3, kStart + 3600, 600, {1.0f}, kWideLoop);
    const QModelIndex t = load(tdemRec);
    const QModelIndex j = load(jexRec);
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);

    host.mapper.setCurrentIndex(j.row());
    // The JEX panel shows the 20000 µs ramp even though a 1 Hz schedule allows only 12500.
    EXPECT_DOUBLE_EQ(host.jex->findChild<QDoubleSpinBox*>("rampTimeSpin")->value(), 20000.0);
    host.jex->findChild<QDoubleSpinBox*>("txCurrentSpin")->setValue(12.0);
    host.submit();
    ASSERT_EQ(proxy.save(j), 0);

    host.mapper.setCurrentIndex(t.row());
    EXPECT_DOUBLE_EQ(host.tdem->findChild<QDoubleSpinBox*>("loopWidthSpinbox")->value(), 5000.0);
    // The 0.2 s gate delay is shown as 200000 µs.
    EXPECT_DOUBLE_EQ(host.tdem->findChild<QDoubleSpinBox*>("gateDelaySpinbox")->value(), 200000.0);
    host.tdem->findChild<QDoubleSpinBox*>("currentSpinbox")->setValue(12.0);
    host.submit();
    ASSERT_EQ(proxy.save(t), 0);

    const QJsonObject jexLayout = savedJson(qs(jexRec.folderPath()))["layout"].toObject();
    const QJsonObject jexTx = jexLayout["tx_layout"].toObject();
    const QJsonObject tdemLayout = savedJson(qs(tdemRec.folderPath()))["layout"].toObject();
    const QJsonObject tdemTx = tdemLayout["tx_layout"].toObject();
    const QJsonObject tdemOwn = tdemLayout["tdem_layout"].toObject();
    // Both layouts get the new 12 A, while every other loop value, including the wire size, stays
    // as it was.
    for (const QJsonObject& tx : {jexTx, tdemTx}) {
        EXPECT_DOUBLE_EQ(tx["current_A"].toDouble(), 12.0);
        EXPECT_DOUBLE_EQ(tx["tx_loop_width_m"].toDouble(), 5000.0);
        EXPECT_DOUBLE_EQ(tx["tx_loop_len_m"].toDouble(), 5000.0);
        EXPECT_DOUBLE_EQ(tx["tx_loop_turns"].toDouble(), 400.0);
        EXPECT_DOUBLE_EQ(tx["ramp_time_us"].toDouble(), 20000.0);
        EXPECT_EQ(tx["tx_wire_size"].toString(), "8 AWG");
    }
    // The dipole values are checked on the JEX layout only.
    EXPECT_DOUBLE_EQ(jexTx["azimuth"].toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(jexTx["pos_dist"].toDouble(), 1500.0);
    EXPECT_DOUBLE_EQ(jexTx["neg_dist"].toDouble(), 1400.0);

    // The TDEM layout keys as the reader takes them back.
    EXPECT_TRUE(tdemTx["tx_loop_turns"].isDouble());
    // The TDEM recording's "tx_layout" is written with version 1, while its own "tdem_layout"
    // keeps version 2.
    EXPECT_EQ(tdemTx["version"].toInt(), 1);
    EXPECT_EQ(tdemOwn["version"].toInt(), 2);
    EXPECT_DOUBLE_EQ(tdemOwn["manual_gate_delay_s"].toDouble(), 0.2);
    // These read as empty and false whether the keys are written empty or left out.
    EXPECT_EQ(tdemOwn["tx_user_assigned_id"].toString(), QString());
    EXPECT_FALSE(tdemOwn["overrideTxMetadata"].toBool());
    // A key the panel never edits survives the save.
    EXPECT_EQ(tdemOwn["winPerDecade"].toInt(), 12);
}

TEST_F(TxSaveTest, OverrideAndEditsRoundTripThroughTheFile) {
    // The file assigns "J-ID", which is not the id of any loaded recording.
    auto& tdemRec = tdem("T", kStart, 600, {2.5f}, {{"tx_loop_width_m", 40.0}, {"current_A", 3.0}},
                         {{"tx_user_assigned_id", "J-ID"}});
    auto& jexRec = jex("J", 3, kStart, 600, {2.5f}, {{"tx_loop_width_m", 100.0}, {"current_A", 20.0}});
    const QModelIndex t = load(tdemRec);
    const QModelIndex j = load(jexRec);
    // Assigns the JEX recording J in the model, replacing "J-ID".
    proxy.setData(t.siblingAtColumn(RC::TxUserAssignedId), id(j), Qt::EditRole);
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    host.mapper.setCurrentIndex(t.row());
    auto* width = host.tdem->findChild<QDoubleSpinBox*>("loopWidthSpinbox");
    // With J assigned, the width shows J's 100 m. Ticking the override then shows T's own 40 m.
    EXPECT_DOUBLE_EQ(width->value(), 100.0);
    host.tdem->findChild<QCheckBox*>("txMetadataManualOverride")->setChecked(true);
    EXPECT_DOUBLE_EQ(width->value(), 40.0);
    width->setValue(45.5);
    host.submit();
    ASSERT_EQ(proxy.save(t), 0);

    // A model of its own, filled only from the saved folder.
    RecordingModel reloaded;
    reloaded.insertRecs({RecordingLoader::populateRecItem(qs(tdemRec.folderPath()))});
    const QModelIndex again = reloaded.index(0, 0);
    EXPECT_DOUBLE_EQ(again.siblingAtColumn(RC::TxLoopWidth).data().toDouble(), 45.5);
    // The current was not edited, so it stays T's own 3 A rather than J's 20 A.
    EXPECT_DOUBLE_EQ(again.siblingAtColumn(RC::TxCurrent).data().toDouble(), 3.0);
    EXPECT_TRUE(again.siblingAtColumn(RC::OverrideTxMetadata).data().toBool());
    EXPECT_EQ(again.siblingAtColumn(RC::TxUserAssignedId).data().toString(), id(j));
}

} // namespace
