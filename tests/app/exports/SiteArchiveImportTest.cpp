// Site archives from elsewhere through the program's import (File > Import and the map drop): the
// site loader with the export controller's importer, wired as the project window wires them.
// Whatever an archive holds, the project keeps only sites that load, and the user is told why.
#include "ArchiveFixtures.h"
#include "ExportFixtures.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "exports/ProcessSiteArchiveImporter.h"
#include "exports/VtCompressor.h"
#include "plots/TrayMessageHook.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace archivefx;

// The frequencies of the half-space sites built by the fixture.
const std::vector<double> freqs{1.0, 4.0, 16.0};
// Fixed site ids: one already in the project, one from the other project, and one that is in
// neither.
const QString home = "{ad000000-0000-4000-8000-000000000001}";
const QString away = "{ad000000-0000-4000-8000-000000000002}";
const QString other = "{ad000000-0000-4000-8000-000000000003}";

struct Box {
    QString title, text, details;
};

// Answers every box and keeps what it showed; keeps the tray balloons too.
struct Reports : MessageBoxPresenter {
    // While alive, it is the presenter for exception boxes and the tray handler. The destructor
    // removes both so nothing calls into a destroyed object.
    Reports() {
        VtExceptionHandler::setPresenter(this);
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { tray << t + "|" + m; });
    }
    ~Reports() override {
        VtExceptionHandler::setPresenter(nullptr);
        TrayMessageHook::setHandler(nullptr);
    }
    // Records the box and returns Ok at once, so an import never waits on a modal dialog.
    int execBox(QMessageBox& box) override {
        boxes.push_back({box.windowTitle(), box.text(), box.detailedText()});
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        boxes.push_back({title, text, {}});
    }
    // All balloons and boxes in one string, printed when an expectation fails.
    std::string all() const {
        QString s = tray.join("\n");
        for (const Box& b : boxes)
            s += "\n[" + b.title + "] " + b.text + "\n" + b.details;
        return s.toStdString();
    }
    std::vector<Box> boxes;
    QStringList tray;
};

// Empty bytes when the file cannot be opened.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A project holding the site "home", and the records of the site "away" of another project.
struct Fixture {
    exporttest::Project project;
    exporttest::Project source;
    orvtest::TempDir outside{"orvarc"};
    std::vector<ParsedRecord> homeRecords, awayRecords;

    Fixture() {
        project.site(home, "Home", exporttest::halfSpace(freqs, 4));
        source.site(away, "Away", exporttest::halfSpace(freqs, 4));
        // Each site folder is packed and parsed into records that the tests rebuild into archives.
        homeRecords = packed(project.sitesFolder() + "/" + home);
        awayRecords = packed(source.sitesFolder() + "/" + away);
    }
    std::vector<ParsedRecord> packed(const QString& site) {
        VtCompressor packer;
        // Every call packs to the same path, overwriting the previous archive before it is parsed.
        const QString archive = QString::fromStdString(outside.path()) + "/packed.vtzip";
        packer.compressDir({site}, archive, true);
        return parseArchive(readFile(archive));
    }
    // The records again, under the top folder `folder`, with `edit` applied to each name and contents.
    static QByteArray rebuilt(const std::vector<ParsedRecord>& records, const QString& folder,
                              const std::function<void(QString&, QByteArray&)>& edit = {}) {
        QByteArray out;
        for (const ParsedRecord& r : records) {
            // section('/', 2) drops the leading empty part and the old top folder: "/X/a/b"
            // becomes "a/b", which is then placed under the new folder.
            QString name = "/" + folder + "/" + r.name.section('/', 2);
            QByteArray contents = r.contents;
            if (edit)
                edit(name, contents);
            out += zlibRecord(name, contents);
        }
        return out;
    }
    QString write(const QByteArray& bytes, const QString& name = "sites.vtzip") const {
        const QString path = QString::fromStdString(outside.path()) + "/" + name;
        QFile f(path);
        // Truncate lets each case reuse the same archive name without keeping bytes from a longer
        // earlier archive.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    // Imports as the project window does; the number of MT sites announced.
    int importArchive(const QString& archive) { return importArchives({archive}); }
    int importArchives(const QStringList& archives) {
        ProcessSiteLoader loader(project.path());
        ProcessSiteArchiveImporter importer;
        loader.setArchiveImporter(&importer);
        // Each newMTSiteAdded signal is counted as one imported site.
        QSignalSpy added(&loader, &ProcessSiteLoader::newMTSiteAdded);
        QWidget parent;
        // The call is expected to return true even when every site is refused. Success is judged
        // from the signals and the folders left behind.
        EXPECT_TRUE(loader.addArchivedSites(archives, {home}, &parent));
        return added.count();
    }
    QStringList siteFolders() const {
        // Hidden entries are listed too, so a leftover hidden folder would also fail the
        // comparisons. The list is sorted by name.
        return QDir(project.sitesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST(SiteArchiveImport, OnlySitesThatLoadStayInTheProjectAndTheRestIsNamedAsRemoved) {
    Fixture f;
    const struct {
        const char* what;
        QByteArray archive;
        QString removed; // the entry of the removed folder; empty: the site comes in
    } cases[] = {
        {"a site from elsewhere", Fixture::rebuilt(f.awayRecords, away), QString()},
        {"a copy of a known site under another folder name", Fixture::rebuilt(f.homeRecords, other),
         f.project.sitesFolder() + "/" + other + " (a copy of a site already in the project)"},
        {"broken procmeta.json", Fixture::rebuilt(f.awayRecords, away,
                                                   [](QString& name, QByteArray& contents) {
                                                       if (name.endsWith("/procmeta.json"))
                                                           contents = "{\"version\": ";
                                                   }),
         f.project.sitesFolder() + "/" + away + " (its procmeta.json is damaged)"},
        {"a folder holding no site", zlibRecord("/" + other + "/notes.txt", "no site here"),
         f.project.sitesFolder() + "/" + other + " (holds no processed site)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        // Each case starts from a project holding only the home site.
        const int added = f.importArchive(f.write(c.archive));
        if (c.removed.isEmpty()) {
            EXPECT_EQ(added, 1);
            EXPECT_EQ(f.siteFolders(), (QStringList{home, away})) << reports.all();
            EXPECT_TRUE(reports.boxes.empty()) << reports.all();
            EXPECT_EQ(reports.tray.filter("Data decompression successful").size(), 1) << reports.all();
            // Removes the imported site so the next case begins with home alone.
            QDir(f.project.sitesFolder() + "/" + away).removeRecursively();
            continue;
        }
        EXPECT_EQ(added, 0);
        EXPECT_EQ(f.siteFolders(), QStringList{home}) << reports.all();
        // Told once the folder was loaded and refused, never as a success.
        EXPECT_TRUE(reports.tray.isEmpty()) << reports.all();
        ASSERT_EQ(reports.boxes.size(), 1u) << reports.all();
        EXPECT_EQ(reports.boxes[0].title, "Errors found");
        EXPECT_EQ(reports.boxes[0].text, "1 imported folder did not load and was removed:\n   " + c.removed +
                                             "\nNo site was added to the project")
            << reports.all();

        // The next opening of the project finds nothing to complain about.
        Reports opening;
        ProcessSiteLoader loader(f.project.path());
        QList<QSharedPointer<MTProcessSite>> mt;
        QList<QSharedPointer<PNTProcessSite>> pnt;
        // Reloading the project finds exactly one MT site, the home site, and shows no box.
        loader.loadSitesOnDisk(mt, pnt);
        EXPECT_EQ(mt.size(), 1);
        EXPECT_TRUE(opening.boxes.empty()) << opening.all();
    }
}

TEST(SiteArchiveImport, NamesTheFileSystemWouldChangeOrRefuseLeaveNothingBehind) {
    Fixture f;
    const QByteArray awayFolder = Fixture::rebuilt(f.awayRecords, away);
    // A high surrogate with no low surrogate after it cannot be stored as a valid file name.
    const QChar lone(ushort(0xD800));
    const struct {
        const char* what;
        QByteArray archive;
        QString says;
    } cases[] = {
        {"a lone surrogate ending the site folder", awayFolder + Fixture::rebuilt(f.awayRecords, other + lone),
         "which is not named by a site id"},
        {"a site folder that is not a site id", Fixture::rebuilt(f.awayRecords, "Away"),
         "holds the folder \"Away\", which is not named by a site id"},
        {"a lone surrogate in a file name", awayFolder + zlibRecord("/" + away + "/sub" + lone + "/x", "x"),
         "whose name this computer's file system cannot store as it is"},
        {"a name longer than the file system takes", awayFolder + zlibRecord("/" + away + "/" + QString(300, QLatin1Char('n')), "x"),
         "whose name is too long for this computer's file system (at most 255 bytes a name)"},
        {"an empty archive", QByteArray(), "holds no site; nothing was imported from it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        EXPECT_EQ(f.importArchive(f.write(c.archive)), 0);
        EXPECT_EQ(f.siteFolders(), QStringList{home}) << reports.all();
        ASSERT_EQ(reports.boxes.size(), 1u) << reports.all();
        EXPECT_EQ(reports.boxes[0].title, "Errors found");
        EXPECT_TRUE(reports.boxes[0].text.contains(c.says)) << reports.all();
        // These failures are never to be reported as permission problems.
        EXPECT_FALSE(reports.boxes[0].text.contains("permission")) << reports.all();
        EXPECT_TRUE(reports.tray.isEmpty()) << reports.all();
    }
}

TEST(SiteArchiveImport, AnArchiveUnpacksWithinItsBoundAndAFileAtATime) {
    Fixture f;
    constexpr qint64 MiB = 1 << 20;
    // Mostly zeros: packs about 500 to 1, within what zlib can do.
    const auto zeros = [](qint64 offset, QByteArray& block) {
        block.fill(0);
        for (int i = 0; i < block.size(); i += 4096)
            block[i] = char((offset + i) >> 12);
    };
    // A linear congruential generator seeded from the offset. The bytes are reproducible for each
    // block and do not compress.
    const auto noise = [](qint64 offset, QByteArray& block) {
        quint32 x = quint32(offset) * 2654435761u + 1;
        for (char& b : block) {
            x = x * 1664525u + 1013904223u;
            b = char(x >> 24);
        }
    };
    const struct {
        const char* what;
        qint64 size;
        std::function<void(qint64, QByteArray&)> fill;
        // The zlib level. Level 0 stores the data unpacked, so the record is about as large as the
        // file.
        int level;
        bool imported;
    } cases[] = {
        // 400 MB in less than a megabyte: real site files never pack like that.
        {"zeros", 400 * MiB, zeros, 9, false},
        // A large file of the site is unpacked without holding it in memory.
        {"a large incompressible file", 48 * MiB, noise, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = f.write(Fixture::rebuilt(f.awayRecords, away));
        {
            QFile archive(path);
            ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
            // Appends the large record after the away site's records in the same archive.
            archive.seek(archive.size());
            appendStreamedRecord(archive, "/" + away + "/extra.bin", c.size, c.fill, c.level);
        }
        Reports reports;
        orvtest::PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(f.importArchive(path), c.imported ? 1 : 0);
        EXPECT_LT(timer.elapsed(), 20000);
        // Memory may grow by less than 32 MiB while a 48 MiB file is unpacked. The file must
        // therefore be written as it is read, not held whole.
        EXPECT_LT(memory.grownKiB(), 32 * 1024);
        if (c.imported) {
            EXPECT_EQ(QFileInfo(f.project.sitesFolder() + "/" + away + "/extra.bin").size(), c.size);
            EXPECT_TRUE(reports.boxes.empty()) << reports.all();
            QDir(f.project.sitesFolder() + "/" + away).removeRecursively();
            continue;
        }
        EXPECT_EQ(f.siteFolders(), QStringList{home}) << reports.all();
        ASSERT_EQ(reports.boxes.size(), 1u) << reports.all();
        EXPECT_TRUE(reports.boxes[0].text.contains("would unpack to more than")) << reports.all();
        // The 400 MiB record packed at level 9 exceeds the 100-to-1 bound, so the site is refused.
        EXPECT_TRUE(reports.boxes[0].text.contains("at most 100 times its own size")) << reports.all();
    }
}

// Two archives of one import holding the same site: the first copy comes in whole, and the later
// one is a duplicate, as a site already in the project is, whether it is whole, damaged or cut.
TEST(SiteArchiveImport, ASiteTwiceInOneImportKeepsItsFirstCopyWhole) {
    Fixture f;
    // The later copy changes a name inside procmeta.json, so its bytes differ from the first copy.
    const QByteArray later = Fixture::rebuilt(f.awayRecords, away, [](QString& name, QByteArray& contents) {
        if (name.endsWith("/procmeta.json"))
            contents.replace("Away", "Elsewhere");
    });
    const struct {
        const char* what;
        QByteArray archive;
        const char* says; // besides the duplicate
    } cases[] = {
        {"another copy", later, ""},
        {"a copy cut short in its last record", later.left(later.size() - 10), "is damaged or cut short at record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        const QString first = f.write(Fixture::rebuilt(f.awayRecords, away), "first.vtzip");
        // The first archive brings the site in and the second counts as a duplicate, so only one
        // site is announced.
        EXPECT_EQ(f.importArchives({first, f.write(c.archive, "second.vtzip")}), 1) << reports.all();
        EXPECT_EQ(f.siteFolders(), (QStringList{home, away})) << reports.all();
        // Every file matches the first copy byte for byte, so the later copy did not overwrite any
        // of them.
        for (const ParsedRecord& r : f.awayRecords)
            EXPECT_EQ(readFile(f.project.sitesFolder() + "/" + away + "/" + r.name.section('/', 2)), r.contents)
                << r.name.toStdString();
        ASSERT_EQ(reports.boxes.size(), 1u) << reports.all();
        EXPECT_EQ(reports.boxes[0].title, "Errors found");
        EXPECT_TRUE(reports.boxes[0].text.contains("1 duplicate site was found, and could not be imported\n"))
            << reports.all();
        EXPECT_TRUE(reports.boxes[0].text.contains(c.says)) << reports.all();
        // The details name the project folder of the site the duplicate would have replaced.
        EXPECT_EQ(reports.boxes[0].details, f.project.sitesFolder() + "/" + away) << reports.all();
        // Removes the site so the next case imports it afresh.
        QDir(f.project.sitesFolder() + "/" + away).removeRecursively();
    }
}
