// The demo's MT01, processed against RR01 as the user does it: some of its lowest frequencies
// rest on too few windows for an error. The MT page, its Save CSV, the cross-power editor and the
// EDI export give the same errors there, and name the same frequencies as having none.
#include "MtSiteExports.h"
#include "SiteTreeClick.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPFinalResults.h"
#include "sites/MTProcessSite.h"
#include "support/ActionByText.h"
#include "support/TempDir.h"
#include "support/ValueBlocks.h"
#include "xpeditor/CrossPowerEditorWindow.h"

#include <QAction>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <set>

namespace userpaths {
namespace {

using FewWindowsErrorsPath = UserPath;
using orvtest::blockValues;

// The frequencies of a list "a, b,\nc" as a note names them.
std::set<double> frequenciesIn(const QString& list) {
    std::set<double> out;
    for (const QString& name : list.split(QRegularExpression(",\\s*"), Qt::SkipEmptyParts))
        out.insert(name.trimmed().toDouble());
    return out;
}

double keyOf(double key) {
    return key;
}
template <typename Value> double keyOf(const std::pair<const double, Value>& entry) {
    return entry.first;
}

// The key of `values` within a relative 1e-5 of f (files hold six digits); end() when none.
template <typename Container> typename Container::const_iterator near(const Container& values, double f) {
    const auto at = values.lower_bound(f * (1 - 1e-5));
    return at != values.end() && keyOf(*at) <= f * (1 + 1e-5) ? at : values.end();
}

// The page's XY and YX resistivity error bars by frequency, NaN where it draws none.
std::map<double, std::pair<double, double>> pageErrors(ProcessSiteTab* page) {
    std::map<double, std::pair<double, double>> out;
    for (const VtGraph* g : page->plot()->topRect->graphs) {
        const bool xy = g->properties.name == "XY";
        if (!xy && g->properties.name != "YX")
            continue;
        for (int i = 0; i < g->dataCount() && i < g->errorData->size(); ++i) {
            auto& pair = out[g->data()->at(i)->key];
            (xy ? pair.first : pair.second) = g->errorData->at(i).errorPlus;
        }
    }
    return out;
}

void grabAtBothSizes(QWidget* w, const QString& name) {
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    const QSize before = w->size();
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        w->setWindowState(Qt::WindowNoState); // the editor opens maximised
        w->resize(size);
        QTest::qWait(300);
        w->grab().save(
            QStringLiteral("%1/%2-%3x%4.png").arg(shots, name).arg(size.width()).arg(size.height()));
    }
    w->resize(before);
}

TEST_F(FewWindowsErrorsPath, ThePageItsCsvTheEditorAndTheEdiAgreeAtTheDemosLowestFrequencies) {
    const auto owner =
        importIntoNewProject("Few windows", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(owner, nullptr);
    ProjectWindow& window = *owner;
    window.resize(1200, 700);
    window.show();
    startMtRun(window, "MT01 few");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();

    // Frequencies whose windows count as two or fewer independent estimates: W over the run's
    // overlap inflation leaves no degree of freedom once the two unknowns are fitted.
    std::set<double> few;
    const std::map<double, double>& inflations = site->overlapInflations();
    for (const auto& entry : site->getOutputByID(0).resultHandler.results) {
        const auto inflation = near(inflations, entry.first);
        ASSERT_NE(inflation, inflations.end()) << entry.first;
        if (entry.second.numEstimates > 0 && double(entry.second.numEstimates) / inflation->second <= 2.0)
            few.insert(entry.first);
    }
    ASSERT_EQ(few.size(), 4u);
    // Compared: every frequency up to the highest of them, the four lowest among them.
    const double upTo = *few.rbegin() * (1 + 1e-9);

    // The page: the site's row clicked, its plot drawn.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window.getMTSiteTab();
    if (!waitUntil([&] { return !page->plot()->topRect->graphs.isEmpty(); }, 3000))
        clickSiteRow(page, window.processDataModel(), site->getUuid());
    ASSERT_TRUE(waitUntil([&] { return pageErrors(page).size() >= 4; }, 10000));
    const std::map<double, std::pair<double, double>> drawn = pageErrors(page);
    ASSERT_GE(std::distance(drawn.begin(), drawn.upper_bound(upTo)), 6);
    // The subtitle counts them; its tool tip names them.
    const QString subtitle = page->plot()->subtitle ? page->plot()->subtitle->text() : QString();
    EXPECT_TRUE(subtitle.contains(QStringLiteral("no error bars at %1 frequencies").arg(few.size())))
        << subtitle.toStdString();
    const QString pageTip = page->plot()->subtitleToolTip;
    const QRegularExpressionMatch pageNote =
        QRegularExpression("No error bars, too few windows:\\n([^H]*) Hz").match(pageTip);
    EXPECT_TRUE(pageNote.hasMatch()) << pageTip.toStdString();
    const std::set<double> pageNamed = frequenciesIn(pageNote.captured(1));
    grabAtBothSizes(&window, "few-windows-page");

    // Its Save CSV, on the plot's tool bar.
    QAction* saveCsv = orvtest::actionByText(page->plot(), "&Save CSV");
    ASSERT_NE(saveCsv, nullptr);
    orvtest::TempDir out("orv_few");
    const QString csvPath = QString::fromStdString(out.path()) + "/MT01.csv";
    dialogAnswers << QStringList{csvPath};
    saveCsv->trigger();
    const QString csv = readText(csvPath);
    EXPECT_FALSE(csv.contains("nan", Qt::CaseInsensitive)) << csv.toStdString();
    const QRegularExpressionMatch csvNote =
        QRegularExpression("^No error;([^H]*) Hz, whose impedances rest on too few windows to give an error$",
                           QRegularExpression::MultilineOption)
            .match(csv);
    EXPECT_TRUE(csvNote.hasMatch()) << csv.left(600).toStdString();
    // Per frequency: the standard deviations of RHO XY and RHO YX, NaN where the field is empty.
    std::map<double, std::pair<double, double>> csvErrors;
    const QStringList lines = csv.split('\n');
    const int header = lines.indexOf(QRegularExpression("^Frequency \\[Hz\\];.*"));
    ASSERT_GE(header, 0);
    for (int i = header + 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(';');
        if (fields.size() < 9)
            continue;
        const auto deviation = [](const QString& field) {
            return field.isEmpty() ? std::nan("") : std::sqrt(field.toDouble());
        };
        csvErrors[fields[0].toDouble()] = {deviation(fields[5]), deviation(fields[6])};
        for (int k : {7, 8, 11, 12})
            EXPECT_EQ(fields[k].isEmpty(), fields[5].isEmpty()) << lines[i].toStdString();
    }

    // The editor of the site, opened with Edit.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    clickEdit(page, window.processDataModel(), site->getUuid());
    QPointer<CrossPowerEditorWindow> editor =
        qobject_cast<CrossPowerEditorWindow*>(page->editorWindow(site->getUuid()));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(
        waitUntil([&] { return !editor->resultCalculator()->output().frequencies.isEmpty(); }, 10000));
    const MTProcessOutput& results = editor->resultCalculator()->output();
    std::map<double, std::pair<double, double>> editorErrors;
    for (int i = 0; i < results.frequencies.size(); ++i)
        editorErrors[results.frequencies[i]] = {results.rhoErrXY[i], results.rhoErrYX[i]};
    const QString editorSubtitle = editor->resultsPlot()->subtitle->text();
    const QRegularExpressionMatch editorNote =
        QRegularExpression("No error bars, too few windows:\\n([^H]*) Hz").match(editorSubtitle);
    EXPECT_TRUE(editorNote.hasMatch()) << editorSubtitle.toStdString();
    grabAtBothSizes(editor, "few-windows-editor");
    editor->close();
    ASSERT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));

    // File > Export as EDI.
    const std::map<QString, QString> files = MtSiteExports(dialogAnswers).edi(window);
    ASSERT_EQ(files.size(), 1u);
    const QString& edi = files.begin()->second;
    const QRegularExpressionMatch leftOut =
        QRegularExpression("\n    LEFT OUT: ([^\n]*) Hz, whose").match(edi);
    EXPECT_TRUE(leftOut.hasMatch()) << edi.left(1500).toStdString();
    std::map<double, std::pair<double, double>> ediErrors;
    const std::vector<double> freq = blockValues(edi, ">FREQ"), rhoXY = blockValues(edi, ">RHOXY.ERR"),
                              rhoYX = blockValues(edi, ">RHOYX.ERR");
    ASSERT_EQ(rhoXY.size(), freq.size());
    ASSERT_EQ(rhoYX.size(), freq.size());
    for (size_t k = 0; k < freq.size(); ++k)
        ediErrors[freq[k]] = {rhoXY[k], rhoYX[k]};

    // Each names the same four frequencies.
    const auto sameFrequencies = [&](const std::set<double>& named, const char* where) {
        EXPECT_EQ(named.size(), few.size()) << where;
        for (double f : few)
            EXPECT_TRUE(near(named, f) != named.end()) << where << " does not name " << f << " Hz";
    };
    sameFrequencies(pageNamed, "the page");
    sameFrequencies(frequenciesIn(csvNote.captured(1)), "the CSV");
    sameFrequencies(frequenciesIn(editorNote.captured(1)), "the editor");
    sameFrequencies(frequenciesIn(leftOut.captured(1)), "the EDI");

    // And per frequency: no error, or the same one.
    for (auto it = drawn.begin(); it != drawn.upper_bound(upTo); ++it) {
        const double f = it->first;
        const bool none = near(few, f) != few.end();
        const auto inCsv = near(csvErrors, f), inEditor = near(editorErrors, f), inEdi = near(ediErrors, f);
        ASSERT_NE(inCsv, csvErrors.end()) << f << " Hz";
        ASSERT_NE(inEditor, editorErrors.end()) << f << " Hz";
        EXPECT_EQ(inEdi == ediErrors.end(), none) << f << " Hz in the EDI's MT section";
        const std::pair<double, double>& shown = it->second;
        for (const auto& other :
             {std::make_pair("the CSV", inCsv->second), std::make_pair("the editor", inEditor->second)}) {
            if (none) {
                EXPECT_TRUE(std::isnan(shown.first) && std::isnan(shown.second))
                    << "the page at " << f << " Hz";
                EXPECT_TRUE(std::isnan(other.second.first) && std::isnan(other.second.second))
                    << other.first << " at " << f << " Hz";
                continue;
            }
            EXPECT_NEAR(other.second.first, shown.first, 1e-9 * shown.first)
                << other.first << " at " << f << " Hz";
            EXPECT_NEAR(other.second.second, shown.second, 1e-9 * shown.second)
                << other.first << " at " << f << " Hz";
        }
        if (!none && inEdi != ediErrors.end()) {
            EXPECT_NEAR(inEdi->second.first, shown.first, 1e-5 * shown.first) << "the EDI at " << f << " Hz";
            EXPECT_NEAR(inEdi->second.second, shown.second, 1e-5 * shown.second)
                << "the EDI at " << f << " Hz";
        }
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
