/*
 * Tests the dialog that shows one TDEM recording channel's processed stacks in three plot tabs:
 * waveform, decay and resistivity. Each test loads a synthetic recording through the TdemProject
 * fixture and opens the dialog on the recording's first child row. The tests cover a full
 * recording, one without a loop width (the resistivity tab shows a message), one whose stacked
 * file has no stacks, and one whose stacked file is gone (the constructor throws). The dialog's
 * static axis-range helpers are checked on their own.
 */
#include "tdem/DialogFieldTDEM.h"

#include "plots/VtSinglePlot.h"
#include "vtlib/base/VtException.h"

#include "TdemFixtures.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

using namespace tdemtest;

namespace {

const uint32_t kT0 = 1600000000u;

class FieldViewTest : public TdemProject {
protected:
    // The first child row of a recording's model index, which the dialog opens as channel H1 (its
    // title ends in "- H1").
    QModelIndex h1(const QModelIndex& rec) const { return model.index(0, 0, rec); }
    // Graphs of the plot besides the time-gate markers' own.
    static int graphs(const VtSinglePlot* p) {
        // Counts only data graphs, so a plot with just its time-gate graph counts as 0 and one
        // curve counts as 1.
        int n = 0;
        for (int g = 0; g < p->plot->graphCount(); ++g)
            n += p->plot->graph(g) != p->timeGateGraph;
        return n;
    }
    // Under Xvfb with ORV_TDEM_SHOTS=<folder> the test leaves a screenshot of each tab there.
    static void shoot(DialogFieldTDEM& d, const QString& name) {
        // Without the variable the helper returns before showing the dialog, so normal runs stay
        // headless.
        const QString folder = qEnvironmentVariable("ORV_TDEM_SHOTS");
        if (folder.isEmpty())
            return;
        d.show();
        auto* tabs = d.findChild<QTabWidget*>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // The wait lets the newly current tab lay out and paint before it is grabbed.
            QTest::qWait(300);
            d.grab().save(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(name).arg(i)));
        }
    }
};

} // namespace

// With every field present, each tab draws exactly one curve and the waveform tab carries
// time-gate markers.
TEST_F(FieldViewTest, ProcessesEveryStackAndDrawsThreeTabs) {
    const QModelIndex rec = load(tdem("A", kT0));
    DialogFieldTDEM d(rec, h1(rec));
    EXPECT_EQ(d.windowTitle(), "TDEM Processed Data - H1");
    EXPECT_EQ(d.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(graphs(d.waveformPlot()), 1);
    EXPECT_EQ(graphs(d.decayPlot()), 1);
    EXPECT_EQ(graphs(d.rhoPlot()), 1);
    EXPECT_FALSE(d.rhoPlot()->noDataLabel->visible());
    EXPECT_FALSE(d.waveformPlot()->timeGateItems.isEmpty());
    // Gate centres are in ms; the half-space resistivity holds without the site's time reference
    // (the ramp is 0 here).
    const QCPGraph* rho = d.rhoPlot()->plot->graph(0);
    int late = 0;
    for (auto it = rho->data()->constBegin(); it != rho->data()->constEnd(); ++it) {
        EXPECT_GT(it->key, 0.01);
        EXPECT_LT(it->key, 20);
        // Only gates at 1 ms or later are held to the half-space value, within 2 of 100, and at
        // least six of them must be found.
        if (it->key >= 1) {
            EXPECT_NEAR(it->value, 100, 2) << it->key;
            ++late;
        }
    }
    EXPECT_GT(late, 5);
    shoot(d, "field_tdem");
}

// A zero loop width is the only missing field, so the message names loop width and not loop
// length.
TEST_F(FieldViewTest, MissingLoopWidthLeavesTheResistivityTabWithItsMessage) {
    TdemLayout layout;
    layout.loopWidth = 0;
    const QModelIndex rec = load(tdem("A", kT0, layout));
    DialogFieldTDEM d(rec, h1(rec));
    EXPECT_EQ(graphs(d.rhoPlot()), 0);
    EXPECT_TRUE(d.rhoPlot()->noDataLabel->visible());
    const QString text = d.rhoPlot()->noDataLabel->text();
    EXPECT_TRUE(text.startsWith("The following components are missing\nand must be entered to the TDEM recording:\n"));
    EXPECT_TRUE(text.endsWith("\n-> Loop width\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("Loop length"));
    EXPECT_EQ(graphs(d.waveformPlot()), 1);
    EXPECT_EQ(graphs(d.decayPlot()), 1);
    shoot(d, "field_tdem_nowidth");
}

TEST_F(FieldViewTest, FileWithoutStacksOpensEmptyAndMissingFileThrows) {
    // The last argument asks for zero stacks, so the channel's stacked file is written with its
    // header alone.
    auto& r = tdem("A", kT0, {}, 0);
    r.write();
    r.writeStackedFile(r.channel("H1")); // header only
    const QModelIndex rec = load(r);
    {
        DialogFieldTDEM d(rec, h1(rec));
        EXPECT_TRUE(d.waveformPlot()->timeGateItems.isEmpty());
        // Every graph of every plot exists but holds no points, and no time gates are placed.
        for (const VtSinglePlot* p : {d.waveformPlot(), d.decayPlot(), d.rhoPlot()})
            for (int g = 0; g < p->plot->graphCount(); ++g)
                EXPECT_TRUE(p->plot->graph(g)->data()->isEmpty());
    }
    // With the stacked file removed, building the dialog cannot read the data and throws
    // VtException rather than opening empty.
    ASSERT_TRUE(QFile::remove(qs(stackedFile(r))));
    EXPECT_THROW(DialogFieldTDEM(rec, h1(rec)), VtException);
}

TEST(FieldViewRanges, TwoExtraDecadesAndTheLinearRule) {
    // Traced: 0.05 lies in the 1e-2 decade and 12 in the 1e2 decade, and two more decades on each
    // side give 1e-4 to 1e4.
    const QPair<double, double> gates = DialogFieldTDEM::getPowerOf10Ranges({0.05, 0.3, 2.5, 12});
    EXPECT_NEAR(gates.first, 1e-4, 1e-16);
    EXPECT_NEAR(gates.second, 1e4, 1e-8);
    // With no positive value the pair comes back as 100 and 0, a lower bound above the upper one.
    const QPair<double, double> none = DialogFieldTDEM::getPowerOf10Ranges({-1, 0});
    EXPECT_NEAR(none.first, 100, 1e-12);
    EXPECT_EQ(none.second, 0.0);
    // A single value 5 is widened by one on each side to 4..6, and the span 1..3 becomes 0..4.
    EXPECT_EQ(DialogFieldTDEM::getLinearRanges({5}), qMakePair(4.0, 6.0));
    EXPECT_EQ(DialogFieldTDEM::getLinearRanges({1, 3}), qMakePair(0.0, 4.0));
}
