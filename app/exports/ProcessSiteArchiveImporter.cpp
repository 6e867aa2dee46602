#include "exports/ProcessSiteArchiveImporter.h"

#include "exports/ProcessSiteImportExport.h"

#include <QWidget>

QStringList ProcessSiteArchiveImporter::importFromArchive(const QStringList& archives, const QString& destination,
                                                          QWidget* parent) {
    // The controller reports duplicates and errors itself; the caller only opens what came in.
    ProcessSiteImportExport controller(parent);
    controller.importFromArchive(archives, destination);
    return controller.getResults();
}
