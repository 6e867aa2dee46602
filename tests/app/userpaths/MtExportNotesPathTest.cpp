// Exports of a processed MT site as the user makes them carry what a reader of the file must know
// and cannot see in its numbers: the rotation of XY and YX, the warning that the errors are too
// narrow, and which frequencies were left out because no error could be formed for them.
#include "MtSiteExports.h"
#include "UserPathFixture.h"

#include "app/sites/RawSiteFixture.h"
#include "plots/MTProcessOutput.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPProxyModel.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/ActionByText.h"
#include "support/TempDir.h"
#include "support/ValueBlocks.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/engine/MtRotation.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QRegularExpression>

#include <cmath>

namespace userpaths {
namespace {

using MtExportNotesPath = UserPath;
using orvtest::blockValues;

const QString kSite = "{5ea04417-1111-4222-8333-944455556666}";
const QString kWarning = "The windows of the site's recording cannot be laid out again: its error bars count "
                         "overlapping windows as independent and are too narrow";

TEST_F(MtExportNotesPath, CsvAndPltOfARotatedWorkbenchOfAWarnedSiteGiveTheRotationAndTheWarning) {
    const Project project = newProject("Rotated");
    mtsynth::Options o;
    o.noiseOnE = 0.5;
    const rawsite::Processed processed =
        rawsite::processIntoProject(project.path, kSite, "Old", o, 10, 24000, 24000);
    // Stored as before sites kept their windows' layout, its recording since deleted: the site's
    // errors count overlapping windows as independent.
    rawsite::storeTheOldWay(project.path + "/_process_sites/" + kSite);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(QString::fromStdString(processed.recording->folder)).removeRecursively());

    ProjectWindow window(project);
    window.resize(1200, 700);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 30000));
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    ASSERT_FALSE(site->errorBarWarning().isEmpty());

    // A workbench rotated by 90 degrees, its results computed and saved as the editor saves them.
    CPProxyModel* view = site->getWorkbenchView();
    ASSERT_TRUE(view->addRow("Rotated", {{RotationRole, 90.0}, {RotationTypeRole, int(MT_ROTATION_ANGLE)}}));
    const unsigned id = view->getSelectedIndex().data(WorkbenchIdRole).toUInt();
    ASSERT_NE(id, 0u);
    CrossPowerFileHandler xp(site->getPath("xp.bin"));
    const MTProcessSite::SegmentMap* segments = xp.getCPData();
    ASSERT_NE(segments, nullptr);
    MTProcessOutput computed;
    site->generateProcOutput(view->indexByID(id), *segments, computed);

    // Its row clicked on the Processed MT Data page, Save CSV on the plot's tool bar.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window.getMTSiteTab();
    ProcessDataTree* tree = page->tree();
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    ASSERT_NE(proxy, nullptr);
    const QModelIndex row = proxy->mapFromSource(window.processDataModel()->indexOfWorkbench({kSite, id}));
    ASSERT_TRUE(row.isValid());
    tree->expand(row.parent());
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(row).center());
    const SiteFingerprint rotated{kSite, id};
    ASSERT_TRUE(waitUntil([&] { return page->plottedEntries().contains(rotated); }, 10000));
    QAction* saveCsv = orvtest::actionByText(page->plot(), "&Save CSV");
    ASSERT_NE(saveCsv, nullptr);
    orvtest::TempDir out("orv_notes");
    const QString csvPath = QString::fromStdString(out.path()) + "/rotated.csv";
    dialogAnswers << QStringList{csvPath};
    saveCsv->trigger();
    const QStringList csv = readText(csvPath).split('\n');
    ASSERT_GE(csv.size(), 4) << csv.join('\n').toStdString();
    EXPECT_EQ(csv[0].toStdString(), "Rotation [Degrees];90");
    EXPECT_EQ(csv[1].toStdString(), ("Warning;" + kWarning).toStdString());
    EXPECT_TRUE(csv[2].startsWith("Frequency [Hz];")) << csv[2].toStdString();

    // The combined PLT of the same workbench.
    QString plt;
    for (const auto& file : MtSiteExports(dialogAnswers).plt(window))
        if (file.first.contains("Rotated"))
            plt = file.second;
    EXPECT_TRUE(plt.contains(">!****MT RESULTS****!\n>!RESISTIVITIES AND PHASES ROTATED BY 90 DEGREES!\n!"))
        << plt.toStdString();
    EXPECT_TRUE(plt.contains("    WARNING: " + kWarning + "\n")) << plt.left(1200).toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(MtExportNotesPath, TheDemosLowestFrequenciesGetAnErrorInTheEdiOrAreNamedThere) {
    const auto owner =
        importIntoNewProject("Low frequencies", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1200, 700);
    window.show();
    startMtRun(window, "MT01 low");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    const auto& averages = site->getOutputByID(0).resultHandler.results;
    // Frequencies whose windows overlap into two or fewer independent estimates, from which the
    // engine forms no error.
    std::vector<double> few;
    for (const auto& entry : averages)
        if (entry.second.numEstimates > 0 &&
            independentEstimates(double(entry.second.numEstimates),
                                 overlapInflationAt(site->overlapInflations(), entry.first)) <= 2.0)
            few.push_back(entry.first);
    ASSERT_EQ(few.size(), 4u);
    EXPECT_LT(few.back(), 0.03);

    const std::map<QString, QString> files = MtSiteExports(dialogAnswers).edi(window);
    ASSERT_EQ(files.size(), 1u);
    const QString& edi = files.begin()->second;
    const std::vector<double> freq = blockValues(edi, ">FREQ");
    ASSERT_FALSE(freq.empty()) << edi.toStdString();
    // No error of the MT section is the EMPTY value a reader takes for 0.
    for (const char* label : {">ZXX.VAR", ">ZXY.VAR", ">ZYX.VAR", ">ZYY.VAR", ">RHOXY.ERR", ">RHOYX.ERR",
                              ">PHSXY.ERR", ">PHSYX.ERR"}) {
        const std::vector<double> values = blockValues(edi, label);
        ASSERT_EQ(values.size(), freq.size()) << label;
        for (size_t k = 0; k < freq.size(); ++k)
            EXPECT_LT(values[k], 1e31) << label << " at " << freq[k] << " Hz";
    }
    // Each is in the section with its errors, or named as left out.
    const QRegularExpressionMatch named = QRegularExpression("\n    LEFT OUT: ([^\n]*) Hz, whose").match(edi);
    const QStringList leftOut = named.hasMatch() ? named.captured(1).split(", ") : QStringList();
    for (double f : few) {
        const bool inSection =
            std::any_of(freq.begin(), freq.end(), [&](double g) { return std::fabs(g - f) <= 1e-5 * f; });
        EXPECT_NE(inSection, leftOut.contains(QString::number(f, 'g', 6))) << f << " Hz";
    }
    // The spectra section holds what the MT section holds.
    EXPECT_EQ(edi.count(">SPECTRA "), int(freq.size()));
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
