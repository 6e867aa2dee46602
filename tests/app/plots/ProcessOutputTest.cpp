// The plot record of a processed result: sizing, phase-unit conversion and simulated curves.
#include "plots/ProcessOutput.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <cmath>

namespace {
// Log lines gathered by capture while it is installed; each test clears it first.
QStringList debugMessages;
void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    debugMessages.append(text);
}
} // namespace

TEST(ProcessOutput, ResetSizesEverySeriesTogether) {
    ProcessOutput out;
    out.resetAllPlotData(3);
    const auto series = out.allSeries();
    // Resetting to size 3 yields 33 series.
    ASSERT_EQ(series.size(), 33);
    EXPECT_EQ(out.frequencies, QVector<double>({0, 0, 0}));
    // The loop starts at 1, which leaves the first series out of the NaN check; the frequencies
    // are checked as zeros above.
    for (int i = 1; i < series.size(); ++i) {
        ASSERT_EQ(series[i]->size(), 3) << "series " << i;
        for (double v : *series[i])
            EXPECT_TRUE(std::isnan(v)) << "series " << i;
    }
    // A negative size empties every series instead of failing.
    out.resetAllPlotData(-1);
    for (auto* s : out.allSeries())
        EXPECT_TRUE(s->isEmpty());
}

TEST(ProcessOutput, PhaseUnitRoundTripConvertsAllElevenPhaseSeries) {
    ProcessOutput out;
    out.resetAllPlotData(2);
    QList<QVector<double>*> phases{&out.phaseXX,    &out.phaseXY,    &out.phaseYX,    &out.phaseYY,
                                   &out.phaseErrXX, &out.phaseErrXY, &out.phaseErrYX, &out.phaseErrYY,
                                   &out.tzxPhase,   &out.tzyPhase,   &out.tipperPhase};
    // Series k gets 45 + k and -3.5k, so phaseXY (k = 1) starts at 46 degrees.
    for (int k = 0; k < phases.size(); ++k)
        *phases[k] = {45.0 + k, -3.5 * k};
    // A NaN entry checks that conversion keeps NaN as NaN in both directions.
    out.phaseYY[1] = std::nan("");
    // Snapshot taken before any conversion, for comparing the round trip.
    const ProcessOutput before = out;

    out.setPhaseUnit(Radians);
    // 46 degrees is pi/4 * 46/45 radians.
    EXPECT_DOUBLE_EQ(out.phaseXY[0], 0.7853981633974483 * 46.0 / 45.0);
    EXPECT_DOUBLE_EQ(out.phaseXX[0], 0.7853981633974483); // the diagonal follows the unit too
    out.setPhaseUnit(Degrees);
    ProcessOutput ref = before;
    QList<QVector<double>*> refPhases{&ref.phaseXX,    &ref.phaseXY,    &ref.phaseYX,    &ref.phaseYY,
                                      &ref.phaseErrXX, &ref.phaseErrXY, &ref.phaseErrYX, &ref.phaseErrYY,
                                      &ref.tzxPhase,   &ref.tzyPhase,   &ref.tipperPhase};
    for (int k = 0; k < phases.size(); ++k)
        for (int i = 0; i < 2; ++i) {
            // Converting degrees to radians and back must reproduce each entry within 1e-12.
            const double a = (*phases[k])[i], b = (*refPhases[k])[i];
            if (std::isnan(b))
                EXPECT_TRUE(std::isnan(a));
            else
                EXPECT_NEAR(a, b, 1e-12) << "series " << k << " entry " << i;
        }
    // The same unit again converts nothing.
    out.setPhaseUnit(Degrees);
    EXPECT_NEAR(out.phaseXY[0], 46.0, 1e-12);
}

TEST(ProcessOutput, ASinglePhaseOf45DegreesReadsPiOver4InRadians) {
    ProcessOutput out;
    out.resetAllPlotData(1);
    out.phaseXY[0] = 45;
    out.setPhaseUnit(Radians);
    // Checked with exact equality rather than a tolerance.
    EXPECT_EQ(out.phaseXY[0], 0.7853981633974483);
}

TEST(ProcessOutput, AnInvalidUnitIsStoredConvertsNothingAndIsLogged) {
    ProcessOutput out;
    out.resetAllPlotData(1);
    out.phaseXY[0] = 1.0;
    debugMessages.clear();
    // The previous handler is restored immediately, so later tests log normally.
    const auto old = qInstallMessageHandler(capture);
    out.setPhaseUnit(PhaseUnit(7));
    qInstallMessageHandler(old);
    EXPECT_TRUE(debugMessages.contains("Invalid phase unit"));
    EXPECT_EQ(out.phaseUnit, PhaseUnit(7));
    // Unit 7 is stored, but the value 1.0 is left untouched.
    EXPECT_EQ(out.phaseXY[0], 1.0);
    out.setPhaseUnit(Degrees);
    // Switching from the stored unit 7 to degrees then scales by 180/pi, turning 1.0 into 57.2958.
    EXPECT_DOUBLE_EQ(out.phaseXY[0], 57.29577951308232);
}

TEST(ProcessOutput, ClearAllKeepsThePhaseUnitAndTheBlankFlag) {
    ProcessOutput out;
    out.setPhaseUnit(Radians);
    out.tipperBlanked = true;
    out.resetAllPlotData(4);
    // clearAll empties every series but keeps the unit and the tipperBlanked flag set before it.
    out.clearAll();
    EXPECT_EQ(out.phaseUnit, Radians);
    EXPECT_TRUE(out.tipperBlanked);
    for (auto* s : out.allSeries())
        EXPECT_TRUE(s->isEmpty());
}

TEST(ProcessOutput, SimulatedDataIsReproducibleAndBounded) {
    const QList<double> freqs{1, 2, 4, 8, 16, 32, 64, 128};
    ProcessOutput a, b;
    // The same frequencies and seed 42 must give identical curves.
    a.setSimulatedData(freqs, 42);
    b.setSimulatedData(freqs, 42);
    EXPECT_EQ(a.rhoXY, b.rhoXY);
    EXPECT_EQ(a.phaseXY, b.phaseXY);
    EXPECT_EQ(a.frequencies, QVector<double>::fromList(freqs));
    for (int i = 0; i < freqs.size(); ++i) {
        EXPECT_GE(a.rhoXY[i], 0);
        EXPECT_LE(a.rhoXY[i], 100000);
        EXPECT_GE(a.phaseXY[i], 0);
        EXPECT_LE(a.phaseXY[i], 180);
    }
    int nanSeries = 0;
    for (auto* s : a.allSeries())
        if (std::isnan(s->first()))
            ++nanSeries;
    // Only three of the 33 series get a value at the first frequency; the other 30 start with NaN.
    EXPECT_EQ(nanSeries, 30);

    const QVector<double> kept = a.rhoXY;
    // An empty frequency list changes nothing, and rhoXY keeps its earlier values.
    a.setSimulatedData({}, 1);
    EXPECT_EQ(a.rhoXY, kept);
}
