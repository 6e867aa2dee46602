// Errors of averages resting on few windows, at one known scatter: the EDI file, the PLT file and
// the series the MT page and the editor draw give the error the scatter allows, or none, named.
#include "WriterFixtures.h"
#include "plots/MTProcessOutput.h"
#include "writers/EDIWriter.h"
#include "writers/PLTExporter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace writertest;

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;
constexpr double kResidualPower = 0.09; // of Ex and Ey about the fit, per window
const cd kZ(3.0, 4.0);                  // Zxy = -Zyx, |Z| = 5

// Unit, uncorrelated Hx and Hy, the reference equal to them; Ex = Z Hy and Ey = -Z Hx, each with a
// noise of kResidualPower that no magnetic channel explains.
CrossPowerAvgOut averageOf(uint64_t windows) {
    Eigen::Matrix<cd, 7, 2> a = Eigen::Matrix<cd, 7, 2>::Zero();
    a(0, 1) = kZ;
    a(1, 0) = -kZ;
    a(2, 0) = a(5, 0) = 1.0;
    a(3, 1) = a(6, 1) = 1.0;
    CrossPowerAvgOut out;
    out.matrix = a * a.adjoint();
    out.matrix(0, 0) += kResidualPower;
    out.matrix(1, 1) += kResidualPower;
    out.numEstimates = windows;
    out.numUsed = out.numTotal = 10;
    return out;
}

struct Case {
    double f;
    uint64_t windows;
    double inflation;
};
// Highest frequency first, as the files list them.
const Case kCases[] = {
    {64.0, 64, 1.0}, {32.0, 40, 2.5}, {16.0, 8, 2.0}, {8.0, 6, 2.5},  {4.0, 5, 2.0},
    {2.0, 3, 1.0},   {1.0, 4, 2.0},   {0.5, 5, 2.5},  {0.25, 6, 4.0}, {0.125, 2, 1.0},
};

// The variance of the averaged Z, from its definition: the windows count as I = W / inflation
// independent estimates; their mean residual power, less the two unknowns fitted per electric
// channel, gives the scatter of one estimate, kResidualPower I / (I - 2), and the average of I
// has 1 / I of it. None without a degree of freedom left.
double expectedVarZ(const Case& c) {
    const double independent = double(c.windows) / c.inflation;
    if (independent - 2.0 <= 0.0)
        return NAN;
    const double perEstimate = kResidualPower * independent / (independent - 2.0);
    return perEstimate / independent;
}
// rho = 0.2 / f |Z|^2: d rho = 0.4 / f |Z| d|Z|, where |Z| carries half the complex variance.
double expectedRhoErr(const Case& c) {
    return 0.4 / c.f * std::abs(kZ) * std::sqrt(expectedVarZ(c) / 2.0);
}
double expectedPhsErr(const Case& c) {
    return std::sqrt(expectedVarZ(c) / 2.0) / std::abs(kZ) * kDegrees;
}

void expectClose(double got, double expected, const std::string& what) {
    EXPECT_NEAR(got, expected, 2e-5 * std::fabs(expected)) << what;
}

TEST(FewWindowsErrorsTest, AnErrorOfTheScatterOverIndependentEstimatesOrNoneNamedInEveryFileAndSeries) {
    std::map<double, CrossPowerAvgOut> averages;
    MTProcessOutput page;
    EDIWriter edi;
    edi.headLines = QStringList{"DATAID=\"S\""};
    for (const Case& c : kCases) {
        averages[c.f] = averageOf(c.windows);
        edi.spectra[c.f] = averages[c.f];
        edi.overlapInflations[c.f] = page.resultHandler.overlapInflations[c.f] = c.inflation;
    }
    page.setAvgMatrices(averages);
    const QString ediText = QString::fromUtf8(edi.text());
    const QString pltText = PLTExporter(page, siteMetadata(false), QString()).text();

    // What each file holds per frequency: EDI blocks, PLT rows of FREQ ... RHOYX.ERR PHSYX PHSYX.ERR.
    const std::vector<double> freq = blockValues(ediText, ">FREQ"), zxyVar = blockValues(ediText, ">ZXY.VAR"),
                              zyxVar = blockValues(ediText, ">ZYX.VAR"),
                              rhoErr = blockValues(ediText, ">RHOXY.ERR"),
                              phsErr = blockValues(ediText, ">PHSYX.ERR");
    std::map<double, QStringList> pltRows;
    const QStringList lines = pltText.split('\n');
    for (int i = lines.indexOf(QRegularExpression("^!.*FREQ.*")) + 1;
         i > 0 && i < lines.size() && lines[i] != ">END"; ++i) {
        const QStringList cells = lines[i].split(' ', Qt::SkipEmptyParts);
        pltRows[cells.value(0).toDouble()] = cells;
    }

    std::vector<double> written;
    QStringList named;
    size_t k = 0;
    for (const Case& c : kCases) {
        const std::string at = std::to_string(c.f) + " Hz, " + std::to_string(c.windows) + " windows at " +
                               std::to_string(c.inflation);
        const int i = page.frequencies.indexOf(c.f);
        ASSERT_GE(i, 0) << at;
        if (std::isnan(expectedVarZ(c))) {
            named << QString::number(c.f);
            EXPECT_FALSE(ediText.contains(QString(">SPECTRA FREQ=%1 ").arg(c.f))) << at;
            EXPECT_EQ(pltRows.count(c.f), 0u) << at;
            EXPECT_TRUE(std::isnan(page.rhoErrXY[i])) << at << ": the page draws " << page.rhoErrXY[i];
            continue;
        }
        written.push_back(c.f);
        ASSERT_LT(k, freq.size()) << at;
        ASSERT_EQ(zxyVar.size(), freq.size());
        EXPECT_EQ(freq[k], c.f) << at;
        expectClose(zxyVar[k], expectedVarZ(c), "EDI ZXY.VAR at " + at);
        expectClose(zyxVar[k], expectedVarZ(c), "EDI ZYX.VAR at " + at);
        expectClose(rhoErr[k], expectedRhoErr(c), "EDI RHOXY.ERR at " + at);
        expectClose(phsErr[k], expectedPhsErr(c), "EDI PHSYX.ERR at " + at);
        ASSERT_EQ(pltRows.count(c.f), 1u) << at;
        expectClose(pltRows[c.f].value(3).toDouble(), expectedRhoErr(c), "PLT RHOXY.ERR at " + at);
        expectClose(pltRows[c.f].value(9).toDouble(), expectedPhsErr(c), "PLT PHSYX.ERR at " + at);
        expectClose(page.rhoErrXY[i], expectedRhoErr(c), "page rho error at " + at);
        expectClose(page.phaseErrYX[i], expectedPhsErr(c), "page phase error at " + at);
        ++k;
    }
    EXPECT_EQ(freq, written);
    EXPECT_EQ(int(pltRows.size()), int(written.size()));

    // The same frequencies named in both files and for the page.
    const QString line = "    LEFT OUT: " + named.join(", ") +
                         " Hz, whose impedances rest on too few windows to give an error\n";
    EXPECT_TRUE(ediText.contains(">INFO MAXINFO=2\n" + line + "\n")) << ediText.left(300).toStdString();
    EXPECT_TRUE(pltText.contains(line)) << pltText.left(800).toStdString();
    EXPECT_EQ(page.withoutErrors(), named);
    EXPECT_EQ(ediText.count(">SPECTRA "), int(written.size()));

    // At the one scatter, the relative error of Z never shrinks as the independent estimates go down.
    std::vector<std::pair<double, double>> byCount; // independent estimates, sqrt(varZ) / |Z|
    for (size_t j = 0; j < freq.size(); ++j)
        for (const Case& c : kCases)
            if (c.f == freq[j])
                byCount.emplace_back(double(c.windows) / c.inflation, std::sqrt(zxyVar[j]) / std::abs(kZ));
    std::sort(byCount.rbegin(), byCount.rend());
    for (size_t j = 1; j < byCount.size(); ++j)
        EXPECT_GE(byCount[j].second, byCount[j - 1].second)
            << byCount[j].first << " estimates against " << byCount[j - 1].first;
}

} // namespace
