// The site tree's archive importer over real archives packed by the export code.
#include "exports/ProcessSiteArchiveImporter.h"
#include "exports/VtCompressor.h"

#include "ExportFixtures.h"
#include "plots/TrayMessageHook.h"
#include "support/ModalDriver.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const std::vector<double> freqs{1.0, 4.0, 16.0};

// Maps each file path, relative to folder, to its bytes, including hidden files in every
// subfolder. Two trees compare equal only when both names and contents match.
QMap<QString, QByteArray> treeOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return files;
}

struct Tray {
    Tray() {
        // Records each tray balloon as "title|message" while the object lives.
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + "|" + m; });
    }
    // The handler captures this, so it is removed before the object is destroyed.
    ~Tray() { TrayMessageHook::setHandler(nullptr); }
    QStringList messages;
};

// Two real MT sites packed into one archive.
struct Packed {
    exporttest::Project project;
    // The archive is written inside the project folder.
    QString archive = project.path() + "/sites.vtzip";
    QStringList sites;
    Packed() {
        sites << project.site("{cc000000-0000-4000-8000-000000000001}", "A", exporttest::halfSpace(freqs, 4))->getPath()
              << project.site("{cc000000-0000-4000-8000-000000000002}", "B", exporttest::halfSpace(freqs, 4))->getPath();
        VtCompressor packer;
        packer.compressDir(sites, archive, true);
        EXPECT_TRUE(packer.errorList().isEmpty());
    }
};

} // namespace

TEST(ProcessSiteArchiveImporterTest, ReturnsTheExtractedSiteFoldersWithTheirFiles) {
    Packed packed;
    const QString target = packed.project.path() + "/other/_process_sites";
    Tray tray;
    ModalDriver driver;
    QWidget parent;
    ProcessSiteArchiveImporter importer;
    // The import is called through the SiteArchiveImporter base reference.
    SiteArchiveImporter& asTree = importer;
    QStringList folders;
    asTree.importFromArchive({packed.archive}, target, &parent, [&](const QStringList& unpacked) {
        folders = unpacked;
        // The callback receives the extracted folders and reports them all as added.
        return ImportedSites{int(unpacked.size()), {}};
    });
    // Sorted because the extraction order need not follow the packing order.
    folders.sort();

    ASSERT_EQ(folders.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString name = QFileInfo(packed.sites[i]).fileName();
        EXPECT_EQ(QDir::cleanPath(folders[i]), QDir::cleanPath(QDir(target).absoluteFilePath(name)));
        const auto original = treeOf(packed.sites[i]);
        EXPECT_FALSE(original.isEmpty());
        EXPECT_EQ(treeOf(folders[i]), original) << name.toStdString();
    }
    // A clean import shows no message box, only the one tray balloon below.
    EXPECT_TRUE(driver.boxes().empty());
    EXPECT_EQ(tray.messages, QStringList{"Data decompression successful|Decompressed archives saved to " +
                                         QDir::toNativeSeparators(target) + "\nAdding 2 sites to project"});
}

TEST(ProcessSiteArchiveImporterTest, ADamagedArchiveIsReportedAndReturnsNothing) {
    Packed packed;
    QFile f(packed.archive);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 64);
    // Garble the packed data of the last record; the first site's records stay readable.
    for (int i = bytes.size() - 40; i < bytes.size() - 20; ++i)
        bytes[i] = char(~bytes[i]);
    // Overwrites the file in place with the same length, so only the garbled bytes change.
    f.seek(0);
    f.write(bytes);
    f.close();

    const QString target = packed.project.path() + "/other/_process_sites";
    Tray tray;
    ModalDriver driver;
    // The driver is set to answer the error box the importer shows.
    driver.answerBox();
    QWidget parent;
    ProcessSiteArchiveImporter importer;
    QStringList folders;
    importer.importFromArchive({packed.archive}, target, &parent, [&](const QStringList& unpacked) {
        folders = unpacked;
        return ImportedSites{int(unpacked.size()), {}};
    });
    // Waits up to five seconds for the driver to finish with the box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.done(); }, 5000));

    EXPECT_TRUE(folders.isEmpty()) << folders.join(", ").toStdString();
    // The damaged archive leaves nothing in the target folder, not even the first site's readable
    // records.
    EXPECT_TRUE(treeOf(target).isEmpty());
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Errors found");
    EXPECT_TRUE(driver.boxes()[0].text.contains("damaged")) << driver.boxes()[0].text.toStdString();
    EXPECT_TRUE(driver.boxes()[0].text.endsWith("\nNo site was added to the project")) << driver.boxes()[0].text.toStdString();
    EXPECT_TRUE(tray.messages.isEmpty());
}
