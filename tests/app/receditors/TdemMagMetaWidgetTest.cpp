/*
 * Exercises the TDEM magnetic-channel panel, host->tdem, inside a PanelHost built over the
 * fixture's recording proxy. Each test first loads synthetic recordings with the TxFixture
 * builders. It then builds the host with makeHost, selects a row through the host's mapper with
 * show, and inspects the panel's widgets by object name through child. Together the tests cover
 * which recordings show the panel and which source supplies the transmitter values: the
 * recording's own, an assigned or linked JEX recording, or a manual override. They also cover
 * limits taken from the schedule, submit and revert, the two layout modes, warnings and the
 * station editor factory.
 */
#include "TxFixture.h"

#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

// Builds the "tx_layout" object that a fixture builder stores under "layout". By their keys the
// values are metres, a turn count, amperes and microseconds.
nlohmann::json txLoop(double width, double length, int turns, double current, double ramp) {
    return {{"tx_loop_width_m", width}, {"tx_loop_len_m", length}, {"tx_loop_turns", turns},
            {"current_A", current},     {"ramp_time_us", ramp}};
}

class TdemMagMetaWidgetTest : public TxFixture {
protected:
    // Looks a widget up by object name anywhere under the panel. A missing one is reported as a
    // failure naming it, and the null pointer is still returned to the caller.
    template <typename T>
    T* child(const char* name) const {
        T* w = host->tdem->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Replaces any earlier host, which the unique_ptr then destroys. Every test loads its
    // recordings before calling this.
    void makeHost(LayoutMode mode = LayoutProjectLibrary) {
        host = std::make_unique<PanelHost>(&proxy, &sensorProxy, nullptr, mode);
    }
    // Only the row of rec is used: the mapper is moved to that row.
    void show(const QModelIndex& rec) { host->mapper.setCurrentIndex(rec.row()); }
    double box(const char* name) const { return child<QDoubleSpinBox>(name)->value(); }
    // The enabled state of the loop width box stands for whether the recording's own transmitter
    // values can be edited.
    bool editable() const { return child<QDoubleSpinBox>("loopWidthSpinbox")->isEnabled(); }

    // A TDEM recording T (own loop 10 m) overlapping two JEX recordings J1 (loop 100 m) and J2 (loop 200 m).
    void threeRecordings(const nlohmann::json& tdemLayout = nlohmann::json::object()) {
        // J1 runs from kStart for an hour with a 2.5 Hz schedule and a loop of 100 by 110 m, 2
        // turns and 20 A.
        j1 = load(jex("J1", 3, kStart, 3600, {2.5f}, txLoop(100, 110, 2, 20, 300)));
        // J2 starts 600 s later, so it also covers T's window from kStart + 300 to kStart + 1500.
        // Its loop is 200 m with 3 turns and 30 A.
        j2 = load(jex("J2", 3, kStart + 600, 3600, {5.0f}, txLoop(200, 210, 3, 30, 400)));
        // T's own loop is 10 by 11 m with 1 turn and 5 A, on a 1 Hz schedule. The fixture merges
        // tdemLayout over the version-2 "tdem_layout" object.
        t = load(tdem("T", kStart + 300, 1200, {1.0f}, txLoop(10, 11, 1, 5, 50), tdemLayout));
    }
    std::unique_ptr<PanelHost> host;
    QModelIndex j1, j2, t;
};

TEST_F(TdemMagMetaWidgetTest, RowsForTheMagneticChannelsOfTdemRecordingsOnly) {
    // An empty schedule, so the fixture writes no "jexconfig" for this recording.
    const QModelIndex tdemRec = load(tdem("T", kStart, 600, {}, txLoop(10, 10, 1, 1, 1)));
    const QModelIndex mt = load(recording("M"));
    const QModelIndex jexRec = load(jex("J", 3, kStart + 3600, 600, {4.0f}, txLoop(1, 1, 1, 1, 1)));
    makeHost();
    show(tdemRec);
    EXPECT_FALSE(host->tdem->isHidden());
    EXPECT_EQ(host->tdem->tags(), QStringList({"H1", "H2", "H3"}));
    auto* grid = host->tdem->findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    // Row 0 of the grid holds the headers, so channel H(i+1) must sit in grid row i + 1. The
    // widget in column 1 of each channel row is the one located.
    for (int i = 0; i < 3; ++i) {
        int row = -1, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(host->tdem->row(QStringLiteral("H%1").arg(i + 1))->widget(1)), &row,
                              &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, i + 1);
    }
    // Channel data is read by tag and panel column, here the sensor serial that the synthetic
    // recording gave H2.
    EXPECT_EQ(host->tdem->getData("H2", TdemMagMetaWidget::SerialCol).toString(), "1001");
    // Selecting M hides the panel but leaves the previous tags in place.
    show(mt);
    EXPECT_TRUE(host->tdem->isHidden());
    EXPECT_FALSE(host->tdem->tags().isEmpty());
    // Selecting a JEX recording hides the panel and also clears its tags.
    show(jexRec);
    EXPECT_TRUE(host->tdem->isHidden());
    EXPECT_TRUE(host->tdem->tags().isEmpty());
}

TEST_F(TdemMagMetaWidgetTest, TransmitterValuesComeFromTheSourceInForce) {
    threeRecordings();
    makeHost();
    auto* override = child<QCheckBox>("txMetadataManualOverride");
    auto* jexLbl = child<QLabel>("currentJexLbl");
    auto* group = child<QGroupBox>("jexGroupbox");

    // Neither assigned nor linked: own values, editable, nothing to override.
    show(t);
    // Before any assignment or link, T's own 10 m width shows and the override checkbox is
    // disabled. The group tooltip names the missing transmitter.
    EXPECT_DOUBLE_EQ(box("loopWidthSpinbox"), 10.0);
    EXPECT_TRUE(editable());
    EXPECT_FALSE(override->isEnabled());
    EXPECT_EQ(jexLbl->text(), QString());
    EXPECT_EQ(group->toolTip(), "No transmitter found, values stored by receiver.");

    // Each case sets the assigned id, the link and the override flag, then gives the expected
    // width, turns, editability and source label. For example, in "assigned missing, linked" no
    // recording has the id "NOPE", so the linked J1 supplies 100 m and 2 turns.
    const struct {
        const char* name;
        QString assigned;
        bool linkJ1;
        bool overridden;
        double width;
        double turns;
        bool editable;
        QString label;
    } cases[] = {
        {"assigned and present", id(j2), true, false, 200, 3, false, id(j2)},
        {"assigned missing, linked", "NOPE", true, false, 100, 2, false, id(j1)},
        {"linked only", QString(), true, false, 100, 2, false, id(j1)},
        {"override ticked", id(j2), true, true, 10, 1, true, id(j1)},
        {"override ticked, nothing linked", id(j2), false, true, 10, 1, true, QString()},
    };
    // The cases share one host and run in order. Each case overwrites all three columns, so none
    // depends on the one before it.
    for (const auto& c : cases) {
        proxy.setData(t.siblingAtColumn(RC::TxUserAssignedId), c.assigned, Qt::EditRole);
        // Both JEX recordings are always stored as overlapping, and an invalid index clears the
        // link.
        link(t, {id(j1), id(j2)}, c.linkJ1 ? j1 : QModelIndex());
        proxy.setData(t.siblingAtColumn(RC::OverrideTxMetadata), c.overridden, Qt::EditRole);
        // The cases write the proxy directly, so the panel is refreshed before it is read.
        host->mapper.refreshChanWidgets();
        EXPECT_DOUBLE_EQ(box("loopWidthSpinbox"), c.width) << c.name;
        EXPECT_DOUBLE_EQ(box("loopTurnsSpinbox"), c.turns) << c.name;
        EXPECT_EQ(editable(), c.editable) << c.name;
        // Once overlaps are stored, the checkbox stays enabled even with nothing linked, and the
        // group tooltip is empty.
        EXPECT_TRUE(override->isEnabled()) << c.name;
        EXPECT_EQ(override->isChecked(), c.overridden) << c.name;
        // With the override ticked, the label names the linked J1 even though J2 is assigned. It
        // is empty when nothing is linked.
        EXPECT_EQ(jexLbl->text(), c.label) << c.name;
        EXPECT_EQ(group->toolTip(), QString()) << c.name;
    }
}

TEST_F(TdemMagMetaWidgetTest, FrequencyGateDelayAndRampTimeFromTheSchedule) {
    // T gets a gate delay of 0.00002 s in its own "tdem_layout".
    threeRecordings({{"manual_gate_delay_s", 0.00002}});
    // This recording has no schedule and no link, so no frequency can be shown.
    const QModelIndex noSchedule = load(tdem("N", kStart + 7200, 600, {}, txLoop(10, 11, 1, 5, 50)));
    makeHost();
    link(t, {id(j1)}, j1);
    show(t);
    // Linked to J1, the panel takes J1's 2.5 Hz schedule.
    EXPECT_EQ(child<QLabel>("transmissionFreq")->text(), "2.5 Hz");
    // Both bounds fit J1's period of 1 / 2.5 Hz = 400000 µs. The gate delay bound of 50000 is an
    // eighth of it, and the ramp bound of 5000 an eightieth, just as 12500 is of the 1 Hz period
    // in TxSaveTest.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("gateDelaySpinbox")->maximum(), 50000.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("gateDelaySpinbox")->minimum(), -50000.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("rampTimeSpinbox")->maximum(), 5000.0);
    show(noSchedule);
    EXPECT_EQ(child<QLabel>("transmissionFreq")->text(), "N/A");

    // Own values: 20 µs shown for 0.00002 s; 35 µs typed is stored as 0.000035 s.
    show(t);
    // Ticking the override switches the panel to T's own values: its 1 Hz schedule and its stored
    // gate delay.
    child<QCheckBox>("txMetadataManualOverride")->setChecked(true);
    EXPECT_DOUBLE_EQ(box("gateDelaySpinbox"), 20.0);
    EXPECT_EQ(child<QLabel>("transmissionFreq")->text(), "1 Hz");
    // The box works in microseconds, and host->submit converts the value back to seconds in the
    // model.
    child<QDoubleSpinBox>("gateDelaySpinbox")->setValue(35.0);
    host->submit();
    EXPECT_DOUBLE_EQ(value(t, RC::ManualGateDelay).toDouble(), 0.000035);
    // The ticked override is written to the model along with the other values.
    EXPECT_TRUE(value(t, RC::OverrideTxMetadata).toBool());
}

TEST_F(TdemMagMetaWidgetTest, LinkedRecordingSubmitsOnlyTheFlagAndTheChannels) {
    threeRecordings();
    makeHost();
    link(t, {id(j1)}, j1);
    show(t);
    // Spies on the signal the panel emits after its channel changes are submitted.
    QSignalSpy refresh(host->tdem, &TdemMagMetaWidget::refreshSelectedSite);
    // editValue reports whether the tag and column were accepted. Once submitted, 4242 becomes
    // H1's sensor serial.
    ASSERT_TRUE(host->tdem->editValue("H1", TdemMagMetaWidget::SerialCol, 4242));
    // As the layout form saves a TDEM recording: its mapper, then this panel alone.
    host->mapper.submit();
    // The panel is submitted after the mapper, as the layout form does for a TDEM recording.
    host->tdem->submitChanges();
    // J1's 100 m and 20 A were shown, yet T keeps its own 10 m and 5 A and the override stays off.
    // The shown linked values are not written into the recording.
    EXPECT_DOUBLE_EQ(value(t, RC::TxLoopWidth).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(value(t, RC::TxCurrent).toDouble(), 5.0);
    EXPECT_FALSE(value(t, RC::OverrideTxMetadata).toBool());
    // The channel edit does reach the channel data.
    EXPECT_EQ(proxy.chanData(t, "H1", ChannelDataCols::ChanSensorSerial).toInt(), 4242);
    // Exactly one emission, carrying T's id and all three tags.
    ASSERT_EQ(refresh.count(), 1);
    EXPECT_EQ(refresh.at(0).at(0).toString(), id(t));
    EXPECT_EQ(refresh.at(0).at(1).value<QList<QString>>(), QList<QString>({"H1", "H2", "H3"}));
}

TEST_F(TdemMagMetaWidgetTest, DiscardShowsTheLinkedValuesAgain) {
    threeRecordings();
    makeHost();
    link(t, {id(j1)}, j1);
    show(t);
    // Linked to J1 with no override, the panel shows J1's width.
    EXPECT_DOUBLE_EQ(box("loopWidthSpinbox"), 100.0);
    // An override ticked and an own value typed, then discarded.
    child<QCheckBox>("txMetadataManualOverride")->setChecked(true);
    child<QDoubleSpinBox>("currentSpinbox")->setValue(7.0);
    // Reverts the mapper first and then the panel, in the same order as the submit test.
    host->mapper.revert();
    host->tdem->revertChanges();
    // The revert unticks the override and shows J1's 100 m and 20 A again, not T's 5 A or the
    // typed 7 A.
    EXPECT_FALSE(child<QCheckBox>("txMetadataManualOverride")->isChecked());
    EXPECT_DOUBLE_EQ(box("loopWidthSpinbox"), 100.0);
    EXPECT_DOUBLE_EQ(box("currentSpinbox"), 20.0);
    // Same override state before and after: the source's values are shown, not the recording's own.
    host->tdem->revertChanges();
    // A second revert, with the override state unchanged, still shows the source's values and
    // keeps the boxes disabled.
    EXPECT_DOUBLE_EQ(box("loopWidthSpinbox"), 100.0);
    EXPECT_FALSE(editable());
}

TEST_F(TdemMagMetaWidgetTest, FieldLayoutHidesTheProjectControls) {
    threeRecordings();
    // The field QC layout hides the JEX assignment, override and gate delay controls, and the
    // per-channel station buttons.
    makeHost(LayoutFieldQC);
    show(t);
    for (const char* name : {"assigned_JEX_label", "currentJexLbl", "jexBtn", "txMetadataManualOverride",
                             "gateDelayLbl", "gateDelaySpinbox"})
        EXPECT_TRUE(host->tdem->findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_TRUE(host->tdem->findChild<QToolButton*>("stationBtn_H1")->isHidden());
    // The tooltip that explains a missing transmitter in the project layout is not set in this
    // layout.
    EXPECT_EQ(child<QGroupBox>("jexGroupbox")->toolTip(), QString());
    // The flag ends up reflecting the last label titled "Station" that is found, and that header
    // must be hidden.
    bool stationHeader = false;
    for (QLabel* l : host->tdem->findChildren<QLabel*>())
        if (l->text() == "Station")
            stationHeader = !l->isHidden();
    EXPECT_FALSE(stationHeader);

    // The second host replaces the first. The project layout shows the station buttons and the JEX
    // button.
    makeHost(LayoutProjectLibrary);
    show(t);
    EXPECT_FALSE(host->tdem->findChild<QToolButton*>("stationBtn_H1")->isHidden());
    EXPECT_FALSE(child<QPushButton>("jexBtn")->isHidden());
    // Clicking the JEX button emits jexSourceChanged once.
    QSignalSpy assign(host->tdem, &TdemMagMetaWidget::jexSourceChanged);
    child<QPushButton>("jexBtn")->click();
    EXPECT_EQ(assign.count(), 1);
}

TEST_F(TdemMagMetaWidgetTest, WarningsHaveTheirOwnTexts) {
    // Width, length, turns and current are all zero; only the ramp is non-zero.
    const QModelIndex rec = load(tdem("T", kStart, 600, {}, txLoop(0, 0, 0, 0, 1)));
    makeHost();
    show(rec);
    // Pairs each warning label's object name with the tooltip text it must carry.
    const QList<QPair<const char*, const char*>> warnings = {
        {"invalidLoopWidthWarning", "Missing width of the transmitter loop"},
        {"invalidLoopLenWarning", "Missing length of the transmitter loop"},
        {"invalidLoopTurnsWarning", "Missing the number of loops"},
        {"invalidTxCurrentWarning", "Missing the supplied current"}};
    for (const auto& w : warnings) {
        EXPECT_FALSE(child<QLabel>(w.first)->isHidden()) << w.first;
        EXPECT_EQ(child<QLabel>(w.first)->toolTip(), w.second);
    }
    // Typing a width hides its warning at once, before any submit, while the other warnings stay.
    child<QDoubleSpinBox>("loopWidthSpinbox")->setValue(3.0);
    EXPECT_TRUE(child<QLabel>("invalidLoopWidthWarning")->isHidden());
    EXPECT_FALSE(child<QLabel>("invalidLoopLenWarning")->isHidden());
}

TEST_F(TdemMagMetaWidgetTest, StationButtonOpensTheRegisteredEditor) {
    const QModelIndex rec = load(tdem("T", kStart, 600, {}, txLoop(10, 10, 1, 1, 1)));
    // The factory is a static of TdemMagMetaWidget shared by every test in the executable, so it
    // must start unset here.
    const auto saved = TdemMagMetaWidget::hasStationEditorFactory();
    ASSERT_FALSE(saved) << "no other test of this executable registers an editor";

    makeHost();
    show(rec);
    auto* gear = host->tdem->findChild<QToolButton*>("stationBtn_H2");
    // Without a factory, the station button is disabled and its tooltip says so.
    EXPECT_FALSE(gear->isEnabled());
    EXPECT_EQ(gear->toolTip(), "(Not available in this version.)");

    QPersistentModelIndex opened;
    // The fake editor records the channel index it was opened for. It returns a named dialog for
    // ModalDriver to find.
    TdemMagMetaWidget::setStationEditorFactory([&opened](const QPersistentModelIndex& channel) {
        opened = channel;
        auto* d = new QDialog;
        d->setObjectName("fakeStationEditor");
        return d;
    });
    // The host is rebuilt after the factory is registered, before the button is clicked.
    makeHost();
    show(rec);
    QSignalSpy updated(host->tdem, &TdemMagMetaWidget::stationLocationUpdated);
    const auto named = [](QWidget* w) { return w->objectName() == "fakeStationEditor"; };
    // The dialog is accepted once and rejected once. ModalDriver answers it while it runs modally,
    // and done() confirms it was seen.
    for (bool accept : {true, false}) {
        ModalDriver driver;
        driver.then(named, [accept](QWidget* w) {
            auto* d = static_cast<QDialog*>(w);
            accept ? d->accept() : d->reject();
        });
        host->tdem->findChild<QToolButton*>("stationBtn_H2")->click();
        EXPECT_TRUE(driver.done());
    }
    // Only the accepted dialog produces stationLocationUpdated.
    EXPECT_EQ(updated.count(), 1);
    // The index given to the factory belongs to H2's channel row.
    EXPECT_EQ(opened.sibling(opened.row(), ChannelDataCols::ChanTag).data().toString(), "H2");
    // Unregisters the factory so later tests start without one.
    TdemMagMetaWidget::setStationEditorFactory(nullptr);
}

} // namespace
