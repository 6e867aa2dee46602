#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>

#include <functional>

class CSAMTProcessSite;

// How the CSAMT tab hands an export to the export subsystem, which sits above this folder: the
// project window fills both calls. A request maps each site to its workbench ids.
struct CSAMTSiteExport {
    using Request = QMap<QSharedPointer<CSAMTProcessSite>, QList<unsigned int>>;

    std::function<void(const Request&)> exportSites;
    std::function<void(const QList<QSharedPointer<CSAMTProcessSite>>&)> exportAllSites;
};
