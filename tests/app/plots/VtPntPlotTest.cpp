// The noise-test result plot: channel selectors, channel descriptions, matrix indexes.
#include "PlotTestSupport.h"

#include "plots/VtAxisRect.h"
#include "plots/VtPntPlot.h"
#include "vtlib/base/SensorType.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QToolBar>

namespace {
// A channel with a fixed sensor and unequal dipole halves, 40 and 60.5. Type 1 is the default; the
// descriptions use type 0 for E channels.
ChannelInfo info(const QString& instrument, const QString& tag, int type = 1) {
    ChannelInfo c;
    c.instrumentId = instrument;
    c.tag = tag;
    c.channelType = ChannelType(type);
    c.sensorTypeIndex = SENSOR_KCR70H;
    c.sensorSerial = "0123";
    c.dipoleLengthPositive = 40.0;
    c.dipoleLengthNegative = 60.5;
    return c;
}

// Wraps the same channel data in the processing struct that setChannels takes.
ChannelProcessInfo channel(const QString& instrument, const QString& tag, int type = 1) {
    ChannelProcessInfo c;
    c.channelInfo = info(instrument, tag, type);
    return c;
}

// Compares against the full action text, including the '&' mnemonic.
bool hasAction(const VtPntPlot& plot, const QString& text) {
    for (QAction* a : plot.toolbar->actions())
        if (a->text() == text)
            return true;
    return false;
}
} // namespace

TEST(VtPntPlotTest, PrintAndCsvOnlyInTheProjectLibrary) {
    // The field layout gets no print or CSV actions on its toolbar.
    VtPntPlot field(LayoutFieldQC);
    EXPECT_FALSE(hasAction(field, "&Print"));
    EXPECT_FALSE(hasAction(field, "&Save CSV"));
    VtPntPlot project(LayoutProjectLibrary);
    EXPECT_TRUE(hasAction(project, "&Print"));
    EXPECT_TRUE(hasAction(project, "&Save CSV"));
    // In the project library layout the validator-guides action exists but is hidden.
    EXPECT_FALSE(project.validatorGuidesAction->isVisible());
}

TEST(VtPntPlotTest, ChannelSelectorsKeepTheUsersChoice) {
    VtPntPlot plot(LayoutProjectLibrary);
    int selectionSignals = 0;
    // Counts emissions so the test can check that restoring the same selection emits nothing.
    QObject::connect(&plot, &VtPntPlot::channelSelectionChanged, [&] { ++selectionSignals; });

    // An empty map leaves both selectors empty and disables the selector and the guides box.
    plot.setChannels({});
    EXPECT_EQ(plot.channel1Combo->count(), 0);
    EXPECT_FALSE(plot.channel1Combo->isEnabled());
    EXPECT_FALSE(plot.validatorGuidesBox->isEnabled());

    // Ex and Hx both read "100 - H1", and Hz has an empty tag, so only three entries remain. The
    // "100 - H1" entry that is kept carries Ex's component as its data.
    const QMap<ProcessingComponents, ChannelProcessInfo> channels = {{Hy, channel("100", "H3")},
                                                                 {Ex, channel("100", "H1")},
                                                                 {Ey, channel("100", "H2")},
                                                                 {Hx, channel("100", "H1")},
                                                                 {Hz, channel("100", "")}};
    plot.setChannels(channels);
    EXPECT_TRUE(plot.validatorGuidesBox->isEnabled());
    ASSERT_EQ(plot.channel1Combo->count(), 3); // duplicate text and empty tag left out
    EXPECT_EQ(plot.channel1Combo->itemText(0), "100 - H1");
    EXPECT_EQ(plot.channel1Combo->itemData(0).toInt(), static_cast<int>(Ex));
    // The selectors start on the first and second entries, so the two channels differ from the
    // start.
    EXPECT_EQ(plot.channel1Combo->currentIndex(), 0);
    EXPECT_EQ(plot.channel2Combo->currentIndex(), 1);

    plot.channel1Combo->setCurrentIndex(2);
    plot.channel2Combo->setCurrentIndex(0);
    const int userSignals = selectionSignals;
    // Setting the same channels again keeps the user's picks by text and emits no selection
    // signal.
    plot.setChannels(channels);
    EXPECT_EQ(plot.channel1Combo->currentText(), "100 - H3");
    EXPECT_EQ(plot.channel2Combo->currentText(), "100 - H1");
    EXPECT_EQ(selectionSignals, userSignals);

    // One entry: the second selector is left without a current entry.
    VtPntPlot single(LayoutFieldQC);
    // With one channel only, the first selector takes it and the second stays at -1.
    single.setChannels({{Hx, channel("100", "H1")}});
    EXPECT_EQ(single.channel1Combo->currentIndex(), 0);
    EXPECT_EQ(single.channel2Combo->currentIndex(), -1);
}

TEST(VtPntPlotTest, ChannelDescriptions) {
    VtPntPlot plot(LayoutFieldQC);
    // The sensor's short commercial name, which appears in the calibration texts of H channels.
    const QString sensor = QString::fromLatin1(sensorArray[SENSOR_KCR70H].commercialNameShort);
    struct Case {
        ChannelInfo info;
        ProcessType type;
        bool bySerial;
        QString text;
    };
    // The dipole text depends on the process type: 100.0m under white noise and 100.5m (40 + 60.5)
    // under parallel white noise. The serial "0123" is printed as #123. With bySerial false,
    // orthogonal processing names the nominal calibration.
    const Case cases[] = {
        {info("1", "E1", 0), PROCESS_WHITE_NOISE, false, "E1 (Dipole length: 100.0m)"},
        {info("1", "E1", 0), PROCESS_PARALLEL_WHITE_NOISE, false, "E1 (Dipole length: 100.5m)"},
        {info("1", "H1"), PROCESS_PARALLEL_WHITE_NOISE, true, "H1 (No calibration applied)"},
        {info("1", "H1"), PROCESS_PARALLEL, true, "H1 (Serial #123 " + sensor + " Calibration applied)"},
        {info("1", "H1"), PROCESS_ORTHOGONAL, false, "H1 (" + sensor + " Nominal Calibration applied)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plot.getChannelDesc(c.info, c.type, c.bySerial), c.text);
}

TEST(VtPntPlotTest, MatrixIndexOfATag) {
    // Each tag maps to its position in this list, so Ex to Ry give 0 to 6.
    const QStringList tags = {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry"};
    for (int i = 0; i < tags.size(); ++i)
        EXPECT_EQ(VtPntPlot::getMatrixIdxOfProcChangTag(tags[i]), i);
    // Collects the messages logged while it is alive. The lookup is case-sensitive, so "hx" gives
    // -1 and logs the whole line.
    MessageCapture capture;
    EXPECT_EQ(VtPntPlot::getMatrixIdxOfProcChangTag("hx"), -1);
    // The whole line, with no quoting around the tag.
    EXPECT_TRUE(capture.messages.contains(
        "Wrong process channel tag being passed in VtPntPlot::getMatrixIdxOfProcChangTag : hx"));
}

// The signal-ratio labels stand apart however low the ratio rect is.
TEST(VtPntPlotTest, SignalRatioTickLabelsNeverTouch) {
    VtPntPlot plot(LayoutProjectLibrary);
    QVector<double> freqs{100, 10, 1};
    QVector<double> ratio{0.5, 0.9, 1.0};
    // A ratio graph on the bottom rect, with frequencies given in descending order.
    plot.addGraph(BottomRect, {&freqs, &ratio, nullptr, nullptr}, GraphProperties("ratio", GraphXY, false));
    // A small minimum layout lets the low window heights really shrink the ratio rect.
    plot.minLayoutSize = QSize(200, 200);
    plot.show();
    QCPAxis* axis = plot.bottomRect->axis(QCPAxis::atLeft);
    const int labelHeight = QFontMetrics(axis->tickLabelFont()).height();
    for (int height : {380, 460, 600, 900}) {
        plot.resize(700, height);
        // Several rounds of events and replots let the layout settle before anything is measured.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            plot.plot->replot();
        }
        QVector<double> ticks, subTicks;
        QVector<QString> labels;
        // Regenerates the ticks the way the axis ticker does for the current range, so their pixel
        // spacing can be measured.
        axis->ticker()->generate(axis->range(), QLocale(), 'g', 2, ticks, &subTicks, &labels);
        ASSERT_GE(ticks.size(), 2) << height;
        // The first two ticks must be at least one label height apart, or their labels would
        // overlap.
        const double apart = std::abs(axis->coordToPixel(ticks.at(0)) - axis->coordToPixel(ticks.at(1)));
        EXPECT_GE(apart, labelHeight) << "plot " << height << " px, rect " << plot.bottomRect->rect().height();
    }
}
