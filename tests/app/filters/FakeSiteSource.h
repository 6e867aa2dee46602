#pragma once

#include "filters/ProcessSiteSource.h"

#include <QMap>
#include <QtDebug>

// The processed sites of a project, by kind, until the processed-data model exists.
class FakeSiteSource : public ProcessSiteSource {
public:
    QList<Site> getSites(PSiteType kind) const override {
        if (kind == PSITE_PNT) {
            qWarning() << "PNT site not supported by ProcessDataModel:getSites";
            return {};
        }
        return sites.value(kind);
    }

    QMap<PSiteType, QList<Site>> sites;
};
