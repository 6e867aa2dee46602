/*
 * Modal dialog in which the user picks how processed MT sites are exported and where the result
 * goes. getExportType derives the format from the radio buttons, and updateUI enables only the
 * options that belong to the checked group. accept turns the format into a file type, suffix and
 * filter, asks for a folder or a file, and stores the answer in `folder` and `fileName`. The "File
 * By" name is loaded from QSettings when the dialog opens and saved back on acceptance. Callers
 * read the format, the info layout and the report page flags after exec returns Accepted.
 */
#include "exports/ExportProcessSitesDlg.h"

#include "ui_ExportProcessSitesDlg.h"

#include "common/VtFileDialog.h"
#include "exports/SiteExportTarget.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringListModel>

namespace {
// Settings group of the "File By" name (the file chooser remembers its folder under the same text).
const char* const kContextKey = "ExportProcessSitesDlg";
}

ExportProcessSitesDlg::ExportProcessSitesDlg(const QStringList& entries_, const QString& projectName_,
                                             int legacyCount, MTSiteExportType type, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportProcessSitesDlg), entries(entries_), projectName(projectName_) {
    ui->setupUi(this);
    ui->sitesListView->setModel(new QStringListModel(entries, ui->sitesListView));

    const int count = entries.size();
    ui->sitesListGrpBox->setTitle(SiteExportTarget::countTitle(count));

    // The legacy count picks one of three states. With none, the uncombined PLT option and its
    // warning are hidden. With fewer than two entries, the option is offered along with a warning.
    // With several entries it is shown but disabled, as the text explains. For example, a count of
    // 1 reads "1 workbench" and a count of 2 reads "2 workbenches".
    if (legacyCount <= 0) {
        ui->exportPLT_UncRadioBtn->hide();
        ui->warningLbl->hide();
        ui->warningIcon->hide();
    } else if (count < 2) {
        ui->exportPLT_UncRadioBtn->show();
        ui->warningLbl->setText(tr("Legacy uncombined mode detected.\nSome PLT parameters might be missing"));
    } else {
        ui->exportPLT_UncRadioBtn->show();
        ui->exportPLT_UncRadioBtn->setEnabled(false);
        ui->warningLbl->setText(tr("%1 workbench%2 detected with legacy uncombined mode.\n"
                                   "They can be exported in PLT Uncombined mode individually only")
                                    .arg(legacyCount)
                                    .arg(legacyCount > 1 ? QStringLiteral("es") : QString()));
    }

    loadSettings();

    // For the three exchange formats only the group radio is set; whichever of EDI, PLT or
    // uncombined PLT is checked inside the group stays as the form left it. Any value not listed
    // selects the archive.
    switch (type) {
    case EDIExport:
    case PLTExport:
    case PLTUncombinedExport:
        ui->exportMtExchangeRadioBtn->setChecked(true);
        break;
    case ODFReport:
        ui->exportReportRadioBtn->setChecked(true);
        ui->exportODFRadioBtn->setChecked(true);
        break;
    case PDFReport:
        ui->exportReportRadioBtn->setChecked(true);
        ui->exportPDFRadioBtn->setChecked(true);
        break;
    case CSVExport:
        ui->exportCSVRadioBtn->setChecked(true);
        break;
    case KMLExport:
        ui->exportKMLRadioBtn->setChecked(true);
        break;
    default:
        ui->exportVtzipRadioBtn->setChecked(true);
        break;
    }

    // Called before the connect so that the enabled state matches the preselected format from the
    // start.
    updateUI();
    connect(ui->exportFormatButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ExportProcessSitesDlg::updateUI);
}

ExportProcessSitesDlg::~ExportProcessSitesDlg() { delete ui; }

MTSiteExportType ExportProcessSitesDlg::getExportType() const {
    // The groups are tested in a fixed order, so the first checked group decides the format.
    // Inside the exchange group, anything other than EDI or PLT counts as uncombined PLT. With no
    // group checked, the result is the archive.
    if (ui->exportCSVRadioBtn->isChecked())
        return CSVExport;
    if (ui->exportKMLRadioBtn->isChecked())
        return KMLExport;
    if (ui->exportMtExchangeRadioBtn->isChecked()) {
        if (ui->exportEDIRadioBtn->isChecked())
            return EDIExport;
        if (ui->exportPLTRadioBtn->isChecked())
            return PLTExport;
        return PLTUncombinedExport;
    }
    if (ui->exportReportRadioBtn->isChecked())
        return ui->exportODFRadioBtn->isChecked() ? ODFReport : PDFReport;
    return ArchiveExport;
}

ExportInfoSection ExportProcessSitesDlg::getExportedInfoSectionType() const {
    // The combo box's items must stay in the enum's order for this cast to hold.
    return static_cast<ExportInfoSection>(ui->infoLayoutComboBox->currentIndex());
}

bool ExportProcessSitesDlg::includeTitlePage() const { return ui->includeTitleCheckbox->isChecked(); }
bool ExportProcessSitesDlg::includeCalPage() const { return ui->includeCalsCheckbox->isChecked(); }
bool ExportProcessSitesDlg::includeMapPage() const { return ui->includeMapCheckbox->isChecked(); }
bool ExportProcessSitesDlg::includePlotPage() const { return ui->includePlotsCheckbox->isChecked(); }

void ExportProcessSitesDlg::updateUI() {
    const bool exchange = ui->exportMtExchangeRadioBtn->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->exportEDIRadioBtn), static_cast<QWidget*>(ui->exportPLTRadioBtn),
                       static_cast<QWidget*>(ui->infoLbl), static_cast<QWidget*>(ui->fileBylbl),
                       static_cast<QWidget*>(ui->infoLayoutComboBox), static_cast<QWidget*>(ui->userLineEdit)})
        w->setEnabled(exchange);
    // Keeps the constructor's rule: with two or more entries, the uncombined option stays disabled
    // even while the exchange group is chosen.
    ui->exportPLT_UncRadioBtn->setEnabled(exchange && entries.size() < 2);
    ui->mtExchangeLayout->setEnabled(exchange);

    const bool report = ui->exportReportRadioBtn->isChecked();
    ui->exportODFRadioBtn->setEnabled(report);
    ui->exportPDFRadioBtn->setEnabled(report);
    ui->sectionGroupBox->setEnabled(report);
    ui->reportLayout->setEnabled(report);
}

void ExportProcessSitesDlg::populateFileProperties() {
    // The suffix and filter follow the current radio buttons, so this must run once the format is
    // final, as accept does.
    switch (getExportType()) {
    case EDIExport:
        fileTypeName = QStringLiteral("EDI");
        suffix = QStringLiteral(".edi");
        break;
    case PLTExport:
    case PLTUncombinedExport:
        fileTypeName = QStringLiteral("PLT");
        suffix = QStringLiteral(".plt");
        break;
    case ODFReport:
        fileTypeName = QStringLiteral("ODF");
        suffix = QStringLiteral(".odf");
        break;
    case PDFReport:
        fileTypeName = QStringLiteral("PDF");
        suffix = QStringLiteral(".pdf");
        break;
    case CSVExport:
        fileTypeName = QStringLiteral("CSV");
        suffix = QStringLiteral(".csv");
        break;
    case KMLExport:
        fileTypeName = QStringLiteral("KML");
        suffix = QStringLiteral(".kml");
        break;
    default:
        fileTypeName = QStringLiteral("Process Site Archive");
        suffix = QStringLiteral(".vtzip");
        break;
    }
    fileFilter = SiteExportTarget::fileFilter(fileTypeName, suffix);
}

QString ExportProcessSitesDlg::getDefaultSaveName() const {
    if (ui->exportVtzipRadioBtn->isChecked())
        return projectName + QStringLiteral(" Process Data");
    // Each run of characters other than ASCII letters and digits becomes one underscore. For
    // example, "Site 1 - WB/2" gives "Site_1_WB_2.edi" for EDI.
    if (ui->exportMtExchangeRadioBtn->isChecked()) {
        // Without a listed workbench the project name stands in for the first entry.
        const QString first = entries.isEmpty() ? projectName : entries.first();
        // Static, so the pattern is compiled only once.
        static const QRegularExpression other(QStringLiteral("[^a-zA-Z0-9]+"));
        return QString(first).replace(other, QStringLiteral("_")) + suffix;
    }
    // CSV, KML and both report formats share this dated name.
    return QStringLiteral("Orvanta MT Site Report - %1%2")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), suffix);
}

void ExportProcessSitesDlg::loadSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(kContextKey));
    ui->userLineEdit->setText(settings.value(QStringLiteral("Export_FileBy")).toString());
    settings.endGroup();
}

void ExportProcessSitesDlg::saveSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(kContextKey));
    settings.setValue(QStringLiteral("Export_FileBy"), ui->userLineEdit->text());
    settings.endGroup();
}

void ExportProcessSitesDlg::accept() {
    // Saved first: the writers read the "File By" name from the settings.
    saveSettings();
    populateFileProperties();

    // Several entries in an exchange format give one file per entry. Only a folder is asked for
    // here, and fileName is cleared to mark that case.
    if (ui->exportMtExchangeRadioBtn->isChecked() && entries.size() > 1) {
        const QString dir = VtFileDialog::getExistingDirectory(QLatin1String(SiteExportTarget::contextKey), this,
                                                               tr("Choose a directory to save to"), QString(),
                                                               QFileDialog::ShowDirsOnly);
        // Cancelling either question returns without accepting, so the dialog stays open and
        // folder and fileName keep their earlier values.
        if (dir.isEmpty())
            return;
        folder = dir;
        fileName.clear();
    } else {
        const QString name = SiteExportTarget::askFile(this, fileTypeName, getDefaultSaveName(), fileFilter, suffix);
        if (name.isEmpty())
            return;
        // The file answer is split so that both branches leave the target directory in `folder`;
        // only this branch sets `fileName`.
        const QFileInfo info(name);
        folder = info.absolutePath();
        fileName = info.fileName();
    }
    QDialog::accept();
}
