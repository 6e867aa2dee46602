/*
 * Exercises ExportProcessSitesDlg, built from site entry strings, a project name, a count of
 * legacy workbenches and a preselected export type, by reading its widgets through Form and its
 * results through getters. The legacy count and the number of entries decide whether the PLT
 * uncombined choice shows, is enabled and carries a warning. The preselected type is folded onto
 * the choices the dialog offers, and the default save name comes from that type. Accepting asks
 * VtFileDialog for a folder or a file, and AnswererGuard answers that question so no real file
 * dialog opens.
 */
#include "exports/ExportProcessSitesDlg.h"

#include "common/VtFileDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The dialog's widgets by their object names.
struct Form {
    // The dialog searched by get; it is declared first because aggregate initialization sets it
    // before the default member initializers below run, and each of them already calls get.
    QWidget* d;
    // Looks a widget up by object name; a missing one records a failure tagged with that name and
    // returns null.
    template <class T> T* get(const char* name) const {
        auto* w = d->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QGroupBox* sitesListGrpBox = get<QGroupBox>("sitesListGrpBox");
    QAbstractButton* exportCSVRadioBtn = get<QAbstractButton>("exportCSVRadioBtn");
    QAbstractButton* exportKMLRadioBtn = get<QAbstractButton>("exportKMLRadioBtn");
    QAbstractButton* exportVtzipRadioBtn = get<QAbstractButton>("exportVtzipRadioBtn");
    QAbstractButton* exportMtExchangeRadioBtn = get<QAbstractButton>("exportMtExchangeRadioBtn");
    QAbstractButton* exportReportRadioBtn = get<QAbstractButton>("exportReportRadioBtn");
    QAbstractButton* exportEDIRadioBtn = get<QAbstractButton>("exportEDIRadioBtn");
    QAbstractButton* exportPLTRadioBtn = get<QAbstractButton>("exportPLTRadioBtn");
    QAbstractButton* exportPLT_UncRadioBtn = get<QAbstractButton>("exportPLT_UncRadioBtn");
    QAbstractButton* exportODFRadioBtn = get<QAbstractButton>("exportODFRadioBtn");
    QAbstractButton* exportPDFRadioBtn = get<QAbstractButton>("exportPDFRadioBtn");
    QLabel* warningLbl = get<QLabel>("warningLbl");
    QLabel* warningIcon = get<QLabel>("warningIcon");
    QLineEdit* userLineEdit = get<QLineEdit>("userLineEdit");
    QComboBox* infoLayoutComboBox = get<QComboBox>("infoLayoutComboBox");
    QCheckBox* includeMapCheckbox = get<QCheckBox>("includeMapCheckbox");
};

// Installs a VtFileDialog answerer that records every request and hands back the same list each
// time; an empty list stands for a cancelled question.
struct AnswererGuard {
    QList<VtFileDialog::Request> requests;
    explicit AnswererGuard(QStringList answer) {
        VtFileDialog::setAnswerer([this, answer](const VtFileDialog::Request& r) {
            requests.append(r);
            return answer;
        });
    }
    // The answerer's lambda captures this, so it has to be removed before the guard's requests
    // list is destroyed.
    ~AnswererGuard() { VtFileDialog::setAnswerer({}); }
};

}  // namespace

// Traces the legacy rule. One entry with one legacy workbench shows and enables the uncombined
// choice. Several entries with any legacy count show it disabled, and the warning gives the count,
// singular for 1 and plural for 2. A count of 0 hides the choice, its label and its icon. The
// group title reads "1 item" or "N items".
TEST(ExportProcessSitesDlgTest, LegacyWorkbenchesDecideUncombinedChoiceAndWarning) {
    struct Case {
        QStringList entries;
        int legacy;
        bool uncVisible;
        bool uncEnabled;
        QString warning;
        QString title;
    };
    const QList<Case> cases = {
        {{"Site A - WB 1"}, 1, true, true,
         "Legacy uncombined mode detected.\nSome PLT parameters might be missing",
         "Target Sites - (1 item to export)"},
        {{"A - 1", "A - 2", "B - 1"}, 2, true, false,
         "2 workbenches detected with legacy uncombined mode.\n"
         "They can be exported in PLT Uncombined mode individually only",
         "Target Sites - (3 items to export)"},
        {{"A - 1", "B - 1"}, 1, true, false,
         "1 workbench detected with legacy uncombined mode.\n"
         "They can be exported in PLT Uncombined mode individually only",
         "Target Sites - (2 items to export)"},
        {{"A - 1", "B - 1"}, 0, false, false, QString(), "Target Sites - (2 items to export)"},
    };
    const QString project = "Proj";
    for (const Case& c : cases) {
        // EDIExport is preselected so the MT exchange group, where the uncombined rule applies, is
        // active from the start.
        ExportProcessSitesDlg dlg(c.entries, project, c.legacy, EDIExport);
        // isVisible is true only for shown widgets, so without show every visibility check would
        // read false.
        dlg.show();
        Form f{&dlg};
        auto* ui = &f;
        // Tags failures with the case's entries, because the loop's cases are otherwise alike in
        // the output.
        SCOPED_TRACE(c.entries.join(",").toStdString());
        EXPECT_EQ(ui->sitesListGrpBox->title(), c.title);
        EXPECT_EQ(ui->exportPLT_UncRadioBtn->isVisible(), c.uncVisible);
        EXPECT_EQ(ui->warningLbl->isVisible(), c.uncVisible);
        EXPECT_EQ(ui->warningIcon->isVisible(), c.uncVisible);
        EXPECT_EQ(ui->exportPLT_UncRadioBtn->isEnabled(), c.uncEnabled);
        if (c.uncVisible) {
            EXPECT_EQ(ui->warningLbl->text(), c.warning);
        }
        // Leaving the MT exchange choice disables the row, coming back restores the rule.
        ui->exportCSVRadioBtn->click();
        // Any choice outside MT exchange disables both the uncombined row and the user field,
        // whatever the legacy case is.
        EXPECT_FALSE(ui->exportPLT_UncRadioBtn->isEnabled());
        EXPECT_FALSE(ui->userLineEdit->isEnabled());
        ui->exportMtExchangeRadioBtn->click();
        EXPECT_EQ(ui->exportPLT_UncRadioBtn->isEnabled(), c.uncEnabled);
        EXPECT_TRUE(ui->userLineEdit->isEnabled());
    }
}

// Checks preselection. PLT and PLT uncombined asks both show as EDIExport, and ArchiveImport shows
// as ArchiveExport. Every other type shows as asked. The test then checks that each format button,
// with its sub-choice where it has one, yields the matching type.
TEST(ExportProcessSitesDlgTest, PreselectionAndExportTypeOfEveryChoice) {
    const QStringList entries = {"S - W"};
    const QString project = "P";
    struct Pre {
        MTSiteExportType asked;
        MTSiteExportType shown;
    };
    for (const Pre& p : QList<Pre>{{EDIExport, EDIExport}, {PLTExport, EDIExport}, {PLTUncombinedExport, EDIExport},
                                   {ODFReport, ODFReport}, {PDFReport, PDFReport}, {CSVExport, CSVExport},
                                   {KMLExport, KMLExport}, {ArchiveExport, ArchiveExport},
                                   {ArchiveImport, ArchiveExport}}) {
        // The legacy count is 1 with one entry, which by the previous test enables the uncombined
        // choice, yet a PLTUncombinedExport preselection still lands on EDIExport.
        ExportProcessSitesDlg dlg(entries, project, 1, p.asked);
        EXPECT_EQ(dlg.getExportType(), p.shown) << int(p.asked);
    }

    ExportProcessSitesDlg dlg(entries, project, 1, CSVExport);
    Form f{&dlg};
        auto* ui = &f;
    struct Combo {
        QAbstractButton* format;
        QAbstractButton* sub;
        MTSiteExportType type;
    };
    for (const Combo& c : QList<Combo>{{ui->exportCSVRadioBtn, nullptr, CSVExport},
                                       {ui->exportKMLRadioBtn, nullptr, KMLExport},
                                       {ui->exportVtzipRadioBtn, nullptr, ArchiveExport},
                                       {ui->exportMtExchangeRadioBtn, ui->exportEDIRadioBtn, EDIExport},
                                       {ui->exportMtExchangeRadioBtn, ui->exportPLTRadioBtn, PLTExport},
                                       {ui->exportMtExchangeRadioBtn, ui->exportPLT_UncRadioBtn, PLTUncombinedExport},
                                       {ui->exportReportRadioBtn, ui->exportODFRadioBtn, ODFReport},
                                       {ui->exportReportRadioBtn, ui->exportPDFRadioBtn, PDFReport}}) {
        // The format is clicked first; by the first test, coming back to MT exchange is what
        // re-enables its uncombined sub-choice.
        c.format->click();
        if (c.sub)
            c.sub->click();
        EXPECT_EQ(dlg.getExportType(), c.type) << c.format->objectName().toStdString();
    }
    // Index 2 of the layout combo reads back as NoInfoSection. Clearing the map box turns off only
    // the map page, while the title page stays included.
    ui->infoLayoutComboBox->setCurrentIndex(2);
    EXPECT_EQ(dlg.getExportedInfoSectionType(), NoInfoSection);
    ui->includeMapCheckbox->setChecked(false);
    EXPECT_TRUE(dlg.includeTitlePage());
    EXPECT_FALSE(dlg.includeMapPage());
}

// Default names by type. One EDI entry "Site A - WB 1" becomes "Site_A_WB_1.edi", with the " - "
// separator dropped and spaces turned into underscores. Archive uses the project name plus "
// Process Data". CSV, KML and PDF use a fixed report name with today's date. With no entries, EDI
// falls back to the project name, so "North Grid" gives "North_Grid.edi".
TEST(ExportProcessSitesDlgTest, DefaultNamesCarryTheChosenSuffix) {
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString project = "North Grid";
    const QStringList one = {"Site A - WB 1"};
    struct Case {
        MTSiteExportType type;
        QString name;
    };
    for (const Case& c : QList<Case>{{EDIExport, "Site_A_WB_1.edi"},
                                     {ArchiveExport, "North Grid Process Data"},
                                     {CSVExport, "Orvanta MT Site Report - " + today + ".csv"},
                                     {KMLExport, "Orvanta MT Site Report - " + today + ".kml"},
                                     {PDFReport, "Orvanta MT Site Report - " + today + ".pdf"}}) {
        ExportProcessSitesDlg dlg(one, project, 0, c.type);
        // Every case calls populateFileProperties before reading the name.
        dlg.populateFileProperties();
        EXPECT_EQ(dlg.getDefaultSaveName(), c.name);
    }
    const QStringList none;
    ExportProcessSitesDlg empty(none, project, 0, EDIExport);
    empty.populateFileProperties();
    EXPECT_EQ(empty.getDefaultSaveName(), "North_Grid.edi");
}

// Accept flow. Several entries ask for a directory; cancelling leaves result 0 and the dialog
// open, while the "file by" text is still stored in QSettings. Answering a directory accepts, sets
// folder and leaves fileName empty. One entry asks for an EDI file with overwrite confirmation
// turned off, and the answer is split into folder and fileName.
TEST(ExportProcessSitesDlgTest, AcceptAsksForFolderOrFileAndKeepsFileByOnCancel) {
    const QString project = "P";
    {
        // Several entries: a folder; a cancelled question keeps the dialog open.
        const QStringList entries = {"A - 1", "B - 1"};
        ExportProcessSitesDlg dlg(entries, project, 0, EDIExport);
        // The user text is typed before accept so that the stored setting can be checked after a
        // cancelled question.
        Form{&dlg}.userLineEdit->setText("Field Crew 7");
        dlg.show();
        {
            AnswererGuard cancel(QStringList{});
            dlg.accept();
            ASSERT_EQ(cancel.requests.size(), 1);
            EXPECT_EQ(cancel.requests[0].function, "getExistingDirectory");
            EXPECT_EQ(cancel.requests[0].key, "ExportProcessSitesDlg");
            EXPECT_EQ(cancel.requests[0].caption, "Choose a directory to save to");
        }
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.isVisible());
        // The setting is written even on cancel, and the next dialog reads it back into its user
        // field.
        EXPECT_EQ(QSettings().value("ExportProcessSitesDlg/Export_FileBy").toString(), "Field Crew 7");
        // The cancelling guard was destroyed at the closing brace, so this new answerer is the
        // only one installed.
        AnswererGuard answer(QStringList{"/data/out"});
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.folder, "/data/out");
        EXPECT_TRUE(dlg.fileName.isEmpty());
    }
    {
        // One entry: a save question for a file named after it, never asking to overwrite.
        const QStringList entries = {"Site A - WB 1"};
        ExportProcessSitesDlg dlg(entries, project, 0, EDIExport);
        EXPECT_EQ(Form{&dlg}.userLineEdit->text(), "Field Crew 7");
        AnswererGuard answer(QStringList{"/data/x/Site_A_WB_1.edi"});
        dlg.accept();
        ASSERT_EQ(answer.requests.size(), 1);
        EXPECT_EQ(answer.requests[0].caption, "Select target EDI");
        EXPECT_EQ(answer.requests[0].filter, "EDI Files (*.edi)");
        // The suggested path ends with the generated default name, here the entry with underscores
        // plus ".edi".
        EXPECT_TRUE(answer.requests[0].dir.endsWith("Site_A_WB_1.edi"));
        EXPECT_TRUE(answer.requests[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.folder, "/data/x");
        EXPECT_EQ(dlg.fileName, "Site_A_WB_1.edi");
    }
}
