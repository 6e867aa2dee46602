// Site archives: the byte format against a reader and writer built on zlib alone, safe unpacking of
// archives from elsewhere, cancelling, and packing failures.
#include "exports/VtCompressor.h"

#include "ArchiveFixtures.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <map>

namespace {

using namespace archivefx;
using Tree = std::map<QString, QByteArray>; // relative path -> contents

QString qpath(const std::string& s) {
    return QString::fromStdString(s);
}

// Creates parent folders first; a failed ASSERT returns from this helper only, not from the test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file reads as empty, so tests use QFileInfo::exists when an empty
    // file must exist.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below root, hidden ones included, by relative path.
Tree treeOf(const QString& root) {
    Tree tree;
    // Hidden files are included so a packed .DS_Store would show up in comparisons.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(root).relativeFilePath(path)] = readFile(path);
    }
    return tree;
}

// Bytes that zlib cannot shrink much.
QByteArray somePattern(int n, int seed) {
    // The same n and seed always give the same bytes; each step keeps the top byte of the state.
    QByteArray b(n, 0);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// Site folders are named by their braced ids.
const QString A = "{5e000000-0000-4000-8000-00000000000a}";
const QString B = "{5e000000-0000-4000-8000-00000000000b}";

// Each test gets its own temporary root, removed with the Fixture.
struct Fixture {
    orvtest::TempDir dir;
    QString root() const { return qpath(dir.path()); }
    QString path(const QString& rel) const { return root() + "/" + rel; }
};

} // namespace

TEST(VtCompressorTest, PackedSiteReadsWithZlibAloneAndUnpacksIdentically) {
    Fixture f;
    const QString site = f.path("src/" + A);
    writeFile(site + "/a.txt", "alpha");
    writeFile(site + "/B.txt", somePattern(70000, 3));
    writeFile(site + "/e", QByteArray());
    writeFile(site + "/y/g", "gee");
    writeFile(site + "/x/f", somePattern(5000, 9));
    writeFile(site + "/.DS_Store", "hidden");

    VtCompressor packer;
    // Five files are counted because the hidden .DS_Store is not.
    EXPECT_EQ(packer.filesInPaths({site}), 5);
    int progress = 0;
    QObject::connect(&packer, &VtCompressor::progressUpdate, [&](int v) { progress = v; });
    const QString archive = f.path("sites.vtzip");
    packer.compressDir({site}, archive, true);
    // The last progress value equals the number of files packed.
    EXPECT_EQ(progress, 5);

    const QByteArray bytes = readFile(archive);
    const auto records = parseArchive(bytes);
    ASSERT_EQ(records.size(), 5u);
    QStringList expected;
    // The expected order puts subfolders before files and orders names without regard to case:
    // a.txt before B.txt before e. Every name starts with "/" and the site folder.
    for (const char* name : {"/x/f", "/y/g", "/a.txt", "/B.txt", "/e"})
        expected << "/" + A + name;
    qint64 length = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].name, expected[int(i)]);
        EXPECT_EQ(records[i].contents, readFile(f.path("src") + records[i].name));
        // A record is a 4-byte name length, two bytes per name character, a 4-byte packed length
        // and the packed bytes. The sum over all records equals the file size, so the archive has
        // no header or trailer.
        length += 4 + records[i].name.size() * 2 + 4 + records[i].packed.size();
    }
    EXPECT_EQ(length, bytes.size());
    // An empty file is stored as four zero bytes of packed data.
    EXPECT_EQ(records[4].packed, QByteArray(4, 0));

    VtCompressor unpacker;
    EXPECT_EQ(unpacker.filesInArchives({archive}, true), 5);
    QStringList existing;
    // Returns the top site folders it created; existing receives those that were already present
    // and left alone.
    const QStringList written = unpacker.decompress({archive}, f.path("dst"), existing, true);
    EXPECT_EQ(written, QStringList{f.path("dst/" + A)});
    EXPECT_TRUE(existing.isEmpty());
    EXPECT_TRUE(unpacker.errorList().isEmpty());
    Tree source = treeOf(site);
    // The hidden file was never packed, so it is dropped from the source tree before comparing.
    source.erase(".DS_Store");
    EXPECT_EQ(treeOf(f.path("dst/" + A)), source);
}

TEST(VtCompressorTest, ArchiveWrittenWithZlibReadsBack) {
    Fixture f;
    const QByteArray contents = somePattern(100000, 1);
    // Backslash separators in the first name must unpack into folders, and the two sites must
    // yield two folders in archive order.
    writeFile(f.path("in.vtsite"),
              zlibRecord("\\" + A + "\\sub\\data.bin", contents) + zlibRecord("/" + A + "/empty", {}) +
                  zlibRecord("/" + B + "/n", "x"));
    VtCompressor c;
    QStringList existing;
    const QStringList written = c.decompress({f.path("in.vtsite")}, f.path("t"), existing, true);
    EXPECT_EQ(written, (QStringList{f.path("t/" + A), f.path("t/" + B)}));
    EXPECT_EQ(readFile(f.path("t/" + A + "/sub/data.bin")), contents);
    EXPECT_TRUE(QFileInfo::exists(f.path("t/" + A + "/empty")));
    EXPECT_EQ(readFile(f.path("t/" + B + "/n")), QByteArray("x"));
}

TEST(VtCompressorTest, ArchivesAreRecognisedByTheirSuffix) {
    const struct {
        const char* name;
        bool archive;
    } cases[] = {{"sites.vtzip", true},  {"sites.vtsite", true}, {"a.myvtzip2", true},
                 {"sites.VTZIP", false}, {"sites.zip", false},   {"vtzip", false}};
    for (const auto& c : cases)
        EXPECT_EQ(VtCompressor::isArchive(c.name), c.archive) << c.name;
}

TEST(VtCompressorTest, RecordNamesNeverLeadOutOfTheTarget) {
    const char* names[] = {"/../../x", "/site/../../x", "/site/./a", "site/a", "/site", "//a",
                           "/site//a", "\\..\\..\\x", "/site/..", "/../x"};
    for (const char* name : names) {
        // Each name is made with the braced id in place of "site".
        const QString bad = QString(name).replace("site", A);
        SCOPED_TRACE(name);
        Fixture f;
        const QString target = f.path("project/_process_sites");
        QDir().mkpath(target);
        // A good record comes first, so the test also checks that rejecting the archive removes
        // what that record wrote.
        writeFile(f.path("bad.vtzip"), zlibRecord("/" + A + "/ok.txt", "fine") + zlibRecord(bad, "escaped"));
        VtCompressor c;
        QStringList existing;
        const QStringList written = c.decompress({f.path("bad.vtzip")}, target, existing, false);
        EXPECT_TRUE(written.isEmpty());
        ASSERT_EQ(c.errorList().size(), 1);
        EXPECT_TRUE(c.errorList()[0].contains("leads outside")) << c.errorList()[0].toStdString();
        // Nothing anywhere but the archive, and the folder this archive wrote is gone.
        Tree all = treeOf(f.root());
        // Only bad.vtzip remains; treeOf counts files, and the empty target folder is checked on
        // its own.
        EXPECT_EQ(all.size(), 1u);
        EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST(VtCompressorTest, ALinkInTheTargetIsNotFollowed) {
    Fixture f;
    const QString target = f.path("t");
    QDir().mkpath(target);
    QDir().mkpath(f.path("outside"));
    // A link named like the site folder, pointing outside the target.
    ASSERT_TRUE(QFile::link(f.path("outside"), target + "/" + A));
    writeFile(f.path("a.vtzip"), zlibRecord("/" + A + "/x", "escaped"));
    VtCompressor c;
    QStringList existing;
    EXPECT_TRUE(c.decompress({f.path("a.vtzip")}, target, existing, false).isEmpty());
    // The link counts as an existing site, so nothing is written through it.
    EXPECT_EQ(existing, QStringList{target + "/" + A});
    EXPECT_TRUE(QDir(f.path("outside")).entryList(QDir::Files).isEmpty());
}

TEST(VtCompressorTest, DamagedOrCutRecordsEndTheirArchiveWithAnError) {
    const QByteArray good = zlibRecord("/" + A + "/first", somePattern(4000, 2));
    const QByteArray second = zlibRecord("/" + A + "/second", somePattern(9000, 5));
    QByteArray flipped = second;
    // Inverts 20 bytes near the end of the second record's packed data.
    for (int i = flipped.size() - 40; i < flipped.size() - 20; ++i)
        flipped[i] = char(~flipped[i]);
    QByteArray huge = zlibRecord("/" + A + "/huge", somePattern(1000, 1));
    {
        // 3 GiB declared in a record of about a hundred packed bytes.
        const int dataAt = 4 + int(("/" + A + "/huge").size()) * 2;
        // One hundred packed bytes whose first four declare 3 GiB, with the record's length field
        // rewritten to match.
        QByteArray packed = be32(3u << 30) + QByteArray(96, 'z');
        huge = huge.left(dataAt) + be32(quint32(packed.size())) + packed;
    }
    const struct {
        const char* what;
        QByteArray archive;
    } cases[] = {{"flipped bytes", good + flipped},
                 {"cut in a record", good + second.left(second.size() / 2)},
                 {"cut in a name", good + second.left(10)},
                 {"3 GiB declared", good + huge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        writeFile(f.path("d.vtzip"), c.archive);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        VtCompressor compressor;
        QStringList existing;
        const QStringList written = compressor.decompress({f.path("d.vtzip")}, f.path("t"), existing, false);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is in kilobytes, so peak memory must rise by less than about 200 MB, far below
        // the declared 3 GiB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024); // kB
        EXPECT_TRUE(written.isEmpty());
        ASSERT_EQ(compressor.errorList().size(), 1);
        EXPECT_TRUE(compressor.errorList()[0].contains("damaged")) << compressor.errorList()[0].toStdString();
        // The first, intact record's folder is removed along with the rest.
        EXPECT_FALSE(QFileInfo::exists(f.path("t/" + A)));
    }
}

TEST(VtCompressorTest, ASiteIsTakenOrLeftWholeByItsTopFolder) {
    Fixture f;
    const QString site = f.path("src/" + A);
    writeFile(site + "/sub/inner", "in");
    writeFile(site + "/own", "own");
    VtCompressor packer;
    packer.compressDir({site}, f.path("s.vtzip"), true);

    VtCompressor fresh;
    QStringList existing;
    EXPECT_EQ(fresh.decompress({f.path("s.vtzip")}, f.path("empty"), existing, true),
              QStringList{f.path("empty/" + A)});
    EXPECT_EQ(treeOf(f.path("empty/" + A)), treeOf(site));

    writeFile(f.path("holds/" + A + "/mine"), "mine");
    VtCompressor again;
    int progress = 0;
    QObject::connect(&again, &VtCompressor::progressUpdate, [&](int v) { progress = v; });
    // A target that already holds site A keeps it untouched. The site is listed in existing, and
    // progress still counts both of its records.
    EXPECT_TRUE(again.decompress({f.path("s.vtzip")}, f.path("holds"), existing, true).isEmpty());
    EXPECT_EQ(existing, QStringList{f.path("holds/" + A)});
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(treeOf(f.path("holds/" + A)), (Tree{{"mine", "mine"}}));
}

TEST(VtCompressorTest, CancellingUnpackingRemovesEverythingTheRunWrote) {
    Fixture f;
    writeFile(f.path("one.vtzip"), zlibRecord("/" + A + "/a", "a") + zlibRecord("/" + A + "/b", "b"));
    writeFile(f.path("two.vtzip"),
              zlibRecord("/" + B + "/a", "a") + zlibRecord("/" + B + "/b", "b") + zlibRecord("/" + B + "/c", "c"));
    writeFile(f.path("t/Old/keep"), "keep");
    VtCompressor c;
    QObject::connect(&c, &VtCompressor::progressUpdate, [&](int v) {
        // Progress 3 is the first record of two.vtzip, after both records of one.vtzip.
        if (v == 3)
            c.cancel();
    });
    QStringList existing;
    EXPECT_TRUE(c.decompress({f.path("one.vtzip"), f.path("two.vtzip")}, f.path("t"), existing, true).isEmpty());
    EXPECT_TRUE(c.wasCanceled());
    // Folders from both archives are removed, and the folder that was already there stays.
    EXPECT_EQ(QDir(f.path("t")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Old"});
}

TEST(VtCompressorTest, CancelledOrFailedPackingKeepsTheEarlierArchive) {
    Fixture f;
    writeFile(f.path("src/S/a"), somePattern(1000, 1));
    writeFile(f.path("src/S/b"), somePattern(200000, 2));
    const QString archive = f.path("out/sites.vtzip");
    writeFile(archive, "earlier archive");

    VtCompressor cancelled;
    // Cancels at the first progress signal; the same folder is passed twice.
    QObject::connect(&cancelled, &VtCompressor::progressUpdate, [&](int) { cancelled.cancel(); });
    cancelled.compressDir({f.path("src/S"), f.path("src/S")}, archive, true);
    EXPECT_EQ(readFile(archive), QByteArray("earlier archive"));

    {
        // Caps the size of files this process may write at 50000 bytes, well under the 200000-byte
        // file that barely compresses.
        orvtest::FileSizeLimit limit(50000);
        VtCompressor full;
        try {
            full.compressDir({f.path("src/S")}, archive, true);
            ADD_FAILURE() << "a short write was not noticed";
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, VT_WRITING_FAILED);
        }
    }
    EXPECT_EQ(readFile(archive), QByteArray("earlier archive"));
    // The short write must leave no other file behind, hidden ones included.
    EXPECT_EQ(QDir(f.path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"sites.vtzip"});

    // A file too large for the format's 32-bit lengths is named, before anything is read.
    QFile big(f.path("src/S/c_big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte past the largest file the format's lengths can hold.
    ASSERT_TRUE(big.resize(VtCompressor::MAX_FILE_BYTES + 1));
    big.close();
    VtCompressor tooLarge;
    try {
        tooLarge.compressDir({f.path("src/S")}, archive, true);
        ADD_FAILURE() << "the large file was packed";
    } catch (const VtException& e) {
        EXPECT_NE(e.message.find("c_big"), std::string::npos) << e.message;
    }
    EXPECT_EQ(readFile(archive), QByteArray("earlier archive"));
}

TEST(VtCompressorTest, PackingNeverEntersAFolderItIsAlreadyPacking) {
    Fixture f;
    writeFile(f.path("src/S/a"), "a");
    // A link inside S that points back to S.
    ASSERT_TRUE(QFile::link(f.path("src/S"), f.path("src/S/loop")));
    VtCompressor c;
    c.compressDir({f.path("src/S")}, f.path("l.vtzip"), true);
    const auto records = parseArchive(readFile(f.path("l.vtzip")));
    ASSERT_EQ(records.size(), 1u);
    // The file is packed once and the loop link adds no records.
    EXPECT_EQ(records[0].name, "/S/a");
}

TEST(VtCompressorTest, MissingFoldersAndUnreadableArchivesAreListedOrThrown) {
    Fixture f;
    VtCompressor listing;
    // With false, the missing folder is only added to errorList; with true, compressDir throws.
    listing.compressDir({f.path("nowhere")}, f.path("x.vtzip"), false);
    ASSERT_EQ(listing.errorList().size(), 1);
    EXPECT_TRUE(listing.errorList()[0].contains("does not exist"));
    VtCompressor throwing;
    EXPECT_THROW(throwing.compressDir({f.path("nowhere")}, f.path("y.vtzip"), true), VtException);

    VtCompressor reader;
    EXPECT_EQ(reader.filesInArchives({f.path("none.vtzip"), f.path("a.txt")}, false), 0);
    // Errors are listed in order, one per archive.
    EXPECT_EQ(reader.errorList().size(), 2); // not found, then not opened
    EXPECT_THROW(reader.filesInArchives({f.path("none.vtzip")}, true), VtException);
}
