/*
 * Shows the names of the chosen TDEM sites and asks for a USF target file; accepting first opens
 * the file chooser, and only a non-empty choice closes the dialog. The static prompt runs the
 * dialog modally and hands the chosen path and the fixed export type back to its caller.
 */
#include "exports/ExportTDEMSitesDlg.h"

#include "ui_ExportTDEMSitesDlg.h"

#include "exports/SiteExportTarget.h"

#include <QDate>
#include <QStringListModel>

ExportTDEMSitesDlg::ExportTDEMSitesDlg(const QStringList& names, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportTDEMSitesDlg) {
    ui->setupUi(this);
    // The model is parented to the view, so it is freed with it.
    ui->sitesListView->setModel(new QStringListModel(names, ui->sitesListView));
    ui->sitesListGrpBox->setTitle(SiteExportTarget::countTitle(names.size()));
    setWindowTitle(tr("TDEM Process Site Exporter"));
}

ExportTDEMSitesDlg::~ExportTDEMSitesDlg() {
    delete ui;
}

void ExportTDEMSitesDlg::populateFileProperties() {
    fileTypeName = QStringLiteral("USF");
    suffix = QStringLiteral(".usf");
    fileFilter = SiteExportTarget::fileFilter(fileTypeName, suffix);
}

QString ExportTDEMSitesDlg::getDefaultSaveName() const {
    return QStringLiteral("Orvanta TDEM Site Report - %1%2")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), suffix);
}

// populateFileProperties must run first, because the default name and the filter read the suffix
// and type name it sets; cancelling the file chooser leaves this dialog open.
void ExportTDEMSitesDlg::accept() {
    populateFileProperties();
    const QString chosen = SiteExportTarget::askFile(this, fileTypeName, getDefaultSaveName(), fileFilter, suffix);
    if (chosen.isEmpty())
        return;
    filePath = chosen;
    QDialog::accept();
}

// Null out-pointers are skipped, and on rejection neither one is written.
bool ExportTDEMSitesDlg::prompt(const QStringList& names, QString* path, int* type) {
    ExportTDEMSitesDlg dlg(names, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (path)
        *path = dlg.filePath;
    if (type)
        *type = dlg.getExportType();
    return true;
}
