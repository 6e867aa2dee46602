#pragma once

#include "exports/ExportInfoSection.h"
#include "exports/MTSiteExportType.h"
#include "sitebrowser/SiteArchiveImporter.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class MTProcessSite;
class QWidget;
class VtExporterThread;

// Runs the long exports of processed MT sites and the import of site archives: one worker thread
// per request under a modal progress dialog, then tells the user the outcome. Lives on the GUI
// thread; every call returns only after its worker's run has returned.
class ProcessSiteImportExport : public QObject {
    Q_OBJECT
public:
    using SiteMap = QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>;

    explicit ProcessSiteImportExport(QWidget* parent = nullptr);

    void exportSites(const SiteMap& sites, int workbenchCount, QString folder, QString fileName,
                     ExportInfoSection infoSection, MTSiteExportType type);
    void setupExporterThreads(const SiteMap& sites, int workbenchCount, QString folder, QString fileName,
                              ExportInfoSection infoSection, MTSiteExportType type);
    // Unpacks the archives into destination (the imported site folders end in results), has `load`
    // make sites of them, and reports once they are loaded; without `load` every unpacked folder
    // counts as a site added. An archive that cannot be read for counting throws before anything
    // is shown. A file that is no site archive is not unpacked and is named in the report. Only an
    // import that added sites and met nothing else is a success; any other is told in a box.
    void importFromArchive(const QStringList& archives, const QString& destination,
                           const SiteArchiveImporter::LoadFolders& load = {});
    void setupProgressDialog(VtExporterThread* thread);
    void finished(MTSiteExportType type, QString folder);

    const QStringList& getResults() const { return results; }
    const QStringList& getDuplicates() const { return duplicates; }
    const QStringList& getErrors() const { return errors; }
    bool wasCanceled() const { return canceled; }

    QString label;
    int maximum = 0;
    bool canceled = false;
    QStringList duplicates;
    QStringList results;
    QStringList errors;

private:
    QWidget* parentWidget() const;
    // Errors of the last run only, for the report after it.
    QStringList m_runErrors;
    ImportedSites m_imported;
};
