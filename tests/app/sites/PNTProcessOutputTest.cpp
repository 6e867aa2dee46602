/*
 * Checks PNTProcessOutput from metadata through to CSV. The helpers build a ProcmetaData with
 * chosen channel types and 7x7 result matrices whose cell values encode their row and column, then
 * load them through a file written by PNTResultFileHandler. A test may also feed cross-power
 * matrices straight to loadFromCrossPowers. setupChannelConfigurations must come first: until it
 * runs, the output has no channels and a cross-power load computes nothing. populatePlottableData
 * fills the per-pair units and labels that getPairData returns, and dumpToCSV writes one pair's
 * series.
 */
#include "sites/PNTProcessOutput.h"
#include "procmeta/ProcmetaData.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Only the listed components get a channel type. The UUID is fixed because the tests later expect
// getprocessedSiteUUID to return it.
ProcmetaData metadata(int processType,
                      std::initializer_list<std::pair<ProcessingComponents, ChannelType>> channels) {
    ProcmetaData data;
    data.uuid = "{pnt-site}";
    data.processType = processType;
    // operator[] creates the channel entry for each listed component before its type is set.
    for (const auto& [component, type] : channels)
        data.channels[component].channelInfo.channelType = type;
    return data;
}

// Ex, Ey electric; Hx, Hy magnetic; no Hz, no remote channels.
ProcmetaData fourChannels(int processType) {
    return metadata(processType, {{Ex, CHANNEL_TYPE_ELECTRIC},
                                  {Ey, CHANNEL_TYPE_ELECTRIC},
                                  {Hx, CHANNEL_TYPE_MAGNETIC},
                                  {Hy, CHANNEL_TYPE_MAGNETIC}});
}

// Every cell of the 7x7 matrix is filled, and the magnitudes grow with row i and column j so a
// pair's numbers show its indices. For example, pair (0,1) at scale 1 gives magnitude1 0.1 and
// magnitude2 0.2. Noise scales with scale, while coherence and ratio stay fixed.
PNTResultMatrix resultAt(double frequency, double scale) {
    PNTResultMatrix m;
    m.frequency = frequency;
    // Seven matches the channel count that getNumChannels reports after setup.
    for (unsigned i = 0; i < 7; ++i)
        for (unsigned j = 0; j < 7; ++j) {
            PNTPairRecord& r = m.at(i, j);
            r.frequency = frequency;
            r.magnitudeChan1 = scale * 0.1 * (i + 1);
            r.magnitudeChan2 = scale * 0.1 * (j + 1);
            r.noiseLevel = scale * 1e-7;
            r.coherence = 0.95;
            r.ratio = 0.75;
        }
    return m;
}

std::string readText(const QString& path) {
    QFile f(path);
    // EXPECT rather than ASSERT: a failed open is recorded and the test goes on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

// An output loaded from a result file written by the library's handler.
PNTProcessOutput loadedOutput(const orvtest::TempDir& dir, const std::map<double, PNTResultMatrix>& results,
                              const ProcmetaData& meta) {
    // The helpers use EXPECT because gtest's ASSERT macros can only appear in functions returning
    // void. The site UUID matches the one in the metadata helper.
    PNTResultFileHandler file;
    file.setSiteUUID("{pnt-site}");
    file.setResultData(results);
    const std::string path = dir.file("pnt_result.bin");
    EXPECT_TRUE(file.saveToFile(path));
    PNTProcessOutput output;
    EXPECT_TRUE(output.loadFromFile(QString::fromStdString(path), meta));
    return output;
}

} // namespace

TEST(PNTProcessOutput, ChannelConfigurationsAndUnitsFollowTheMetadata) {
    struct Case {
        int processType;
        const char* magneticUnits;
    };
    // Process types 0 and 1 give magnetic pairs nT/sqrt(Hz), while 2 and 3 give V/sqrt(Hz). The
    // electric units do not depend on the type.
    for (const Case& c :
         {Case{0, "nT/sqrt(Hz)"}, Case{1, "nT/sqrt(Hz)"}, Case{2, "V/sqrt(Hz)"}, Case{3, "V/sqrt(Hz)"}}) {
        PNTProcessOutput output;
        // Before setup the output has no channels.
        EXPECT_EQ(output.getNumChannels(), 0);
        output.setupChannelConfigurations(fourChannels(c.processType));
        ASSERT_EQ(output.getNumChannels(), 7);
        // Hz is absent and counts as magnetic, like the remote channels.
        for (int i = 0; i < 7; ++i) {
            // Configurations are ordered by component index 0 to 6, and only the first two are
            // electric.
            EXPECT_EQ(output.getChannelConfigs()[size_t(i)].component, i);
            EXPECT_EQ(output.getChannelConfigs()[size_t(i)].channelType,
                      i < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC);
        }
        EXPECT_EQ(output.getprocessedSiteUUID(), "{pnt-site}");
        // populatePlottableData fills units and labels even with no results, so the frequency list
        // stays empty.
        output.populatePlottableData();
        EXPECT_EQ(output.getPairData(Ex, Ey).units, "V/(m*sqrt(Hz))") << c.processType;
        EXPECT_EQ(output.getPairData(Hx, Hy).units, c.magneticUnits) << c.processType;
        // Hz with Rx is a magnetic pair, so it takes the magnetic units.
        EXPECT_EQ(output.getPairData(Hz, Rx).units, c.magneticUnits) << c.processType;
        // An electric channel paired with a magnetic one is "Adimensional" in either order.
        EXPECT_EQ(output.getPairData(Ex, Hx).units, "Adimensional") << c.processType;
        EXPECT_EQ(output.getPairData(Hx, Ey).units, "Adimensional") << c.processType;
        EXPECT_EQ(output.getPairData(Ex, Hx).label1, "Ex");
        EXPECT_EQ(output.getPairData(Ex, Hx).label2, "Hx");
        EXPECT_EQ(output.getPairData(Ry, Hz).label1, "Ry");
        EXPECT_TRUE(output.getFrequencies().isEmpty());
        EXPECT_EQ(output.getNumberOfFrequencies(), 0);
    }
}

TEST(PNTProcessOutput, CsvOfAPairIsWrittenByteForByte) {
    orvtest::TempDir dir;
    // The second frequency is scaled by 33, so every value shows which frequency it came from.
    PNTProcessOutput output =
        loadedOutput(dir, {{0.5, resultAt(0.5, 1.0)}, {2.0, resultAt(2.0, 33.0)}}, fourChannels(0));
    EXPECT_EQ(output.getNumberOfFrequencies(), 2);
    ASSERT_EQ(output.getFrequencies(), (QVector<double>{0.5, 2.0}));
    // For pair Ex/Ey (row 0, column 1) magnitude1 is 0.1*1*scale: 0.1 at 0.5 Hz and 33*0.1 at 2
    // Hz. These are the same double expressions, so exact equality holds.
    EXPECT_EQ(output.getPairData(Ex, Ey).magnitude1, (QVector<double>{0.1, 33.0 * 0.1}));
    EXPECT_EQ(output.getPairData(Ex, Ey).magnitude2, (QVector<double>{0.2, 33.0 * 0.2}));
    EXPECT_EQ(output.getPairData(Ex, Ey).noiseLevel, (QVector<double>{1e-7, 33.0 * 1e-7}));
    EXPECT_EQ(output.getPairData(Ex, Ey).coherence, (QVector<double>{0.95, 0.95}));
    EXPECT_EQ(output.getPairData(Ex, Ey).ratio, (QVector<double>{0.75, 0.75}));

    const QString path = QString::fromStdString(dir.file("ExEy.csv"));
    // The header text comes first, then a column row with the pair's units, then one row per
    // frequency. Every field ends with ';'. Values print up to 20 significant digits with trailing
    // zeros dropped, so 0.1 appears as 0.10000000000000000555 and frequency 2.0 as "2".
    ASSERT_TRUE(output.dumpToCSV(path, "Site: A\nPair: Ex/Ey", 0, 1));
    const std::string units = "V/(m*sqrt(Hz))";
    EXPECT_EQ(readText(path),
              "Site: A\nPair: Ex/Ey\n"
              "Frequency[Hz];Magnitude Chan1[" +
                  units + "];Magnitude Chan2[" + units + "];Noise Level[" + units +
                  "];Coherence;Ratio;\n"
                  "0.5;0.10000000000000000555;0.2000000000000000111;9.9999999999999995475e-08;"
                  "0.94999999999999995559;0.75;\n"
                  "2;3.3000000000000002665;6.6000000000000005329;3.2999999999999997448e-06;"
                  "0.94999999999999995559;0.75;\n");

    // Pair (0,2) is Ex/Hx, a mixed pair, so its noise column is Adimensional.
    ASSERT_TRUE(output.dumpToCSV(path, "H", 0, 2));
    EXPECT_NE(readText(path).find("Noise Level[Adimensional];"), std::string::npos);
}

TEST(PNTProcessOutput, NoFrequencyGivesOnlyHeaderAndColumns) {
    orvtest::TempDir dir;
    PNTProcessOutput output;
    output.setupChannelConfigurations(fourChannels(2));
    // With empty cross-power maps no frequencies are produced. The CSV still gets its header and
    // column rows, using V/sqrt(Hz) for Hx/Hy under process type 2.
    output.loadFromCrossPowers({}, {}, Estimator::PeakAmplitude);
    EXPECT_EQ(output.getNumberOfFrequencies(), 0);
    EXPECT_TRUE(output.getFrequencies().isEmpty());
    EXPECT_TRUE(output.getPairData(Hx, Hy).coherence.isEmpty());
    const QString path = QString::fromStdString(dir.file("HxHy.csv"));
    ASSERT_TRUE(output.dumpToCSV(path, "H", 2, 3));
    EXPECT_EQ(readText(path), "H\nFrequency[Hz];Magnitude Chan1[V/sqrt(Hz)];Magnitude Chan2[V/sqrt(Hz)];"
                              "Noise Level[V/sqrt(Hz)];Coherence;Ratio;\n");
}

TEST(PNTProcessOutput, UnwritableCsvIsReportedAndLeavesNoFile) {
    orvtest::TempDir dir;
    PNTProcessOutput output;
    output.setupChannelConfigurations(fourChannels(0));
    output.populatePlottableData();
    // The file's directory does not exist. dumpToCSV must fail without creating that directory or
    // the file.
    const QString path = QString::fromStdString(dir.file("missing/ExEy.csv"));
    EXPECT_FALSE(output.dumpToCSV(path, "H", 0, 1));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(QString::fromStdString(dir.file("missing"))).exists());
}

TEST(PNTProcessOutput, ChannelsFedTheSameSpectrumAreFullyCoherent) {
    // Hx and Hy carry one signal (equal auto- and cross-powers); the others are independent.
    MatrixMT s = MatrixMT::Zero();
    for (int i = 0; i < 7; ++i)
        s(i, i) = 1.0 + i;
    // Hx and Hy have auto-powers and cross-power all equal to 4. That gives coherence 1, ratio 1,
    // noise 0 and equal magnitudes.
    s(Hx, Hx) = s(Hy, Hy) = 4.0;
    s(Hx, Hy) = s(Hy, Hx) = 4.0;

    PNTProcessOutput output;
    // No configurations yet, so this call must leave the output empty.
    output.loadFromCrossPowers({{8.0, s}}, {}, Estimator::PeakAmplitude);
    EXPECT_TRUE(output.getFrequencies().isEmpty()) << "no configurations, nothing computed";

    output.setupChannelConfigurations(fourChannels(0));
    output.loadFromCrossPowers({{8.0, s}}, {}, Estimator::PeakAmplitude);
    ASSERT_EQ(output.getFrequencies(), QVector<double>{8.0});
    EXPECT_DOUBLE_EQ(output.getPairData(Hx, Hy).coherence[0], 1.0);
    EXPECT_DOUBLE_EQ(output.getPairData(Hx, Hy).ratio[0], 1.0);
    EXPECT_DOUBLE_EQ(output.getPairData(Hx, Hy).noiseLevel[0], 0.0);
    EXPECT_DOUBLE_EQ(output.getPairData(Hx, Hy).magnitude1[0], output.getPairData(Hx, Hy).magnitude2[0]);
    // The Ex/Hx cross-power is zero, so its coherence is 0.
    EXPECT_DOUBLE_EQ(output.getPairData(Ex, Hx).coherence[0], 0.0);

    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("pnt_result.bin"));
    // Saving and reloading with the same metadata must keep the UUID and the per-pair series.
    ASSERT_TRUE(output.saveResultsToFile(path));
    PNTProcessOutput reloaded;
    ASSERT_TRUE(reloaded.loadFromFile(path, fourChannels(0)));
    EXPECT_EQ(reloaded.getprocessedSiteUUID(), "{pnt-site}");
    EXPECT_EQ(reloaded.getPairData(Hx, Hy).coherence, output.getPairData(Hx, Hy).coherence);
}
