// EDI files of processed MT sites: round trip through the reader, MT section, fixed columns.
#include "writers/EDIExporter.h"

#include "WriterFixtures.h"
#include "sites/MTProcessSite.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/EDIParser.h"
#include "writers/EDIWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace writertest;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EDIFixture : ::testing::Test {
    // A fixed version string gives PROGVERS a known value; TearDown resets it so later tests do
    // not inherit it.
    void SetUp() override { QCoreApplication::setApplicationVersion("v2.56.1.3"); }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }

    QSharedPointer<MTProcessSite> site(bool withHz) {
        ProcmetaHandler h;
        h.loadFromMemory(siteMetadata(withHz));
        return QSharedPointer<MTProcessSite>::create(folder() + "/site", h);
    }
    // 1 Hz half-space, 10 Hz scaled copy, 0.1 Hz with no magnetic power at all.
    std::map<double, CrossPowerAvgOut> averages(bool withHz) {
        std::map<double, CrossPowerAvgOut> m;
        m[1.0] = matrixOf(halfSpace(), withHz, 1.0, 240);
        m[10.0] = matrixOf(halfSpace(), withHz, 3.0e-4, 960);
        CrossPowerAvgOut dead = matrixOf(halfSpace(), withHz, 1.0, 12);
        // Zeroes rows and columns 2 to 6 in both triangles. With Hz, i = 4 is skipped, but (4,2),
        // (4,3), (4,5) and (4,6) are still zeroed when j = 4, so only Hz's autopower and its
        // cross-powers with channels 0 and 1 survive.
        for (int i = 2; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                if (i != 4 || !withHz)
                    dead.matrix(i, j) = dead.matrix(j, i) = 0.0;
        m[0.1] = dead;
        return m;
    }
    // Returns the name as given; for a name without .edi this differs from the file actually
    // written.
    QString write(bool withHz, const QString& info = QString(), const QString& name = "out.edi") {
        EDIExporter exporter(site(withHz), averages(withHz), info, nullptr);
        exporter.saveEDI(folder() + "/" + name);
        return folder() + "/" + name;
    }
    QString folder() const { return QString::fromStdString(dir.path()); }
    orvtest::TempDir dir;
};

TEST_F(EDIFixture, ReaderGetsBackEveryMatrixInTheCurrentLayout) {
    const QString path = write(true);
    EDIParser parser;
    parser.parse(path.toStdString());
    EXPECT_EQ(parser.spectraVersion, 2);
    const auto expected = averages(true);
    // All three frequencies must come back, including the 0.1 Hz matrix that has no magnetic
    // power, each within 1e-5 and with the same estimate count.
    ASSERT_EQ(parser.crossPowers.size(), expected.size());
    for (const auto& e : expected) {
        const auto found = parser.crossPowers.find(e.first);
        ASSERT_NE(found, parser.crossPowers.end()) << e.first;
        EXPECT_LT(matrixDifference(e.second, found->second), 1e-5) << e.first;
        EXPECT_EQ(found->second.numEstimates, e.second.numEstimates);
    }
}

TEST_F(EDIFixture, MTSectionHoldsTheChosenEarthAndEmptyValuesWhereTheEngineGivesNone) {
    const QString text = QString::fromUtf8(readAll(write(true)));
    // Highest frequency first: 10, 1, 0.1 Hz.
    EXPECT_EQ(blockValues(text, ">FREQ"), (std::vector<double>{10.0, 1.0, 0.1}));
    const Response r = halfSpace();
    const struct {
        const char* label;
        double value;
    } atOneHz[] = {{">ZXYR", r.zxy.real()}, {">ZXYI", r.zxy.imag()}, {">ZYXR", r.zyx.real()},
                   {">ZYXI", r.zyx.imag()}, {">RHOXY", 100.0},       {">RHOYX", 100.0},
                   {">PHSXY", 45.0},        {">PHSYX", -135.0},      {">TXR.EXP", 0.1},
                   {">TXI.EXP", 0.05},      {">TYR.EXP", -0.2},      {">TYI.EXP", 0.0}};
    for (const auto& c : atOneHz) {
        const auto v = blockValues(text, c.label);
        ASSERT_EQ(v.size(), 3u) << c.label;
        // The relative tolerance plus 1e-6 lets a zero value such as TYI compare without a
        // zero-width bound.
        EXPECT_NEAR(v[1], c.value, std::fabs(c.value) * 1e-5 + 1e-6) << c.label;
        // Index 2 is 0.1 Hz, where the zeroed magnetic channels leave no impedance, so every block
        // holds the 1.0E32 empty value there.
        EXPECT_EQ(v[2], 1.0E32) << c.label << " at the frequency without magnetic power";
    }
    EXPECT_NEAR(blockValues(text, ">ZXYR")[0], r.zxy.real(), 1e-4); // a scaled matrix keeps Z
    EXPECT_TRUE(text.startsWith(">HEAD"));
    EXPECT_TRUE(text.endsWith(">END\n"));
    EXPECT_TRUE(text.contains("PROGVERS=\"v2.56.1.3 Orvanta\""));
}

TEST_F(EDIFixture, SiteWithoutHzHasNoTipperBlocks) {
    const QString text = QString::fromUtf8(readAll(write(false)));
    for (const char* label : {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP", ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"})
        EXPECT_TRUE(blockValues(text, label).empty()) << label;
    EXPECT_FALSE(text.contains("CHTYPE=HZ"));
    EXPECT_EQ(blockValues(text, ">RHOXY").size(), 3u);
}

TEST_F(EDIFixture, InformationBlockStandsRightAfterTheHead) {
    const QString info = ">INFO MAXINFO=12\nProcessed well\n\n";
    const QString with = QString::fromUtf8(readAll(write(true, info, "a.edi")));
    const QString without = QString::fromUtf8(readAll(write(true, QString(), "b.edi")));
    // The first blank line after EMPTY= ends the head; the +2 skips both newlines, so the
    // information block must start exactly there.
    const int headEnd = with.indexOf("\n\n", with.indexOf("EMPTY=")) + 2;
    EXPECT_EQ(with.mid(headEnd, info.size()), info);
    EXPECT_FALSE(without.contains(">INFO"));
    EXPECT_TRUE(without.mid(without.indexOf("\n\n", without.indexOf("EMPTY=")) + 2).startsWith(">=DEFINEMEAS"));
}

TEST_F(EDIFixture, BytesDoNotDependOnTheUserLocale) {
    const QByteArray plain = readAll(write(true, QString(), "c.edi"));
    // German formatting uses a comma as decimal separator; identical bytes show that numbers are
    // written independently of the default locale. The default is reset before the comparison, so
    // it is restored even if the check fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray german = readAll(write(true, QString(), "d.edi"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(plain, german);
}

TEST_F(EDIFixture, SuffixIsAddedOnlyWhenMissing) {
    write(true, QString(), "plain");
    write(true, QString(), "named.edi");
    EXPECT_TRUE(QFileInfo::exists(folder() + "/plain.edi"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/named.edi"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/named.edi.edi"));
}

TEST_F(EDIFixture, TinyAndMissingSpectraValuesKeepEveryColumnInPlace) {
    std::map<double, CrossPowerAvgOut> m{{1.0, matrixOf(halfSpace(), true)}};
    // A tiny autopower must come back as exactly 0 without shifting the other columns.
    m[1.0].matrix(2, 2) = 1e-120; // Hx autopower
    // Missing where the impedance's errors do not need it (without them the frequency is left out).
    m[1.0].matrix(4, 4) = std::numeric_limits<double>::quiet_NaN(); // Hz autopower
    const CrossPowerAvgOut original = m[1.0];
    EDIExporter(site(true), m, QString(), nullptr).saveEDI(folder() + "/cols.edi");
    EDIParser parser;
    parser.parse((folder() + "/cols.edi").toStdString());
    const CrossPowerAvgOut& back = parser.crossPowers.at(1.0);
    EXPECT_EQ(back.matrix(2, 2).real(), 0.0);
    EXPECT_EQ(back.matrix(4, 4).real(), 1.0E32);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            if (!((i == 4 && j == 4) || (i == 2 && j == 2))) {
                EXPECT_NEAR(std::abs(back.matrix(i, j) - original.matrix(i, j)), 0.0,
                            std::abs(original.matrix(i, j)) * 1e-5 + 1e-12)
                    << i << "," << j;
            }
    const QStringList lines = QString::fromUtf8(readAll(folder() + "/cols.edi")).split('\n');
    const int block = lines.indexOf(QRegularExpression("^>SPECTRA .*"));
    ASSERT_GT(block, 0);
    // The seven rows after the first SPECTRA label are exactly 91 characters each, whether they
    // hold ordinary, tiny or empty values.
    for (int r = block + 1; r <= block + 7; ++r)
        EXPECT_EQ(lines[r].size(), 91) << lines[r].toStdString();
}

// A frequency whose estimates are all masked was not measured: no zero spectrum and no Z = 0 for
// it, and the counts of both sections say what is written.
TEST_F(EDIFixture, FrequenciesWithNothingMeasuredAreLeftOut) {
    const struct {
        const char* name;
        CrossPowerAvgOut absent;
    } cases[] = {{"every estimate masked", matrixOf(halfSpace(), true, 1.0, 0)},
                 {"zero spectrum", matrixOf(halfSpace(), true, 0.0, 240)}};
    for (const auto& c : cases) {
        std::map<double, CrossPowerAvgOut> m = averages(true);
        m[3.0] = c.absent;
        EDIExporter(site(true), m, QString(), nullptr).saveEDI(folder() + "/masked.edi");
        const QString text = QString::fromUtf8(readAll(folder() + "/masked.edi"));
        EXPECT_EQ(blockValues(text, ">FREQ"), (std::vector<double>{10.0, 1.0, 0.1})) << c.name;
        EXPECT_EQ(blockValues(text, ">RHOXY").size(), 3u) << c.name;
        // One NFREQ=3 for the spectra section and one for the MT section; counting the inserted 3
        // Hz would give 4.
        EXPECT_EQ(text.count("NFREQ=3\n"), 2) << c.name;
        // The trailing space keeps a frequency such as 3.5 from matching.
        EXPECT_FALSE(text.contains(">SPECTRA FREQ=3 ")) << c.name;

        EDIParser parser;
        parser.parse((folder() + "/masked.edi").toStdString());
        const auto expected = averages(true);
        ASSERT_EQ(parser.crossPowers.size(), expected.size()) << c.name;
        for (const auto& e : expected)
            EXPECT_LT(matrixDifference(e.second, parser.crossPowers.at(e.first)), 1e-5) << c.name << " " << e.first;
    }
}

TEST_F(EDIFixture, FailedWritesThrowAndKeepTheEarlierFile) {
    const QString path = write(true, QString(), "keep.edi");
    const QByteArray before = readAll(path);
    // A plain file named "file", so a target inside it has a parent that is not a directory.
    QFile blocker(folder() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* name;
        QString target;
        rlim_t limit;
    } cases[] = {{"full disk", path, 1000}, {"folder is a file", folder() + "/file/x.edi", RLIM_INFINITY}};
    for (const auto& c : cases) {
        bool thrown = false;
        try {
            orvtest::FileSizeLimit limit(c.limit);
            EDIExporter(site(false), averages(false), QString(), nullptr).saveEDI(c.target);
        } catch (const VtException& e) {
            thrown = true;
            EXPECT_EQ(e.type, VT_WRITING_FAILED) << c.name;
            EXPECT_NE(std::string(e.what()).find("location is not writable"), std::string::npos) << c.name;
        }
        EXPECT_TRUE(thrown) << c.name;
    }
    EXPECT_EQ(readAll(path), before);
    // Only keep.edi and the blocker may remain after both failures.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

} // namespace

namespace {

// Frequencies whose windows overlap into two or fewer independent estimates leave no degree of
// freedom for an error: they are named in the information block instead of written with EMPTY
// errors, which a reader takes for 0.
TEST(EDIWriterTest, TooFewIndependentEstimatesAreLeftOutAndNamed) {
    EDIWriter w;
    w.headLines = QStringList{"DATAID=\"S\""};
    w.infoBlock = ">INFO MAXINFO=2\n    PROJECT NAME: P\n\n";
    const struct {
        double f;
        uint64_t windows;
        double inflation;
    } rows[] = {{8.0, 100, 1.0}, {1.0, 4, 2.5}, {0.5, 2, 1.0}, {0.25, 2, 2.5}};
    for (const auto& r : rows) {
        CrossPowerAvgOut a = matrixOf(halfSpace(), false, 1.0 / r.f, r.windows);
        a.matrix(Ex, Ex) += 40.0; // residuals: the fit is not exact
        a.matrix(Ey, Ey) += 25.0;
        w.spectra[r.f] = a;
        w.overlapInflations[r.f] = r.inflation;
    }
    const QString text = QString::fromUtf8(w.text());
    // MAXINFO rises from 2 to 3 because one line is appended, and the left-out frequencies are
    // listed highest first.
    EXPECT_TRUE(
        text.contains(">INFO MAXINFO=3\n    PROJECT NAME: P\n    LEFT OUT: 1, 0.5, 0.25 Hz, whose impedances "
                      "rest on too few windows to give an error\n\n"))
        << text.left(400).toStdString();
    EXPECT_EQ(blockValues(text, ">FREQ"), (std::vector<double>{8.0}));
    for (const char* f : {"1", "0.5", "0.25"})
        EXPECT_FALSE(text.contains(QString(">SPECTRA FREQ=%1 ").arg(f))) << text.toStdString();
    for (const char* label : {">ZXX.VAR", ">ZXY.VAR", ">ZYX.VAR", ">ZYY.VAR", ">RHOXY.ERR", ">PHSYX.ERR"})
        for (double v : blockValues(text, label))
            EXPECT_LT(v, 1e31) << label;
}

} // namespace
