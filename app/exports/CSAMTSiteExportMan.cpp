/*
 * Collects which workbenches of which processed CSAMT sites go into one export, then asks the user
 * for a format and a file and hands the collection to the CSV writer. exportAllSites and
 * exportSites fill the `sites` map and the display `entries`. exportSites then calls promptUser,
 * so one call runs the whole export. The static run helpers build a fresh manager on the stack for
 * each request, so one request's sites and entries never mix with another's.
 */
#include "exports/CSAMTSiteExportMan.h"

#include "common/WaitCursor.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionModel.h"
#include "exports/CSAMTExporter.h"
#include "exports/ExportCSAMTSitesDlg.h"
#include "plots/TrayMessageHook.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

CSAMTSiteExportMan::CSAMTSiteExportMan(QObject* parent) : QObject(parent) {}

void CSAMTSiteExportMan::exportAllSites(const QList<QSharedPointer<CSAMTProcessSite>>& all) {
    SiteMap chosen;
    for (const QSharedPointer<CSAMTProcessSite>& site : all) {
        if (!site)
            continue;
        // Sites without an E-component model are left out entirely. A site whose model has no rows
        // still enters the map, with an empty id list.
        const StackRejectionModel* model = site->getMaskModel(CsamtE);
        if (!model)
            continue;
        QList<unsigned int>& ids = chosen[site];
        // Ids from the rows themselves: after a removal, row i no longer holds workbench i.
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->index(row, StackRejectionModel::WbName).data(Qt::UserRole).toUInt();
    }
    exportSites(chosen);
}

void CSAMTSiteExportMan::exportSites(const SiteMap& chosen) {
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        const QSharedPointer<CSAMTProcessSite>& site = it.key();
        if (!site) {
            qWarning() << "Invalid site: " << site.data() << "in SiteExporter::exportSites";
            continue;
        }
        // A site already in `sites` has its id list replaced, while its display entries are
        // appended again.
        sites[site] = it.value();
        for (unsigned int id : it.value())
            entries << site->getSiteName() + QStringLiteral(" - ") + site->getWbName(id, CsamtE);
    }
    promptUser();
}

void CSAMTSiteExportMan::promptUser() {
    if (sites.isEmpty())
        return;
    ExportCSAMTSitesDlg dlg(entries, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    bool written = false;
    {
        // The block scope restores the cursor before the tray message appears.
        WaitCursor wait;
        written = CSAMTExporter(dlg.filePath).exportSitesToCSV(sites, dlg.getExportType());
    }
    // A failed write shows no tray message here.
    if (written)
        TrayMessageHook::push(tr("CSV Saved"), tr("CSV saved to %1").arg(QDir::toNativeSeparators(dlg.filePath)));
}

void CSAMTSiteExportMan::runExportAll(const QList<QSharedPointer<CSAMTProcessSite>>& all) {
    CSAMTSiteExportMan man;
    man.exportAllSites(all);
}

void CSAMTSiteExportMan::runExport(const SiteMap& chosen) {
    CSAMTSiteExportMan man;
    man.exportSites(chosen);
}
