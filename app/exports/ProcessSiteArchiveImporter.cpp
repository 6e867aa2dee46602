/*
 * Hands the site tree's archive import to a ProcessSiteImportExport controller parented to the
 * given widget, which runs and reports it.
 */
#include "exports/ProcessSiteArchiveImporter.h"

#include "exports/ProcessSiteImportExport.h"

#include <QWidget>

void ProcessSiteArchiveImporter::importFromArchive(const QStringList& archives, const QString& destination,
                                                   QWidget* parent, const LoadFolders& load) {
    ProcessSiteImportExport controller(parent);
    controller.importFromArchive(archives, destination, load);
}
