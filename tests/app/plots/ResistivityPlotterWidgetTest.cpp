// The live MT result plot of a running processing task.
#include "plots/ResistivityPlotterWidget.h"
#include "plots/MTProcessOutput.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtScatterStyle.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <complex>
#include <gtest/gtest.h>

namespace {
using cd = std::complex<double>;

// The averaged cross-powers of a 1-D earth seen through two independent sources: E = Z H, a
// little tipper, the remote equal to the local magnetics, and a small noise floor on the diagonal.
CrossPowerAvgOut averageAt(double frequency) {
    // Both impedances have magnitude sqrt(200). Zxy lies at 45 degrees and Zyx at −135 degrees.
    const cd zxy(10, 10), zyx(-10, -10), tx(0.1, 0.05), ty(-0.05, 0.1);
    MatrixMT s = MatrixMT::Zero();
    // Each source drives only one magnetic channel, so hx and hy are excited independently.
    const cd sources[2][2] = {{1.0, 0.0}, {0.0, 1.0}};
    for (const auto& src : sources) {
        const cd hx = src[0], hy = src[1];
        Eigen::Matrix<cd, 7, 1> v;
        // The seven entries are, in order: zxy·hy, zyx·hx, hx, hy, the tipper term, and then hx
        // and hy again for the remote channels.
        v << zxy * hy, zyx * hx, hx, hy, tx * hx + ty * hy, hx, hy;
        // Each source adds a Hermitian rank-one outer product v·vᴴ.
        s += v * v.adjoint();
    }
    // Without this diagonal term the matrix would have rank two out of seven and be singular.
    s += MatrixMT::Identity() * 1e-4;
    CrossPowerAvgOut out;
    out.matrix = s;
    out.frequency = frequency;
    out.numUsed = out.numTotal = 20;
    out.numEstimates = 200;
    return out;
}

std::map<double, CrossPowerAvgOut> handOut(std::initializer_list<double> frequencies) {
    std::map<double, CrossPowerAvgOut> m;
    for (double f : frequencies)
        m[f] = averageAt(f);
    return m;
}

// The band runs from an upper 10000 Hz down to a lower 0.001 Hz, with the upper bound given first.
const FreqRangeStruct kBand{10000.0, 0.001};

// Looks only at the plot's main tool bar row.
bool hasAction(const VtCustomDblPlot& plot, const QString& text) {
    for (QAction* a : plot.toolbar->actions())
        if (a->text() == text)
            return true;
    return false;
}
} // namespace

TEST(ResistivityPlotterWidgetTest, FirstEmptyHandOutDoesNotKeepThePlotBlank) {
    ResistivityPlotterWidget w(1, LayoutProjectLibrary);
    w.initialize(OutputResistivity, "Site 1", 0, 3600, "GPS", 0, false);
    // Latches the band, but nothing of it has been processed yet.
    w.updateLiveOutput(handOut({50000.0}), kBand, PROCESS_ORTHOGONAL);
    // 50000 Hz lies above the 10000 Hz upper bound, so nothing in this hand-out is shown.
    EXPECT_TRUE(w.liveOutput->frequencies.isEmpty());
    EXPECT_FALSE(w.plot->hasData());

    w.updateLiveOutput(handOut({1.0, 10.0, 100.0, 50000.0}), kBand, PROCESS_ORTHOGONAL);
    // 50000 Hz is dropped again, and the three in-band frequencies are kept in ascending order.
    EXPECT_EQ(w.liveOutput->frequencies, QVector<double>({1.0, 10.0, 100.0}));
    ASSERT_TRUE(w.plot->hasData());
    // 0.2 / f * |Z|^2 with |Zxy| = sqrt(200) gives 40 ohm m at 1 Hz, phase 45 degrees.
    EXPECT_NEAR(w.liveOutput->rhoXY[0], 40.0, 0.01);
    EXPECT_NEAR(w.liveOutput->phaseXY[0], 45.0, 0.01);

    // Later hand-outs reload the same graphs.
    w.updateLiveOutput(handOut({1.0, 10.0, 100.0, 1000.0}), kBand, PROCESS_ORTHOGONAL);
    // 1000 Hz is inside the band, so four frequencies are now shown.
    EXPECT_EQ(w.liveOutput->frequencies.size(), 4);
    EXPECT_TRUE(w.plot->hasData());
}

TEST(ResistivityPlotterWidgetTest, BandIsLatchedOnceAndParallelRunsShowNothing) {
    ResistivityPlotterWidget w(1, LayoutProjectLibrary);
    w.initialize(OutputResistivity, "Site 1", 0, 3600, "GPS", 0, false);
    w.updateLiveOutput(handOut({100.0}), kBand, PROCESS_ORTHOGONAL);
    // This second band would exclude 0.01 Hz and 5000 Hz. Both still appear, which shows that the
    // first band stays latched.
    w.updateLiveOutput(handOut({0.01, 100.0, 5000.0}), FreqRangeStruct{10.0, 1.0}, PROCESS_ORTHOGONAL);
    EXPECT_DOUBLE_EQ(w.upperFrequency, 10000.0);
    EXPECT_DOUBLE_EQ(w.lowerFrequency, 0.001);
    EXPECT_EQ(w.liveOutput->frequencies, QVector<double>({0.01, 100.0, 5000.0}));

    // An empty hand-out changes nothing.
    w.updateLiveOutput({}, kBand, PROCESS_ORTHOGONAL);
    EXPECT_EQ(w.liveOutput->frequencies.size(), 3);

    ResistivityPlotterWidget parallel(1, LayoutProjectLibrary);
    // This widget is never initialized, and a parallel processing kind leaves both the output and
    // the graphs empty.
    parallel.updateLiveOutput(handOut({1.0, 10.0}), kBand, PROCESS_PARALLEL);
    EXPECT_TRUE(parallel.liveOutput->frequencies.isEmpty());
    EXPECT_FALSE(parallel.plot->hasData());
}

TEST(ResistivityPlotterWidgetTest, ModesTitlesAndMarkers) {
    ResistivityPlotterWidget field(0, LayoutFieldQC);
    field.initialize(OutputResistivity, "Site 7", 0, 3661, "GPS", 0, false);
    // The field QC layout adds "(Evaluation)" to the title. The subtitle spans 0 to 3661 s, which
    // is 1h 1m 1s.
    EXPECT_EQ(field.plot->title->text(), "Site 7 (Evaluation)");
    EXPECT_EQ(field.plot->subtitle->text(), "Jan 01 00:00:00 to Jan 01 01:01:01 GPS (1h 1m 1s)");
    EXPECT_FALSE(hasAction(*field.plot, "&Print"));
    EXPECT_FALSE(hasAction(*field.plot, "&Save CSV"));
    EXPECT_EQ(field.scatterStyle.shape(), QCPScatterStyle::ssDisc);

    ResistivityPlotterWidget project(1, LayoutProjectLibrary);
    // The offset of 3600 shifts the shown times by one hour, so 0 to 60 s shows as 01:00:00 to
    // 01:01:00.
    project.initialize(OutputResistivity, "Site 7", 0, 60, "Local Time", 3600, false);
    EXPECT_EQ(project.plot->title->text(), "Site 7 (Unedited)");
    EXPECT_TRUE(hasAction(*project.plot, "&Print"));
    EXPECT_TRUE(hasAction(*project.plot, "&Save CSV"));
    EXPECT_TRUE(VtScatterStyle::isSolidSquare(project.scatterStyle));
    project.setPlotSubtitle(30);
    project.setPlotSubtitle(45);
    // After the two calls the subtitle carries both the 30 s and the 45 s durations. It no longer
    // carries the one-minute span set by initialize.
    EXPECT_EQ(project.plot->subtitle->text(), "Jan 01 01:00:00 to Jan 01 01:01:00 Local Time (30s) (45s)");

    int geoSignals = 0;
    QObject::connect(project.plot, &VtCustomDblPlot::geoModeChanged, [&] { ++geoSignals; });
    struct Case {
        OutputMode mode;
        bool tipper;
        OutputMode shown;
    };
    // Asking for tipper mode without tipper data falls back to resistivity.
    const Case cases[] = {{OutputTipper, false, OutputResistivity},
                          {OutputTipper, true, OutputTipper},
                          {OutputImpedance, false, OutputImpedance}};
    for (const Case& c : cases) {
        project.initialize(c.mode, "Site 7", 0, 60, "GPS", 0, c.tipper);
        EXPECT_EQ(project.plot->getCurrentGeoMode(), c.shown) << c.mode << " " << c.tipper;
    }
    // Changing the mode through initialize never emits geoModeChanged.
    EXPECT_EQ(geoSignals, 0);
}

TEST(ResistivityPlotterWidgetTest, GeoModeAndDiagonalSwitchesRedrawTheGraphs) {
    ResistivityPlotterWidget w(1, LayoutProjectLibrary);
    w.initialize(OutputResistivity, "Site 1", 0, 3600, "GPS", 0, true);
    w.updateLiveOutput(handOut({1.0, 10.0}), kBand, PROCESS_ORTHOGONAL);
    // With the diagonal components hidden, the top rect holds two graphs.
    const int pairs = w.plot->topRect->graphs.size();
    ASSERT_EQ(pairs, 2);

    w.plot->xxYYBox->setChecked(true);
    // Checking the xxYY box redraws the graphs at once, giving four.
    EXPECT_EQ(w.plot->topRect->graphs.size(), 4);

    w.plot->geoModeCombo->setCurrentIndex(OutputTipper);
    EXPECT_EQ(w.plot->topRect->graphs.size(), 3);

    // White-noise processing selects impedance mode and redraws the graphs.
    w.setDefaultGeoMode(PROCESS_WHITE_NOISE);
    EXPECT_EQ(w.plot->getCurrentGeoMode(), OutputImpedance);
    EXPECT_EQ(w.plot->topRect->graphs.size(), 4);
}

TEST(ResistivityPlotterWidgetTest, ProgressBarShowsOnlyWhileRunning) {
    ResistivityPlotterWidget w(1, LayoutProjectLibrary);
    // Values 0 to 99 show the bar, while 100 and −1 hide it. The final 50 shows that hiding does
    // not last.
    const std::pair<int, bool> cases[] = {{0, true}, {99, true}, {100, false}, {-1, false}, {50, true}};
    for (const auto& c : cases) {
        w.setProgress(c.first);
        EXPECT_EQ(!w.progressBar->isHidden(), c.second) << c.first;
    }
}

TEST(ResistivityPlotterWidgetTest, CsvHoldsTheFrequenciesOfTheBand) {
    ResistivityPlotterWidget w(1, LayoutProjectLibrary);
    w.initialize(OutputResistivity, "Site 1", 0, 3600, "GPS", 0, false);
    // Only 1 Hz lies between 0.5 and 5 Hz, so the file holds a header line and a single data row.
    w.updateLiveOutput(handOut({1.0, 10.0}), FreqRangeStruct{5.0, 0.5}, PROCESS_ORTHOGONAL);
    QTemporaryDir dir;
    const QString path = dir.filePath("live.csv");
    ASSERT_TRUE(w.writeCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Frequency [Hz];"));
    // The frequency is written as "1", with no decimal places.
    EXPECT_TRUE(lines[1].startsWith("1;")) << lines[1].toStdString();

    // Writing into a folder that does not exist must report failure instead of creating it.
    EXPECT_FALSE(w.writeCsv(dir.filePath("missing/folder/live.csv")));
}
