// The "Processed CSAMT Data" tab over sites the controller built from a real recording library:
// the half-space result through the plot, selection and highlight rules, select all, output
// modes, failures, cancelling, the export request, workbench deletion and the stack editor's life.
#include "CsamtProjectFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "maps/ProcSiteMap.h"
#include "maps/VtStaticMapLayer.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/ProcessDataTree.h"
#include "support/ModalDriver.h"
#include "support/WidgetFit.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

using namespace csamtproject;

namespace {

constexpr uint32_t kT0 = 1600000000u;

// Two CSAMT recordings over the half-space (A: E1, E2 with H1; B: E1 with A's H1 as source),
// a JEX recording, and C whose E1 has no stacked files; the tab wired as the project window does.
struct TabFixture {
    Project p;
    orvtest::SyntheticRecording* a = nullptr;
    orvtest::SyntheticRecording* b = nullptr;
    orvtest::SyntheticRecording* c = nullptr;
    orvtest::SyntheticRecording* j = nullptr;
    QString A1, A2, B1, C1, J;
    std::unique_ptr<CSAMTDataTab> tab;

    explicit TabFixture(int oddStack = -1, double oddGain = 1.0) {
        a = &p.csamt("10231", kT0, {"E1", "E2"}, {"H1"});
        const MagSource fromA{a->folderName(), "H1"};
        b = &p.csamt("10232", kT0, {"E1"}, {}, &fromA);
        c = &p.csamt("10233", kT0 + 500, {"E1"}, {"H1"});
        j = &p.jex("501", kT0 + 900, {"C1"});
        p.load({a, b, c, j});
        p.writeHalfSpace(*a, "E1", *a, "H1", {8, 64}, 10, oddStack, oddGain);
        p.writeHalfSpace(*a, "E2", *a, "H1", {8, 64}, 10);
        p.writeHalfSpace(*b, "E1", *a, "H1", {8, 64}, 10);
        A1 = Project::id(*a) + "_E1";
        A2 = Project::id(*a) + "_E2";
        B1 = Project::id(*b) + "_E1";
        C1 = Project::id(*c) + "_E1";
        J = Project::id(*j) + "_C1";
        tab = std::make_unique<CSAMTDataTab>(&p.sites, p.controller.get(), p.path());
        QObject::connect(p.controller.get(), &CSAMTSiteController::sitesOutputUpdated, tab.get(),
                         &CSAMTDataTab::updatePlots);
        // The map never reaches the internet: its tile service is a closed loopback port.
        auto* map = tab->findChild<ProcSiteMap*>("map");
        map->getMapLayer()->setServiceEndpoint(false, "127.0.0.1:9/");
        map->getMapLayer()->setProbeAddress(QUrl("http://127.0.0.1:9/"));
    }

    QComboBox* combo() const { return tab->findChild<QComboBox*>("sitesCombo"); }
    ProcessDataTree* tree() const { return tab->findChild<ProcessDataTree*>("dataTree"); }
    QString title() const { return tab->plot()->title ? tab->plot()->title->text() : QString(); }
    QString subtitle() const { return tab->plot()->subtitle ? tab->plot()->subtitle->text() : QString(); }
    SiteFingerprint fp(const QString& site, quint32 wb = 0) const { return {site, wb}; }
    QStringList entries() const {
        QStringList list;
        for (int i = 0; i < combo()->count(); ++i)
            list << combo()->itemText(i);
        return list;
    }
    StackRejectionModel* model(const QString& site) const { return p.csamtSite(site)->getMaskModel(CsamtE); }
    QString name(const QString& site) const { return p.csamtSite(site)->getSiteName(); }
};

double valueAt(const CSAMTProcessOutput& out, const QVector<double>& series, double f) {
    for (int i = 0; i < out.frequencies.size(); ++i)
        if (std::abs(out.frequencies[i] - f) < 1e-6)
            return series[i];
    return -1;
}

} // namespace

TEST(CSAMTDataTab, ControllerBuiltSitesPlotTheHalfSpace) {
    TabFixture f;
    f.tab->selectionChanged({f.fp(f.B1)}, {});
    ASSERT_EQ(f.tab->plotGroups().keys(), QList<SiteFingerprint>({f.fp(f.B1)}));
    EXPECT_EQ(f.tab->selectedFingerprint(), f.fp(f.B1));
    EXPECT_TRUE(f.tab->isEnabled());

    // B's E over A's H: the controller must hand the site A's H1 for the half-space to come out.
    for (const QString& id : {f.B1, f.A1}) {
        const auto site = f.p.csamtSite(id);
        f.tab->addSiteToPlot(f.fp(id), false);
        const CSAMTProcessOutput& out = *site->getOutputByID(0);
        for (double hz : {8.0, 64.0}) {
            EXPECT_NEAR(valueAt(out, out.rhoXY, hz), 100.0, 1.0) << id.toStdString() << " " << hz;
            EXPECT_NEAR(valueAt(out, out.phaseXY, hz), 45.0, 0.5) << id.toStdString() << " " << hz;
        }
    }
    f.tab->removeSiteFromPlot(f.fp(f.A1));
    f.tab->refreshUI();
    EXPECT_EQ(f.title(), f.name(f.B1) + " (Unedited)");
    EXPECT_TRUE(f.subtitle().contains(" to ")) << f.subtitle().toStdString();
    EXPECT_TRUE(f.subtitle().contains("(GPS)")) << f.subtitle().toStdString();
}

TEST(CSAMTDataTab, HighlightMultipleResultsAndRemoval) {
    TabFixture f;
    f.tab->selectionChanged({f.fp(f.A1), f.fp(f.A2)}, {});
    EXPECT_EQ(f.tab->selectedFingerprint(), SiteFingerprint()) << "two rows at once select none alone";
    EXPECT_EQ(f.title(), "Multiple Results");
    EXPECT_EQ(f.subtitle(), "Selected Sites: 2");
    EXPECT_EQ(f.combo()->currentIndex(), 0);
    EXPECT_EQ(f.tab->plot()->getHighlightedGroupIdx(), f.tab->plotGroups().value(f.fp(f.A1)));

    // Adding a plotted workbench again changes nothing.
    f.tab->addSiteToPlot(f.fp(f.A1), true);
    EXPECT_EQ(f.combo()->count(), 2);

    f.tab->addSiteToPlot(f.fp(f.B1), false);
    f.tab->removeSiteFromPlot(f.fp(f.A1));
    EXPECT_EQ(f.combo()->currentIndex(), 0);
    EXPECT_EQ(f.entries().first(), f.name(f.A2) + ": Unedited");
    EXPECT_EQ(f.tab->plot()->getHighlightedGroupIdx(), f.tab->plotGroups().value(f.fp(f.A2)));
    EXPECT_EQ(f.tab->getFingerPrintFromGrpIdx(9999), SiteFingerprint());

    // A JEX item on the map plots nothing and takes the others off.
    const QModelIndex jex = f.p.sites.indexOfSite(f.J);
    f.tab->mapSelectionChanged({QPersistentModelIndex(jex)});
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    f.tab->mapSelectionChanged({QPersistentModelIndex(f.p.sites.indexOfSite(f.A1)),
                                QPersistentModelIndex(f.p.sites.indexOfSite(f.B1))});
    EXPECT_EQ(f.tab->plotGroups().keys(), QList<SiteFingerprint>({f.fp(f.A1), f.fp(f.B1)}));

    f.tab->clearSelection();
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    EXPECT_EQ(f.title(), "");
    EXPECT_EQ(f.subtitle(), "");
}

TEST(CSAMTDataTab, SelectAllAndOutputModeChange) {
    TabFixture f;
    for (const QString& id : {f.A1, f.B1}) {
        StackRejectionModel* m = f.model(id);
        m->createWorkbench("second", m->key());
    }
    f.tab->setSitesSelected(true);
    const QList<SiteFingerprint> all = {f.fp(f.A1), f.fp(f.A1, 1), f.fp(f.A2), f.fp(f.B1), f.fp(f.B1, 1)};
    QList<SiteFingerprint> sortedAll = all;
    std::sort(sortedAll.begin(), sortedAll.end());
    EXPECT_EQ(f.tab->plotGroups().keys(), sortedAll);
    EXPECT_EQ(f.combo()->currentIndex(), 0) << "only the first is highlighted";

    const SiteFingerprint highlighted = f.combo()->itemData(2).value<SiteFingerprint>();
    f.combo()->setCurrentIndex(2);
    f.tab->plot()->geoModeCombo->setCurrentIndex(1); // impedance
    EXPECT_EQ(f.tab->plotGroups().keys(), sortedAll);
    QList<SiteFingerprint> order;
    for (int i = 0; i < f.combo()->count(); ++i)
        order << f.combo()->itemData(i).value<SiteFingerprint>();
    EXPECT_EQ(order, sortedAll) << "re-added in fingerprint order";
    EXPECT_EQ(f.combo()->currentData().value<SiteFingerprint>(), highlighted);

    f.tab->setSitesSelected(false);
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    EXPECT_EQ(f.tab->plot()->geoModeCombo->currentIndex(), -1);
}

TEST(CSAMTDataTab, ExportRequestHoldsThePlottedWorkbenchesPerSite) {
    TabFixture f;
    for (const QString& id : {f.A1, f.B1}) {
        StackRejectionModel* m = f.model(id);
        m->createWorkbench("second", m->key());
    }
    for (const SiteFingerprint& fp : {f.fp(f.B1, 1), f.fp(f.A1), f.fp(f.B1), f.fp(f.A1, 1)})
        f.tab->addSiteToPlot(fp, false);
    CSAMTSiteExport::Request seen;
    int calls = 0;
    CSAMTSiteExport handler;
    handler.exportSites = [&](const CSAMTSiteExport::Request& r) {
        seen = r;
        ++calls;
    };
    f.tab->setExportHandler(handler);
    f.tab->exportSites(true);
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.value(f.p.csamtSite(f.A1)), QList<unsigned>({0u, 1u}));
    EXPECT_EQ(seen.value(f.p.csamtSite(f.B1)), QList<unsigned>({0u, 1u}));

    // Without a selected workbench the plot's CSV request only explains itself.
    ModalDriver driver;
    driver.answerBox();
    f.tab->saveToCsv();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Process Site not found");
    EXPECT_EQ(calls, 1);
}

TEST(CSAMTDataTab, DeletingWorkbenchesAndTheStackEditor) {
    TabFixture f;
    StackRejectionModel* m = f.model(f.A1);
    const int wb = m->createWorkbench("edited", m->key());
    f.p.csamtSite(f.A1)->setActiveWorkbench(unsigned(wb));
    f.tab->selectionChanged({f.fp(f.A1, quint32(wb))}, {});
    ASSERT_TRUE(f.tab->plotGroups().contains(f.fp(f.A1, quint32(wb))));

    // The editor open: deleting is refused.
    f.tab->launchStackEditor(f.fp(f.A1, quint32(wb)));
    QPointer<StackRejectionDialog> editor = f.tab->openEditor(f.A1);
    ASSERT_TRUE(editor);
    {
        ModalDriver driver;
        driver.answerBox();
        f.tab->deleteWorkbench(f.fp(f.A1, quint32(wb)));
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Currently Editing");
    }
    // A second request raises the same editor.
    f.tab->launchStackEditor(f.fp(f.A1, 0));
    EXPECT_EQ(f.tab->openEditor(f.A1), editor.data());

    // Closing: the workbench active at closing is plotted, highlighted.
    QFile::remove(m->maskFilePath());
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    EXPECT_TRUE(QFile::exists(m->maskFilePath()));
    EXPECT_EQ(f.tab->openEditor(f.A1), nullptr);
    EXPECT_TRUE(f.tab->plotGroups().contains(f.fp(f.A1, quint32(wb))));

    // Deleting the current workbench plots "Unedited".
    {
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); },
                    [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        f.tab->deleteWorkbench(f.fp(f.A1, quint32(wb)));
        EXPECT_TRUE(driver.done());
    }
    EXPECT_FALSE(m->indexByID(unsigned(wb), 0).isValid());
    EXPECT_EQ(f.tab->plotGroups().keys(), QList<SiteFingerprint>({f.fp(f.A1)}));
    EXPECT_EQ(f.title(), f.name(f.A1) + " (Unedited)");
}

TEST(CSAMTDataTab, AnEditorClosesWithItsSiteAndWithTheTab) {
    TabFixture f;
    StackRejectionModel* m = f.model(f.A1);
    const QString mask = m->maskFilePath();
    f.tab->addSiteToPlot(f.fp(f.A1), true);
    f.tab->launchStackEditor(f.fp(f.A1));
    QPointer<StackRejectionDialog> editor = f.tab->openEditor(f.A1);
    ASSERT_TRUE(editor);
    QFile::remove(mask);

    // The library is about to remove A (the library itself then deletes the folder): the site
    // goes, and its editor first saves.
    const int row = f.p.rec(*f.a).row();
    f.p.controller->recordingRemoved(QModelIndex(), row, row);
    EXPECT_FALSE(editor);
    EXPECT_TRUE(QFile::exists(mask));
    EXPECT_FALSE(f.p.sites.indexOfSite(f.A1).isValid());
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    f.p.controller->calibrationUpdated();
}

TEST(CSAMTDataTab, AFailingComputationShowsOneErrorAndPlotsNothing) {
    TabFixture f;
    ModalDriver driver;
    driver.answerBox();
    f.tab->addSiteToPlot(f.fp(f.C1), true); // C has no stacked files
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Error");
    EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(f.tab->isEnabled());
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    EXPECT_EQ(f.combo()->count(), 0);
}

TEST(CSAMTDataTab, DeletingTheTabWithAnOpenEditorSavesItsMask) {
    TabFixture f;
    StackRejectionModel* m = f.model(f.B1);
    const QString mask = m->maskFilePath();
    f.tab->launchStackEditor(f.fp(f.B1));
    QPointer<StackRejectionDialog> editor = f.tab->openEditor(f.B1);
    ASSERT_TRUE(editor);
    QFile::remove(mask);
    f.tab.reset();
    EXPECT_FALSE(editor);
    EXPECT_TRUE(QFile::exists(mask));
}

TEST(CSAMTDataTab, TheTabMayGoWhileItWaits) {
    // Entered directly and through a tree selection, whose caller goes on after the wait.
    for (const bool cancelFirst : {true, false})
    for (const bool throughSelection : {false, true}) {
        TabFixture f;
        // Every pool thread busy until released: the site's computation waits in the queue.
        std::atomic<bool> release{false};
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([&release] {
                while (!release)
                    QThread::msleep(2);
            });
        CSAMTDataTab* tab = f.tab.release();
        QPointer<CSAMTDataTab> alive(tab);
        bool disabledWhileWaiting = false;
        QTimer::singleShot(100, [&] {
            disabledWhileWaiting = !tab->isEnabled();
            release = true;
            if (cancelFirst)
                tab->cancelCsamtProcFutures();
            // As the closing project window does; without the cancel it goes inside the wait.
            tab->deleteLater();
        });
        if (throughSelection)
            tab->selectionChanged({f.fp(f.A1)}, {});
        else
            tab->addSiteToPlot(f.fp(f.A1), true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(disabledWhileWaiting) << cancelFirst;
        EXPECT_FALSE(alive) << cancelFirst;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

TEST(CSAMTDataTab, NothingIsPlottedAfterCancelling) {
    TabFixture f;
    f.tab->cancelCsamtProcFutures();
    f.tab->selectionChanged({f.fp(f.A1)}, {});
    EXPECT_TRUE(f.tab->plotGroups().isEmpty());
    EXPECT_TRUE(f.tab->isEnabled());
}

// On its page of the main window, at the window's first size and on a 1366x768 screen, the tab
// fits and shows every text whole, the site editor's status choices included.
TEST(CSAMTDataTab, FitsALaptopScreenWithItsTextsWhole) {
    TabFixture f;
    f.tab->selectionChanged({f.fp(f.A1)}, {});
    f.tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.tab.get()));
    EXPECT_LE(f.tab->minimumSizeHint().width(), 1000);
    for (const QSize& page : orvtest::PAGE_SIZES) {
        f.tab->resize(page);
        QTest::qWait(50);
        SCOPED_TRACE(std::to_string(page.width()) + "x" + std::to_string(page.height()));
        orvtest::pictureWhenAsked(f.tab.get(), "csamt-data-tab-fit");
        const QStringList cut = orvtest::cutTexts(f.tab.get());
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        // The plot is never smaller than the size it lays its axes out for, so its phase half shows.
        EXPECT_GE(f.tab->plot()->height(), f.tab->plot()->minLayoutSize.height());
        EXPECT_GE(f.tab->plot()->width(), f.tab->plot()->minLayoutSize.width());
    }
}

// Saves the tab with two plotted sites for a look under a real display: ORV_SCREENSHOT_DIR=<folder>.
TEST(CSAMTDataTab, ScreenshotWhenAsked) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
    TabFixture f;
    f.tab->resize(1400, 900);
    f.tab->show();
    f.tab->selectionChanged({f.fp(f.A1)}, {});
    f.tab->selectionChanged({f.fp(f.B1)}, {});
    QTest::qWait(500);
    f.tab->grab().save(folder + "/csamt-data-tab.png");
    f.tab->resize(1340, 620); // the page of a 1366x768 project window
    QTest::qWait(500);
    f.tab->grab().save(folder + "/csamt-data-tab-1366.png");
}
