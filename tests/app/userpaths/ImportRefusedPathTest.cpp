// File > Import Processed Data given site archives the project cannot take (a site from a newer
// version, a damaged procmeta.json, a copy of a site already in the project, an archive imported
// twice): the user is told once the sites are loaded, how many were added and which folders were
// refused and why; an import that added nothing is never told as a success.
#include "UserPathFixture.h"

#include "app/exports/ExportFixtures.h"
#include "exports/VtCompressor.h"
#include "support/ActionByText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace userpaths {
namespace {

using ImportRefusedPath = UserPath;

const QString kAway = "{ad000000-0000-4000-8000-00000000b001}";
const QString kNewer = "{ad000000-0000-4000-8000-00000000b002}";
const QString kBroken = "{ad000000-0000-4000-8000-00000000b003}";
const QString kTwin = "{ad000000-0000-4000-8000-00000000b004}";

void editProcmeta(const QString& site, const std::function<void(QByteArray&)>& edit) {
    QFile f(site + "/procmeta.json");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    edit(bytes);
    f.resize(0);
    f.seek(0);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), to + "/" + file.fileName())) << file.fileName().toStdString();
}

TEST_F(ImportRefusedPath, TheReportComesAfterLoadingAndCountsSitesAddedAndRefused) {
    // Sites of another project, packed by the program's own packer, one archive each.
    exporttest::Project source;
    for (const QString& id : {kAway, kNewer, kBroken})
        source.site(id, "Field " + id.mid(33, 4), exporttest::halfSpace({1.0, 4.0, 16.0}, 4));
    editProcmeta(source.sitesFolder() + "/" + kNewer, [](QByteArray& bytes) {
        QJsonObject json = QJsonDocument::fromJson(bytes).object();
        json["version"] = 99;
        bytes = QJsonDocument(json).toJson();
    });
    editProcmeta(source.sitesFolder() + "/" + kBroken, [](QByteArray& bytes) { bytes.truncate(bytes.size() / 2); });
    // The site "away" again under another folder: a copy of a site the project will hold.
    copyFolder(source.sitesFolder() + "/" + kAway, source.sitesFolder() + "/" + kTwin);
    for (const QString& id : {kAway, kNewer, kBroken, kTwin}) {
        VtCompressor packer;
        packer.compressDir({source.sitesFolder() + "/" + id}, home(id.mid(33, 4) + ".vtzip"), true);
        ASSERT_TRUE(packer.errorList().isEmpty()) << id.toStdString();
    }
    const auto archive = [&](const QString& id) { return home(id.mid(33, 4) + ".vtzip"); };

    const Project project = newProject("Office");
    const QString sites = QDir::toNativeSeparators(project.path + "/_process_sites/");
    std::unique_ptr<ManageMainWindow> main(new ManageMainWindow(project));
    main->show();
    ProjectWindow* page = main->activePrjWindow();
    ASSERT_NE(page, nullptr);
    QAction* import = orvtest::actionByText(main.get(), "Import &Processed Data");
    ASSERT_NE(import, nullptr);

    const struct {
        const char* what;
        QStringList archives;
        int sites; // in the project afterwards
        QString report; // the box's text; empty: no box, the tray tells the success
    } cases[] = {
        {"a site from a newer version",
         {archive(kNewer)},
         0,
         "1 imported folder did not load and was removed:\n   " + sites + kNewer +
             " (made by a newer version of Orvanta)\nNo site was added to the project"},
        {"a site with a damaged procmeta.json beside one that loads",
         {archive(kBroken), archive(kAway)},
         1,
         "1 imported folder did not load and was removed:\n   " + sites + kBroken +
             " (its procmeta.json is damaged)\nAdding 1 site to project"},
        {"a copy of a site already in the project",
         {archive(kTwin)},
         1,
         "1 imported folder did not load and was removed:\n   " + sites + kTwin +
             " (a copy of a site already in the project)\nNo site was added to the project"},
        {"an archive imported again",
         {archive(kAway)},
         1,
         "1 duplicate site was found, and could not be imported\nNo site was added to the project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        boxes.tray.clear();
        dialogAnswers << c.archives;
        import->trigger();
        EXPECT_TRUE(waitUntil([&] { return !boxes.boxes.empty() || !boxes.tray.isEmpty(); }, 30000));
        QTest::qWait(100);
        EXPECT_EQ(page->getAvailableMTSites().size(), c.sites);
        EXPECT_TRUE(boxes.tray.filter("successful").isEmpty()) << boxes.tray.join("\n").toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
        EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Errors found");
        EXPECT_EQ(boxes.boxes[0].text.toStdString(), c.report.toStdString());
        for (const QString& id : {kNewer, kBroken, kTwin})
            EXPECT_FALSE(QFileInfo::exists(project.path + "/_process_sites/" + id)) << id.toStdString();
    }

    // Into a fresh project the site comes in, told as a success with its count.
    boxes.boxes.clear();
    boxes.tray.clear();
    const Project fresh = newProject("Fresh");
    main->openProject(fresh);
    ProjectWindow* freshPage = main->activePrjWindow();
    ASSERT_NE(freshPage, nullptr);
    dialogAnswers << QStringList{archive(kAway)};
    import->trigger();
    EXPECT_TRUE(waitUntil([&] { return freshPage->getAvailableMTSites().size() == 1; }, 30000));
    EXPECT_TRUE(boxes.noneShown());
    EXPECT_EQ(boxes.tray,
              QStringList{"Data decompression successful|Decompressed archives saved to " +
                          QDir::toNativeSeparators(fresh.path + "/_process_sites") + "\nAdding 1 site to project"});
}

} // namespace
} // namespace userpaths
