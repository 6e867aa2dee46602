/*
 * Builds site reports from two synthetic processed sites in a temporary project and checks the
 * saved files from outside the generator. PDF page counts, text and a cover image come from the
 * pdfinfo, pdftotext and pdftoppm tools, and ODF files are opened by a small zip reader built on
 * zlib. SetUp writes each site's calibration files, replaces two output containers with synthetic
 * curves, and points every map's tile service at a local port where nothing listens, so map pages
 * are drawn without tiles. Each test adds sections to a SiteReportGenerator, saves, and reads the
 * result back; TearDown clears the map hook.
 */
#include "writers/SiteReportGenerator.h"

#include "maps/Map.h"
#include "maps/VtStaticMapLayer.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticReportData.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkProxy>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>


namespace {

// Gives an empty array when the file cannot be opened, so a missing report fails the later
// comparisons instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the tool's standard output; a tool that is absent or runs past 60 seconds yields an
// empty string, which makes pdfPages return -1 and every text search fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// ORV_SAVE_REPORT=<folder> keeps a copy of a generated report for a look at its pages.
void keep(const QString& path) {
    const QString folder = qEnvironmentVariable("ORV_SAVE_REPORT");
    if (!folder.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so an older copy of the same name is
        // removed first.
        QFile::remove(folder + "/" + QFileInfo(path).fileName());
        QFile::copy(path, folder + "/" + QFileInfo(path).fileName());
    }
}

int pdfPages(const QString& path) {
    keep(path);
    // Takes the "Pages:" line of pdfinfo; mid(6) drops those six characters, so "Pages:
    // 9" gives 9.
    for (const QString& line : run("pdfinfo", {path}).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// -layout keeps the page's column arrangement, and "-" sends the text to standard output instead
// of a file.
QString pdfText(const QString& path) {
    // Ligatures of the page font come back as one character.
    return run("pdftotext", {"-layout", path, "-"}).replace(QChar(0xFB01), "fi").replace(QChar(0xFB02), "fl");
}

// A zip read with zlib alone: entry names in central-directory order and their inflated bytes.
struct ZipEntry {
    QString name;
    QByteArray data;
};

QList<ZipEntry> readZip(const QByteArray& zip) {
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    QList<ZipEntry> entries;
    // The end-of-central-directory record is at least 22 bytes long, so the backward search for
    // its signature starts 22 bytes before the end; the entry count sits at offset 10 of that
    // record and the directory's start at offset 16.
    int end = zip.size() - 22;
    while (end >= 0 && u32(end) != 0x06054b50)
        --end;
    if (end < 0)
        return entries;
    const int count = u16(end + 10);
    int at = int(u32(end + 16));
    // Stops at the stated count or at the first header without the central-directory signature;
    // each header gives method, compressed and full size, name length, and the offset of the
    // entry's local header.
    for (int i = 0; i < count && u32(at) == 0x02014b50; ++i) {
        const int method = u16(at + 10);
        const int packed = int(u32(at + 20));
        const int size = int(u32(at + 24));
        const int nameLength = u16(at + 28);
        const int skip = nameLength + u16(at + 30) + u16(at + 32);
        const int local = int(u32(at + 42));
        ZipEntry e;
        e.name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // The local header is 30 fixed bytes plus its own name and extra field, whose lengths may
        // differ from the central copy, so both are read here to find where the data begins.
        const int data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        // Method 0 is stored data and is copied as is; any other method is inflated as raw
        // deflate.
        if (method == 0) {
            e.data = raw;
        } else {
            e.data.resize(size);
            z_stream s{};
            // -MAX_WBITS selects raw deflate without a zlib header, and the output buffer is sized
            // from the central directory's uncompressed size.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
            s.avail_in = uInt(raw.size());
            s.next_out = reinterpret_cast<Bytef*>(e.data.data());
            s.avail_out = uInt(size);
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
        }
        entries.append(e);
        // Skips the fixed 46 bytes plus name, extra field and comment to reach the next central
        // header.
        at += 46 + skip;
    }
    return entries;
}


struct SiteReportTest : ::testing::Test {
    void SetUp() override {
        // Keeps the localhost tile requests from being routed through any configured application
        // proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // A port that was just free: nothing answers there.
        QTcpServer probe;
        // Port 0 lets the system choose a free port; closing the server right after leaves that
        // port with no listener.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        SiteReportGenerator::setMapPreparation([port](Map& map) {
            map.getMapLayer()->setServiceEndpoint(false, QString("127.0.0.1:%1/tiles").arg(port));
            map.getMapLayer()->setProbeAddress(QUrl(QString("http://127.0.0.1:%1/").arg(port)));
            // The 500 ms transfer timeout bounds how long each map page waits on the dead
            // endpoint.
            map.getMapLayer()->setTransferTimeout(500);
        });
        // The cover shows this stored name, and two tests look for it in the saved output.
        QSettings().setValue("ExportProcessSitesDlg/Export_FileBy", "Field Crew Seven");
        project = QString::fromStdString(dir.path()) + "/Survey North";
        QDir().mkpath(project + "/_process_sites");
        // Each site enters the map with entries 0 and 1, matching the two output containers
        // makeSite fills; the first name carries markup to check that it is shown or escaped,
        // never interpreted.
        sites.insert(makeSite("a", "A&B <b>1</b>", {46.0, 8.0}, "sensorA.cal"), {0, 1});
        sites.insert(makeSite("b", "Ridge 2", {46.01, 8.02}, "sensorB.cal"), {0, 1});
    }
    // Clearing the hook keeps the dead endpoint from reaching tests outside this fixture.
    void TearDown() override { SiteReportGenerator::setMapPreparation(nullptr); }

    QSharedPointer<MTProcessSite> makeSite(const QString& id, const QString& name, const QGeoCoordinate& where,
                                           const QString& sensorCal) {
        const QString folder = project + "/_process_sites/" + id;
        QDir().mkpath(folder);
        ProcmetaData d;
        d.loadFailed = false;
        d.uuid = id;
        d.processedSiteName = name;
        d.location = where;
        d.processStart = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
        // 7260 seconds puts the stop two hours and one minute after the start.
        d.processStop = d.processStart.addSecs(7260);
        d.robustEnabled = true;
        d.robustThreshold = 2.5f;
        d.robustMaxRejectionRatio = 0.3f;
        for (ProcessingComponents c : {Ex, Ey, Hx, Hy}) {
            ChannelProcessInfo info;
            info.receiverCalFile = "receiver.cal";
            // Only the magnetic channels name the sensor file, while all four share receiver.cal,
            // so each site folder holds two calibration files.
            if (c == Hx || c == Hy)
                info.sensorCalFile = sensorCal;
            d.channels.insert(c, info);
        }
        orvtest::writeFileBytes((folder + "/" + sensorCal).toStdString(),
                                orvtest::reportCalBytes(5, sensorCal.left(7).toStdString(), {"H1"}));
        orvtest::writeFileBytes((folder + "/receiver.cal").toStdString(),
                                orvtest::reportCalBytes(6, "1234", {"E1", "E2", "H1", "H2"}));
        ProcmetaHandler h;
        h.loadFromMemory(d);
        auto site = QSharedPointer<MTProcessSite>::create(folder, h);
        // The casts assign only the SiteGraphData part of each output; entry 0 gets 25 synthetic
        // points and entry 1 gets 18.
        static_cast<SiteGraphData&>(site->getOutputContainer()[0]) = orvtest::reportCurves(25, 100.0);
        static_cast<SiteGraphData&>(site->getOutputContainer()[1]) = orvtest::reportCurves(18, 30.0);
        return site;
    }

    QString target(const QString& name) const { return QString::fromStdString(dir.path()) + "/" + name; }

    // Declared first, so it is destroyed last, after the sites whose folders lie inside it.
    orvtest::TempDir dir;
    QString project;
    SiteReportGenerator::SiteMap sites;
};

TEST_F(SiteReportTest, PdfHasOnePagePerSectionEntryAndShowsTheCover) {
    SiteReportGenerator all(sites, project);
    all.addCoverPage();
    all.addCalibrations();
    all.addMapPage();
    all.addAllSitePages();
    const QString path = target("report.pdf");
    ASSERT_TRUE(all.save(path, true));
    // The generator's own page count must match the one pdfinfo reads from the file.
    EXPECT_EQ(all.document().pageCount(), 9);
    // Cover, three calibration pages, one map page and one page per entry: two sites times two
    // entries gives four, so nine in all.
    EXPECT_EQ(pdfPages(path), 1 + 3 + 1 + 4);

    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Orvanta MT Site Report"));
    EXPECT_TRUE(text.contains("Field Crew Seven"));
    EXPECT_TRUE(text.contains("Survey North"));
    // A name from a user is shown as typed, markup and all.
    EXPECT_TRUE(text.contains("A&B <b>1</b>"));
    // Neither fallback text may appear while every file and output is intact.
    EXPECT_FALSE(text.contains("could not be read"));
    EXPECT_FALSE(text.contains("No results for this workbench"));

    const QString png = target("page");
    // Renders only the first page, the cover, at 30 dpi into files named after "page".
    run("pdftoppm", {"-r", "30", "-png", "-f", "1", "-l", "1", path, png});
    QImage first(png + "-1.png");
    // pdftoppm may pad the page number in the file name, so the padded name is tried as well.
    if (first.isNull())
        first.load(png + "-01.png");
    ASSERT_FALSE(first.isNull());
    int ink = 0;
    // Counts pixels darker than gray level 200; more than 200 of them shows the cover was drawn
    // and not left blank.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            ink += qGray(first.pixel(x, y)) < 200;
    EXPECT_GT(ink, 200);

    SiteReportGenerator some(sites, project);
    some.addCoverPage();
    some.addAllSitePages();
    ASSERT_TRUE(some.save(target("short.pdf"), true));
    // Cover plus four site pages: sections that were not added produce no pages.
    EXPECT_EQ(pdfPages(target("short.pdf")), 5);
}

TEST_F(SiteReportTest, OdfIsAZipWithItsMimetypeFirstAndEscapedSiteNames) {
    SiteReportGenerator report(sites, project);
    report.addCoverPage();
    report.addAllSitePages();
    const QString path = target("report.odt");
    // false selects the ODF writer, where the other tests pass true for PDF.
    ASSERT_TRUE(report.save(path, false));
    const QList<ZipEntry> entries = readZip(readAll(path));
    ASSERT_FALSE(entries.isEmpty());
    // The mimetype entry must come first in an ODF package and hold the text document type
    // unchanged.
    EXPECT_EQ(entries.first().name, "mimetype");
    EXPECT_EQ(entries.first().data, QByteArray("application/vnd.oasis.opendocument.text"));
    QByteArray content;
    for (const ZipEntry& e : entries)
        if (e.name == "content.xml")
            content = e.data;
    ASSERT_FALSE(content.isEmpty());
    // In XML the name has to be escaped, and the raw tags may not appear anywhere in the content.
    EXPECT_TRUE(content.contains("A&amp;B &lt;b&gt;1&lt;/b&gt;"));
    EXPECT_FALSE(content.contains("<b>1</b>"));
    EXPECT_TRUE(content.contains("Ridge 2"));
    EXPECT_TRUE(content.contains("Field Crew Seven"));
    // Pages start as they do in the PDF.
    EXPECT_TRUE(content.contains("fo:break-before=\"page\""));
}

TEST_F(SiteReportTest, UnreadableCalibrationAndEmptyWorkbenchKeepTheirPages) {
    const QString folderA = sites.firstKey()->getFolderPath();
    // Both copies of the sensor file of one site are damaged; the other files still draw.
    for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
        // getPath resolves the name inside each site's folder, so only a folder that holds
        // sensorA.cal has it overwritten with three bytes.
        const QString path = it.key()->getPath("sensorA.cal");
        if (QFile::exists(path))
            orvtest::writeFileBytes(path.toStdString(), {1, 2, 3});
    }
    // Emptying output container 1 of the first site in map order leaves exactly one workbench
    // without results.
    sites.firstKey()->getOutputContainer()[1] = MTProcessOutput();
    SiteReportGenerator report(sites, project);
    report.addCoverPage();
    report.addCalibrations();
    report.addMapPage();
    report.addAllSitePages();
    const QString path = target("damaged.pdf");
    ASSERT_TRUE(report.save(path, true));
    // Damaged inputs keep their pages: the count stays at nine.
    EXPECT_EQ(pdfPages(path), 9);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Calibration file sensorA.cal could not be read"));
    // One message of each kind: the other calibration files and outputs still render normally.
    EXPECT_EQ(text.count("could not be read"), 1);
    EXPECT_EQ(text.count("No results for this workbench"), 1);
    EXPECT_FALSE(folderA.isEmpty());
}

TEST_F(SiteReportTest, EmptyReportSavesAndFailedSaveWritesNothing) {
    SiteReportGenerator empty(sites, project);
    // A generator with no sections still saves in both formats, and the PDF comes out as a single
    // page.
    EXPECT_TRUE(empty.save(target("empty.pdf"), true));
    EXPECT_TRUE(empty.save(target("empty.odt"), false));
    EXPECT_EQ(pdfPages(target("empty.pdf")), 1);

    SiteReportGenerator report(sites, project);
    report.addCoverPage();
    const QString missing = target("no such folder/report.pdf");
    // Saving into a folder that does not exist fails in both formats and must not create that
    // folder.
    EXPECT_FALSE(report.save(missing, true));
    EXPECT_FALSE(report.save(target("no such folder/report.odt"), false));
    EXPECT_FALSE(QFileInfo::exists(target("no such folder")));

    // A failed save leaves an earlier report of that name as it was.
    const QString earlier = target("kept.pdf");
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier");
    file.close();
    // Removing the folder's write permission blocks creating or renaming files in it, while
    // kept.pdf itself stays writable, so whether the save fails depends on how it writes.
    QFile::setPermissions(target(""), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool saved = report.save(earlier, true);
    // Write permission comes back before any check, so the temporary folder can still be removed
    // later.
    QFile::setPermissions(target(""), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The earlier content is compared only when the save reported failure.
    if (!saved) {
        EXPECT_EQ(readAll(earlier), QByteArray("earlier"));
    }
    // Hidden files are listed too, so a temporary file left beside the report, named after it or
    // starting with .kept, makes the list differ.
    const QStringList left = QDir(target("")).entryList({"kept.pdf*", ".kept*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"kept.pdf"});
}

} // namespace
