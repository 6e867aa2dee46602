#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class CSAMTProcessSite;

// One export of processed CSAMT sites: gathers the chosen workbenches, shows the export dialog
// and runs the CSV writer under the wait cursor on the GUI thread.
class CSAMTSiteExportMan : public QObject {
    Q_OBJECT
public:
    using SiteMap = QMap<QSharedPointer<CSAMTProcessSite>, QList<unsigned int>>;

    explicit CSAMTSiteExportMan(QObject* parent = nullptr);

    // Every workbench of each site: the ids of its E-component model's rows.
    void exportAllSites(const QList<QSharedPointer<CSAMTProcessSite>>& sites);
    void exportSites(const SiteMap& chosen);
    void promptUser();

    // What the CSAMT tab's export interface calls: one manager for one request, run to the end.
    static void runExportAll(const QList<QSharedPointer<CSAMTProcessSite>>& sites);
    static void runExport(const SiteMap& chosen);

    const SiteMap& chosenSites() const { return sites; }
    const QStringList& chosenEntries() const { return entries; }

private:
    QStringList entries;
    SiteMap sites;
};
