// The demo's MT01, processed against RR01: the MT page's Save CSV writes each phase variance in
// the square of the unit its column names, degrees or radians as the page shows them, so that it
// is the square of the phase error the EDI export writes, at every frequency.
#include "MtSiteExports.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "support/ActionByText.h"
#include "support/TempDir.h"
#include "support/ValueBlocks.h"

#include <QAction>
#include <QRadioButton>

#include <cmath>
#include <map>

namespace userpaths {
namespace {

using CsvPhaseVariancePath = UserPath;
using orvtest::blockValues;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

struct CsvRow {
    double phaseXY = 0, phaseYX = 0, varianceXY = std::nan(""), varianceYX = std::nan("");
};

// The page's Save CSV into `path`; its rows by frequency, their header line in `header`.
std::map<double, CsvRow> saveCsv(ProcessSiteTab* page, QList<QStringList>& answers, const QString& path,
                                 QString& header) {
    std::map<double, CsvRow> rows;
    QAction* save = orvtest::actionByText(page->plot(), "&Save CSV");
    EXPECT_NE(save, nullptr);
    if (!save)
        return rows;
    answers << QStringList{path};
    save->trigger();
    const QStringList lines = readText(path).split('\n');
    const int at = lines.indexOf(QRegularExpression("^Frequency \\[Hz\\];.*"));
    EXPECT_GE(at, 0) << lines.join('\n').toStdString();
    header = at >= 0 ? lines[at] : QString();
    for (int i = at + 1; at >= 0 && i < lines.size(); ++i) {
        const QStringList f = lines[i].split(';');
        if (f.size() < 9)
            continue;
        const auto value = [](const QString& field) { return field.isEmpty() ? std::nan("") : field.toDouble(); };
        rows[f[0].toDouble()] = {value(f[3]), value(f[4]), value(f[7]), value(f[8])};
    }
    return rows;
}

TEST_F(CsvPhaseVariancePath, TheCsvsPhaseVarianceIsTheSquareOfTheEdisPhaseErrorInEitherUnit) {
    const auto owner =
        importIntoNewProject("Phase variance", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1200, 700);
    window.show();
    startMtRun(window, "MT01 phase");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();

    // File > Export as EDI: the phases and their errors in degrees.
    const std::map<QString, QString> files = MtSiteExports(dialogAnswers).edi(window);
    ASSERT_EQ(files.size(), 1u);
    const QString& edi = files.begin()->second;
    const std::vector<double> freq = blockValues(edi, ">FREQ"), phsXY = blockValues(edi, ">PHSXY"),
                              phsYX = blockValues(edi, ">PHSYX"), errXY = blockValues(edi, ">PHSXY.ERR"),
                              errYX = blockValues(edi, ">PHSYX.ERR");
    ASSERT_GE(freq.size(), 10u) << edi.left(2000).toStdString();
    for (const auto* block : {&phsXY, &phsYX, &errXY, &errYX})
        ASSERT_EQ(block->size(), freq.size());

    // The page, the site's row clicked.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window.getMTSiteTab();
    if (!waitUntil([&] { return !page->plot()->topRect->graphs.isEmpty(); }, 3000))
        clickSiteRow(page, window.processDataModel(), site->getUuid());
    ASSERT_TRUE(waitUntil([&] { return !page->plot()->topRect->graphs.isEmpty(); }, 10000));

    orvtest::TempDir out("orv_phase_variance");
    const struct {
        const char* radio; // the page's "Phase Unit:" choice
        const char* unit;  // as the columns name it
        double perDegree;  // the unit of one degree
    } units[] = {{"Deg", "Degrees", 1.0}, {"Rad", "Radians", 1.0 / kDegrees}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        for (QRadioButton* radio : page->plot()->findChildren<QRadioButton*>())
            if (radio->text() == u.radio)
                radio->click();
        QString header;
        const std::map<double, CsvRow> csv =
            saveCsv(page, dialogAnswers, QString::fromStdString(out.path()) + "/" + u.unit + ".csv", header);
        EXPECT_TRUE(header.contains(QString("Variance Phase RHO XY [%1];").arg(u.unit))) << header.toStdString();
        EXPECT_TRUE(header.contains(QString("Variance Phase RHO YX [%1];").arg(u.unit))) << header.toStdString();
        int compared = 0;
        for (size_t k = 0; k < freq.size(); ++k) {
            // The EDI writes six significant digits of a frequency.
            const auto row = csv.lower_bound(freq[k] * (1 - 1e-5));
            ASSERT_TRUE(row != csv.end() && row->first <= freq[k] * (1 + 1e-5)) << freq[k] << " Hz";
            const CsvRow& r = row->second;
            // The EDI holds five significant digits.
            EXPECT_NEAR(r.phaseXY, phsXY[k] * u.perDegree, 1e-4 * std::fabs(phsXY[k] * u.perDegree))
                << freq[k] << " Hz";
            EXPECT_NEAR(r.phaseYX, phsYX[k] * u.perDegree, 1e-4 * std::fabs(phsYX[k] * u.perDegree))
                << freq[k] << " Hz";
            const double xy = std::pow(errXY[k] * u.perDegree, 2), yx = std::pow(errYX[k] * u.perDegree, 2);
            EXPECT_NEAR(r.varianceXY, xy, 2e-5 * xy) << "Variance Phase RHO XY at " << freq[k] << " Hz";
            EXPECT_NEAR(r.varianceYX, yx, 2e-5 * yx) << "Variance Phase RHO YX at " << freq[k] << " Hz";
            ++compared;
        }
        EXPECT_EQ(compared, int(freq.size()));
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
