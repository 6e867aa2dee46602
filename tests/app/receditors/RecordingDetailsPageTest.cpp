/*
 * Checks the recording details page of MT, CSAMT and TDEM recordings. Each test loads a row
 * through the fixture, edits its columns with setRec, builds a page with page() and reads the
 * widgets that form() exposes. After each edit a new page is built, so every check reads a page
 * constructed from the edited row. Stacking and decimation rows are read back from the page's grid
 * as "caption|value" strings. The statistics file is either written by makeStats or left out to
 * cover the warning path.
 */
#include "DetailsFixture.h"

#include "receiverconfig/DecimationInterpreter.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QGridLayout>
#include <QGroupBox>

using namespace receditorstest;
namespace RC = RecordingDataCol;

namespace {

class RecordingDetailsPageTest : public DetailsFixture {
protected:
    // Texts of the stacking grid, row by row ("caption|value").
    static QStringList gridRows(const QGridLayout* grid) {
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            // Only the caption and value columns are read. An empty cell, or a widget that is
            // neither a label nor a button, adds nothing. A button's text is bracketed, so a View
            // button reads "[View]".
            for (int c = 0; c < 2; ++c) {
                QLayoutItem* item = grid->itemAtPosition(r, c);
                QWidget* w = item ? item->widget() : nullptr;
                if (auto* l = qobject_cast<QLabel*>(w))
                    cells << l->text();
                else if (auto* b = qobject_cast<QPushButton*>(w))
                    cells << "[" + b->text() + "]";
            }
            // A row with no label or button gives no entry, so the list's size counts only filled
            // rows.
            if (!cells.isEmpty())
                rows << cells.join('|');
        }
        return rows;
    }
};

TEST_F(RecordingDetailsPageTest, MetadataFieldsAndUnknownReceiver) {
    const QModelIndex rec = mtWithStats("meta", makeStats(2, {0, 1, 2, 3, 4, 5, 6}));
    auto p = page(rec);
    const DetailsForm ui = form(*p);
    EXPECT_EQ(ui.recordingIdLabel->text(), rec.siblingAtColumn(RC::UniqueID).data().toString());
    EXPECT_EQ(ui.stationNameLabel->text(), "meta");
    EXPECT_EQ(ui.receiverTypeLabel->text(), "KVR-4M");
    EXPECT_EQ(ui.timingSerialLabel->text(), "0"); // "TM2087" is no hexadecimal number
    EXPECT_EQ(ui.startTimeLabel->text(), rec.siblingAtColumn(RC::StartTimeText).data().toString());
    EXPECT_FALSE(ui.stationNameCaption->isHidden());

    // 255 matches no known receiver type, so the label falls back to the raw number, "Unknown
    // (255)".
    setRec(rec, RC::RxType, 255);
    // Read as hexadecimal, 1A2B is 1×4096 + 10×256 + 2×16 + 11 = 6699, the value expected below.
    setRec(rec, RC::TimingSerial, "1A2B");
    auto unknown = page(rec);
    EXPECT_EQ(form(*unknown).receiverTypeLabel->text(), "Unknown (255)");
    EXPECT_EQ(form(*unknown).timingSerialLabel->text(), "6699");
    // The decimation text of an unidentified receiver is still told.
    EXPECT_FALSE(form(*unknown).decimationGroup->isHidden());
}

TEST_F(RecordingDetailsPageTest, DecimationOrStackingByRecordingType) {
    const QModelIndex mt = mtWithStats("mtdec", makeStats(1, {0}));
    {
        auto p = page(mt);
        EXPECT_EQ(form(*p).decimationGroup->title(), "Decimation");
        const QVariant scheme = mt.siblingAtColumn(RC::DecimationScheme).data();
        // The expected text is built from the row's own receiver type and scheme. The scheme
        // column may hold a decimationScheme or a plain unsigned number, and both are turned into
        // a decimationScheme.
        const DecimationInterpreter interpreter(static_cast<ReceiverTypes>(mt.siblingAtColumn(RC::RxType).data().toInt()),
                                                scheme.canConvert<decimationScheme>() ? scheme.value<decimationScheme>()
                                                                                      : decimationScheme(scheme.toUInt()));
        EXPECT_FALSE(interpreter.getDecimationText(false).isEmpty());
        // The MT grid holds a single row: the decimation text alone, with no value cell after it.
        EXPECT_EQ(gridRows(form(*p).decimationGrid), QStringList{interpreter.getDecimationText(false)});
    }

    // A CSAMT recording with three frequencies hides the station name and titles the group
    // "Stacking Info". Its grid counts the three frequencies and offers the schedule through a
    // View button.
    auto& c = csamt("cs", kStart, 600, {8.0f, 4.0f, 2.0f});
    c.stats = makeStats(1, {0});
    const QModelIndex cs = load(c);
    {
        auto p = page(cs);
        EXPECT_TRUE(form(*p).stationNameCaption->isHidden());
        EXPECT_TRUE(form(*p).stationNameLabel->isHidden());
        EXPECT_EQ(form(*p).decimationGroup->title(), "Stacking Info");
        EXPECT_EQ(gridRows(form(*p).decimationGrid),
                  (QStringList{"Base sampling rate:|24000", "Number of frequencies:|3", "Frequency schedule:|[View]"}));
    }

    auto& t = tdem("td", kStart, 600, {4.0f, 2.0f}, {{"version", 1}});
    t.stats = makeStats(1, {0});
    const QModelIndex td = load(t);
    auto records = td.siblingAtColumn(RC::TxScheduleRecords).data().value<std::vector<txScheduleRecord_t>>();
    ASSERT_EQ(records.size(), 2u);
    // Flag 2 on the first schedule record is expected to add the waveform row "TDEM Bipolar 33%"
    // between the sampling rate and the frequency count.
    records[0].flag = 2;
    setRec(td, RC::TxScheduleRecords, QVariant::fromValue(records));
    {
        auto p = page(td);
        EXPECT_EQ(gridRows(form(*p).decimationGrid),
                  (QStringList{"Base sampling rate:|24000", "Tranmitter Waveform: |TDEM Bipolar 33%",
                               "Number of frequencies:|2", "Frequency schedule:|[View]"}));
    }
    // No schedule record: no waveform to tell, and nothing read past the list.
    setRec(td, RC::TxScheduleRecords, QVariant::fromValue(std::vector<txScheduleRecord_t>{}));
    {
        auto p = page(td);
        // Without records, only the base rate, the frequency count and the schedule button remain.
        EXPECT_EQ(gridRows(form(*p).decimationGrid).size(), 3);
        EXPECT_FALSE(gridRows(form(*p).decimationGrid).join(',').contains("Waveform"));
    }

    // Type -1 matches no recording type, so the whole decimation group is hidden.
    setRec(mt, RC::RecordingTypeCol, -1);
    EXPECT_TRUE(form(*page(mt)).decimationGroup->isHidden());
}

// The CPU temperature caption, help, icon and button are expected only for the current stats
// layout at revision 2 or 3. Revision 1, and the older layout even at revision 2, hide all four.
TEST_F(RecordingDetailsPageTest, CpuTemperatureRowByStatsLayout) {
    struct Case {
        const char* name;
        bool currentLayout;
        uint8_t revision;
        bool cpuShown;
    };
    for (const Case& c : {Case{"v3", true, 3, true}, Case{"v2", true, 2, true}, Case{"v1", true, 1, false},
                          Case{"old", false, 2, false}}) {
        SCOPED_TRACE(c.name);
        // The fourth argument is the layout revision. The empty third argument leaves every
        // interval at the helper's defaults.
        auto stats = makeStats(2, {0, 1, 2, 3, 4, 5, 6}, {}, c.revision);
        stats.currentLayout = c.currentLayout;
        const QModelIndex rec = mtWithStats(std::string("cpu") + c.name, stats);
        auto p = page(rec);
        // The file must load, so a hidden CPU row comes from the layout and not from a failed
        // read.
        ASSERT_TRUE(p->statsReader().isLoaded());
        const DetailsForm ui = form(*p);
        for (const QWidget* w : std::initializer_list<const QWidget*>{ui.cpuTempCaption, ui.cpuTempHelpLabel,
                                                                    ui.cpuTempStatusIcon, ui.cpuTempDetailsBtn})
            EXPECT_EQ(!w->isHidden(), c.cpuShown) << w->objectName().toStdString();
        // Every layout gives the same battery statistic.
        EXPECT_EQ(p->getStatsForVariable(BatteryVoltage, false).mean, 12.0);
    }
}

TEST_F(RecordingDetailsPageTest, MissingStatsFileWarnsAndKeepsTheMetadata) {
    // std::nullopt writes no statistics file for this recording.
    const QModelIndex rec = mtWithStats("nostats", std::nullopt);
    std::vector<ModalDriver::Box> boxes;
    // pageWithoutStats collects each message box the page raises into boxes. Exactly one warning
    // is expected.
    auto p = pageWithoutStats(rec, &boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Could not load statistics");
    EXPECT_EQ(boxes[0].text,
              "Orvanta was unable to load the statistics file for this recording. Some details will not be available.");
    const DetailsForm ui = form(*p);
    EXPECT_FALSE(ui.batteryDetailsBtn->isEnabled());
    EXPECT_FALSE(ui.temperatureDetailsBtn->isEnabled());
    EXPECT_FALSE(ui.numSatelliteDetailsBtn->isEnabled());
    // The CPU temperature button is the one statistic button left enabled and visible, though it
    // carries the same no-data tooltip.
    EXPECT_TRUE(ui.cpuTempDetailsBtn->isEnabled());
    EXPECT_FALSE(ui.cpuTempDetailsBtn->isHidden());
    for (const QPushButton* b : {ui.batteryDetailsBtn, ui.temperatureDetailsBtn, ui.cpuTempDetailsBtn, ui.numSatelliteDetailsBtn})
        EXPECT_EQ(b->toolTip(), "No data availabe");
    EXPECT_EQ(ui.stationNameLabel->text(), "nostats");
    EXPECT_EQ(ui.batteryHelpLabel->text(), "No Data");
    // Constellations come from the recording's metadata, so they survive a missing statistics
    // file.
    EXPECT_EQ(p->constellations(), QStringList{"GPS: 12"});
    // Without statistics, a plot request gives no times and a statistic request gives a count of
    // 0.
    EXPECT_TRUE(p->getVariableForPlotting(CpuTemperature, false).times.isEmpty());
    EXPECT_EQ(p->getStatsForVariable(CpuTemperature, false).count, 0);
    // A page that no details dialog hosts ignores a plot request.
    p->openStatusIndicatorPlotDialog(CpuTemperature);
}

} // namespace
