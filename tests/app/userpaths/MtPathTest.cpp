// Path of MT processing: the demo's local recording set up with the wizard against its remote
// reference, run through the project's processing queue, and the site's apparent resistivity and
// phase compared with the layered earth the demo was made from; one frequency masked in the
// cross-power editor opened from the tab; the edited site's EDI export, as the export dialog runs
// it, read back with the library's reader; the site's archive imported into a second project
// with its masks.
#include "UserPathFixture.h"

#include "exports/MTSiteExportType.h"
#include "exports/ProcessSiteImportExport.h"
#include "exports/VtEdiPltExporterThread.h"
#include "fieldqc/DialogLayout.h"
#include "plots/MTProcessOutput.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "setup/DialogProcessQueue.h"
#include "setup/DialogProcessSetupWizard.h"
#include "sites/MTProcessSite.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "vtlib/results/EDIParser.h"
#include "windows/ProjectWindow.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtDblPlot.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPFinalResults.h"
#include "sites/CPProxyModel.h"
#include "sites/DialogProcessSite.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/TimeBasedEditingView.h"
#include "xpeditor/WorkBenchManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace userpaths {
namespace {

using MtPath = UserPath;

// Equal value for value; a value that is not a number (a frequency without estimates) equals
// another such value.
bool sameValues(const QVector<double>& a, const QVector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// The site opened in the cross-power editor as a user does it on the Processed MT Data tab (the
// site's row clicked in the tree, Editor in the site panel); a new workbench made with its
// dialog's defaults; at `f`, a time zone over all its segments drawn in the time editor; the
// window closed, which saves. The new workbench's id (0 after a failure).
unsigned maskFrequencyInEditor(ProjectWindow& window, const QSharedPointer<MTProcessSite>& site, double f) {
    window.tabWidget()->setCurrentIndex(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = window.getMTSiteTab();
    EXPECT_TRUE(tab->isVisible());
    QAbstractItemModel* rows = tab->tree()->model();
    QModelIndex row;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->index(r, 0).data().toString().contains(site->getName()))
            row = rows->index(r, 0);
    EXPECT_TRUE(row.isValid()) << "the site is not listed in the tree";
    if (!row.isValid())
        return 0;
    tab->tree()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto* editButton = tab->sitePanel()->findChild<QPushButton*>("buttonEdit");
    EXPECT_TRUE(editButton && editButton->isVisible() && editButton->isEnabled());
    if (!editButton)
        return 0;
    editButton->click();
    QPointer<CrossPowerEditorWindow> editor = qobject_cast<CrossPowerEditorWindow*>(tab->editorWindow(site->getUuid()));
    EXPECT_NE(editor, nullptr) << "Editor did not open the cross-power editor";
    if (!editor)
        return 0;
    // The subtitle names the site's time reference, as its times are shown.
    const QString subtitle = editor->resultsPlot()->subtitle->text();
    const bool local = site->procmetaHandler().getData().localTime != 0;
    EXPECT_TRUE(subtitle.contains(local ? " Local Time (" : " GPS (")) << subtitle.toStdString();

    // The unedited workbench cannot be masked: a new one, as its dialog proposes it.
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogNewWorkbench*>(w) != nullptr; },
                [](QWidget* w) {
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    editor->workBenchManager()->findChild<QToolButton*>("addWorkbench")->click();
    EXPECT_TRUE(driver.done());
    const unsigned workbench = editor->workbenchProxy()->getSelectedIndex().data(WorkbenchIdRole).toUInt();
    EXPECT_NE(workbench, 0u);

    // The frequency picked on the results plot, as a click on its point does.
    QSignalSpy updated(editor.data(), &CrossPowerEditorWindow::frequencyUpdated);
    editor->resultsPlot()->selectPointOnX(f, true);
    emit editor->resultsPlot()->newPointSelected(f);
    EXPECT_TRUE(updated.count() > 0 || updated.wait(10000)) << f << " Hz not shown";
    QVector<double> times = editor->resultCalculator()->segmentTimes;
    std::sort(times.begin(), times.end());
    EXPECT_FALSE(times.isEmpty()) << f << " Hz has no segments";
    if (times.isEmpty())
        return 0;
    const QList<TimeMaskRange> zone = {
        {CurveRangeSelection, quint64(std::floor(times.first())), quint64(std::ceil(times.last()))}};

    // A new time mask in the workbench manager, a new zone in the time editor; the drawn zone
    // reaches the mask as the end of a drag does.
    QToolButton* newTimeMask = nullptr;
    for (auto* button : editor->workBenchManager()->findChildren<QToolButton*>("newMaskButton"))
        if (button->toolTip() == "Create a new Time Mask")
            newTimeMask = button;
    EXPECT_TRUE(newTimeMask && newTimeMask->isEnabled());
    if (!newTimeMask)
        return 0;
    newTimeMask->click();
    auto* newZone = editor->timeEditor()->findChild<QPushButton*>("newTimeSelection");
    EXPECT_TRUE(newZone->isEnabled()) << "no zone can be drawn in the new time mask";
    newZone->click();
    editor->timeEditor()->updateModel(zone);
    QTest::qWait(20);
    editor->close();
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000)) << "the editor did not close";
    return workbench;
}

TEST_F(MtPath, WizardQueueAndTabGiveTheLayeredEarthWhoseEditorMaskEdiAndArchiveCarry) {
    const auto owner = importIntoNewProject("Survey MT", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1280, 720);
    window.show();

    auto* queue = qobject_cast<DialogProcessQueue*>(window.getProcessWindow());
    ASSERT_NE(queue, nullptr);
    QMap<double, quint64> estimates;
    queuetest::countWindows(*queue, estimates);

    startMtRun(window, "MT01 remote");
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    EXPECT_EQ(site->getName(), "MT01 remote");

    // Opened for the first time, the Processed MT Data page arrives with the site just processed
    // selected and drawn, its parameter named in the chooser.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window.getMTSiteTab();
    const SiteFingerprint recorded{site->getUuid(), 0};
    EXPECT_TRUE(waitUntil([&] { return page->plottedEntries().contains(recorded); }, 10000)) << "the page opened empty";
    EXPECT_TRUE(page->plot()->hasData());
    EXPECT_EQ(page->plot()->geoModeCombo->currentText(), "Resistivity");
    EXPECT_EQ(page->chooser()->count(), 1);
    EXPECT_TRUE(page->tree()->selectionModel()->hasSelection());

    const MTProcessOutput& out = site->getOutputByID(0);
    int checked = 0;
    for (int i = 0; i < out.frequencies.size(); ++i) {
        const double f = out.frequencies[i];
        // Below about 70 estimates the 1 % magnetic noise alone scatters the resistivity by 2-4 %.
        if (estimates.value(f) < 70)
            continue;
        ++checked;
        const double rho = orvdemo::mtApparentResistivity(f), phase = orvdemo::mtPhaseDegrees(f);
        EXPECT_NEAR(out.rhoXY[i] / rho, 1.0, 0.02) << f << " Hz";
        EXPECT_NEAR(out.phaseXY[i], phase, 1.0) << f << " Hz";
        EXPECT_NEAR(out.rhoYX[i] / rho, 1.0, 0.02) << f << " Hz";
    }
    EXPECT_GT(checked, 5);

    // The cross-power editor: every segment of one well-estimated frequency masked (a segment per
    // minute of the demo's recordings). The new workbench loses that frequency's
    // estimate and keeps every other value of the unedited workbench, which itself is unchanged.
    QVector<double> wellEstimated;
    for (double f : out.frequencies)
        if (estimates.value(f) >= 70)
            wellEstimated << f;
    ASSERT_FALSE(wellEstimated.isEmpty());
    const double masked = wellEstimated[wellEstimated.size() / 2];
    const MTProcessOutput unedited = out;
    const unsigned editedWorkbench = maskFrequencyInEditor(window, site, masked);
    if (HasFailure())
        return;
    EXPECT_TRUE(window.getMTSiteTab()->plottedEntries().contains(SiteFingerprint{site->getUuid(), editedWorkbench}))
        << "the tab does not show the edited workbench";
    const MTProcessOutput& edited = site->getOutputByID(editedWorkbench);
    ASSERT_EQ(edited.frequencies, unedited.frequencies);
    const int at = unedited.frequencies.indexOf(masked);
    const std::vector<std::pair<const char*, QVector<double> MTProcessOutput::*>> curves = {
        {"rhoXY", &MTProcessOutput::rhoXY},
        {"rhoYX", &MTProcessOutput::rhoYX},
        {"phaseXY", &MTProcessOutput::phaseXY},
        {"phaseYX", &MTProcessOutput::phaseYX}};
    for (const auto& curve : curves) {
        const QVector<double>& now = edited.*curve.second;
        const QVector<double>& was = unedited.*curve.second;
        for (int i = 0; i < was.size(); ++i) {
            if (i == at)
                EXPECT_FALSE(now[i] == was[i]) << curve.first << " unchanged at the masked " << masked << " Hz";
            else
                EXPECT_NEAR(now[i], was[i], 1e-9 * std::fabs(was[i])) << curve.first << " at " << was[i] << " Hz";
        }
        EXPECT_TRUE(sameValues(site->getOutputByID(0).*curve.second, was)) << curve.first << " of the unedited";
    }
    EXPECT_EQ(edited.resultHandler.results.at(masked).numEstimates, 0u);
    EXPECT_GT(unedited.resultHandler.results.at(masked).numEstimates, 0u);
    // What the tab reads on the next opening of the project: the saved results.
    MTProcessOutput saved;
    ASSERT_TRUE(saved.load(MTProcessSite::getPlotCacheFileName(site->getFolderPath(), int(editedWorkbench))));
    EXPECT_TRUE(sameValues(saved.rhoXY, edited.rhoXY));
    EXPECT_TRUE(sameValues(saved.phaseYX, edited.phaseYX));
    EXPECT_TRUE(boxes.noneShown());

    // EDI of the edited workbench: every frequency's averaged cross powers come back.
    orvtest::TempDir exportDir("orv_edi");
    VtEdiPltExporterThread::SiteMap sites;
    sites.insert(site, {editedWorkbench});
    VtEdiPltExporterThread exporter(EDIExport, sites, QString::fromStdString(exportDir.path()), QString(),
                                    CompactInfo, nullptr);
    exporter.start();
    ASSERT_TRUE(exporter.wait(60000));
    EXPECT_TRUE(exporter.errors.isEmpty()) << exporter.errors.join("; ").toStdString();
    const QStringList written = QDir(QString::fromStdString(exportDir.path())).entryList({"*.edi"}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
    EDIParser back;
    back.parse(exportDir.path() + "/" + written.first().toStdString());
    // The station id is the station; the site's whole label stays in the info block.
    QFile ediFile(QString::fromStdString(exportDir.path()) + "/" + written.first());
    ASSERT_TRUE(ediFile.open(QIODevice::ReadOnly));
    const QString ediText = QString::fromUtf8(ediFile.readAll());
    EXPECT_TRUE(ediText.contains("DATAID=\"MT01\"\n")) << ediText.left(200).toStdString();
    const QString label = site->procmetaHandler().getData().processedSiteName;
    EXPECT_NE(label, "MT01");
    EXPECT_TRUE(ediText.contains("    SITE: " + label + "\n")) << label.toStdString();
    const auto& results = edited.resultHandler.results;
    ASSERT_FALSE(results.empty());
    // Frequencies resting on too few windows for an error are named instead of written.
    const QRegularExpressionMatch named =
        QRegularExpression("\n    LEFT OUT: ([^\n]*) Hz, whose").match(ediText);
    const QStringList leftOut = named.hasMatch() ? named.captured(1).split(", ") : QStringList();
    EXPECT_GE(back.crossPowers.size() + size_t(leftOut.size()), results.size() - 1);
    for (const auto& r : results) {
        const auto found = back.crossPowers.find(r.first);
        if (r.first == masked) {
            // No estimate left: the file carries none either.
            EXPECT_TRUE(found == back.crossPowers.end() || found->second.numEstimates == 0);
            continue;
        }
        if (leftOut.contains(QString::number(r.first, 'g', 6))) {
            EXPECT_TRUE(found == back.crossPowers.end()) << r.first << " Hz is named as left out";
            continue;
        }
        ASSERT_NE(found, back.crossPowers.end()) << r.first << " Hz";
        const double scale = r.second.matrix.cwiseAbs().maxCoeff();
        EXPECT_LT((found->second.matrix - r.second.matrix).cwiseAbs().maxCoeff() / scale, 1e-5) << r.first << " Hz";
        EXPECT_EQ(found->second.numEstimates, r.second.numEstimates) << r.first << " Hz";
    }

    // The site's archive, as the export controller packs it, imported into a second project: the
    // same site folder, file for file, and the same masks: the drawn zone at its frequency only.
    orvtest::TempDir archiveDir("orv_archive");
    ProcessSiteImportExport archiving(&window);
    archiving.exportSites(sites, 1, QString::fromStdString(archiveDir.path()), "MT01 site.vtzip", CompactInfo,
                          ArchiveExport);
    ASSERT_TRUE(archiving.getErrors().isEmpty()) << archiving.getErrors().join("; ").toStdString();
    const QFileInfoList archives = QDir(QString::fromStdString(archiveDir.path())).entryInfoList(QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    auto second = std::make_unique<ProjectWindow>(newProject("Second survey"));
    second->siteLoader()->addArchivedSites({archives.first().absoluteFilePath()}, {}, second.get());
    ASSERT_TRUE(waitUntil([&] { return second->getAvailableMTSites().size() == 1; }))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> copy = second->getAvailableMTSites().first();
    EXPECT_EQ(copy->getName(), site->getName());
    EXPECT_NE(copy->getFolderPath(), site->getFolderPath());
    const auto copiedFiles = checksums(copy->getFolderPath());
    EXPECT_EQ(copiedFiles, checksums(site->getFolderPath()));
    ASSERT_TRUE(copiedFiles.contains("mask"));
    const QModelIndex copiedWorkbench = copy->getMask()->getIndexByWorkbenchId(editedWorkbench);
    ASSERT_TRUE(copiedWorkbench.isValid());
    EXPECT_EQ(copy->getMask()->getEditedFrequenciesFromIdx(copiedWorkbench), QList<double>{masked});
    for (unsigned wb : {0u, editedWorkbench}) {
        const MTProcessOutput& copied = copy->getOutputByID(wb);
        const MTProcessOutput& original = site->getOutputByID(wb);
        ASSERT_EQ(copied.frequencies, original.frequencies) << wb;
        EXPECT_TRUE(sameValues(copied.rhoXY, original.rhoXY)) << wb;
        EXPECT_TRUE(sameValues(copied.phaseYX, original.phaseYX)) << wb;
    }
}

} // namespace
} // namespace userpaths

