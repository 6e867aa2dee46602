/*
 * Exercises ExportTDEMSitesDlg: its title and USF-only choice, the save question that accept sends
 * through VtFileDialog, and prompt, which hands back the path and type only when the dialog is
 * accepted.
 */
#include "exports/ExportTDEMSitesDlg.h"

#include "common/VtFileDialog.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QDate>
#include <QGroupBox>

#include <gtest/gtest.h>

namespace {

// Answers every file question with the same list and records each request; an empty list stands
// for a cancel.
struct AnswererGuard {
    QList<VtFileDialog::Request> requests;
    explicit AnswererGuard(QStringList answer) {
        VtFileDialog::setAnswerer([this, answer](const VtFileDialog::Request& r) {
            requests.append(r);
            return answer;
        });
    }
    ~AnswererGuard() { VtFileDialog::setAnswerer({}); }
};

bool isTdemDialog(QWidget* w) { return qobject_cast<ExportTDEMSitesDlg*>(w) != nullptr; }

} // namespace

TEST(ExportTDEMSitesDlgTest, ListsTheSitesAndOffersOnlyUsf) {
    struct Case {
        QStringList names;
        QString title;
    };
    for (const Case& c : QList<Case>{{{"T1 - Unedited"}, "Target Sites - (1 item to export)"},
                                     {{"T1 - Unedited", "T1 - wb", "T2 - Unedited"}, "Target Sites - (3 items to export)"}}) {
        ExportTDEMSitesDlg dlg(c.names);
        EXPECT_EQ(dlg.findChild<QGroupBox*>("sitesListGrpBox")->title(), c.title);
        EXPECT_EQ(dlg.windowTitle(), "TDEM Process Site Exporter");
        auto* usf = dlg.findChild<QAbstractButton*>("exportUSFRadioBtn");
        EXPECT_TRUE(usf->isChecked());
        usf->click();
        EXPECT_EQ(dlg.getExportType(), USFExport);
    }
}

// Cancelling the USF question keeps the dialog open. The question uses the "ExportProcessSitesDlg"
// key, a today-dated default name and no overwrite confirmation. An answered question accepts and
// stores the path in filePath.
TEST(ExportTDEMSitesDlgTest, TargetFileCarriesTodayAndCancelKeepsTheDialog) {
    ExportTDEMSitesDlg dlg({"T1 - Unedited"});
    dlg.show();
    {
        AnswererGuard cancelled{QStringList{}};
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(cancelled.requests.size(), 1);
        const VtFileDialog::Request& r = cancelled.requests[0];
        EXPECT_EQ(r.key, "ExportProcessSitesDlg");
        EXPECT_EQ(r.caption, "Select target USF");
        EXPECT_EQ(r.filter, "USF Files (*.usf)");
        EXPECT_EQ(r.dir, "Orvanta TDEM Site Report - " + QDate::currentDate().toString("yyyy-MM-dd") + ".usf");
        EXPECT_TRUE(r.options.testFlag(QFileDialog::DontConfirmOverwrite));
    }
    AnswererGuard chosen{QStringList{"/data/soundings.usf"}};
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.filePath, "/data/soundings.usf");
}

// A rejected dialog makes prompt return false and leaves path untouched. An accepted one writes
// back the chosen path and type 0.
TEST(ExportTDEMSitesDlgTest, PromptHandsBackPathAndTypeOnlyWhenAccepted) {
    QString path = "unchanged";
    int type = -1;
    {
        ModalDriver driver;
        driver.then(isTdemDialog, [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        EXPECT_FALSE(ExportTDEMSitesDlg::prompt({"T1 - Unedited"}, &path, &type));
        EXPECT_EQ(path, "unchanged");
    }
    AnswererGuard chosen{QStringList{"/data/soundings.usf"}};
    ModalDriver driver;
    driver.then(isTdemDialog, [](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(ExportTDEMSitesDlg::prompt({"T1 - Unedited"}, &path, &type));
    EXPECT_EQ(path, "/data/soundings.usf");
    EXPECT_EQ(type, 0);
}
