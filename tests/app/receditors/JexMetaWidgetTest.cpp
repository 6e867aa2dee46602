/*
 * Tests the transmitter panel: which technique page it shows, the KX4 wire-size row and its
 * precomputed ramp time, ramp-time bounds taken from the schedule, the warnings for zero loop
 * values, the calibration button, and submit and discard. txLoop builds the transmitter-loop JSON
 * passed to the fixture's recording builders. Each test loads all its recordings first, then
 * creates the PanelHost, and show() moves the host's mapper to a row. The host is held by a
 * unique_ptr so a test can replace it with one built on a different calibration library.
 */
#include "TxFixture.h"

#include "receditors/WireModel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

nlohmann::json txLoop(double width, double length, int turns, double current, double ramp,
                      const std::string& wire = std::string()) {
    // Keys are written as given, zeros included, so tests can make each loop value missing on its
    // own.
    nlohmann::json j = {{"tx_loop_width_m", width}, {"tx_loop_len_m", length}, {"tx_loop_turns", turns},
                        {"current_A", current},     {"ramp_time_us", ramp}};
    // The wire key is added only for a non-empty name, so by default the JSON has no stored wire
    // size.
    if (!wire.empty())
        j["tx_wire_size"] = wire;
    return j;
}

class JexMetaWidgetTest : public TxFixture {
protected:
    template <typename T>
    T* child(const char* name) const {
        // A missing child fails the current test with its name but still returns null, so a caller
        // that uses the result can crash afterwards.
        T* w = host->jex->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void makeHost(CalibrationModel* calibrations = nullptr) {
        host = std::make_unique<PanelHost>(&proxy, &sensorProxy, calibrations, LayoutProjectLibrary);
    }
    void show(const QModelIndex& rec) { host->mapper.setCurrentIndex(rec.row()); }
    std::unique_ptr<PanelHost> host;
};

TEST_F(JexMetaWidgetTest, ShowsThePageOfTheSurveyAndHidesForOtherRecordings) {
    // The second jex argument picks the survey: page 0 serves both the 2 and 1 recordings and page
    // 1 serves the 3 recording, while receiver recordings hide the panel.
    const QModelIndex csamtJex = load(jex("JC", 2, kStart, 600, {4.0f}, txLoop(0, 0, 0, 0, 0)));
    const QModelIndex tdemJex = load(jex("JT", 3, kStart + 3600, 600, {4.0f}, txLoop(100, 100, 1, 10, 5)));
    const QModelIndex mtJex = load(jex("JM", 1, kStart + 7200, 600, {4.0f}, txLoop(0, 0, 0, 0, 0)));
    const QModelIndex mt = load(recording("M"));
    const QModelIndex tdemRx = load(tdem("T", kStart + 10800, 600, {}, txLoop(10, 10, 1, 1, 1)));
    const QModelIndex csamtRx = load(csamt("C", kStart + 14400, 600));
    makeHost();
    const struct {
        QModelIndex rec;
        bool shown;
        int page;
    } cases[] = {{csamtJex, true, 0}, {tdemJex, true, 1}, {mtJex, true, 0},
                 {mt, false, -1},     {tdemRx, false, -1}, {csamtRx, false, -1}};
    auto* pages = child<QStackedWidget>("jexTechniqueStackedWidget");
    for (const auto& c : cases) {
        show(c.rec);
        EXPECT_EQ(!host->jex->isHidden(), c.shown) << id(c.rec).toStdString();
        if (c.shown) {
            EXPECT_EQ(pages->currentIndex(), c.page) << id(c.rec).toStdString();
        }
    }
}

TEST_F(JexMetaWidgetTest, WireSizeRowOnlyForKX4AndDefaultSizeWrittenAtLoad) {
    const QModelIndex kx4 = load(jex("A", 3, kStart, 600, {4.0f}, txLoop(100, 100, 1, 10, 5), "KX4"));
    // The lower-case "kx4" is not treated as KX4: the wire and pre-ramp rows stay hidden.
    const QModelIndex lower = load(jex("B", 3, kStart + 3600, 600, {4.0f}, txLoop(100, 100, 1, 10, 5), "kx4"));
    const QModelIndex kx3 = load(jex("C", 3, kStart + 7200, 600, {4.0f}, txLoop(100, 100, 1, 10, 5), "KX3"));
    const QModelIndex unknown = load(jex("D", 3, kStart + 10800, 600, {4.0f}, txLoop(100, 100, 1, 10, 5, "thick")));
    const QModelIndex tenAwg = load(jex("E", 3, kStart + 14400, 600, {4.0f}, txLoop(100, 100, 1, 10, 5, "10 AWG")));
    makeHost();
    auto* wire = child<QComboBox>("wireSizeCmb");
    auto* pre = child<QDoubleSpinBox>("preRampTimeValueSpinbox");
    auto* apply = child<QPushButton>("preRampTimeApplyBtn");

    show(lower);
    EXPECT_TRUE(wire->isHidden());
    EXPECT_TRUE(pre->isHidden());
    show(kx3);
    EXPECT_TRUE(wire->isHidden());
    // Only a KX4 recording gets a default size at load; the KX3 recording's stored size stays
    // empty.
    EXPECT_TRUE(value(kx3, RC::TxWireSize).toString().isEmpty());

    show(kx4);
    EXPECT_FALSE(wire->isHidden());
    // A KX4 recording with no stored size shows item 3, "14 AWG", and that size is already written
    // to the model at load.
    EXPECT_EQ(wire->currentIndex(), 3);
    EXPECT_EQ(value(kx4, RC::TxWireSize).toString(), "14 AWG");
    WireModel reference;
    // The shown time is the WireModel time rounded to two decimals; for example, 12.345 becomes
    // 1234.5, which rounds to 1235 and gives 12.35.
    EXPECT_DOUBLE_EQ(pre->value(), std::round(reference.calculateKX4RampTime(kx4, "14 AWG") * 100) / 100);
    EXPECT_TRUE(apply->isEnabled());
    // Apply copies the precomputed time into the ramp-time editor.
    apply->click();
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("rampTimeSpin")->value(), pre->value());

    show(tenAwg);
    EXPECT_EQ(wire->currentText(), "10 AWG");
    // A stored size the list lacks stays stored; its time is unknown, so nothing to apply.
    show(unknown);
    // The combo keeps the text from the previous recording, "10 AWG", because "thick" is not in
    // its list.
    EXPECT_EQ(wire->currentText(), "10 AWG");
    EXPECT_EQ(value(unknown, RC::TxWireSize).toString(), "thick");
    EXPECT_EQ(pre->text().trimmed(), QString());
    EXPECT_FALSE(apply->isEnabled());
    // Choosing a size computes its time and stores the size at once.
    wire->setCurrentIndex(0);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_GT(pre->value(), 0.0);
    EXPECT_EQ(value(unknown, RC::TxWireSize).toString(), "8 AWG");
}

TEST_F(JexMetaWidgetTest, PreCalculatedTimeIsWithheldForAnEmptyLoopOrNoCurrent) {
    const QModelIndex emptyLoop = load(jex("A", 3, kStart, 600, {4.0f}, txLoop(0, 0, 1, 10, 5, "8 AWG")));
    const QModelIndex noCurrent = load(jex("B", 3, kStart + 3600, 600, {4.0f}, txLoop(100, 100, 1, 0, 5, "8 AWG")));
    makeHost();
    // A zero width and length, or a zero current, leaves the time box blank and Apply disabled.
    for (const QModelIndex& rec : {emptyLoop, noCurrent}) {
        show(rec);
        EXPECT_FALSE(child<QPushButton>("preRampTimeApplyBtn")->isEnabled()) << id(rec).toStdString();
        EXPECT_EQ(child<QDoubleSpinBox>("preRampTimeValueSpinbox")->text().trimmed(), QString());
    }
}

TEST_F(JexMetaWidgetTest, ScheduleBoundsTheRampTime) {
    const QModelIndex oneHz = load(jex("A", 3, kStart, 600, {1.0f, 2.0f}, txLoop(100, 100, 1, 10, 5000)));
    const QModelIndex none = load(jex("B", 3, kStart + 3600, 600, {}, txLoop(100, 100, 1, 10, 5000)));
    const QModelIndex badFirst = load(jex("C", 3, kStart + 7200, 600, {0.0f, 2.0f}, txLoop(100, 100, 1, 10, 5000)));
    makeHost();
    auto* ramp = child<QDoubleSpinBox>("rampTimeSpin");
    show(oneHz);
    // With a first frequency of 1 Hz the ramp maximum becomes 12500, and the stored 5000 fits
    // inside it.
    EXPECT_DOUBLE_EQ(ramp->maximum(), 12500.0);
    EXPECT_DOUBLE_EQ(ramp->value(), 5000.0);
    // No schedule, or a first frequency of 0: the range stays as it was.
    show(none);
    EXPECT_DOUBLE_EQ(ramp->maximum(), 12500.0);
    show(badFirst);
    EXPECT_DOUBLE_EQ(ramp->maximum(), 12500.0);
    // The zero first frequency did not give an infinite bound.
    EXPECT_TRUE(std::isfinite(ramp->maximum()));
}

// Each case zeroes one loop value, and only that value's warning label shows, with its own
// tooltip.
TEST_F(JexMetaWidgetTest, EachZeroValueShowsItsWarning) {
    const struct {
        const char* station;
        nlohmann::json loop;
        const char* warning;
        const char* tooltip;
    } cases[] = {
        {"W", txLoop(0, 100, 1, 10, 5), "invalidLoopWidthWarning", "Missing width of the transmitter loop"},
        {"L", txLoop(100, 0, 1, 10, 5), "invalidLoopLenWarning", "Missing length of the transmitter loop"},
        {"N", txLoop(100, 100, 0, 10, 5), "invalidLoopTurnsWarning", "Missing the number of loops"},
        {"I", txLoop(100, 100, 1, 0, 5), "invalidTxCurrentWarning", "Missing the supplied current"},
    };
    QList<QModelIndex> rows;
    uint32_t start = kStart;
    for (const auto& c : cases) {
        rows << load(jex(c.station, 3, start, 600, {4.0f}, c.loop));
        // Each recording starts 3600 s after the one before.
        start += 3600;
    }
    makeHost();
    const char* all[] = {"invalidLoopWidthWarning", "invalidLoopLenWarning", "invalidLoopTurnsWarning",
                         "invalidTxCurrentWarning"};
    for (int i = 0; i < rows.size(); ++i) {
        show(rows[i]);
        for (const char* name : all)
            EXPECT_EQ(!child<QLabel>(name)->isHidden(), QString(name) == cases[i].warning) << cases[i].station << name;
        EXPECT_EQ(child<QLabel>(cases[i].warning)->toolTip(), cases[i].tooltip);
    }
    // Editing updates the icons at once.
    show(rows[0]);
    // Spied before the edit, so the count covers only the width change, which must emit
    // dataChanged exactly once.
    QSignalSpy changed(host->jex, &ChanMetaWidget::dataChanged);
    child<QDoubleSpinBox>("loopWidthSpin")->setValue(50);
    EXPECT_TRUE(child<QLabel>("invalidLoopWidthWarning")->isHidden());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(JexMetaWidgetTest, CalibrationButtonFollowsTheDefaultSensorCalibration) {
    auto& withCal = jex("A", 2, kStart, 600, {4.0f}, txLoop(0, 0, 0, 0, 0));
    withCal.channel("C1").sensorSerial = 4321;
    const QModelIndex a = load(withCal);
    const QModelIndex zero = load(jex("B", 2, kStart + 3600, 600, {4.0f}, txLoop(0, 0, 0, 0, 0)));
    auto& other = jex("C", 2, kStart + 7200, 600, {4.0f}, txLoop(0, 0, 0, 0, 0));
    other.channel("C1").sensorSerial = 777;
    const QModelIndex c = load(other);
    // The library holds a default calibration for serial 4321 only, so B, built without setting a
    // serial, and C with 777 find none.
    const auto calibrations = sensorCalibrationLibrary(tmp, "4321");
    makeHost(calibrations.get());
    auto* cal = child<QToolButton>("calBtn");
    const struct {
        QModelIndex rec;
        const char* tooltip;
    } cases[] = {{a, "Matching calibration found"}, {zero, "No matching calibration found"},
                 {c, "No matching calibration found"}};
    QSignalSpy pressed(host->jex, &JexMetaWidget::calButtonPressed);
    for (const auto& k : cases) {
        show(k.rec);
        EXPECT_FALSE(cal->isHidden());
        EXPECT_EQ(cal->toolTip(), k.tooltip) << id(k.rec).toStdString();
    }
    show(a);
    cal->click();
    ASSERT_EQ(pressed.count(), 1);
    // The click signal carries the sensor serial of the C1 channel.
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 4321);

    // Without a calibration library the button and its header are hidden and a click says nothing.
    makeHost(nullptr);
    show(a);
    QSignalSpy silent(host->jex, &JexMetaWidget::calButtonPressed);
    EXPECT_TRUE(child<QToolButton>("calBtn")->isHidden());
    EXPECT_TRUE(child<QLabel>("calLbl")->isHidden());
    child<QToolButton>("calBtn")->click();
    EXPECT_EQ(silent.count(), 0);
}

TEST_F(JexMetaWidgetTest, SubmitCommitsTheSensorAndAnnouncesOnlyTdemRecordings) {
    const QModelIndex csamtJex = load(jex("A", 2, kStart, 600, {4.0f}, txLoop(0, 0, 0, 0, 0)));
    const QModelIndex tdemJex = load(jex("B", 3, kStart + 3600, 600, {4.0f}, txLoop(100, 100, 1, 10, 5)));
    const QModelIndex mt = load(recording("M"));
    makeHost();
    QSignalSpy refresh(host->jex, &JexMetaWidget::refreshTDEMProcessSite);
    auto* serial = child<QLineEdit>("serialLineEdit");
    const auto serialOf = [this](const QModelIndex& rec) {
        return proxy.chanData(rec, "C1", ChannelDataCols::ChanSensorSerial).toInt();
    };

    // A non-transmitter recording submits without emitting the TDEM refresh signal.
    show(mt);
    host->jex->submitChanges();
    EXPECT_EQ(refresh.count(), 0);

    show(csamtJex);
    serial->setText("55");
    host->jex->submitChanges();
    EXPECT_EQ(serialOf(csamtJex), 55);
    // A CSAMT transmitter commits the typed serial but does not emit the refresh signal.
    EXPECT_EQ(refresh.count(), 0);

    show(tdemJex);
    serial->setText("66");
    host->jex->submitChanges();
    EXPECT_EQ(serialOf(tdemJex), 66);
    ASSERT_EQ(refresh.count(), 1);
    // Only the TDEM transmitter emits the signal, once, carrying the recording's id.
    EXPECT_EQ(refresh.at(0).at(0).toString(), id(tdemJex));

    // Discarding drops a typed serial.
    serial->setText("77");
    host->jex->revertChanges();
    // Reverting puts back the last committed serial, 66, not the typed 77.
    EXPECT_EQ(serial->text(), "66");
}

TEST_F(JexMetaWidgetTest, DiscardPutsBackTheLoadedWireSize) {
    auto& r = jex("A", 3, kStart, 600, {4.0f}, txLoop(100, 100, 2, 10, 5, "12 AWG"));
    const QModelIndex rec = load(r);
    makeHost();
    show(rec);
    auto* wire = child<QComboBox>("wireSizeCmb");
    // Picking a size writes it into the model at once, so discard has to restore the model as well
    // as the combo.
    wire->setCurrentIndex(wire->findText("10 AWG"));
    EXPECT_EQ(value(rec, RC::TxWireSize).toString(), "10 AWG");
    // Both the mapper and every panel are reverted, the same steps a form's discard takes.
    host->mapper.revert();
    for (ChanMetaWidget* p : host->panels())
        p->revertChanges();
    EXPECT_EQ(value(rec, RC::TxWireSize).toString(), "12 AWG");
    EXPECT_EQ(wire->currentText(), "12 AWG");

    // Another edit saved afterwards stores the loaded size.
    child<QDoubleSpinBox>("txCurrentSpin")->setValue(12.5);
    // Submitting and saving write the JSON file, where the loaded wire size sits beside the new
    // current.
    host->submit();
    ASSERT_EQ(proxy.save(rec), 0);
    const QJsonObject tx = savedJson(qs(r.folderPath()))["layout"].toObject()["tx_layout"].toObject();
    EXPECT_EQ(tx["tx_wire_size"].toString(), "12 AWG");
    EXPECT_DOUBLE_EQ(tx["current_A"].toDouble(), 12.5);
}

} // namespace
