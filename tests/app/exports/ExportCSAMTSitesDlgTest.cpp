/*
 * Checks ExportCSAMTSitesDlg on its own, with the file dialog replaced by a recording answerer.
 * The group title counts the names passed in. The export type, the note's visibility and the
 * default save name follow the radio buttons. Accepting asks for a CSV target under the key
 * "ExportProcessSitesDlg": a cancelled answer keeps the dialog open, and a chosen path accepts it
 * and is stored in filePath.
 */
#include "exports/ExportCSAMTSitesDlg.h"

#include "common/VtFileDialog.h"

#include <QAbstractButton>
#include <QDate>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Keeps every request the dialog makes and returns the fixed answer. An empty list stands for the
// user cancelling.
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

} // namespace

TEST(ExportCSAMTSitesDlgTest, TitleNoteAndDefaultNamesFollowTheChoice) {
    struct Case {
        QStringList names;
        QString title;
    };
    // The count in the title uses the singular "item" for one name and "items" otherwise.
    for (const Case& c : QList<Case>{{{"L1 - Unedited"}, "Target Sites - (1 item to export)"},
                                     {{"L1 - Unedited", "L1 - wb", "L2 - Unedited"}, "Target Sites - (3 items to export)"}}) {
        ExportCSAMTSitesDlg dlg(c.names);
        EXPECT_EQ(dlg.findChild<QGroupBox*>("sitesListGrpBox")->title(), c.title);
    }

    ExportCSAMTSitesDlg dlg({"L1 - Unedited"});
    dlg.show();
    auto* note = dlg.findChild<QLabel*>("noteLabel");
    auto* data = dlg.findChild<QAbstractButton*>("exportCSVRadioBtn");
    auto* field = dlg.findChild<QAbstractButton*>("ExportFieldRadioButton");
    // Today's date in yyyy-MM-dd form is part of the site-report default name.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");

    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(dlg.getExportType(), SiteDataCSVExport);
    EXPECT_EQ(dlg.getDefaultSaveName(), "Orvanta CSAMT Site Report - " + today + ".csv");
    field->click();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(dlg.getExportType(), FieldDataCSVExport);
    // The field default ends in " - .csv". The exporter appends each recording folder's name in
    // place of the empty part after the dash.
    EXPECT_EQ(dlg.getDefaultSaveName(), "Orvanta CSAMT Site Field data - .csv");
    data->click();
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(dlg.getExportType(), SiteDataCSVExport);
}

TEST(ExportCSAMTSitesDlgTest, TargetFileIsAskedUnderTheSharedKey) {
    ExportCSAMTSitesDlg dlg({"L1 - Unedited"});
    dlg.show();
    {
        // An empty answer counts as cancelled. The dialog stays visible with result 0, after
        // exactly one request. That request starts at the default save name and asks not to
        // confirm overwriting.
        AnswererGuard cancelled{QStringList{}};
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        ASSERT_EQ(cancelled.requests.size(), 1);
        const VtFileDialog::Request& r = cancelled.requests[0];
        EXPECT_EQ(r.key, "ExportProcessSitesDlg");
        EXPECT_EQ(r.caption, "Select target CSV");
        EXPECT_EQ(r.filter, "CSV Files (*.csv)");
        EXPECT_EQ(r.dir, dlg.getDefaultSaveName());
        EXPECT_TRUE(r.options.testFlag(QFileDialog::DontConfirmOverwrite));
    }
    // A chosen path closes the dialog as accepted and is kept in filePath.
    AnswererGuard chosen{QStringList{"/data/out.csv"}};
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.filePath, "/data/out.csv");
}
