/*
 * Runs the site export entry points end to end, with every modal window scripted. ModalDriver
 * answers message boxes and acts on the export dialog when it opens, a file dialog answerer
 * supplies the target path, and TrayLog records tray notifications, so each test checks the boxes
 * shown, the files written and the messages sent. The cases cover sites whose data file was
 * removed, a dialog choice that replaces the requested type, PDF and ODF reports, EDI export with
 * two information layouts, and archive export.
 */
#include "exports/MTSiteExportMan.h"

#include "ExportFixtures.h"

#include "support/ModalDriver.h"
#include "common/VtFileDialog.h"
#include "exports/ExportProcessSitesDlg.h"
#include "plots/TrayMessageHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct TrayLog {
    QStringList messages;
    TrayLog() {
        // Records each tray notification as its two strings joined by a bar; the destructor clears
        // the handler so that no later test writes into this object.
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + "|" + m; });
    }
    ~TrayLog() { TrayMessageHook::setHandler(nullptr); }
};

bool isExportDialog(QWidget* w) { return qobject_cast<ExportProcessSitesDlg*>(w) != nullptr; }

struct FileAnswer {
    explicit FileAnswer(const QString& path) {
        // Every file dialog request is answered with this one path; the destructor restores an
        // empty answerer.
        VtFileDialog::setAnswerer([path](const VtFileDialog::Request&) { return QStringList{path}; });
    }
    ~FileAnswer() { VtFileDialog::setAnswerer({}); }
};

QByteArray head(const QString& path, int n) {
    QFile f(path);
    // Reads only the first n bytes, enough to check a file's signature.
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Clicks the named buttons of the export dialog, unticks the named check boxes, picks the
// information layout (when not negative) and accepts.
ModalDriver::Action choose(QStringList buttons, QStringList unticked = {}, int infoLayout = -1) {
    // The lists are captured by value because the action runs later, when the dialog opens.
    return [=](QWidget* w) {
        for (const QString& name : buttons)
            w->findChild<QAbstractButton*>(name)->click();
        for (const QString& name : unticked)
            w->findChild<QCheckBox*>(name)->setChecked(false);
        if (infoLayout >= 0)
            w->findChild<QComboBox*>("infoLayoutComboBox")->setCurrentIndex(infoLayout);
        // Accepting the dialog hands control back to the export with the choices just made.
        qobject_cast<QDialog*>(w)->accept();
    };
}

} // namespace

TEST(MTSiteExportManTest, InaccessibleSitesAreReportedBeforeAnyDialog) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    auto b = project.site("u2", "B", exporttest::halfSpace({10.0}, 2));
    // Removing each site's xp.bin makes both sites inaccessible.
    ASSERT_TRUE(QFile::remove(project.sitesFolder() + "/u1/xp.bin"));
    ASSERT_TRUE(QFile::remove(project.sitesFolder() + "/u2/xp.bin"));
    {
        ModalDriver driver;
        driver.answerBox();
        // With every site inaccessible the export stops at one critical box, before any export
        // dialog is shown; only that box is answered.
        MTSiteExportMan::runExportAll(project.path(), EDIExport, {a, b});
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Sites not found");
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
    }
    {
        ModalDriver driver;
        driver.answerBox();
        // runExport reports the same condition under its own title and text.
        MTSiteExportMan::runExport(project.path(), EDIExport, {{a, {0}}, {b, {0}}});
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Unable to export");
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(driver.boxes()[0].text.startsWith("Selected sites were not accessible"));
    }
}

TEST(MTSiteExportManTest, ChoiceInDialogIsCarriedOutAndFailuresAreNotSuccess) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    auto gone = project.site("u2", "B", exporttest::halfSpace({10.0}, 2));
    ASSERT_TRUE(QFile::remove(project.sitesFolder() + "/u2/xp.bin"));
    const QString out = QString::fromStdString(project.dir.path()) + "/out.csv";
    TrayLog tray;
    {
        // A partly inaccessible choice warns, then the dialog preselected for EDI writes a CSV.
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{out}; });
        ModalDriver driver;
        // Boxes are answered first: one site still loads, so a single warning comes before the
        // dialog, which opens on the requested EDI type and is switched to CSV.
        driver.answerBox().then(isExportDialog, [](QWidget* w) {
            auto* dlg = qobject_cast<ExportProcessSitesDlg*>(w);
            EXPECT_EQ(dlg->getExportType(), EDIExport);
            dlg->findChild<QAbstractButton*>("exportCSVRadioBtn")->click();
            dlg->accept();
        });
        MTSiteExportMan::runExport(project.path(), EDIExport, {{a, {0}}, {gone, {0}}});
        VtFileDialog::setAnswerer({});
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(QFile::exists(out));
        // Exactly one tray message is sent, a success naming the CSV report.
        ASSERT_EQ(tray.messages.size(), 1);
        EXPECT_TRUE(tray.messages[0].startsWith("Data export successful|CSV Report successfully generated at"));
    }
    tray.messages.clear();
    {
        // A target folder removed before the write: an error, and no success message.
        const QString lost = QString::fromStdString(project.dir.path()) + "/removed/out.kml";
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{lost}; });
        ModalDriver driver;
        driver.then(isExportDialog, [](QWidget* w) {
            auto* dlg = qobject_cast<ExportProcessSitesDlg*>(w);
            dlg->findChild<QAbstractButton*>("exportKMLRadioBtn")->click();
            dlg->accept();
        });
        // Writing the KML into a removed folder throws out of runExport; no success message is
        // sent and no file appears.
        EXPECT_ANY_THROW(MTSiteExportMan::runExport(project.path(), KMLExport, {{a, {0}}}));
        VtFileDialog::setAnswerer({});
        EXPECT_TRUE(tray.messages.isEmpty());
        EXPECT_FALSE(QFile::exists(lost));
    }
}

TEST(MTSiteExportManTest, ReportIsPdfOnlyWhenAskedAndAnUnsavedReportIsAnError) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    const QString root = QString::fromStdString(project.dir.path());
    // Unticking these three check boxes leaves only the title part in the report.
    const QStringList onlyTitle = {"includeCalsCheckbox", "includeMapCheckbox", "includePlotsCheckbox"};
    TrayLog tray;
    struct Case {
        MTSiteExportType type;
        const char* format;
        QString target;
        // The leading bytes expected in the file: %PDF for PDF, PK for the zipped ODF package.
        QByteArray magic;
    };
    for (const Case& c : QList<Case>{{PDFReport, "exportPDFRadioBtn", root + "/r.pdf", "%PDF"},
                                     {ODFReport, "exportODFRadioBtn", root + "/r.odt", "PK"}}) {
        tray.messages.clear();
        FileAnswer answer(c.target);
        ModalDriver driver;
        driver.then(isExportDialog, choose({"exportReportRadioBtn", c.format}, onlyTitle));
        MTSiteExportMan::runExport(project.path(), c.type, {{a, {0}}});
        EXPECT_TRUE(driver.done());
        // The format chosen in the dialog decides the file, so the target must start with that
        // format's signature.
        EXPECT_EQ(head(c.target, c.magic.size()), c.magic) << c.target.toStdString();
        EXPECT_EQ(tray.messages, QStringList{"Data export successful|Report successfully generated at " +
                                             QDir::toNativeSeparators(c.target)});
    }

    tray.messages.clear();
    const QString lost = root + "/removed/r.pdf";
    FileAnswer answer(lost);
    ModalDriver driver;
    // The target's folder does not exist, so saving fails and the one box it shows is answered.
    driver.then(isExportDialog, choose({"exportReportRadioBtn", "exportPDFRadioBtn"}, onlyTitle)).answerBox();
    MTSiteExportMan::runExport(project.path(), PDFReport, {{a, {0}}});
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Report not saved");
    EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
    // The box names the absolute path of the report that was not saved.
    EXPECT_TRUE(driver.boxes()[0].text.contains(QFileInfo(lost).absoluteFilePath())) << driver.boxes()[0].text.toStdString();
    EXPECT_TRUE(tray.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(lost));
    // No override cursor may remain after a failed save.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MTSiteExportManTest, ExchangeFilesAndArchivesAreHandedToTheExportThreads) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0, 20.0}, 3));
    auto b = project.site("u2", "B", exporttest::halfSpace({10.0, 20.0}, 3));
    const QString root = QString::fromStdString(project.dir.path());
    TrayLog tray;

    // Several entries: a folder, one EDI file per workbench, the chosen information layout.
    struct Case {
        int infoLayout;
        bool withInfo;
    };
    // Layout index 0 writes the site information section into each EDI file and index 2 leaves it
    // out.
    for (const Case& c : QList<Case>{{0, true}, {2, false}}) {
        tray.messages.clear();
        const QString folder = root + "/edi" + QString::number(c.infoLayout);
        QDir().mkpath(folder);
        // The file dialog answers with a folder, and one EDI file per site is written into it.
        FileAnswer answer(folder);
        ModalDriver driver;
        driver.then(isExportDialog, choose({}, {}, c.infoLayout));
        MTSiteExportMan::runExportAll(project.path(), EDIExport, {a, b});
        const QStringList files = QDir(folder).entryList({"*.edi"}, QDir::Files);
        ASSERT_EQ(files.size(), 2) << files.join(",").toStdString();
        QFile edi(folder + "/" + files[0]);
        ASSERT_TRUE(edi.open(QIODevice::ReadOnly));
        const QByteArray text = edi.readAll();
        // The SITE entry shows whether the information section was written.
        EXPECT_EQ(text.contains("    SITE: "), c.withInfo);
        // The sites keep no window layout, and no recording gives it: with information or without,
        // the file says that their errors are too narrow.
        EXPECT_TRUE(text.contains("    WARNING: The windows of the site's recording cannot be laid out again"));
        EXPECT_EQ(tray.messages,
                  QStringList{"Data export successful|EDI files saved to " + QDir::toNativeSeparators(folder)});
    }

    tray.messages.clear();
    const QString archive = root + "/out/sites.vtzip";
    QDir().mkpath(root + "/out");
    FileAnswer answer(archive);
    ModalDriver driver;
    // Clicking the vtzip button turns the requested EDI export into an archive of the site.
    driver.then(isExportDialog, choose({"exportVtzipRadioBtn"}));
    MTSiteExportMan::runExport(project.path(), EDIExport, {{a, {0}}});
    // The archive must be non-empty, and the tray message names the folder that holds it rather
    // than the archive file.
    EXPECT_GT(QFileInfo(archive).size(), 0);
    EXPECT_EQ(tray.messages,
              QStringList{"Data compression successful|Archive saved to " + QDir::toNativeSeparators(root + "/out")});
}
