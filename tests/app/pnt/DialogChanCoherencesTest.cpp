// Coherence viewer over the result file of an MT workbench.
#include "pnt/DialogChanCoherences.h"

#include "plots/VtSinglePlot.h"
#include "sites/MTProcessSite.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// S(Ex,Ex) = 4, S(Ey,Ey) = 9, S(Ex,Ey) = 3 + 3i: |S|^2 / (4 * 9) = 18 / 36 = 0.5. Hz has no power.
MatrixMT averaged() {
    MatrixMT m = MatrixMT::Zero();
    m(0, 0) = 4;
    m(1, 1) = 9;
    // The cross-power terms are complex conjugates of each other, as in a Hermitian matrix.
    m(0, 1) = {3, 3};
    m(1, 0) = {3, -3};
    // Channels 2 and 3 each get power 2, and channel 4 (Hz) keeps zero.
    m(2, 2) = 2;
    m(3, 3) = 2;
    return m;
}

struct Fixture {
    // A negative version keeps the one read from the file; any other value overrides it after
    // loading.
    explicit Fixture(int version = -1) {
        MTResultFileHandler writer;
        // The same matrix at 1, 10 and 100 Hz, so every frequency has the same coherence.
        for (double f : {1.0, 10.0, 100.0}) {
            CrossPowerAvgOut avg;
            avg.matrix = averaged();
            avg.frequency = f;
            avg.numUsed = avg.numTotal = 10;
            avg.numEstimates = 30;
            writer.results[f] = avg;
        }
        const std::string path = dir.path() + "/plot_cache_0.bin";
        // Written to a file and read back through the handler, so the dialog sees results as they
        // come from disk.
        writer.save(path);

        ProcmetaHandler h;
        ProcmetaData& d = h.getData();
        d.uuid = "mt";
        d.processedSiteName = "MT site";
        d.processStart = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
        // 5400 s is 1h 30m. With an offset of 3600 and local time, the subtitle shows 09:00 to
        // 10:30.
        d.processStop = d.processStart.addSecs(5400);
        d.timeZoneOffset = 3600;
        d.jsonObj.insert("time_zone", "local_time");
        site = QSharedPointer<MTProcessSite>::create("/nowhere/_process_sites/mt", h);
        MTProcessOutput output;
        output.resultHandler.load(path);
        // A legacy file as loaded: the averages are there, the signal content is not.
        if (version >= 0)
            output.resultHandler.version = uint8_t(version);
        // The output goes into slot 0, the index that the dialogs below are opened with.
        site->getOutputContainer()[0] = output;
    }
    orvtest::TempDir dir;
    QSharedPointer<MTProcessSite> site;
};
} // namespace

TEST(DialogChanCoherencesTest, CurveIsTheChosenMatrixElement) {
    Fixture f;
    DialogChanCoherences d(f.site, 0);
    EXPECT_EQ(d.windowTitle(), "Coherence viewer");
    EXPECT_EQ(d.channel1()->currentText(), "Ex");
    EXPECT_EQ(d.channel2()->currentText(), "Ey");
    ASSERT_EQ(d.frequencies(), (QVector<double>{1.0, 10.0, 100.0}));
    for (double c : d.coherences())
        EXPECT_NEAR(c, 0.5, 1e-12);
    EXPECT_EQ(d.plot()->plot->graphCount(), 1);
    EXPECT_EQ(d.plot()->plot->graph(0)->name(), "Coherence");

    struct Pair {
        int a, b;
        double expected;
    };
    // The same channel gives 1. The order of a pair does not matter (1-0 gives 0.5). Pairing with
    // channel 4, which has no power, gives 0, and the test expects channel 4 with itself to give
    // 1.
    for (Pair p : {Pair{2, 2, 1.0}, Pair{1, 0, 0.5}, Pair{0, 4, 0.0}, Pair{4, 4, 1.0}}) {
        d.channel1()->setCurrentIndex(p.a);
        d.channel2()->setCurrentIndex(p.b);
        ASSERT_EQ(d.coherences().size(), 3);
        for (double c : d.coherences())
            EXPECT_NEAR(c, p.expected, 1e-12) << p.a << "-" << p.b;
    }
}

TEST(DialogChanCoherencesTest, SelectedFrequencyStaysSelected) {
    Fixture f;
    DialogChanCoherences d(f.site, 0);
    // After the selected point is set at 10 Hz, changing channel 1 rebuilds the curve but keeps
    // that selection.
    ASSERT_TRUE(d.plot()->selectPointOnX(10.0));
    d.channel1()->setCurrentIndex(2);
    EXPECT_DOUBLE_EQ(d.plot()->getSelectedX(), 10.0);
}

TEST(DialogChanCoherencesTest, SubtitleShowsLocalTimesAndDuration) {
    Fixture f;
    EXPECT_EQ(DialogChanCoherences::subtitleOf(*f.site), "Jun 01 09:00:00 to Jun 01 10:30:00 Local Time (1h 30m)");
}

TEST(DialogChanCoherencesTest, LegacyResultFileGivesAnEmptyCurve) {
    // Version 3 marks the file as legacy: it has averages but no signal content, and the test
    // expects both curve vectors to be empty.
    Fixture f(3);
    DialogChanCoherences d(f.site, 0);
    EXPECT_TRUE(d.coherences().isEmpty());
    EXPECT_TRUE(d.frequencies().isEmpty());
}

TEST(DialogChanCoherencesTest, OnlyTheCloseButtonStoresTheGeometry) {
    // Clears any stored size so the default size shows.
    QSettings().remove("DialogChanCoherences");
    Fixture f;
    {
        DialogChanCoherences d(f.site, 0);
        // Without a stored size the dialog opens at 800 x 400.
        EXPECT_EQ(d.size(), QSize(800, 400));
        d.show();
        // Escape closes the dialog without storing its size.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(QSettings().contains("DialogChanCoherences/size"));
    }
    {
        DialogChanCoherences d(f.site, 0);
        d.show();
        d.resize(640, 480);
        // Closing through close() stores the current size, and the next dialog opens with it.
        d.close();
    }
    EXPECT_EQ(QSettings().value("DialogChanCoherences/size").toSize(), QSize(640, 480));
    DialogChanCoherences again(f.site, 0);
    EXPECT_EQ(again.size(), QSize(640, 480));
}
