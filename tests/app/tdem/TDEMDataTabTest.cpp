// The "Processed TDEM Data" tab over sites the controller built from a real recording library:
// drawing and undrawing workbenches (labels, colours, gates, metadata warnings), the selection
// paths of tree, map and select-all, the site panel, stack editors, workbench deletion,
// metadata changes, drawing errors and the export hook.
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"
#include "tdem/TDEMStackRejectionDialog.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "csamt/StackRejectionModel.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "maps/ProcSiteMap.h"
#include "maps/VtStaticMapLayer.h"
#include "plots/VtAxisRect.h"
#include "plots/VtBaseDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtSinglePlot.h"
#include "sitebrowser/ProcessDataTree.h"
#include "common/VtMessageWidget.h"
#include "sites/DialogProcessSite.h"
#include "sites/SiteMapBridge.h"

#include "support/ModalDriver.h"
#include "support/WidgetFit.h"

#include "TdemFixtures.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <cmath>
#include <memory>

using namespace tdemtest;
using SitePtr = QSharedPointer<TDEMProcessSite>;
using Fp = SiteFingerprint;

namespace {

const uint32_t kT0 = 1600000000u;

// Records the error reporter's boxes instead of showing them.
class ErrorBoxes : public MessageBoxPresenter {
public:
    ErrorBoxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~ErrorBoxes() override { VtExceptionHandler::setPresenter(m_previous); }
    void showError(const QString&, const QString& text, QMessageBox::Icon) override { texts.append(text); }
    QStringList texts;

private:
    MessageBoxPresenter* m_previous;
};

class TdemTabTest : public TdemProject {
protected:
    // Recordings A and B (10 stacks each) as sites in the model, and the tab over them.
    void build(const TdemLayout& a = {}, const TdemLayout& b = {}) {
        TdemLayout la = a;
        if (la.schedule.empty())
            la.schedule = {0.125f};
        rowA = load(tdem("A", kT0, la));
        rowB = load(tdem("B", kT0 + 1000, b));
        makeTab({rowA, rowB});
    }
    // Sites of the given TDEM recordings, and the tab.
    void makeTab(const QList<QModelIndex>& rows) {
        controller.generateSites(rows);
        SiteMapBridge::install(); // as the program's start does: the map reads the sites
        project = tmp.path() + "/project";
        QDir().mkpath(qs(project) + "/_process_sites");
        tab = std::make_unique<TDEMDataTab>(&sites, qs(project));
        auto* map = tab->findChild<ProcSiteMap*>("map");
        map->getMapLayer()->setServiceEndpoint(false, "127.0.0.1:9/");
        map->getMapLayer()->setProbeAddress(QUrl("http://127.0.0.1:9/"));
    }
    // Recording A (40 stacks, 25 Hz) linked to a transmitter current of +-amps, recorded as the
    // voltage over the current channel's 0.1 ohm shunt.
    void loadWithTransmitter(double amps) {
        auto& j = jex("J", kT0);
        j.channel("C1").stacks = stacks(10, kT0 + 1, [amps](double t) {
            const double p = std::fmod(t, 0.04);
            const double volts = 0.1 * amps;
            return p < 0.015 ? volts : (p >= 0.02 && p < 0.035 ? -volts : 0.0);
        });
        const QModelIndex jexRow = load(j);
        TdemLayout la;
        la.schedule = {25.0f};
        rowA = load(tdem("A", kT0, la, 40));
        link(rowA, jexRow);
    }
    QString A() const { return id(rowA) + "_H1"; }
    QString B() const { return id(rowB) + "_H1"; }
    SitePtr site(const QString& siteId) const { return tab->getSite(siteId); }
    StackRejectionModel* masks(const QString& siteId) const { return site(siteId)->getStackMaskModel(TdemChan); }
    unsigned addWorkbench(const QString& siteId, const QString& name = "W") {
        StackRejectionModel* m = masks(siteId);
        return unsigned(m->createWorkbench(name, m->key()));
    }
    void draw(QList<Fp> fps) { tab->selectionChanged(fps, {}); }
    QList<Fp> drawn() const { return tab->plottedSites().keys(); }
    QString subtitle() const { return tab->decayPlot()->subtitle->text(); }
    bool gatesShown() const { return !tab->waveformPlot()->timeGateItems.isEmpty(); }
    ProcessDataTree* tree() const { return tab->findChild<ProcessDataTree*>("dataTree"); }
    ProcSiteMap* map() const { return tab->findChild<ProcSiteMap*>("map"); }
    static QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    TDEMSiteController controller{&model, &sites};
    QModelIndex rowA, rowB;
    std::string project;
    std::unique_ptr<TDEMDataTab> tab;
};

} // namespace

// Entries drawn and taken off: subtitle, colours (a returned colour first, the eighth red again),
// time gates only while one entry is drawn, and the state emptied with the last entry.
TEST_F(TdemTabTest, ResultPlotsLabelsColoursAndGates) {
    build();
    QAbstractItemModelTester tester(tree()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const unsigned w = addWorkbench(A());
    site(A())->recalculateOutput(w);
    site(B())->recalculateOutput(0);
    tab->addSiteToPlot({A(), w}, true);
    tab->addSiteToPlot({A(), w}, true); // already drawn: nothing
    EXPECT_EQ(subtitle(), "A - H1 - 0.125 Hz - W");
    EXPECT_EQ(tab->waveformPlot()->groups.size(), 1);
    EXPECT_TRUE(gatesShown());
    EXPECT_EQ(tab->siteColours().value({A(), w}), Qt::red);

    tab->addSiteToPlot({B(), 0}, true);
    EXPECT_EQ(subtitle(), "Multiple sites");
    EXPECT_EQ(tab->waveformPlot()->subtitle->text(), "Multiple sites");
    EXPECT_FALSE(gatesShown());
    EXPECT_EQ(tab->siteColours().value({B(), 0}), Qt::blue);
    EXPECT_EQ(tab->decayPlot()->groups.size(), 2);

    tab->removeSiteFromPlot({B(), 0});
    tab->removeSiteFromPlot({B(), 0}); // not drawn: nothing
    EXPECT_TRUE(gatesShown());
    EXPECT_EQ(subtitle(), "A - H1 - W");
    tab->removeSiteFromPlot({A(), w});
    EXPECT_EQ(subtitle(), "");
    EXPECT_TRUE(tab->siteColours().isEmpty());
    EXPECT_FALSE(gatesShown());
    tab->addSiteToPlot({B(), 0}, true);
    EXPECT_EQ(tab->siteColours().value({B(), 0}), Qt::red);
    EXPECT_EQ(subtitle(), "B - H1 - Unedited") << "no schedule: no frequency";
    tab->removeSiteFromPlot({B(), 0});

    // Eight entries: the seven colours, then red again; a colour given back is used first.
    QList<Fp> eight{{A(), 0}, {A(), w}};
    for (int i = 0; i < 6; ++i)
        eight << Fp{A(), addWorkbench(A(), QString("W%1").arg(i))};
    for (const Fp& fp : eight)
        tab->addSiteToPlot(fp, false);
    const QList<Qt::GlobalColor> expected{Qt::red,     Qt::blue,   Qt::green,     Qt::cyan,
                                          Qt::magenta, Qt::yellow, Qt::lightGray, Qt::red};
    for (int i = 0; i < eight.size(); ++i)
        EXPECT_EQ(tab->siteColours().value(eight[i]), expected[i]) << i;
    tab->removeSiteFromPlot(eight[2]);
    tab->addSiteToPlot(eight[2], false);
    EXPECT_EQ(tab->siteColours().value(eight[2]), Qt::green);
}

TEST_F(TdemTabTest, LabelsFollowTheFirstScheduledFrequency) {
    const struct {
        std::vector<float> schedule;
        QString label;
    } cases[] = {{{0.125f, 8.0f}, "S1 - 0.125 Hz - W"}, {{1234567.0f}, "S1 - 1.23457e+06 Hz - W"}, {{}, "S1 - W"}};
    for (const auto& c : cases) {
        TdemLayout layout;
        layout.schedule = c.schedule;
        const QModelIndex row = load(tdem("S1_" + std::to_string(recs.size()), kT0 + unsigned(recs.size()) * 1000, layout));
        if (!tab)
            makeTab({row});
        else
            controller.generateSites(QList<QModelIndex>{row});
        const QString siteId = id(row) + "_H1";
        site(siteId)->procmetaHandler().setSiteName("S1");
        const Fp fp{siteId, addWorkbench(siteId)};
        tab->addSiteToPlot(fp, false);
        EXPECT_EQ(subtitle(), c.label);
        EXPECT_EQ(tab->rhoPlot()->groups.value(tab->rhoPlot()->groups.keys().last())->name, c.label);
        tab->removeSiteFromPlot(fp);
    }
}

// The missing-metadata message by override flag and transmitter link, listing only what is missing.
TEST_F(TdemTabTest, MissingMetadataMessages) {
    const QString head = "The following components are missing\nand must be entered to the ";
    struct Case {
        const char* name;
        TdemLayout tdemLayout;
        bool withJex;
        TdemLayout jexLayout;
        QString message;
    };
    TdemLayout noLength;
    noLength.loopLength = 0;
    TdemLayout empty;
    empty.loopLength = empty.loopWidth = empty.current = 0;
    empty.turns = 0;
    TdemLayout overrideNoCurrent;
    overrideNoCurrent.overrideTx = true;
    overrideNoCurrent.current = 0;
    const Case cases[] = {
        {"no transmitter recording", noLength, false, {},
         head + "TDEM recording\nor import the relevant JeX recording:\n-> Loop length\n"},
        {"transmitter recording without values", {}, true, empty,
         head + "JEX recording:\n-> Loop length\n-> Loop width\n-> Loop turns\n-> Tx Current\n"},
        {"own values override", overrideNoCurrent, true, empty, head + "TDEM recording:\n-> Tx Current\n"},
        {"all present", {}, false, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab.reset();
        sites.removeRows(0, sites.rowCount());
        const uint32_t t = kT0 + unsigned(recs.size()) * 2000;
        const std::string n = std::to_string(recs.size());
        const QModelIndex tdemRow = load(tdem("T" + n, t, c.tdemLayout));
        if (c.withJex) {
            auto& j = jex("J" + n, t, c.jexLayout);
            j.channel("C1").stacks = stacks(3, t + 1, [](double) { return 10.0; });
            link(tdemRow, load(j));
        }
        makeTab({tdemRow});
        const QString siteId = id(tdemRow) + "_H1";
        tab->selectionChanged({{siteId, 0}}, {});
        ASSERT_EQ(tab->plottedSites().size(), 1);
        VtSinglePlot* rho = tab->rhoPlot();
        EXPECT_EQ(rho->noDataLabel->visible(), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(rho->noDataLabel->text(), c.message);
        }
        tab->selectionChanged({}, {{siteId, 0}});
        EXPECT_FALSE(rho->noDataLabel->visible());
    }
}

// The entry left alone after a removal shows its own warning.
TEST_F(TdemTabTest, RemainingEntryShowsItsOwnWarning) {
    TdemLayout noLength;
    noLength.loopLength = 0;
    build({}, noLength);
    draw({{B(), 0}, {A(), 0}});
    tab->selectionChanged({}, {{A(), 0}});
    EXPECT_TRUE(tab->rhoPlot()->noDataLabel->visible());
    EXPECT_TRUE(tab->rhoPlot()->noDataLabel->text().endsWith("-> Loop length\n"));
    draw({{A(), 0}});
    tab->selectionChanged({}, {{B(), 0}});
    EXPECT_FALSE(tab->rhoPlot()->noDataLabel->visible());
}

// A drawn workbench is neither recomputed nor redrawn; one without resistivity drops the
// transmitter cache before it is computed, one with it keeps the cache.
TEST_F(TdemTabTest, SelectingSkipsDrawnWorkbenchesAndDropsAnEmptyJexCache) {
    auto& j = jex("J", kT0);
    j.channel("C1").stacks = stacks(3, kT0 + 1, [](double) { return 10.0; });
    const QModelIndex jexRow = load(j);
    rowA = load(tdem("A", kT0));
    link(rowA, jexRow);
    rowB = load(tdem("B", kT0 + 1000));
    makeTab({rowA, rowB});
    SitePtr a = site(A());
    draw({{A(), 0}});
    ASSERT_EQ(a->computationCount(), 1);
    const int reads = a->jexReadCount();
    const auto groups = tab->waveformPlot()->groups.keys();
    draw({{A(), 0}});
    EXPECT_EQ(a->computationCount(), 1);
    EXPECT_EQ(tab->waveformPlot()->groups.keys(), groups) << "redrawn";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    tab->selectionChanged({}, {{A(), 0}});
    draw({{A(), 0}});
    EXPECT_EQ(a->jexReadCount(), reads) << "a computed workbench keeps the cache";
    // A resistivity of zeros (as computed without a usable current) drops the cache.
    tab->selectionChanged({}, {{A(), 0}});
    auto* rho = const_cast<QVector<double>*>(a->getResistivityData(0).values);
    rho->fill(0.0);
    draw({{A(), 0}});
    EXPECT_EQ(a->jexReadCount(), reads + 1);
    EXPECT_EQ(drawn(), (QList<Fp>{{A(), 0}}));
}

// A map choice draws the site's current workbench and takes off everything else; an empty map
// selection takes off everything.
TEST_F(TdemTabTest, MapSelectionDrawsCurrentWorkbenchesOnly) {
    build();
    const unsigned w = addWorkbench(A());
    draw({{A(), 0}, {A(), w}, {B(), 0}});
    masks(A())->setCurrentWBIndex(masks(A())->indexByID(w, 0));
    QAbstractItemModel* proxy = tree()->model();
    QList<QPersistentModelIndex> items;
    for (int r = 0; r < proxy->rowCount(); ++r)
        if (proxy->index(r, 0).data(Qt::UserRole).toString() == A())
            items << QPersistentModelIndex(proxy->index(r, 0));
    ASSERT_EQ(items.size(), 1);
    emit map()->itemSelectionChanged(items);
    EXPECT_EQ(drawn(), (QList<Fp>{{A(), w}}));
    emit map()->selectionCleared();
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_FALSE(tab->siteDialog()->isEnabled());
}

// Select all covers the sites the group filter shows, every workbench of them; a group change
// first takes off what was drawn of the sites visible before.
TEST_F(TdemTabTest, SelectAllFollowsTheGroupFilter) {
    build();
    const unsigned w = addWorkbench(A());
    ProcessSiteFilterToolbar* bar = tab->filterToolbar();
    emit bar->groupDataChanged(QVariant(QStringList{A()}));
    emit bar->selectAllDataChanged(true);
    EXPECT_EQ(drawn(), (QList<Fp>{{A(), 0}, {A(), w}}));

    emit bar->selectAllDataChanged(false);
    emit bar->groupDataChanged(QVariant(QStringList{B()}));
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_EQ(tab->decayPlot()->title->text(), "");
    emit bar->selectAllDataChanged(true);
    EXPECT_EQ(drawn(), (QList<Fp>{{B(), 0}}));
    emit bar->selectAllDataChanged(false);
    EXPECT_TRUE(drawn().isEmpty());
}

// The panel shows the one drawn workbench unless its site is open in an editor; a second editor
// request raises the first; workbench deletion follows the editor, workbench 0 and current rules.
TEST_F(TdemTabTest, PanelEditorsAndWorkbenchDeletion) {
    build();
    const unsigned w1 = addWorkbench(A(), "W1");
    const unsigned w2 = addWorkbench(A(), "W2");
    draw({{A(), 0}, {B(), 0}});
    EXPECT_FALSE(tab->siteDialog()->isEnabled());
    tab->selectionChanged({}, {{B(), 0}});
    EXPECT_TRUE(tab->siteDialog()->isEnabled());

    tab->launchStackEditor({A(), w1});
    QWidget* editor = tab->openEditor(A());
    ASSERT_NE(editor, nullptr);
    tab->launchStackEditor({A(), w2});
    EXPECT_EQ(tab->openEditor(A()), editor);
    EXPECT_EQ(tab->findChildren<TDEMStackRejectionDialog*>().size(), 1);
    tab->updateDialogProcessSite();
    EXPECT_FALSE(tab->siteDialog()->isEnabled());
    {
        ModalDriver driver;
        driver.answerBox();
        tab->deleteWorkbench({A(), w1});
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Currently Editing");
        EXPECT_EQ(driver.boxes()[0].text, "Cannot delete workbench in a site that is open in the editor.");
    }
    EXPECT_TRUE(masks(A())->indexByID(w1, 0).isValid());
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->openEditor(A()), nullptr);
    EXPECT_EQ(masks(A())->getCurrentWBID(), w1) << "the editor closed on the workbench it opened";
    EXPECT_TRUE(drawn().contains({A(), w1})) << "the workbench current at close is drawn";

    tab->deleteWorkbench({A(), 0}); // logged only
    EXPECT_EQ(masks(A())->rowCount(), 3);

    const auto yes = [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; };
    const auto pressYes = [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        box->button(QMessageBox::Yes)->click();
    };
    {
        // Another workbench: it goes, the current one is drawn.
        ModalDriver driver;
        driver.then(yes, pressYes);
        tab->deleteWorkbench({A(), w2});
        EXPECT_TRUE(driver.done());
    }
    EXPECT_FALSE(masks(A())->indexByID(w2, 0).isValid());
    EXPECT_TRUE(drawn().contains({A(), w1}));
    EXPECT_FALSE(drawn().contains({A(), w2}));
    {
        // The current one: workbench 0 is drawn in its place.
        ModalDriver driver;
        driver.then(yes, pressYes);
        tab->deleteWorkbench({A(), w1});
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(masks(A())->getCurrentWBID(), 0u);
    EXPECT_EQ(drawn(), (QList<Fp>{{A(), 0}}));
    EXPECT_EQ(masks(A())->rowCount(), 1);
}

// Unknown site ids are logged and change nothing.
TEST_F(TdemTabTest, UnknownSitesChangeNothing) {
    build();
    // The tree reports a transmitter (JEX) row as the empty fingerprint.
    draw({{"nope", 0}, {"", 0}});
    EXPECT_TRUE(drawn().isEmpty());
    tab->deleteWorkbench({"", 0});
    tab->deleteWorkbench({"nope", 3});
    tab->removeWorkbench({"nope", 3}, 0);
    tab->itemStateChanged({"nope", 0}, ItemStatus(1), "x", "y");
    tab->setActiveWorkbench({"nope", 1});
    tab->launchStackEditor({"nope", 0});
    EXPECT_TRUE(tab->findChildren<TDEMStackRejectionDialog*>().isEmpty());
}

// The export hook gets exactly the drawn workbenches, or every TDEM site; without the hook the
// button stays disabled.
TEST_F(TdemTabTest, ExportHandsTheHookWhatIsDrawnOrEverySite) {
    build();
    QPushButton* exportButton = nullptr;
    for (QPushButton* b : tab->filterToolbar()->findChildren<QPushButton*>())
        if (b->text() == "Export Selected")
            exportButton = b;
    ASSERT_NE(exportButton, nullptr);
    const unsigned w = addWorkbench(A());
    draw({{A(), w}, {B(), 0}});
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(exportButton->toolTip().isEmpty());

    TDEMSiteExport::Request got;
    QList<SitePtr> all;
    TDEMSiteExport hook;
    hook.exportSites = [&](const TDEMSiteExport::Request& r) { got = r; };
    hook.exportAllSites = [&](const QList<SitePtr>& s) { all = s; };
    tab->setExportHandler(hook);
    EXPECT_TRUE(exportButton->isEnabled());
    tab->exportSites(true);
    EXPECT_EQ(got.size(), 2);
    EXPECT_EQ(got.value(site(A())), QList<unsigned>{w});
    EXPECT_EQ(got.value(site(B())), QList<unsigned>{0});
    emit tab->filterToolbar()->groupDataChanged(QVariant(QStringList{A()}));
    tab->exportSites(false);
    EXPECT_EQ(all, (QList<SitePtr>{site(A()), site(B())})) << "filtered-out sites too";
    tab->exportProcessSite({B(), 0});
    EXPECT_EQ(got.keys(), QList<SitePtr>{site(B())});
}

// A site leaving the model takes all its drawn workbenches off first.
TEST_F(TdemTabTest, RemovedSiteTakesItsWorkbenchesOff) {
    build();
    const unsigned w = addWorkbench(A());
    draw({{A(), 0}, {A(), w}, {B(), 0}});
    sites.removeRows(sites.indexOfSite(A()).row(), 1);
    EXPECT_EQ(drawn(), (QList<Fp>{{B(), 0}}));
    EXPECT_EQ(tab->decayPlot()->groups.size(), 1);
}

// A metadata change renames the sites in memory and writes nothing into the recording folder;
// the drawn workbenches are drawn again.
TEST_F(TdemTabTest, MetadataChangeRenamesInMemory) {
    build();
    SitePtr a = site(A());
    const QString folder = a->getFolderPath();
    a->procmetaHandler().setSiteName("old");
    draw({{A(), 0}});
    const QStringList before = files(folder);
    QSignalSpy changed(a.data(), &ItemInterface::stateChangedEvent);
    tab->refreshSelectedSite(id(rowA), {"H1", "H9"});
    EXPECT_EQ(a->getSiteName(), "A - H1");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(files(folder), before);
    EXPECT_EQ(drawn(), (QList<Fp>{{A(), 0}}));
}

// The panel's save keeps name and notes for the session without writing a metadata file.
TEST_F(TdemTabTest, PanelSaveKeepsNameAndNotes) {
    build();
    SitePtr a = site(A());
    const QString folder = a->getFolderPath();
    draw({{A(), 0}});
    const QStringList before = files(folder);
    tab->itemStateChanged({A(), 0}, ItemStatus(1), "Line 3", "wet ground");
    tab->selectionChanged({}, {{A(), 0}});
    draw({{A(), 0}});
    EXPECT_EQ(tab->siteDialog()->findChild<QLineEdit*>("editName")->text(), "Line 3");
    EXPECT_EQ(tab->siteDialog()->findChild<QTextEdit*>("txtNotes")->toPlainText(), "wet ground");
    EXPECT_EQ(a->getStatus(), ItemStatus(1));
    QStringList after = files(folder);
    after.removeAll("mask.bin"); // where workbench statuses live
    EXPECT_EQ(after, before);
}

// The panel shows the status of the workbench it shows, not the site's current one, and saves it
// where a TDEM site keeps it: the stack mask file beside the stacks (there is no metadata file).
// On its page of the main window, at the window's first size and on a laptop's screen, the tab
// with a site drawn shows every text whole, the site panel's status choices included.
TEST_F(TdemTabTest, ShowsItsTextsWholeOnTheMainWindowsPage) {
    build();
    draw({{A(), 0}});
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    for (const QSize& page : orvtest::PAGE_SIZES) {
        tab->resize(page);
        QTest::qWait(50);
        SCOPED_TRACE(std::to_string(page.width()) + "x" + std::to_string(page.height()));
        orvtest::pictureWhenAsked(tab.get(), "tdem-data-tab");
        const QStringList cut = orvtest::cutTexts(tab.get());
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
    }
}

// A mask file that cannot be read locks the status with the editor.
TEST_F(TdemTabTest, PanelShowsAndSavesTheWorkbenchStatusInTheStackMask) {
    build();
    ErrorBoxes boxes;
    const unsigned w1 = addWorkbench(A(), "W1");
    StackRejectionModel* m = masks(A());
    m->setData(m->indexByID(w1, StackRejectionModel::WbStatus), int(ITEM_APPROVED));
    ASSERT_EQ(m->getCurrentWBID(), 0u);
    ASSERT_EQ(site(A())->getStatus(), ITEM_UNAPPROVED);
    draw({{A(), w1}});
    DialogProcessSite* panel = tab->siteDialog();
    auto radio = [panel](const char* name) { return panel->findChild<QRadioButton*>(name); };
    EXPECT_EQ(panel->findChild<QLineEdit*>("editName")->text(), "A - H1");
    EXPECT_TRUE(radio("radioApproved")->isChecked());
    EXPECT_TRUE(radio("radioRejected")->isEnabled());
    EXPECT_TRUE(panel->findChild<QPushButton*>("buttonEdit")->isEnabled());

    radio("radioRejected")->setChecked(true);
    panel->findChild<VtMessageWidget*>("messageSave")->buttonForRole(VtMessageWidget::AcceptRole)->click();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
    EXPECT_EQ(site(A())->getWorkbenchStatus(w1), int(ITEM_REJECTED));
    EXPECT_EQ(site(A())->getStatus(), ITEM_UNAPPROVED) << "the current workbench keeps its own";
    const QString maskFile = m->maskFilePath();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(maskFile).absolutePath() + "/procmeta.json"));
    const SitePtr reread = controller.generateSites(rowA).value(0);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->getWorkbenchStatus(w1), int(ITEM_REJECTED));

    // The same site over a mask file it cannot read.
    {
        QFile f(maskFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, 'x'));
    }
    const SitePtr damaged = controller.generateSites(rowA).value(0);
    ASSERT_TRUE(damaged);
    DialogProcessSite other(DialogProcessSite::TabTDEM);
    other.setSite(damaged, 0, false);
    for (const char* name : {"radioApproved", "radioUndefined", "radioRejected"})
        EXPECT_FALSE(other.findChild<QRadioButton*>(name)->isEnabled()) << name;
    auto* editor = other.findChild<QPushButton*>("buttonEdit");
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(editor->toolTip().startsWith("Mask file unsupported, site cannot be edited\n\nDetails: "))
        << editor->toolTip().toStdString();
}

// A workbench that cannot be computed is reported once and left out; the others are drawn and
// the tab is whole afterwards.
TEST_F(TdemTabTest, DrawingErrorIsReportedAndTheRestDrawn) {
    auto& a = tdem("A", kT0);
    rowA = load(a);
    rowB = load(tdem("B", kT0 + 1000));
    ASSERT_TRUE(QFile::remove(qs(stackedFile(a))));
    makeTab({rowA, rowB});
    QSignalSpy reports(VtExceptionHandler::getInstance(), &VtExceptionHandler::pushMessage);
    ErrorBoxes boxes;
    draw({{A(), 0}, {B(), 0}});
    EXPECT_EQ(reports.count(), 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("cannot be read")) << boxes.texts[0].toStdString();
    EXPECT_EQ(drawn(), (QList<Fp>{{B(), 0}}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(tab->waveformPlot()->updatesEnabled());
    EXPECT_TRUE(tab->decayPlot()->updatesEnabled());
    EXPECT_TRUE(tab->rhoPlot()->updatesEnabled());
}

// The tab going with an editor open: the editor saves its mask first and reports to nobody.
TEST_F(TdemTabTest, TabDestroyedWithAnOpenEditorKeepsTheRejection) {
    build();
    const unsigned w = addWorkbench(A());
    const QString maskPath = masks(A())->maskFilePath();
    tab->launchStackEditor({A(), w});
    auto* editor = tab->findChild<TDEMStackRejectionDialog*>();
    ASSERT_NE(editor, nullptr);
    editor->toggleStackRejection();
    tab.reset();
    StackRejectionModel reread(maskPath, QVector<float>(10, 25.f), QVector<float>(10, 24000.f),
                               QVector<unsigned>(10, kT0), "x");
    std::vector<bool> expected(10, true);
    expected[0] = false;
    EXPECT_EQ(reread.getMask(w), expected);
}

// Under Xvfb with ORV_TDEM_SHOTS=<folder>: pictures of the tab with one and two sites drawn, and of
// the stack editor.
// With no layout stored, a laptop-sized tab gives the plots two thirds of the width beside the map
// and the site list a quarter of the height.
TEST_F(TdemTabTest, DefaultLayoutGivesThePlotsAndTheListRoom) {
    build();
    tab->resize(1180, 640);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QTest::qWait(20);
    auto* plots = tab->findChild<QTabWidget*>("tabWidget");
    auto* top = tab->findChild<QSplitter*>("treesiteSplitter");
    ASSERT_TRUE(plots && top);
    EXPECT_GE(plots->width(), (plots->width() + map()->width()) * 6 / 10);
    EXPECT_GE(top->height(), tab->height() / 5);
    // The waveform plot is never smaller than the size it lays its axes out for.
    plots->setCurrentWidget(tab->findChild<QWidget*>("stackedWaveformTab"));
    QTest::qWait(20);
    EXPECT_GE(tab->waveformPlot()->height(), tab->waveformPlot()->minLayoutSize.height());
}

// In the page of a 1200x700 window and of a 1340x720 one, the decay and resistivity plots show
// their time axis with its title and unit, and the waveform plot spans its page and keeps the flat
// tops of a +-100 A transmitter current clear of the frame of its short current rect.
TEST_F(TdemTabTest, PlotsShowTheirTimeAxisAndKeepTheCurrentOffTheFrame) {
    loadWithTransmitter(100.0);
    makeTab({rowA});
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    auto* plots = tab->findChild<QTabWidget*>("tabWidget");
    for (const QSize& page : {QSize(1180, 610), QSize(1320, 630)}) {
        tab->resize(page);
        QTest::qWait(30);
        // Drawn as the list's selection draws it, at the page's size.
        draw({});
        tab->selectionChanged({}, {{A(), 0}});
        draw({{A(), 0}});
        for (VtSinglePlot* plot : {tab->decayPlot(), tab->rhoPlot()}) {
            plots->setCurrentWidget(plot->parentWidget());
            QTest::qWait(30);
            plot->plot->replot();
            const QCPAxis* time = plot->axisRect->axis(QCPAxis::atBottom);
            EXPECT_EQ(time->label(), "Time [ms]");
            // The bottom margin holds the tick labels and the title: it must lie inside the widget.
            EXPECT_LE(plot->axisRect->outerRect().bottom(), plot->plot->height())
                << page.width() << "x" << page.height() << ", plot " << plot->height() << " px";
        }
        plots->setCurrentWidget(tab->findChild<QWidget*>("stackedWaveformTab"));
        QTest::qWait(30);
        VtBaseDblPlot* waveform = tab->waveformPlot();
        // The plot's own Full View, once its rects have their size on the page.
        waveform->zoomToFullView();
        waveform->plot->replot();
        const VtAxisRect* rect = waveform->bottomRect;
        EXPECT_GT(rect->width(), waveform->width() * 3 / 4) << "rects squeezed to their least width";
        ASSERT_FALSE(rect->graphs.isEmpty());
        bool found = false;
        const QCPRange data = rect->graphs.first()->getValueRange(found);
        ASSERT_TRUE(found);
        EXPECT_NEAR(data.upper, 100.0, 1.0);
        EXPECT_NEAR(data.lower, -100.0, 1.0);
        const QCPAxis* current = rect->axis(QCPAxis::atLeft);
        const QString where = QString("%1x%2: %3..%4 shown over %5 px")
                                  .arg(page.width()).arg(page.height())
                                  .arg(current->range().lower).arg(current->range().upper).arg(rect->height());
        // Pixels between each flat top and the frame; the disc markers have a radius of 3.
        EXPECT_GE(current->coordToPixel(data.upper) - rect->top(), 6) << qPrintable(where);
        EXPECT_GE(rect->bottom() - current->coordToPixel(data.lower), 6) << qPrintable(where);
        if (!qEnvironmentVariableIsEmpty("ORV_SCREENSHOT_DIR"))
            tab->grab().save(QDir(qEnvironmentVariable("ORV_SCREENSHOT_DIR"))
                                 .filePath(QString("tdem_current_%1.png").arg(page.width())));
    }
}

TEST_F(TdemTabTest, Screenshots) {
    const QString folder = qEnvironmentVariable("ORV_TDEM_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ORV_TDEM_SHOTS to a folder";
    loadWithTransmitter(10.0);
    TdemLayout lb;
    lb.loopLength = 0;
    rowB = load(tdem("B", kT0 + 1000, lb, 40));
    makeTab({rowA, rowB});
    tab->resize(1400, 900);
    tab->show();
    auto* plots = tab->findChild<QTabWidget*>("tabWidget");
    const auto shoot = [&](QWidget* w, const QString& name) {
        QTest::qWait(300);
        w->grab().save(QDir(folder).filePath(name + ".png"));
    };
    draw({{A(), 0}});
    shoot(tab.get(), "tab_one_waveform");
    draw({{B(), 0}});
    for (int i = 0; i < plots->count(); ++i) {
        plots->setCurrentIndex(i);
        shoot(tab.get(), QString("tab_two_%1").arg(i));
    }
    tab->selectionChanged({}, {{A(), 0}});
    plots->setCurrentIndex(2);
    shoot(tab.get(), "tab_warning");

    StackRejectionModel* m = masks(A());
    const unsigned w = addWorkbench(A(), "Edited");
    m->setCurrentWBIndex(m->indexByID(w, 0));
    for (int row : {3, 7, 30})
        m->setData(m->index(row, StackRejectionModel::StackAccepted, m->indexByID(w, 0)), false);
    tab->launchStackEditor({A(), w});
    auto* editor = tab->findChild<TDEMStackRejectionDialog*>();
    ASSERT_NE(editor, nullptr);
    editor->nextStack();
    editor->nextStack();
    editor->nextStack();
    shoot(editor, "editor");
    editor->close();
}
