// Export threads and site import: real MT sites over synthetic site folders, the controller's
// modal progress dialog and its reports.
#include "exports/MetaInfoReader.h"
#include "exports/ProcessSiteImportExport.h"
#include "exports/VtCompressor.h"
#include "exports/VtEdiPltExporterThread.h"
#include "exports/VtExporterThread.h"

#include "ExportFixtures.h"
#include "plots/TrayMessageHook.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "support/ModalDriver.h"
#include "writers/EDIExporter.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a distinct braced UUID for each test site from n, zero-padded to twelve digits in the
// last group; for example 9 gives {bb000000-0000-4000-8000-000000000009}.
QString uuidOf(int n) {
    return QString("{bb000000-0000-4000-8000-%1}").arg(n, 12, 10, QChar('0'));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file yields an empty array, so a missing output shows up as a
    // mismatch against the expected bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Creates missing parent folders first; ASSERT_TRUE inside a void helper only returns from the
    // helper, so the calling test carries on after a failed open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Tray messages for the test's lifetime.
struct Tray {
    Tray() {
        // The handler captures this, so a Tray must outlive every export it observes; each
        // notification is stored as its two strings joined by a bar, the form the expectations
        // compare against.
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + "|" + m; });
    }
    // Clearing the handler keeps later tests from writing into a destroyed object.
    ~Tray() { TrayMessageHook::setHandler(nullptr); }
    QStringList messages;
};

// Stores a value's bytes at an offset, in the machine's order as the result files hold them.
template <class T> void put(QByteArray& b, int offset, T value) {
    // Overwrites sizeof value bytes in place, so the buffer keeps its length; offset plus the
    // value's size must stay within the buffer.
    b.replace(offset, int(sizeof value), reinterpret_cast<const char*>(&value), int(sizeof value));
}

// A legacy result file (version 3) whose combination field is 0: computed results per frequency.
QByteArray legacyUncombined(const std::vector<double>& frequencies, double base) {
    // A zeroed 512-byte header; each frequency then appends its own 512-byte record, so record k
    // starts at byte 512 * (k + 1).
    QByteArray b(512, 0);
    b[0] = 12;
    b[1] = 3;
    const quint16 n = quint16(frequencies.size());
    put(b, 320, n);
    const qint16 minusOne = -1;
    put(b, 422, minusOne);
    b[424] = 1;
    put(b, 425, minusOne);
    const quint16 combined = 0;
    put(b, 427, combined);
    for (double f : frequencies) {
        QByteArray r(512, 0);
        // Each record holds its frequency at offset 0 and the doubles base + o at offsets 8
        // through 288; with base 1000 the value at offset 8 is 1008, which the PLT test expects as
        // 1.008E+03.
        put(r, 0, f);
        for (int o = 8; o < 296; o += 8) {
            const double v = base + o;
            put(r, o, v);
        }
        b += r;
    }
    return b;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Three frequencies for the tests that do not need a long recomputation.
const std::vector<double> freqs{1.0, 4.0, 16.0};

// Adds a workbench rotated by 30 degrees; its id.
unsigned addRotatedWorkbench(MTProcessSite& site) {
    // The new workbench's id is read from the view's selected index straight after addRow.
    CPProxyModel* view = site.getWorkbenchView();
    QMap<int, QVariant> data{{RotationRole, 30.0}, {RotationTypeRole, int(MT_ROTATION_ANGLE)}};
    EXPECT_TRUE(view->addRow("Rot", data));
    return view->getSelectedIndex().data(WorkbenchIdRole).toUInt();
}

// Makes the workbench's stored result a legacy uncombined file.
void makeLegacy(MTProcessSite& site, unsigned id, const std::vector<double>& frequencies) {
    // Writes the file where the site keeps this workbench's plot cache and loads it into the
    // workbench's result handler, so later exports find stored legacy results instead of fresh
    // ones.
    const QString cache = MTProcessSite::getPlotCacheFileName(site.getPath(), int(id));
    writeFile(cache, legacyUncombined(frequencies, 1000));
    EXPECT_TRUE(site.getOutputByID(id).resultHandler.load(cache.toStdString()));
}

} // namespace

TEST(ExportThreadsTest, NamesAreMadeUniqueAndNothingIsOverwritten) {
    exporttest::Project project;
    const auto segments = exporttest::halfSpace(freqs, 4);
    ProcessSiteImportExport::SiteMap map;
    // Three sites share the name S and a fourth has dots in its name; each is exported with
    // workbench 0.
    for (int i = 0; i < 3; ++i)
        map.insert(project.site(uuidOf(i), "S", segments), {0});
    const auto dotted = project.site(uuidOf(9), "A.edi.x", segments);
    map.insert(dotted, {0});
    const QString out = project.path() + "/out";
    // A file that already holds the dotted site's default name must survive; the new file for that
    // site goes to A(1).edi instead.
    writeFile(out + "/A.edi.x_Unedited.edi", "keep");

    Tray tray;
    ModalDriver driver;
    ProcessSiteImportExport controller;
    // No typed file name, so each name is built from the site and workbench names, with a numbered
    // suffix on every clash.
    controller.exportSites(map, 4, out, QString(), NoInfoSection, EDIExport);
    EXPECT_FALSE(controller.wasCanceled());
    // filesIn sorts by name, which fixes the order of this list.
    EXPECT_EQ(filesIn(out), (QStringList{"A(1).edi", "A.edi.x_Unedited.edi", "S_Unedited(1).edi",
                                         "S_Unedited(2).edi", "S_Unedited.edi"}));
    EXPECT_EQ(readFile(out + "/A.edi.x_Unedited.edi"), QByteArray("keep"));
    EXPECT_EQ(tray.messages,
              QStringList{"Data export successful|EDI files saved to " + QDir::toNativeSeparators(out)});

    // A second run never writes over the first run's files.
    const QByteArray first = readFile(out + "/S_Unedited.edi");
    // The second run adds four files: the three S files take suffixes up to (5), and the first
    // run's bytes stay as they were.
    ProcessSiteImportExport again;
    again.exportSites(map, 4, out, QString(), NoInfoSection, EDIExport);
    EXPECT_EQ(filesIn(out).size(), 9);
    EXPECT_EQ(readFile(out + "/S_Unedited.edi"), first);
    EXPECT_TRUE(filesIn(out).contains("S_Unedited(5).edi"));
}

TEST(ExportThreadsTest, UserFileNamesKeepOrGetTheExtension) {
    // A typed name already ending in .edi is kept; the extension check is case-sensitive, so .EDI
    // gets .edi appended, and characters such as : and * are dropped.
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {{"Line7.edi", "Line7.edi"}, {"Line7.EDI", "Line7.EDI.edi"}, {"Li:ne*7", "Line7.edi"}};
    for (const auto& c : cases)
        EXPECT_EQ(VtEdiPltExporterThread::baseName(c.typed, "S", "W", ".edi"), c.name) << c.typed;
    // With no typed name the base is the site name, an underscore, the workbench name and the
    // extension, with the site name's dots kept.
    EXPECT_EQ(VtEdiPltExporterThread::baseName(QString(), "A.edi.x", "W", ".edi"), "A.edi.x_W.edi");
}

TEST(ExportThreadsTest, LegacyWorkbenchIsRecomputedForEdiAndKeptForUncombinedPlt) {
    exporttest::Project project;
    const auto segments = exporttest::halfSpace(freqs, 6);
    auto site = project.site(uuidOf(1), "Leg", segments);
    const unsigned id = addRotatedWorkbench(*site);
    const QModelIndex wb = site->getWorkbenchView()->indexByID(id);

    // The site's own recomputation of that workbench, written by the EDI writer.
    MTProcessOutput own;
    // The reference is the site's own recomputation from the segments, made before the cache is
    // replaced with legacy data.
    site->generateProcOutput(wb, segments, own);
    makeLegacy(*site, id, freqs);
    const QString reference = project.path() + "/reference.edi";
    // Without information the file holds only the site's warning that its errors are too narrow.
    EDIExporter(site, own.resultHandler.results, MetaInfoReader::warningBlock(*site), nullptr)
        .saveEDI(reference);

    ModalDriver driver;
    // The same rotation is stored in each phase unit, 0.5235987755982988 being 30 degrees in
    // radians; both runs must match the reference byte for byte, so the legacy result is
    // recomputed and the unit is honoured.
    for (PhaseUnit unit : {Degrees, Radians}) {
        SCOPED_TRACE(int(unit));
        site->getMask()->setPhaseUnit(unit);
        site->getWorkbenchView()->setData(wb, unit == Degrees ? 30.0 : 0.5235987755982988, RotationRole);
        const QString out = project.path() + "/edi" + QString::number(int(unit));
        QDir().mkpath(out);
        ProcessSiteImportExport controller;
        // A typed name with the right extension is used as is, so the file is W.edi.
        controller.exportSites({{site, {id}}}, 1, out, "W.edi", NoInfoSection, EDIExport);
        EXPECT_EQ(readFile(out + "/W.edi"), readFile(reference));
    }

    const QString plt = project.path() + "/plt";
    QDir().mkpath(plt);
    ProcessSiteImportExport controller;
    // The uncombined PLT export takes the legacy result as stored instead of recomputing it.
    controller.exportSites({{site, {id}}}, 1, plt, "U", FullJsonInfo, PLTUncombinedExport);
    const QString text = QString::fromUtf8(readFile(plt + "/U.plt"));
    // The stored value of rho xy (offset 8 of the legacy record), not a recomputation.
    EXPECT_TRUE(text.contains(">RHOXY ROT=RHOROT // 3\n  1.008E+03  1.008E+03  1.008E+03\n"))
        << text.toStdString();
    // ZROT carries the 30-degree rotation once for each of the three frequencies.
    EXPECT_TRUE(text.contains(">ZROT // 3\n  3.000E+01  3.000E+01  3.000E+01\n"));
    const QString json = VtEdiPltExporterThread::fullJsonInfo(*site);
    EXPECT_TRUE(text.contains(json));
    ASSERT_TRUE(json.startsWith(">INFO  MAXINFO="));
    // The header line is ">INFO  MAXINFO=" (15 characters) followed by a count; the size check
    // shows that the count covers the characters after the header line, with two trailing newlines
    // outside it.
    const int count = json.section('\n', 0, 0).mid(15).toInt();
    EXPECT_EQ(json.size(), json.section('\n', 0, 0).size() + 1 + count + 2);
    EXPECT_TRUE(json.endsWith("}\n\n\n"));
}

TEST(ExportThreadsTest, UncombinedPltWritesThePhaseErrorInDegrees) {
    exporttest::Project project;
    auto site = project.site(uuidOf(2), "Phs", exporttest::halfSpace(freqs, 6));
    const unsigned id = addRotatedWorkbench(*site);
    // Stored phase variances of 0.0004 and 0.0009 square radians: errors of 0.02 and 0.03 rad,
    // 1.1459 and 1.7189 degrees.
    QByteArray legacy = legacyUncombined(freqs, 1000);
    for (size_t k = 0; k < freqs.size(); ++k) {
        // Offsets 32 and 64 of each record are overwritten, replacing the base values 1032 and
        // 1064 with the variances.
        put(legacy, int(512 * (k + 1)) + 32, 0.0004);
        put(legacy, int(512 * (k + 1)) + 64, 0.0009);
    }
    const QString cache = MTProcessSite::getPlotCacheFileName(site->getPath(), int(id));
    writeFile(cache, legacy);
    ASSERT_TRUE(site->getOutputByID(id).resultHandler.load(cache.toStdString()));

    const QString out = project.path() + "/plt";
    QDir().mkpath(out);
    ModalDriver driver;
    ProcessSiteImportExport controller;
    controller.exportSites({{site, {id}}}, 1, out, "U", NoInfoSection, PLTUncombinedExport);
    const QString text = QString::fromUtf8(readFile(out + "/U.plt"));
    // Printed to four significant digits, 1.1459 becomes 1.146E+00 and 1.7189 becomes 1.719E+00,
    // so the writer applies both the square root and the degree conversion.
    EXPECT_TRUE(text.contains(">PHSXY.ERR ROT=RHOROT // 3\n  1.146E+00  1.146E+00  1.146E+00\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(">PHSYX.ERR ROT=RHOROT // 3\n  1.719E+00  1.719E+00  1.719E+00\n"))
        << text.toStdString();
}

TEST(ExportThreadsTest, CancellingARecomputationStopsBeforeTheFileAndWaitsForTheRun) {
    exporttest::Project project;
    std::vector<double> many;
    // Sixty frequencies, four per doubling from 1, and 2000 segments make the recomputation long
    // enough to be cancelled while it runs.
    for (int i = 0; i < 60; ++i)
        many.push_back(std::pow(2.0, i / 4.0));
    const auto segments = exporttest::halfSpace(many, 2000);
    auto site = project.site(uuidOf(2), "Big", segments);
    const unsigned id = addRotatedWorkbench(*site);
    makeLegacy(*site, id, many);

    Tray tray;
    ModalDriver driver;
    // When the progress dialog appears, its push button is clicked 30 ms later, while the
    // recomputation is still running.
    driver.then(
        [](QWidget* w) { return qobject_cast<QProgressDialog*>(w) != nullptr; },
        [](QWidget* w) { QTimer::singleShot(30, w, [w] { w->findChild<QPushButton*>()->click(); }); });
    const QString out = project.path() + "/out";
    QDir().mkpath(out);
    ProcessSiteImportExport controller;
    // exportSites returns only after the run has stopped, so the checks below see the final state.
    controller.exportSites({{site, {id}}}, 1, out, QString(), NoInfoSection, EDIExport);
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(controller.wasCanceled());
    // Cancelling before the file is written leaves the folder empty, and the tray reports an abort
    // with an empty message.
    EXPECT_TRUE(filesIn(out).isEmpty());
    EXPECT_EQ(tray.messages, QStringList{"Data export aborted|"});
}

TEST(ExportThreadsTest, AWriterErrorShowsOneBoxAndAborts) {
    exporttest::Project project;
    auto site = project.site(uuidOf(3), "S", exporttest::halfSpace(freqs, 4));
    // A plain file where the output folder should be makes every write fail.
    writeFile(project.path() + "/file", "not a folder");
    Tray tray;
    ModalDriver driver;
    driver.answerBox();
    ProcessSiteImportExport controller;
    // Two entries for workbench 0 could each fail, yet only one box may appear.
    controller.exportSites({{site, {0, 0}}}, 2, project.path() + "/file", QString(), CompactInfo, PLTExport);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.done(); }, 5000));
    // The extra 50 ms gives a second box the chance to show before the boxes are counted.
    QTest::qWait(50);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_TRUE(controller.wasCanceled());
    EXPECT_EQ(tray.messages, QStringList{"Data export aborted|"});
}

TEST(ExportThreadsTest, ArchiveExportPacksEachSiteOnceAndImportReportsDuplicates) {
    exporttest::Project project;
    auto a = project.site(uuidOf(4), "A", exporttest::halfSpace(freqs, 4));
    auto b = project.site(uuidOf(5), "B", exporttest::halfSpace(freqs, 4));
    ASSERT_TRUE(a->getWorkbenchView()->addRow("W", {}));
    const QString out = project.path() + "/out";
    QDir().mkpath(out);
    Tray tray;
    ModalDriver driver;
    ProcessSiteImportExport exporter;
    // Workbench 0 is listed twice for site A, yet each site folder is packed once: the archive's
    // file count equals the number of files in both site folders.
    exporter.exportSites({{a, {0, 1, 0}}, {b, {0}}}, 4, out, "sites.vtzip", NoInfoSection, ArchiveExport);
    EXPECT_EQ(tray.messages,
              QStringList{"Data compression successful|Archive saved to " + QDir::toNativeSeparators(out)});
    VtCompressor counter;
    const int files = counter.filesInPaths({a->getPath(), b->getPath()});
    EXPECT_EQ(counter.filesInArchives({out + "/sites.vtzip"}, true), files);

    // Into a fresh project: both sites come in.
    const QString fresh = project.path() + "/fresh/_process_sites";
    ProcessSiteImportExport importer;
    // A fresh sites folder holds neither site, so both are imported and none is a duplicate.
    importer.importFromArchive({out + "/sites.vtzip"}, fresh);
    EXPECT_EQ(importer.getResults().size(), 2);
    EXPECT_TRUE(importer.getDuplicates().isEmpty());
    EXPECT_EQ(tray.messages.last(), "Data decompression successful|Decompressed archives saved to " +
                                        QDir::toNativeSeparators(fresh) + "\nAdding 2 sites to project");

    // Into the project that holds them: nothing is added, the box says so.
    driver.answerBox();
    ProcessSiteImportExport duplicate;
    duplicate.importFromArchive({out + "/sites.vtzip"}, project.sitesFolder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.done(); }, 5000));
    EXPECT_TRUE(duplicate.getResults().isEmpty());
    EXPECT_EQ(duplicate.getDuplicates().size(), 2);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Errors found");
    EXPECT_TRUE(driver.boxes()[0].text.endsWith("2 duplicate sites were found, and could not be imported\n"
                                                "No site was added to the project"))
        << driver.boxes()[0].text.toStdString();
}

TEST(ExportThreadsTest, AFailedPackIsReportedAsAnError) {
    exporttest::Project project;
    auto a = project.site(uuidOf(6), "A", exporttest::halfSpace(freqs, 4));
    Tray tray;
    ModalDriver driver;
    driver.answerBox();
    ProcessSiteImportExport exporter;
    // The missing target folder makes packing fail, which gives a critical box titled Errors found
    // and no tray message.
    exporter.exportSites({{a, {0}}}, 1, project.path() + "/missing", "s.vtzip", NoInfoSection, ArchiveExport);
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.done(); }, 5000));
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Errors found");
    EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(tray.messages.isEmpty());
}

namespace {
// Ends after three of ten steps.
class ShortWorker : public VtExporterThread {
public:
    // Built with the EDI type and no parent; the test parents it to the controller.
    ShortWorker() : VtExporterThread(EDIExport, nullptr) {}
    int getMaxProgressVal() override { return 10; }

protected:
    // run returns after reporting progress 3, so the thread finishes well short of the maximum of
    // 10.
    void run() override { emit progressUpdated(3); }
};
} // namespace

TEST(ExportThreadsTest, TheProgressDialogEndsWithItsWorker) {
    ModalDriver driver;
    ProcessSiteImportExport controller;
    // maximum is set to the worker's getMaxProgressVal before the dialog is built.
    controller.maximum = 10;
    auto* worker = new ShortWorker;
    worker->setParent(&controller);
    // The dialog has to close when the worker's thread finishes rather than when progress reaches
    // the maximum; a dialog left open would make the driver time out.
    controller.setupProgressDialog(worker);
    EXPECT_FALSE(controller.wasCanceled());
    EXPECT_FALSE(driver.timedOut());
}
