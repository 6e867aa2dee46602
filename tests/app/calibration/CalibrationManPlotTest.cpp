/*
 * Tests how CalibrationManPlot draws calibration files. Each draw writes a calfix file, reads it
 * with UniversalCalReader and hands the reader to parseCalibrationFile, with selectedTag choosing
 * one tag or, when empty, all of them. The checks look at the graphs in the plot's top and bottom
 * axis rects, at their names, colours and groups, and at the y values they hold; the tests expect
 * phases in the bottom rect. Further tests cover clearing, recovery after a file that fails to
 * parse, rendering to an image, and the default window size.
 */
#include "ViewerTestSupport.h"

#include "calibration/CalibrationManPlot.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCalPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QImage>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

using namespace calview;

namespace {

struct PlotFixture : ::testing::Test {
    orvtest::TempDir tmp{"orv-calplot"};
    std::unique_ptr<CalibrationManPlot> plot;

    void SetUp() override {
        // A new plot for each test, so graphs and groups never carry over between tests.
        plot = std::make_unique<CalibrationManPlot>();
        plot->setup(NormalizedToOne, 60.0);
    }
    // Reads the file as written (no delay compensation), so the drawn points are the file's.
    void draw(const calfix::UniversalFile& u, const QString& selected = QString()) {
        // The counter gives every draw its own file name: f1.cal, f2.cal, and so on.
        const std::string path = write(tmp.path(), "f" + std::to_string(++files) + ".cal", u);
        UniversalCalReader reader;
        reader.readData(path, true, false);
        // Set before parsing; an empty tag means every tag is drawn in its own group.
        plot->selectedTag = selected;
        plot->parseCalibrationFile(&reader);
    }
    const QList<VtGraph*>& top() const { return plot->calPlot()->topRect->graphs; }
    const QList<VtGraph*>& bottom() const { return plot->calPlot()->bottomRect->graphs; }
    QStringList topNames() const {
        QStringList names;
        for (VtGraph* g : top())
            names << g->properties.name;
        return names;
    }
    // The y values, in the order the graph's data container keeps them.
    static std::vector<double> values(VtGraph* g) {
        std::vector<double> v;
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
            v.push_back(it->value);
        return v;
    }
    int files = 0;
};

TEST_F(PlotFixture, ASelectedChannelIsDrawnBandByBandUnderItsBoardsBandNames) {
    // Module 7 first, then the same tags on a module-8 board: each file names its own bands.
    draw(receiverFile("1234", {tag("E1", "KBX06-C", 4), tag("H1", "KBX06-C", 4)}), "E1");
    // With one tag selected there is one top graph per band, named from the board's band list.
    EXPECT_EQ(topNames(), QStringList({"23 KHz", "10 KHz", "1 kHz", "10 Hz"}));
    EXPECT_EQ(bottom().size(), 4);

    draw(receiverFile("1234", {tag("E1", "KBX06-D", 4), tag("H1", "KBX06-D", 4)}), "E1");
    // The same tags on a KBX06-D board name their first band "11 KHz" rather than "23 KHz".
    EXPECT_EQ(topNames(), QStringList({"11 KHz", "10 KHz", "1 kHz", "10 Hz"}));

    // A two-band board, with H1 selected this time.
    draw(receiverFile("1234", {tag("E1", "KBX01-F", 2), tag("H1", "KBX01-F", 2)}), "H1");
    EXPECT_EQ(topNames(), QStringList({"10 KHz", "1 KHz"}));
}

TEST_F(PlotFixture, EveryTagWithoutSelectionGetsItsOwnColouredGroup) {
    draw(receiverFile("1234", eightChannels("KBX06-C", 2)));
    const QStringList tags = {"E1", "E2", "E3", "E4", "H1", "H2", "H3", "H4"};
    // The i-th tag in the list is expected to get the i-th colour.
    const QList<QColor> colours = {Qt::red,     Qt::green,      Qt::blue, Qt::cyan,
                                   Qt::magenta, Qt::darkYellow, Qt::gray, QColor("#FFA500")};
    QStringList groupNames;
    for (VtGraphGroup* g : plot->calPlot()->groups)
        groupNames << g->name;
    EXPECT_EQ(groupNames, tags);
    // Two bands per tag, each band a graph pair, all in the tag's one group.
    ASSERT_EQ(top().size(), 16);
    for (VtGraph* g : top()) {
        ASSERT_NE(g->group, nullptr);
        const int i = tags.indexOf(g->group->name);
        EXPECT_EQ(g->properties.color, colours.value(i)) << g->group->name.toStdString();
        EXPECT_EQ(g->group->graphs.size(), 4);
    }
}

TEST_F(PlotFixture, ReceiverPhasesAboveSixtyDegreesAreDrawnOneTurnLower) {
    const struct {
        double phase, drawn;
    } cases[] = {{60.5, -299.5}, {60.0, 60.0}, {-10.0, -10.0}, {179.0, -181.0}};
    for (const auto& c : cases) {
        // A single point with the case's phase, so the one drawn value is that phase.
        draw(receiverFile("1234", {tag("E1", "KBX06-B", 1, {polar(10.0, 1.0, c.phase)})}));
        ASSERT_EQ(bottom().size(), 1);
        ASSERT_EQ(values(bottom().at(0)).size(), 1u);
        EXPECT_NEAR(values(bottom().at(0)).at(0), c.drawn, 1e-3) << c.phase;
    }
}

TEST_F(PlotFixture, SensorCurvesAreCutToTheirModelsFrequencyRange) {
    const std::vector<calfix::Point> points = {polar(1000.0, 1.0, 5.0), polar(49000.0, 1.0, 5.0),
                                               polar(50000.0, 1.0, 5.0), polar(60000.0, 1.0, 5.0)};
    const struct {
        const char* sensor;
        size_t kept;
    } cases[] = {{"NTK3000", 2}, {"NOSUCH", 4}};
    for (const auto& c : cases) {
        // Sensor tags carry an empty board name.
        draw(sensorFile("77", c.sensor, {tag("X", "", 1, points)}));
        ASSERT_EQ(top().size(), 1) << c.sensor;
        EXPECT_EQ(values(top().at(0)).size(), c.kept) << c.sensor;
    }
}

TEST_F(PlotFixture, ABandWithOneTagIsDrawnAloneEvenWhenAnotherTagIsSelected) {
    // Band 0 holds E1 and H1, band 1 only E1: with H1 selected, band 1's E1 still shows.
    draw(receiverFile("1234", {tag("E1", "KBX06-C", 2, curve(20.0)), tag("H1", "KBX06-D", 1, curve(30.0))}), "H1");
    ASSERT_EQ(bottom().size(), 2);
    // The names come from H1's KBX06-D board, the selected tag's, and not from E1's KBX06-C.
    EXPECT_EQ(topNames(), QStringList({"11 KHz", "10 KHz"}));
    EXPECT_NEAR(values(bottom().at(0)).at(0), 30.0, 1e-3);
    EXPECT_NEAR(values(bottom().at(1)).at(0), 20.0, 1e-3);
}

TEST_F(PlotFixture, PastTheNameAndColourListsBandsAreNumberedAndColoursStartAgain) {
    // KBX06-C's names run out after four bands (see the first test), so the fifth is expected to
    // be called "Band 5", counting from 1.
    draw(receiverFile("1234", {tag("E1", "KBX06-C", 5), tag("H1", "KBX06-C", 5)}), "E1");
    EXPECT_EQ(topNames().value(4), "Band 5");

    std::vector<calfix::Tag> many;
    // Tags "TA" to "TO", one band each: 15 groups of one top graph.
    for (int i = 0; i < 15; ++i)
        many.push_back(tag("T" + std::string(1, static_cast<char>('A' + i)), "KBX06-C", 1));
    draw(receiverFile("1234", many));
    ASSERT_EQ(top().size(), 15);
    EXPECT_EQ(top().at(13)->properties.color, QColor(Qt::darkGray));
    // The fifteenth tag starts the colours again at red.
    EXPECT_EQ(top().at(14)->properties.color, QColor(Qt::red));
}

TEST_F(PlotFixture, ClearPlotEmptiesTitlesAndGraphsAndTheNextFileDrawsFromScratch) {
    // The title is expected to be drawn as given, and the date behind the prefix "Date (GPS) ".
    plot->plotTitle = "Receiver Calibration - Serial ID 1234";
    plot->plotDate = "2020-09-13 12:26";
    draw(receiverFile("1234", eightChannels()));
    EXPECT_EQ(plot->calPlot()->title->text(), "Receiver Calibration - Serial ID 1234");
    EXPECT_EQ(plot->calPlot()->subtitle->text(), "Date (GPS) 2020-09-13 12:26");

    // Clearing is expected to empty both titles, both rects and the group list.
    plot->clearPlot();
    EXPECT_EQ(plot->calPlot()->title->text(), "");
    EXPECT_EQ(plot->calPlot()->subtitle->text(), "");
    EXPECT_TRUE(top().isEmpty());
    EXPECT_TRUE(bottom().isEmpty());
    EXPECT_TRUE(plot->calPlot()->groups.isEmpty());

    // After clearing, a one-band file draws only its own graph.
    draw(receiverFile("1234", {tag("E1", "KBX06-C", 1)}));
    EXPECT_EQ(top().size(), 1);
    EXPECT_EQ(values(top().at(0)).size(), 3u);
}

TEST_F(PlotFixture, AFailedFileLeavesNothingForTheNextFile) {
    // The second axis claims a response the file does not hold: the read of it throws.
    EXPECT_THROW(draw(sensorFile("77", "KCR-145", {tag("X", "", 1), tag("Y", "", 2)})), VtException);
    draw(sensorFile("78", "KCR-145", {tag("X", "", 1)}));
    ASSERT_EQ(top().size(), 1);
    EXPECT_EQ(values(top().at(0)).size(), 3u);

    // A damaged receiver file is reported as such, and leaves nothing behind either.
    const std::string path = write(tmp.path(), "rx.cal", receiverFile("1234", {tag("E1", "KBX06-C", 1)}));
    UniversalCalReader reader;
    reader.readData(path, true, false);
    // Raising the count after the read makes the reader claim responses it never read, which the
    // parse reports as corrupted data.
    reader.tagRecords["E1"].numResponses = 3;
    try {
        plot->parseCalibrationFile(&reader);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA);
        EXPECT_STREQ(e.what(), "Could not parse calibration, file may be corrupted.");
    }
    draw(receiverFile("1234", {tag("H1", "KBX06-C", 1)}));
    // Only the new file's single band is drawn: nothing from the failed parse remains.
    EXPECT_EQ(topNames(), QStringList({"23 KHz"}));
}

TEST_F(PlotFixture, TheDrawnPlotRendersCurves) {
    plot->resize(800, 600);
    draw(receiverFile("1234", eightChannels()));
    const QImage image = plot->calPlot()->toPixmap(800, 600).toImage();
    ASSERT_FALSE(image.isNull());
    if (qEnvironmentVariableIsSet("ORV_CAL_SHOTS"))
        image.save(qEnvironmentVariable("ORV_CAL_SHOTS") + "/calplot.png");
    // Axes, grid and text are grey; only curves bring colour.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).hsvSaturation() > 150)
                ++coloured;
    EXPECT_GT(coloured, 50);
}

TEST(CalibrationManPlotSettings, WithoutAStoredSizeThePlotIs800By600) {
    // Without a stored size, the plot is expected to use its default of 800 by 600.
    QSettings().remove("CalibrationManPlot");
    CalibrationManPlot plot;
    EXPECT_EQ(plot.size(), QSize(800, 600));
}

} // namespace
