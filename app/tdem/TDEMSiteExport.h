#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>

#include <functional>

class TDEMProcessSite;

// How the TDEM tab hands an export to the result writers, which sit above this folder: the
// project window fills both calls. A request maps each site to its workbench ids.
struct TDEMSiteExport {
    using Request = QMap<QSharedPointer<TDEMProcessSite>, QList<unsigned int>>;

    std::function<void(const Request&)> exportSites;
    std::function<void(const QList<QSharedPointer<TDEMProcessSite>>&)> exportAllSites;

    bool isSet() const { return bool(exportSites) && bool(exportAllSites); }
};
