// The uncombined PLT file: filtered frequencies, value blocks, header, measurements and failures.
#include "exports/PLTUncombinedExporter.h"

#include "maps/GeonamesCity.h"
#include "procmeta/ProcmetaData.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The off-diagonal impedances and resistivities grow with scale, and every other value is fixed. A
// value in the output therefore shows which frequency it came from.
MTOutParams resultAt(double scale) {
    MTOutParams p;
    TensorResults& t = p.tensor;
    t.zxx = {0.1 * scale, -0.2};
    t.zxy = {10 * scale, 11};
    t.zyx = {-10 * scale, -11};
    t.zyy = {0.3, 0.4};
    t.varZxx = t.varZxy = t.varZyx = t.varZyy = 0.01;
    // The comma operator chains several assignments into one statement.
    t.rhoXY = 100 * scale, t.rhoYX = 90 * scale, t.rhoXX = 1, t.rhoYY = 2;
    t.phsXY = M_PI / 4, t.phsYX = M_PI / 4, t.phsXX = 0.1, t.phsYY = 0.2;
    t.varRhoXY = 100, t.varRhoYX = 100, t.varPhsXY = 0.01, t.varPhsYX = 0.01;
    p.varRhoXX = p.varRhoYY = 4, p.varPhsXX = p.varPhsYY = 0.02;
    p.zStrike = 0.5, p.zSkew = 0.1, p.zEllipticity = 0.2;
    p.tipper.magnitude = 0.3, p.tipper.phase = 0.4, p.tipper.strike = 0.6, p.tipper.skew = 0.7;
    p.tipper.ellipticity = 0.8;
    return p;
}

// The keys are 1, 2, 4 … 2^(n-1) Hz, with scale i+1. For n = 8 the top frequency, 128 Hz, has
// rhoXY 100 × 8 = 800.
std::map<double, MTOutParams> results(int n) {
    std::map<double, MTOutParams> m;
    for (int i = 0; i < n; ++i)
        m[std::pow(2.0, i)] = resultAt(i + 1);
    return m;
}

ProcmetaData metadata() {
    ProcmetaData m;
    // The site name holds a non-ASCII character, which lets the header test check UTF-8 output.
    m.processedSiteName = QString::fromUtf8("Site 7°");
    // The ACQDATE header line is formatted from this start time.
    m.processStart = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    m.location = QGeoCoordinate(-27.4675556, 153.0279, 42.0);
    ChannelProcessInfo hx, hy, rx, ex;
    hx.azimuth = 10;
    hy.azimuth = 95;
    rx.azimuth = 33;
    // Ex's X and X2 in the EMEAS line come from these positive and negative lengths.
    ex.channelInfo.dipoleLengthPositive = 40;
    ex.channelInfo.dipoleLengthNegative = 60;
    m.channels.insert(Hx, hx);
    m.channels.insert(Hy, hy);
    m.channels.insert(Rx, rx);
    m.channels.insert(Ex, ex);
    return m;
}

// Returns the line that starts with label plus the lines after it up to the next '>' line, which
// is one section. The label must start at column 0, unlike lineWith. The list is empty when no
// line matches.
QStringList blockLines(const QString& text, const QString& label) {
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(label)) {
            QStringList block{lines[i]};
            for (int j = i + 1; j < lines.size() && !lines[j].startsWith('>'); ++j)
                block << lines[j];
            return block;
        }
    return {};
}

} // namespace

TEST(PLTUncombinedExporterTest, ValueBlocksRunFromTheHighestFrequencySevenToALine) {
    const ProcmetaData m = metadata();
    // Eight values need a wrapped line, seven fill exactly one line, and zero leave the value line
    // empty.
    for (int n : {8, 7, 0}) {
        SCOPED_TRACE(n);
        PLTUncombinedExporter writer(results(n), m, QString(), 12.5);
        const QString text = writer.text();
        const QStringList freq = blockLines(text, ">FREQ");
        ASSERT_FALSE(freq.isEmpty());
        // The count appears twice: as NFREQ and after the comment marker.
        EXPECT_EQ(freq[0], QString(">FREQ NFREQ=%1 // %1").arg(n));
        const QStringList rho = blockLines(text, ">RHOXY ROT=RHOROT");
        EXPECT_EQ(rho[0], QString(">RHOXY ROT=RHOROT // %1").arg(n));
        if (n == 8) {
            // Seven values of 11 characters make a 77-character line. The eighth wraps alone onto
            // an 11-character line.
            EXPECT_EQ(rho[1].size(), 77);
            EXPECT_EQ(rho[2].size(), 11);
            // Highest first: 2^7 Hz, rho 100 * 8.
            EXPECT_EQ(freq[1].left(11), "  1.280E+02");
            EXPECT_EQ(rho[1].left(11), "  8.000E+02");
            // The last value is the lowest frequency, 1 Hz, with scale 1 and rho 100.
            EXPECT_EQ(rho[2], "  1.000E+02");
        } else if (n == 7) {
            EXPECT_EQ(rho[1].size(), 77);
            // With exactly seven values the line is full and the next line of the block is empty.
            EXPECT_EQ(rho[2], "");
        } else {
            EXPECT_EQ(rho[1], "");
            EXPECT_TRUE(text.contains("NFREQ=0\n"));
        }
        // ZROT repeats the rotation given to the constructor, 12.5, once per frequency. With no
        // frequencies it has no value.
        EXPECT_EQ(blockLines(text, ">ZROT")[1].left(11), n ? "  1.250E+01" : "");
    }
}

TEST(PLTUncombinedExporterTest, QuantitiesAreConvertedAsTheFormatWants) {
    const ProcmetaData m = metadata();
    auto r = results(1);
    const QString text = PLTUncombinedExporter(r, m, QString(), 0).text();
    // A phase of π/4 radians is written in degrees as 45.
    EXPECT_EQ(blockLines(text, ">PHSXY ROT")[1], "  4.500E+01");
    EXPECT_EQ(blockLines(text, ">RHOXY.ERR")[1], "  1.000E+00"); // log10(sqrt(100))
    // ZXYI is the imaginary part of zxy, 11.
    EXPECT_EQ(blockLines(text, ">ZXYI")[1], "  1.100E+01");
    // The strike is converted from 0.5 radians to degrees, 57.2957… being 180/π, and
    // right-justified to 11 characters.
    EXPECT_EQ(blockLines(text, ">ZSTRIKE")[1], QString::number(0.5 * 57.29577951308232, 'E', 3).rightJustified(11));
    // Without Hz the amplitude comment is followed by the strike section.
    EXPECT_TRUE(text.contains("uncombined cross-power export.!\n>!****STRIKE, SKEW, AND ELLIPTICITY"));
}

TEST(PLTUncombinedExporterTest, FrequenciesWithoutEitherResistivityAreDropped) {
    auto r = results(3);
    // At 1 Hz both off-diagonal resistivities are NaN, so that frequency is dropped.
    r[1.0].tensor.rhoXY = r[1.0].tensor.rhoYX = NAN;
    r[2.0].tensor.phsXY = NAN; // one of a pair: kept, written as rendered
    // Diagonal values, which stored legacy results never carry, drop nothing.
    r[4.0].tensor.rhoXX = r[4.0].tensor.rhoYY = r[4.0].tensor.phsXX = r[4.0].tensor.phsYY = NAN;
    const ProcmetaData m = metadata();
    const QString text = PLTUncombinedExporter(r, m, QString(), 0).text();
    // Three frequencies minus the dropped one leave two.
    EXPECT_TRUE(text.contains("NFREQ=2\n"));
    const QStringList phs = blockLines(text, ">PHSXY ROT");
    EXPECT_EQ(phs[0], ">PHSXY ROT=RHOROT // 2");
    // Highest first: 4 Hz gives 45°. The 2 Hz NaN phase is written as QString::number renders it,
    // padded or truncated to 11 characters.
    EXPECT_EQ(phs[1], "  4.500E+01" + QString::number(double(NAN), 'E', 3).rightJustified(11, ' ', true));
}

TEST(PLTUncombinedExporterTest, TipperAndReferenceSectionsFollowTheMetadata) {
    ProcmetaData m = metadata();
    const struct {
        HzType hz;
        ReferenceType reference;
    } cases[] = {{HZ_NONE, REFERENCE_ELECTRIC}, {HZ_PRIMARY_STATION, REFERENCE_MAGNETIC},
                 {HZ_MAGNETIC_STATION, REFERENCE_ELECTRIC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.hz));
        m.hzType = c.hz;
        m.referenceType = c.reference;
        const QString text = PLTUncombinedExporter(results(2), m, QString(), 0).text();
        // The tipper sections appear only when an Hz type is set.
        EXPECT_EQ(text.contains(">TIPMAG // 2\n"), c.hz != HZ_NONE);
        EXPECT_EQ(text.contains(">TSTRIKE // 2\n"), c.hz != HZ_NONE);
        EXPECT_TRUE(text.contains(">HMEAS ID=2.000 CHTYPE=HY X=-1 Y=1 AZM=10 ACQCHAN=CH4\n"));
        // X=40.0 and X2=-60.0 follow the dipole lengths 40 and 60 set in metadata().
        EXPECT_TRUE(text.contains(">EMEAS ID=4.000 CHTYPE=EX X=40.0 Y=-0.1 X2=-60.0 Y2=0.1 ACQCHAN=CH1\n"));
        if (c.reference == REFERENCE_MAGNETIC) {
            // A magnetic reference writes two HMEAS lines that both use Rx's azimuth, 33.
            EXPECT_TRUE(text.contains(">HMEAS ID=6.000 CHTYPE=HX X=1 Y=1 AZM=33 ACQCHAN=CH6\n"));
            EXPECT_TRUE(text.contains(">HMEAS ID=7.000 CHTYPE=HY X=-1 Y=1 AZM=33 ACQCHAN=CH7\n"));
        } else {
            EXPECT_TRUE(text.contains(">EMEAS ID=7.000 CHTYPE=EY X=-0.1 Y=1.0 X2=0.1 Y2=-1.0 ACQCHAN=CH2\n"));
        }
        // With no Hz the file ends on the ellipticity block, which holds 0.2 once for each of the
        // two frequencies, followed by >END.
        EXPECT_TRUE(text.endsWith(">ZELLIP // 2\n  2.000E-01  2.000E-01\n>END\n") == (c.hz == HZ_NONE));
    }
}

TEST(PLTUncombinedExporterTest, HeaderTakesLocationCountryAndFileBy) {
    orvtest::TempDir dir;
    QVector<QString> f(19);
    f[0] = "1", f[1] = f[2] = "Brisbane", f[4] = "-27.47", f[5] = "153.02", f[8] = "AU", f[17] = "Australia/Brisbane";
    // A single tab-separated city line of 19 fields, most of them empty, written to a temporary
    // file.
    QFile cities(QString::fromStdString(dir.writeText("cities.txt", f.toList().join(QChar(9)).toStdString() + "\n")));
    // The city table is a shared singleton, cleared so that cities from other tests cannot affect
    // the COUNTRY lookup.
    GeonamesCity::instance()->clear();
    ASSERT_TRUE(GeonamesCity::instance()->loadGeonamesCityFile(cities));
    // FILEBY is read from this settings key, which is removed again after the check.
    QSettings().setValue("ExportProcessSitesDlg/Export_FileBy", "Field crew");

    ProcmetaData m = metadata();
    PLTUncombinedExporter writer(results(1), m, "INFO BLOCK\n", 0);
    const QString path = QString::fromStdString(dir.file("a.plt"));
    writer.save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(">HEAD\n\n    DATAID=\"Site 7°\"\n")));
    EXPECT_TRUE(text.contains("    FILEBY=\"Field crew\"\n"));
    EXPECT_TRUE(text.contains("    ACQDATE=03/05/24\n"));
    EXPECT_TRUE(text.contains("    COUNTRY=\"AU\"\n"));
    // -27.4675556° gives 0.4675556 × 60 = 28.053 minutes, and 0.053 × 60 ≈ 3.2 seconds, hence
    // -27:28:3.2. ELEV is the altitude, 42.
    EXPECT_TRUE(text.contains("    LAT=-27:28:3.2\n    LON=153:1:40.4\n    ELEV=42\n"));
    // The info text passed to the constructor is placed after EMPTY and before the DEFINEMEAS
    // section.
    EXPECT_TRUE(text.contains("    EMPTY=1.0E+32\n\nINFO BLOCK\n>=DEFINEMEAS\n"));
    EXPECT_TRUE(text.contains("    REFLAT=-27:28:3.2\n    REFLONG=153:1:40.4\n    REFELEV=42\n\n"));
    EXPECT_TRUE(text.contains("SECTID=\"" + QString::fromUtf8("Site 7°") + " PLT\"\nNFREQ=1\n"));
    // Global city and settings state is restored so later tests start clean.
    GeonamesCity::instance()->clear();
    QSettings().remove("ExportProcessSitesDlg/Export_FileBy");

    // An invalid location leaves LAT, LON and the reference coordinates empty.
    m.location = QGeoCoordinate();
    const QString invalid = PLTUncombinedExporter(results(1), m, QString(), 0).text();
    EXPECT_TRUE(invalid.contains("    LAT=\n    LON=\n"));
    EXPECT_TRUE(invalid.contains("    REFLAT=\n    REFLONG=\n"));
}

TEST(PLTUncombinedExporterTest, AnUnwritableFolderThrowsAndLeavesNoFile) {
    orvtest::TempDir dir;
    const ProcmetaData m = metadata();
    // The parent folder "missing" does not exist, so the write cannot succeed.
    const QString path = QString::fromStdString(dir.file("missing/a.plt"));
    try {
        PLTUncombinedExporter(results(2), m, QString(), 0).save(path);
        ADD_FAILURE() << "no error";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
    }
    // A failed save leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(path));
}
