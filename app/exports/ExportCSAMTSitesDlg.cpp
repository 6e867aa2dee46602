/*
 * Modal dialog that lists the entries to be exported, offers either the site-data CSV or
 * per-recording field CSVs, and asks for the target file when accepted. The file type, suffix and
 * filter are fixed to CSV at construction. The chosen format only changes the default file name
 * and whether the note is visible.
 */
#include "exports/ExportCSAMTSitesDlg.h"

#include "ui_ExportCSAMTSitesDlg.h"

#include "exports/SiteExportTarget.h"

#include <QButtonGroup>
#include <QDate>
#include <QStringListModel>

ExportCSAMTSitesDlg::ExportCSAMTSitesDlg(const QStringList& names, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportCSAMTSitesDlg) {
    ui->setupUi(this);
    // The note is shown only after a click on a format button that leaves field data checked;
    // updateUI is not called here.
    ui->noteLabel->hide();
    ui->sitesListView->setModel(new QStringListModel(names, ui->sitesListView));
    ui->sitesListGrpBox->setTitle(SiteExportTarget::countTitle(names.size()));
    populateFileProperties();
    connect(ui->buttonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ExportCSAMTSitesDlg::updateUI);
}

ExportCSAMTSitesDlg::~ExportCSAMTSitesDlg() {
    delete ui;
}

CSAMTSiteExportType ExportCSAMTSitesDlg::getExportType() const {
    return ui->ExportFieldRadioButton->isChecked() ? FieldDataCSVExport : SiteDataCSVExport;
}

void ExportCSAMTSitesDlg::populateFileProperties() {
    fileTypeName = QStringLiteral("CSV");
    suffix = QStringLiteral(".csv");
    fileFilter = SiteExportTarget::fileFilter(fileTypeName, suffix);
}

QString ExportCSAMTSitesDlg::getDefaultSaveName() const {
    // Only the report name carries the current date, formatted yyyy-MM-dd.
    if (getExportType() == FieldDataCSVExport)
        return QStringLiteral("Orvanta CSAMT Site Field data - %1").arg(suffix);
    return QStringLiteral("Orvanta CSAMT Site Report - %1%2")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), suffix);
}

void ExportCSAMTSitesDlg::updateUI() {
    ui->noteLabel->setVisible(ui->ExportFieldRadioButton->isChecked());
}

void ExportCSAMTSitesDlg::accept() {
    const QString chosen = SiteExportTarget::askFile(this, fileTypeName, getDefaultSaveName(), fileFilter, suffix);
    // An empty path means the file question was cancelled: the dialog stays open and filePath
    // keeps its earlier value.
    if (chosen.isEmpty())
        return;
    filePath = chosen;
    QDialog::accept();
}
