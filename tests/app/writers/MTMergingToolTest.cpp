// EDI merger: joining two files at a split frequency, refusing unusable files, the dialog's state.
#include "writers/MTMergingTool.h"

#include "WriterFixtures.h"
#include "support/TempDir.h"
#include "vtlib/results/EDIParser.h"
#include "writers/EDIMerger.h"
#include "writers/EDIWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace writertest;

namespace {

// Ten frequencies, decades apart in steps of 10^(1/3)... spread evenly on a log axis from hi to lo.
std::map<double, CrossPowerAvgOut> spectraBetween(double hi, double lo, double scale) {
    std::map<double, CrossPowerAvgOut> m;
    for (int i = 0; i < 10; ++i) {
        // Each of the ten frequencies is hi times (lo/hi)^(i/9), three steps to a decade. For
        // example, hi 1000 and lo 1 give 1000, 464.2, 215.4, 100 and so on down to 1, while hi 10
        // and lo 0.01 give 10, 4.64, 2.15, 1 and so on down to 0.01. The map is keyed by
        // frequency, so it iterates from low to high whatever order the loop fills it in.
        const double f = hi * std::pow(lo / hi, i / 9.0);
        m[f] = matrixOf(halfSpace(), true, scale * (1.0 + i), 100 + i);
    }
    return m;
}

void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT inside a void helper returns only from this helper, so the calling test carries on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file of an earlier generation: the head has no product marker.
QByteArray foreignFile(const std::map<double, CrossPowerAvgOut>& spectra) {
    EDIWriter w;
    w.headLines = QStringList{"DATAID=\"Old\"", "STDVERS=\"SEG 1.0\""};
    w.measurement = ">=DEFINEMEAS\n    MAXCHAN=7\n\n>HMEAS ID=1.001 CHTYPE=HX X=0 Y=0 Z=0 AZM=0\n\n";
    w.sectionId = "Old";
    w.hasHz = true;
    w.spectra = spectra;
    // The text is built with our own writer and then passed through asOtherProgram. The loader
    // therefore reads it as a file from another program.
    return asOtherProgram(w.text());
}

struct Merger : ::testing::Test {
    // The version is set before each test and cleared after it, so no later test in the process
    // sees it.
    void SetUp() override { QCoreApplication::setApplicationVersion("v2.56.1.3"); }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }
    QString file(const QString& name) const { return QString::fromStdString(dir.path()) + "/" + name; }
    orvtest::TempDir dir;
};

TEST_F(Merger, MergedFileHoldsEachSourcesMatricesOnItsSideOfTheSplit) {
    // A spans 1000 to 1 Hz and B spans 10 to 0.01 Hz. They overlap between 10 and 1 Hz, and the 5
    // Hz split falls inside that overlap.
    const auto a = spectraBetween(1000.0, 1.0, 1.0);
    const auto b = spectraBetween(10.0, 0.01, 7.0);
    writeText(file("a.edi"), foreignFile(a)); // convention 0
    EDIWriter wb;
    wb.headLines = QStringList{"DATAID=\"New\""};
    wb.hasHz = true;
    wb.spectra = b;
    wb.save(file("b.edi"));

    MTMergingTool tool;
    ASSERT_TRUE(tool.loadFile(0, file("a.edi"))) << tool.errorText().toStdString();
    ASSERT_TRUE(tool.loadFile(1, file("b.edi"))) << tool.errorText().toStdString();
    EXPECT_EQ(tool.coverageText(0), "10 frequencies from 1000 Hz down to 1 Hz");
    EXPECT_EQ(tool.coverageText(1), "10 frequencies from 10 Hz down to 0.01 Hz");
    tool.setSplitFrequency(5.0);
    EXPECT_TRUE(tool.mergeEnabled());
    // The window is only shown and grabbed when a screenshot folder is given in the environment;
    // otherwise the test runs without a visible dialog.
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOT_DIR")) {
        tool.show();
        QCoreApplication::processEvents();
        tool.grab().save(qEnvironmentVariable("ORV_SCREENSHOT_DIR") + "/merger.png");
    }
    tool.mergeTo(file("merged.edi"));

    EDIParser back;
    back.parse(file("merged.edi").toStdString());
    EXPECT_EQ(back.spectraVersion, 2);
    // The head of the merged file is the head of source A, which is the only source whose DATAID
    // is "Old".
    EXPECT_NE(back.headText.find("DATAID=\"Old\""), std::string::npos);
    // The NFREQ value written in the spectra section must equal the number of cross powers the
    // parser actually read back.
    EXPECT_NE(back.spectraSectText.find("NFREQ=" + std::to_string(back.crossPowers.size())),
              std::string::npos);
    size_t fromA = 0, fromB = 0;
    for (const auto& e : back.crossPowers) {
        // A frequency exactly at the split counts as A's, which matches the rule that
        // EDIMerger::merge is tested for at the end of this file.
        const auto& source = e.first >= 5.0 ? a : b;
        (e.first >= 5.0 ? fromA : fromB)++;
        // Starting the search a relative 1e-9 below the written frequency finds the source entry
        // even when the written text rounds slightly low. The EXPECT_NEAR on the next line then
        // rejects any entry that is farther away than that.
        const auto near = source.lower_bound(e.first * (1 - 1e-9));
        ASSERT_NE(near, source.end()) << e.first;
        EXPECT_NEAR(near->first, e.first, e.first * 1e-9);
        EXPECT_LT(matrixDifference(near->second, e.second), 1e-5) << e.first;
    }
    // From A, 1000, 464, 215, 100, 46.4, 21.5 and 10 Hz are at or above 5 Hz. From B, every
    // frequency but 10 Hz lies below 5 Hz, from 4.64 down to 0.01. That gives 7 + 9 = 16
    // frequencies in the merged file.
    EXPECT_EQ(fromA, 7u); // 1000 ... 10 Hz
    EXPECT_EQ(fromB, 9u); // 4.64 ... 0.01 Hz
}

TEST_F(Merger, MergedErrorsAreTheSourcesOwn) {
    // Sources written from sites whose windows overlapped (inflations of 3.15 and 1.4): their
    // errors are wider than the spectra and AVGT alone give, which the merged file keeps.
    EDIWriter w[2];
    const double inflation[2] = {3.15, 1.4};
    for (int i = 0; i < 2; ++i) {
        w[i].headLines = QStringList{QString("DATAID=\"S%1\"").arg(i)};
        w[i].hasHz = true;
        w[i].spectra = spectraBetween(i == 0 ? 1000.0 : 10.0, i == 0 ? 1.0 : 0.01, 1.0 + i);
        for (auto& e : w[i].spectra) {
            // Without a residual on the diagonal, the fit would be exact and the errors would not
            // all be finite.
            e.second.matrix(Ex, Ex) += 40.0; // a residual, so every error is finite
            e.second.matrix(Ey, Ey) += 25.0;
            w[i].overlapInflations[e.first] = inflation[i];
        }
        w[i].save(file(QString("s%1.edi").arg(i)));
    }
    MTMergingTool tool;
    ASSERT_TRUE(tool.loadFile(0, file("s0.edi")));
    ASSERT_TRUE(tool.loadFile(1, file("s1.edi")));
    tool.setSplitFrequency(5.0);
    tool.mergeTo(file("merged.edi"));

    // Slots 0 and 1 hold the two sources' text and slot 2 holds the merged file's text.
    QString texts[3];
    for (int i = 0; i < 3; ++i) {
        QFile f(file(i < 2 ? QString("s%1.edi").arg(i) : "merged.edi"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        texts[i] = QString::fromUtf8(f.readAll());
    }
    const std::vector<double> merged = blockValues(texts[2], ">FREQ"), a = blockValues(texts[0], ">FREQ"),
                              b = blockValues(texts[1], ">FREQ");
    ASSERT_EQ(merged.size(), 16u);
    int compared = 0;
    for (const char* label : {">ZXY.VAR", ">ZYX.VAR", ">ZXX.VAR", ">RHOXY.ERR", ">RHOYX.ERR", ">PHSXY.ERR",
                              ">PHSYX.ERR", ">RHOXX.ERR", ">PHSYY.ERR"}) {
        const std::vector<double> m = blockValues(texts[2], label), va = blockValues(texts[0], label),
                                  vb = blockValues(texts[1], label);
        ASSERT_EQ(m.size(), merged.size()) << label;
        for (size_t k = 0; k < merged.size(); ++k) {
            const bool fromA = merged[k] >= 5.0;
            const std::vector<double>& freqs = fromA ? a : b;
            // The lookup is an exact match on the frequency value, so it relies on the merged file
            // writing each frequency with the same text as its source.
            const auto at = std::find(freqs.begin(), freqs.end(), merged[k]);
            ASSERT_NE(at, freqs.end()) << merged[k];
            const double source = (fromA ? va : vb)[size_t(at - freqs.begin())];
            // The comparison is exact rather than near, because the errors are carried over from
            // the source's text and not computed again.
            EXPECT_EQ(m[k], source) << label << " at " << merged[k] << " Hz";
            ++compared;
        }
    }
    // Nine labels times 16 frequencies makes 144 comparisons. This count shows that no label or
    // frequency was skipped.
    EXPECT_EQ(compared, 9 * 16);
}

TEST_F(Merger, UnusableFilesGiveTheirMessageAndKeepMergeDisabled) {
    EDIWriter good;
    good.headLines = QStringList{"DATAID=\"Good\""};
    good.spectra = spectraBetween(100.0, 1.0, 1.0);
    good.save(file("good.edi"));
    QByteArray text = good.text();
    // The file is cut just before ">=SPECTRASECT" and closed with >END, so its head survives but
    // no spectra section follows.
    writeText(file("nospectra.edi"), text.left(text.indexOf(">=SPECTRASECT")) + ">END\n");
    // row is the offset at which the first line after the ">SPECTRA " header starts. short.edi
    // keeps only the first 40 characters of that line and drops the rest of it.
    const int row = text.indexOf('\n', text.indexOf(">SPECTRA ")) + 1;
    writeText(file("short.edi"), text.left(row + 40) + "\n" + text.mid(text.indexOf('\n', row) + 1));

    const struct {
        QString name;
        QString message;
    } cases[] = {{"missing.edi", "Failed to read "},
                 {"nospectra.edi", "The file nospectra.edi holds no spectra."},
                 {"short.edi", "The file short.edi is damaged and could not be read."}};
    for (const auto& c : cases) {
        // Each case gets a fresh tool, with the good file loaded in slot 0, so a failure left over
        // from one case cannot affect the next.
        MTMergingTool tool;
        ASSERT_TRUE(tool.loadFile(0, file("good.edi")));
        EXPECT_FALSE(tool.loadFile(1, file(c.name))) << c.name.toStdString();
        EXPECT_TRUE(tool.errorText().startsWith(c.message)) << tool.errorText().toStdString();
        EXPECT_FALSE(tool.mergeEnabled()) << c.name.toStdString();
    }

    MTMergingTool tool;
    ASSERT_TRUE(tool.loadFile(0, file("good.edi")));
    ASSERT_TRUE(tool.loadFile(1, file("good.edi")));
    // good.edi spans 100 to 1 Hz. Merging stays enabled even when the split leaves one side with
    // no frequencies at all.
    tool.setSplitFrequency(1000.0); // A has nothing above, B everything below
    EXPECT_TRUE(tool.mergeEnabled());
    tool.setSplitFrequency(0.5); // B has nothing below, A everything above
    EXPECT_TRUE(tool.mergeEnabled());
}

TEST(EDIMergerTest, SplitTakesAAtOrAboveAndBBelow) {
    std::map<double, CrossPowerAvgOut> a, b;
    for (double f : {1.0, 5.0, 10.0})
        a[f].numEstimates = 1;
    for (double f : {1.0, 5.0, 10.0})
        b[f].numEstimates = 2;
    // numEstimates marks which source each entry came from: 1 means A and 2 means B. With a split
    // of 5, both 10 and 5 are taken from A, and 1 is taken from B.
    const auto m = EDIMerger::merge(a, b, 5.0);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.at(10.0).numEstimates, 1u);
    EXPECT_EQ(m.at(5.0).numEstimates, 1u);
    EXPECT_EQ(m.at(1.0).numEstimates, 2u);
}

} // namespace
