#include "sitebrowser/ProcessSiteTab.h"
#include "common/TimeMaskRange.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/ProcSiteMap.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtGraphGroup.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTabServices.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/DialogProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/ActionByText.h"
#include "support/SyntheticProcessedSites.h"
#include "support/TempDir.h"
#include "support/WidgetFit.h"
#include "vtlib/base/SensorType.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTimeZone>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class Boxes : public MessageBoxPresenter {
public:
    Boxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(m_previous); }
    int execBox(QMessageBox& box) override {
        shown << box.windowTitle();
        texts << box.text();
        return answer;
    }
    QStringList shown;
    QStringList texts;
    int answer = QMessageBox::Yes;

private:
    MessageBoxPresenter* m_previous;
};

// Stands in for the editor, the coherence viewer and the exports the project window provides.
class FakeServices : public ProcessSiteTabServices {
public:
    QWidget* openEditor(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent,
                        EditorClosing closing) override {
        ++editorsOpened;
        auto* w = new QWidget(parent, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        lastClosing = closing;
        openedOn = SiteFingerprint{site->getUuid(), workbenchId};
        return w;
    }
    void bringEditorToFront(QWidget*) override { ++raised; }
    bool openCoherenceViewer(QSharedPointer<MTProcessSite>, unsigned, QWidget*) override { return true; }
    bool exportSites(const QString&, int type, const SiteSelection& sites) override {
        exportType = type;
        exported.clear();
        for (auto it = sites.cbegin(); it != sites.cend(); ++it)
            exported[it.key()->getUuid()] = it.value();
        return true;
    }
    bool exportAllSites(const QString&, int, const QList<QSharedPointer<MTProcessSite>>&) override { return true; }

    int editorsOpened = 0;
    int raised = 0;
    EditorClosing lastClosing;
    SiteFingerprint openedOn;
    int exportType = -1;
    QMap<QString, QList<unsigned>> exported;
};

class ProcessSiteTabTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().remove("ProcessSiteManager"); }

    QSharedPointer<MTProcessSite> add(int n, const QString& name, const std::function<void(ProcParams&)>& adjust = {}) {
        // Magnetic channels give the site its usable band, which the plot draws.
        auto withChannels = [adjust](ProcParams& p) {
            for (ProcessingComponents c : {Hx, Hy}) {
                ChanParams ch;
                ch.empty = false;
                ch.tag = c == Hx ? "H1" : "H2";
                ch.channelType = CHANNEL_TYPE_MAGNETIC;
                ch.sensorType = SensorType(1);
                ch.lpf = 10000;
                p.channels.insert(c, ch);
            }
            if (adjust)
                adjust(p);
        };
        auto site = project.writeMTSite(name, orvtest::siteUuid(n), 4, 8, withChannels);
        EXPECT_GT(site->getMaxFrequency(), site->getMinFrequency());
        EXPECT_TRUE(site);
        sites << site;
        return site;
    }
    void open() {
        model.insertSites(sites);
        tab = std::make_unique<ProcessSiteTab>(nullptr, &model, &loader, project.path());
        tab->setServices(&services);
        tab->resize(1200, 900);
    }
    QString id(int n) const { return orvtest::siteUuid(n); }
    QStringList chooserTexts() const {
        QStringList out;
        for (int i = 0; i < tab->chooser()->count(); ++i)
            out << tab->chooser()->itemText(i);
        return out;
    }
    // Selects a row as the user does, so the tree reports it.
    void userSelect(const SiteFingerprint& fp, bool workbenchRow = false) {
        QTest::qWait(20); // the tree holds back changes that follow one another within 10 ms
        const QModelIndex source = workbenchRow ? model.indexOfWorkbench(fp) : model.indexOfSite(fp.siteId);
        tab->tree()->selectionModel()->select(tab->proxyModel()->mapFromSource(source),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString title() const { return tab->plot()->title ? tab->plot()->title->text() : QString(); }
    QString subtitle() const { return tab->plot()->subtitle ? tab->plot()->subtitle->text() : QString(); }
    QList<SiteFingerprint> plotted() const { return tab->plottedEntries().keys(); }

    orvtest::ProcessedProject project;
    ProcessDataModel model;
    ProcessSiteLoader loader{project.path()};
    QList<QSharedPointer<MTProcessSite>> sites;
    FakeServices services;
    Boxes boxes;
    std::unique_ptr<ProcessSiteTab> tab;
};

} // namespace

TEST_F(ProcessSiteTabTest, SplitterStatesAreKeptAndTheSitesFolderIsMade) {
    QDir(project.sitesPath()).removeRecursively();
    open();
    EXPECT_TRUE(QDir(project.sitesPath()).exists());
    tab->close();
    tab.reset();
    QSettings settings;
    settings.beginGroup("ProcessSiteManager");
    for (const char* key : {"verticalSplitterLayout", "bottomLayout", "treeSiteEditingSplitter"})
        EXPECT_TRUE(settings.contains(key)) << key;
}

// Plot entries: drawn once, the chooser and header follow, markers by reference, CSV names.
TEST_F(ProcessSiteTabTest, PlottedEntriesAndTheirHeader) {
    auto electric = add(1, "Alpha");
    auto magnetic = add(2, "Beta", [](ProcParams& p) { p.referenceType = REFERENCE_MAGNETIC; });
    open();
    tab->addSiteToPlot(electric, 0, true, false);
    tab->addSiteToPlot(electric, 0, true, false);
    EXPECT_EQ(tab->plottedEntries().size(), 1);
    EXPECT_EQ(chooserTexts(), QStringList{"Alpha: Unedited"});
    tab->updatePlotHeader({id(1), 0}, true);
    EXPECT_EQ(title(), "Alpha (Unedited)");
    EXPECT_TRUE(QRegularExpression(R"(^\w{3} \d\d \d\d:\d\d:\d\d \(GPS\) to \w{3} \d\d \d\d:\d\d:\d\d \(GPS\), )")
                    .match(subtitle())
                    .hasMatch())
        << subtitle().toStdString();

    tab->addSiteToPlot(magnetic, 0, false, false);
    EXPECT_EQ(chooserTexts(), (QStringList{"Alpha: Unedited", "Beta: Unedited"}));
    EXPECT_EQ(title(), "Multiple Results") << title().toStdString();
    EXPECT_EQ(subtitle(), "Selected Sites: 2");
    const int group = tab->plottedEntries().value({id(2), 0});
    EXPECT_EQ(tab->plot()->groups.value(group)->scatterStyle.shape(), QCPScatterStyle::ssPlusSquare);
    EXPECT_EQ(tab->plot()->groups.value(tab->plottedEntries().value({id(1), 0}))->scatterStyle.shape(),
              QCPScatterStyle::ssDisc);
    EXPECT_EQ(tab->getFingerPrintFromGrpIdx(group), (SiteFingerprint{id(2), 0}));

    // Removing the highlighted entry highlights the chooser's first remaining one.
    tab->removeSiteFromPlot({id(1), 0});
    EXPECT_EQ(chooserTexts(), QStringList{"Beta: Unedited"});
    EXPECT_EQ(tab->plot()->getHighlightedGroupIdx(), group);

    EXPECT_EQ(ProcessSiteTab::csvNameFor("A: b (c:d)"), "A- b (c-d).csv");
}

// The plotted parameter follows the workbench: impedance for a white-noise site's unedited
// workbench, and a workbench saved with another parameter brings the information box and locks
// the selector.
// The header shows a site's times in the clock it was processed in, named, as the queue and the
// cross-power editor do: a site processed in its local clock (UTC-7) is not shown in GPS time.
TEST_F(ProcessSiteTabTest, TheHeaderShowsTimesInTheClockTheSiteWasProcessedIn) {
    add(1, "Local", [](ProcParams& p) {
        p.localTime = 1;
        p.timeZone = QTimeZone(-7 * 3600);
        p.utcOffset = -7 * 3600;
    });
    add(2, "Gps");
    open();
    // 1600000000 is Sep 13 12:26:40 UTC, the run three hours long.
    const struct {
        int site;
        QString subtitle;
    } cases[] = {{1, "Sep 13 05:26:40 (Local Time) to Sep 13 08:26:40 (Local Time), "},
                 {2, "Sep 13 12:26:40 (GPS) to Sep 13 15:26:40 (GPS), "}};
    for (const auto& c : cases) {
        tab->tree()->clearSelection();
        userSelect({id(c.site), 0});
        ASSERT_EQ(plotted(), QList<SiteFingerprint>{(SiteFingerprint{id(c.site), 0})});
        EXPECT_TRUE(subtitle().startsWith(c.subtitle)) << subtitle().toStdString();
    }
}

TEST_F(ProcessSiteTabTest, GeoModeFollowsTheWorkbench) {
    auto noise = add(1, "Noise", [](ProcParams& p) { p.processType = PROCESS_WHITE_NOISE; });
    auto plain = add(2, "Plain");
    open();
    tab->addSiteToPlot(noise, 0, true, false);
    tab->updatePlotHeader({id(1), 0}, true);
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputImpedance);
    EXPECT_TRUE(boxes.shown.isEmpty());
    tab->clearSelection();
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputNone);

    ASSERT_TRUE(plain->getWorkbenchView()->addRow("Impedance look", QMap<int, QVariant>{{int(OutputModeRole), int(OutputImpedance)}}));
    const unsigned wb = plain->getWorkbenchView()->index(1, 0).data(WorkbenchIdRole).toUInt();
    tab->addSiteToPlot(plain, 0, true, false);
    tab->updatePlotHeader({id(2), 0}, true);
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputResistivity);
    tab->removeSiteFromPlot({id(2), 0});
    tab->addSiteToPlot(plain, wb, true, false);
    tab->updatePlotHeader({id(2), wb}, true);
    EXPECT_EQ(boxes.shown, QStringList{"Selected Site Changed"});
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputImpedance);
    EXPECT_FALSE(tab->plot()->geoModeCombo->isEnabled());
}

// A workbench made but not processed yet has no points: choosing it lists it in the plot's site
// choice like any other, rather than failing to add it.
TEST_F(ProcessSiteTabTest, AWorkbenchWithoutResultsYetIsListedWithNothingDrawn) {
    auto plain = add(1, "Plain");
    ASSERT_TRUE(plain->getWorkbenchView()->addRow("Later", {}));
    open();
    tab->changeSearchBarText("Plain");
    tab->setSitesSelected(true);
    ASSERT_EQ(tab->plottedEntries().size(), 2);
    EXPECT_EQ(tab->chooser()->count(), 2);
    EXPECT_GE(tab->chooser()->findText("Plain: Later"), 0);
}

// Tipper: a mix of sites with and without one warns in Tipper mode; without any the plot goes
// back to resistivity and the Tipper entry is off.
TEST_F(ProcessSiteTabTest, TipperAvailabilityFollowsThePlottedSites) {
    auto with = add(1, "With", [](ProcParams& p) { p.hzType = HzType(1); });
    auto without = add(2, "Without");
    open();
    tab->addSiteToPlot(with, 0, true, false);
    tab->addSiteToPlot(without, 0, false, false);
    tab->plot()->setGeoModeCmbIdx(OutputTipper, true);
    tab->setTipperWarning();
    EXPECT_TRUE(tab->plot()->tipperWarningAction->isVisible());
    EXPECT_EQ(tab->getSiteSummary().withTipper, 1);
    EXPECT_EQ(tab->getSiteSummary().withoutTipper, 1);

    tab->removeSiteFromPlot({id(1), 0});
    tab->plot()->setGeoModeCmbIdx(OutputTipper, true);
    tab->setTipperWarning();
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputResistivity);
    EXPECT_FALSE(tab->plot()->tipperWarningAction->isVisible());
}

// A site whose vertical channel recorded nothing (its spectra hold no Hz) has no tipper to offer,
// whatever its metadata declares.
TEST_F(ProcessSiteTabTest, TheTableOffersNoTipperWhereTheVerticalChannelRecordedNothing) {
    add(1, "Declared", [](ProcParams& p) { p.hzType = HzType(1); });
    add(2, "Without");
    open();
    for (int n : {1, 2}) {
        const QModelIndex cell = model.indexOfSite(id(n)).siblingAtColumn(TipperColumn);
        ASSERT_TRUE(cell.isValid()) << n;
        EXPECT_EQ(cell.data().toString().toStdString(), "No") << n;
        EXPECT_EQ(model.index(0, 2, model.indexOfSite(id(n))).data().toString().toStdString(),
                  "Resistivity/Impedance")
            << n;
    }
}

// The page's Save CSV of such a site writes its tipper as absent: empty fields, not a measured 0.
TEST_F(ProcessSiteTabTest, ItsCsvLeavesTheTipperEmptyWhereTheVerticalChannelRecordedNothing) {
    add(1, "Declared", [](ProcParams& p) { p.hzType = HzType(1); });
    open();
    userSelect({id(1), 0});
    QAction* saveCsv = orvtest::actionByText(tab->plot(), "&Save CSV");
    ASSERT_NE(saveCsv, nullptr);
    orvtest::TempDir out("orv_csv_tipper");
    const QString path = QString::fromStdString(out.path()) + "/Declared.csv";
    VtFileDialog::setAnswerer([path](const VtFileDialog::Request&) { return QStringList{path}; });
    saveCsv->trigger();
    VtFileDialog::setAnswerer(nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i)
        if (lines[i].startsWith("Frequency"))
            header = i;
    ASSERT_GE(header, 0) << lines.join('\n').toStdString();
    const int first = int(lines[header].split(';').indexOf("Magnitude Tipper ZX"));
    ASSERT_GE(first, 0) << lines[header].toStdString();
    ASSERT_GT(lines.size(), header + 1);
    for (int i = header + 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(';');
        ASSERT_GE(fields.size(), first + 6) << lines[i].toStdString();
        EXPECT_FALSE(fields[1].isEmpty()) << lines[i].toStdString();
        for (int k = first; k < first + 6; ++k)
            EXPECT_TRUE(fields[k].isEmpty()) << "column " << k << ": " << lines[i].toStdString();
    }
}

// Selection between tree, map and plot, as one scenario.
TEST_F(ProcessSiteTabTest, TreeMapAndPlotFollowOneAnother) {
    auto a = add(1, "Alpha");
    auto b = add(2, "Bravo");
    add(3, "Charlie");
    ASSERT_TRUE(a->getWorkbenchView()->addRow("Second", {}));
    open();
    const unsigned second = a->getWorkbenchView()->index(1, 0).data(WorkbenchIdRole).toUInt();

    // Tree selection plots the entries; the site panel shows the single one.
    // A site row stands for its active workbench.
    userSelect({id(1), 0});
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(1), a->getActiveWorkbench()}}));
    EXPECT_TRUE(tab->sitePanel()->isEnabled());
    EXPECT_TRUE(tab->removeButton()->isEnabled());

    // A map click replaces the plot by that site's active workbench and selects only its row.
    const QModelIndex bRow = tab->proxyModel()->mapFromSource(model.indexOfSite(id(2)));
    tab->mapSelectionChanged({QPersistentModelIndex(bRow)});
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(2), b->getActiveWorkbench()}}));
    EXPECT_TRUE(tab->tree()->containsSelected({id(2), b->getActiveWorkbench()}));
    EXPECT_FALSE(tab->tree()->containsSelected({id(1), 0}));

    // Select-all under a search plots every workbench of the matching sites only.
    tab->changeSearchBarText("Alpha");
    EXPECT_TRUE(plotted().isEmpty());
    tab->setSitesSelected(true);
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(1), 0}, {id(1), second}}));
    EXPECT_EQ(title(), "Multiple Results");
    EXPECT_FALSE(tab->sitePanel()->isEnabled()) << "two entries: the panel is cleared and off";
    tab->setSitesSelected(false);
    EXPECT_TRUE(plotted().isEmpty());
    EXPECT_EQ(title(), "");
    EXPECT_EQ(subtitle(), "");
    EXPECT_EQ(tab->plot()->getCurrentGeoMode(), OutputNone);

    // Clearing the search empties everything.
    tab->changeSearchBarText("");
    EXPECT_TRUE(plotted().isEmpty());
    EXPECT_EQ(tab->chooser()->count(), 0);
    EXPECT_FALSE(tab->tree()->selectionModel()->hasSelection());
    EXPECT_FALSE(tab->removeButton()->isEnabled());
}

// Editor, deletion, renaming and exports, with the later tools faked.
TEST_F(ProcessSiteTabTest, SiteOperations) {
    auto a = add(1, "Alpha");
    auto b = add(2, "Bravo");
    ASSERT_TRUE(a->getWorkbenchView()->addRow("Second", {}));
    open();
    const unsigned second = a->getWorkbenchView()->index(1, 0).data(WorkbenchIdRole).toUInt();
    QStringList removedRows;
    QStringList renamedRows;
    QObject::connect(tab.get(), &ProcessSiteTab::removeProcessQueueRow, [&](QString i) { removedRows << i; });
    QObject::connect(tab.get(), &ProcessSiteTab::updateProcessQueueRowName,
                     [&](QString i, QString n) { renamedRows << i + "=" + n; });

    // The editor requested twice opens one window; deleting meanwhile is refused.
    userSelect({id(1), 0});
    tab->startEditing({id(1), 0});
    tab->startEditing({id(1), second});
    EXPECT_EQ(services.editorsOpened, 1);
    EXPECT_EQ(services.raised, 1);
    EXPECT_EQ(tab->getXPeditorsOpenList(), QStringList{id(1)});
    EXPECT_FALSE(tab->sitePanel()->isEnabled());
    tab->itemDeleted({id(1), 0});
    EXPECT_EQ(boxes.shown, QStringList{"Currently Editing"});
    EXPECT_TRUE(QDir(a->getFolderPath()).exists());

    // Closing on another workbench moves the plot and the tree there.
    ASSERT_TRUE(a->setActiveWorkbench(second));
    services.lastClosing({id(1), 0}, {id(1), second});
    EXPECT_TRUE(tab->getXPeditorsOpenList().isEmpty());
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(1), second}}));
    EXPECT_TRUE(tab->tree()->containsSelected({id(1), second}));

    // Deleting the active workbench: its cache goes, the mask is rewritten, the panel shows 0.
    const QString cache = MTProcessSite::getPlotCacheFileName(a->getFolderPath(), int(second));
    QFile(cache).open(QIODevice::WriteOnly);
    const QDateTime maskBefore = QFileInfo(a->getFolderPath() + "/mask").lastModified();
    QTest::qWait(1100);
    tab->tree()->setCurrentIndex(tab->proxyModel()->mapFromSource(model.indexOfWorkbench({id(1), second})));
    boxes.shown.clear();
    tab->itemDeleted({id(1), second});
    EXPECT_EQ(boxes.shown, QStringList{"Delete"});
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_GT(QFileInfo(a->getFolderPath() + "/mask").lastModified(), maskBefore);
    EXPECT_EQ(a->getActiveWorkbench(), 0u);
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(1), 0}}));

    // A rename reaches the queue row and the plot group.
    tab->itemStateChanged({id(2), 0}, ItemStatus(1), "Zulu", "");
    EXPECT_EQ(renamedRows, QStringList{id(2) + "=Zulu"});
    EXPECT_EQ(b->getName(), "Zulu");

    // Exports hand over the plotted entries per site.
    userSelect({id(2), 0});
    tab->exportSelectedSites();
    EXPECT_EQ(services.exportType, 2);
    EXPECT_EQ(services.exported.keys(), (QStringList{id(1), id(2)}));
    EXPECT_EQ(services.exported.value(id(1)), QList<unsigned>{0});

    // Deleting a site removes its folder and asks the queue to drop the row.
    tab->tree()->setCurrentIndex(QModelIndex());
    const QString folder = b->getFolderPath();
    tab->itemDeleted({id(2), 0});
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(removedRows, QStringList{id(2)});
    EXPECT_FALSE(model.indexOfSite(id(2)).isValid());
}

// Without the later tools installed, the requests say so instead of doing nothing.
TEST_F(ProcessSiteTabTest, MissingToolsAreReported) {
    add(1, "Alpha");
    open();
    tab->setServices(nullptr);
    tab->startEditing({id(1), 0});
    tab->openCoherenceViewer({id(1), 0});
    tab->exportSelectedSites(7);
    EXPECT_EQ(boxes.shown.size(), 3);
    EXPECT_TRUE(tab->getXPeditorsOpenList().isEmpty());
}

// Select-all plots every workbench and enables Remove, which takes the highlighted entry off
// and keeps it off once the tree has told its selection.
TEST_F(ProcessSiteTabTest, RemoveButtonTakesTheHighlightedEntryOff) {
    auto a = add(1, "Alpha");
    ASSERT_TRUE(a->getWorkbenchView()->addRow("Second", {}));
    open();
    tab->changeSearchBarText("Alpha");
    tab->setSitesSelected(true);
    ASSERT_EQ(tab->plottedEntries().size(), 2);
    ASSERT_TRUE(tab->removeButton()->isEnabled());
    const SiteFingerprint highlighted = tab->chooser()->currentData().value<SiteFingerprint>();
    ASSERT_TRUE(tab->plottedEntries().contains(highlighted));
    tab->removeButton()->click();
    EXPECT_FALSE(tab->plottedEntries().contains(highlighted));
    EXPECT_EQ(tab->plottedEntries().size(), 1);
    QTest::qWait(50); // the tree's held-back report
    EXPECT_FALSE(tab->plottedEntries().contains(highlighted));
    EXPECT_EQ(tab->plottedEntries().size(), 1);
    EXPECT_FALSE(tab->tree()->isSelected(highlighted));
}

// The deleted active workbench leaves the site's workbench list, also as saved in its mask.
TEST_F(ProcessSiteTabTest, DeletedWorkbenchLeavesTheWorkbenchList) {
    auto a = add(1, "Alpha");
    ASSERT_TRUE(a->getWorkbenchView()->addRow("Second", {}));
    open();
    const unsigned second = a->getWorkbenchView()->index(1, 0).data(WorkbenchIdRole).toUInt();
    ASSERT_TRUE(a->setActiveWorkbench(second));
    tab->tree()->setCurrentIndex(tab->proxyModel()->mapFromSource(model.indexOfWorkbench({id(1), second})));
    tab->itemDeleted({id(1), second});
    // (indexByID falls back to the Unedited row for an unknown id, so the rows are read.)
    auto workbenchIds = [](CPProxyModel* view) {
        QList<unsigned> ids;
        for (int row = 0; row < view->rowCount(); ++row)
            ids << view->index(row, 0).data(WorkbenchIdRole).toUInt();
        return ids;
    };
    EXPECT_EQ(workbenchIds(a->getWorkbenchView()), QList<unsigned>{0});
    EXPECT_EQ(a->getActiveWorkbench(), 0u);
    EXPECT_EQ(plotted(), (QList<SiteFingerprint>{{id(1), 0}}));

    QList<QSharedPointer<MTProcessSite>> reloaded;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    ProcessSiteLoader(project.path()).loadSitesOnDisk(reloaded, pnt);
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(workbenchIds(reloaded.first()->getWorkbenchView()), QList<unsigned>{0});
}

// A mask file that refuses the deletion keeps the workbench stored: its plot cache stays for the
// next opening, and the user is told why.
TEST_F(ProcessSiteTabTest, WorkbenchDeletionTheMaskFileRefusesKeepsItsCache) {
    auto a = add(1, "Alpha");
    CPProxyModel* view = a->getWorkbenchView();
    ASSERT_TRUE(view->addRow("Second", {}));
    const unsigned second = view->index(1, 0).data(WorkbenchIdRole).toUInt();
    ASSERT_TRUE(a->setActiveWorkbench(0)); // the mask file lists "Second" now
    const QString cache = MTProcessSite::getPlotCacheFileName(a->getFolderPath(), int(second));
    {
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("results of Second");
    }
    // Another workbench gets more time ranges at one frequency than the mask file stores.
    ASSERT_TRUE(view->addRow("Third", {}));
    ASSERT_TRUE(a->getMapper()->addNewRow("T", {}, CPTimeMask));
    QList<TimeMaskRange> many;
    for (quint64 k = 0; k < 256; ++k)
        many.append({0, 10 * k, 10 * k + 5});
    const double f = a->getOutputByID(0).frequencies.first();
    ASSERT_TRUE(a->getMapper()->modifyCurMaskData(CPTimeMask, CurveXY, QVariant::fromValue(many), f));
    open();

    tab->tree()->setCurrentIndex(tab->proxyModel()->mapFromSource(model.indexOfWorkbench({id(1), second})));
    tab->itemDeleted({id(1), second});
    EXPECT_EQ(boxes.shown, (QStringList{"Delete", "Unable to delete"}));
    EXPECT_TRUE(boxes.texts.last().contains(a->getFolderPath() + "/mask")) << boxes.texts.last().toStdString();
    EXPECT_TRUE(boxes.texts.last().contains("more time ranges")) << boxes.texts.last().toStdString();
    QFile kept(cache);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("results of Second"));

    QList<QSharedPointer<MTProcessSite>> reloaded;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    ProcessSiteLoader(project.path()).loadSitesOnDisk(reloaded, pnt);
    ASSERT_EQ(reloaded.size(), 1);
    CPProxyModel* stored = reloaded.first()->getWorkbenchView();
    ASSERT_EQ(stored->rowCount(), 2);
    EXPECT_EQ(stored->index(1, 0).data(WorkbenchIdRole).toUInt(), second);
}

// With no stored layout the map starts with a third of the width, not a sliver beside the plot.
TEST_F(ProcessSiteTabTest, DefaultLayoutGivesTheMapRoom) {
    add(1, "Alpha");
    open();
    tab->resize(1400, 640);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    QTest::qWait(50);
    EXPECT_GE(tab->map()->width(), 300);
}

// On its page of the main window, at the window's first size and on a 1366x768 screen, the tab
// fits and shows every text whole, the site panel's status choices and buttons included.
TEST_F(ProcessSiteTabTest, FitsALaptopScreenWithItsTextsWhole) {
    add(1, "Alpha");
    open();
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    EXPECT_LE(tab->minimumSizeHint().width(), 1000);
    userSelect({id(1), 0});
    for (const QSize& page : orvtest::PAGE_SIZES) {
        tab->resize(page);
        QTest::qWait(50);
        SCOPED_TRACE(std::to_string(page.width()) + "x" + std::to_string(page.height()));
        orvtest::pictureWhenAsked(tab.get(), "process-site-tab");
        const QStringList cut = orvtest::cutTexts(tab.get());
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
    }
}

// Three sites plotted; with ORV_SCREENSHOT_DIR set the tab is saved there as a picture.
TEST_F(ProcessSiteTabTest, ThreeSitesPlotted) {
    add(1, "Alpha");
    add(2, "Bravo", [](ProcParams& p) { p.referenceType = REFERENCE_MAGNETIC; });
    add(3, "Charlie");
    open();
    tab->show();
    tab->setSitesSelected(true);
    EXPECT_EQ(tab->plottedEntries().size(), 3);
    EXPECT_EQ(title(), "Multiple Results");
    const QByteArray folder = qgetenv("ORV_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QTest::qWait(300);
        tab->grab().save(QString::fromLocal8Bit(folder) + "/process_site_tab.png");
    }
}
