// Path of TDEM: the demo's TDEM recording and its transmitter recording imported into a new
// project; the TDEM page's site gives the half-space's late-time apparent resistivity, its
// stacked waveform draws the loop's current as the transmitter ran it, both maps name the coil's
// station, and the page's export writes a USF file that reads back to the site's values.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "app/writers/UsfReadBack.h"
#include "common/VtMessageWidget.h"
#include "exports/ExportTDEMSitesDlg.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "maps/ProcSiteMap.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapItem.h"
#include "plots/VtAxisRect.h"
#include "plots/VtBaseDblPlot.h"
#include "plots/VtGraph.h"
#include "recordings/RecordingModel.h"
#include "sites/DialogProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "windows/ProjectWindow.h"

#include <QDialogButtonBox>
#include <QRadioButton>

namespace userpaths {
namespace {

using TdemPath = UserPath;

TEST_F(TdemPath, ImportedStacksGiveTheHalfSpaceOnTheTdemPage) {
    const auto window = importIntoNewProject("Survey TDEM", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);

    auto* tab = qobject_cast<TDEMDataTab*>(window->getTDEMSiteTab());
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    site->recalculateOutput(0);
    const QVector<double> times = site->getData(TDEMProcessSite::DecayTime, 0);
    const QVector<double> rho = site->getData(TDEMProcessSite::Resistivity, 0);
    ASSERT_EQ(times.size(), rho.size());
    int checked = 0;
    for (int g = 0; g < times.size(); ++g) {
        if (times[g] < 1.0) // late time: from 1 ms on
            continue;
        EXPECT_NEAR(rho[g] / orvdemo::kHalfSpaceRho, 1.0, 0.01) << "gate at " << times[g] << " ms";
        ++checked;
    }
    EXPECT_GT(checked, 5);
    EXPECT_TRUE(boxes.noneShown());
}

// The user opens the page and clicks the site: the current panel under the stacked voltage shows
// the loop's current each way, switched off at the time zero of the voltage above it.
TEST_F(TdemPath, StackedWaveformDrawsTheLoopCurrentSwitchedOffAtTimeZero) {
    const auto window = importIntoNewProject("Survey TDEM current", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    clickSiteRow(tab, window->processDataModel(), siteId);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().size() == 1; }, 10000));

    const VtGraph* current = nullptr;
    for (const VtGraph* graph : tab->waveformPlot()->bottomRect->graphs)
        if (graph->properties.name == "JEX Waveform [A]")
            current = graph;
    ASSERT_NE(current, nullptr) << "no current drawn";
    QVector<double> time, amps;
    for (auto it = current->data()->constBegin(); it != current->data()->constEnd(); ++it) {
        time << it->key;
        amps << it->value;
    }
    ASSERT_GT(time.size(), 100);
    EXPECT_NEAR(*std::max_element(amps.begin(), amps.end()), orvdemo::kTdemCurrent, 0.001 * orvdemo::kTdemCurrent);
    EXPECT_NEAR(*std::min_element(amps.begin(), amps.end()), -orvdemo::kTdemCurrent, 0.001 * orvdemo::kTdemCurrent);
    // The first switch-off: between the last sample at the full current and the next one.
    int off = 1;
    while (off < amps.size() && !(amps[off - 1] > 0.5 * orvdemo::kTdemCurrent && amps[off] < 0.5 * orvdemo::kTdemCurrent))
        ++off;
    ASSERT_LT(off, amps.size()) << "the current never switches off";
    const double sampleTime = time[off] - time[off - 1];
    EXPECT_NEAR(0.5 * (time[off - 1] + time[off]), 0.0, sampleTime) << "switched off at " << time[off] * 1e3 << " ms";
    EXPECT_TRUE(boxes.noneShown());
}

// Both maps name a marker as the timeline names the recording: the coil's station, TD01, never its
// channel H1; the TDEM site's marker keeps that name when the user approves the site in its panel.
TEST_F(TdemPath, BothMapsNameTheCoilsStation) {
    const auto window = importIntoNewProject("Survey TDEM map", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    const auto names = [](const Map* map, const QString& id) {
        QStringList out;
        for (const VtMapItem* item : map->getMapItems().value(id))
            out << item->getProperties().label;
        return out.join(", ").toStdString();
    };
    const QString recording = QDir(qs(demo().tdem)).dirName();
    ASSERT_TRUE(waitUntil([&] { return window->libraryMap()->getMapItems().contains(recording); }, 10000));
    EXPECT_EQ(names(window->libraryMap(), recording), "TD01");

    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    ASSERT_NE(tab, nullptr);
    const auto* map = tab->findChild<ProcSiteMap*>("map");
    ASSERT_NE(map, nullptr);
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(recording + "_H1")); }, 30000));
    const QString uuid = site->getUuid();
    ASSERT_TRUE(waitUntil([&] { return map->getMapItems().contains(uuid); }, 10000)) << "no marker for the site";
    EXPECT_EQ(names(map, uuid), "TD01");

    clickSiteRow(tab, window->processDataModel(), site->getUuid());
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().size() == 1; }, 10000));
    DialogProcessSite* panel = tab->siteDialog();
    panel->findChild<QRadioButton*>("radioApproved")->click();
    panel->findChild<VtMessageWidget*>("messageSave")->buttonForRole(VtMessageWidget::AcceptRole)->click();
    ASSERT_EQ(site->getStatus(), ITEM_APPROVED);
    EXPECT_EQ(names(map, uuid), "TD01") << "after approving the site";
    EXPECT_TRUE(boxes.noneShown());
}

// USF prints every number with seven significant digits.
void expectPrinted(double read, double value, const std::string& what) {
    EXPECT_NEAR(read, value, 5e-7 * std::abs(value) + 1e-300) << what;
}

// The user clicks the site's row, presses "Export Selected" and accepts the export dialog; the
// file chooser names the target. The written sounding holds the site's loop, place and date and,
// gate by gate, the site's decay and its spread.
TEST_F(TdemPath, ExportedUsfReadsBackToTheSitesValues) {
    const auto window = importIntoNewProject("Survey TDEM export", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    clickSiteRow(tab, window->processDataModel(), siteId);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().size() == 1; }, 10000));
    const unsigned wb = tab->plottedSites().firstKey().workbenchId;

    QPushButton* exportButton = nullptr;
    for (QPushButton* b : tab->filterToolbar()->findChildren<QPushButton*>())
        if (b->text() == "Export Selected")
            exportButton = b;
    ASSERT_NE(exportButton, nullptr);
    ASSERT_TRUE(exportButton->isEnabled());
    const QString target = home("TD01.usf");
    dialogAnswers << QStringList{target};
    QStringList listed;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<ExportTDEMSitesDlg*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* view = w->findChild<QAbstractItemView*>("sitesListView");
                    for (int row = 0; view && row < view->model()->rowCount(); ++row)
                        listed << view->model()->index(row, 0).data().toString();
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    exportButton->click();
    ASSERT_TRUE(driver.done());
    const QString name = site->getSiteName() + " - Unedited";
    EXPECT_EQ(listed, QStringList{name});
    EXPECT_TRUE(boxes.tray.contains("USF Saved|USF saved to " + QDir::toNativeSeparators(target)))
        << boxes.tray.join("\n").toStdString();

    const usftest::UsfFile file = usftest::readUsf(target);
    EXPECT_EQ(file.soundings, 1);
    ASSERT_EQ(file.list.size(), 1);
    const usftest::Sounding& s = file.list[0];
    EXPECT_EQ(s.keys["SOUNDING_NAME"], name);
    EXPECT_EQ(s.keys["DATE"], site->getStartTime(Qt::UTC).date().toString("yyyy-MM-dd"));
    expectPrinted(s.number("LOCATION", 0), site->getLocation().longitude(), "longitude");
    expectPrinted(s.number("LOCATION", 1), site->getLocation().latitude(), "latitude");
    EXPECT_NEAR(s.number("LOCATION", 0), -123.1987, 1e-4);
    EXPECT_NEAR(s.number("LOCATION", 1), 49.2402, 1e-4);
    const auto meta = site->getProcessingMeta(wb);
    expectPrinted(s.number("LOOP_SIZE", 0), meta.loopLength, "loop length");
    expectPrinted(s.number("LOOP_SIZE", 1), meta.loopWidth, "loop width");
    expectPrinted(s.number("LOOP_TURNS"), meta.loopTurns, "turns");
    expectPrinted(s.number("CURRENT"), meta.txCurrent, "current");
    expectPrinted(s.number("COIL_SIZE"), meta.rxArea, "coil area");
    expectPrinted(s.number("RAMP_TIME"), meta.rampTime, "ramp");
    EXPECT_DOUBLE_EQ(s.number("FREQUENCY"), 25.0);
    EXPECT_GT(meta.loopLength * meta.loopWidth * meta.txCurrent * meta.rxArea, 0.0);

    const QVector<double> times = site->getData(TDEMProcessSite::DecayTime, wb);
    const QVector<double> decay = site->getData(TDEMProcessSite::Decay, wb);
    const QVector<double> spread = site->getData(TDEMProcessSite::DecayStdev, wb);
    ASSERT_GT(times.size(), 5);
    ASSERT_EQ(int(s.rows.size()), times.size());
    EXPECT_EQ(s.keys["POINTS"].toInt(), times.size());
    for (int g = 0; g < times.size(); ++g) {
        const std::vector<double>& row = s.rows[size_t(g)];
        ASSERT_EQ(row.size(), 4u) << "gate " << g;
        EXPECT_EQ(row[0], g + 1);
        const std::string gate = "gate " + std::to_string(g);
        expectPrinted(row[1], times[g] / 1000.0, gate + " time"); // the site keeps ms, the file s
        expectPrinted(row[2], decay[g], gate + " decay");
        expectPrinted(row[3], spread[g], gate + " spread");
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
