#include "exports/MTSiteExportMan.h"

#include "ExportFixtures.h"

#include "support/ModalDriver.h"
#include "common/VtFileDialog.h"
#include "exports/ExportProcessSitesDlg.h"
#include "plots/TrayMessageHook.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TrayLog {
    QStringList messages;
    TrayLog() {
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + "|" + m; });
    }
    ~TrayLog() { TrayMessageHook::setHandler(nullptr); }
};

bool isExportDialog(QWidget* w) { return qobject_cast<ExportProcessSitesDlg*>(w) != nullptr; }

} // namespace

TEST(MTSiteExportManTest, InaccessibleSitesAreReportedBeforeAnyDialog) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    auto b = project.site("u2", "B", exporttest::halfSpace({10.0}, 2));
    ASSERT_TRUE(QFile::remove(project.sitesFolder() + "/u1/xp.bin"));
    ASSERT_TRUE(QFile::remove(project.sitesFolder() + "/u2/xp.bin"));
    {
        ModalDriver driver;
        driver.answerBox();
        MTSiteExportMan::runExportAll(project.path(), EDIExport, {a, b});
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Sites not found");
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
    }
    {
        ModalDriver driver;
        driver.answerBox();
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
        EXPECT_ANY_THROW(MTSiteExportMan::runExport(project.path(), KMLExport, {{a, {0}}}));
        VtFileDialog::setAnswerer({});
        EXPECT_TRUE(tray.messages.isEmpty());
        EXPECT_FALSE(QFile::exists(lost));
    }
}
