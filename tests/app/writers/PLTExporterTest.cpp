// PLT files of processed MT sites and the value blocks shared with the uncombined PLT writer.
#include "writers/PLTExporter.h"

#include "WriterFixtures.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"
#include "writers/ValueBlockWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

using namespace writertest;

namespace {

QString readText(const QString& path) {
    QFile f(path);
    // An empty string comes back when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The cells of each row of the MT results table; none without its title row.
std::vector<QStringList> tableRows(const QString& text) {
    const QStringList lines = text.split('\n');
    // The title row is the first line that starts with '!' and contains FREQ. indexOf gives -1
    // when there is none, and the loop below then yields no rows.
    const int titleRow = lines.indexOf(QRegularExpression("^!.*FREQ.*"));
    EXPECT_GT(titleRow, 0);
    std::vector<QStringList> rows;
    // Rows are collected until the line ">END" or the end of the text, whichever comes first.
    for (int i = titleRow + 1; titleRow > 0 && i < lines.size() && lines[i] != ">END"; ++i)
        rows.push_back(lines[i].split(' ', Qt::SkipEmptyParts));
    return rows;
}

MTProcessOutput outputOf(bool withHz) {
    std::map<double, CrossPowerAvgOut> m;
    // The third argument is 1/f, so the three rows hold different matrices; the expected rho of
    // 100/f follows from it.
    for (double f : {0.5, 1.0, 8.0})
        m[f] = matrixOf(halfSpace(), withHz, 1.0 / f);
    MTProcessOutput out;
    out.setAvgMatrices(m);
    return out;
}

TEST(ValueBlockWriterTest, SevenValuesToALineAndOneLineEndAfterTheLast) {
    const struct {
        size_t count;
        QString expected;
    } cases[] = {
        {0, ">ZROT // 0\n\n"},
        {7, ">ZROT // 7\n" + QString("  1.000E+00").repeated(7) + "\n\n"},
        {8, ">ZROT // 8\n" + QString("  1.000E+00").repeated(7) + "\n  1.000E+00\n"},
    };
    for (const auto& c : cases) {
        // The third argument sets the digits after the point: 3 gives 1.000E+00 and 5 gives
        // -1.25000E+01. A count of 0 or 7 ends with a blank line, while 8 wraps its last value
        // onto a second line and ends with a single newline.
        const QString text = ValueBlockWriter::write(">ZROT // ", std::vector<double>(c.count, 1.0), 3);
        EXPECT_EQ(text, c.expected) << c.count;
    }
    EXPECT_EQ(ValueBlockWriter::write(">A // ", {-12.5}, 5), ">A // 1\n -1.25000E+01\n");
}

TEST(PLTExporterTest, HeaderInformationAndOneRowPerFrequencyFromTheHighest) {
    orvtest::TempDir dir;
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    // FILEBY in the head is read from this setting. The setting is removed, and the version
    // cleared, at the end of the test.
    QSettings().setValue("ExportProcessSitesDlg/Export_FileBy", "Field crew 3");
    const QString path = QString::fromStdString(dir.path()) + "/a.plt";
    for (bool withHz : {true, false}) {
        const ProcmetaData meta = siteMetadata(withHz);
        PLTExporter(outputOf(withHz), meta, ">INFO MAXINFO=4\nnotes\n\n").save(path);
        const QString text = readText(path);
        const QStringList lines = text.split('\n');
        // FILEDATE is today's date in MM/dd/yy form, and PROGVERS joins the application name with
        // the version set above. The info block is copied into the file exactly as it was passed
        // in.
        const QStringList head{">HEAD",
                               "",
                               "    DATAID=\"Site A\"",
                               "    ACQBY=\"\"",
                               "    FILEBY=\"Field crew 3\"",
                               "    ACQDATE=05/06/24",
                               "    FILEDATE=" + QDate::currentDate().toString("MM/dd/yy"),
                               "    COUNTRY=\"\"",
                               "    LAT=-27:28:3.0",
                               "    LON=153:1:41.2",
                               "    ELEV=42",
                               "    UNITS=M",
                               "    STDVERS=\"SEG 1.0\"",
                               "    PROGVERS=\"OrvantaTests v2.56.1.3\"",
                               "    PROGDATE=\"\"",
                               "    EMPTY=1.0E+32",
                               "",
                               ">INFO MAXINFO=4",
                               "notes",
                               ""};
        ASSERT_GE(lines.size(), head.size());
        EXPECT_EQ(lines.mid(0, head.size()), head);
        const int titleRow = lines.indexOf(QRegularExpression("^!.*FREQ.*"));
        ASSERT_GT(titleRow, 0);
        EXPECT_EQ(lines[titleRow].contains("TZXR"), withHz);
        std::vector<double> freqs;
        // The three rows come from highest frequency to lowest, the reverse of the map's order.
        for (int i = titleRow + 1; i < titleRow + 4; ++i) {
            const QStringList cells = lines[i].split(' ', Qt::SkipEmptyParts);
            // The vertical field adds four tipper columns, TZXR, TZXI, TZYR and TZYI, to the ten
            // columns that every row has.
            ASSERT_EQ(cells.size(), withHz ? 14 : 10) << lines[i].toStdString();
            freqs.push_back(cells[0].toDouble());
            const double f = cells[0].toDouble();
            // The tolerance scales with 1/f. For example, at 8 Hz rho xy must be 12.5 within
            // 1.25e-4.
            EXPECT_NEAR(cells[2].toDouble(), 100.0 / f, 1e-3 / f); // rho xy: the 1 Hz impedance at every f
            EXPECT_NEAR(cells[4].toDouble(), 45.0, 1e-4);          // phase xy
            if (withHz) {
                EXPECT_NEAR(cells[10].toDouble(), 0.1, 1e-6); // Tzx real
            }
        }
        EXPECT_EQ(freqs, (std::vector<double>{8.0, 1.0, 0.5}));
        // ">END" must follow the third row directly, with no extra rows in between.
        EXPECT_EQ(lines[titleRow + 4], ">END");
    }
    // The setting is cleared so that later tests start without this FILEBY value.
    QSettings().remove("ExportProcessSitesDlg");
    QCoreApplication::setApplicationVersion(QString());
}

TEST(PLTExporterTest, ASiteDeclaringTheVerticalFieldWithoutItInItsSpectraHasNoTipperPart) {
    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.path()) + "/a.plt";
    // The metadata declares a vertical field but the spectra have none. Each row still has 14
    // columns, and the four tipper columns hold the empty value 1.0E+32 that the head declares.
    PLTExporter(outputOf(false), siteMetadata(true), QString()).save(path);
    const std::vector<QStringList> rows = tableRows(readText(path));
    ASSERT_EQ(rows.size(), 3u);
    for (const QStringList& cells : rows) {
        ASSERT_EQ(cells.size(), 14) << cells.join(' ').toStdString();
        // TZXR TZXI TZYR TZYI
        EXPECT_EQ(cells.mid(10), (QStringList{"1.00000E+32", "1.00000E+32", "1.00000E+32", "1.00000E+32"}))
            << cells.join(' ').toStdString();
    }
}

TEST(PLTExporterTest, FrequencyWithEveryEstimateMaskedHasNoRow) {
    std::map<double, CrossPowerAvgOut> m;
    for (double f : {0.5, 1.0, 8.0})
        m[f] = matrixOf(halfSpace(), false, 1.0 / f);
    // A last argument of 0 gives these frequencies zero estimates. 4 Hz still has a nonzero
    // matrix, yet it has no row either.
    m[2.0] = matrixOf(halfSpace(), false, 0.0, 0);  // what the editor leaves when it masks all
    m[4.0] = matrixOf(halfSpace(), false, 0.25, 0); // counts decide, not the leftover matrix
    MTProcessOutput out;
    out.setAvgMatrices(m);
    const ProcmetaData meta = siteMetadata(false);
    std::vector<double> freqs;
    for (const QStringList& cells : tableRows(PLTExporter(out, meta, QString()).text())) {
        ASSERT_EQ(cells.size(), 10) << cells.join(' ').toStdString();
        freqs.push_back(cells[0].toDouble());
        EXPECT_NEAR(cells[2].toDouble(), 100.0 / freqs.back(), 1e-3 / freqs.back());
    }
    EXPECT_EQ(freqs, (std::vector<double>{8.0, 1.0, 0.5}));
}

// As in the EDI file: windows that overlap into two or fewer independent estimates give no
// error, and their row gives way to a line that names them.
TEST(PLTExporterTest, TooFewIndependentEstimatesAreLeftOutAndNamed) {
    std::map<double, CrossPowerAvgOut> m;
    MTProcessOutput out;
    // Every frequency has an inflation of 2.5. The frequencies with 4 and 2 estimates, 1 and 0.5
    // Hz, are expected to fall at or under the limit, while 8 Hz with 100 estimates is not.
    for (const auto& r : {std::make_pair(8.0, 100u), std::make_pair(1.0, 4u), std::make_pair(0.5, 2u)}) {
        CrossPowerAvgOut a = matrixOf(halfSpace(), false, 1.0 / r.first, r.second);
        a.matrix(Ex, Ex) += 40.0; // residuals: the fit is not exact
        a.matrix(Ey, Ey) += 25.0;
        m[r.first] = a;
        out.resultHandler.overlapInflations[r.first] = 2.5;
    }
    out.setAvgMatrices(m);
    const ProcmetaData meta = siteMetadata(false);
    const QString text = PLTExporter(out, meta, ">INFO MAXINFO=2\nnotes\n\n").text();
    // MAXINFO rises from 2 to 3 because the LEFT OUT line is added. The left-out frequencies are
    // listed from highest to lowest.
    EXPECT_TRUE(
        text.contains(">INFO MAXINFO=3\nnotes\n    LEFT OUT: 1, 0.5 Hz, whose impedances rest on too few "
                      "windows to give an error\n\n"))
        << text.toStdString();
    std::vector<double> freqs;
    for (const QStringList& cells : tableRows(text)) {
        ASSERT_EQ(cells.size(), 10) << cells.join(' ').toStdString();
        freqs.push_back(cells[0].toDouble());
        // Columns 3, 5, 7 and 9 are the errors. Each must stay below 1e31, so none may be the
        // empty value of 1e32.
        for (int c : {3, 5, 7, 9}) // the errors
            EXPECT_LT(cells[c].toDouble(), 1e31) << cells.join(' ').toStdString();
    }
    EXPECT_EQ(freqs, (std::vector<double>{8.0}));
}

TEST(PLTExporterTest, UnwritableFolderThrowsAndLeavesNoFile) {
    orvtest::TempDir dir;
    // A regular file stands where the folder would have to be, so nothing can be created under its
    // path.
    const QString blocker = QString::fromStdString(dir.path()) + "/file";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const ProcmetaData meta = siteMetadata(false);
    try {
        PLTExporter(outputOf(false), meta, QString()).save(blocker + "/a.plt");
        FAIL() << "no error";
    } catch (const VtException& e) {
        // Saving must throw a VtException of type VT_WRITING_FAILED, and no file may exist at the
        // target path afterwards.
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
    }
    EXPECT_FALSE(QFileInfo::exists(blocker + "/a.plt"));
}

} // namespace
