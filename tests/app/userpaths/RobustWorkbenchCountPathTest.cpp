// A site whose "Robust" workbench rejected records: its errors rest on fewer windows than were
// averaged. Stored by an earlier version (which counted all the windows kept), it gives the MT
// page, the cross-power editor and the EDI export the errors of the same site processed now; its
// EDI file says how many estimates were averaged, and the merge tool carries its errors.
#include "RobustWorkbenchSteps.h"

#include "writers/MTMergingTool.h"

#include <QRegularExpression>

#include <cmath>
#include <map>

namespace userpaths {
namespace {

using namespace robustsite;

// The values of a numeric block of an EDI file's MT section.
std::vector<double> blockOf(const QString& edi, const QString& label) {
    const QStringList lines = edi.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].section(' ', 0, 0) != label)
            continue;
        const int count = lines[i].section("//", 1).trimmed().toInt();
        std::vector<double> values;
        for (int j = i + 1; j < lines.size() && int(values.size()) < count && !lines[j].startsWith('>'); ++j)
            for (const QString& token : lines[j].split(' ', Qt::SkipEmptyParts))
                values.push_back(token.toDouble());
        return values;
    }
    return {};
}

// Per frequency, the AVGT of each spectra block.
std::map<double, uint64_t> averagedCounts(const QString& edi) {
    std::map<double, uint64_t> out;
    const QRegularExpression spectra(">SPECTRA FREQ=(\\S+) ROTSPEC=\\S+ AVGT=(\\d+)");
    for (auto it = spectra.globalMatch(edi); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out[m.captured(1).toDouble()] = m.captured(2).toULongLong();
    }
    return out;
}

TEST_F(RobustWorkbenchCountPath,
       AWorkbenchStoredBeforeTheTrimmedCountShowsAndExportsTheErrorsOfOneProcessedNow) {
    MtSiteExports exports(dialogAnswers);
    std::map<double, double> pageNow, editorNow;
    QString ediNow;
    {
        ProjectWindow window(project);
        window.show();
        ASSERT_TRUE(waitForSite(window));
        pageNow = pageErrors(window);
        editorNow = editorErrors(window);
        const std::map<QString, QString> files = exports.edi(window);
        ASSERT_EQ(files.count(kRobustFile), 1u);
        ediNow = resultPart(files.at(kRobustFile));
    }
    storeRobustWorkbenchTheOldWay();
    if (HasFatalFailure())
        return;

    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitForSite(window));
    expectSame(pageErrors(window), pageNow, "the page");
    // The editor recomputes the frequency it shows; every other one it takes as stored.
    expectSame(editorErrors(window), editorNow, "the editor");
    expectSame(pageErrors(window), pageNow, "the page after the editor");
    const std::map<QString, QString> files = exports.edi(window);
    ASSERT_EQ(files.count(kRobustFile), 1u);
    EXPECT_EQ(resultPart(files.at(kRobustFile)).toStdString(), ediNow.toStdString());
    boxes.forget("Selected Site Changed"); // the workbench is drawn as resistivity, the site as impedance
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(RobustWorkbenchCountPath, ItsEdiFileGivesTheNumberAveragedAndTheMergeCarriesItsErrors) {
    ProjectWindow window(project);
    ASSERT_TRUE(waitForSite(window));
    MtSiteExports exports(dialogAnswers);
    const std::map<QString, QString> files = exports.edi(window);
    ASSERT_EQ(files.count(kRobustFile), 1u);
    const QString edi = files.at(kRobustFile);

    // AVGT: the windows of the records kept, as other programs read it.
    const std::map<double, uint64_t> counts = averagedCounts(edi);
    ASSERT_EQ(counts.size(), keptWindows.size());
    int differing = 0;
    for (const auto& entry : keptWindows) {
        const auto at = counts.lower_bound(entry.first * (1 - 1e-9));
        ASSERT_NE(at, counts.end());
        EXPECT_NEAR(at->first, entry.first, 1e-9 * entry.first);
        if (at->second != entry.second && differing++ < 3)
            ADD_FAILURE() << "AVGT at " << entry.first << " Hz: " << at->second << " instead of "
                          << entry.second;
    }
    EXPECT_EQ(differing, 0);

    // The error blocks: the workbench's own errors, fewer windows than averaged behind them.
    const std::map<double, MTOutParams> results =
        window.getAvailableMTSites().first()->getOutputByID(1).resultHandler.getMTResults();
    const std::vector<double> freq = blockOf(edi, ">FREQ"), zxy = blockOf(edi, ">ZXY.VAR"),
                              rhoyx = blockOf(edi, ">RHOYX.ERR");
    ASSERT_EQ(freq.size(), results.size());
    ASSERT_EQ(zxy.size(), freq.size());
    ASSERT_EQ(rhoyx.size(), freq.size());
    for (size_t k = 0; k < freq.size(); ++k) {
        const auto at = results.lower_bound(freq[k] * (1 - 1e-5));
        ASSERT_NE(at, results.end());
        EXPECT_NEAR(zxy[k], at->second.tensor.varZxy, 1e-5 * at->second.tensor.varZxy) << freq[k] << " Hz";
        EXPECT_NEAR(rhoyx[k], std::sqrt(at->second.tensor.varRhoYX), 1e-5 * rhoyx[k]) << freq[k] << " Hz";
    }

    // The merge tool over that file as both sources: every error block and count carried.
    const QString source = home("robust.edi"), merged = home("merged.edi");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edi.toUtf8());
    }
    MTMergingTool tool;
    ASSERT_TRUE(tool.loadFile(0, source));
    ASSERT_TRUE(tool.loadFile(1, source));
    tool.setSplitFrequency(freq[freq.size() / 2]);
    tool.mergeTo(merged);
    const QString out = readText(merged);
    ASSERT_EQ(blockOf(out, ">FREQ"), freq);
    for (const char* label :
         {">ZXX.VAR", ">ZXY.VAR", ">ZYX.VAR", ">ZYY.VAR", ">RHOXY.ERR", ">RHOYX.ERR", ">RHOXX.ERR",
          ">RHOYY.ERR", ">PHSXY.ERR", ">PHSYX.ERR", ">PHSXX.ERR", ">PHSYY.ERR"})
        EXPECT_EQ(blockOf(out, label), blockOf(edi, label)) << label;
    EXPECT_EQ(averagedCounts(out), counts);
    EXPECT_TRUE(tool.errorText().isEmpty()) << tool.errorText().toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
