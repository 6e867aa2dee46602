#pragma once

#include "filters/PSiteType.h"

#include <QList>
#include <QString>

// What the processed-site filter toolbar needs of the project's processed sites: the sites of
// one kind, in the order of the site tree, by name and id. The processed-data model implements
// it; the toolbar neither owns it nor keeps anything it returns.
class ProcessSiteSource {
public:
    struct Site {
        QString name; // as shown for the site
        QString id;   // the UUID text a saved group lists
    };

    virtual ~ProcessSiteSource() = default;
    // PNT sites are not listed (empty, with a logged warning); an unknown kind gives none.
    virtual QList<Site> getSites(PSiteType kind) const = 0;
};
