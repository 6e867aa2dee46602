// The PNT tab: site list, live results of a processed site, cancel, failures and CSV export.
#include "pnt/PNTSiteTab.h"

#include "common/VtFileDialog.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtPntPlot.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PNTSiteTreeItem.h"
#include "pnt/PntReferenceLevels.h"
#include "recordings/ChannelDataItem.h"
#include "sites/DialogProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "support/WidgetFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The two half-dipoles are 0.5 m each and the total dipole is 1.0 m. All channels share one
// recording and instrument id.
ChannelProcessInfo channel(const QString& tag, ChannelType type) {
    ChannelProcessInfo c;
    c.recordingId = "1234_2024-03-04-100000";
    c.channelInfo.tag = tag;
    c.channelInfo.instrumentId = "1234";
    c.channelInfo.channelType = type;
    c.channelInfo.dipoleLengthPositive = 0.5;
    c.channelInfo.dipoleLengthNegative = 0.5;
    c.dipoleLength = 1.0;
    return c;
}

struct Project {
    // The site folder and an empty .project file at the root are created on each call. Repeating
    // the call is harmless because mkpath and opening for write both succeed on existing paths.
    QString sitePath(const QString& id) const {
        const QString path = QString::fromStdString(dir.path()) + "/_process_sites/" + id;
        QDir().mkpath(path);
        QFile(QString::fromStdString(dir.path()) + "/.project").open(QIODevice::WriteOnly);
        return path;
    }
    // Each site has E1, E2 and H1 as components 0 to 2 over 600 s. Its output is configured from
    // that metadata before return, so live results can be computed for it at once.
    QSharedPointer<PNTProcessSite> site(const QString& id, const QString& name = "Site") const {
        ProcmetaHandler h;
        ProcmetaData& d = h.getData();
        d.uuid = id;
        d.processedSiteName = name;
        d.processType = 1;
        d.processStart = QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::UTC);
        d.processStop = d.processStart.addSecs(600);
        d.channels.insert(ProcessingComponents(0), channel("E1", CHANNEL_TYPE_ELECTRIC));
        d.channels.insert(ProcessingComponents(1), channel("E2", CHANNEL_TYPE_ELECTRIC));
        d.channels.insert(ProcessingComponents(2), channel("H1", CHANNEL_TYPE_MAGNETIC));
        auto s = QSharedPointer<PNTProcessSite>::create(sitePath(id), h);
        s->output.setupChannelConfigurations(s->procmetaHandler().getData());
        return s;
    }
    orvtest::TempDir dir;
};

// Averaged cross-powers of two correlated electric channels and a magnetic one.
std::map<double, MatrixMT> crossPowers(double scale) {
    // For each of 1, 10 and 100 Hz, diagonal entries 0 to 6 get scale × (1 + i), so channel 0 has
    // scale and channel 1 has 2 × scale. The 0.9 × scale off-diagonal couples the first two
    // channels.
    std::map<double, MatrixMT> out;
    for (double f : {1.0, 10.0, 100.0}) {
        MatrixMT m = MatrixMT::Zero();
        for (int i = 0; i < 7; ++i)
            m(i, i) = scale * (1.0 + i);
        m(0, 1) = m(1, 0) = 0.9 * scale;
        out[f] = m;
    }
    return out;
}

// The graph pointers are kept in plot order, so tests can tell whether graphs were reused or
// rebuilt.
QList<QCPGraph*> graphsOf(VtPntPlot* plot) {
    QList<QCPGraph*> out;
    for (int i = 0; i < plot->plot->graphCount(); ++i)
        out << plot->plot->graph(i);
    return out;
}
} // namespace

// All three sites are added as existing, so each shows Finished. No site is selected and the plot
// is empty.
TEST(PNTSiteTabTest, ExistingSitesAreListedFinishedWithNothingSelected) {
    Project p;
    PNTSiteTab tab(nullptr, {p.site("a"), p.site("b"), p.site("c")});
    EXPECT_EQ(tab.objectName(), "PNTSiteTab");
    EXPECT_EQ(tab.tree()->topLevelItemCount(), 3);
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(tab.tree()->entry(id)->text(PNTSiteTreeItem::Progress), "Finished");
    EXPECT_TRUE(tab.tree()->getSelectedSite().isEmpty());
    EXPECT_EQ(tab.plot()->plot->graphCount(), 0);
}

TEST(PNTSiteTabTest, NewSiteFollowsProgressAndLiveResults) {
    Project p;
    const auto other = p.site("old");
    PNTSiteTab tab(nullptr, {other});
    const auto site = p.site("new", "Live");
    // Adding with false selects the new site at once and puts the panel in progress, with its
    // delete button turned into Cancel.
    tab.newSiteAdded(site, false);
    EXPECT_EQ(tab.tree()->getSelectedSite(), "new");
    EXPECT_TRUE(tab.panel()->isInProgress());
    EXPECT_EQ(tab.panel()->deleteButton()->text(), "Cancel");
    EXPECT_EQ(tab.plot()->plot->graphCount(), 0); // no results yet

    tab.updateSiteProgress("new", 30);
    EXPECT_EQ(tab.tree()->entry("new")->progressBar()->value(), 30);

    // The selected site's results draw five graphs, each with one point per frequency, so three
    // points.
    tab.updateLiveResults("new", crossPowers(1.0));
    ASSERT_EQ(tab.plot()->plot->graphCount(), 5);
    EXPECT_EQ(tab.currentSiteId(), "new");
    const QList<QCPGraph*> before = graphsOf(tab.plot());
    EXPECT_EQ(before.at(2)->name(), "Noise");
    EXPECT_EQ(before.at(0)->dataCount(), 3);

    // Later results reload the same graphs.
    tab.updateLiveResults("new", crossPowers(4.0));
    EXPECT_EQ(graphsOf(tab.plot()), before);
    // The plotted first point equals the site's own magnitude for pair 0–1 at the first frequency,
    // so the plot shows the computed output.
    EXPECT_DOUBLE_EQ(before.at(0)->data()->at(0)->value, site->output.getPairData(0, 1).magnitude1.at(0));

    // An unselected site's results are computed, the plot is left alone.
    other->output.setupChannelConfigurations(other->procmetaHandler().getData());
    // The old site is not selected. Its output is still updated, to three frequencies, while the
    // same graphs and current site stay in place.
    tab.updateLiveResults("old", crossPowers(2.0));
    EXPECT_EQ(other->output.getNumberOfFrequencies(), 3);
    EXPECT_EQ(graphsOf(tab.plot()), before);
    EXPECT_EQ(tab.currentSiteId(), "new");

    // Another second channel rebuilds the graphs.
    tab.plot()->channel2Combo->setCurrentIndex(2);
    EXPECT_EQ(tab.plot()->plot->graphCount(), 5);
    EXPECT_NE(graphsOf(tab.plot()).at(0), before.at(0));

    // At 100 the entry reads Finished and the button turns back to Delete.
    tab.updateSiteProgress("new", 100);
    EXPECT_EQ(tab.tree()->entry("new")->text(PNTSiteTreeItem::Progress), "Finished");
    EXPECT_EQ(tab.panel()->deleteButton()->text(), "Delete");

    tab.updateSiteProgress("gone", 50); // nothing for unknown ids
    tab.updateLiveResults("gone", crossPowers(1.0));
}

// cancelSite asks first. No keeps the site, its folder and its entry, and emits nothing. Yes
// removes all three and emits the id once.
TEST(PNTSiteTabTest, CancelAsksFirst) {
    Project p;
    const auto site = p.site("run");
    PNTSiteTab tab(nullptr, {});
    tab.newSiteAdded(site, false);
    QSignalSpy cancelled(&tab, &PNTSiteTab::siteCancelRequested);
    {
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w); },
                    [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
        tab.cancelSite("run");
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(tab.site("run"));
    EXPECT_TRUE(QFileInfo::exists(site->getFolderPath()));
    EXPECT_EQ(cancelled.count(), 0);
    {
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w); },
                    [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        tab.cancelSite("run");
    }
    EXPECT_FALSE(tab.site("run"));
    EXPECT_FALSE(QFileInfo::exists(site->getFolderPath()));
    EXPECT_FALSE(tab.tree()->entry("run"));
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_EQ(cancelled.at(0).at(0).toString(), "run");
}

// After the user cancels a run, its late finish shows no box and does not bring back the site or
// its folder.
TEST(PNTSiteTabTest, ARunFinishingAsTheUserCancelsItReportsNothing) {
    Project p;
    const auto site = p.site("run", "Jig 3");
    PNTSiteTab tab(nullptr, {});
    tab.newSiteAdded(site, false);
    {
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w); },
                    [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        tab.cancelSite("run");
        EXPECT_TRUE(driver.done());
    }
    ProcParams params;
    params.siteName = "Jig 3";
    ModalDriver driver;
    driver.answerBox();
    tab.finishAndSave("run", params, {});
    EXPECT_TRUE(driver.boxes().empty());
    EXPECT_FALSE(tab.site("run"));
    EXPECT_FALSE(QFileInfo::exists(site->getFolderPath()));

    // Another run that finishes without results still says so.
    tab.finishAndSave("other", params, {});
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].text, "Processing failed for site Jig 3. No cross powers generated");
}

// Unknown ids get a box titled Invalid Site. With default parameters, whose site name is empty,
// the message names the id instead.
TEST(PNTSiteTabTest, FinishForAnUnknownSiteNamesTheParametersSite) {
    PNTSiteTab tab(nullptr, {});
    ProcParams params;
    params.siteName = "Jig 7";
    ModalDriver driver;
    driver.answerBox();
    tab.finishAndSave("{unknown}", params, {});
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Invalid Site");
    EXPECT_EQ(driver.boxes()[0].text, "Processing failed for site Jig 7. No cross powers generated");

    ModalDriver second;
    second.answerBox();
    tab.finishAndSave("{unknown}", ProcParams(), {});
    ASSERT_EQ(second.boxes().size(), 1u);
    EXPECT_EQ(second.boxes()[0].text, "Processing failed for site {unknown}. No cross powers generated");
}

TEST(PNTSiteTabTest, CsvIntoAnUnwritableFolderWarnsAndWritesNothing) {
    Project p;
    const auto site = p.site("s", "Name: A");
    PNTSiteTab tab(nullptr, {site});
    tab.tree()->setCurrentItem(tab.tree()->entry("s"));
    tab.updateLiveResults("s", crossPowers(1.0));
    // The colon in the site name becomes a period. The name then adds the instrument and each
    // channel of the plotted pair, each prefixed with 1234.
    EXPECT_EQ(tab.proposedCsvName(site->getSiteName()), "PNT - Name. A - 1234 - E1-1234 - E2.csv");

    // A "folder" that is a plain file cannot take a file, whoever runs the test.
    const QString folder = QString::fromStdString(p.dir.writeText("blocker", "x"));
    const QString target = folder + "/out.csv";
    {
        // Chosen in the file dialog itself: the dialog refuses the folder, the tab says so.
        ModalDriver driver;
        // The path is typed into the real dialog and acceptance is forced. The dialog refuses the
        // plain-file folder, and the tab's single box names that folder.
        driver.onFileDialog([&](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, target); }).answerBox();
        tab.saveCSV();
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_TRUE(driver.boxes()[0].text.contains(folder)) << driver.boxes()[0].text.toStdString();
    }
    {
        // A name that passes the dialog but cannot be written: a warning naming the file.
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{target}; });
        ModalDriver driver;
        driver.answerBox();
        tab.saveCSV();
        VtFileDialog::setAnswerer({});
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_TRUE(driver.boxes()[0].text.contains(target));
    }
}

// By the time the first tab is destroyed, its vertical splitter state is in the settings under
// PNTSiteTab. A new tab restores it byte for byte.
TEST(PNTSiteTabTest, SplitterLayoutsRoundTrip) {
    QByteArray stored;
    {
        PNTSiteTab tab(nullptr, {});
        tab.resize(900, 700);
        auto* main = tab.findChildren<QSplitter*>().first();
        main->setSizes({100, 500});
        stored = main->saveState();
    }
    QSettings settings;
    EXPECT_EQ(settings.value("PNTSiteTab/verticalSplitterLayout").toByteArray(), stored);
    EXPECT_TRUE(settings.contains("PNTSiteTab/treeSiteEditingSplitter"));
    PNTSiteTab again(nullptr, {});
    EXPECT_EQ(again.findChildren<QSplitter*>().first()->saveState(), stored);
}

// On its page of the main window, at the window's first size and on a 1366x768 screen, the site
// panel is not squeezed by the list beside it: every text shows whole, its status choices and its
// Site Info and Delete buttons included.
TEST(PNTSiteTabTest, ShowsItsTextsWholeOnTheMainWindowsPage) {
    QSettings().remove("PNTSiteTab"); // no layout of an earlier test
    Project p;
    PNTSiteTab tab(nullptr, {p.site("a")});
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // Each page size is checked in turn. The short wait lets the layout settle before truncated
    // texts are collected.
    for (const QSize& page : orvtest::PAGE_SIZES) {
        tab.resize(page);
        QTest::qWait(50);
        SCOPED_TRACE(std::to_string(page.width()) + "x" + std::to_string(page.height()));
        orvtest::pictureWhenAsked(&tab, "pnt-site-tab");
        // Any text drawn cut off is listed, and the list must come back empty.
        const QStringList cut = orvtest::cutTexts(&tab);
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
    }
}

TEST(PNTSiteTabTest, ReferenceCurvesBesideAnElectricPair) {
    Project p;
    const auto site = p.site("ref");
    // Both electric channels on the KBX06-C board, gain 1, no pre-amp, 10 kHz low-pass, 1 m.
    ChannelDataItem e1("E1"), e2("E2");
    for (ChannelDataItem* item : {&e1, &e2}) {
        item->setData(1, 0);
        item->setData(15, 7);
        item->setData(18, 1);
        item->setData(19, 0);
        item->setData(31, 10000);
    }
    ProcmetaData& data = site->procmetaHandler().getData();
    data.channels[ProcessingComponents(0)].channelItem = &e1;
    data.channels[ProcessingComponents(1)].channelItem = &e2;

    PNTSiteTab tab(nullptr, {site});
    tab.tree()->setCurrentItem(tab.tree()->entry("ref"));
    tab.updateLiveResults("ref", crossPowers(1.0));
    // With guides off, only the five measured curves are drawn and no reference pair is added.
    ASSERT_EQ(tab.plot()->plot->graphCount(), 5) << "guides off: measured curves only";
    QStringList measured;
    for (QCPGraph* g : graphsOf(tab.plot()))
        measured << g->name();

    tab.plot()->validatorGuidesBox->setEnabled(true);
    tab.plot()->validatorGuidesBox->setChecked(true);
    // Turning the guides on rebuilds the plot with the same five curves plus the nominal and
    // acceptable reference curves, making seven.
    ASSERT_EQ(tab.plot()->plot->graphCount(), 7);
    QMap<QString, QCPGraph*> byName;
    for (QCPGraph* g : graphsOf(tab.plot()))
        byName.insert(g->name(), g);
    for (const QString& name : measured) // rebuilt, same curves
        ASSERT_TRUE(byName.contains(name)) << name.toStdString();
    EXPECT_EQ(byName.value(measured.at(0))->dataCount(), 3);
    const struct {
        const char* name;
        double first, last;
    } expected[] = {{"nominal", 5e-08, 1.5e-06}, {"acceptable", 1e-07, 3e-06}};
    // Each reference curve is dashed, has no legend entry, and has one point per reference
    // frequency. The table lists frequencies from 10 kHz down, so its first level lands on the
    // graph's last key.
    for (int k = 0; k < 2; ++k) {
        QCPGraph* g = byName.value(expected[k].name);
        ASSERT_NE(g, nullptr) << expected[k].name;
        EXPECT_EQ(g->pen().style(), Qt::DashLine);
        EXPECT_EQ(g->lineStyle(), QCPGraph::lsLine);
        EXPECT_FALSE(tab.plot()->topRect->legend->hasItemWithPlottable(g));
        ASSERT_EQ(g->dataCount(), PntReferenceLevels::PNT_REF_FREQUENCIES.size());
        // Keys ascend: the last point is 10 kHz, the first 0.01 Hz.
        EXPECT_DOUBLE_EQ(g->data()->at(g->dataCount() - 1)->value, expected[k].first) << expected[k].name;
        EXPECT_DOUBLE_EQ(g->data()->at(0)->value, expected[k].last) << expected[k].name;
    }
    data.channels[ProcessingComponents(0)].channelItem = nullptr;
    data.channels[ProcessingComponents(1)].channelItem = nullptr;
}
