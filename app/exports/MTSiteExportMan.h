#pragma once

#include "exports/MTSiteExportType.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class MTProcessSite;

// Entry point of one export of processed MT sites: gathers the workbenches, shows the export
// dialog and hands the chosen export to the report, KML/CSV or EDI/PLT/archive writers.
class MTSiteExportMan : public QObject {
    Q_OBJECT
public:
    using SiteMap = QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>;

    MTSiteExportMan(QString projectPath, MTSiteExportType type, QObject* parent = nullptr);

    void exportAllSites(QList<QSharedPointer<MTProcessSite>> sites);
    void exportSites(const SiteMap& sites);
    void promptUser();

    // What the MT tab's export interface calls: one manager for one request, run to the end.
    static void runExportAll(const QString& projectPath, MTSiteExportType type,
                             const QList<QSharedPointer<MTProcessSite>>& sites);
    static void runExport(const QString& projectPath, MTSiteExportType type, const SiteMap& sites);

private:
    void addWorkbench(const QSharedPointer<MTProcessSite>& site, unsigned int id);

    QString projectPath;
    QStringList entries;
    int workbenchCount = 0;
    int legacyCount = 0;
    MTSiteExportType exportType;
    SiteMap sites;
};
