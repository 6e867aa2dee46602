/*
 * Drives CSAMTExporter over real sites made by the fixtures in a temporary project. Site-data
 * export is checked for the exact header, one row per site, workbench and frequency, the
 * accepted-stack percentage of each workbench's own mask, phases in degrees, and metadata taken
 * from each site's own recording. Empty input and an empty path return false. An unwritable target
 * throws and leaves no file. Field export writes one file per recording, named from the chosen
 * path plus the recording folder.
 */
#include "exports/CSAMTExporter.h"

#include "CsamtExportFixtures.h"

#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace csamtexport;

namespace {

// The 18 column names must match the exporter's header byte for byte, spelling included. The
// header has no trailing separator, while every data row ends in ";".
const QString kHeader = "StationID;TimeseriesStart_GPS;TimeseriesEnd_GPS;Latitude[WGS84];Longitude[WGS84];"
                        "GridTrueAzimuth[deg];HAzimuth[deg];AcceptedStacks[%];Frequency[Hz];"
                        "EFieldMagnitude[(V/m)^2];HFieldMagnitue[nT^2];RhoMagnitude[Ohm.m];ImpMagnitude;"
                        "Phase[deg];RhoMagnitudeError[Ohm.m];ImpMagnitudeError;PhaseError[deg];FileVersion";

// The file must end in a newline. Splitting then leaves an empty last piece, which is dropped so
// the list holds exactly the written lines.
QStringList linesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.endsWith('\n'));
    QStringList lines = text.split('\n');
    lines.removeLast();
    return lines;
}

// The project's temporary directory is the root for both the sites and the output files.
struct Survey {
    csamttest::Project project;
    std::string root = project.dir.path();
    QString out(const QString& name) const { return QString::fromStdString(root) + "/" + name; }
};

} // namespace

TEST(CSAMTExporterTest, DataCsvWritesEachWorkbenchWithItsOwnMaskAndDegrees) {
    Survey s;
    Station st(s.root, 10001);
    auto site = st.site(s.project.sitePath(), "L1;100\nA", QGeoCoordinate(-31.5, 116.25));
    // Rejecting stacks 0, 3, 5 and 7 of the ten leaves 6 of 10 accepted, which is written as
    // 60.00.
    const unsigned edited = addWorkbench(*site, "edit", {0, 3, 5, 7});
    // The model shows the edited workbench; the unedited one must still read 100 %.
    StackRejectionModel* model = site->getMaskModel(CsamtE);
    // The model's current workbench is switched to the edited one. The unedited rows must still
    // use their own mask (100 %), and the export must leave this choice in place.
    model->setCurrentWBIndex(model->indexByID(edited, 0));
    // The unedited output holds radians. π/2 and π/4 must come out as 90 and 45 degrees, while the
    // edited output is already in degrees and is written unchanged.
    setOutput(*site, 0, {8.0, 64.0}, Radians, M_PI / 2, M_PI / 4);
    setOutput(*site, edited, {8.0}, Degrees, 45.0, 1.5);

    const QString path = s.out("data.csv");
    CSAMTExporter exporter(path);
    ASSERT_TRUE(exporter.exportSitesToCSV({{site, {0, edited}}}, SiteDataCSVExport));
    EXPECT_EQ(model->getCurrentWBID(), edited);

    const QStringList lines = linesOf(path);
    // There is one header line, two frequency rows (8 and 64 Hz) for the unedited workbench and
    // one row for the edited workbench.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[0].split(';').size(), 18);
    // The start time is followed by an end 600 seconds later. Latitude and longitude have 15
    // decimals, followed by the line true azimuth (12.5) and the H1 azimuth (102.5) set by the
    // station fixture.
    const QString common = "1600000000;1600000600;-31.500000000000000;116.250000000000000;12.5;102.5;";
    // Rows in station-id order: "Unedited" sorts before "edit".
    EXPECT_EQ(lines[1], "L1 100 A - Unedited;" + common + "100.00;8.000000000000000;8.125000000000000;"
                        "8.250000000000000;8.375000000000000;8.500000000000000;90.000000000000000;"
                        "8.625000000000000;8.750000000000000;45.000000000000000;1;")
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("L1 100 A - Unedited;" + common + "100.00;64.000000000000000;"));
    EXPECT_EQ(lines[3], "L1 100 A - edit;" + common + "60.00;8.000000000000000;8.125000000000000;"
                        "8.250000000000000;8.375000000000000;8.500000000000000;45.000000000000000;"
                        "8.625000000000000;8.750000000000000;1.500000000000000;1;")
        << lines[3].toStdString();
    for (const QString& row : lines.mid(1)) {
        // The trailing ";" makes split return one empty field after the 18 values.
        EXPECT_EQ(row.split(';').size(), 19) << row.toStdString(); // 18 values, each ending in ";"
        EXPECT_TRUE(row.endsWith(";1;"));
    }
}

TEST(CSAMTExporterTest, SitesOfOneNameKeepTheirOwnMetadata) {
    Survey s;
    Station first(s.root, 10001);
    // This station's start time is never set, so its row must show the value read for an
    // unreadable start rather than the first site's start.
    Station second(s.root, 10002, false); // start not readable
    auto a = first.site(s.project.sitePath(), "L1-100", QGeoCoordinate(-31.0, 116.0));
    auto b = second.site(s.project.sitePath(), "L1-100", QGeoCoordinate(-32.0, 117.0));
    setOutput(*a, 0, {8.0}, Degrees, 10.0, 1.0);
    setOutput(*b, 0, {8.0}, Degrees, 20.0, 2.0);

    const QString path = s.out("same.csv");
    ASSERT_TRUE(CSAMTExporter(path).exportSitesToCSV({{a, {0}}, {b, {0}}}, SiteDataCSVExport));
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 3);
    // Both rows carry the same station id and their order is not asserted, so rows are keyed by
    // the latitude column.
    QMap<QString, QStringList> byLatitude;
    for (const QString& row : lines.mid(1)) {
        const QStringList v = row.split(';');
        EXPECT_EQ(v[0], "L1-100 - Unedited");
        byLatitude[v[3]] = v;
    }
    ASSERT_TRUE(byLatitude.contains("-31.000000000000000"));
    ASSERT_TRUE(byLatitude.contains("-32.000000000000000"));
    EXPECT_EQ(byLatitude["-31.000000000000000"][2 - 1], "1600000000");
    EXPECT_EQ(byLatitude["-31.000000000000000"][13], "10.000000000000000");
    // Column 1 is TimeseriesStart and column 13 is Phase. An unset start is written as 4294967295.
    EXPECT_EQ(byLatitude["-32.000000000000000"][1], "4294967295");
    EXPECT_EQ(byLatitude["-32.000000000000000"][4], "117.000000000000000");
    EXPECT_EQ(byLatitude["-32.000000000000000"][13], "20.000000000000000");
}

TEST(CSAMTExporterTest, NothingToWriteOrNowhereToWriteIsNotSuccess) {
    Survey s;
    Station st(s.root, 10001);
    auto site = st.site(s.project.sitePath(), "A", QGeoCoordinate(-31.0, 116.0));
    setOutput(*site, 0, {8.0}, Degrees, 10.0, 1.0);

    // An empty site map writes nothing, not even an empty file, and reports failure.
    EXPECT_FALSE(CSAMTExporter(s.out("none.csv")).exportSitesToCSV({}, SiteDataCSVExport));
    EXPECT_FALSE(QFile::exists(s.out("none.csv")));
    EXPECT_FALSE(CSAMTExporter(QString()).exportSitesToCSV({{site, {0}}}, SiteDataCSVExport));

    // A target folder removed before the write: the write error, and no file.
    const QString lost = s.out("removed/data.csv");
    try {
        CSAMTExporter(lost).exportSitesToCSV({{site, {0}}}, SiteDataCSVExport);
        ADD_FAILURE() << "no error for an unwritable target";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
    }
    EXPECT_FALSE(QFile::exists(lost));
}

TEST(CSAMTExporterTest, FieldExportWritesOneFilePerRecording) {
    struct Case {
        QString chosen, folder, expected;
    };
    // Each case gives the chosen file, the recording folder and the expected result. ".csv" is cut
    // from the chosen name, the folder's last component is appended (a trailing separator is
    // ignored), then ".csv" is added back. Backslashes come out as "/".
    const QList<Case> names = {
        {"/data/out.csv", "/surveys/a/10001_2020-01-02-030405", "/data/out10001_2020-01-02-030405.csv"},
        {"/data/Field data - .csv", "/surveys/a/10001_2020-01-02-030405/",
         "/data/Field data - 10001_2020-01-02-030405.csv"},
        {"C:\\data\\out.csv", "C:\\surveys\\10001_2020-01-02-030405", "C:/data/out10001_2020-01-02-030405.csv"},
    };
    for (const Case& c : names)
        EXPECT_EQ(CSAMTExporter::fieldFilePath(c.chosen, c.folder), c.expected) << c.chosen.toStdString();

    Survey s;
    Station st(s.root, 10001);
    // Two sites of the same recording, E and H from it: one field file.
    auto a = st.site(s.project.sitePath(), "A", QGeoCoordinate(-31.0, 116.0));
    auto b = st.site(s.project.sitePath(), "B", QGeoCoordinate(-31.0, 116.0));
    QDir().mkpath(s.out("fields"));
    const QString chosen = s.out("fields/out.csv");
    ASSERT_TRUE(CSAMTExporter(chosen).exportSitesToCSV({{a, {0}}, {b, {0}}}, FieldDataCSVExport));
    const QStringList files = QDir(s.out("fields")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_EQ(files[0], "out" + QDir(st.folder()).dirName() + ".csv");
    EXPECT_GT(QFileInfo(s.out("fields/") + files[0]).size(), 0);
}
