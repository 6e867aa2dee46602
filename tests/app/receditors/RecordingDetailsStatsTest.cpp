/*
 * Checks how the details page turns the statistics file into status icons, help texts, channel
 * saturation shares and plot series. Each test writes the file with makeStats, whose callback sets
 * each interval's status and channel values by step. The file is loaded with mtWithStats and a
 * page is built from it. Channel statistics are requested after tagButtonClicked picks the
 * channel. The plot checks trace gains, time offsets and invalid values through
 * getVariableForPlotting.
 */
#include "DetailsFixture.h"

#include "common/VeltropUtil.h"

#include <cmath>
#include <limits>

using namespace receditorstest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

class RecordingDetailsStatsTest : public DetailsFixture {};

// Resource paths of the status icons, compared with showsIcon.
const QString kCross = ":/icons/fugue/cross.png";
const QString kTick = ":/icons/fugue/tick.png";
const QString kExclamation = ":/icons/fugue/exclamation.png";
const QString kOffline = ":/icons/fugue/status-offline.png";

// Each board name selects its temperature limits. The three spellings of KBT02 are expected to
// share one set: a 69 °C maximum only leaves the nominal range, while 70 °C counts as exceeded.
// KBT01 already exceeds at 68, and KBT03 is only outside the range at 74.
TEST_F(RecordingDetailsStatsTest, IndicatorsFollowTheirLimits) {
    struct Case {
        const char* board;
        int tMin, tMax;          // internal temperature
        int cpuMin, cpuMax;      // CPU temperature
        int batteryMin;          // mV
        int satellitesMin;
        QString temperatureIcon, temperatureTip, cpuIcon, batteryIcon, satellitesIcon;
    };
    const QString tipOutside = "Operating outside of nominal temperature range";
    const QString tipExceeded = "Maximum operating temperature exceeded";
    // Neighbouring cases mark the edges. A 10690 mV battery minimum shows the low battery and
    // 10700 mV does not; 11199 mV shows the plain battery and 11200 mV the full one. 3 satellites
    // show a cross and 4 a tick. A CPU maximum of 84 °C shows a tick, 85 °C an exclamation and 95
    // °C a cross.
    const std::vector<Case> cases = {
        {"kbt02-rev1", 20, 69, 20, 95, 10690, 3, kExclamation, tipOutside, kCross, ":/icons/fugue/battery-low.png", kCross},
        {"KbT02", 20, 70, 20, 85, 10700, 4, kCross, tipExceeded, kExclamation, ":/icons/fugue/battery.png", kTick},
        {"KBT02", -11, 40, -11, 60, 11200, 12, kExclamation, tipOutside, kExclamation, ":/icons/fugue/battery-full.png", kTick},
        {"KBT01", 20, 68, 20, 84, 11199, 4, kCross, tipExceeded, kTick, ":/icons/fugue/battery.png", kTick},
        {"KBT03", 20, 74, 20, 84, 12000, 4, kExclamation, tipOutside, kTick, ":/icons/fugue/battery-full.png", kTick},
        // A board without a known limit is only held to the nominal range.
        {"TMB-3", 21, 43, 20, 84, 12000, 4, kTick, QString(), kTick, ":/icons/fugue/battery-full.png", kTick},
        {"XYZ99", 20, 66, 20, 84, 12000, 4, kExclamation, tipOutside, kTick, ":/icons/fugue/battery-full.png", kTick},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.board);
        // The extremes sit in the middle of the file; the other steps lie between them.
        auto stats = makeStats(5, {0, 1, 2, 3, 4, 5, 6}, [&c](int step, orvtest::StatsInterval& iv) {
            // With five steps, the temperature minimum falls on step 1 and the maximum on step 3.
            // The other steps take the integer midpoint, e.g. (-11 + 40) / 2 = 14, so neither
            // extreme is disturbed.
            iv.status.temperature = static_cast<int8_t>(step == 1 ? c.tMin : step == 3 ? c.tMax : (c.tMin + c.tMax) / 2);
            // The CPU minimum falls on step 2 and the maximum on step 4; the other steps repeat
            // the minimum.
            iv.status.cpuTemperature = static_cast<int8_t>(step == 2 ? c.cpuMin : step == 4 ? c.cpuMax : c.cpuMin);
            // Only step 2 carries the battery minimum and only step 0 the satellite minimum. The
            // larger values elsewhere leave the minimum to decide each icon.
            iv.status.batteryMv = static_cast<uint16_t>(step == 2 ? c.batteryMin : 12500);
            iv.status.satellites = static_cast<uint8_t>(step == 0 ? c.satellitesMin : 9);
        });
        const QModelIndex rec = mtWithStats("ind" + std::to_string(i), stats);
        // The timing board version picks which limits the page applies.
        setRec(rec, RC::TimingHardwareVersion, c.board);
        auto p = page(rec);
        const DetailsForm ui = form(*p);
        EXPECT_TRUE(showsIcon(ui.temperatureStatusIcon, c.temperatureIcon));
        // A board whose readings stay in range expects an empty tooltip.
        EXPECT_EQ(ui.temperatureStatusIcon->toolTip(), c.temperatureTip);
        EXPECT_TRUE(showsIcon(ui.cpuTempStatusIcon, c.cpuIcon));
        EXPECT_TRUE(showsIcon(ui.batteryStatusIcon, c.batteryIcon));
        EXPECT_TRUE(showsIcon(ui.satellitesStatusIcon, c.satellitesIcon));
        // With the helper's default layout, the CPU button stays visible for every board.
        EXPECT_FALSE(ui.cpuTempDetailsBtn->isHidden());
    }
}

TEST_F(RecordingDetailsStatsTest, ShortHelpsPositionAndConstellations) {
    auto stats = makeStats(4, {0, 1, 2, 3, 4, 5, 6}, [](int step, orvtest::StatsInterval& iv) {
        // Temperatures run 21, 22, 23 and then 43 °C, so the help reads Low 21 and High 43.
        iv.status.temperature = static_cast<int8_t>(step == 3 ? 43 : 21 + step);
        // Battery runs from 11000 to 11750 mV in 250 mV steps, shown in volts as 11 V and 11.75 V.
        iv.status.batteryMv = static_cast<uint16_t>(11000 + step * 250);
        // 5, 6, 7 and 8 satellites over the four steps give the range "5 - 8".
        iv.status.satellites = static_cast<uint8_t>(5 + step);
        iv.status.latitude = -(10.0f + step);       // mean -11.5
        iv.status.longitude = 120.0f + 2.0f * step; // mean 123
        iv.status.altitude = 100.0f + step;         // mean 101.5
    });
    const QModelIndex rec = mtWithStats("help", stats);
    auto p = page(rec);
    const DetailsForm ui = form(*p);
    EXPECT_EQ(ui.temperatureHelpLabel->text(), QString::fromUtf8("Low: 21\u00B0C, High: 43\u00B0C"));
    EXPECT_EQ(ui.batteryHelpLabel->text(), "Low: 11 V, High: 11.75 V");
    EXPECT_EQ(ui.satellitesHelpLabel->text(), "5 - 8 satellites");
    // The position labels show the means of the per-step values, formatted by the same helpers the
    // expectation uses.
    EXPECT_EQ(ui.latitudeLabel->text(), VeltropUtil::getFormattedLatitudeCoord(-11.5));
    EXPECT_EQ(ui.longitudeLabel->text(), VeltropUtil::getFormattedLongitudeCoord(123.0));
    EXPECT_EQ(ui.altitudeLabel->text(), "101.5 m");
    // The fixture's metadata switches GPS on with 12 satellites.
    EXPECT_EQ(p->constellations(), QStringList{"GPS: 12"});
}

// A statistic with no value must read "No Data" and show the offline icon rather than a zero.
TEST_F(RecordingDetailsStatsTest, StatisticsWithoutValuesShowNoDataInsteadOfZeros) {
    // Status records but no channel record: no statistic finds a value.
    auto stats = makeStats(3, {});
    const QModelIndex rec = mtWithStats("novalues", stats);
    auto p = page(rec);
    const DetailsForm ui = form(*p);
    for (const QLabel* help : {ui.temperatureHelpLabel, ui.cpuTempHelpLabel, ui.batteryHelpLabel, ui.satellitesHelpLabel,
                               ui.latitudeLabel, ui.longitudeLabel, ui.altitudeLabel})
        EXPECT_EQ(help->text(), "No Data") << help->objectName().toStdString();
    for (const QLabel* icon : {ui.temperatureStatusIcon, ui.cpuTempStatusIcon, ui.batteryStatusIcon, ui.satellitesStatusIcon})
        EXPECT_TRUE(showsIcon(icon, kOffline)) << icon->objectName().toStdString();
    // Nor is a saturated share of 0 % told for a channel without records.
    auto* sat = qobject_cast<QPushButton*>(ui.channelTable->cellWidget(tableRow(ui.channelTable, "E1"),
                                                                        RecordingDetailsInfosMT::SatCol));
    ASSERT_NE(sat, nullptr);
    EXPECT_EQ(sat->text(), "No Data");
    EXPECT_FALSE(sat->isEnabled());
    // An empty statistic keeps count, min and sum at 0.
    const VariableStats s = p->getStatsForVariable(BatteryVoltage, false);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.min, 0);
    EXPECT_EQ(s.sum, 0);
}

// The same saturation word 0x8003 is read differently per layout revision. Revision 2 takes it as
// the plain number 32771; revision 3 is expected to yield 48 frames.
TEST_F(RecordingDetailsStatsTest, SaturationWordDependsOnTheLayoutVersion) {
    for (const auto& [revision, frames] : std::vector<std::pair<uint8_t, double>>{{3, 48}, {2, 32771}}) {
        SCOPED_TRACE(int(revision));
        auto stats = makeStats(1, {0, 1}, [](int, orvtest::StatsInterval& iv) { iv.channels[1].saturation = 0x8003; }, revision);
        const QModelIndex rec = mtWithStats("sat" + std::to_string(revision), stats);
        auto p = page(rec);
        // Channel statistics apply to the selected channel, so E2 is picked first.
        p->tagButtonClicked("E2");
        EXPECT_EQ(p->getStatsForVariable(SaturatedFrames, true).sum, frames);
    }
}

// 1800 s at 2400 Hz gives 120 frames a second, and 12 records of 100 saturated frames give 1200.
// With 30 records the share is taken over 120 × 1800 frames (0.556 %). With 29 records the base
// becomes 29 × 60 s (about 0.575 %). At 10 Hz no share can be told.
TEST_F(RecordingDetailsStatsTest, SaturatedShareOverDurationOrRecords) {
    struct Case {
        int records;
        int rate;
        double percent; // -1: cannot be told
    };
    const std::vector<Case> cases = {
        {30, 2400, 1200.0 / (120.0 * 1800.0) * 100.0},
        {29, 2400, 1200.0 / (120.0 * 29.0 * 60.0) * 100.0},
        {30, 10, -1}, // below 20 Hz: no frames to share over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        auto stats = makeStats(c.records, {0, 1, 2, 3, 4, 5, 6},
                               [](int step, orvtest::StatsInterval& iv) { iv.channels[0].saturation = step < 12 ? 100 : 0; });
        const QModelIndex rec = mtWithStats("share" + std::to_string(c.records) + "_" + std::to_string(c.rate), stats, 1800);
        setRec(rec, RC::IsDecimated, false);
        setAllChans(rec, CC::ChanSamplingRate, c.rate);
        auto p = page(rec);
        p->tagButtonClicked("E1");
        const VariableStats s = p->getStatsForVariable(SaturatedFrames, true);
        EXPECT_EQ(s.sum, 1200);
        EXPECT_NEAR(s.ratioPercent, c.percent, 1e-9);
        const QTableWidget* table = form(*p).channelTable;
        const int row = tableRow(table, "E1");
        auto* cell = qobject_cast<QPushButton*>(table->cellWidget(row, RecordingDetailsInfosMT::SatCol));
        ASSERT_NE(cell, nullptr);
        if (c.percent < 0) {
            EXPECT_EQ(cell->text(), "No Data");
            EXPECT_FALSE(cell->isEnabled());
        } else {
            // A known share is shown to three decimals, e.g. "0.556 % - View".
            EXPECT_EQ(cell->text(), QString::number(c.percent, 'f', 3) + " % - View");
        }
    }
}

TEST_F(RecordingDetailsStatsTest, PlotDataTimesGainsAndInvalidValues) {
    auto stats = makeStats(3, {0, 1, 2, 3, 4, 5, 6}, [](int step, orvtest::StatsInterval& iv) {
        // Battery rises by 1 mV per step, so the plotted volts are 12.000, 12.001 and 12.002.
        iv.status.batteryMv = static_cast<uint16_t>(12000 + step);
        iv.channels[1].min = -8.f * (step + 1);
        iv.channels[1].max = 16.f * (step + 1);
        iv.channels[1].level3 = 4.f;
        // E3's missing frames equal the step. A NaN minimum at step 2 marks E3's level data
        // invalid without touching the missing-frame series.
        iv.channels[2].missingFrames = static_cast<uint16_t>(step);
        if (step == 2)
            iv.channels[2].min = std::numeric_limits<float>::quiet_NaN();
    });
    const QModelIndex rec = mtWithStats("plot", stats, 180);
    setRec(rec, RC::TimezoneOffset, 3600);
    setChan(rec, "E2", CC::ChanGainCol, 4);
    setChan(rec, "E2", CC::ChanPreAmp, 8);
    setChan(rec, "E2", CC::ChanAttenuator, 0.5);
    setChan(rec, "E2", CC::ChanSensorRange, 10.0);
    setChan(rec, "E2", CC::ChanTotalGain, 2.0);
    setChan(rec, "E2", CC::ChanDC, 0.25);
    setChan(rec, "E3", CC::ChanGainCol, 1);
    setChan(rec, "E3", CC::ChanPreAmp, 1);
    setChan(rec, "E3", CC::ChanAttenuator, 1.0);
    auto p = page(rec);
    // The page's start time must equal the fixture's last loaded start, so the expected times can
    // be built from it.
    const double start = rec.siblingAtColumn(RC::StartDateTime).data().toDateTime().toSecsSinceEpoch();
    ASSERT_EQ(start, double(recs.back().start));

    const RecordingDetailsPlotData battery = p->getVariableForPlotting(BatteryVoltage, false);
    // Each time is the start plus the 3600 s timezone offset plus 60 s per record.
    EXPECT_EQ(battery.times, (QVector<double>{start + 3600, start + 3660, start + 3720}));
    EXPECT_EQ(battery.series[0], (QVector<double>{12.0, 12.001, 12.002}));
    EXPECT_FALSE(battery.invalidData);

    p->tagButtonClicked("E2");
    RecordingDetailsPlotData levels = p->getVariableForPlotting(TimeSeriesLevel, true);
    ASSERT_EQ(levels.series.size(), 4);
    EXPECT_EQ(levels.series[0], (QVector<double>{-0.5, -1.0, -1.5})); // 4 x 8 x 0.5 = 16
    // Series 1 repeats the channel DC of 0.25 on every record. Series 2 is the maximum 16, 32, 48
    // divided by the same gain of 16.
    EXPECT_EQ(levels.series[1], (QVector<double>{0.25, 0.25, 0.25}));
    EXPECT_EQ(levels.series[2], (QVector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(levels.series[3], (QVector<double>{5.0, 5.0, 5.0}));
    EXPECT_FLOAT_EQ(levels.channelDc, 0.25f);
    setChan(rec, "E2", CC::ChanSensorRange, 0.0);
    // The same page picks up the edited sensor range of 0, which changes the divisor applied to
    // the minimum.
    levels = p->getVariableForPlotting(TimeSeriesLevel, true);
    EXPECT_EQ(levels.series[0], (QVector<double>{-0.25, -0.5, -0.75})); // doubled: 32

    p->tagButtonClicked("E3");
    EXPECT_EQ(p->getVariableForPlotting(MissingFrames, true).series[0], (QVector<double>{0, 1, 2}));
    EXPECT_FALSE(p->getVariableForPlotting(MissingFrames, true).invalidData);
    EXPECT_TRUE(p->getVariableForPlotting(TimeSeriesLevel, true).invalidData);

    // None of these type values, Latitude included, yields plot data for a channel request.
    for (int type : {16, 17, 20, int(Latitude)}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(p->getVariableForPlotting(static_cast<RecordingDetailsDataTypes>(type), true).times.isEmpty());
    }
}

} // namespace
