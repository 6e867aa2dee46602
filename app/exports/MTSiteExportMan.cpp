/*
 * Collects the sites and workbench IDs of one MT export, shows the export dialog with one label
 * per workbench and a count of legacy results, and then runs the format the user chose.
 * exportAllSites or exportSites fill the site map, the labels and the counters through
 * addWorkbench. Both end in promptUser, which does nothing when the map is empty. Reports are
 * built and saved here, CSV and KML go to MTKmlCsvExporter, and every other type goes to
 * ProcessSiteImportExport with the folder and the file name passed separately.
 */
#include "exports/MTSiteExportMan.h"

#include "common/WaitCursor.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "exports/ExportProcessSitesDlg.h"
#include "exports/MTKmlCsvExporter.h"
#include "exports/ProcessSiteImportExport.h"
#include "plots/TrayMessageHook.h"
#include "sites/MTProcessSite.h"
#include "writers/SiteReportGenerator.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

MTSiteExportMan::MTSiteExportMan(QString projectPath_, MTSiteExportType type, QObject* parent)
    : QObject(parent), projectPath(std::move(projectPath_)), exportType(type) {}

// Adds a "site - workbench" label for the dialog and counts stored results that are legacy and
// have combined equal to 0; the dialog receives that count.
void MTSiteExportMan::addWorkbench(const QSharedPointer<MTProcessSite>& site, unsigned int id) {
    entries << site->getSiteName() + QStringLiteral(" - ") + site->getWbName(id);
    const auto& stored = site->getOutputByID(id).resultHandler;
    if (stored.isLegacy() && stored.combined == 0)
        ++legacyCount;
}

void MTSiteExportMan::exportAllSites(QList<QSharedPointer<MTProcessSite>> all) {
    for (const QSharedPointer<MTProcessSite>& site : all) {
        if (!site || !site->isAccessible())
            continue;
        // operator[] inserts the site even when it has no workbenches, so an accessible site with
        // none still prevents the "Sites not found" box.
        QList<unsigned int>& ids = sites[site];
        const QList<unsigned> keys = site->getOutputContainer().keys();
        for (unsigned id : keys) {
            ids << id;
            addWorkbench(site, id);
        }
        workbenchCount += ids.size();
    }
    if (!sites.isEmpty()) {
        promptUser();
        return;
    }
    QMessageBox box(QMessageBox::Critical, tr("Sites not found"),
                    tr("Current project doesn't have any available sites to export"), QMessageBox::Ok);
    VtExceptionHandler::presenter()->execBox(box);
}

void MTSiteExportMan::exportSites(const SiteMap& given) {
    QStringList inaccessible;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        const QSharedPointer<MTProcessSite>& site = it.key();
        if (site && site->isAccessible()) {
            sites[site] = it.value();
            for (unsigned id : it.value())
                addWorkbench(site, id);
            workbenchCount += it.value().size();
        } else {
            qWarning() << "Invalid site: " << site.data() << "in SiteExporter::exportSites";
            // A null site adds an empty name to the detail list.
            inaccessible << (site ? site->getSiteName() : QString());
        }
    }
    if (!inaccessible.isEmpty()) {
        // The box is critical when every given site failed and a warning otherwise; in the first
        // case promptUser then finds the map empty and returns.
        const bool all = inaccessible.size() == given.size();
        QMessageBox box(all ? QMessageBox::Critical : QMessageBox::Warning, tr("Unable to export"),
                        all ? tr("Selected sites were not accessible by Orvanta.\n\nUnable to export")
                            : tr("One or more sites were not accessible by Orvanta.\n\nContinue exporting available sites"),
                        QMessageBox::Ok);
        box.setDetailedText(tr("The following sites aren't accessible by Orvanta\n\n") + inaccessible.join("\n"));
        box.setDefaultButton(QMessageBox::Ok);
        box.setModal(true);
        VtExceptionHandler::presenter()->execBox(box);
    }
    promptUser();
}

void MTSiteExportMan::promptUser() {
    if (sites.isEmpty())
        return;
    const QString projectName = QDir(projectPath).dirName();
    ExportProcessSitesDlg dlg(entries, projectName, legacyCount, exportType, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dialog's folder and file name are joined for the report, CSV and KML writers; the
    // native-separator form is only used in messages.
    const QString fullPath = dlg.folder + QDir::separator() + dlg.fileName;
    const QString native = QDir::toNativeSeparators(fullPath);
    const MTSiteExportType type = dlg.getExportType();
    switch (type) {
    case ODFReport:
    case PDFReport: {
        bool saved = false;
        {
            // The wait cursor lives in this inner block, so it is gone before a failure box
            // appears.
            WaitCursor wait(true);
            SiteReportGenerator report(sites, projectPath);
            if (dlg.includeTitlePage())
                report.addCoverPage();
            if (dlg.includeCalPage())
                report.addCalibrations();
            if (dlg.includeMapPage())
                report.addMapPage();
            if (dlg.includePlotPage())
                report.addAllSitePages();
            // The second argument selects PDF output over ODF.
            saved = report.save(fullPath, type == PDFReport);
        }
        if (!saved) {
            QMessageBox box(QMessageBox::Critical, tr("Report not saved"),
                            QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(
                                VT_WRITING_FAILED, QFileInfo(fullPath).absoluteFilePath())),
                            QMessageBox::Ok);
            VtExceptionHandler::presenter()->execBox(box);
            return;
        }
        TrayMessageHook::push(tr("Data export successful"), tr("Report successfully generated at %1").arg(native));
        break;
    }
    case CSVExport:
        // A false result, from an empty entry list or an empty path, adds no message here; for the
        // empty case the exporter has already shown its own box.
        if (MTKmlCsvExporter(projectName, fullPath).exportSiteToCsv(sites))
            TrayMessageHook::push(tr("Data export successful"),
                                  tr("CSV Report successfully generated at %1").arg(native));
        break;
    case KMLExport:
        if (MTKmlCsvExporter(projectName, fullPath).exportSiteToKml(sites))
            TrayMessageHook::push(tr("Data export successful"),
                                  tr("KML Report successfully generated at %1").arg(native));
        break;
    default: {
        ProcessSiteImportExport controller(nullptr);
        controller.exportSites(sites, workbenchCount, dlg.folder, dlg.fileName, dlg.getExportedInfoSectionType(),
                               type);
        break;
    }
    }
}

// Each call builds a short-lived manager on the stack; because the dialog is modal, the export
// finishes before the call returns.
void MTSiteExportMan::runExportAll(const QString& projectPath, MTSiteExportType type,
                                   const QList<QSharedPointer<MTProcessSite>>& all) {
    MTSiteExportMan man(projectPath, type);
    man.exportAllSites(all);
}

void MTSiteExportMan::runExport(const QString& projectPath, MTSiteExportType type, const SiteMap& chosen) {
    MTSiteExportMan man(projectPath, type);
    man.exportSites(chosen);
}
