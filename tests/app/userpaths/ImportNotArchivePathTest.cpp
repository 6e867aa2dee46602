// File > Import Processed Data given files that are no site archives, typed into its file dialog
// (the dialog's filter does not stop a typed name): the user is told which files were not
// imported and how many sites were added, never that the import succeeded when it did nothing.
#include "UserPathFixture.h"

#include "app/exports/ExportFixtures.h"
#include "exports/VtCompressor.h"

#include <QAction>
#include <QMenu>

namespace userpaths {
namespace {

using ImportNotArchivePath = UserPath;

const QString kAway = "{ad000000-0000-4000-8000-00000000a110}";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QAction* fileMenuEntry(ManageMainWindow& main, const QString& text) {
    for (QAction* action : main.fileMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(ImportNotArchivePath, FilesThatAreNoSiteArchivesAreNamedWithTheNumberOfSitesAdded) {
    // The MT page's CSV of a site, and a real site archive packed from another project.
    const QString csv = home("MT01.csv");
    writeFile(csv, "Frequency (Hz),Rho XY (Ohm-m),Phase XY (deg)\n0.0293,101.5,45.2\n0.0254,99.8,44.9\n");
    exporttest::Project source;
    source.site(kAway, "Away", exporttest::halfSpace({1.0, 4.0, 16.0}, 4));
    {
        VtCompressor packer;
        packer.compressDir({source.sitesFolder() + "/" + kAway}, home("away.vtzip"), true);
    }
    const QString notArchive = QString("The file %1 is not a site archive; nothing was imported from it.")
                                   .arg(QDir::toNativeSeparators(csv));

    // One name is typed into the program's own file dialog; several (which the dialog, filtering
    // by suffix, would not select together) are its answer.
    const struct {
        const char* what;
        QStringList files;
        int sites;
        QString report; // the box's text; empty: no box, the tray tells the success
    } cases[] = {
        {"the page's CSV alone",
         {"MT01.csv"},
         0,
         notArchive + "\nNo site was added to the project"},
        {"the CSV with a site archive",
         {"MT01.csv", "away.vtzip"},
         1,
         notArchive + "\nAdding 1 site to project"},
        {"a site archive alone", {"away.vtzip"}, 1, QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        boxes.tray.clear();
        const Project project = newProject(QString("Office %1").arg(++n));
        std::unique_ptr<ManageMainWindow> main(new ManageMainWindow(project));
        main->show();
        ProjectWindow* page = main->activePrjWindow();
        ASSERT_NE(page, nullptr);
        QAction* import = fileMenuEntry(*main, "Import &Processed Data");
        ASSERT_NE(import, nullptr);
        {
            QStringList picked;
            for (const QString& file : c.files)
                picked << home(file);
            VtFileDialog::setAnswerer(
                c.files.size() > 1
                    ? VtFileDialog::Answerer([picked](const VtFileDialog::Request&) { return picked; })
                    : VtFileDialog::Answerer());
            ModalDriver driver(60000);
            if (c.files.size() == 1)
                driver.onFileDialog([&](QFileDialog* d) {
                    d->setDirectory(home(""));
                    d->findChild<QLineEdit*>("fileNameEdit")->setText(c.files.first());
                    static_cast<QDialog*>(d)->accept();
                });
            import->trigger();
            EXPECT_TRUE(driver.done());
            EXPECT_FALSE(driver.timedOut());
        }
        EXPECT_TRUE(waitUntil([&] { return page->getAvailableMTSites().size() == c.sites; }, 30000))
            << page->getAvailableMTSites().size() << " sites";
        QTest::qWait(100);
        EXPECT_EQ(page->getAvailableMTSites().size(), c.sites);
        if (c.report.isEmpty()) {
            EXPECT_TRUE(boxes.noneShown());
            EXPECT_EQ(boxes.tray.filter("Data decompression successful").size(), 1)
                << boxes.tray.join("\n").toStdString();
            continue;
        }
        EXPECT_TRUE(boxes.tray.filter("successful").isEmpty()) << boxes.tray.join("\n").toStdString();
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
        EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Errors found");
        EXPECT_EQ(boxes.boxes[0].text.toStdString(), c.report.toStdString());
    }
}

} // namespace
} // namespace userpaths
