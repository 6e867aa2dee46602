// EDI merger over sources from rotated workbenches and sources without some error blocks: the
// merged MT section describes each source's tensor at its rotation, with the errors it holds.
#include "writers/MTMergingTool.h"

#include "WriterFixtures.h"
#include "support/TempDir.h"
#include "support/WidgetFit.h"
#include "writers/EDIWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace writertest;

namespace {

constexpr double DEGREES = 57.29577951308232;
constexpr double SPLIT = 5.0;

// Four distinct impedance elements: a rotation, or XY and YX swapped, changes every one.
Response threeD() {
    return {cd(3.0, 1.5), cd(15.0, 17.0), cd(-11.0, -9.5), cd(-2.0, 2.5), cd(0.1, 0.05), cd(-0.2, 0.0)};
}

const char* const Z_BLOCKS[] = {">ZXXR", ">ZXXI", ">ZXYR", ">ZXYI", ">ZYXR", ">ZYXI", ">ZYYR", ">ZYYI"};
const char* const RHO_BLOCKS[] = {">RHOXY", ">RHOYX", ">RHOXX", ">RHOYY"};
const char* const PHS_BLOCKS[] = {">PHSXY", ">PHSYX", ">PHSXX", ">PHSYY"};
const char* const ERROR_BLOCKS[] = {">ZXX.VAR",   ">ZXY.VAR",   ">ZYX.VAR",   ">ZYY.VAR",
                                    ">RHOXY.ERR", ">RHOYX.ERR", ">RHOXX.ERR", ">RHOYY.ERR",
                                    ">PHSXY.ERR", ">PHSYX.ERR", ">PHSXX.ERR", ">PHSYY.ERR"};

// A site's export: ten frequencies from hi down to lo, frequency i at rotation degrees(i), with
// a residual so every error is finite; windows that overlapped (inflation) widen the errors
// beyond what the spectra and AVGT alone give.
EDIWriter exportOf(double hi, double lo, double inflation, const std::function<double(int)>& degrees,
                   bool verticalField = true) {
    EDIWriter w;
    w.headLines = QStringList{"DATAID=\"S\"", "STDVERS=\"SEG 1.0\""};
    w.hasHz = true;
    for (int i = 0; i < 10; ++i) {
        const double f = hi * std::pow(lo / hi, i / 9.0);
        CrossPowerAvgOut a = matrixOf(threeD(), verticalField, 1.0 + 0.3 * i, 100 + 7 * i);
        a.matrix(Ex, Ex) += 40.0;
        a.matrix(Ey, Ey) += 25.0;
        a.rotationAngle = degrees(i) / DEGREES;
        w.spectra[f] = a;
        if (inflation > 0.0)
            w.overlapInflations[f] = inflation;
    }
    return w;
}

void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text without the named numeric blocks (label line and its values).
QByteArray withoutBlocks(const QByteArray& text, const QStringList& labels) {
    QStringList kept;
    bool dropping = false;
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        if (line.startsWith('>'))
            dropping = labels.contains(line.section(' ', 0, 0));
        if (!dropping)
            kept << line;
    }
    return kept.join('\n').toUtf8();
}

// The value of a block of a file's MT section at a frequency the file holds.
struct Section {
    QString text;
    std::vector<double> freq;
    double at(const char* label, double f) const {
        const std::vector<double> values = blockValues(text, label);
        const auto k = std::find(freq.begin(), freq.end(), f);
        EXPECT_NE(k, freq.end()) << f;
        EXPECT_EQ(values.size(), freq.size()) << label;
        return k == freq.end() || values.size() != freq.size() ? NAN : values[size_t(k - freq.begin())];
    }
};

Section sectionOf(const QString& path) {
    Section s{readText(path), {}};
    s.freq = blockValues(s.text, ">FREQ");
    return s;
}

struct MergerSources : ::testing::Test {
    void SetUp() override { QCoreApplication::setApplicationVersion("v2.56.1.3"); }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }
    QString file(const QString& name) const { return QString::fromStdString(dir.path()) + "/" + name; }
    orvtest::TempDir dir;
};

TEST_F(MergerSources, MergedSectionIsEachSourcesTensorAtItsRotationWithItsErrors) {
    const struct {
        const char* name;
        std::function<double(int)> a, b;
    } cases[] = {
        {"workbenches rotated by 30 and 90 degrees", [](int) { return 30.0; }, [](int) { return 90.0; }},
        // Strike angles have more digits than the spectra line keeps.
        {"strike-rotated workbenches", [](int i) { return 23.4567 + 1.3579 * i; },
         [](int i) { return -41.0123 - 0.4321 * i; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exportOf(1000.0, 1.0, 3.15, c.a).save(file("a.edi"));
        exportOf(10.0, 0.01, 1.4, c.b).save(file("b.edi"));
        MTMergingTool tool;
        ASSERT_TRUE(tool.loadFile(0, file("a.edi")));
        ASSERT_TRUE(tool.loadFile(1, file("b.edi")));
        tool.setSplitFrequency(SPLIT);
        EXPECT_TRUE(tool.errorText().startsWith("The rotation changes at 5 Hz: "))
            << tool.errorText().toStdString();
        tool.mergeTo(file("merged.edi"));

        const Section merged = sectionOf(file("merged.edi")), a = sectionOf(file("a.edi")),
                      b = sectionOf(file("b.edi"));
        ASSERT_EQ(merged.freq.size(), 16u);
        for (double f : merged.freq) {
            const Section& source = f >= SPLIT ? a : b;
            // Rotation and carried errors are the source's text; the tensor is computed again
            // from spectra of six digits.
            EXPECT_EQ(merged.at(">ZROT", f), source.at(">ZROT", f)) << f << " Hz";
            for (const char* label : ERROR_BLOCKS)
                EXPECT_EQ(merged.at(label, f), source.at(label, f)) << label << " at " << f << " Hz";
            for (const auto& group :
                 {std::vector<const char*>(std::begin(Z_BLOCKS), std::end(Z_BLOCKS)),
                  std::vector<const char*>(std::begin(RHO_BLOCKS), std::end(RHO_BLOCKS)),
                  std::vector<const char*>(std::begin(PHS_BLOCKS), std::end(PHS_BLOCKS))}) {
                double scale = 0.0;
                for (const char* label : group)
                    scale = std::max(scale, std::fabs(source.at(label, f)));
                for (const char* label : group)
                    EXPECT_NEAR(merged.at(label, f), source.at(label, f), 1e-4 * scale)
                        << label << " at " << f << " Hz";
            }
        }
    }
}

TEST_F(MergerSources, BlocksASourceHoldsAreCarriedAndTheRecomputedOnesNamed) {
    const auto unrotated = [](int) { return 0.0; };
    const auto rotated = [](int) { return 30.0; };
    const QStringList diagonal{">RHOXX.ERR", ">RHOYY.ERR", ">PHSXX.ERR", ">PHSYY.ERR"};
    const QString note =
        "b.edi holds no %1 that belong to its spectra at 9 of the 9 frequencies taken from it: "
        "the merged file has them recomputed from the spectra, counting overlapping windows "
        "as independent.";
    const struct {
        const char* name;
        QByteArray b;
        QStringList recomputed;
        const char* named; // in the note
    } cases[] = {
        {"our file without the diagonal errors",
         withoutBlocks(exportOf(10.0, 0.01, 2.5, unrotated).text(), diagonal), diagonal,
         "RHOXX.ERR, RHOYY.ERR, PHSXX.ERR, PHSYY.ERR"},
        // Another program's spectra are taken unrotated: errors of its rotated section do not fit them.
        {"another program's file rotated by 30 degrees",
         asOtherProgram(exportOf(10.0, 0.01, 2.5, rotated).text()),
         QStringList(std::begin(ERROR_BLOCKS), std::end(ERROR_BLOCKS)), "errors"},
    };
    exportOf(1000.0, 1.0, 3.15, unrotated).save(file("a.edi"));
    // What the merged file recomputes: errors that count B's windows as independent (to the
    // rounding of spectra of six digits, which a residual's errors magnify to 1e-4).
    EDIWriter independent = exportOf(10.0, 0.01, 0.0, unrotated);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(file("b.edi"), c.b);
        MTMergingTool tool;
        ASSERT_TRUE(tool.loadFile(0, file("a.edi")));
        ASSERT_TRUE(tool.loadFile(1, file("b.edi")));
        tool.setSplitFrequency(SPLIT);
        EXPECT_EQ(tool.errorText().toStdString(), note.arg(c.named).toStdString());
        tool.mergeTo(file("merged.edi"));

        writeText(file("independent.edi"), independent.text());
        const Section merged = sectionOf(file("merged.edi")), a = sectionOf(file("a.edi")),
                      b = sectionOf(file("b.edi")), fresh = sectionOf(file("independent.edi"));
        ASSERT_EQ(merged.freq.size(), 16u);
        for (double f : merged.freq)
            for (const char* label : ERROR_BLOCKS) {
                if (f >= SPLIT)
                    EXPECT_EQ(merged.at(label, f), a.at(label, f)) << label << " at " << f << " Hz";
                else if (!c.recomputed.contains(label))
                    EXPECT_EQ(merged.at(label, f), b.at(label, f)) << label << " at " << f << " Hz";
                else
                    EXPECT_NEAR(merged.at(label, f), fresh.at(label, f), 1e-3 * fresh.at(label, f))
                        << label << " at " << f << " Hz";
            }

        tool.setSplitFrequency(0.001); // nothing taken from B: nothing recomputed
        EXPECT_EQ(tool.errorText().toStdString(), "");
    }
}

// A warned source below the split, at another rotation than the source above it, both from sites
// whose vertical channel recorded no field: the merged file keeps the warning, says where the
// rotation changes, and holds no tipper, as neither source does.
TEST_F(MergerSources, WarningRotationAndTipperOfBothSourcesReachTheMergedFile) {
    const QString warning = "The windows of the site's recording cannot be laid out again: its error bars "
                            "count overlapping windows as independent and are too narrow";
    // The reader ends an information block at the measurements.
    const QString measurement =
        ">=DEFINEMEAS\n    MAXCHAN=7\n\n>HMEAS ID=1.000 CHTYPE=HX X=0.0 Y=0.0 Z=0.0 AZM=0\n\n";
    const auto rotatedBy = [](double degrees) { return [degrees](int) { return degrees; }; };
    EDIWriter a = exportOf(1000.0, 1.0, 3.15, rotatedBy(30.0), false);
    a.infoBlock = ">INFO MAXINFO=2\n    PROJECT NAME: Survey\n\n";
    a.measurement = measurement;
    a.save(file("a.edi"));
    EDIWriter b = exportOf(10.0, 0.01, 0.0, rotatedBy(90.0), false);
    b.infoBlock = ">INFO MAXINFO=2\n    WARNING: " + warning + "\n\n";
    b.measurement = measurement;
    b.save(file("b.edi"));

    MTMergingTool tool;
    ASSERT_TRUE(tool.loadFile(0, file("a.edi")));
    ASSERT_TRUE(tool.loadFile(1, file("b.edi")));
    tool.setSplitFrequency(SPLIT);
    const QString rotation = "The rotation changes at 5 Hz: the frequencies from a.edi are at 30 degrees, "
                             "those from b.edi at 90 degrees.";
    EXPECT_EQ(tool.errorText().toStdString(), rotation.toStdString());
    tool.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(orvtest::cutTexts(&tool).isEmpty()) << orvtest::lines(orvtest::cutTexts(&tool));
    orvtest::pictureWhenAsked(&tool, "merger-rotation");
    tool.mergeTo(file("merged.edi"));
    const QString text = readText(file("merged.edi"));
    const QString info =
        ">INFO MAXINFO=4\n    PROJECT NAME: Survey\n    WARNING: b.edi (below 5 Hz): " + warning +
        "\n    ROTATION: " + rotation + "\n\n";
    EXPECT_TRUE(text.contains(info)) << text.left(text.indexOf(">=DEFINEMEAS")).toStdString();

    const Section merged = sectionOf(file("merged.edi")), sa = sectionOf(file("a.edi")),
                  sb = sectionOf(file("b.edi"));
    ASSERT_EQ(merged.freq.size(), 16u);
    for (const char* label : {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP", ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"}) {
        // Each source has the block, with the empty value at every frequency; the merged file none.
        for (const Section* source : {&sa, &sb})
            EXPECT_EQ(blockValues(source->text, label), std::vector<double>(10, EDIWriter::EMPTY)) << label;
        EXPECT_TRUE(blockValues(merged.text, label).empty()) << label;
    }

    // Nothing taken from B: neither its warning nor a change of rotation.
    tool.setSplitFrequency(0.001);
    EXPECT_EQ(tool.errorText().toStdString(), "");
    tool.mergeTo(file("merged.edi"));
    const QString above = readText(file("merged.edi"));
    EXPECT_TRUE(above.contains(">INFO MAXINFO=2\n    PROJECT NAME: Survey\n\n"))
        << above.left(600).toStdString();
    EXPECT_FALSE(above.contains("WARNING")) << above.left(600).toStdString();
}

} // namespace
